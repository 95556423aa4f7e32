#pragma once
// The one reader of numbers written as text, shared by the data-access layer (values read from
// and assigned to fields) and by Money, TextoAMoneda, TextoADouble and TextoALong: the text
// becomes an exact decimal (digits × 10^exponent) before any rounding, so halves are recognised
// exactly.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace ado::decimal {

struct Decimal {
    bool negative = false;
    QByteArray digits; // ASCII digits without leading zeros; empty for zero
    int exponent = 0;  // value = digits × 10^exponent
};

// Invariant text: [blanks] [sign] digits ["." digits] [exponent] [blanks].
std::optional<Decimal> parseInvariant(const QString& text);
// The program's reading: trimmed; "" is zero; "." and "," as decimal point or group separators
// (see TextoAMoneda); anything else makes it no number.
std::optional<Decimal> parseFlexible(const QString& text);

// Rounded to `decimals` places, halves to even, as a scaled integer; std::nullopt when it does
// not fit 64 bits.
std::optional<std::int64_t> toScaled(const Decimal& d, int decimals);
// Nearest double (may be infinite for huge values).
double toDouble(const Decimal& d);

} // namespace ado::decimal
