// The registered-connections file on any content: read without a crash; and any values the
// writer appends read back as written.

#include "fuzz/platform/FuzzInput.h"
#include "platform/koranet/KoraUtil.h"
#include "startup/RegistroBases.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir& carpeta()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    corvina::FijarArchivoClaveParaPruebas(carpeta().filePath(QStringLiteral("clave.key")));
    corvina::RutaLogErrores(carpeta().filePath(QStringLiteral("BXERR.LOG")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString ruta = carpeta().filePath(QStringLiteral("BASES.TXT"));
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    corvina::LeerBases(ruta);

    // The input's text, cut at tabs, as the values of one record in a new file.
    const QString texto = corvina::fuzz::text(data, size).left(200);
    const QStringList partes = texto.split(QLatin1Char('\t'));
    QString v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = partes.value(i).trimmed();
    QFile::remove(ruta);
    corvina::AgregarLineaBases(v[0], v[1], v[2], v[3], v[4], QString(), false, ruta);
    const std::vector<corvina::EntradaBase> leidas = corvina::LeerBases(ruta);
    if (leidas.size() != 1 || leidas[0].clave != v[0] || leidas[0].baseDatos != v[1] ||
        leidas[0].usuario != v[2] || leidas[0].password != v[3] || leidas[0].servidor != v[4])
        __builtin_trap();
    return 0;
}
