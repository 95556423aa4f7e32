/*
 * Reads the local settings file and builds the logins of the statistics and main databases from
 * it, keeping no values between calls. Explicit entries win over the fallbacks, and configured
 * passwords pass through DesencriptarClave.
 */
#include "startup/ConfiguracionLocal.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/IniFile.h"

namespace corvina {

QString RutaConfiguracionLocal()
{
    return AppInfo::dataFolder() + QStringLiteral("/corvina.ini");
}

QString LeerConfiguracionLocal(const QString& seccion, const QString& clave, const QString& porDefecto)
{
    return IniFile::read(RutaConfiguracionLocal(), seccion, clave, porDefecto);
}

DatosEstadisticas LeerDatosEstadisticas()
{
    const QString seccion = QStringLiteral("Estadisticas");
    DatosEstadisticas d;
    d.baseDatos =
        LeerConfiguracionLocal(seccion, QStringLiteral("BaseDatos"), QStringLiteral("BX_ESTADISTICAS"));
    // The default is the name just read, so changing BaseDatos alone also changes the login.
    d.usuario = LeerConfiguracionLocal(seccion, QStringLiteral("Usuario"), d.baseDatos);
    d.clave = DesencriptarClave(LeerConfiguracionLocal(seccion, QStringLiteral("Clave")));
    return d;
}

bool CredencialesPorNombreBase()
{
    const QString seccion = QStringLiteral("BaseDeDatos");
    // A configured UsuarioSQL switches this option off even when it says SI; "si" counts too.
    return LeerConfiguracionLocal(seccion, QStringLiteral("UsuarioSQL")).isEmpty() &&
           LeerConfiguracionLocal(seccion, QStringLiteral("CredencialesPorNombreBase"))
                   .compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

CredencialesBase LeerCredencialesBase(const QString& baseDatos)
{
    const QString seccion = QStringLiteral("BaseDeDatos");
    CredencialesBase c;
    c.usuario = LeerConfiguracionLocal(seccion, QStringLiteral("UsuarioSQL"));
    // The user alone decides: with ClaveSQL missing, this login is still returned and the database
    // name is not tried.
    if (!c.usuario.isEmpty()) {
        c.clave = DesencriptarClave(LeerConfiguracionLocal(seccion, QStringLiteral("ClaveSQL")));
        return c;
    }
    if (CredencialesPorNombreBase()) {
        c.usuario = baseDatos;
        c.clave = baseDatos;
    }
    return c;
}

} // namespace corvina
