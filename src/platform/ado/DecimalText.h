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
// The program's reading of a number typed or read as text: trimmed; "" is zero; an optional
// sign, digits with "." and ",", an optional exponent. When both "." and "," occur the rightmost
// kind is the decimal point (once) and the other separates groups; one separator occurring once
// is the decimal point ("1.234" is 1.234); one kind occurring more than once separates groups. A
// group separator stands only between groups of exactly three digits after a first group of one
// to three, and only before the decimal point: "1.234.567,8" is a number, "1.5.2024", "1,5,5",
// "1.2.3,4" and "12,34.5" are none. Anything else makes it no number (std::nullopt).
// Blanks::GroupSeparator also takes a blank or a no-break space as the group separator, under the
// same rule ("1 234,50", "$ 1 500" read by the price-import assistant), where no other kind
// separates groups.
enum class Blanks { Refused, GroupSeparator };
std::optional<Decimal> parseFlexible(const QString& text, Blanks blanks = Blanks::Refused);

// Rounded to `decimals` places, halves to even, as a scaled integer; std::nullopt when it does
// not fit 64 bits.
std::optional<std::int64_t> toScaled(const Decimal& d, int decimals);
// Nearest double (may be infinite for huge values).
double toDouble(const Decimal& d);

} // namespace ado::decimal
