#include "platform/ado/DecimalText.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace ado::decimal {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Builds the decimal from the integer and fraction digit strings and the exponent.
Decimal makeDecimal(bool negative, const QByteArray& intDigits, const QByteArray& fracDigits, long exponent)
{
    Decimal d;
    d.negative = negative;
    QByteArray all = intDigits + fracDigits;
    int firstNonZero = 0;
    while (firstNonZero < all.size() && all[firstNonZero] == '0')
        ++firstNonZero;
    all = all.mid(firstNonZero);
    long exp = exponent - fracDigits.size();
    // Trailing zeros move into the exponent.
    int end = all.size();
    while (end > 0 && all[end - 1] == '0') {
        --end;
        ++exp;
    }
    all.truncate(end);
    d.digits = all;
    if (all.isEmpty()) {
        d.negative = false;
        exp = 0;
    }
    // Far beyond any range we convert to; clamping keeps the arithmetic below safe.
    const long limit = 100000;
    d.exponent = static_cast<int>(exp > limit ? limit : (exp < -limit ? -limit : exp));
    return d;
}

// Reads an exponent "e[sign]digits" at position i; returns false when malformed.
bool readExponent(const QString& s, int& i, long& exponent)
{
    if (i >= s.size() || (s[i] != QLatin1Char('e') && s[i] != QLatin1Char('E')))
        return true;
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= s.size() || !isDigit(s[i]))
        return false;
    long value = 0;
    while (i < s.size() && isDigit(s[i])) {
        if (value < 1000000)
            value = value * 10 + (s[i].unicode() - '0');
        ++i;
    }
    exponent = negative ? -value : value;
    return true;
}

} // namespace

std::optional<Decimal> parseInvariant(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    QByteArray intDigits, fracDigits;
    while (i < n && isDigit(text[i]))
        intDigits.append(char(text[i++].unicode()));
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i]))
            fracDigits.append(char(text[i++].unicode()));
    }
    if (intDigits.isEmpty() && fracDigits.isEmpty())
        return std::nullopt;
    long exponent = 0;
    if (!readExponent(text, i, exponent))
        return std::nullopt;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return std::nullopt;
    return makeDecimal(negative, intDigits, fracDigits, exponent);
}

namespace {

template <typename Char> char16_t unit(Char c)
{
    return static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

template <typename Char> bool isSpace(Char c)
{
    const char16_t u = unit(c);
    return u == u' ' || (u >= u'\t' && u <= u'\r') || (u >= 0x80 && QChar(u).isSpace());
}

// A number's digits as scanned, before they become a Decimal or a double.
struct Scanned {
    bool negative = false;
    QVarLengthArray<char, 64> intDigits;
    QVarLengthArray<char, 64> fracDigits;
    long exponent = 0;
};

// The one rule of DecimalText.h over UTF-16 or ASCII text.
template <typename Char> bool scan(const Char* s, qsizetype n, const NumberForm& form, Scanned& out)
{
    qsizetype i = 0;
    const auto trim = [&] {
        while (i < n && isSpace(s[i]))
            ++i;
        while (n > i && isSpace(s[n - 1]))
            --n;
    };
    const bool money = form.signs == Signs::Money || form.signs == Signs::MoneyOrPercent;
    const bool percent = form.signs == Signs::TrailingPercent || form.signs == Signs::MoneyOrPercent;
    const auto isSymbol = [&](Char c) { return (money && unit(c) == u'$') || (percent && unit(c) == u'%'); };
    trim();
    if (i == n)
        return true; // "" is zero
    bool symbol = false;
    if (form.signs != Signs::TrailingPercent && isSymbol(s[i])) {
        ++i;
        symbol = true;
        trim();
    }
    if (n > i && isSymbol(s[n - 1])) {
        --n;
        symbol = true;
        trim();
    }
    if (i == n)
        return !symbol;
    if (unit(s[i]) == u'+' || unit(s[i]) == u'-') {
        out.negative = unit(s[i]) == u'-';
        ++i;
    }
    const qsizetype bodyStart = i;
    int digitCount = 0, dots = 0, commas = 0, spaces = 0;
    const auto isGroupBlank = [&](char16_t c) {
        return form.blanks == Blanks::GroupSeparator &&
               (c == u' ' || c == 0xA0 || c == 0x2009 || c == 0x202F);
    };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (; i < n; ++i) {
        const char16_t c = unit(s[i]);
        if (isDigit(c))
            ++digitCount;
        else if (isGroupBlank(c))
            ++spaces;
        else if (c == u'.')
            ++dots;
        else if (c == u',')
            ++commas;
        else
            break;
    }
    const qsizetype bodyEnd = i;
    if (digitCount == 0)
        return false;
    if (form.exponent && i < n && (unit(s[i]) == u'e' || unit(s[i]) == u'E')) {
        ++i;
        bool negative = false;
        if (i < n && (unit(s[i]) == u'+' || unit(s[i]) == u'-')) {
            negative = unit(s[i]) == u'-';
            ++i;
        }
        if (i >= n || !isDigit(unit(s[i])))
            return false;
        long value = 0;
        for (; i < n && isDigit(unit(s[i])); ++i) {
            if (value < 1000000)
                value = value * 10 + (unit(s[i]) - u'0');
        }
        out.exponent = negative ? -value : value;
    }
    if (i != n)
        return false;

    // Which character, if any, is the decimal point, and which one separates groups.
    char16_t point = 0, group = 0;
    if (!form.decimalMark.isNull()) {
        // A source's form: its mark is the decimal point, the other mark only separates groups.
        point = form.decimalMark.unicode();
        if ((point == u'.' ? dots : commas) > 1)
            return false;
        if ((point == u'.' ? commas : dots) > 0)
            group = point == u'.' ? u',' : u'.';
    } else if (dots > 0 && commas > 0) {
        qsizetype last = bodyEnd - 1;
        while (unit(s[last]) != u'.' && unit(s[last]) != u',')
            --last;
        point = unit(s[last]);
        group = point == u'.' ? u',' : u'.';
        if ((point == u'.' ? dots : commas) != 1)
            return false;
    } else if (dots == 1 || commas == 1) {
        point = dots == 1 ? u'.' : u',';
    } else if (dots > 1) {
        group = u'.';
    } else if (commas > 1) {
        group = u',';
    }
    if (spaces > 0) {
        if (group != 0)
            return false; // two kinds of group separator
        group = u' ';
    }

    // A group separator stands only between groups of three digits after a first group of one to
    // three that does not start with 0, and only before the decimal point: "1.5.2024" or "1,5,5"
    // is no number, not 152024, and "0.125" is no 125.
    bool afterPoint = false;
    bool grouped = false;
    int run = 0; // digits since the start or the last group separator
    for (qsizetype k = bodyStart; k < bodyEnd; ++k) {
        const char16_t c = unit(s[k]);
        if (isDigit(c)) {
            (afterPoint ? out.fracDigits : out.intDigits).append(char(c));
            ++run;
        } else if (point != 0 && c == point) {
            if (grouped && run != 3)
                return false;
            afterPoint = true;
        } else {
            if (afterPoint || run == 0 || run > 3 || (grouped && run != 3) || out.intDigits[0] == '0')
                return false;
            grouped = true;
            run = 0;
        }
    }
    return !(grouped && !afterPoint && run != 3);
}

template <typename Char>
std::optional<Decimal> parseScanned(const Char* s, qsizetype n, const NumberForm& form)
{
    Scanned scanned;
    if (!scan(s, n, form, scanned))
        return std::nullopt;
    return makeDecimal(scanned.negative, QByteArray(scanned.intDigits.constData(), scanned.intDigits.size()),
                       QByteArray(scanned.fracDigits.constData(), scanned.fracDigits.size()),
                       scanned.exponent);
}

template <typename Char>
std::optional<double> doubleScanned(const Char* s, qsizetype n, const NumberForm& form)
{
    Scanned d;
    if (!scan(s, n, form, d))
        return std::nullopt;
    const qsizetype digits = d.intDigits.size() + d.fracDigits.size();
    // Up to 15 digits and 22 decimals, both the digits and the power of ten are exact doubles,
    // and one division or product rounds as the full conversion does.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const long scale = long(d.fracDigits.size()) - d.exponent;
    if (digits <= 15 && scale >= -22 && scale <= 22) {
        std::uint64_t mantissa = 0;
        for (char c : d.intDigits)
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
        for (char c : d.fracDigits)
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
        const double m = static_cast<double>(mantissa);
        const double v = scale >= 0 ? m / kPowers[scale] : m * kPowers[-scale];
        return d.negative ? -v : v;
    }
    QByteArray plain;
    plain.reserve(digits + 16);
    if (d.negative)
        plain.append('-');
    if (d.intDigits.isEmpty())
        plain.append('0');
    plain.append(d.intDigits.constData(), d.intDigits.size());
    if (!d.fracDigits.isEmpty()) {
        plain.append('.');
        plain.append(d.fracDigits.constData(), d.fracDigits.size());
    }
    if (d.exponent != 0)
        plain.append('e').append(QByteArray::number(qlonglong(d.exponent)));
    double v = 0;
    const auto [end, ec] = std::from_chars(plain.constData(), plain.constData() + plain.size(), v);
    if (ec != std::errc() || end != plain.constData() + plain.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

NumberForm sourceForm(QChar decimalMark, Signs signs)
{
    return NumberForm{decimalMark, Blanks::Refused, signs, false};
}

std::optional<Decimal> parse(QStringView text, const NumberForm& form)
{
    return parseScanned(text.utf16(), text.size(), form);
}

std::optional<double> parseDouble(QLatin1StringView ascii, const NumberForm& form)
{
    return doubleScanned(ascii.data(), ascii.size(), form);
}

std::optional<double> parseDouble(QStringView text, const NumberForm& form)
{
    return doubleScanned(text.utf16(), text.size(), form);
}

std::optional<Decimal> parseAmount(QStringView text, QChar decimalMark, Signs signs)
{
    text = text.trimmed();
    bool negative = false;
    if (text.size() >= 2 && text.front() == u'(' && text.back() == u')') {
        text = text.sliced(1, text.size() - 2).trimmed();
        negative = true;
    }
    if (text.startsWith(u'-')) {
        text = text.sliced(1).trimmed();
        negative = true;
        if (text.startsWith(u'-') || text.startsWith(u'+'))
            return std::nullopt;
    }
    if (text.isEmpty())
        return std::nullopt;
    std::optional<Decimal> d = parse(text, NumberForm{decimalMark, Blanks::GroupSeparator, signs, false});
    if (d && negative && !d->digits.isEmpty())
        d->negative = true;
    return d;
}

namespace {

// Whether a text reads as an amount under a decimal mark, as parseAmount reads it (signs of both
// kinds: what the text shows of its mark is the same whatever its field takes), and its digits.
template <typename Char> bool readsWithMark(const Char* s, qsizetype n, char16_t mark, Scanned& scanned)
{
    qsizetype i = 0;
    while (i < n && isSpace(s[i]))
        ++i;
    while (n > i && isSpace(s[n - 1]))
        --n;
    if (n - i >= 2 && unit(s[i]) == u'(' && unit(s[n - 1]) == u')') {
        ++i;
        --n;
    }
    if (i < n && unit(s[i]) == u'-') {
        ++i;
        while (i < n && isSpace(s[i]))
            ++i;
    }
    return n > i &&
           scan(s + i, n - i, NumberForm{QChar(mark), Blanks::GroupSeparator, Signs::MoneyOrPercent, false},
                scanned);
}

// Whether two readings of one text are the same amount (the sign is the text's own either way).
bool sameValue(const Scanned& a, const Scanned& b)
{
    const auto normal = [](const Scanned& s, QVarLengthArray<char, 128>& digits) {
        digits.append(s.intDigits.constData(), s.intDigits.size());
        digits.append(s.fracDigits.constData(), s.fracDigits.size());
        long scale = long(s.fracDigits.size()) - s.exponent;
        qsizetype first = 0;
        while (first < digits.size() && digits[first] == '0')
            ++first;
        digits.remove(0, first);
        while (!digits.isEmpty() && digits.back() == '0' && scale > 0) {
            digits.removeLast();
            --scale;
        }
        return digits.isEmpty() ? 0 : scale;
    };
    QVarLengthArray<char, 128> da, db;
    const long sa = normal(a, da), sb = normal(b, db);
    return sa == sb && da.size() == db.size() && std::equal(da.begin(), da.end(), db.begin());
}

// Whether a text may show a mark at all: it holds "." or ",", and starts as an amount does (a
// loader asks this of every text cell: a description or a code is passed over at once).
template <typename Char> bool mayShowMark(const Char* s, qsizetype n)
{
    qsizetype k = 0;
    while (k < n && isSpace(s[k]))
        ++k;
    if (k == n)
        return false;
    // (A character past ASCII may be a space of another kind, or start one in UTF-8.)
    const char16_t first = unit(s[k]);
    if (!((first >= u'0' && first <= u'9') || first == u'$' || first == u'(' || first == u'-' ||
          first == u'+' || first == u'.' || first == u',' || first >= 0x80))
        return false;
    for (; k < n; ++k) {
        if (unit(s[k]) == u'.' || unit(s[k]) == u',')
            return true;
    }
    return false; // "5", "1 234": no mark to show, and both marks read them alike
}

// What a text shows of its column's mark: nothing, one mark alone, or both marks reading it as
// amounts of other values ("1.234").
enum class Shown { None, Dot, Comma, Both };

template <typename Char> Shown shownBy(const Char* s, qsizetype n)
{
    if (!mayShowMark(s, n))
        return Shown::None;
    Scanned withDot, withComma;
    const bool dot = readsWithMark(s, n, u'.', withDot);
    const bool comma = readsWithMark(s, n, u',', withComma);
    if (dot && comma)
        return sameValue(withDot, withComma) ? Shown::None : Shown::Both;
    return dot ? Shown::Dot : comma ? Shown::Comma : Shown::None;
}

// UTF-8 text: bytes past ASCII are never taken for its signs and digits, so such a text is read
// as UTF-16.
template <typename Result, typename Read> Result fromUtf8(QByteArrayView utf8, Result none, Read read)
{
    if (!mayShowMark(utf8.data(), utf8.size()))
        return none;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QString text = QString::fromUtf8(utf8);
            return read(text.utf16(), text.size());
        }
    }
    return read(utf8.data(), utf8.size());
}

QChar markOf(Shown shown)
{
    return shown == Shown::Dot ? QLatin1Char('.') : shown == Shown::Comma ? QLatin1Char(',') : QChar();
}

} // namespace

QChar shownDecimalMark(QStringView text)
{
    return markOf(shownBy(text.utf16(), text.size()));
}

QChar shownDecimalMark(QByteArrayView utf8)
{
    return markOf(fromUtf8(utf8, Shown::None, [](const auto* s, qsizetype n) { return shownBy(s, n); }));
}

void ColumnDecimalMark::note(Count& count, QStringView text)
{
    if (count.cells++ == 0)
        count.first = text.trimmed().toString();
}

void ColumnDecimalMark::add(QStringView text)
{
    switch (shownBy(text.utf16(), text.size())) {
    case Shown::Dot:
        return note(m_dot, text);
    case Shown::Comma:
        return note(m_comma, text);
    case Shown::Both:
        return note(m_both, text);
    case Shown::None:
        return;
    }
}

void ColumnDecimalMark::add(QByteArrayView utf8)
{
    const Shown shown = fromUtf8(utf8, Shown::None, [](const auto* s, qsizetype n) { return shownBy(s, n); });
    if (shown != Shown::None)
        add(QString::fromUtf8(utf8));
}

QChar ColumnDecimalMark::mark(QChar usual) const
{
    const QChar unusual = other(usual);
    const std::int64_t shown = showing(unusual);
    return shown > 0 && shown >= changedBy(unusual) ? unusual : usual;
}

std::optional<Decimal> parseFlexible(const QString& text, Blanks blanks)
{
    return parse(text, NumberForm{QChar(), blanks, Signs::None, true});
}

QString toInvariantText(const Decimal& d)
{
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QByteArray t = d.digits;
    if (d.exponent >= 0) {
        t.append(QByteArray(d.exponent, '0'));
    } else {
        const int fraction = -d.exponent;
        if (fraction >= t.size())
            t.prepend(QByteArray(fraction - t.size() + 1, '0'));
        t.insert(t.size() - fraction, '.');
    }
    if (d.negative)
        t.prepend('-');
    return QString::fromLatin1(t);
}

std::optional<std::int64_t> toScaled(const Decimal& d, int decimals)
{
    if (d.digits.isEmpty())
        return 0;
    const int shift = d.exponent + decimals; // value × 10^decimals = digits × 10^shift
    using I128 = __int128;
    const I128 limit = I128(std::numeric_limits<std::int64_t>::max()) + 1; // magnitude of the minimum
    I128 magnitude = 0;
    if (shift >= 0) {
        if (d.digits.size() + shift > 19)
            return std::nullopt;
        for (char c : d.digits)
            magnitude = magnitude * 10 + (c - '0');
        for (int k = 0; k < shift; ++k)
            magnitude *= 10;
    } else {
        const int keep = d.digits.size() + shift; // digits left of the rounding point
        if (keep > 19)
            return std::nullopt;
        for (int k = 0; k < keep; ++k)
            magnitude = magnitude * 10 + (d.digits[k] - '0');
        // The dropped part against one half. When keep < 0 even the first dropped place is a
        // zero, so the value is below one half of the last kept place.
        if (keep >= 0) {
            const int firstDropped = d.digits[keep] - '0';
            const bool restNonZero = d.digits.size() > keep + 1; // stored digits end in non-zero
            if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (magnitude & 1))))
                magnitude += 1;
        }
    }
    if (d.negative) {
        if (magnitude > limit)
            return std::nullopt;
        return static_cast<std::int64_t>(-magnitude);
    }
    if (magnitude >= limit)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

double toDouble(const Decimal& d)
{
    if (d.digits.isEmpty())
        return 0.0;
    QByteArray text =
        (d.negative ? QByteArray("-") : QByteArray()) + d.digits + 'e' + QByteArray::number(d.exponent);
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok && !std::isinf(value)) {
        // toDouble refuses out-of-range text: tell overflow from underflow by the magnitude.
        const long magnitude = long(d.digits.size()) + d.exponent;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (d.negative)
            value = -value;
    }
    return value;
}

} // namespace ado::decimal
