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

// Each code keeps its own marks through the set's growth; taking marks off leaves the code in.
TEST(ConjuntoCodigos, EachCodeKeepsItsOwnMarks)
{
    ConjuntoCodigos s;
    EXPECT_EQ(s.marcas(u"1"), 0);
    s.desmarcar(u"1", 1); // not in: nothing
    EXPECT_FALSE(s.contains(u"1"));
    for (int i = 1; i <= 5000; ++i)
        s.marcar(QString::number(i), static_cast<std::uint8_t>(1 << (i % 3)));
    for (int i = 1; i <= 5000; i += 7)
        s.marcar(QString::number(i), 8);
    s.insert(u"10"); // in already: its marks stay
    for (int i = 2; i <= 5000; i += 2)
        s.desmarcar(QString::number(i), static_cast<std::uint8_t>(1 << (i % 3)));
    EXPECT_EQ(s.size(), 5000u);
    for (int i = 1; i <= 5000; ++i) {
        const int esperadas = (i % 2 == 1 ? 1 << (i % 3) : 0) | ((i - 1) % 7 == 0 ? 8 : 0);
        ASSERT_EQ(s.marcas(QString::number(i)), esperadas) << i;
        ASSERT_TRUE(s.contains(QString::number(i))) << i;
    }
    s.insert(u"x");
    EXPECT_EQ(s.marcas(u"x"), 0);
    s.clear();
    EXPECT_EQ(s.marcas(u"1"), 0);
    s.marcar(u"1", 4);
    EXPECT_EQ(s.marcas(u"1"), 4);
}

// A code asked for again answers what the set holds now: after it went in, after others went in
// and the set grew, after it was cleared, and when the text it was read from changed.
TEST(ConjuntoCodigos, ACodeAskedAgainIsAnsweredByWhatTheSetHoldsNow)
{
    ConjuntoCodigos s;
    s.insert(u"Z");
    EXPECT_FALSE(s.contains(u"A"));
    s.marcar(u"A", 1);
    EXPECT_TRUE(s.contains(u"A"));
    EXPECT_EQ(s.marcas(u"A"), 1);
    EXPECT_EQ(s.marcas(u"B"), 0);
    s.insert(u"C");
    EXPECT_EQ(s.marcas(u"B"), 0);
    s.marcar(u"B", 2);
    EXPECT_EQ(s.marcas(u"B"), 2);
    for (int i = 0; i < 1000; ++i)
        s.insert(QString::number(i));
    EXPECT_EQ(s.marcas(u"B"), 2);
    EXPECT_EQ(s.marcas(u"A"), 1);
    QString texto = QStringLiteral("X1");
    s.insert(texto);
    texto[1] = u'2';
    EXPECT_FALSE(s.contains(texto));
    EXPECT_EQ(s.size(), 1005u);
    s.clear();
    EXPECT_FALSE(s.contains(u"A"));
    EXPECT_EQ(s.marcas(u"B"), 0);
    s.marcar(u"A", 4);
    EXPECT_EQ(s.marcas(u"A"), 4);
    EXPECT_EQ(s.size(), 1u);
}

// Codes and marks hold across the blocks the codes are kept in: many codes, codes longer than a
// length byte tells, and codes longer than a block (alone in theirs, before and after others).
TEST(ConjuntoCodigos, CodesOfAnyLengthHoldAcrossItsBlocks)
{
    ConjuntoCodigos s;
    const QString largo = QString(300, QLatin1Char('L'));
    const QString enorme = QString(700000, QChar(0x0100)); // two bytes a character: past a block
    const QString enormeLatino = QString(1200000, QLatin1Char('e'));
    s.marcar(largo, 1);
    const auto codigo = [](int i) { return QStringLiteral("%1").arg(i, 13); };
    for (int i = 0; i < 150000; ++i) {
        if (i == 40000)
            s.marcar(enorme, 2);
        if (i == 90000)
            s.marcar(enormeLatino, 4);
        s.marcar(codigo(i), static_cast<std::uint8_t>(1 << (i % 5)));
    }
    s.desmarcar(enorme, 2);
    s.marcar(enorme, 16);
    EXPECT_EQ(s.size(), 150003u);
    for (int i = 0; i < 150000; ++i)
        ASSERT_EQ(s.marcas(codigo(i)), 1 << (i % 5)) << i;
    EXPECT_EQ(s.marcas(largo), 1);
    EXPECT_EQ(s.marcas(enorme), 16);
    EXPECT_EQ(s.marcas(enormeLatino), 4);
    EXPECT_FALSE(s.contains(largo.left(299)));
    EXPECT_FALSE(s.contains(enorme.left(699999)));
    EXPECT_FALSE(s.contains(enormeLatino + QLatin1Char('e')));
    EXPECT_FALSE(s.contains(codigo(150000)));
}
