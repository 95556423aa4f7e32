// The stored-password reader on any stored text: a password or "", never a crash.

#include "fuzz/platform/FuzzInput.h"
#include "platform/koranet/KoraUtil.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    corvina::FijarArchivoClaveParaPruebas(dir.filePath(QStringLiteral("clave.key")));
    corvina::RutaLogErrores(dir.filePath(QStringLiteral("BXERR.LOG")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString stored = corvina::fuzz::text(data, size);
    corvina::DesencriptarClave(stored);
    // What is stored reads back as itself.
    if (corvina::DesencriptarClave(corvina::EncriptarClave(stored)) != stored)
        __builtin_trap();
    return 0;
}
