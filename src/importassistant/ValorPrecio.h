#pragma once
// Prices as suppliers write them, in cells, documents and typed boxes: "(1.234,56)",
// "$ 1 234,5", "2.50%". The program's number reading (ado::decimal::parse, blanks, thin and
// narrow no-break spaces also separating groups): whichever of "." and "," stands further right
// is the decimal point, a separator that occurs once alone is decimal, and group separators stand
// only between groups of three ("1.5.2024" holds no amount). "$" and "%" are taken only as the
// first or last sign of the text: "12$34" and "1%5" hold no amount.

#include "platform/koranet/Money.h"

#include <QString>

namespace corvina::importassistant {

// How a price read: nothing there, an amount, a text that holds no amount, or an amount beyond
// what a price can hold (often a bar code in the price column).
enum class EstadoPrecio { Vacio, Leido, NoEsImporte, FueraDeRango };
struct LecturaPrecio {
    Money valor; // 0 unless Leido
    EstadoPrecio estado = EstadoPrecio::Vacio;
};

// The tolerant reading of ValorPrecio, telling why it gave no amount. With a decimal mark ("," or
// "."), the text is read in that form, as a sheet's cell is: the other mark alone before three
// digits groups them ("1.234" is 1234 where the mark is ",").
LecturaPrecio LeerPrecio(const QString& texto, QChar marcaDecimal = QChar());
// Why a row with this price is not compared, for the list the user sees; "" for an amount above 0
// and for an empty price (a row without a price is a heading, not a lost price).
QString MotivoPrecio(const LecturaPrecio& precio);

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
