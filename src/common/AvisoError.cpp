#include "common/AvisoError.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

#include <QFile>

namespace corvina {

namespace {

QString& rutaParaPruebas()
{
    static QString ruta;
    return ruta;
}

// Opens a log for appending, creating it when missing; the caller's QFile stays closed on failure.
bool abrirParaAgregar(QFile& archivo)
{
    return archivo.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace

QString RutaLogAvisoError()
{
    if (!rutaParaPruebas().isEmpty())
        return rutaParaPruebas();
    // A private folder of the user, never a shared one: the log holds error texts that may
    // show table contents.
    const QString carpeta = Files::tempFolder();
    if (carpeta.isEmpty())
        return QString();
    return RutaConBarra(carpeta) + QStringLiteral("BXERR.LOG");
}

void FijarRutaLogAvisoErrorParaPruebas(const QString& ruta)
{
    rutaParaPruebas() = ruta;
}

int AvisoError(const ErrorInfo& error, int botones, const QString& rutina)
{
    // The log is created before the error number is looked at; a log that cannot be opened does
    // not stop the dialog.
    const QString ruta = RutaLogAvisoError();
    if (!ruta.isEmpty()) {
        QFile log(ruta);
        if (abrirParaAgregar(log))
            log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return static_cast<qint16>(showOperatorError(error, botones, rutina, QStringLiteral("- 2 "), ruta));
}

int AvisoError(const NumberedError& error, int botones, const QString& rutina)
{
    return AvisoError(error.info(), botones, rutina);
}

void ConfigurarLogErrores()
{
    // The program folder is read-only here: the data folder plays its part.
    QString ruta = RutaConBarra(AppInfo::dataFolder()) + QStringLiteral("BXERR.LOG");
    QFile prueba(ruta);
    if (!abrirParaAgregar(prueba))
        ruta = RutaConBarra(Files::tempFolder()) + QStringLiteral("BXERR.LOG");
    prueba.close();
    RutaLogErrores(ruta);
}

} // namespace corvina
