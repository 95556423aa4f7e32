/*
 * Checks the two steps that turn edited boxes into an UPDATE. `ValorSQLPorTipo` makes an SQL
 * literal from a typed text and a column type; `ArmarUpdateCambios` compares a list of controls
 * with the stored row and returns either a statement or a status that says why there is none. The
 * tests compare the statement as text and do not run it, so the rows set up by the fixture stay
 * the same from one call to the next.
 */
#include "accounts/CuentasFixture.h"

#include "accounts/ModUpdateGenerico.h"
#include "support/TextosNumero.h"

namespace corvina::test {
namespace {

using ModUpdateGenericoTest = CuentasTest;

TEST(ValorSQLPorTipo, LiteralsByColumnType)
{
    // The expected values depend on this locale: the comma is the decimal sign, the dot groups
    // thousands and dates start with the day. So 1.234,50 becomes 1234.5.
    Regional::ScopedLocale regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
    struct Caso {
        int tipo;
        const char* texto;
        bool nulo;
        const char* literal;
    };
    // The third field says whether NULL may be written. An empty text of type 200 gives NULL with
    // it and an empty literal without it; a date that cannot be read gives NULL or the quoted
    // text. Numbers that cannot be read give NULL, and an empty type 11 gives 0 when NULL is not
    // allowed.
    const Caso casos[] = {
        {131, "1.234,50", true, "1234.5"},
        {5, "12.5", true, "12.5"},
        {6, " -3 ", true, "-3"},
        {3, "", true, "NULL"},
        {3, "abc", true, "NULL"},
        {200, "", true, "NULL"},
        {200, "", false, "''"},
        {129, "O'Brien", true, "'O''Brien'"},
        {11, "Sí", true, "1"},
        {11, "no", true, "0"},
        {11, "", false, "0"},
        {135, "31/01/2025 14:05:09", true, "CONVERT(datetime,'2025-01-31T14:05:09',126)"},
        {7, "31/01/2025", true, "CONVERT(datetime,'2025-01-31T00:00:00',126)"},
        {7, "ayer", true, "NULL"},
        {7, "ayer", false, "'ayer'"},
    };
    // Texts are read as UTF-8 because of the accented yes; the expected literals are plain ASCII.
    for (const Caso& c : casos)
        EXPECT_EQ(ValorSQLPorTipo(c.tipo, QString::fromUtf8(c.texto), c.nulo), QLatin1String(c.literal))
            << c.tipo << " " << c.texto;
    // A typed number with a separator out of place is no number: never 152024 for "1.5.2024".
    for (const TextoNumero& c : kTextosNumero)
        EXPECT_EQ(ValorSQLPorTipo(131, QString::fromUtf8(c.texto), true),
                  c.valor ? QLatin1String(c.valor) : QLatin1String("NULL"))
            << c.texto;
}

TEST_F(ModUpdateGenericoTest, OnlyChangedColumnsAreWrittenAndAMissingRowIsAStatus)
{
    OlvidarTiposColumna();
    ado::Connection& cnn = gDB().gCnn;
    // None of the four counts as a change: the key column is left out, the town differs only by
    // outer spaces, the third column does not exist and the last control names no column.
    const QList<ControlEnlazado> iguales{{QStringLiteral("CODIGO"), QStringLiteral("otro")},
                                         {QStringLiteral("LOCALIDAD"), QStringLiteral(" ROSARIO ")},
                                         {QStringLiteral("NO_EXISTE"), QStringLiteral("x")},
                                         {QString(), QStringLiteral("y")}};
    ResultadoUpdate r = ArmarUpdateCambios(cnn, QStringLiteral("MA_CUENTASADIC"), QStringLiteral("CODIGO"),
                                           QStringLiteral("211000001"), iguales, QString(), true);
    EXPECT_EQ(r.estado, EstadoUpdate::SinCambios);

    // A difference in case alone is a change, so ROSARIO becomes rosario. The emptied mail address
    // is written as NULL, and the typed yes as 1.
    const QList<ControlEnlazado> cambiados{{QStringLiteral("LOCALIDAD"), QStringLiteral("rosario")},
                                           {QStringLiteral("MAIL"), QString()},
                                           {QStringLiteral("FCC_Sin_OC"), QStringLiteral("si")}};
    r = ArmarUpdateCambios(cnn, QStringLiteral("MA_CUENTASADIC"), QStringLiteral("CODIGO"),
                           QStringLiteral("211000001"), cambiados, QStringLiteral("codigo"), true);
    ASSERT_EQ(r.estado, EstadoUpdate::Sentencia);
    EXPECT_EQ(r.sentencia, QStringLiteral("UPDATE MA_CUENTASADIC SET [LOCALIDAD]='rosario', [MAIL]=NULL, "
                                          "[FCC_Sin_OC]=1 WHERE [CODIGO] = '211000001'"));

    // No row has this key, so the result is a status with a notice and an empty statement,
    // although the controls hold changes.
    r = ArmarUpdateCambios(cnn, QStringLiteral("MA_CUENTASADIC"), QStringLiteral("CODIGO"),
                           QStringLiteral("x'\n; DROP TABLE MA_CUENTAS"), cambiados, QString(), true);
    EXPECT_EQ(r.estado, EstadoUpdate::SinRegistro);
    EXPECT_TRUE(r.sentencia.isEmpty());
    EXPECT_TRUE(r.aviso.startsWith(QStringLiteral("No existe registro en MA_CUENTASADIC")));

    // A key with an apostrophe is doubled in the statement; the key column is written only when
    // an explicit list leaves it out.
    base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, LOCALIDAD) VALUES ('D''A', 'X')"));
    // SET carries the new code E while WHERE still searches by the old one. Naming only MAIL in
    // the list replaces the default that protects the key.
    r = ArmarUpdateCambios(
        cnn, QStringLiteral("MA_CUENTASADIC"), QStringLiteral("CODIGO"), QStringLiteral("D'A"),
        {{QStringLiteral("CODIGO"), QStringLiteral("E")}, {QStringLiteral("LOCALIDAD"), QStringLiteral("Y")}},
        QStringLiteral("MAIL"), true);
    EXPECT_EQ(
        r.sentencia,
        QStringLiteral("UPDATE MA_CUENTASADIC SET [CODIGO]='E', [LOCALIDAD]='Y' WHERE [CODIGO] = 'D''A'"));
}

} // namespace
} // namespace corvina::test
