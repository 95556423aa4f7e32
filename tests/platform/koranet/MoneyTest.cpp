/*
 * Checks the money type, a 64-bit integer that counts ten-thousandths, so 12.3456 is held as
 * 123456. The tests follow an amount from text to raw value and back, then through arithmetic, and
 * compare raw values where the rounding of the last digit matters. Ties go to the even neighbour,
 * and results outside the range raise a numbered error, which errorOf() turns into a number to
 * compare.
 */
#include "platform/koranet/Money.h"
#include "platform/koranet/NumberedErrorMatcher.h"

#include <gtest/gtest.h>
#include <limits>

using corvina::Cy;
using corvina::Money;

namespace {

// The parse result is dereferenced unchecked, so pass only texts that are valid amounts.
Money m(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

TEST(Money, ParsesExactlyAndRoundsHalvesToEven)
{
    struct Case {
        const char* text;
        std::int64_t raw;
    };
    // Worked in raw units: 0.00015 is 1.5 and goes to 2, 0.00025 is 2.5 and also goes to 2, while
    // 0.000051 is 0.51, past the tie, and goes to 1. The last two rows are the exact ends of the
    // range.
    const Case cases[] = {
        {"12.3456", 123456},
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.00025", 2},
        {"-0.00015", -2},
        {"0.000051", 1},
        {"2.5E3", 25000000},
        {"1e-5", 0},
        {" 7 ", 70000},
        {".5", 5000},
        {"-3", -30000},
        {"922337203685477.5807", INT64_MAX},
        {"-922337203685477.5808", INT64_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m(c.text).raw(), c.raw) << c.text;
    // Text that is not a number gives no value, and the comma is not accepted as decimal sign. A
    // well-formed number beyond the range raises error 6 instead.
    EXPECT_FALSE(Money::parse(QStringLiteral("1,5")));
    EXPECT_FALSE(Money::parse(QStringLiteral("abc")));
    EXPECT_EQ(errorOf([] { Money::parse(QStringLiteral("922337203685477.5808")); }), 6);
}

TEST(Money, TextHasPointAndNoTrailingZeros)
{
    EXPECT_EQ(m("12.50").toString(), QStringLiteral("12.5"));
    EXPECT_EQ(m("0.0001").toString(), QStringLiteral("0.0001"));
    EXPECT_EQ(m("-3").toString(), QStringLiteral("-3"));
    EXPECT_EQ(m("-0.5").toString(), QStringLiteral("-0.5"));
    // The lowest value has no positive counterpart in 64 bits, so formatting cannot simply negate
    // it first.
    EXPECT_EQ(Money::fromRaw(INT64_MIN).toString(), QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(Money::fromCurrencyRaw(m("1.25").toCurrencyRaw()), m("1.25"));
}

TEST(Money, ProductsAndQuotientsRoundOnceHalvesToEven)
{
    // Amount x amount is exact before the one rounding.
    EXPECT_EQ((m("0.0001") * m("0.5")).raw(), 0); // 0.00005 -> 0
    EXPECT_EQ((m("0.0003") * m("0.5")).raw(), 2); // 0.00015 -> 0.0002
    EXPECT_EQ((m("-0.0003") * m("0.5")).raw(), -2);
    // Amount / amount is worked in double and rounded once, as the original's quotient.
    EXPECT_EQ((m("100") / m("1.21")).toString(), QStringLiteral("82.6446"));
    EXPECT_EQ((m("1") / m("8")).toString(), QStringLiteral("0.125"));
    // Half a raw unit is a tie and goes to the even 0.
    EXPECT_EQ((m("0.0001") / m("2")).raw(), 0);
    EXPECT_EQ((m("0.0003") / m("2")).raw(), 1); // the double 1.4999999999999998 rounds down
    EXPECT_EQ(m("0.0003") / m("2"), Cy(0.0003 / 2));
    EXPECT_EQ((m("12.34") * 3).toString(), QStringLiteral("37.02"));
    // Mixed expressions are worked in double in the order written and rounded once.
    EXPECT_EQ(Cy(82.64 * 21 / 100).toString(), QStringLiteral("17.3544"));
    EXPECT_EQ(Cy(100 / 1.21).toString(), QStringLiteral("82.6446"));
    // Ties at two decimals: 0.125 lies between 0.12 and 0.13 and takes the even 0.12, while 0.135
    // takes 0.14.
    EXPECT_EQ(Money::fromDouble(0.125).rounded(2).toString(), QStringLiteral("0.12"));
    EXPECT_EQ(Money::fromDouble(0.135).rounded(2).toString(), QStringLiteral("0.14"));
}

TEST(Money, OutOfRangeRaisesOverflowAndZeroDivisorRaisesDivision)
{
    const Money max = Money::fromRaw(INT64_MAX);
    EXPECT_EQ(errorOf([&] { (void)(max + Money::fromRaw(1)); }), 6);
    // The negated minimum would be one raw unit above the maximum.
    EXPECT_EQ(errorOf([&] { (void)(-Money::fromRaw(INT64_MIN)); }), 6);
    EXPECT_EQ(errorOf([&] { (void)(max * m("2")); }), 6);
    EXPECT_EQ(errorOf([] { (void)Cy(1e20); }), 6);
    // NaN has no place in the range and is reported as overflow, like a number that is too large.
    EXPECT_EQ(errorOf([] { (void)Cy(std::numeric_limits<double>::quiet_NaN()); }), 6);
    // A default-constructed amount is zero, and dividing by it has its own number, 11.
    EXPECT_EQ(errorOf([] { (void)(m("1") / Money()); }), 11);
}
