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
// How a text writes its numbers: the one rule every reader of numbers in text shares.
// decimalMark null is the program's own reading of a number typed or read as text; "," or "." is
// an outside source's form (a supplier's cell): its decimal mark, and the other mark groups
// thousands. The text is trimmed; "" is zero; an optional sign, digits with "." and ",", an
// optional exponent. When both "." and "," occur the rightmost kind is the decimal point (once)
// and the other separates groups; one kind occurring more than once separates groups. One
// separator occurring once is the decimal point ("1.234" is 1.234), except that in a source's
// form the mark that is not its decimal mark, between one to three digits and exactly three, is a
// group separator ("1.234" is 1234 where the decimal mark is ","; "12.50" and "1.2345" keep the
// point). A group separator stands only between groups of exactly three digits after a first
// group of one to three, and only before the decimal point: "1.234.567,8" is a number,
// "1.5.2024", "1,5,5", "1.2.3,4" and "12,34.5" are none. Anything else makes it no number.
// Blanks::GroupSeparator also takes a blank, a no-break space, a thin space (U+2009) or a narrow
// no-break space (U+202F) as the group separator, under the same rule ("1 234,50"), where no
// other kind separates groups. Signs: "$" or "%" only as the first or last sign of the text
// ("$ 1.234,50", "10%"); anywhere else ("12$34", "1%5") the text is no number.
enum class Blanks { Refused, GroupSeparator };
enum class Signs { None, TrailingPercent, MoneyOrPercent };
struct NumberForm {
    QChar decimalMark; // null: the program's own reading
    Blanks blanks = Blanks::Refused;
    Signs signs = Signs::None;
    bool exponent = true;
};
// An outside source's form: its decimal mark, no exponent ("1e5" in a price list is a code).
NumberForm sourceForm(QChar decimalMark, Signs signs = Signs::None);

std::optional<Decimal> parse(QStringView text, const NumberForm& form);
// The same reading straight to the nearest double, without building the Decimal (the source
// loader reads every cell of a text file); ASCII text, or UTF-16.
std::optional<double> parseDouble(QLatin1StringView ascii, const NumberForm& form);
std::optional<double> parseDouble(QStringView text, const NumberForm& form);

// The program's own reading (parse with a null decimal mark).
std::optional<Decimal> parseFlexible(const QString& text, Blanks blanks = Blanks::Refused);

// The decimal as the program writes numbers: "." as the decimal point, no group separator, no
// exponent ("-1234.5", "0").
QString toInvariantText(const Decimal& d);

// Rounded to `decimals` places, halves to even, as a scaled integer; std::nullopt when it does
// not fit 64 bits.
std::optional<std::int64_t> toScaled(const Decimal& d, int decimals);
// Nearest double (may be infinite for huge values).
double toDouble(const Decimal& d);

} // namespace ado::decimal
