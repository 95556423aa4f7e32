#pragma once
// Text, number, code and path helpers of the family's utility library (class KoraUtil of the
// original). Free functions: no state except the error-log path. Unless a comment says
// otherwise none of them raises, and none changes its arguments.

#include "platform/ado/Backend.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/Value.h"
#include "platform/koranet/Money.h"
#include "platform/koranet/NumberedError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace corvina {

// ---- Reading numbers ---------------------------------------------------------------------

// The program's leading-number reading (settings, counts, hours, minutes): blanks are skipped
// anywhere, an optional sign, digits, "." as the decimal point whatever the regional settings,
// an optional exponent; reading stops at the first other character; no leading number gives 0.
// "12abc" -> 12, " 1 2" -> 12, "1,5" -> 1, "abc" -> 0.
double Val(const QString& text);

// The whole (trimmed) text must be a number, else 0: the reading of ado::decimal::parseFlexible
// (group separators only between groups of three). "1.234,50" and "1,234.50" -> 1234.5; "12A",
// "31/01/2025", "10%", "1.5.2024" -> 0. A caller that must tell "no number" from 0 asks
// parseFlexible first.
// Rounds to four decimals, halves to even; error 6 beyond the currency range.
Money TextoAMoneda(const QString& text);
// The same syntax, not rounded. Error 6 when the number does not fit a double.
double TextoADouble(const QString& text);
// The same syntax, rounded halves to even to 32 bits; error 6 out of range.
std::int32_t TextoALong(const QString& text);

// ---- Values as text ----------------------------------------------------------------------

// Null -> ""; text unchanged; whole numbers as digits; currency and decimals with "." and no
// trailing zeros; doubles with at most 15 significant digits, no exponent; Booleans "True" /
// "False"; dates as the regional short date, plus " hh:mm:ss" when the time is not midnight
// (only "hh:mm:ss" for the zero date 30/12/1899).
QString TextoCampo(const ado::Value& value);
QString TextoCampo(const ado::Field& field);
QString TextoCampo(const Money& amount);
// The named field of the current row; "" at BOF/EOF, for a closed set or an unknown name.
QString TextoCampo(const ado::Recordset& recordset, const QString& fieldName);

// ---- Codes and texts ---------------------------------------------------------------------

// How codes are stored. w = `width` when above 0, else the length of `code` as passed; the code
// is trimmed; a code of only digits 0-9 is right-aligned in w with leading blanks (leading
// zeros kept); any other code is returned trimmed and unpadded; nothing is ever cut.
// Idempotent: FmtCodigo(FmtCodigo(c, w), w) == FmtCodigo(c, w).
QString FmtCodigo(const QString& code, int width = 0);
// At most the first n characters; n 0 gives "", a negative n raises error 5.
QString CortarTexto(const QString& text, int n);
// Padded on the left with blanks to `width`; a longer text, or a width of 0 or less, is
// returned unchanged (an amount must still read as the same amount).
QString AjustarAncho(const QString& text, int width);
// Every occurrence of the given characters removed (case-sensitive; empty arguments ignored).
QString QuitarCaracteres(const QString& text, const QString& c1, const QString& c2 = QString(),
                         const QString& c3 = QString());
// Every occurrence replaced left to right, without rescanning; an empty `find` changes nothing.
QString Reemplazar(const QString& text, const QString& find, const QString& replacement);
// Replaces the identifier `table` by `other` in a statement: whole identifiers only, without
// regard to case, qualified and bracketed forms included. Idempotent.
QString ReemplazarTabla(const QString& statement, const QString& table, const QString& other);
// The list trimmed of surrounding blanks; items and separators unchanged.
QString NormalizarLista(const QString& list);
// Number of words separated by runs of blanks.
std::int32_t ContarPalabras(const QString& text);
// Whether `value` equals one of `texts`, without regard to case.
bool EnLista(const QString& value, const QStringList& texts);
bool EnLista(const QString& value, std::initializer_list<QString> texts);
// A typed code cleaned of what stored codes may not hold: control characters, the double quote
// and U+00A0..U+00A2 are removed; the rest is kept, not trimmed.
QString LimpiarCodigo(const QString& text);

// ---- Paths -------------------------------------------------------------------------------

// The folder with one trailing "/" (one already ending in "/" or "\" is unchanged); "" -> "".
QString RutaConBarra(const QString& folder);
// Splits a path on "\" and "/": folder without trailing separator, name with extension,
// extension without the dot ("" when none), other = the drive ("C:") or "".
void SepararRuta(const QString& path, QString& folder, QString& name, QString& extension, QString& other);

// ---- Regional and SQL --------------------------------------------------------------------

// The decimal separator of the program's configured locale (Regional), not the system's.
QString SeparadorDecimal();

// The dialect of the main connection, for date literals (FechaSQL, SQLValue). The data layer
// sets it when it opens the main connection; SqlServerOnSqlite until then.
ado::Dialect DialectoPrincipal();
void FijarDialectoPrincipal(ado::Dialect dialect);

// A date text ("dd/mm/yyyy", "d/m/yy" with 00-29 as 20xx, or ISO "yyyy-mm-dd"; a time part is
// dropped) as a complete literal, quotes included: SQL Server '20250131', SQLite '2025-01-31'.
// Raises error 13 for a blank or invalid date.
QString FechaSQL(const QString& dateText);
QString FechaSQL(const QString& dateText, ado::Dialect dialect);

// ---- Passwords ---------------------------------------------------------------------------

// Encrypts a secret for storage (INI values, BASES.TXT) with the key kept in the user-only
// file "clave.key" of the data folder (created 0600 on first use). The stored form is one line
// of letters, digits and "-", "_", ".", ":" only. "" gives "".
QString EncriptarClave(const QString& text);
// Undoes EncriptarClave. "" gives ""; a text that does not decrypt with this key (another
// key, tampered, or the family's old encoding) gives "" and a line in the error log.
QString DesencriptarClave(const QString& stored);
// Tests: use another key file (empty text returns to the data folder's).
void FijarArchivoClaveParaPruebas(const QString& path);

// ---- Errors ------------------------------------------------------------------------------

// Shows an error through the Dialogs service and returns the answer (4 Retry, 5 Ignore,
// 3 Abort, ...). Number 0 shows nothing and answers 0. Text "Ha ocurrido el Siguiente Error ("
// + number + ") " + description; title source [+ " - " + routine] + " Aviso al operador!!! ";
// buttons default 18 (Abort/Retry/Ignore, critical). One line goes to the RutaLogErrores file
// when one is set. Never raises.
int MostrarError(const ErrorInfo& error, int buttons = 18, const QString& routine = QString());
int MostrarError(const NumberedError& error, int buttons = 18, const QString& routine = QString());
// The one routine behind every operator error dialog (MostrarError, AvisoError and
// DB_Dll::TratamientoErrores): shows "Ha ocurrido el Siguiente Error (" + number + ") " +
// trimmed description titled source [+ " - " + routine] + " Aviso al operador!!! " + titleEnd,
// then appends LineaLogErrores + CR LF in Windows-1252 to `logPath` (created readable by its
// owner only; nothing when the path is empty or cannot be opened). Number 0 shows and writes
// nothing and answers 0. A message service that fails answers Abort (3); a test's unexpected
// prompt still raises.
int showOperatorError(const ErrorInfo& error, int buttons, const QString& routine, const QString& titleEnd,
                      const QString& logPath);
// Sets the file where the library writes its own reports ("" for none).
void RutaLogErrores(const QString& path);
QString RutaLogErrores();
// The word written to the error logs for an answer: "Cancelar", "Abortar", "Reintentar",
// "Ignorar", "Si", "No"; empty for OK and anything else.
QString PalabraRespuesta(int respuesta);
// One line of the family's error logs ("BXERR.LOG"), without the line end:
// "mm-dd-yyyy hh:mm:ss Rutina: <- routine> Mensaje <message> Respondio : <answer word>".
// Line breaks inside the message become blanks: one entry is one line.
QString LineaLogErrores(const QDateTime& momento, const QString& rutina, const QString& mensaje,
                        int respuesta);
// Appends LineaLogErrores(now, ...) + CR LF in Windows-1252 to the RutaLogErrores file
// (nothing when none is set).
void EscribirLogErrores(const QString& routine, const QString& message, int answer);

// ---- Wait cursor --------------------------------------------------------------------------

// True shows the wait cursor, False restores the normal one; idempotent, not stacked. Does
// nothing until the windows' library installs its handler (no cursor in an unattended run).
void CursorEspera(bool on);
void setCursorEsperaHandler(std::function<void(bool on)> handler);

} // namespace corvina
