#pragma once
// Amounts: signed 64-bit fixed point with four decimals (±922,337,203,685,477.5807), as the
// currency type of the family's databases. Every conversion rounds halves to the even
// neighbour; sums and differences are exact; a result out of range raises error 6.
// Text inside the program uses "." as the decimal point; display text is made by FmtMoneda.

#include "platform/ado/Value.h"

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace corvina {

class Money {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;
    // Whole units: Money(12) is 12.0000.
    static Money fromInt(std::int64_t units);
    static constexpr Money fromRaw(std::int64_t raw)
    {
        Money m;
        m.m_raw = raw;
        return m;
    }
    // Rounded to four decimals, halves to even (error 6 out of range or not finite).
    static Money fromDouble(double value);
    // Strict invariant text: optional blanks, sign, digits, "." decimals, optional exponent.
    // Exact decimal rounding to four places, halves to even. std::nullopt when it is no number;
    // error 6 when it is out of range. For the program's lenient reading use TextoAMoneda.
    static std::optional<Money> parse(const QString& text);
    static Money fromCurrencyRaw(ado::CurrencyRaw c) { return fromRaw(c.raw); }

    constexpr std::int64_t raw() const { return m_raw; }
    ado::CurrencyRaw toCurrencyRaw() const { return ado::CurrencyRaw{m_raw}; }
    double toDouble() const;
    // "12.5", "-3", "0.0001": "." decimal point, no group separators, no trailing zeros.
    QString toString() const;
    // Rounded to `decimals` (0..4) places, halves to even.
    Money rounded(int decimals) const;
    bool isZero() const { return m_raw == 0; }

    // Exact; error 6 on overflow.
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    // Amount × amount: exact on the scaled values, then rounded to four decimals, halves to
    // even (error 6 out of range).
    Money operator*(Money other) const;
    // Amount ÷ amount: a quotient of amounts is a double in the original, so this is
    // Cy(a.toDouble() / b.toDouble()) (error 11 for a zero divisor). Inside a longer expression
    // work in double and apply Cy once at the end.
    Money operator/(Money other) const;
    // Amount × whole number: exact.
    Money operator*(std::int64_t factor) const;

    auto operator<=>(const Money&) const = default;
    bool operator==(const Money&) const = default;

private:
    std::int64_t m_raw = 0;
};

// An expression that mixes an amount with non-currency numbers is worked in double precision
// in the order written and rounded once at the end: Cy(x) = x rounded to four decimals, halves
// to even (llrint under the default rounding mode), error 6 out of range.
// Example: Cy(82.64 * 21 / 100) = 17.3544.
Money Cy(double value);

} // namespace corvina
