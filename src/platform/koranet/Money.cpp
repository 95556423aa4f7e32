/*
 * Does the arithmetic of amounts kept as a 64-bit count of ten-thousandths. Sums, products and
 * rounding are worked in 128 bits and pass through checked, which raises an error instead of
 * wrapping. Division and other double results go through Cy, which has its own range test.
 */
#include "platform/koranet/Money.h"

#include "platform/ado/DecimalText.h"
#include "platform/koranet/NumberedError.h"

#include <cmath>
#include <limits>

namespace corvina {

namespace {

using I128 = __int128;

Money checked(I128 raw)
{
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        raiseError(ErrorNumber::Overflow);
    return Money::fromRaw(static_cast<std::int64_t>(raw));
}

// n / d rounded to the nearest integer, halves to even.
I128 divideHalfEven(I128 n, I128 d)
{
    if (d == 0)
        raiseError(ErrorNumber::DivisionByZero);
    // Division truncates toward zero, so twice the remainder is compared with the divisor: 25 / 10
    // is a tie and stays at 2, 35 / 10 moves from 3 to 4.
    I128 q = n / d;
    I128 r = n % d;
    if (r != 0) {
        const I128 twiceR = (r < 0 ? -r : r) * 2;
        const I128 absD = d < 0 ? -d : d;
        // Taken from the operands because the quotient may be 0 and carry no sign: -7 / 10
        // truncates to 0 and must step to -1.
        const bool negative = (n < 0) != (d < 0);
        if (twiceR > absD || (twiceR == absD && (q & 1)))
            q += negative ? -1 : 1;
    }
    return q;
}

} // namespace

Money Money::fromInt(std::int64_t units)
{
    return checked(I128(units) * kScale);
}

Money Money::fromDouble(double value)
{
    return Cy(value);
}

std::optional<Money> Money::parse(const QString& text)
{
    const auto d = ado::decimal::parseInvariant(text);
    if (!d)
        return std::nullopt;
    const auto raw = ado::decimal::toScaled(*d, 4);
    if (!raw)
        raiseError(ErrorNumber::Overflow);
    return fromRaw(*raw);
}

double Money::toDouble() const
{
    return static_cast<double>(m_raw) / static_cast<double>(kScale);
}

QString Money::toString() const
{
    const bool negative = m_raw < 0;
    // Magnitude as unsigned, so that the minimum value has one too.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(m_raw) : std::uint64_t(m_raw);
    QString text = QString::number(magnitude / kScale);
    std::uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        // Leading zeros are restored before the trailing ones go: raw 10005 leaves fraction 5,
        // written "0005", giving "1.0005".
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

Money Money::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    I128 unit = 1;
    for (int k = decimals; k < 4; ++k)
        unit *= 10;
    // For 2.345 to two places, raw 23450 over 100 is a tie at 234 and gives 2.34. Rounding up near
    // the maximum can leave the range, hence the check.
    return checked(divideHalfEven(m_raw, unit) * unit);
}

Money Money::operator+(Money other) const
{
    return checked(I128(m_raw) + other.m_raw);
}
Money Money::operator-(Money other) const
{
    return checked(I128(m_raw) - other.m_raw);
}
Money Money::operator-() const
{
    return checked(-I128(m_raw));
}

Money Money::operator*(Money other) const
{
    // The product carries the scale twice, so one is divided out: 15000 times 25000 becomes 37500,
    // which is 3.75.
    return checked(divideHalfEven(I128(m_raw) * other.m_raw, kScale));
}

Money Money::operator/(Money other) const
{
    if (other.m_raw == 0)
        raiseError(ErrorNumber::DivisionByZero);
    // The family's programs divide amounts in double precision and round when the result is
    // stored as an amount; a tie is decided on the double, as theirs was.
    return Cy(toDouble() / other.toDouble());
}

Money Money::operator*(std::int64_t factor) const
{
    return checked(I128(m_raw) * factor);
}

Money Cy(double value)
{
    // Must come first: NaN fails both comparisons of the range test and would reach llrint.
    if (!std::isfinite(value))
        raiseError(ErrorNumber::Overflow);
    const double scaled = value * static_cast<double>(Money::kScale);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        raiseError(ErrorNumber::Overflow);
    return Money::fromRaw(std::llrint(scaled));
}

} // namespace corvina
