/*
 * Checks how values are turned into text for display and how some of those texts are read back:
 * booleans, amounts, hours, dates and field values. FmtMoneda writes an amount with regional
 * separators and TextoAMoneda must read it back as the rounded amount, apart from one grouped
 * whole form. MismoTextoMoneda must give the answer that comparing two such texts would give. The
 * locale and the number of decimals are program-wide, so tests that rely on a particular value set
 * it first.
 */
#include "platform/koranet/ValueFormats.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"

#include <gtest/gtest.h>
#include <limits>

using namespace corvina;

namespace {
const QLocale esAR(QLocale::Spanish, QLocale::Argentina);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);
} // namespace

TEST(TextoABooleano, BothModesCompareWholeTextIgnoringCase)
{
    struct Case {
        const char* text;
        bool normal;
        bool defaultTrue;
    };
    // The normal mode is true only for the listed words of assent, and the other is false only for
    // the words of denial and the empty text. The text is not trimmed, so " SI" belongs to neither
    // list: false in the normal mode, true in the other.
    const Case cases[] = {
        {"si", true, true},        {" SI", false, true}, {"", false, false},      {"S", true, true},
        {"verdadero", true, true}, {"-1", true, true},   {"1", true, true},       {"TRUE", true, true},
        {"no", false, false},      {"N", false, false},  {"falso", false, false}, {"0", false, false},
        {"x", false, true},        {"SI ", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextoABooleano(QString::fromLatin1(c.text)), c.normal) << '"' << c.text << '"';
        EXPECT_EQ(TextoABooleano(QString::fromLatin1(c.text), true), c.defaultTrue) << '"' << c.text << '"';
        // Given a variable, an empty text is replaced by "0" there too; any other text stays.
        for (const bool defaultTrue : {false, true}) {
            QString variable = QString::fromLatin1(c.text);
            // Passing a named variable lets the call write to it; the calls above pass temporaries
            // and only use the result.
            TextoABooleano(variable, defaultTrue);
            EXPECT_EQ(variable, c.text[0] ? QString::fromLatin1(c.text) : QStringLiteral("0"));
        }
    }
}

TEST(FmtMoneda, RegionalSeparatorsModesAndWidth)
{
    Regional::ScopedLocale scoped(esAR);
    EXPECT_EQ(FmtMoneda(QStringLiteral("1234.5"), 2, true), QStringLiteral("1.234,50"));
    EXPECT_EQ(FmtMoneda(QStringLiteral("1234.5"), 2, false), QStringLiteral("1234,50"));
    // Negative counts are modes: -2 rounds to a whole amount, -1 uses the program's decimals
    // setting, and -3 returns the text untouched, ignoring even the width. Anything lower is
    // refused, as -4 shows at the end.
    EXPECT_EQ(FmtMoneda(QStringLiteral("1234.6"), -2, true), QStringLiteral("1.235"));
    EXPECT_EQ(FmtMoneda(QStringLiteral("-1234567.5"), 2, true), QStringLiteral("-1.234.567,50"));
    EXPECT_EQ(FmtMoneda(QStringLiteral("0.5"), 2, true), QStringLiteral("0,50"));
    // Halves go to the even digit: 0.125 is 12.5 hundredths and becomes 12, while 0.135 is 13.5
    // and becomes 14.
    EXPECT_EQ(FmtMoneda(QStringLiteral("0,125"), 2), QStringLiteral("0,12"));
    EXPECT_EQ(FmtMoneda(QStringLiteral("0,135"), 2), QStringLiteral("0,14"));
    EXPECT_EQ(FmtMoneda(QStringLiteral("2.5"), 0), QStringLiteral("2,50")); // regional count: 2
    EXPECT_EQ(FmtMoneda(QStringLiteral("abc"), 2), QStringLiteral("0,00"));
    EXPECT_EQ(FmtMoneda(QStringLiteral(" 1.2 x"), -3, true, 40), QStringLiteral(" 1.2 x"));

    FijarCantidadDecimales(QStringLiteral("3"));
    EXPECT_EQ(FmtMoneda(QStringLiteral("1.23456"), -1), QStringLiteral("1,235"));
    // A decimals setting past any int is refused as any other out-of-range count.
    for (const char* setting : {"2147483648", "4294967296", "1e300", "-1e300"}) {
        // The value has to be checked before it is narrowed: 4294967296 is two to the 32nd and
        // would wrap to 0, which is a valid count.
        FijarCantidadDecimales(QString::fromLatin1(setting));
        EXPECT_THROW(FmtMoneda(QStringLiteral("1"), -1), NumberedError) << setting;
    }
    // The setting outlives the test, so it is put back to 2 for whatever runs next.
    FijarCantidadDecimales(QStringLiteral("2"));

    int used = 0;
    const QString wide = FmtMoneda(QStringLiteral("1234.5"), 2, true, 40, &used);
    // The width asked for was 40 but the one applied is 25, and the caller learns it through the
    // pointer. The 8 characters of the amount leave 17 blanks.
    EXPECT_EQ(used, 25);
    EXPECT_EQ(wide, QString(17, QLatin1Char(' ')) + QStringLiteral("1.234,50"));
    // A fitted text still reads as the same amount.
    EXPECT_EQ(TextoAMoneda(wide).toString(), QStringLiteral("1234.5"));

    EXPECT_THROW(FmtMoneda(QStringLiteral("1"), -4), NumberedError);
}

TEST(FmtMoneda, DecimalPointLocale)
{
    Regional::ScopedLocale scoped(enUS);
    EXPECT_EQ(FmtMoneda(QStringLiteral("1234.5"), 2, true), QStringLiteral("1,234.50"));
    // The input is in the other locale's form: reading accepts both, and only the output follows
    // the current locale.
    EXPECT_EQ(FmtMoneda(QStringLiteral("1.234,5"), 2, false), QStringLiteral("1234.50"));
}

// The program reads some of its own amounts back (a grid's totals, the list discount, the net
// price of a margin): every form it reads back gives the amount it wrote, rounded as shown. A
// whole amount with one group ("2.555") is the one form that reads otherwise (2.555), so it is
// only ever shown.
TEST(FmtMoneda, FormsReadBackAsTheAmountTheyShow)
{
    std::vector<Money> amounts;
    // A fixed seed gives the same amounts on every run, so a failure can be repeated. The
    // arithmetic is unsigned, where overflow wraps by definition.
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Picks a length from 1 to 15 digits, and the loop divides by ten once for each missing
        // digit: with 3 digits, twelve divisions leave at most 999. Without this nearly all
        // amounts would be huge and small ones would hardly be tested.
        const int digits = 1 + int((seed >> 33) % 15);
        qint64 raw = qint64((seed >> 8) % 1000000000000000ull);
        for (int d = digits; d < 15; ++d)
            raw /= 10;
        amounts.push_back(Money::fromRaw((seed & 1) ? -raw : raw));
    }
    // Hand-picked additions in ten-thousandths: 2555, 1234.5678, 0.0005, -999.9999 and zero.
    for (const qint64 raw : {qint64(25550000), qint64(12345678), qint64(5), qint64(-9999999), qint64(0)})
        amounts.push_back(Money::fromRaw(raw));
    for (const QLocale& locale : {esAR, enUS}) {
        Regional::ScopedLocale scoped(locale);
        for (const Money& m : amounts) {
            for (const int decimals : {1, 2, 3, 4}) {
                for (const bool miles : {false, true}) {
                    const QString text = FmtMoneda(m, decimals, miles);
                    // Compared with the rounded amount, since the text shows no more than that:
                    // 1234.5678 at two decimals must read back as 1234.57.
                    ASSERT_EQ(TextoAMoneda(text), m.rounded(decimals)) << text.toStdString();
                }
            }
            // Whole amounts are read back only without grouping, because "2.555" would come back
            // as 2.555.
            const QString whole = FmtMoneda(m, ModoDecimales::SinDecimales, false);
            ASSERT_EQ(TextoAMoneda(whole), m.rounded(0)) << whole.toStdString();
        }
        EXPECT_EQ(FmtMoneda(Money::fromInt(2555), ModoDecimales::SinDecimales, true),
                  locale == esAR ? QStringLiteral("2.555") : QStringLiteral("2,555"));
    }
}

TEST(HoraAMinutos, SplitAndRegionalReadings)
{
    Regional::ScopedLocale scoped(esAR);
    // The last argument asks for a plain split at the colon, where hours may pass 24: 25 × 60 + 30
    // is 1530.
    EXPECT_DOUBLE_EQ(HoraAMinutos(QStringLiteral("25:30"), {}, {}, true), 1530);
    EXPECT_DOUBLE_EQ(HoraAMinutos(QStringLiteral("10:30"), {}, {}, false), 630);
    EXPECT_DOUBLE_EQ(HoraAMinutos(QStringLiteral("25:30"), {}, {}, false), 1530); // no valid time: split
    // The date and the seconds are ignored: 8 × 60 + 15 is 495.
    EXPECT_DOUBLE_EQ(HoraAMinutos(QStringLiteral("31/01/2025 08:15:59"), {}, {}, false), 495);
    // With an empty or blank text the separate hour and minute texts are used: 2 × 60 + 15 is 135.
    EXPECT_DOUBLE_EQ(HoraAMinutos(QString(), QStringLiteral("2"), QStringLiteral("15"), false), 135);
    EXPECT_DOUBLE_EQ(HoraAMinutos(QStringLiteral("  "), QStringLiteral("0"), QStringLiteral("0"), false), 0);
    // A text without a colon is a number of hours: 1.5 × 60 is 90.
    EXPECT_DOUBLE_EQ(HoraAMinutos(QStringLiteral("1.5"), {}, {}, false), 90);
}

TEST(FormatearFecha, MasksUseRegionalSeparatorsAndMinutesAfterHours)
{
    // No locale is set here, so the separators expected below depend on the one already in force.
    const QDateTime when(QDate(2025, 1, 31), QTime(14, 5, 9));
    EXPECT_EQ(FormatearFecha(when, FormatoFechaHora()), QStringLiteral("31/01/25 14:05"));
    EXPECT_EQ(FormatearFecha(when, FormatoFecha()), QStringLiteral("31/01/25"));
    EXPECT_EQ(FormatearFecha(when, FormatoHora()), QStringLiteral("14:05"));
    // "mm" is the month when it follows the year or the day; in the longer mask below the minutes
    // are written "nn".
    EXPECT_EQ(FormatearFecha(when, QStringLiteral("yyyymmdd")), QStringLiteral("20250131"));
    EXPECT_EQ(FormatearFecha(when, QStringLiteral("dd/mm/yyyy hh:nn:ss")),
              QStringLiteral("31/01/2025 14:05:09"));
}

TEST(TextoCampo, NumbersWithAPointDatesRegional)
{
    Regional::ScopedLocale scoped(esAR);
    EXPECT_EQ(TextoCampo(ado::Value()), QString());
    EXPECT_EQ(TextoCampo(ado::Value(QStringLiteral(" x "))), QStringLiteral(" x "));
    EXPECT_EQ(TextoCampo(ado::Value(std::int64_t(-42))), QStringLiteral("-42"));
    // A currency value counts ten-thousandths, so 125000 is 12.5. It is written with a point
    // although the locale uses a comma.
    EXPECT_EQ(TextoCampo(ado::Value(ado::CurrencyRaw{125000})), QStringLiteral("12.5"));
    EXPECT_EQ(TextoCampo(ado::Value(ado::CurrencyRaw{1})), QStringLiteral("0.0001"));
    // The sum is not exactly 0.3 in binary, and the stray last digits must not show.
    EXPECT_EQ(TextoCampo(ado::Value(0.1 + 0.2)), QStringLiteral("0.3"));
    // Large and small doubles are written out in full, never with an exponent.
    EXPECT_EQ(TextoCampo(ado::Value(1e20)), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(TextoCampo(ado::Value(1.5e-7)), QStringLiteral("0.00000015"));
    EXPECT_EQ(TextoCampo(ado::Value(true)), QStringLiteral("True"));
    // A time of midnight is left out of the text, so a plain date shows no hours.
    EXPECT_EQ(TextoCampo(ado::Value(QDateTime(QDate(2025, 1, 31), QTime(0, 0)))),
              QStringLiteral("31/01/2025"));
    EXPECT_EQ(TextoCampo(ado::Value(QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9)))),
              QStringLiteral("31/01/2025 14:05:09"));
    // 30 December 1899 is day zero of OLE dates, so a value on that day is a time alone and prints
    // without its date.
    EXPECT_EQ(TextoCampo(ado::Value(QDateTime(QDate(1899, 12, 30), QTime(8, 0)))),
              QStringLiteral("08:00:00"));
    EXPECT_EQ(TextoCampo(Money::fromRaw(-30000)), QStringLiteral("-3"));
    {
        Regional::ScopedLocale us(enUS);
        EXPECT_EQ(TextoCampo(ado::Value(QDateTime(QDate(2025, 1, 31), QTime(0, 0)))),
                  QStringLiteral("01/31/2025"));
    }
}

// The run compares prices by their two-decimal texts; the comparison without the texts must give
// the same answer on every amount, halves and the ends of the range included.
TEST(FmtMoneda, MismoTextoMonedaAgreesWithTheTexts)
{
    Regional::ScopedLocale scoped(esAR);
    // The values crowd around the halves. At two decimals 50 is half a hundredth and goes to 0,
    // while 150 and 250 (0.015 and 0.025) both go to 0.02 and so count as the same price. Small
    // negatives such as -49 round to zero, where the comparison has to agree with however
    // FmtMoneda writes that zero.
    const std::int64_t raws[] = {0,     1,      49,    50,     51,    150,    250,     -1,      -49,
                                 -50,   -51,    -150,  -250,   9950,  10050,  -10050,  12345,   12350,
                                 12355, -12355, 99999, -99999, 10000, -10000, 4999999, 5000050, 5000150};
    std::vector<Money> montos;
    for (const std::int64_t r : raws)
        montos.push_back(Money::fromRaw(r));
    // Stepping back 10000, one whole unit, from each end of the range leaves room to round
    // outwards without overflow.
    montos.push_back(Money::fromRaw(std::numeric_limits<std::int64_t>::max() - 10000));
    montos.push_back(Money::fromRaw(std::numeric_limits<std::int64_t>::min() + 10000));
    for (const int decimales : {1, 2, 3}) {
        for (const Money& a : montos)
            for (const Money& b : montos)
                EXPECT_EQ(MismoTextoMoneda(a, b, decimales),
                          FmtMoneda(a, decimales, false) == FmtMoneda(b, decimales, false))
                    << a.toString().toStdString() << " " << b.toString().toStdString() << " " << decimales;
    }
    // Out of range after rounding: both ways raise.
    const Money tope = Money::fromRaw(std::numeric_limits<std::int64_t>::max());
    // At one decimal the last three digits of the raw value, 807, round up to the next thousand,
    // which is past the 64-bit limit.
    EXPECT_THROW(FmtMoneda(tope, 1, false), NumberedError);
    EXPECT_THROW(MismoTextoMoneda(tope, Money(), 1), NumberedError);
    // Zero decimals is refused even for two equal amounts, so a shortcut for equal values must not
    // come before the check of the count.
    EXPECT_THROW(MismoTextoMoneda(Money(), Money(), 0), NumberedError);
}
