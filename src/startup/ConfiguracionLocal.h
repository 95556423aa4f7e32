#pragma once
// The program's own settings file "corvina.ini" in the data folder (kept user-only by the
// administrator, like "clave.key"): what the family's programs kept as built-in values or
// derived from public names is configured here. Secrets are stored in the form of
// EncriptarClave. Sections and keys:
//   [BaseDeDatos] UsuarioSQL, ClaveSQL: the SQL Server login of the main database;
//                 CredencialesPorNombreBase=SI: take the database name as login and password,
//                 as the family's older installations were set up (off by default).
//   [Estadisticas] BaseDatos (default "BX_ESTADISTICAS"), Usuario (default the same name), Clave.
//   [KoraCore] DireccionBase: the only web-module address the sign-on talks to (https);
//              ServidorCentral: host name of the family's central web host; Telefono: support.

#include <QString>

namespace corvina {

QString RutaConfiguracionLocal();
QString LeerConfiguracionLocal(const QString& seccion, const QString& clave,
                               const QString& porDefecto = QString());

struct DatosEstadisticas {
    QString baseDatos;
    QString usuario;
    QString clave;
};
DatosEstadisticas LeerDatosEstadisticas();

struct CredencialesBase {
    QString usuario;
    QString clave;
};
// True when the database name is also its login and password: CredencialesPorNombreBase=SI and
// no UsuarioSQL configured.
bool CredencialesPorNombreBase();
// The database login for a main database named `baseDatos` (empty when none is configured).
CredencialesBase LeerCredencialesBase(const QString& baseDatos);

} // namespace corvina
