#pragma once
// Program-wide sign-in values that the data-access class reads. Start-up sets them (from the
// start-up parameter string, the login form and the user check); the start-up settings load
// sets gSSConfidencialidad. They live here, in the lowest subsystem that reads them, so that
// every higher one sees the same variables.

#include <QString>

namespace corvina {

// The signed-in application user and the password typed for it (never logged).
inline QString gUsuarioSistema;
inline QString gPasswordSistema;
// The application user is an administrator (from the user's row).
inline bool gEsAdministrador = false;
// The setting "SS_CONFIDENCIALIDAD" is "SI": the "SS_" synonyms apply to statements on
// MV_ASIENTOS too.
inline bool gSSConfidencialidad = false;

} // namespace corvina
