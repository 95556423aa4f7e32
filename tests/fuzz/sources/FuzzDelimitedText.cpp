// libFuzzer target: delimited text, through the splitter, the number reader and the source
// database. An input that starts with "[entrada.csv]" gives, up to its first empty line, the
// folder's schema.ini (character sets, fixed widths, declared columns); the rest is the file.
#include "FuzzInput.h"
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const auto* chars = reinterpret_cast<const char*>(data);
    const QString text = isValidUtf8(chars, static_cast<qsizetype>(size))
                             ? QString::fromUtf8(chars, static_cast<qsizetype>(size))
                             : decodeWindows1252(chars, static_cast<qsizetype>(size));
    QString error;
    parseDelimited(
        text, sniffSeparator(text), 4096,
        [](const QStringList& fields, const std::vector<bool>& quoted, int) {
            for (const QString& f : fields)
                parseTextNumber(f, true);
            return fields.size() == static_cast<qsizetype>(quoted.size());
        },
        &error);
    const QByteArrayView input(chars, static_cast<qsizetype>(size));
    const qsizetype end = input.startsWith("[entrada.csv]") ? input.indexOf("\n\n") : -1;
    const QByteArrayView ini = end < 0 ? QByteArrayView() : input.first(end);
    const QByteArrayView file = end < 0 ? input : input.sliced(end + 2);
    fuzz::writeInput(reinterpret_cast<const uint8_t*>(ini.data()), size_t(ini.size()),
                     QStringLiteral("schema.ini"));
    const QString path = fuzz::writeInput(reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size()),
                                          QStringLiteral("entrada.csv"));
    SourceDatabase db;
    db.setLimits(fuzz::fuzzLimits());
    if (db.openFile(path)) {
        SourceResult r;
        db.query(QStringLiteral("SELECT * FROM [entrada.csv]"), &r);
    }
    return 0;
}
