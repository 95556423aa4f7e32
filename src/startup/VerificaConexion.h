#pragma once
// The start-up sequence that the main window's load handler runs before anything else: reads
// the start-up parameter string, opens the main database (asking the login form when server or
// user are missing), opens the statistics database, loads the frequently used settings,
// prepares the query-mask file, checks the application user (offering the login form again,
// three attempts in all) and records the sign-in. When it cannot reach that point it ends the
// process through ProcessControl::terminate with a CodigoSalida code.
//
// An unattended start (a list named in "@ParametroAdicional") never asks anything: connection
// data, user and password come from the parameter string, the launcher's environment variable
// or the shared INI file's fallback; when they are missing or wrong, a line goes to the day's
// synchronization log and the process ends with a non-zero code.

#include <QString>

namespace corvina {

// The cash box of the start-up parameter string ("1" when absent).
inline QString gCaja = QStringLiteral("1");
// The INI section of this computer and user.
inline QString gSeccionIni;

// True when the parameter string names a list to synchronize unattended.
bool EsInicioDesatendido(const QString& parametros);

// `parametros` empty means the program's command line. `UltimoValor` allows the INI fallback
// when no parameter string is given (an unattended start always allows it).
void VerificaConexion(bool UltimoValor, const QString& parametros, QString& connString, long& cursor);

} // namespace corvina
