#include "platform/ado/DecimalText.h"

#include <cmath>
#include <limits>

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

std::optional<Decimal> parseFlexible(const QString& text, Blanks blanks)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return Decimal{};
    int i = 0;
    const int n = s.size();
    bool negative = false;
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    const int bodyStart = i;
    int digitCount = 0, dots = 0, commas = 0, lastDot = -1, lastComma = -1, spaces = 0;
    const auto isGroupBlank = [blanks](QChar c) {
        return blanks == Blanks::GroupSeparator && (c == QLatin1Char(' ') || c == QChar(0xA0));
    };
    while (i < n) {
        const QChar c = s[i];
        if (isDigit(c))
            ++digitCount;
        else if (isGroupBlank(c))
            ++spaces;
        else if (c == QLatin1Char('.')) {
            ++dots;
            lastDot = i;
        } else if (c == QLatin1Char(',')) {
            ++commas;
            lastComma = i;
        } else
            break;
        ++i;
    }
    const int bodyEnd = i;
    if (digitCount == 0)
        return std::nullopt;
    long exponent = 0;
    if (!readExponent(s, i, exponent) || i != n)
        return std::nullopt;

    // Which character, if any, is the decimal point, and which one separates groups.
    QChar point, group;
    if (dots > 0 && commas > 0) {
        point = lastDot > lastComma ? QLatin1Char('.') : QLatin1Char(',');
        group = lastDot > lastComma ? QLatin1Char(',') : QLatin1Char('.');
        if ((point == QLatin1Char('.') ? dots : commas) != 1)
            return std::nullopt;
    } else if (dots == 1) {
        point = QLatin1Char('.');
    } else if (commas == 1) {
        point = QLatin1Char(',');
    } else if (dots > 1) {
        group = QLatin1Char('.');
    } else if (commas > 1) {
        group = QLatin1Char(',');
    }
    if (spaces > 0) {
        if (!group.isNull())
            return std::nullopt; // two kinds of group separator
        group = QLatin1Char(' ');
    }

    // A group separator stands only between groups of three digits after a first group of one to
    // three, and only before the decimal point: "1.5.2024" or "1,5,5" is no number, not 152024.
    QByteArray intDigits, fracDigits;
    bool afterPoint = false;
    bool grouped = false;
    int run = 0; // digits since the start or the last group separator
    for (int k = bodyStart; k < bodyEnd; ++k) {
        const QChar c = s[k];
        if (isDigit(c)) {
            (afterPoint ? fracDigits : intDigits).append(char(c.unicode()));
            ++run;
        } else if (c == point && !point.isNull()) {
            if (grouped && run != 3)
                return std::nullopt;
            afterPoint = true;
        } else {
            if (afterPoint || run == 0 || run > 3 || (grouped && run != 3))
                return std::nullopt;
            grouped = true;
            run = 0;
        }
    }
    if (grouped && !afterPoint && run != 3)
        return std::nullopt;
    return makeDecimal(negative, intDigits, fracDigits, exponent);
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
