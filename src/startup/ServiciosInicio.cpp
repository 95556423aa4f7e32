/*
 * Holds the replaceable start-up functions in one instance shared by the whole program, and
 * appends to the daily synchronization log. The default unattended run uses that log to record
 * that it did nothing. Code that installs its own functions must assign them through
 * serviciosInicio() before start-up calls them.
 */
#include "startup/ServiciosInicio.h"

#include "platform/system/AppInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

namespace corvina {

namespace {

Q_LOGGING_CATEGORY(lcInicio, "corvina.inicio")

ServiciosInicio serviciosPorDefecto()
{
    ServiciosInicio s;
    s.sincronizarListaSilenciosa = [](const QString& nombreLista) {
        EscribirLogSincronizacion(QStringLiteral("Sincronizacion automatica de la lista \"") + nombreLista +
                                  QStringLiteral("\" no disponible en esta version."));
        return CodigoSalida::SinSincronizacion;
    };
    // Empty lambdas rather than unset members: calling an unset std::function throws
    // std::bad_function_call.
    s.cartelAbrir = [](const QString&, const QStringList&) {};
    s.cartelCerrar = [] {};
    return s;
}

} // namespace

ServiciosInicio& serviciosInicio()
{
    static ServiciosInicio servicios = serviciosPorDefecto();
    return servicios;
}

QString RutaLogSincronizacion()
{
    return AppInfo::dataFolder() + QStringLiteral("/logs/sync_") +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void EscribirLogSincronizacion(const QString& texto)
{
    const QString ruta = RutaLogSincronizacion();
    // QFile does not create missing folders.
    QDir().mkpath(AppInfo::dataFolder() + QStringLiteral("/logs"));
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::Append | QIODevice::Text)) {
        qCWarning(lcInicio) << "No se pudo escribir el log de sincronizacion" << ruta << ":" << texto;
        return;
    }
    // Destroyed before `archivo`, so the buffered line is flushed while the file is still open.
    QTextStream out(&archivo);
    out.setEncoding(QStringConverter::Utf8);
    out << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << " - " << texto
        << "\n";
}

} // namespace corvina
