#pragma once
// Application users' passwords as this program keeps them (CORVINA_CLAVES.Clave): a salted slow
// hash (PBKDF2 with HMAC-SHA-256, a random salt per password), never the password itself and
// never a reversible form. Stored text: "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>".
// Anything else (an empty value, a reversible form, the marker "!") matches no password.

#include <QString>

namespace corvina {

// The stored form of a new password.
QString HashClaveUsuario(const QString& clave);

// True when `clave` is the password whose stored form is `almacenada` (exact comparison).
bool VerificarClaveUsuario(const QString& clave, const QString& almacenada);

// Tests: fewer iterations for new hashes (0 returns to the default).
void FijarIteracionesParaPruebas(int iteraciones);

} // namespace corvina
