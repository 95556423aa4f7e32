// The run's compact set of article codes: exact membership through its growth, for any text.

#include "sync/run/ConjuntoCodigos.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using corvina::sync::ConjuntoCodigos;

TEST(ConjuntoCodigos, HoldsExactlyTheCodesPutInThroughItsGrowth)
{
    ConjuntoCodigos s;
    EXPECT_FALSE(s.contains(u"1"));
    // Numeric codes as the run makes them, and codes that differ only in case, blanks, a character
    // outside ASCII or Latin-1, their length, or how many blanks lead them (also past what one byte
    // counts).
    const QStringList raros = {QString(),
                               QStringLiteral("   12"),
                               QStringLiteral("  12"),
                               QString(254, QLatin1Char(' ')) + QStringLiteral("7"),
                               QString(255, QLatin1Char(' ')) + QStringLiteral("7"),
                               QString(300, QLatin1Char(' ')) + QStringLiteral("7"),
                               QString(3, QLatin1Char(' ')),
                               QStringLiteral("\u00ff1"),
                               QStringLiteral("\u01001"),
                               QStringLiteral("  \u0100"),
                               QStringLiteral("A"),
                               QStringLiteral("a"),
                               QStringLiteral("A "),
                               QStringLiteral(" A"),
                               QStringLiteral("ÑANDÚ"),
                               QStringLiteral("ÑANDU"),
                               QStringLiteral("1234567890123456789012345"),
                               QStringLiteral("123456789012345678901234")};
    for (const QString& r : raros)
        s.insert(r);
    for (int i = 1; i <= 20000; i += 2)
        s.insert(QString::number(i));
    for (int i = 1; i <= 20000; i += 2)
        s.insert(QString::number(i)); // again: nothing changes
    EXPECT_EQ(s.size(), static_cast<std::size_t>(raros.size() + 10000));
    for (int i = 1; i <= 20000; ++i)
        ASSERT_EQ(s.contains(QString::number(i)), i % 2 == 1) << i;
    for (const QString& r : raros)
        EXPECT_TRUE(s.contains(r)) << r.toStdString();
    for (const char16_t* fuera :
         {u"b", u"ÑANDÚ ", u"1234567890123456789012", u"0", u"20001", u" 12", u"12", u"    ", u" \u0100"})
        EXPECT_FALSE(s.contains(fuera));
    for (const int blancos : {253, 256, 299, 301})
        EXPECT_FALSE(s.contains(QString(blancos, QLatin1Char(' ')) + QStringLiteral("7"))) << blancos;

    s.clear();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_FALSE(s.contains(u"1"));
    s.insert(u"1");
    EXPECT_TRUE(s.contains(u"1"));
}
