#pragma once
// The check of the application user against the family's user table TA_USUARIOS (rows of the
// systems "hx417pl" and "KORA"). The password is checked against the row's salted hash
// (ClaveUsuario.h); there is no sign-in without a checked password.

#include <QString>

namespace corvina {

// True when the trimmed user has a row and `clave` is its password. On success gUsuarioSistema
// becomes `usuario` as passed and gEsAdministrador and gEsAdmin of gDB() take the row's
// Administrador flag; a failed check changes nothing. Database errors are raised as
// NumberedError for the caller's error handling.
bool UsuarioValido(const QString& usuario, const QString& clave);

// Stores the salted hash of `clave` as the password of every row of the user (systems
// "hx417pl" and "KORA"); returns the number of rows changed. An empty password is refused (0).
long AsignarClaveUsuario(const QString& usuario, const QString& clave);

} // namespace corvina
