/*
 * Checks what JSON::ParseJson returns and what JSON::ParserErrors holds afterwards, for
 * well-formed, tolerated and broken text. Whole-tree cases go through comprobar, which turns the
 * parsed value into a short picture with volcar and compares both the picture and the error text.
 * The other tests read list items directly, because there the exact characters, digits or type
 * matter. The error text belongs to the parser and not to the returned value, so it is read
 * straight after the parse it describes, before another parse replaces it. The later tests cover
 * the limits on nesting, on the length of a quoted rest and on the total size of the messages.
 */
#include "json/JSON.h"

#include "platform/koranet/Regional.h"
#include "json/ValorJson.h"

#include <gtest/gtest.h>

namespace corvina::json {
namespace {

// A compact picture of a tree: {key:value,...}, [item,...], "text", numbers as read.
QString volcar(const ValorJson& v)
{
    using T = ValorJson::Tipo;
    // Empty, null and Nothing get different words because the parser tells them apart: "null" is
    // the literal, Empty fills a place whose value could not be read, and Nothing is a parse that
    // gave no tree.
    switch (v.tipo()) {
    case T::Vacio:
        return QStringLiteral("Empty");
    case T::Nulo:
        return QStringLiteral("null");
    case T::Booleano:
        return v.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case T::Decimal:
        return v.decimal().texto();
    case T::Texto:
        return QLatin1Char('"') + v.cadena() + QLatin1Char('"');
    case T::Nada:
        return QStringLiteral("Nothing");
    case T::Diccionario: {
        QStringList partes;
        // Dictionary positions run from 0 to count - 1. Keys are written without quotes or
        // escapes, so a key that holds punctuation looks like structure: "{a:Empty,nul}:Empty}"
        // has two entries, "a" and "nul}".
        for (int i = 0; i < v.diccionario()->count(); ++i)
            partes << v.diccionario()->keyAt(i) + QLatin1Char(':') + volcar(v.diccionario()->valueAt(i));
        return QLatin1Char('{') + partes.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case T::Lista: {
        QStringList partes;
        // List positions start at 1, unlike those of the dictionary above.
        for (int i = 1; i <= v.lista()->count(); ++i)
            partes << volcar(v.lista()->item(i));
        return QLatin1Char('[') + partes.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // A kind without a case of its own shows as "?", which no expected tree contains, so its
    // appearance fails the comparison.
    default:
        return QStringLiteral("?");
    }
}

// One input with both results it must give. The errors field is the complete error text, including
// the line end after a message, and stays empty when the parse must report nothing.
struct Caso {
    const char* name;
    QString text;
    QString tree;
    QString errors;
};

// Both checks are EXPECT, so a wrong tree does not hide a wrong error text. The messages are read
// after the one parse made here.
void comprobar(const Caso& c)
{
    SCOPED_TRACE(c.name);
    const ValorJson v = JSON::ParseJson(c.text);
    EXPECT_EQ(volcar(v), c.tree);
    EXPECT_EQ(JSON::ParserErrors(), c.errors);
}

// The message that the reader puts before the unread rest of the text when no value can start
// there: "[1,]" gives this text followed by ": ]".
const QString kTipos = QStringLiteral("No coinciden los tipos");
const QString kDuplicada = QStringLiteral("Esta clave ya está asociada con un elemento de esta colección");

// The reader accepts loose text, and after many faults it still returns what it had read, so each
// case fixes the partial tree together with the message. A change to the recovery shows up here
// even when the message stays the same.
TEST(JsonReader, ReadsTolerantTextAndReportsEachProblemOnItsOwnLine)
{
    // Two rows need tracing. In "{a:nul}" the bad word starts at position 4, counted from 1; "a"
    // gets Empty, reading goes on from the same place, "nul}" becomes a key with an Empty value,
    // and the closing brace is then missing. In the repeated key inside "o", the first value stays
    // and the whole parse stops, so "z" is not read and no missing brace is reported. A missing
    // bracket quotes at most the last 20 characters: the 19 letters from h to z and the quote.
    const Caso cases[] = {
        {"empty", QString(), QStringLiteral("Nothing"), QStringLiteral("Invalid JSON")},
        {"blanks", QStringLiteral("   "), QStringLiteral("Nothing"), QStringLiteral("Invalid JSON")},
        {"bare number", QStringLiteral("5"), QStringLiteral("Nothing"), QStringLiteral("Invalid JSON")},
        {"keys bare and quoted", QStringLiteral("{a:1, 'b':'x', 'c':true}"),
         QStringLiteral("{a:1,b:\"x\",c:true}"), QString()},
        {"blanks dropped in quoted keys", QStringLiteral("{'first name':1}"), QStringLiteral("{firstname:1}"),
         QString()},
        {"comma optional", QStringLiteral("{'a':1 'b':2}"), QStringLiteral("{a:1,b:2}"), QString()},
        {"keys keep the order of the text", QStringLiteral("{z:1,a:2,m:3}"), QStringLiteral("{z:1,a:2,m:3}"),
         QString()},
        {"keys are case-sensitive", QStringLiteral("{a:1,A:2}"), QStringLiteral("{a:1,A:2}"), QString()},
        {"repeated key", QStringLiteral("{'a':1,'a':2}"), QStringLiteral("{a:1}"),
         kDuplicada + QStringLiteral(": a\r\n")},
        {"repeated key inside", QStringLiteral("{'o':{'a':1,'a':2},'z':3}"), QStringLiteral("{o:{a:1}}"),
         kDuplicada + QStringLiteral(": a\r\n")},
        {"array cut short", QStringLiteral("[1, 2,"), QStringLiteral("[1,2,Empty]"),
         QStringLiteral("Missing ']': [1, 2,\r\n")},
        {"object cut short", QStringLiteral("{\"a\":\"b\""), QStringLiteral("{a:\"b\"}"),
         QStringLiteral("Missing '}': {\"a\":\"b\"\r\n")},
        {"missing bracket quotes the last 20 characters", QStringLiteral("[\"abcdefghijklmnopqrstuvwxyz\""),
         QStringLiteral("[\"abcdefghijklmnopqrstuvwxyz\"]"),
         QStringLiteral("Missing ']': hijklmnopqrstuvwxyz\"\r\n")},
        {"trailing comma", QStringLiteral("[1,]"), QStringLiteral("[1]"), kTipos + QStringLiteral(": ]\r\n")},
        {"line comment", QStringLiteral("// note\r\n[1]"), QStringLiteral("[1]"), QString()},
        {"block comment", QStringLiteral("/* note */[1]"), QStringLiteral("[1]"), QString()},
        {"parentheses skipped", QStringLiteral("([(1)])"), QStringLiteral("[1]"), QString()},
        {"slash before a value", QStringLiteral("[/x]"), QStringLiteral("[]"),
         kTipos + QStringLiteral(": x]\r\n")},
        {"slash ends a line comment", QStringLiteral("// a/b\r\n[1]"), QStringLiteral("Nothing"),
         QStringLiteral("Invalid JSON")},
        {"trailing garbage is not looked at", QStringLiteral("[1] garbage {"), QStringLiteral("[1]"),
         QString()},
        {"literals", QStringLiteral("[true,false,null]"), QStringLiteral("[true,false,null]"), QString()},
        {"bad literal in an object", QStringLiteral("{a:nul}"), QStringLiteral("{a:Empty,nul}:Empty}"),
         QStringLiteral("Invalid null value at position 4 : nul}\r\nMissing '}': {a:nul}\r\n")},
        {"key quote not followed by a colon", QStringLiteral("{'a' 1}"), QStringLiteral("{a:1}"),
         QStringLiteral("Invalid Key at position 6 : a\r\n")},
        {"string without its closing quote", QStringLiteral("['abc"), QStringLiteral("[\"abc\"]"),
         QStringLiteral("Missing ']': ['abc\r\n")},
        {"number reaching the end of the text", QStringLiteral("[12"), QStringLiteral("[Empty]"),
         QStringLiteral("Missing ']': [12\r\n")},
    };
    for (const Caso& c : cases)
        comprobar(c);
}

// In a list a bad word is dropped without leaving an Empty item, and reading resumes at the next
// comma or bracket, unlike in an object, where the key keeps an Empty value.
TEST(JsonReader, BadLiteralInAnArrayIsSkippedWithOneMessage)
{
    // The first letter picks the message: t or f gives the Boolean one, n the null one, so
    // "nothing" is a bad null. A capital T starts no literal and gets the message about types.
    const Caso cases[] = {
        {"bad true", QStringLiteral("[tru, 1]"), QStringLiteral("[1]"),
         QStringLiteral("Invalid Boolean at position 2 : tru, 1]\r\n")},
        {"bad null at the end", QStringLiteral("[1,nothing]"), QStringLiteral("[1]"),
         QStringLiteral("Invalid null value at position 4 : nothing]\r\n")},
        {"bad word then end of text", QStringLiteral("[fals"), QStringLiteral("[]"),
         QStringLiteral("Invalid Boolean at position 2 : fals\r\nMissing ']': [fals\r\n")},
        {"capitals are no literal", QStringLiteral("[True]"), QStringLiteral("[]"),
         kTipos + QStringLiteral(": True]\r\n")},
    };
    for (const Caso& c : cases)
        comprobar(c);
}

// Raw strings hand the backslashes to the parser as written, while the expected values use C++
// escapes for the finished characters.
TEST(JsonReader, StringEscapesAndUnicode)
{
    const struct {
        QString text;
        QString value;
    } cases[] = {
        {QStringLiteral(R"(["a\"b"])"), QStringLiteral("a\"b")},
        {QStringLiteral(R"(['a\'b\\c\/d'])"), QStringLiteral("a'b\\c/d")},
        {QStringLiteral(R"(["\b\f\n\r\t"])"), QStringLiteral("\b\f\n\r\t")},
        {QStringLiteral(R"(["\u00e9"])"), QString(QChar(0xE9))},
        {QStringLiteral(R"(["\u00E9x"])"), QStringLiteral("\u00E9x")},
        {QStringLiteral(R"(["\q"])"), QStringLiteral("q")},
        {QStringLiteral(R"(["\uD83D\uDE00"])"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QStringLiteral(R"(["\u12g4z"])"), QString(QChar(0x12)) + QChar(u'z')},
        {QStringLiteral(R"(["\uzzzzz"])"), QString(QChar(0)) + QChar(u'z')},
        {QStringLiteral("[\"\\u00\"]"), QString(QChar(0))}, // the four characters run over the quote
        {QStringLiteral("['a\"b']"), QStringLiteral("a\"b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ValorJson v = JSON::ParseJson(c.text);
        // The ASSERTs stop the test before item 1 is read from something that is no list or has no
        // items.
        ASSERT_EQ(v.tipo(), ValorJson::Tipo::Lista);
        ASSERT_GE(v.lista()->count(), 1);
        EXPECT_EQ(v.lista()->item(1).cadena(), c.value);
    }
    // A lone high surrogate stays the one code unit it was written as.
    const ValorJson lone = JSON::ParseJson(QStringLiteral(R"(["\uD800"])"));
    // The comparison is by UTF-16 code unit. Converting through UTF-8 would turn the lone
    // surrogate into a replacement character and lose it.
    EXPECT_EQ(lone.lista()->item(1).cadena(), QString(QChar(0xD800)));
    EXPECT_EQ(JSON::ParserErrors(), QString());
}

// Numbers must arrive as decimals with their digits intact, which a double could not hold for the
// longer rows.
TEST(JsonReader, NumbersKeepTheirDigitsAndReadThePointWhateverTheRegion)
{
    // At most 28 decimals are kept and a tie goes to the even digit: a tail of 6785 becomes 678,
    // while 6795 becomes 680 and loses its final zero. The largest value is
    // 79228162514264337593543950335. With one decimal, 7922816251426433759354395033.56 would need
    // the digits ...50336, one too many, so it is rounded to a whole number. In the error rows
    // only "]" is quoted, because the whole number had been consumed before it was refused.
    const struct {
        QString text;
        QString value; // as read, or the error line
    } cases[] = {
        {QStringLiteral("1.5"), QStringLiteral("1.5")},
        {QStringLiteral("-0.25"), QStringLiteral("-0.25")},
        {QStringLiteral("1e3"), QStringLiteral("1000")},
        {QStringLiteral("1.5E-3"), QStringLiteral("0.0015")},
        {QStringLiteral("+7"), QStringLiteral("7")},
        {QStringLiteral(".5"), QStringLiteral("0.5")},
        {QStringLiteral("12345678901234567890.123456789"), QStringLiteral("12345678901234567890.123456789")},
        {QStringLiteral("0.1234567890123456789012345678"), QStringLiteral("0.1234567890123456789012345678")},
        {QStringLiteral("0.12345678901234567890123456785"), QStringLiteral("0.1234567890123456789012345678")},
        {QStringLiteral("0.12345678901234567890123456795"), QStringLiteral("0.123456789012345678901234568")},
        {QStringLiteral("79228162514264337593543950335"), QStringLiteral("79228162514264337593543950335")},
        {QStringLiteral("7922816251426433759354395033.56"), QStringLiteral("7922816251426433759354395034")},
        {QStringLiteral("1e-40"), QStringLiteral("0")},
        {QStringLiteral("79228162514264337593543950336"), QStringLiteral("Desbordamiento: ]\r\n")},
        {QStringLiteral("1e29"), QStringLiteral("Desbordamiento: ]\r\n")},
        {QStringLiteral("1e999999999"), QStringLiteral("Desbordamiento: ]\r\n")},
        {QStringLiteral("1-2"), kTipos + QStringLiteral(": ]\r\n")},
        {QStringLiteral("-"), kTipos + QStringLiteral(": ]\r\n")},
        {QStringLiteral("1.2.3"), kTipos + QStringLiteral(": ]\r\n")},
        {QStringLiteral("e5"), kTipos + QStringLiteral(": ]\r\n")},
    };
    // The first region writes a decimal comma and the second a point; the same table must hold
    // under both.
    for (const char* region : {"es_AR", "en_US"}) {
        Regional::ScopedLocale locale{QLocale(QString::fromLatin1(region))};
        for (const auto& c : cases) {
            SCOPED_TRACE(region + (": " + c.text.toStdString()));
            const ValorJson v = JSON::ParseJson(QLatin1Char('[') + c.text + QLatin1Char(']'));
            // The branch follows what the parser did, not what the row expects. A mismatch still
            // fails, since the text of a number cannot equal an error line.
            if (JSON::ParserErrors().isEmpty()) {
                ASSERT_EQ(v.lista()->count(), 1);
                EXPECT_EQ(v.lista()->item(1).tipo(), ValorJson::Tipo::Decimal);
                EXPECT_EQ(v.lista()->item(1).decimal().texto(), c.value);
            } else {
                EXPECT_EQ(JSON::ParserErrors(), c.value);
            }
        }
    }
}

TEST(JsonReader, NestingUpToTheLimitIsReadAndBeyondItEndsTheParsePlainly)
{
    // The lists are built from the parser's own constant, so the test follows a change of the
    // limit.
    const int limit = JSON::kProfundidadMaxima;
    const ValorJson atLimit = JSON::ParseJson(QString(limit, u'[') + QString(limit, u']'));
    EXPECT_EQ(JSON::ParserErrors(), QString());
    ASSERT_EQ(atLimit.tipo(), ValorJson::Tipo::Lista);

    const ValorJson past = JSON::ParseJson(QString(limit + 1, u'[') + QString(limit + 1, u']'));
    EXPECT_EQ(past.tipo(), ValorJson::Tipo::Nada);
    // The text begins with nothing but opening brackets, so the bracket that goes too deep stands
    // at position limit + 1. The lists already opened are given up and the result is Nothing.
    EXPECT_EQ(JSON::ParserErrors(), QStringLiteral("Nesting too deep at position %1\r\n").arg(limit + 1));

    // Far beyond: still no crash, and the next parse starts clean.
    JSON::ParseJson(QStringLiteral("{a:").repeated(200000));
    // Only the start is compared, because the position depends on the limit: each level takes
    // three characters here.
    EXPECT_TRUE(JSON::ParserErrors().startsWith(QStringLiteral("Nesting too deep")));
    JSON::ParseJson(QStringLiteral("[1]"));
    EXPECT_EQ(JSON::ParserErrors(), QString());
}

TEST(JsonReader, BytesThatAreNotUtf8ArriveAsReplacementCharacters)
{
    // The literal is split because a hex escape takes in all hex digits that follow it, so "\xfe"
    // directly before "b" would be read as one longer escape. The byte c3 announces a second byte
    // that "(" cannot be.
    const QByteArray bytes("[\"a\xff\xfe"
                           "b\", \xc3(]");
    // The conversion to QString replaces the bad bytes, so the parser sees only U+FFFD: one for
    // ff, one for fe and one for c3, with the "(" kept.
    const ValorJson v = JSON::ParseJson(QString::fromUtf8(bytes));
    ASSERT_EQ(v.tipo(), ValorJson::Tipo::Lista);
    EXPECT_EQ(v.lista()->item(1).cadena(), QStringLiteral("a\uFFFD\uFFFDb"));
    // The second item begins with U+FFFD, which starts no value, so the rest of the text from
    // there is quoted.
    EXPECT_EQ(JSON::ParserErrors(), kTipos + QStringLiteral(": \uFFFD(]\r\n"));
}

TEST(JsonReader, MessagesQuoteTheRestOfTheTextUpToWhatAMessageBoxCanShow)
{
    // Here the quoted rest is 4 + 500 + 1 = 505 characters, short enough to appear whole with its
    // bracket.
    const QString tail(500, u'x');
    JSON::ParseJson(QStringLiteral("[nope") + tail + QChar(u']'));
    EXPECT_EQ(JSON::ParserErrors(),
              QStringLiteral("Invalid null value at position 2 : nope") + tail + QStringLiteral("]\r\n"));

    JSON::ParseJson(QStringLiteral("[nope") + QString(5000, u'x') + QChar(u']'));
    // The quoted rest stops at 2000 characters: the 4 of "nope" and 1996 of the x's.
    EXPECT_EQ(JSON::ParserErrors(), QStringLiteral("Invalid null value at position 2 : nope") +
                                        QString(1996, u'x') + QStringLiteral("\r\n"));

    // Many bad words: each quotes the rest, yet the error text stays linear in the input.
    QString muchos = QStringLiteral("[");
    for (int i = 0; i < 20000; ++i)
        muchos += QStringLiteral("n,");
    muchos += QChar(u']');
    JSON::ParseJson(muchos);
    const QString errores = JSON::ParserErrors();
    EXPECT_EQ(errores.count(QStringLiteral("Invalid null value")), 20000);
    // The bound is 65536 + 3000000 characters. Quoting up to 2000 characters in each of the 20000
    // messages would come to about 40 million, so the test fails if the quotes stop shrinking as
    // the error text grows.
    EXPECT_LT(errores.size(), 64 * 1024 + 20000 * 150);
}

} // namespace
} // namespace corvina::json
