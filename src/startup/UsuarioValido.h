#pragma once
// The check of the application user against the family's user table TA_USUARIOS (rows of the
// systems "hx417pl" and "KORA"). TA_USUARIOS belongs to the family's other programs: it is read
// for the user's existence and rights and never written. The password is checked against this
// program's own salted hash of it (ClaveUsuario.h), kept per user and system in CORVINA_CLAVES;
// there is no sign-in without a checked password.

#include <QString>

namespace corvina {

// The table of this program's password hashes.
inline const QString kTablaClaves = QStringLiteral("CORVINA_CLAVES");

// True when the trimmed user has a row and `clave` is the password this program keeps for that
// row's user and system. On success gUsuarioSistema becomes `usuario` as passed and
// gEsAdministrador and gEsAdmin of gDB() take the row's Administrador flag; a failed check
// changes nothing. A database without CORVINA_CLAVES holds no password. Database errors are
// raised as NumberedError for the caller's error handling.
bool UsuarioValido(const QString& usuario, const QString& clave);

// Stores the salted hash of `clave` as this program's password of every row of the user in
// TA_USUARIOS (systems "hx417pl" and "KORA"), creating CORVINA_CLAVES when it is missing;
// returns the number of passwords stored. An empty password is refused (0).
long AsignarClaveUsuario(const QString& usuario, const QString& clave);

} // namespace corvina
