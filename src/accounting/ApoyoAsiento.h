#pragma once
// Small helpers of the journal-entry rules: values made safe for statement texts, day-first
// date texts, the number a text begins with, and recordset reads that raise numbered errors
// the members' error dialog can show.

#include "platform/ado/Recordset.h"
#include "platform/ado/Value.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace corvina::asiento {

// A number that a statement writes without quotes: the trimmed text must be a whole number
// (leading zeros allowed: "03" is 3). Anything else raises error 13 with a message that names
// `que` and the text, so no caller's text can change what the statement does.
std::int64_t enteroSQL(const QString& texto, const QString& que);
// A text as a quoted literal (apostrophes doubled).
QString textoSQL(const QString& texto);
// The start of a day as a date literal that SQL Server reads the same under every login
// language and that the SQLite family database turns into its stored form: '20240131 00:00:00'.
// (A bare '20240131' would compare as text against '2024-01-31 00:00:00' on SQLite and miss the
// day's first instant.)
QString fechaSQL(const QDate& fecha);

// A date text read day first: "d/m/yyyy", "d/m/yy" (00-29 as 20xx), "d-m-yyyy", or ISO
// "yyyy-mm-dd"; a time part is ignored. std::nullopt when it forms no date.
std::optional<QDate> leerFecha(const QString& texto);
// The same, raising error 13 when it forms no date.
QDate fechaDeTexto(const QString& texto);
// A field value as a date (date values, or texts as above); std::nullopt for Null.
std::optional<QDate> fechaDeValor(const ado::Value& valor);

// The number a text begins with (blanks skipped, "." as the decimal point; 0 when none).
double numeroInicial(const QString& texto);
// A number written in decimal without leading zeros or blanks ("12", "12.5").
QString textoNumero(double numero);
// A whole number with leading zeros to `ancho` digits (a longer one keeps all its digits).
QString conCeros(std::int64_t numero, int ancho);

// A field of the current row; raises error 3265 for a name the recordset does not have.
ado::Value campo(const ado::Recordset& rs, const QString& nombre);
// Opens through the data-access class (which reports a rejected statement in its own dialog);
// a recordset left closed raises error 3704 here, as its first reading would.
void abrir(const QString& sql, ado::Recordset& rs);
// True for a Boolean flag that holds true (Null counts as false).
bool verdadero(const ado::Value& valor);

// A text converted to a 16-bit integer, rounding halves to even: error 13 when it is no
// number (a blank or missing setting), 6 beyond the range.
std::int16_t entero16(const QString& texto);

} // namespace corvina::asiento
