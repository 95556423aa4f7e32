/*
 * Tests the parsing functions for text sources: splitting delimited records, decoding UTF-8
 * strictly and reading numbers. The split() helper runs parseDelimitedViews with ";" as separator
 * and flattens each record into one string, so a whole parse compares as a list, and a failed
 * parse shows in the error string. Number cases go through both overloads of parseTextNumber, and
 * a repeatable pseudo-random run then compares its results with strtod bit by bit.
 */
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceText.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>

using namespace corvina::sources;

namespace {

// Records as "field|field" with quoted fields marked by a leading '*'.
QStringList split(QStringView text, qint64 maxField, QString* error)
{
    QStringList records;
    parseDelimitedViews(
        text, u';', maxField,
        [&](const std::vector<QStringView>& fields, const std::vector<bool>& quoted, int line) {
            // The fields are views, so toString() copies their text while the callback still runs.
            QStringList parts;
            for (size_t k = 0; k < fields.size(); ++k)
                parts << (quoted[k] ? QStringLiteral("*") : QString()) + fields[k].toString();
            records << QString::number(line) + QStringLiteral(":") + parts.join(u'|');
            return true;
        },
        error);
    return records;
}

} // namespace

TEST(DelimitedText, SplitsQuotedFieldsWithoutLosingOrMixingTheirText)
{
    struct Case {
        const char16_t* text;
        QStringList records;
    };
    // Text after a closing quote joins its field, so "ab" in quotes followed by cd reads as abcd,
    // and a line break at the very end adds no record.
    const Case cases[] = {
        {u"a;b\r\nc;d", {"1:a|b", "2:c|d"}},
        {u"\"x;\"\"y\"\"\";z", {"1:*x;\"y\"|z"}},
        {u"\"ab\"cd;\"\"\"\";e\n", {"1:*abcd|*\"|e"}},
        {u"\"1\n2\";\"3\"\"\n\"\"4\"\n\nq;", {"1:*1\n2|*3\"\n\"4", "5:q|"}},
        // Two escaped fields in one record keep apart in the shared buffer.
        {u"\"a\"\"b\";\"c\"\"d\";\"e\"x", {"1:*a\"b|*c\"d|*ex"}},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(split(QStringView(c.text), 100, &error), c.records)
            << QStringView(c.text).toString().toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST(DelimitedText, UnterminatedQuoteAndOverlongFieldsFail)
{
    QString error;
    split(u"a;b\n\"open;c", 100, &error);
    EXPECT_TRUE(error.contains(QStringLiteral("linea 2"))) << error.toStdString();
    // The limit of 5 applies to the text as read: six plain characters, seven once the doubled
    // quote becomes one, and 1234 plus 56 joined, although that quoted part alone would fit.
    for (const char16_t* text : {u"ok;123456", u"ok;\"12\"\"3456\"", u"ok;\"1234\"56"}) {
        // Without this, the message of the text before could satisfy the check for this one.
        error.clear();
        split(QStringView(text), 5, &error);
        EXPECT_TRUE(error.contains(QStringLiteral("El campo 2")))
            << QStringView(text).toString().toStdString();
    }
}

TEST(DelimitedText, Utf8IsDecodedStrictlyAndAnythingElseIsRefused)
{
    // The literal is broken before "and" because a hex escape takes every hex digit that follows
    // it, and "a" is one.
    const QByteArray good = "plain ascii text, then \xC3\xB1"
                            "and\xC3\xBA \xE2\x82\xAC \xF0\x9F\x98\x80!";
    const auto decoded = decodeUtf8Strict(good.constData(), good.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, QString::fromUtf8(good));
    EXPECT_TRUE(isValidUtf8(good.constData(), good.size()));
    // Windows-1252 text, overlong forms, surrogates, and a sequence cut at the end.
    for (const QByteArray& bad : {QByteArray("Pi\xF1\xF3"
                                             "n de acero largo"),
                                  QByteArray("12345678\xC0\xAF"), QByteArray("\xED\xA0\x80"),
                                  QByteArray("abcdefgh\xE2\x82"), QByteArray(40, 'a') + "\xC3"}) {
        EXPECT_FALSE(decodeUtf8Strict(bad.constData(), bad.size()).has_value()) << bad.toStdString();
        EXPECT_FALSE(isValidUtf8(bad.constData(), bad.size())) << bad.toStdString();
    }
}

TEST(DelimitedText, NumbersReadAsTheTextDriverReadThem)
{
    struct Case {
        const char* text;
        // True when "," is the decimal mark and "." can only group thousands: "1.234" is then
        // 1234, and 1.234 otherwise.
        bool comma;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12", false, 12},
        {" -0,25 ", true, -0.25},
        {"+7", false, 7},
        {"1.234,50", true, 1234.5},
        {"1.234.567", true, 1234567},
        // Strictly in the source's form: the other mark only groups thousands, so in a "," source
        // "10.10", "12.50" and "1.5" are no numbers (their column stays text, the codes whole).
        {"1.234", true, 1234},
        {"-1.234", true, -1234},
        {"1.23", true, std::nullopt},
        {"12.50", true, std::nullopt},
        {"10.10", true, std::nullopt},
        {"1.5", true, std::nullopt},
        {"1.2345", true, std::nullopt},
        {"1234.567", true, std::nullopt},
        {"0.125", true, std::nullopt},
        {"1.5.2024", true, std::nullopt},
        {"1,234.5", true, std::nullopt},
        {"12.5", false, 12.5},
        {"1,5", false, std::nullopt},
        {"1,234", false, 1234},
        {"1.234", false, 1.234},
        {"$12", true, std::nullopt},
        {"10%", true, std::nullopt},
        {"1 234", true, std::nullopt},
        {"", false, std::nullopt},
        {"-", false, std::nullopt},
        {"1e5", false, std::nullopt},
        {"12a", false, std::nullopt},
        {"1234.567,8", true, std::nullopt},
        {"\xC2\xA0"
         "42\xC2\xA0",
         false, 42}, // non-breaking spaces around
        {"00000000000000000001.5", false, 1.5},
        {"123456789012345678901234567890", false, 123456789012345678901234567890.0},
    };
    for (const Case& c : cases) {
        const QByteArray utf8(c.text);
        EXPECT_EQ(parseTextNumber(QByteArrayView(utf8), c.comma), c.value) << c.text;
        EXPECT_EQ(parseTextNumber(QString::fromUtf8(utf8), c.comma), c.value) << c.text;
    }
    // Every value equals the full decimal conversion of the same digits, to the last bit.
    std::uint64_t seed = 12345;
    // A linear congruential generator with a fixed start, so a failure repeats on the next run. It
    // relies on unsigned wrap-around and returns the high 31 bits, as the low ones repeat with
    // short periods.
    auto next = [&]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    for (int k = 0; k < 20000; ++k) {
        // Up to 18 digits, more than the 53 bits of a double hold exactly, so rounding is tested
        // too. With digits "1234", point 0 gives "0.1234", point 2 gives "12.34" and point 4 gives
        // "1234" with no mark.
        std::string digits = std::to_string(next() % 1000000000) + std::to_string(next() % 1000000000);
        digits = digits.substr(0, 1 + next() % digits.size());
        const size_t point = next() % (digits.size() + 1);
        std::string text = digits.substr(0, point);
        if (point < digits.size())
            text += "." + digits.substr(point);
        if (text.front() == '.')
            text.insert(text.begin(), '0');
        // strtod takes its decimal mark from the C locale, so this comparison needs one that uses
        // ".".
        const double expected = std::strtod(text.c_str(), nullptr);
        const auto got = parseTextNumber(QByteArrayView(text.data(), qsizetype(text.size())), false);
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(std::memcmp(&*got, &expected, sizeof expected), 0) << text;
    }
}
