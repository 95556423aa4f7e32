/*
 * Appends timed lines to the day's log and feeds the unattended message service into it. The path
 * is worked out at the first line and kept in one static string, which the writer, the getter and
 * the test reset share.
 */
#include "unattended/LogSincronizacion.h"

#include "unattended/CarpetasDatos.h"

#include "platform/system/Clock.h"

#include <QDir>
#include <QFile>

namespace corvina {

namespace {

QString& rutaDelProceso()
{
    static QString ruta;
    return ruta;
}

} // namespace

void EscribirLogSync(const QString& texto)
{
    QString& ruta = rutaDelProceso();
    // One clock reading serves both the file name and the line's time, so the first line cannot
    // bear another day than its file.
    const QDateTime ahora = currentDateTime();
    if (ruta.isEmpty()) {
        const QString carpeta = CarpetaDatos(QStringLiteral("logs"), true);
        // The path stays empty here, so the next line tries the folder again.
        if (carpeta.isEmpty())
            return;
        ruta = carpeta + QStringLiteral("/sync_") + ahora.toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".log");
    }
    QFile archivo(ruta);
    // Unbuffered append: the whole line goes to the file in one write, so lines of processes
    // writing at the same time do not mix.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray linea = (ahora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" - ") +
                              texto + QLatin1Char('\n'))
                                 .toUtf8();
    archivo.write(linea);
}

QString RutaLogSync()
{
    return rutaDelProceso();
}

std::shared_ptr<Dialogs> makeDialogosDesatendidos()
{
    return makeUnattendedDialogs([](const QString& linea) { EscribirLogSync(linea); });
}

int MostrarMensaje(const QString& texto, int estilo, const QString& titulo)
{
    return dialogs().message(texto, estilo, titulo);
}

void ReiniciarLogSyncParaPruebas()
{
    rutaDelProceso().clear();
}

} // namespace corvina
