#pragma once
// The one reader of numbers written as text, shared by the data-access layer (values read from
// and assigned to fields) and by Money, TextoAMoneda, TextoADouble and TextoALong: the text
// becomes an exact decimal (digits × 10^exponent) before any rounding, so halves are recognised
// exactly.

#include <QByteArray>
#include <QByteArrayView>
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
// decimalMark null is the program's own reading of a number typed or read as text: the text is
// trimmed; "" is zero; an optional sign, digits with "." and ",", an optional exponent. When both
// "." and "," occur the rightmost kind is the decimal point (once) and the other separates groups;
// one kind occurring more than once separates groups; one separator occurring once is the decimal
// point ("1.234" is 1.234).
// "," or "." is an outside source's form (a supplier's cell, read with its column's mark): that
// mark is the only decimal point (once), and the other mark only separates groups ("1.234" is
// 1234 and "12.50" no number where the mark is ",").
// Either way a group separator stands only between groups of exactly three digits after a first
// group of one to three that does not start with 0, and only before the decimal point:
// "1.234.567,8" is a number, "1.5.2024", "1,5,5", "0.125" (grouped), "1.2.3,4" and "12,34.5" are
// none. Anything else makes it no number.
// Blanks::GroupSeparator also takes a blank, a no-break space, a thin space (U+2009) or a narrow
// no-break space (U+202F) as the group separator, under the same rule ("1 234,50"), where no
// other kind separates groups. Signs: "$" or "%" only as the first or last sign of the text
// ("$ 1.234,50", "10%"); anywhere else ("12$34", "1%5") the text is no number.
enum class Blanks { Refused, GroupSeparator };
enum class Signs { None, Money, TrailingPercent, MoneyOrPercent };
struct NumberForm {
    QChar decimalMark; // null: the program's own reading
    Blanks blanks = Blanks::Refused;
    Signs signs = Signs::None;
    bool exponent = true;
};
// An outside source's form as its text driver typed a column: its decimal mark, no blanks, no
// signs, no exponent ("1e5" in a price list is a code).
NumberForm sourceForm(QChar decimalMark, Signs signs = Signs::None);

std::optional<Decimal> parse(QStringView text, const NumberForm& form);
// The same reading straight to the nearest double, without building the Decimal (the source
// loader reads every cell of a text file); ASCII text, or UTF-16.
std::optional<double> parseDouble(QLatin1StringView ascii, const NumberForm& form);
std::optional<double> parseDouble(QStringView text, const NumberForm& form);

// A supplier's amount written as text: the one reading the run, the list's preview and both roads
// of the import assistant share. decimalMark is the mark of the cell's column (see
// ColumnDecimalMark), or null for a text that is no sheet's cell (a document's amount): the
// program's own reading. Blanks, no-break and thin spaces group digits, "$" may stand at either
// end (and "%" as `signs` says), no exponent; a leading "-" or parentheses make it negative:
// "$ 1.234,50", "1 234,50", "(12,5)". "" is no amount.
std::optional<Decimal> parseAmount(QStringView text, QChar decimalMark, Signs signs = Signs::Money);

// The decimal mark a cell's text shows without doubt: the one of "." and "," under which alone it
// reads as an amount. "12.50", "12.5", "0.125", "1234.567", "1.234,50" and "1,234.5" show theirs;
// "1.234" (read by both, as other values), "5", "1 234" and "consultar" show none (null).
QChar shownDecimalMark(QStringView text);
// The same for a source's cell in UTF-8.
QChar shownDecimalMark(QByteArrayView utf8);

// One decimal mark for a column of a source, from what its text cells show. A cell shows a mark
// when that mark alone reads it as an amount ("12.50", "1.234,50"); a mark changes a cell when the
// other mark reads it as an amount and this one reads it otherwise: "1.234" (1234 under ",", 1.234
// under ".") is changed by either, "12,50" by ".". The column takes the mark other than its
// source's usual one only where the cells that show it are at least as many as the cells that mark
// would change: a few cells never rescale the rest. A column never has two readings: its cells that
// show the mark it does not take are no amount.
class ColumnDecimalMark {
public:
    void add(QStringView text);
    void add(QByteArrayView utf8);
    QChar mark(QChar usual) const;
    // The cells that show `mark`, and the first of them.
    std::int64_t showing(QChar mark) const { return count(mark).cells; }
    QString firstShowing(QChar mark) const { return count(mark).first; }
    // The cells that `mark` would change, and the first of them (one that shows the other mark,
    // else one that both read).
    std::int64_t changedBy(QChar mark) const { return count(other(mark)).cells + m_both.cells; }
    QString firstChangedBy(QChar mark) const
    {
        return m_both.first.isNull() ? count(other(mark)).first : m_both.first;
    }

private:
    struct Count {
        std::int64_t cells = 0;
        QString first;
    };
    static QChar other(QChar mark) { return mark == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'); }
    const Count& count(QChar mark) const { return mark == QLatin1Char('.') ? m_dot : m_comma; }
    void note(Count& count, QStringView text);
    Count m_dot, m_comma, m_both;
};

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
