/*
 * Checks how values and dates become SQL literals, and how ADO type codes are sorted into date,
 * text, number, currency and boolean. SQLValue picks the form from a kind mark and writes dates in
 * the main dialect, which is program-wide state, while FechaSQL takes its dialect as an argument.
 * Numbers must come out with a point under any tested locale.
 */
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"

#include <gtest/gtest.h>

using namespace corvina;

namespace {

// Restores the main dialect whatever a test sets.
struct DialectGuard {
    // Read when the guard is built, so the guard has to be declared before the test sets a
    // dialect. Its destructor puts the value back even when the test leaves early.
    ado::Dialect saved = DialectoPrincipal();
    ~DialectGuard() { FijarDialectoPrincipal(saved); }
};

} // namespace

TEST(SQLValue, KindsNullsAndApostrophes)
{
    struct Case {
        ado::Value value;
        const char* kind;
        QString literal;
    };
    // The mark "'" quotes and doubles apostrophes, so two of them become six: four inside and two
    // around. "@" writes an amount of at most four decimals: "1234,56789" becomes 1234.5679, and
    // 2.00015 lies midway and goes to the even 2.0002. Any other mark gives the bare text. A null
    // is NULL, except under "@", where it is 0.
    const Case cases[] = {
        {ado::Value(), "'", "NULL"},
        {ado::Value(), "@", "0"},
        {ado::Value(), "", "NULL"},
        {ado::Value(QString()), "'", "''"},
        {ado::Value(QString()), "", ""},
        {ado::Value("O'Higgins"), "'", "'O''Higgins'"},
        {ado::Value("''"), "'", "''''''"},
        {ado::Value("abc"), "x", "abc"},
        {ado::Value(ado::CurrencyRaw{12345000}), "@", "1234.5"},
        {ado::Value(1234.5), "@", "1234.5"},
        {ado::Value("1.234,50"), "@", "1234.5"},
        {ado::Value("1234,56789"), "@", "1234.5679"},
        {ado::Value("12A"), "@", "0"},
        {ado::Value(std::int64_t(-7)), "@", "-7"},
        {ado::Value(2.00015), "@", "2.0002"},
    };
    for (const QLocale& locale :
         {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        Regional::ScopedLocale scoped(locale);
        for (const auto& c : cases) {
            EXPECT_EQ(SQLValue(c.value, QString::fromLatin1(c.kind)), c.literal)
                << TextoCampo(c.value).toStdString() << " kind " << c.kind << " "
                << locale.name().toStdString();
            EXPECT_EQ(SQLValue2(c.value, QString::fromLatin1(c.kind)), c.literal);
        }
    }
    // Five ten-thousandths below zero: the minus sign must survive although the whole part is 0.
    EXPECT_EQ(SQLValue(Money::fromRaw(-5), QStringLiteral("@")), QStringLiteral("-0.0005"));
    // An amount out of range raises, unlike "12A", which quietly becomes 0.
    EXPECT_THROW(SQLValue(ado::Value("1E20"), QStringLiteral("@")), NumberedError);
}

TEST(SQLValue, DatesBecomeUnambiguousLiteralsOfTheMainDialect)
{
    DialectGuard guard;
    Regional::ScopedLocale scoped(QLocale(QLocale::Spanish, QLocale::Argentina));
    const ado::Value when(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    FijarDialectoPrincipal(ado::Dialect::SqlServer);
    // SQL Server reads the form with "T" the same way under any language setting. The SQLite
    // dialect below has a blank there instead.
    EXPECT_EQ(SQLValue(when, QStringLiteral("'")), QStringLiteral("'2025-01-02T03:04:05'"));
    FijarDialectoPrincipal(ado::Dialect::SqlServerOnSqlite);
    EXPECT_EQ(SQLValue(when, QStringLiteral("'")), QStringLiteral("'2025-01-02 03:04:05'"));
}

TEST(FechaSQL, DayFirstTextPerDialectAndInvalidRaisesTypeMismatch)
{
    Regional::ScopedLocale scoped(QLocale(QLocale::Spanish, QLocale::Argentina));
    struct Case {
        const char* text;
        const char* sqlServer;
        const char* sqlite;
    };
    // The time of day is dropped and outer blanks are ignored. Two-digit years split between 25,
    // which is 2025, and 30, which is 1930. A year-first text is accepted even though the locale
    // puts the day first.
    const Case cases[] = {
        {"01/01/1990", "'19900101'", "'1990-01-01'"},
        {"31/1/25", "'20250131'", "'2025-01-31'"},
        {"5/6/30", "'19300605'", "'1930-06-05'"},
        {"2024-02-29", "'20240229'", "'2024-02-29'"},
        {" 31/12/2024 23:59:59 ", "'20241231'", "'2024-12-31'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FechaSQL(QString::fromLatin1(c.text), ado::Dialect::SqlServer),
                  QString::fromLatin1(c.sqlServer))
            << c.text;
        EXPECT_EQ(FechaSQL(QString::fromLatin1(c.text), ado::Dialect::SqlServerOnSqlite),
                  QString::fromLatin1(c.sqlite))
            << c.text;
    }
    // Each of these must raise and yield no literal at all: days or months that do not exist,
    // blanks, a word, a time without a date, a date without a year, and a text with an apostrophe.
    for (const char* bad : {"31/02/2024", "", "   ", "hoy", "10:30", "1/2", "2024-13-01", "1'; drop--"}) {
        try {
            FechaSQL(QString::fromLatin1(bad), ado::Dialect::SqlServer);
            // Without this line a call that returns normally would let the test pass.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 13) << bad;
        }
    }
    // The regional order decides under a month-first locale.
    Regional::ScopedLocale us(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FechaSQL(QStringLiteral("01/31/2025"), ado::Dialect::SqlServer), QStringLiteral("'20250131'"));
}

TEST(TiposADO, ClassesDoNotOverlap)
{
    EXPECT_FALSE(ADONumeric(6));
    EXPECT_TRUE(ADOCurrency(6));
    EXPECT_TRUE(adodate(64));
    EXPECT_TRUE(adodate(137));
    EXPECT_TRUE(ADOText(129));
    EXPECT_TRUE(ADOText(203));
    EXPECT_TRUE(ADOBoolean(11));
    EXPECT_TRUE(ADONumeric(131));
    // These codes belong to none of the five classes, and ADOComilla gives them no quote.
    for (int raw : {205, 72, 12, 128}) {
        EXPECT_FALSE(adodate(raw) || ADOText(raw) || ADONumeric(raw) || ADOCurrency(raw) || ADOBoolean(raw))
            << raw;
        EXPECT_EQ(ADOComilla(raw), QString());
    }
    EXPECT_EQ(ADOComilla(135), QStringLiteral("'"));
    EXPECT_EQ(ADOComilla(202), QStringLiteral("'"));
    EXPECT_EQ(ADOComilla(3), QString());
    for (int code = 0; code < 300; ++code) {
        // Adding the five booleans counts the classes that claim a code. Zero is fine, as for the
        // codes above, but two would make the treatment of a field depend on the order of the
        // checks.
        const int classes =
            adodate(code) + ADOText(code) + ADONumeric(code) + ADOCurrency(code) + ADOBoolean(code);
        EXPECT_LE(classes, 1) << code;
    }
    EXPECT_EQ(pSQLOLEDB(), QStringLiteral("SQLOLEDB"));
}
