/*
 * Checks the text helpers: aligning codes, cutting and padding, removing and replacing, swapping
 * table names inside SQL, cleaning lists and splitting paths. Several functions are run again on
 * their own output, because a value that has already been treated must come through unchanged. The
 * last test ties the decimal separator to the locale in force.
 */
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"

#include <gtest/gtest.h>

using namespace corvina;

TEST(FmtCodigo, DigitsRightAlignedOthersTrimmedNothingCut)
{
    struct Case {
        QString code;
        int width;
        QString result;
    };
    // Only a code made of digits is right-aligned: "0012" in 25 places gets 21 blanks. Width 0
    // aligns it within its own length, so " 12 " becomes two blanks and "12". Anything else, such
    // as "530.1", "-5" or "12 34", only loses its outer blanks. A code wider than the width keeps
    // all its characters.
    const Case cases[] = {
        {"1", 4, "   1"},
        {"   1", 4, "   1"},
        {" 001", 4, " 001"},
        {"0012", 25, QString(21, ' ') + "0012"},
        {"", 25, ""},
        {"   ", 25, ""},
        {"AB12", 25, "AB12"},
        {" 530.1 ", 25, "530.1"},
        {"-5", 25, "-5"},
        {"1234|M|42|-", 25, "1234|M|42|-"},
        {"'   3'", 4, "'   3'"},
        {"123456", 4, "123456"},
        {"   1", 0, "   1"},
        {" 12 ", 0, "  12"},
        {"Juan ", 0, "Juan"},
        {"12 34", 8, "12 34"},
        {"1 ", 4, "   1"},
        {"  12", 4, "  12"},
        {" AB ", 25, "AB"},
        {"1234", 4, "1234"},
    };
    for (const auto& c : cases) {
        const QString once = FmtCodigo(c.code, c.width);
        EXPECT_EQ(once, c.result) << '"' << c.code.toStdString() << "\" width " << c.width;
        // Formatting a code twice must change nothing; otherwise the same code could end up under
        // two different texts.
        EXPECT_EQ(FmtCodigo(once, c.width), once) << "not idempotent for \"" << c.code.toStdString() << '"';
    }
    // A blank code gives no code at all (bound as NULL, not as an empty text).
    EXPECT_TRUE(FmtCodigo(QStringLiteral("   "), 25).isNull());
    EXPECT_TRUE(FmtCodigo(QString(), 25).isNull());
}

TEST(TextosCortes, CortarTextoAtMostNAjustarAnchoPadsLeftNeverCuts)
{
    EXPECT_EQ(CortarTexto(QStringLiteral("ABCDEF"), 3), QStringLiteral("ABC"));
    EXPECT_EQ(CortarTexto(QStringLiteral("AB"), 5), QStringLiteral("AB"));
    EXPECT_EQ(CortarTexto(QStringLiteral("AB"), 0), QString());
    // A negative length raises, while 0 gives an empty text.
    EXPECT_THROW(CortarTexto(QStringLiteral("AB"), -1), NumberedError);
    // The text has 8 characters, so 7 blanks go in front to make 15. A text already as wide as
    // asked, or wider, comes back whole.
    EXPECT_EQ(AjustarAncho(QStringLiteral("1.234,50"), 15),
              QString(7, QLatin1Char(' ')) + QStringLiteral("1.234,50"));
    EXPECT_EQ(AjustarAncho(QStringLiteral("A"), 1), QStringLiteral("A"));
    EXPECT_EQ(AjustarAncho(QString(), 1), QStringLiteral(" "));
    EXPECT_EQ(AjustarAncho(QStringLiteral("AB"), 1), QStringLiteral("AB"));
    EXPECT_EQ(AjustarAncho(QStringLiteral("AB"), 0), QStringLiteral("AB"));
}

TEST(TextosReemplazos, RemoveAndReplaceEveryOccurrence)
{
    // Each argument after the first is a text to remove wherever it occurs, and case counts:
    // removing "a" from "aAa" leaves "A".
    EXPECT_EQ(QuitarCaracteres(QStringLiteral("'Lista 1$'"), QStringLiteral("'"), QStringLiteral("$")),
              QStringLiteral("Lista 1"));
    EXPECT_EQ(QuitarCaracteres(QStringLiteral("20-12.345/6"), QStringLiteral("-"), QStringLiteral("/"),
                               QStringLiteral(".")),
              QStringLiteral("20123456"));
    EXPECT_EQ(QuitarCaracteres(QStringLiteral("a\u00A0b\u00FFc"), QStringLiteral("\u00A0"),
                               QStringLiteral("\u00FF")),
              QStringLiteral("abc"));
    EXPECT_EQ(QuitarCaracteres(QStringLiteral("aAa"), QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(Reemplazar(QStringLiteral("a|b|"), QStringLiteral("|"), QStringLiteral(",X.")),
              QStringLiteral("a,X.b,X."));
    EXPECT_EQ(Reemplazar(QStringLiteral("12,5"), QStringLiteral(","), QStringLiteral(".")),
              QStringLiteral("12.5"));
    // Replaced text is not searched again. Each "a" becomes "aa" once, giving four letters;
    // searching the result again would never end.
    EXPECT_EQ(Reemplazar(QStringLiteral("aa"), QStringLiteral("a"), QStringLiteral("aa")),
              QStringLiteral("aaaa"));
    // An empty search text matches nothing, so the input comes back as it was.
    EXPECT_EQ(Reemplazar(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

TEST(ReemplazarTabla, WholeIdentifiersIgnoringCase)
{
    const QString t = QStringLiteral("V_MA_ARTICULOS");
    const QString o = QStringLiteral("VT_MA_ARTICULOS");
    struct Case {
        const char* in;
        const char* out;
    };
    // A match ends at a point, a bracket or a blank but not at a letter or underscore, so longer
    // names that contain the table's name stay. Text between apostrophes is data and stays too.
    // The new name is written in its own case, whatever the case found.
    const Case cases[] = {
        {"from v_ma_articulos a", "from VT_MA_ARTICULOS a"},
        {"select V_MA_ARTICULOS.X from dbo.V_MA_ARTICULOS",
         "select VT_MA_ARTICULOS.X from dbo.VT_MA_ARTICULOS"},
        {"from [V_MA_ARTICULOS]", "from [VT_MA_ARTICULOS]"},
        {"from V_MA_ARTICULOS_X, XV_MA_ARTICULOS", "from V_MA_ARTICULOS_X, XV_MA_ARTICULOS"},
        {"where d = 'V_MA_ARTICULOS'", "where d = 'V_MA_ARTICULOS'"},
    };
    for (const auto& c : cases) {
        const QString once = ReemplazarTabla(QString::fromLatin1(c.in), t, o);
        EXPECT_EQ(once, QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(ReemplazarTabla(once, t, o), once);
    }
}

TEST(TextosListas, ListsWordsAndCleaning)
{
    // Outer blanks go, and the separator that closes the list stays.
    EXPECT_EQ(NormalizarLista(QStringLiteral("  A|B| ")), QStringLiteral("A|B|"));
    EXPECT_EQ(ContarPalabras(QString()), 0);
    EXPECT_EQ(ContarPalabras(QStringLiteral("  LEN  ")), 1);
    // A run of blanks separates two words only once, so "a  b c" has three.
    EXPECT_EQ(ContarPalabras(QStringLiteral("a  b c")), 3);
    EXPECT_TRUE(EnLista(QStringLiteral("Id"), {QStringLiteral("ID")}));
    EXPECT_FALSE(EnLista(QStringLiteral("Ide"), {QStringLiteral("ID"), QStringLiteral("X")}));
    // Drops the double quote, the tab, the no-break space and the cent sign, but keeps ordinary
    // blanks, even at the ends, where they can belong to a right-aligned code.
    EXPECT_EQ(LimpiarCodigo(QStringLiteral(" A\"B\tC\u00A0D\u00A2,' ")), QStringLiteral(" ABCD,' "));
    EXPECT_EQ(LimpiarCodigo(QStringLiteral(" AB-1 ")), QStringLiteral(" AB-1 "));
    EXPECT_EQ(LimpiarCodigo(QStringLiteral("\"\t")), QString());
}

TEST(Rutas, TrailingSeparatorAndSplittingBothKinds)
{
    EXPECT_EQ(RutaConBarra(QStringLiteral("/datos")), QStringLiteral("/datos/"));
    EXPECT_EQ(RutaConBarra(QStringLiteral("/datos/")), QStringLiteral("/datos/"));
    // A backslash already counts as a closing separator, so no second one is added. An empty path
    // stays empty and does not turn into the root.
    EXPECT_EQ(RutaConBarra(QStringLiteral("C:\\datos\\")), QStringLiteral("C:\\datos\\"));
    EXPECT_EQ(RutaConBarra(QString()), QString());

    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
        const char* other;
    };
    // The cut is at the last separator of either kind, and a file in the root keeps "/" as its
    // folder. The extension starts after the last point of the name alone, so the point in the
    // folder "a.b" gives none and "x.tar.gz" gives "gz". The last column is the drive, where there
    // is one.
    const Case cases[] = {
        {"C:\\listas\\precios.XLSX", "C:\\listas", "precios.XLSX", "XLSX", "C:"},
        {"/home/u/a.b/lista", "/home/u/a.b", "lista", "", ""},
        {"lista.csv", "", "lista.csv", "csv", ""},
        {"/raiz.txt", "/", "raiz.txt", "txt", ""},
        {"dir/sub\\x.tar.gz", "dir/sub", "x.tar.gz", "gz", ""},
    };
    for (const auto& c : cases) {
        // The last output starts with junk to show that the call overwrites it even when the path
        // has no drive.
        QString folder, name, ext, other = QStringLiteral("junk");
        SepararRuta(QString::fromLatin1(c.path), folder, name, ext, other);
        EXPECT_EQ(folder, QString::fromLatin1(c.folder)) << c.path;
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.path;
        EXPECT_EQ(ext, QString::fromLatin1(c.ext)) << c.path;
        EXPECT_EQ(other, QString::fromLatin1(c.other)) << c.path;
    }
}

TEST(SeparadorDecimal, FollowsTheProgramsLocale)
{
    {
        // The inner block ends this locale before the next one is set.
        Regional::ScopedLocale es(QLocale(QLocale::Spanish, QLocale::Argentina));
        EXPECT_EQ(SeparadorDecimal(), QStringLiteral(","));
    }
    Regional::ScopedLocale us(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(SeparadorDecimal(), QStringLiteral("."));
}
