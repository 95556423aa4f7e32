// Reading numbers from text: the program's whole-text reading (TextoAMoneda and its twins) and
// the leading-number reading of settings (Val).
#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedErrorMatcher.h"
#include "platform/koranet/Regional.h"
#include "support/TextosNumero.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvina;

// Checks three ways of turning text into a number: whole-text conversion to Money, double and
// long, the leading-number Val, and the ado::decimal parser, which takes the decimal mark and the
// permitted signs from its caller. The tests are tables of texts with expected results, where
// nullptr means the parser must give no value. The whole-text conversions answer 0 for a text that
// is no number, but raise error 6 for a number too large for the target type.
// Regional::ScopedLocale sets the locale while it lives, and the whole-text rows must read alike
// under a comma locale and a point locale.
TEST(TextoAMoneda, ReadsBothSeparatorsUnderBothLocalesAndRoundsHalvesToEven)
{
    struct Case {
        const char* text;
        const char* amount;
    };
    // A lone separator is the decimal mark ("1.235" stays 1.235), a repeated one groups
    // ("1.234.567"), and with both present the last one is the decimal mark. Money keeps four
    // decimals, so 0.00015 is 1.5 units and goes to 2 (0.0002), 0.00025 is 2.5 units and also goes
    // to 2, and 0.00005 is half a unit and goes to 0.
    const Case cases[] = {
        {"", "0"},
        {"   ", "0"},
        {"   1", "1"},
        {"1,5", "1.5"},
        {"1.5", "1.5"},
        {"1.234,50", "1234.5"},
        {"1,234.50", "1234.5"},
        {"1.234.567", "1234567"},
        {"1.235", "1.235"},
        {"0.00015", "0.0002"},
        {"0.00005", "0"},
        {"0,00025", "0.0002"},
        {"-0.00015", "-0.0002"},
        {"2.5E3", "2500"},
        {"1E-05", "0"},
        {"-12,5", "-12.5"},
        {"+3", "3"},
        {"12A", "0"},
        {"10%", "0"},
        {"$5", "0"},
        {"Null", "0"},
        {"31/01/2025", "0"},
        {"14:05:09", "0"},
        {"1 000", "0"},
        {"1.2,3.4", "0"},
        {"1,234.5,6", "0"},
        {"-", "0"},
        {".", "0"},
    };
    for (const QLocale& locale :
         {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        Regional::ScopedLocale scoped(locale);
        for (const auto& c : cases)
            EXPECT_EQ(TextoAMoneda(QString::fromUtf8(c.text)).toString(), QString::fromLatin1(c.amount))
                << c.text << " under " << locale.name().toStdString();
    }
    // A number that does not fit must raise, not give 0 as a bad text does: 1E20 at four decimals
    // is 1E24 units, far past the 64-bit limit of about 9.2E18.
    EXPECT_EQ(errorOf([] { TextoAMoneda(QStringLiteral("1E20")); }), 6);
}

// A separator anywhere but between groups of three is no number: "1.5.2024" is not 152024.
TEST(TextoAMoneda, GroupSeparatorsStandOnlyBetweenGroupsOfThreeAndAnythingElseIsNoNumber)
{
    for (const QLocale& locale :
         {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        Regional::ScopedLocale scoped(locale);
        // One shared table feeds all three conversions, so they cannot drift apart in the syntax
        // they accept.
        for (const test::TextoNumero& c : test::kTextosNumero) {
            SCOPED_TRACE(std::string(c.texto) + " under " + locale.name().toStdString());
            const QString texto = QString::fromUtf8(c.texto);
            const auto leido = ado::decimal::parseFlexible(texto);
            // parseFlexible tells "no number" from zero, which the conversions cannot do because
            // both come out as 0.
            ASSERT_EQ(leido.has_value(), c.valor != nullptr);
            // The result of Money::parse is dereferenced unchecked, so each non-null valor in the
            // table must be a text it accepts.
            const Money esperado = c.valor ? *Money::parse(QString::fromLatin1(c.valor)) : Money();
            if (leido) {
                // The scaled value is an integer count of ten-thousandths, the same unit as
                // Money::raw(): 1234.5 is 12345000. An empty result from toScaled compares unequal
                // and fails here.
                EXPECT_EQ(ado::decimal::toScaled(*leido, 4), esperado.raw());
            }
            EXPECT_EQ(TextoAMoneda(texto), esperado);
            EXPECT_DOUBLE_EQ(TextoADouble(texto), esperado.toDouble());
            // nearbyint rounds halves to even in the default rounding mode, which is what
            // TextoALong must do. The cast needs table values within 32 bits.
            EXPECT_EQ(TextoALong(texto), static_cast<std::int32_t>(std::nearbyint(esperado.toDouble())));
        }
    }
}

TEST(TextoADoubleYLong, ShareTheSyntaxLongRoundsHalvesToEven)
{
    EXPECT_DOUBLE_EQ(TextoADouble(QStringLiteral("1.234,5678")), 1234.5678);
    EXPECT_DOUBLE_EQ(TextoADouble(QStringLiteral("21")), 21.0);
    // The same text that overflows Money fits a double, so the range check belongs to each target
    // type. 1E999 below is past the largest double, about 1.8E308, and raises.
    EXPECT_DOUBLE_EQ(TextoADouble(QStringLiteral("1E20")), 1e20);
    EXPECT_DOUBLE_EQ(TextoADouble(QStringLiteral("abc")), 0.0);
    EXPECT_DOUBLE_EQ(TextoADouble(QString()), 0.0);
    EXPECT_EQ(errorOf([] { TextoADouble(QStringLiteral("1E999")); }), 6);

    // 2.5 lies midway between 2 and 3 and goes to the even 2, 3.5 goes to 4, and -2.5 to -2.
    // Rounding halves away from zero would give 3 and -3.
    EXPECT_EQ(TextoALong(QStringLiteral("2,5")), 2);
    EXPECT_EQ(TextoALong(QStringLiteral("3.5")), 4);
    EXPECT_EQ(TextoALong(QStringLiteral("-2.5")), -2);
    EXPECT_EQ(TextoALong(QStringLiteral("2147483647")), 2147483647);
    // One more than the largest 32-bit integer must raise and not wrap to a negative number.
    EXPECT_EQ(errorOf([] { TextoALong(QStringLiteral("2147483648")); }), 6);
}

TEST(Val, ReadsTheLeadingNumberWithAPoint)
{
    struct Case {
        const char* text;
        double value;
    };
    // Val stops at the first character that cannot continue the number, and only a point is a
    // decimal mark, so "1,5" gives 1. Blanks are skipped even between digits ("1 2 3" is 123), an
    // exponent without digits is dropped ("12e" is 12), and a second sign leaves nothing to read
    // ("--1" is 0).
    const Case cases[] = {
        {"12abc", 12},     {"  42", 42}, {"1 2 3", 123}, {"1,5", 1},    {"1.5", 1.5},
        {"-2.25x", -2.25}, {"abc", 0},   {"", 0},        {"1e3", 1000}, {"12e", 12},
        {".5", 0.5},       {"--1", 0},   {"3:30", 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Blank and plain-digit texts take a short road: it must give what the general reader gives.
TEST(TextoAMoneda, PlainDigitsGiveWhatTheGeneralReaderGives)
{
    // The texts sit on both sides of the short road's limits. Fourteen nines times 10000 is just
    // under 1E18 and fits 64 bits; fifteen nines give nearly 1E19 and do not. Sixteen characters
    // of mostly zeros are still 1, so length alone does not mean overflow. The no-break space and
    // its "5" are separate literals because a \x escape would take the 5 as one more hex digit.
    const char* textos[] = {"",
                            " ",
                            "   ",
                            "0",
                            "7",
                            "00012",
                            "   1",
                            "12   ",
                            " 42 ",
                            "99999999999999",
                            "1 2",
                            "\t5",
                            "5\n",
                            "\xc2\xa0"
                            "5",
                            "-5",
                            "+5",
                            "5.",
                            "5,0",
                            "1e2",
                            "999999999999999",
                            "0000000000000001",
                            "\xd9\xa3"};
    for (const char* t : textos) {
        const QString texto = QString::fromUtf8(t);
        Money general;
        bool lanza = false;
        // The expected result is built from the general reader in two steps. No number leaves
        // general at its default and lanza false, so TextoAMoneda must return that default; a
        // number that cannot be scaled sets lanza, so TextoAMoneda must throw.
        if (const auto d = ado::decimal::parseFlexible(texto)) {
            const auto raw = ado::decimal::toScaled(*d, 4);
            if (raw)
                general = Money::fromRaw(*raw);
            else
                lanza = true;
        }
        if (lanza)
            EXPECT_ANY_THROW(TextoAMoneda(texto)) << t;
        else
            EXPECT_EQ(TextoAMoneda(texto), general) << t;
    }
}

// A source's form: its decimal mark is the only decimal point, and the other mark only groups
// thousands (never before fewer or more than three digits, nor after a first group "0"). The
// loader's typing of a column (parseDouble) and the run's reading of one cell (parse) agree.
TEST(SourceForm, TheMarkIsTheDecimalPointAndTheOtherOnlyGroupsThousands)
{
    struct Case {
        const char* text;
        const char* comma; // decimal mark ","
        const char* point; // decimal mark "."
    };
    // With the comma as mark, "1.234" is one group of three and gives 1234, while "12.50" is
    // refused because its last group has two digits, "1234.567" because its first has four, and
    // "0.125" because its first is "0". Blanks, exponents and signs such as "$" are refused under
    // either mark.
    const Case cases[] = {
        {"1.234", "1234", "1.234"},        {"1,234", "1.234", "1234"},
        {"1.234.567", "1234567", nullptr}, {"1.234,5", "1234.5", nullptr},
        {"1,234.5", nullptr, "1234.5"},    {"12.50", nullptr, "12.5"},
        {"10.10", nullptr, "10.1"},        {"1.2345", nullptr, "1.2345"},
        {"1.2", nullptr, "1.2"},           {"1234.567", nullptr, "1234.567"},
        {"0.125", nullptr, "0.125"},       {"0,125", "0.125", nullptr},
        {"-1.234", "-1234", "-1.234"},     {"5", "5", "5"},
        {"1.5.2024", nullptr, nullptr},    {"consultar", nullptr, nullptr},
        {"1e5", nullptr, nullptr},         {"$ 12", nullptr, nullptr},
        {"10%", nullptr, nullptr},         {"1 234", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        for (const bool comma : {true, false}) {
            SCOPED_TRACE(std::string(c.text) + (comma ? " with ','" : " with '.'"));
            const ado::decimal::NumberForm form = ado::decimal::sourceForm(comma ? u',' : u'.');
            const char* expected = comma ? c.comma : c.point;
            const QString text = QString::fromUtf8(c.text);
            const auto d = ado::decimal::parse(text, form);
            ASSERT_EQ(d.has_value(), expected != nullptr);
            // parseDouble must accept and refuse exactly what parse does. Being an ASSERT, it also
            // stops the test before the unchecked dereference further down.
            ASSERT_EQ(ado::decimal::parseDouble(text, form).has_value(), expected != nullptr);
            // The overload for Latin-1 views gets the raw bytes of the row, so the texts of this
            // table have to stay plain ASCII.
            ASSERT_EQ(ado::decimal::parseDouble(QLatin1StringView(c.text), form).has_value(),
                      expected != nullptr);
            if (!d)
                continue;
            EXPECT_EQ(ado::decimal::toInvariantText(*d), QLatin1String(expected));
            // Exact equality on purpose: the double must be the very one Qt reads from the point
            // form, not merely a close one.
            EXPECT_EQ(*ado::decimal::parseDouble(text, form), QString::fromLatin1(expected).toDouble());
        }
    }
}

// A supplier's amount (parseAmount) with its column's mark, or none (a document's amount), and the
// mark a text shows without doubt: the one under which alone it is an amount.
TEST(SourceAmount, ReadsWithItsColumnsMarkAndShowsTheMarkOnlyOneReadingTakes)
{
    struct Case {
        const char* text;
        const char* comma; // read with ","
        const char* point; // read with "."
        const char* shown; // "", "." or ","
    };
    // The shown mark is set only if one reading succeeds and the other fails. "12.50" reads only
    // with a point, so it shows "."; "1.234" reads as 1234 or 1.234 and "5" reads alike both ways,
    // so neither shows a mark, and nor does a text that fails both. Parentheses or a leading minus
    // make the amount negative, even with a blank after the minus.
    const Case cases[] = {
        {"1.234", "1234", "1.234", ""},
        {"12.50", nullptr, "12.5", "."},
        {"12.5", nullptr, "12.5", "."},
        {"0.75", nullptr, "0.75", "."},
        {"0.125", nullptr, "0.125", "."},
        {"1234.567", nullptr, "1234.567", "."},
        {"12,50", "12.5", nullptr, ","},
        {"1.234,50", "1234.5", nullptr, ","},
        {"1,234.50", nullptr, "1234.5", "."},
        {"1.234.567", "1234567", nullptr, ","},
        {"$ 1.234,50", "1234.5", nullptr, ","},
        {"1.234,50 $", "1234.5", nullptr, ","},
        {"1 234,50", "1234.5", nullptr, ","},
        {"1\u00a0234,50", "1234.5", nullptr, ","},
        {"1\u2009234,50", "1234.5", nullptr, ","},
        {"1\u202f234,50", "1234.5", nullptr, ","},
        {"1 234", "1234", "1234", ""},
        {"\u00a012,50", "12.5", nullptr, ","},
        {"(12,5)", "-12.5", nullptr, ","},
        {"- 12,5", "-12.5", nullptr, ","},
        {"5", "5", "5", ""},
        {"10%", nullptr, nullptr, ""},
        {"1.5.2024", nullptr, nullptr, ""},
        {"consultar", nullptr, nullptr, ""},
        {"12$34", nullptr, nullptr, ""},
        {"", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        for (const auto& [mark, expected] : {std::pair{u',', c.comma}, std::pair{u'.', c.point}}) {
            const auto d = ado::decimal::parseAmount(text, QChar(mark));
            ASSERT_EQ(d.has_value(), expected != nullptr) << char(mark);
            if (d) {
                EXPECT_EQ(ado::decimal::toInvariantText(*d), QLatin1String(expected)) << char(mark);
            }
        }
        // A null QChar stands for "shows no mark" and is turned into an empty text to match the
        // table.
        const QChar shown = ado::decimal::shownDecimalMark(text);
        EXPECT_EQ(shown.isNull() ? QString() : QString(shown), QString::fromLatin1(c.shown));
        // The byte overload must agree with the QString one on UTF-8 input. The temporary
        // QByteArray lives until the end of the statement, so the view stays valid during the
        // call.
        EXPECT_EQ(ado::decimal::shownDecimalMark(QByteArrayView(QByteArray(c.text))), shown);
    }
    // A text that is no sheet's cell: the program's own reading, "%" taken.
    EXPECT_EQ(ado::decimal::toInvariantText(*ado::decimal::parseAmount(QStringLiteral("2.50%"), QChar(),
                                                                       ado::decimal::Signs::MoneyOrPercent)),
              QStringLiteral("2.5"));
    // A column takes the mark other than its source's usual one only where the cells that show it
    // are at least as many as the cells it would change: a few "12.50" never rescale the "1.234"s.
    QStringList thousands;
    // Builds "1.001" to "1.150", padded to three digits so that each can be read as a thousand as
    // well as a decimal.
    for (int k = 1; k <= 150; ++k)
        thousands << QStringLiteral("1.%1").arg(k, 3, 10, QLatin1Char('0'));
    // In the first column "12.5" and "0.75" show the point and "1.250" and "2.500" would change: 2
    // against 2, so the point wins. In the third, one cell shows it and two would change, so the
    // comma stays; a single "1.5" against 150 thousands loses the same way. The last column
    // applies the rule in the other direction.
    const struct {
        QStringList cells;
        QChar usual, mark;
    } columns[] = {
        {{"12.5", "0.75", "1.250", "2.500"}, u',', u'.'},
        {{"1.234", "12.50"}, u',', u'.'},
        {{"1.234", "2.500", "12.50", "7"}, u',', u','},
        {thousands + QStringList{"1.5"}, u',', u','},
        {{"1.234", "12,50", "12.50"}, u',', u','},
        {{"1.234", "5", "consultar"}, u',', u','},
        {{"1,5", "1,234"}, u',', u','},
        {{"1,234", "2,500", "12,50"}, u'.', u'.'},
        {{"12,50", "1,25", "1,234"}, u'.', u','},
    };
    for (const auto& c : columns) {
        // The counts build up with each add, so every column needs a fresh object.
        ado::decimal::ColumnDecimalMark column;
        for (const QString& cell : c.cells) {
            column.add(cell);
            column.add(QByteArrayView()); // an empty cell shows nothing
        }
        EXPECT_EQ(column.mark(c.usual), c.mark) << c.cells.join(u' ').left(60).toStdString();
    }
    ado::decimal::ColumnDecimalMark column;
    for (const char* cell : {"12.5", "1.250", "0.75", "1.234,50", "2.500"})
        column.add(QByteArrayView(cell));
    // Only "12.5" and "0.75" count. "1.250" and "2.500" read under both marks, and "1.234,50"
    // shows the comma.
    EXPECT_EQ(column.showing(u'.'), 2);
    EXPECT_EQ(column.firstShowing(u'.'), QStringLiteral("12.5"));
    EXPECT_EQ(column.changedBy(u'.'), 3); // "1.250", "2.500" and "1.234,50"
    // "First" follows the order of the add calls, which lets a message quote the earliest cell
    // concerned.
    EXPECT_EQ(column.firstChangedBy(u'.'), QStringLiteral("1.250"));
}

// "$" and "%" only as the first or last sign of the text; thin and narrow no-break spaces group
// digits as a blank does, under the same rule.
TEST(SourceForm, SignsStandOnlyAtTheEndsAndThinSpacesGroupLikeBlanks)
{
    // A null mark fixes no decimal mark for the form, so the separators in the text decide, as in
    // "1.234,50".
    const ado::decimal::NumberForm prices{QChar(), ado::decimal::Blanks::GroupSeparator,
                                          ado::decimal::Signs::MoneyOrPercent, false};
    const ado::decimal::NumberForm rate =
        ado::decimal::sourceForm(u',', ado::decimal::Signs::TrailingPercent);
    struct Case {
        const char* text;
        // Held by reference: the two forms above must outlive the table, so they are declared
        // before it in the same scope.
        const ado::decimal::NumberForm& form;
        const char* value;
    };
    // A thin space obeys the rule of three, so it is refused before a single digit. The prices
    // form takes a sign at either end but needs digits beside it, so "$" alone fails. The rate
    // form takes "%" only at the end, with or without a blank, and refuses "$" altogether.
    const Case cases[] = {
        {"$ 1.234,50", prices, "1234.5"},
        {"1 234,50 $", prices, "1234.5"},
        {"10%", prices, "10"},
        {"1\u2009234,50", prices, "1234.5"},
        {"1\u202f234\u202f567", prices, "1234567"},
        {"12\u20093", prices, nullptr},
        {"12$34", prices, nullptr},
        {"1%5", prices, nullptr},
        {"$1$2$3", prices, nullptr},
        {"$", prices, nullptr},
        {"10,5%", rate, "10.5"},
        {"10,5 %", rate, "10.5"},
        {"$10", rate, nullptr},
        {"%10", rate, nullptr},
        {"IVA 21", rate, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = ado::decimal::parse(QString::fromUtf8(c.text), c.form);
        ASSERT_EQ(d.has_value(), c.value != nullptr);
        if (d) {
            EXPECT_EQ(ado::decimal::toInvariantText(*d), QLatin1String(c.value));
        }
    }
}
