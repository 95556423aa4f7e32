#pragma once
// What the master-data functions share when they reach the main database: opening a query
// that must open, running an INSERT and telling the operator when the database rejected it,
// and the literals of values that come from outside (source cells, typed codes).

#include "platform/ado/Recordset.h"
#include "platform/ado/Value.h"

#include "platform/koranet/NumberedError.h"

#include <QString>
#include <functional>

namespace corvina::maestros {

// Opens `sql` on gDB() into `rs` (forward-only and read-only, or dynamic with optimistic
// locking). The data-access class reports a failing statement itself; the recordset is then
// closed and this raises NumberedError 3704, so that the error reaches the caller as the
// original's reading of a closed recordset did.
void abrir(const QString& sql, ado::Recordset& rs, bool soloLectura = true);
// True when the query gave at least one row (the recordset stands on it).
bool hayFila(const ado::Recordset& rs);

// Runs one statement on gDB() with the errors list cleared first, so that only this
// statement's errors count. When the database rejected it, the first error's description is
// shown with an OK button and the program's title, and the result is false.
bool ejecutarConAviso(const QString& sql);

// The quoted literal of a text (apostrophes doubled).
QString literal(const QString& texto);
// A text to be matched literally inside a LIKE pattern: "%", "_" and "[" become bracket
// classes, which SQL Server and our SQLite backend both read as the character itself.
QString textoParaLike(const QString& texto);

// Runs one step of a routine that handles its own errors: an error raised by the step is
// handed to `aviso` (an operator dialog), whose answer 4 (Retry) runs the step again and 5
// (Ignore) goes on. True when the routine goes on with its next step, false when it must end.
bool pasoProtegido(const std::function<void()>& paso, const std::function<int(const ErrorInfo&)>& aviso);

// The whole text, blanks at either end allowed, is a number with an optional sign.
bool esNumero(const QString& texto);

// The value of the column as text ("" for Null or a missing column).
QString campo(const ado::Recordset& rs, const QString& nombre);

} // namespace corvina::maestros
