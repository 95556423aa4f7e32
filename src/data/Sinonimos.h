#pragma once
// The "@Admin_" table marker and the "SS_" synonyms through which users who are not
// administrators read the protected tables.

#include <QString>

namespace corvina {

// The statement without any "@Admin_" marker and, unless `esAdmin`, with the protected tables
// pointed to their synonyms where the name stands in a recognised context (between blanks,
// after "(" or "," and before a blank or "."). A statement on MV_ASIENTOS is left without
// synonyms unless `confidencialidad` is on. Names are matched without regard to case.
QString AplicarSinonimos(const QString& sql, bool esAdmin, bool confidencialidad);

// The marker removed, matched without regard to case.
QString QuitarMarcaAdmin(const QString& sql);

} // namespace corvina
