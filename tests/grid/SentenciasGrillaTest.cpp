/*
 * Pins the SQL text and the small calculations behind the grid, mostly by comparing whole strings,
 * so blanks and letter case count. The pieces feed one another: the table from Equias serves
 * EquiCampo and ArmarSelectCampos, and a condition with its bound parameters goes into ArmarWhere
 * or into a page request. ArmarSentenciaPagina turns that request into a body, a dialect-specific
 * tail and parameters. One test also runs the result on SQLite, where the body is translated and
 * the tail is not.
 */
#include "grid/SentenciasGrilla.h"

#include "platform/ado/SqlTranslator.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

TEST(EquiasTest, ReadsEveryAliasPairOfTheSelectList)
{
    struct Caso {
        QString sql;
        TablaEquivalencias esperado;
    };
    // Each pair holds the expression and then its alias, both in brackets, and an empty pair
    // closes the table, alone when there are no aliases. The expression is just the last word
    // before "as", so the CONVERT call is recorded as [103].
    const Caso casos[] = {
        {QStringLiteral("SELECT Codigo as [Cod], t.Precio as Pre FROM Articulos t"),
         {{QStringLiteral("[Codigo]"), QStringLiteral("[Cod]")},
          {QStringLiteral("[t.Precio]"), QStringLiteral("[Pre]")},
          {}}},
        {QStringLiteral("SELECT CONVERT(varchar, Fecha, 103) as F FROM X"),
         {{QStringLiteral("[103]"), QStringLiteral("[F]")}, {}}},
        {QStringLiteral("SELECT Codigo FROM X"), {{}}},
        // Two blanks before "as": the pair is read and the scan ends.
        {QStringLiteral("SELECT Codigo  as C, Precio AS P FROM X"),
         {{QStringLiteral("[Codigo]"), QStringLiteral("[C]")},
          {QStringLiteral("[Precio]"), QStringLiteral("[P]")},
          {}}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Equias(c.sql), c.esperado) << c.sql.toStdString();
}

TEST(EquiasTest, TranslatesBetweenAliasAndExpression)
{
    const auto tabla = Equias(QStringLiteral("SELECT Codigo as [Cod], Precio AS Importe FROM Articulos"));
    // The flag sets the direction: false goes from alias to expression, true from expression to
    // alias. Blanks inside the brackets and letter case don't matter, and a name not in the table
    // comes back unchanged.
    EXPECT_EQ(EquiCampo(tabla, QStringLiteral("[ Cod ]"), false), QStringLiteral("[Codigo]"));
    EXPECT_EQ(EquiCampo(tabla, QStringLiteral("[cod]"), false), QStringLiteral("[Codigo]"));
    EXPECT_EQ(EquiCampo(tabla, QStringLiteral("[Codigo]"), true), QStringLiteral("[Cod]"));
    EXPECT_EQ(EquiCampo(tabla, QStringLiteral("[Otro]"), false), QStringLiteral("[Otro]"));
    // [Codigo] is no alias in this table, so it passes as it is; [Importe] is one and is expanded
    // to its expression.
    EXPECT_EQ(ArmarSelectCampos(QStringLiteral("[Codigo], [Importe]"), tabla),
              QStringLiteral("[Codigo], [Precio] as [Importe]"));
}

TEST(SentenciasHostTest, ProbeAndSourceFollowTheHostStatement)
{
    struct Caso {
        QString sql, sonda, tablaFrom;
    };
    // The probe adds TOP 1 and cuts the text at ORDER BY, keeping the blank before it. A statement
    // that already has TOP keeps its ORDER BY as well, and one with two blanks after SELECT is
    // returned untouched.
    const Caso casos[] = {
        {QStringLiteral("SELECT Codigo, Precio FROM Articulos ORDER BY Codigo"),
         QStringLiteral("SELECT TOP 1 Codigo, Precio FROM Articulos "), QStringLiteral("Articulos")},
        {QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = 5 ORDER BY FechaHora DESC "),
         QStringLiteral("SELECT TOP 1 * FROM Vt_CambiosPreciosProv WHERE Transmision = 5 "),
         QStringLiteral("Vt_CambiosPreciosProv")},
        {QStringLiteral("select a FROM T where b IN (select c from U) order by a"),
         QStringLiteral("SELECT TOP 1 a FROM T where b IN (SELECT TOP 1 c from U) "), QStringLiteral("T")},
        // A column whose name holds SELECT is not touched.
        {QStringLiteral("SELECT SELECTED FROM T ORDER BY SELECTED"),
         QStringLiteral("SELECT TOP 1 SELECTED FROM T "), QStringLiteral("T")},
        {QStringLiteral("SELECT TOP 100 a FROM T ORDER BY a"),
         QStringLiteral("SELECT TOP 100 a FROM T ORDER BY a"), QStringLiteral("T")},
        {QStringLiteral("SELECT  * from Vt_CambiosPreciosProv where (FechaHora >= '01/03/2026 00:00:00') "),
         QStringLiteral("SELECT  * from Vt_CambiosPreciosProv where (FechaHora >= '01/03/2026 00:00:00') "),
         QStringLiteral("Vt_CambiosPreciosProv")},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(SentenciaSonda(c.sql), c.sonda) << c.sql.toStdString();
        EXPECT_EQ(TablaFrom(c.sql), c.tablaFrom) << c.sql.toStdString();
    }
    EXPECT_TRUE(SinPaginado(QStringLiteral("SELECT a FROM T JOIN U ON 1=1")));
    EXPECT_TRUE(SinPaginado(QStringLiteral("SELECT a FROM T GROUP BY a")));
    EXPECT_EQ(CondicionHost(QStringLiteral("SELECT * FROM T WHERE a = 1 OR b = 2 ORDER BY c")),
              QStringLiteral("a = 1 OR b = 2"));
    EXPECT_EQ(OrdenNatural(QStringLiteral("SELECT * FROM T WHERE a = 1 ORDER BY FechaHora DESC ")),
              QStringLiteral(" ORDER BY FechaHora DESC "));
}

TEST(ArmarOrderByTest, OneColumnReplacesAndSeveralColumnsAccumulate)
{
    const QString sql = QStringLiteral("SELECT * FROM T ORDER BY FechaHora DESC ");
    // The first argument is the direction: 1 ascending, 2 descending, 0 back to the host's own
    // order, 3 no change. The second is the number of columns: with 1 the new column replaces the
    // order, with more it is added.
    EXPECT_EQ(ArmarOrderBy(1, 1, QStringLiteral(" Order by [B] Asc "), sql, QStringLiteral("[A]")),
              QStringLiteral(" Order by [A] Asc "));
    QString ob = ArmarOrderBy(1, 2, QString(), sql, QStringLiteral("[A]"));
    EXPECT_EQ(ob, QStringLiteral(" Order by [A] Asc "));
    ob = ArmarOrderBy(2, 2, ob, sql, QStringLiteral("[B]"));
    EXPECT_EQ(ob, QStringLiteral(" Order by [A] Asc , [B] Desc "));
    // [A] is already in the order, so it is taken out and added again at the end with its new
    // direction; it never appears twice. The double blank marks where it was.
    ob = ArmarOrderBy(2, 2, ob, sql, QStringLiteral("[A]"));
    EXPECT_EQ(ob, QStringLiteral(" Order by  [B] Desc , [A] Desc "));
    EXPECT_EQ(ArmarOrderBy(0, 1, ob, sql, QStringLiteral("[A]")),
              QStringLiteral(" ORDER BY FechaHora DESC "));
    // With no ORDER BY in the host statement there is nothing to go back to, and the result is
    // empty.
    EXPECT_EQ(ArmarOrderBy(0, 1, ob, QStringLiteral("SELECT * FROM T"), QStringLiteral("[A]")), QString());
    EXPECT_EQ(ArmarOrderBy(3, 1, ob, sql, QStringLiteral("[A]")), ob);
}

TEST(CondicionesTest, SearchTextIsBoundWithItsWildcardsEscaped)
{
    EXPECT_EQ(PatronBusquedaGrilla(QStringLiteral("TORNILLO")), QStringLiteral("%TORNILLO%"));
    // Percent, underscore, opening bracket and the backslash itself each get a backslash, matching
    // the ESCAPE clause below. The closing bracket needs none, as it means nothing without an
    // active opening one.
    EXPECT_EQ(PatronBusquedaGrilla(QStringLiteral("50%_[a]\\")), QStringLiteral("%50\\%\\_\\[a]\\\\%"));
    const auto c = CondicionTexto(QStringLiteral("[Descripcion]"), QStringLiteral("o'neil"));
    EXPECT_EQ(c.texto(), QStringLiteral("(CONVERT(NVARCHAR(4000),[Descripcion]) LIKE ? ESCAPE '\\')"));
    ASSERT_EQ(c.parametros.size(), 1u);
    // The quote is not doubled, because the text travels as a parameter and never becomes part of
    // the statement.
    EXPECT_EQ(c.parametros[0].toString(), QStringLiteral("%o'neil%"));

    EXPECT_FALSE(CondicionFecha(QStringLiteral("[FechaHora]"), QStringLiteral("no es fecha")));
    // Well formed but not a day of the calendar, so no condition is returned.
    EXPECT_FALSE(CondicionFecha(QStringLiteral("[FechaHora]"), QStringLiteral("31/02/2026")));
    const auto dia = CondicionFecha(QStringLiteral("[FechaHora]"), QStringLiteral("15/03/2026"));
    ASSERT_TRUE(dia);
    EXPECT_EQ(dia->texto(), QStringLiteral("([FechaHora] >= ? AND [FechaHora] < ?)"));
    // A date alone means the whole day, from its midnight up to but not including the next one; a
    // row at 15/03 23:59:59 is found. With a time, as below, the match is exact.
    EXPECT_EQ(dia->parametros[1].toDateTime(), QDateTime(QDate(2026, 3, 16), QTime(0, 0)));
    const auto instante = CondicionFecha(QStringLiteral("[FechaHora]"), QStringLiteral("15/03/2026 10:30"));
    ASSERT_TRUE(instante);
    EXPECT_EQ(instante->texto(), QStringLiteral("([FechaHora] = ?)"));

    // The host's OR stays inside its parentheses.
    FiltroGrilla f = CondicionTexto(QStringLiteral("[A]"), QStringLiteral("x"));
    // AND binds tighter than OR: without the parentheses, rows with T = 1 would be listed whatever
    // the text filter says.
    EXPECT_EQ(ArmarWhere(QStringLiteral("T = 1 OR T = 2"), f),
              QStringLiteral(" WHERE (T = 1 OR T = 2) AND (CONVERT(NVARCHAR(4000),[A]) LIKE ? ESCAPE '\\')"));
    // With neither condition nor filter there is no WHERE at all, so the result can be appended as
    // it is.
    EXPECT_EQ(ArmarWhere(QString(), FiltroGrilla{}), QString());
}

// Request shared by the page tests: second page of 2000 rows, with a host condition, a text filter
// and an order. FechaHora is selected as text under its own name, which makes the sort worth
// checking.
PedidoPagina pedidoRecepcion()
{
    PedidoPagina p;
    p.listaSelect = QStringLiteral("[ID], CONVERT(NVARCHAR,[FechaHora],103) AS [FechaHora], [IDArticulo], "
                                   "CONVERT(Decimal(14,2),[PrecioProv]) AS [PrecioProv]");
    p.tabla = QStringLiteral("Vt_CambiosPreciosProv");
    p.condicionHost = QStringLiteral("Transmision = 2");
    p.filtro = CondicionTexto(QStringLiteral("[DESCRIPCION]"), QStringLiteral("Articulo 1"));
    p.orderBy = QStringLiteral(" ORDER BY FechaHora DESC ");
    // [FechaHora] is already in the main order, so the statement must leave it out of the
    // tie-breakers. The others give rows with the same stamp a fixed order, without which they
    // could repeat or vanish between pages.
    p.desempate = {QStringLiteral("[IDArticulo]"), QStringLiteral("[ID]"), QStringLiteral("[FechaHora]")};
    p.tamPagina = 2000;
    p.pagina = 2;
    return p;
}

TEST(SentenciaPaginaTest, SqlServerPageStatementIsPinned)
{
    const auto s = ArmarSentenciaPagina(pedidoRecepcion(), DialectoPagina::SqlServer);
    // The order is qualified with Paginacion to sort by the stored date. The bare name would mean
    // the converted text, where 01/04 comes before 02/03. Page 2 skips (2 - 1) * 2000 rows.
    EXPECT_EQ(
        s.texto(),
        QStringLiteral(
            "SELECT [ID], CONVERT(NVARCHAR,[FechaHora],103) AS [FechaHora], [IDArticulo], "
            "CONVERT(Decimal(14,2),[PrecioProv]) AS [PrecioProv] FROM (SELECT * FROM Vt_CambiosPreciosProv "
            "WHERE (Transmision = 2) AND (CONVERT(NVARCHAR(4000),[DESCRIPCION]) LIKE ? ESCAPE '\\')) AS "
            "Paginacion ORDER BY Paginacion.[FechaHora] DESC, Paginacion.[IDArticulo], Paginacion.[ID] "
            "OFFSET 2000 ROWS FETCH NEXT 2000 ROWS ONLY"));
    EXPECT_EQ(ArmarSentenciaPagina(pedidoRecepcion(), DialectoPagina::Sqlite).cola,
              QStringLiteral(" LIMIT 2000 OFFSET 2000"));
    EXPECT_EQ(SentenciaConteo(QStringLiteral("T"), QStringLiteral("a = 1 OR b = 2"), FiltroGrilla{}),
              QStringLiteral("SELECT COUNT(*) FROM T WHERE (a = 1 OR b = 2)"));
}

TEST(SentenciaPaginaTest, ThePinnedStatementRunsTranslatedOnSqlite)
{
    TestDatabase base;
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('A1', 'Articulo 1')"));
    for (int i = 0; i < 5; ++i) {
        base.exec(QStringLiteral(
                      "INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                      "PrecioProvAnt, Transmision) VALUES ('A', '2026-03-0%1 10:00:00', 'A1', 1.5, 1, 2)")
                      .arg(i + 1));
    }
    // Five rows dated 1 to 5 March, newest first in pages of two: page 1 holds the 5th and 4th,
    // page 2 the 3rd and 2nd.
    PedidoPagina p = pedidoRecepcion();
    p.tamPagina = 2;
    const auto s = ArmarSentenciaPagina(p, DialectoPagina::Sqlite);
    const auto t = ado::translateSqlServerToSqlite(s.cuerpo);
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    // The tail and the parameters belong to one statement, so the translation must not split the
    // body into several.
    ASSERT_EQ(t.steps.size(), 1u);
    const auto r = base.connection().executeNative(t.steps[0].sql + s.cola, s.parametros);
    ASSERT_TRUE(r.rows) << base.connection().errors().descriptions().toStdString();
    ASSERT_EQ(r.rows->rows.size(), 2u);
    EXPECT_EQ(r.rows->rows[0][1].toString(), QStringLiteral("03/03/2026"));
    EXPECT_EQ(r.rows->rows[1][1].toString(), QStringLiteral("02/03/2026"));
    EXPECT_EQ(r.rows->rows[0][3].toDouble(), 1.5);
}

TEST(PaginasTest, CountersHoldMoreThan32767Pages)
{
    // A partly filled last page counts as a page: 4001 rows need three, 4000 exactly two.
    EXPECT_EQ(CantidadPaginas(4001, 2000), 3);
    EXPECT_EQ(CantidadPaginas(4000, 2000), 2);
    EXPECT_EQ(CantidadPaginas(0, 2000), 0);
    EXPECT_EQ(CantidadPaginas(100000, 1), 100000);
    PedidoPagina p = pedidoRecepcion();
    p.tamPagina = 1;
    // Beyond the signed 16-bit range; with one row per page the offset is 40000 - 1.
    p.pagina = 40000;
    EXPECT_TRUE(ArmarSentenciaPagina(p, DialectoPagina::SqlServer)
                    .cola.startsWith(QStringLiteral(" OFFSET 39999 ROWS")));
}

TEST(LetraColumnaTest, LettersOfTheFirst52ColumnsAndBeyond)
{
    EXPECT_EQ(LetraColumna(0), QStringLiteral("A"));
    EXPECT_EQ(LetraColumna(25), QStringLiteral("Z"));
    EXPECT_EQ(LetraColumna(26), QStringLiteral("AA"));
    EXPECT_EQ(LetraColumna(51), QStringLiteral("AZ"));
    // Indexes start at 0, and this function stops after AZ with an empty string. LetrasColumnaHoja
    // carries on to XFD, the last column of an xlsx sheet.
    EXPECT_EQ(LetraColumna(52), QString());
    EXPECT_EQ(LetrasColumnaHoja(52), QStringLiteral("BA"));
    EXPECT_EQ(LetrasColumnaHoja(16383), QStringLiteral("XFD"));
}

} // namespace
} // namespace corvina::test
