#include "common/AvisoError.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Clock.h"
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
    // The log is opened (and created) before the error number is looked at; a log that cannot
    // be opened does not stop the dialog.
    QFile log(RutaLogAvisoError());
    const bool logAbierto = !log.fileName().isEmpty() && abrirParaAgregar(log);

    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (") +
                            QString::number(error.number) + QStringLiteral(") ") +
                            error.description.trimmed();
    const QString parteRutina = rutina.isEmpty() ? QString() : QStringLiteral(" - ") + rutina;
    const QString titulo = error.source + parteRutina + QStringLiteral(" Aviso al operador!!! - 2 ");

    if (error.number == 0)
        return 0;

    const int respuesta = dialogs().message(mensaje, botones, titulo);

    if (logAbierto) {
        const QString linea = LineaLogErrores(currentDateTime(), rutina, mensaje, respuesta);
        // The family's readers of this log expect the Windows code page and CR LF, as the
        // shared library's and the data-access class's logs are written.
        log.write(Files::toWindows1252(linea + QStringLiteral("\r\n")));
    }
    return static_cast<qint16>(respuesta);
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
