#include "startup/ServiciosInicio.h"

#include "unattended/SincronizacionDesatendida.h"

#include "platform/system/AppInfo.h"

#include <QDate>

namespace corvina {

namespace {

ServiciosInicio serviciosPorDefecto()
{
    ServiciosInicio s;
    s.sincronizarListaSilenciosa = [](const QString& nombreLista) {
        return SincronizarListaSilenciosa(nombreLista);
    };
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

} // namespace corvina
