#pragma once
// Prices as suppliers write them, in cells, documents and typed boxes: "(1.234,56)",
// "$ 1 234,5", "2.50%". The reading of a supplier's amount the run shares
// (ado::decimal::parseAmount): blanks, thin and narrow no-break spaces also separate groups, which
// stand only between groups of three ("1.5.2024" holds no amount); "$" is taken only as the first
// or last sign of the text ("12$34" holds no amount), and "%" as the last where the text is no
// sheet's cell (a document's "2.50%").

#include "platform/koranet/Money.h"

#include <QString>
#include <QVariant>

namespace corvina::importassistant {

// How a price read: nothing there, an amount, a text that holds no amount, or an amount beyond
// what a price can hold (often a bar code in the price column).
// FormulaSinValor: a formula whose workbook keeps no value for it.
enum class EstadoPrecio { Vacio, Leido, NoEsImporte, FueraDeRango, FormulaSinValor };
struct LecturaPrecio {
    Money valor; // 0 unless Leido
    EstadoPrecio estado = EstadoPrecio::Vacio;
};

// The tolerant reading of ValorPrecio, telling why it gave no amount. With a decimal mark ("," or
// "."), the text is a sheet's cell read with its column's mark, as the run reads it: the mark is
// the decimal point and the other one only groups thousands ("1.234" is 1234 and "12.50" no amount
// where the mark is ","). Without one, the program's own reading ("1.234" is 1.234).
LecturaPrecio LeerPrecio(const QString& texto, QChar marcaDecimal = QChar());
// A source's cell as a price: a number as it stands, never read back through a text; a text by
// LeerPrecio with its column's decimal mark; a formula without its value, a date or a truth value
// is no amount.
LecturaPrecio LeerPrecioValor(const QVariant& celda, QChar marcaDecimal);
// Why a row with this price is not compared, for the list the user sees; "" for an amount above 0
// and for an empty price (a row without a price is a heading, not a lost price).
QString MotivoPrecio(const LecturaPrecio& precio);

// Why a row whose code, bar code or description cell holds an error value of the workbook ("#N/A"),
// or a formula whose workbook keeps no value, or whose code or bar code is a number that does not
// hold the code its author typed (more than 15 significant digits, or 10^15 or more, as the run
// refuses it: sources::codeNumberLosesDigits), is not compared, naming the first such field (and
// its error or number): none is anything the supplier wrote, and a code rounded so could read as
// another row's article. "" when none does. (The assistant reads text files by their headings,
// with every cell as its text: a code a text file wrote is never a number here.)
QString MotivoCeldasError(const QVariant& codigo, const QVariant& barra, const QVariant& descripcion);

// The amount the text holds; 0 when it is empty or holds no amount. Parentheses or a leading
// "-" make it negative.
Money ValorPrecio(const QString& texto);

// The same reading for the document reader's amounts (kept apart because the readers of the
// JSON name it so): 0 when the text holds no amount.
Money ValorMoneda(const QString& texto);

// A number as the user reads it: at most `decimales` decimals, regional decimal separator, no
// thousands, no trailing zeros.
QString TextoNumero(double valor, int decimales);

} // namespace corvina::importassistant
