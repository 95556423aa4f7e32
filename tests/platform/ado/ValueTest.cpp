/*
 * Checks how a Value converts between text, number, currency, boolean and date. The tests share no
 * state: each one builds Values, mostly from a table of inputs and expected results, and calls the
 * conversions directly. Three rules recur: halves round to the even neighbour, text uses a point
 * for decimals and ISO order for dates whatever the locale, and null or unreadable input gives
 * zero, false or an invalid date rather than an error.
 */
#include "platform/ado/Value.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ado;

TEST(Value, WholeNumbersRoundHalvesToEven)
{
    // CurrencyRaw counts ten-thousandths, so 25000 is 2.5 and rounds to 2, while 35000 is 3.5 and
    // rounds to 4. 9007199254740993 is 2^53 + 1, which a double cannot hold: whole-number text
    // must not pass through one. True converts to -1, not 1.
    const std::pair<Value, std::int64_t> cases[] = {
        {Value(2.5), 2},
        {Value(3.5), 4},
        {Value(-2.5), -2},
        {Value(2.51), 3},
        {Value("12.5"), 12},
        {Value("13.5"), 14},
        {Value(" 42 "), 42},
        {Value("9007199254740993"), 9007199254740993LL},
        {Value(CurrencyRaw{25000}), 2},
        {Value(CurrencyRaw{35000}), 4},
        {Value(true), -1},
        {Value("abc"), 0},
        {Value(), 0},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_EQ(v.toInt64(), expected);
    }
}

TEST(Value, CurrencyRoundsHalvesToEvenAtFourDecimals)
{
    // Expected values are in ten-thousandths. "1.23455" is 12345.5 and "1.23465" is 12346.5, so
    // both land on the even 12346; "1.234651" is past the half and gives 12347. The doubles
    // 2.00005 and 2.00015 have no exact binary form, yet must round as the decimals they print as:
    // 20000.5 to 20000 and 20001.5 to 20002.
    const std::pair<Value, std::int64_t> cases[] = {
        {Value("1.23455"), 12346},
        {Value("1.23465"), 12346},
        {Value("1.234651"), 12347},
        {Value("-0.00005"), 0},
        {Value("-1.5"), -15000},
        {Value(2.00005), 20000},
        {Value(2.00015), 20002},
        {Value(12.34), 123400},
        {Value(std::int64_t{3}), 30000},
        {Value("1,5"), 0},
        {Value(), 0},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_EQ(v.toCurrency().raw, expected);
    }
}

TEST(Value, TextFormsAreInvariant)
{
    EXPECT_EQ(Value(12.5).toString(), QStringLiteral("12.5"));
    EXPECT_EQ(Value(0.1).toString(), QStringLiteral("0.1"));
    EXPECT_EQ(Value(CurrencyRaw{123400}).toString(), QStringLiteral("12.34"));
    // Raw -5 is smaller than one whole unit, so the sign and the leading zeros must survive the
    // split into whole and fraction.
    EXPECT_EQ(Value(CurrencyRaw{-5}).toString(), QStringLiteral("-0.0005"));
    EXPECT_EQ(Value(CurrencyRaw{70000}).toString(), QStringLiteral("7"));
    EXPECT_EQ(Value(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))).toString(),
              QStringLiteral("2024-03-05 07:08:09"));
    EXPECT_EQ(Value().toString(), QString());
    EXPECT_DOUBLE_EQ(Value("1.5").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Value("1,5").toDouble(), 0.0);
}

TEST(Value, BooleansFromNumbersAndTexts)
{
    // Text that reads as a number counts by its value, so "-1" and "1" are both true; other words,
    // such as "no", are false.
    const std::pair<Value, bool> cases[] = {
        {Value("true"), true}, {Value("True"), true},   {Value("-1"), true},  {Value("1"), true},
        {Value("0"), false},   {Value("False"), false}, {Value("no"), false}, {Value(""), false},
        {Value(5), true},      {Value(0.0), false},     {Value(), false},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_EQ(v.toBool(), expected);
    }
}

TEST(Value, DatesParseFromIsoTextOnly)
{
    const QDateTime expected(QDate(2024, 3, 5), QTime(10, 20, 30));
    EXPECT_EQ(Value("2024-03-05 10:20:30").toDateTime(), expected);
    EXPECT_EQ(Value("2024-03-05T10:20:30").toDateTime(), expected);
    EXPECT_EQ(Value("2024-03-05 10:20:30.250").toDateTime(), expected.addMSecs(250));
    EXPECT_EQ(Value("2024-03-05").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_FALSE(Value("05/03/2024").toDateTime().isValid());
    // 2024 is a leap year but February still ends on the 29th; the date must be refused, not
    // carried over into March.
    EXPECT_FALSE(Value("2024-02-30").toDateTime().isValid());
    EXPECT_EQ(canonicalDateTimeText(expected.addMSecs(5)), QStringLiteral("2024-03-05 10:20:30.005"));
}

TEST(Value, DateTextIsQtsFormattingOfTheStoredForm)
{
    // Written by hand for speed: it must give what Qt's formatting gave, byte for byte.
    auto qtText = [](const QDateTime& dt) {
        return dt.time().msec() != 0 ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                     : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // The years cover the widths a handwritten formatter can get wrong: one, three and five
    // digits, a negative year, and an invalid date.
    std::vector<QDateTime> values = {
        QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
        QDateTime(QDate(1753, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 997), Qt::UTC),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1, 1, 1), QTime(1, 2, 3, 4), Qt::UTC),
        QDateTime(QDate(999, 12, 31), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::UTC),
        QDateTime(),
    };
    // Zero drops the fraction altogether; 5 and 50 need padding to three digits.
    for (int msec : {0, 5, 50, 999})
        values.push_back(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7, msec)));
    for (int day = 0; day < 800; day += 7) // both sides of a year's end and a leap day, local and UTC
        values.push_back(QDateTime(QDate(2023, 6, 1).addDays(day), QTime(23, 59, 59, day % 1000)));
    values.push_back(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)).toUTC());
    for (const QDateTime& dt : values)
        EXPECT_EQ(canonicalDateTimeText(dt), qtText(dt)) << qtText(dt).toStdString();
}

TEST(Value, TextsReadAsNumbersOnlyWhenTheDecimalReaderTakesThem)
{
    // The data layer reads numbers from text with the program's one decimal reader: the words
    // a general-purpose parser would take ("nan", "inf") are no numbers, and values keep their
    // exact decimal digits.
    struct Case {
        const char* text;
        double number;
        std::int64_t whole;
        std::int64_t currencyRaw;
        bool truth;
    };
    // The columns can disagree for one text: "-0.00005" is -0.5 ten-thousandths, so whole and
    // currency are both 0, yet it is true because the number itself is not zero. "0.00015" is 1.5
    // ten-thousandths and rounds to 2.
    const Case cases[] = {
        {" 12.5 ", 12.5, 12, 125000, true}, {"1e3", 1000.0, 1000, 10000000, true},
        {"-0.00005", -0.00005, 0, 0, true}, {"0.00015", 0.00015, 0, 2, true},
        {"nan", 0.0, 0, 0, false},          {"inf", 0.0, 0, 0, false},
        {"-infinity", 0.0, 0, 0, false},    {"12,5", 0.0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const Value v{QString::fromLatin1(c.text)};
        // Compared exactly, with no tolerance: the reader must give the same double as the
        // literal.
        EXPECT_EQ(v.toDouble(), c.number) << c.text;
        EXPECT_EQ(v.toInt64(), c.whole) << c.text;
        EXPECT_EQ(v.toCurrency().raw, c.currencyRaw) << c.text;
        EXPECT_EQ(v.toBool(), c.truth) << c.text;
    }
}
