#pragma once
// Prices as suppliers write them, in cells, documents and typed boxes: "(1.234,56)",
// "$ 1 234,5", "2.50%". Whichever of "." and "," stands further right is the decimal point; a
// separator that occurs once alone is decimal, one that repeats separates thousands.

#include "platform/koranet/Money.h"

#include <QString>

namespace corvina::importassistant {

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
