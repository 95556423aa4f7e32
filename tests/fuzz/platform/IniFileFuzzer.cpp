// The INI reader on any file content.

#include "fuzz/platform/FuzzInput.h"
#include "platform/system/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One directory serves the whole run; each input overwrites the same file.
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        // The inner scope closes the file, flushing its content before the reader opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QStringList sections = corvina::IniFile::sections(path);
    // Eight lookups at most, so inputs with many sections stay fast.
    for (const QString& s : sections.mid(0, 8))
        corvina::IniFile::read(path, s, QStringLiteral("Clave"), QStringLiteral("x"));
    return 0;
}
