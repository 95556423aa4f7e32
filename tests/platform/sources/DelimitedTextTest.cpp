#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceText.h"

#include <gtest/gtest.h>

using namespace corvina::sources;

namespace {

// Records as "field|field" with quoted fields marked by a leading '*'.
QStringList split(QStringView text, qint64 maxField, QString* error)
{
    QStringList records;
    parseDelimitedViews(
        text, u';', maxField,
        [&](const std::vector<QStringView>& fields, const std::vector<bool>& quoted, int line) {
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
    for (const char16_t* text : {u"ok;123456", u"ok;\"12\"\"3456\"", u"ok;\"1234\"56"}) {
        error.clear();
        split(QStringView(text), 5, &error);
        EXPECT_TRUE(error.contains(QStringLiteral("El campo 2")))
            << QStringView(text).toString().toStdString();
    }
}

TEST(DelimitedText, Utf8IsDecodedStrictlyAndAnythingElseIsRefused)
{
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
