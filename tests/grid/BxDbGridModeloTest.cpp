/*
 * Exercises the paged database grid model from outside: a statement is loaded, then filtered,
 * sorted, paged or painted, and the resulting page is read back as shown texts and cell
 * backgrounds. Tests on the fixture share its database and the process-wide connection, and
 * normally start with abrir, which sets the properties before loading. The tests of stored
 * properties and of the final totals row use models of their own and load no statement. Dialogs
 * are scripted, so an expected message or input must be queued before the call that opens it.
 */
#include "grid/BxDbGridModelo.h"
#include "grid/HistorialPrecios.h"

#include "grid/GrillaFixture.h"
#include "platform/system/AppInfo.h"

#include <QDate>
#include <QSet>

namespace corvina::test {
namespace {

// Selects the whole history, 3000 rows in these tests. FechaHora has ties and IDArticulo, the key
// abrir sets, repeats for every change of an article, so neither gives a unique row order by
// itself.
const QString kRecepciones =
    QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision >= 1 ORDER BY FechaHora DESC");

class BxDbGridModeloTest : public GrillaFixture {
protected:
    // Columnas, PrimaryKey and PageSize are overwritten on every call, so a value a test gave them
    // earlier is lost; a property not named here, such as pCamposTotalizar, keeps what the test
    // set. A test may call this again to load another statement into the same model.
    void abrir(const QString& sql, qint64 tamPagina = 700, bool columnas = false)
    {
        m_grilla.pColorIntercalado = true;
        m_grilla.Columnas = columnas;
        m_grilla.PrimaryKey = QStringLiteral("IDArticulo");
        m_grilla.PageSize = tamPagina;
        m_grilla.setSql(sql);
        m_grilla.LoadBxDBGrid();
    }
    int columna(const QString& titulo) const
    {
        // A title that is not found comes back as the number of columns, for example 6 on a page
        // of six, one past the last index. Hence the strict bound below.
        const int c = m_grilla.IndexColGrid(titulo);
        EXPECT_LT(c, m_grilla.pagina().columnas()) << titulo.toStdString();
        return c;
    }
    QStringList valores(const QString& titulo) const
    {
        QStringList v;
        // Reads the loaded page only, and as displayed: dates are already formatted and char
        // columns may still carry their padding.
        const int c = columna(titulo);
        for (const auto& fila : m_grilla.pagina().filas)
            v << fila[c].texto;
        return v;
    }
    // Every row of every page, walking with "Página Siguiente".
    QStringList todasLasPaginas(const QString& titulo)
    {
        QStringList v;
        m_grilla.cmdPrimero();
        // The page is read before the end is tested, so a single page is read once and the last
        // one is not missed. The grid is left on the last page; a caller that goes on with the
        // first must call cmdPrimero.
        for (;;) {
            v << valores(titulo);
            if (m_grilla.PaginaActual >= m_grilla.UltimaPagina)
                break;
            m_grilla.cmdSiguiente();
        }
        return v;
    }

    // The test framework builds a new fixture object for each test, so filters, order and page
    // never carry over from one test to the next.
    BxDbGridModelo m_grilla;
};

TEST_F(BxDbGridModeloTest, PagesWalkEveryRowExactlyOnceWhenTheKeyRepeats)
{
    abrir(kRecepciones);
    EXPECT_EQ(m_grilla.totalRegistros(), kFilasHistoria);
    // 3000 rows at 700 a page make four full pages and a fifth of 200.
    EXPECT_EQ(m_grilla.UltimaPagina, 5);
    EXPECT_EQ(m_grilla.textoPaginas(), QStringLiteral(" Página 1 de 5"));
    const QStringList ids = todasLasPaginas(QStringLiteral("ID"));
    EXPECT_EQ(ids.size(), kFilasHistoria);
    // The size alone would not notice one row shown twice and another skipped, since the total
    // would still be 3000; distinct IDs rule that out.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), kFilasHistoria);
}

TEST_F(BxDbGridModeloTest, PagesFollowTheDateNotItsText)
{
    abrir(kRecepciones);
    const QStringList fechas = todasLasPaginas(QStringLiteral("FechaHora"));
    ASSERT_EQ(fechas.size(), kFilasHistoria);
    // Shown as dd/mm/yyyy; newest first over six weeks (March sorts after April as text).
    EXPECT_EQ(fechas.first(), QStringLiteral("12/04/2026"));
    for (int i = 1; i < fechas.size(); ++i) {
        const QDate antes = QDate::fromString(fechas[i - 1], QStringLiteral("dd/MM/yyyy"));
        const QDate ahora = QDate::fromString(fechas[i], QStringLiteral("dd/MM/yyyy"));
        // Equal neighbours are allowed because the shown text drops the time of day, and many rows
        // fall on one date.
        ASSERT_GE(antes, ahora) << "fila " << i;
    }
}

TEST_F(BxDbGridModeloTest, RowsAreNumberedAcrossPagesAndEveryOtherRowIsBanded)
{
    abrir(kRecepciones);
    m_grilla.CargarPagina(3);
    const auto& filas = m_grilla.pagina().filas;
    ASSERT_EQ(filas.size(), 700u);
    // Page 3 starts after two pages of 700, so its first row is number 1401. Column 0 holds these
    // numbers, which is why the banding is checked on column 1.
    EXPECT_EQ(filas[0][0].texto, QStringLiteral("1401"));
    EXPECT_FALSE(filas[0][1].fondo.has_value());
    EXPECT_TRUE(filas[1][1].fondo.has_value());
    // This text counts the rows of the current page, not the 3000 of the whole statement.
    EXPECT_EQ(m_grilla.textoTotal(), QStringLiteral("Total Reg: 700"));
    m_grilla.CargarPagina(9); // beyond the last page: nothing changes
    EXPECT_EQ(m_grilla.PaginaActual, 3);
    m_grilla.cmdUltimo();
    EXPECT_EQ(m_grilla.pagina().cantidadFilas(), 200);
}

TEST_F(BxDbGridModeloTest, FiltersNarrowRecountAndRefreshShowsEverythingAgain)
{
    abrir(kRecepciones);
    const auto campos = m_grilla.camposFiltro();
    ASSERT_EQ(campos.first(), QStringLiteral("Todos"));
    const int descripcion = static_cast<int>(campos.indexOf(QStringLiteral("DESCRIPCION")));
    ASSERT_GT(descripcion, 0);

    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("Articulo 7"), descripcion));
    // "Articulo 7" matches articles 7 and 70..: only 7 exists below 40, 75 rows.
    EXPECT_EQ(m_grilla.totalRegistros(), kFilasHistoria / kArticulos);
    EXPECT_EQ(m_grilla.UltimaPagina, 1);

    // A second condition joins the first; "Todos" searches every shown column.
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("P1"), 0));
    // The count stays at 75 because each row of article 7 also holds "P1" in some shown column.
    // The next condition asks for article 8 as well, which no row of article 7 can meet, so it
    // falls to 0.
    EXPECT_EQ(m_grilla.totalRegistros(), kFilasHistoria / kArticulos);
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("Articulo 8"), descripcion));
    EXPECT_EQ(m_grilla.totalRegistros(), 0);

    m_grilla.Actualizar();
    EXPECT_EQ(m_grilla.totalRegistros(), kFilasHistoria);
    EXPECT_TRUE(m_grilla.filtro().vacio());
}

TEST_F(BxDbGridModeloTest, SearchTextWithQuotesAndWildcardsIsTakenLiterally)
{
    abrir(kRecepciones);
    const int descripcion = static_cast<int>(m_grilla.camposFiltro().indexOf(QStringLiteral("DESCRIPCION")));
    // Taken as patterns, "%" and "_" would match any description and the bracketed set would match
    // "Articulo"; the quotes would end the SQL text early. As literals none of them occurs, so
    // each must find 0 rows.
    for (const QString& texto : {QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("x' OR '1'='1"),
                                 QStringLiteral("[A-Z]rticulo")}) {
        // Conditions accumulate, so without this reset the first text's 0 rows would make the
        // later checks pass whatever they matched.
        m_grilla.Actualizar();
        ASSERT_TRUE(m_grilla.AplicarBusqueda(texto, descripcion));
        EXPECT_EQ(m_grilla.totalRegistros(), 0) << texto.toStdString();
        // A statement that failed could also leave 0 rows; the empty error list shows that the
        // search really ran.
        EXPECT_TRUE(gDB().gCnn.errors().empty()) << gDB().gCnn.errors().descriptions().toStdString();
    }
}

TEST_F(BxDbGridModeloTest, AFilterThatMatchesNothingShowsAnEmptyPageNotTheUnfilteredOne)
{
    abrir(kRecepciones);
    const int descripcion = static_cast<int>(m_grilla.camposFiltro().indexOf(QStringLiteral("DESCRIPCION")));
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("no existe"), descripcion));
    EXPECT_EQ(m_grilla.pagina().cantidadFilas(), 0);
    EXPECT_GT(m_grilla.pagina().columnas(), 5); // the headers stay
    EXPECT_FALSE(m_grilla.filtro().vacio());
    // No rows still count as one page, so the text never reads "1 de 0".
    EXPECT_EQ(m_grilla.textoPaginas(), QStringLiteral(" Página 1 de 1"));
    EXPECT_FALSE(m_grilla.aviso().isEmpty());
}

TEST_F(BxDbGridModeloTest, AHostConditionWithOrKeepsTheFilterOverBothBranches)
{
    abrir(QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = 1 OR Transmision = 3"));
    EXPECT_EQ(m_grilla.totalRegistros(), 2000);
    const int descripcion = static_cast<int>(m_grilla.camposFiltro().indexOf(QStringLiteral("DESCRIPCION")));
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("Articulo 7"), descripcion));
    // The 2000 rows are spread over 40 articles, 50 each. AND binds tighter than OR, so a filter
    // added without parentheses would apply to the second branch alone and let every row of the
    // first through.
    EXPECT_EQ(m_grilla.totalRegistros(), 50);
    for (const auto& d : valores(QStringLiteral("DESCRIPCION")))
        EXPECT_EQ(d, QStringLiteral("Articulo 7"));
}

TEST_F(BxDbGridModeloTest, ADateSearchRefusesTextThatIsNoDateAndMatchesTheWholeDay)
{
    abrir(kRecepciones);
    const int fecha = static_cast<int>(m_grilla.camposFiltro().indexOf(QStringLiteral("FechaHora")));
    ASSERT_GT(fecha, 0);
    dialogos->expectMessage(AnswerOK, QStringLiteral("Debe Ingresar un Formato de Fecha Válido."));
    // February has no day 31, so the search is refused before any condition is stored and the
    // filter stays empty.
    EXPECT_FALSE(m_grilla.AplicarBusqueda(QStringLiteral("31/02/2026"), fecha));
    EXPECT_TRUE(m_grilla.filtro().vacio());

    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("02/03/2026"), fecha));
    // 2 March: minute stamps from 08:00 + 61 min steps, three rows each.
    EXPECT_GT(m_grilla.totalRegistros(), 0);
    for (const auto& d : valores(QStringLiteral("FechaHora")))
        EXPECT_EQ(d, QStringLiteral("02/03/2026"));
}

TEST_F(BxDbGridModeloTest, AnEmptySearchBoxAsksForTheText)
{
    abrir(kRecepciones);
    const int descripcion = static_cast<int>(m_grilla.camposFiltro().indexOf(QStringLiteral("DESCRIPCION")));
    // The box's own prompt text counts as empty, so the model asks for the text and then searches
    // for the answer, "Articulo 12".
    dialogos->expectInput(QStringLiteral("Articulo 12"), QStringLiteral("Campo seleccionado: DESCRIPCION"));
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("Ingrese el texto a buscar..."), descripcion));
    EXPECT_EQ(m_grilla.totalRegistros(), kFilasHistoria / kArticulos);
    // No text is given this time. The call still returns true, but it adds no condition: the one
    // from "Articulo 12" remains alone.
    dialogos->expectInput(std::nullopt);
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QString(), descripcion));
    EXPECT_EQ(m_grilla.filtro().condiciones.size(), 1);
}

TEST_F(BxDbGridModeloTest, SearchInThePageMarksMatchingCells)
{
    abrir(kRecepciones);
    // With Find at 1 the search colours cells of the loaded page instead of filtering, so the
    // filter is still empty at the end.
    m_grilla.Find = 1;
    const int descripcion = static_cast<int>(m_grilla.camposFiltro().indexOf(QStringLiteral("DESCRIPCION")));
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("articulo 3"), descripcion));
    const int c = columna(QStringLiteral("DESCRIPCION"));
    int marcadas = 0;
    for (const auto& fila : m_grilla.pagina().filas) {
        const bool coincide = fila[c].texto.startsWith(QStringLiteral("Articulo 3"));
        // Checks both directions: every matching cell has the colour and no other cell does. The
        // search text is in lower case, so matching ignores case, and "Articulo 3" also covers 30
        // to 39.
        EXPECT_EQ(fila[c].fondo == std::optional<quint32>(0xC0E8E8), coincide);
        marcadas += coincide;
    }
    EXPECT_GT(marcadas, 0);
    EXPECT_TRUE(m_grilla.filtro().vacio());
}

TEST_F(BxDbGridModeloTest, SortingByAHeaderOrdersEveryPageAndSeveralColumnsAccumulate)
{
    abrir(kRecepciones);
    const int articulo = columna(QStringLiteral("IDArticulo"));
    // The first argument is the direction: 1 ascending, 2 descending, and 0, used at the end,
    // returns to the statement's own ORDER BY. This first call replaces the FechaHora order
    // instead of adding to it.
    m_grilla.Ordenar(1, articulo);
    EXPECT_EQ(m_grilla.OrderBy, QStringLiteral(" Order by [IDArticulo] Asc "));
    EXPECT_EQ(m_grilla.pagina().fondoEncabezado.at(articulo), 0xD9F6D2u);
    // Another current cell does not change the order of the next pages.
    m_grilla.columnaActual = columna(QStringLiteral("DESCRIPCION"));
    QStringList todos = todasLasPaginas(QStringLiteral("IDArticulo"));
    QStringList ordenados = todos;
    // The expected order is that of text, not of article numbers: ART10 comes before ART2. The
    // padding does not disturb it, since a blank sorts before any digit and ART1 still precedes
    // ART10.
    std::sort(ordenados.begin(), ordenados.end());
    EXPECT_EQ(todos, ordenados);

    m_grilla.cmdPrimero();
    // Set before the second Ordenar, which then puts the date after IDArticulo instead of taking
    // its place.
    m_grilla.Order = 2;
    const int fecha = columna(QStringLiteral("FechaHora"));
    m_grilla.Ordenar(2, fecha);
    EXPECT_EQ(m_grilla.OrderBy, QStringLiteral(" Order by [IDArticulo] Asc , [FechaHora] Desc "));
    const QStringList fechas = valores(QStringLiteral("FechaHora"));
    // Article ART1's newest change first.
    // IDArticulo is char(25): the database returns it padded, as the server does.
    EXPECT_EQ(valores(QStringLiteral("IDArticulo")).first().trimmed(), QStringLiteral("ART1"));
    EXPECT_EQ(fechas.first(), QStringLiteral("12/04/2026"));

    m_grilla.Ordenar(0, fecha);
    EXPECT_EQ(m_grilla.OrderBy.trimmed(), QStringLiteral("ORDER BY FechaHora DESC"));
}

TEST_F(BxDbGridModeloTest, ConnectionStringPropertyLeavesTheOpenConnectionAlone)
{
    m_grilla.pConnString = QStringLiteral("Provider=SQLite;Data Source=otra.db");
    m_grilla.setConString(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/x.db"));
    EXPECT_TRUE(gDB().gCnn.isOpen());
    EXPECT_EQ(gDB().gCnn.connectionString(), m_base.connectionString());
    // The value given to setConString is not kept either: ConString still returns what pConnString
    // holds.
    EXPECT_EQ(m_grilla.ConString(), QStringLiteral("Provider=SQLite;Data Source=otra.db"));
}

TEST_F(BxDbGridModeloTest, PageSizeIsKeptWithinItsLimits)
{
    abrir(kRecepciones);
    struct Caso {
        QString texto;
        qint64 tam;
        QString mensaje;
    };
    // An empty text counts as 0 and is raised to 1 with the same message; 5000 is cut to 2000; 1.5
    // is rounded to 2 without a message. The page count must follow each time: 300 rows a page
    // give 10 pages, 2000 give 2.
    const Caso casos[] = {{QStringLiteral("0"), 1, QStringLiteral("menor a 1")},
                          {QString(), 1, QStringLiteral("menor a 1")},
                          {QStringLiteral("5000"), 2000, QStringLiteral("superar los 2000")},
                          {QStringLiteral("300"), 300, QString()},
                          {QStringLiteral("1.5"), 2, QString()}};
    for (const auto& c : casos) {
        if (!c.mensaje.isEmpty())
            dialogos->expectMessage(AnswerOK, c.mensaje);
        m_grilla.fijarTamPaginaTexto(c.texto);
        EXPECT_EQ(m_grilla.PageSize, c.tam) << c.texto.toStdString();
        EXPECT_EQ(m_grilla.UltimaPagina, CantidadPaginas(kFilasHistoria, c.tam));
    }
}

TEST_F(BxDbGridModeloTest, ASavedColumnChoiceIsRestoredAndKeyedWithoutSecrets)
{
    // The command line is process-wide, so the test clears it again at its end. The password and
    // database name are put here to check that neither reaches the key of the saved choice.
    AppInfo::setCommandLine(QStringLiteral("@Server=srv;@DbName=base;@Password=secreto;@Menu=7"));
    abrir(kRecepciones, 700, true);
    // The view has a column "ID": the key is still offered last, after every real column.
    EXPECT_TRUE(m_grilla.camposOfrecidos().endsWith(QStringLiteral("[FhUltimoCosto]|IDArticulo|")))
        << m_grilla.camposOfrecidos().toStdString();
    // The chooser's answer: Codigo and FechaHora ticked.
    m_grilla.AplicarEleccion(QStringLiteral("[CODIGOARTPROVEEDOR], [FechaHora], [IDArticulo]"),
                             QStringLiteral("1|2|"), QString());
    // A ticked date is selected as text in style 103, dd/mm/yyyy, under its own name, so its
    // header and lookups by title still work.
    EXPECT_EQ(
        m_grilla.CamposSel,
        QStringLiteral("[CODIGOARTPROVEEDOR], CONVERT(NVARCHAR,[FechaHora],103) AS [FechaHora], IDArticulo"));
    EXPECT_EQ(m_grilla.pagina().encabezados,
              QStringList({QString(), QStringLiteral("CODIGOARTPROVEEDOR"), QStringLiteral("FechaHora"),
                           QStringLiteral("IDArticulo")}));
    // The choice is stored with its commas turned into "|" and its blanks removed, so the CONVERT
    // call is itself cut by two bars. Reading it back has to rejoin those parts, which the second
    // model below checks.
    EXPECT_EQ(m_base.count(QStringLiteral("TA_CONFIG_FORM"),
                           QStringLiteral(
                               "VALOR = '[CODIGOARTPROVEEDOR]|CONVERT(NVARCHAR|[FechaHora]|103)AS[FechaHora]|"
                               "IDArticulo' AND NOMBRE = '@BXDBGRID'")),
              1);
    EXPECT_EQ(m_base.count(QStringLiteral("TA_CONFIG_FORM"), QStringLiteral("FORMULARIO LIKE '%secreto%' OR "
                                                                            "FORMULARIO LIKE '%base%'")),
              0);

    BxDbGridModelo otra;
    otra.Columnas = true;
    otra.PrimaryKey = QStringLiteral("IDArticulo");
    otra.PageSize = 700;
    otra.setSql(kRecepciones);
    otra.LoadBxDBGrid();
    // The three chosen columns plus the row number column in front. This model never had
    // AplicarEleccion called, so the choice can only come from the database.
    EXPECT_EQ(otra.pagina().columnas(), 4);
    EXPECT_EQ(otra.pagina().encabezados.at(1), QStringLiteral("CODIGOARTPROVEEDOR"));
    EXPECT_EQ(otra.totalRegistros(), kFilasHistoria);
    AppInfo::setCommandLine(QString());
}

TEST_F(BxDbGridModeloTest, ASavedColumnThatNoLongerExistsFallsBackToEveryColumn)
{
    abrir(kRecepciones, 700, true);
    // Taken while no choice is stored, so this is the full number of columns that the fallback
    // must give back.
    const int todas = m_grilla.pagina().columnas();
    m_base.exec(
        QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,DATAFIELD,"
                       "VALOR) VALUES ('%1','%2','@BxDbGrid','@BXDBGRID','CamposSel','@BxDbGrid',"
                       "'[Desaparecida]|[FechaHora]|IDArticulo')")
            .arg(m_grilla.claveFormulario(), m_grilla.claveUsuario()));
    BxDbGridModelo otra;
    otra.Columnas = true;
    otra.PrimaryKey = QStringLiteral("IDArticulo");
    otra.PageSize = 700;
    otra.setSql(kRecepciones);
    otra.LoadBxDBGrid();
    // One missing column discards the whole stored choice, although FechaHora and IDArticulo still
    // exist.
    EXPECT_TRUE(otra.CamposSel.isEmpty());
    EXPECT_EQ(otra.pagina().columnas(), todas);
    EXPECT_EQ(otra.pagina().cantidadFilas(), 700);
}

TEST_F(BxDbGridModeloTest, TotalsRowAddsTheShownAmounts)
{
    // Set before loading, because the totals row is already on the page when abrir returns.
    m_grilla.pCamposTotalizar = QStringLiteral("PrecioProv");
    abrir(QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = 1 ORDER BY ID"), 10);
    const auto& filas = m_grilla.pagina().filas;
    // Ten data rows and the totals row after them. The amounts run from 100 to 109, so the total
    // is 1000 + 45 = 1045.
    ASSERT_EQ(filas.size(), 11u);
    const int c = columna(QStringLiteral("PrecioProv"));
    // 100 + 0 .. 100 + 9
    EXPECT_EQ(filas.back()[c].texto.trimmed(), QStringLiteral("1.045,00"));
    EXPECT_EQ(filas.back()[c].fondo, std::optional<quint32>(0xFFFF00));
    EXPECT_EQ(filas.front()[c].texto, QStringLiteral("         100,00"));
}

TEST_F(BxDbGridModeloTest, TheHistoryViewsOfADayAndOfASupplierShowOnlyTheirRows)
{
    // The whole text must be a date: a valid one followed by anything else gives no value, so no
    // statement is built from it.
    EXPECT_FALSE(LeerFechaBuscada(QStringLiteral("02/03/2026' OR 1=1 --")));
    EXPECT_FALSE(LeerFechaBuscada(QStringLiteral("mañana")));
    const auto dia = LeerFechaBuscada(QStringLiteral("02/03/2026"));
    ASSERT_TRUE(dia);
    abrir(SentenciaCambiosDia(*dia));
    const qint64 delDia = m_grilla.totalRegistros();
    EXPECT_GT(delDia, 0);
    for (const auto& f : valores(QStringLiteral("FechaHora")))
        EXPECT_EQ(f, QStringLiteral("02/03/2026"));
    // The blanks around the account are ignored; otherwise this would find no rows.
    abrir(SentenciaCambiosDiaProveedor(*dia, QStringLiteral(" P1 ")));
    const qint64 delProveedor = m_grilla.totalRegistros();
    EXPECT_GT(delProveedor, 0);
    EXPECT_LT(delProveedor, delDia);
    for (const auto& c : valores(QStringLiteral("cuentaproveedor")))
        EXPECT_EQ(c, QStringLiteral("P1"));
    // Half the supplier's articles stored right-aligned, as the family's other programs store
    // an account: their changes are still the supplier's.
    m_base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET CUENTAPROVEEDOR = '             P1' "
                               "WHERE CUENTAPROVEEDOR = 'P1' AND IDARTICULO IN ('ART1', 'ART5', 'ART9')"));
    abrir(SentenciaCambiosDiaProveedor(*dia, QStringLiteral("P1")));
    EXPECT_EQ(m_grilla.totalRegistros(), delProveedor);
    // The quotes stay part of the account looked for, and no supplier has that account, so the
    // result is empty instead of every row of the day.
    abrir(SentenciaCambiosDiaProveedor(*dia, QStringLiteral("P1') OR ('1'='1")));
    EXPECT_EQ(m_grilla.totalRegistros(), 0);
    abrir(SentenciaCambiosRecepcion(2));
    EXPECT_EQ(m_grilla.totalRegistros(), 1000);
}

TEST_F(BxDbGridModeloTest, KeysAtThePageEdgesChangePagesAndAHostMayStopThem)
{
    abrir(kRecepciones);
    // The model and its listeners receive the key by reference and may change it, so tecla is set
    // again before each press. The codes are 40 for Down, 38 for Up and 34 for Page Down; the last
    // argument is the row, counted from 1.
    int shift = 0;
    int tecla = 40;
    m_grilla.teclaGrilla(tecla, shift, 700); // first Down on the last row only counts
    EXPECT_EQ(m_grilla.PaginaActual, 1);
    tecla = 38;
    m_grilla.teclaGrilla(tecla, shift, 700); // an Up in between restarts the count
    tecla = 40;
    m_grilla.teclaGrilla(tecla, shift, 700);
    EXPECT_EQ(m_grilla.PaginaActual, 1);
    // Second Down in a row on row 700, so the page changes. The same rule holds upwards: two Ups
    // on row 1 go back a page.
    tecla = 40;
    m_grilla.teclaGrilla(tecla, shift, 700);
    EXPECT_EQ(m_grilla.PaginaActual, 2);
    for (int i = 0; i < 2; ++i) {
        tecla = 38;
        m_grilla.teclaGrilla(tecla, shift, 1);
    }
    EXPECT_EQ(m_grilla.PaginaActual, 1);

    // The listener runs inside teclaGrilla, before the model acts on the key. Setting the code to
    // 0 cancels it, so Page Down leaves page 1 in place until the listener is disconnected.
    const auto conexion = QObject::connect(&m_grilla, &BxDbGridModelo::GrillaKeyDown, [](int& codigo, int&) {
        if (codigo == 34)
            codigo = 0;
    });
    tecla = 34;
    m_grilla.teclaGrilla(tecla, shift, 5);
    EXPECT_EQ(m_grilla.PaginaActual, 1);
    QObject::disconnect(conexion);
    tecla = 34;
    m_grilla.teclaGrilla(tecla, shift, 5);
    EXPECT_EQ(m_grilla.PaginaActual, 2);
}

TEST_F(BxDbGridModeloTest, EnteredCellsAndMarkedRowsArePainted)
{
    abrir(kRecepciones);
    // Rows are counted from 1 here and in MarcarFila, but from 0 in filas, so row 1 is filas[0].
    // The column index is the same in both.
    m_grilla.entrarCelda(1, 2); // pPintaFilaSel off: nothing
    EXPECT_FALSE(m_grilla.pagina().filas[0][2].negrita);
    m_grilla.pPintaFilaSel = true;
    m_grilla.entrarCelda(1, 2);
    EXPECT_TRUE(m_grilla.pagina().filas[0][2].negrita);
    EXPECT_EQ(m_grilla.pagina().filas[0][2].fondo, std::optional<quint32>(0x00FFFF));
    m_grilla.salirCelda(1, 2);
    EXPECT_EQ(m_grilla.pagina().filas[0][2].fondo, std::optional<quint32>(0xFFFFFF));
    m_grilla.MarcarFila(3);
    // Marking a row skips its number column and colours from column 1 on.
    EXPECT_FALSE(m_grilla.pagina().filas[2][0].fondo.has_value());
    EXPECT_EQ(m_grilla.pagina().filas[2][1].fondo, std::optional<quint32>(0xC0C0C0));
    m_grilla.DesmarcarFila(3);
    // Unmarking paints white; it does not clear the background. Row 3 had none when loaded, as it
    // is not a banded row, and now has an explicit one.
    EXPECT_EQ(m_grilla.pagina().filas[2][1].fondo, std::optional<quint32>(0xFFFFFF));
}

TEST(PropiedadesGrillaTest, StoredPropertiesReadBackWithTheirDefaults)
{
    BxDbGridModelo g;
    g.leerPropiedades({});
    EXPECT_EQ(g.PageSize, 5);
    EXPECT_FALSE(g.Columnas);
    EXPECT_TRUE(g.AnchoColFijo);
    EXPECT_EQ(g.PrimaryKey, QStringLiteral("ID"));
    EXPECT_EQ(g.Find, 2);
    EXPECT_EQ(g.FormatDate, 103);

    BxDbGridModelo planilla;
    // The limit of 2000 belongs to the text typed by the user: a size set directly is saved and
    // read back as 4000.
    planilla.PageSize = 4000;
    planilla.Order = 2;
    const QVariantMap bolsa = planilla.propiedadesGuardadas();
    EXPECT_FALSE(bolsa.contains(QStringLiteral("Find")));
    EXPECT_EQ(bolsa.value(QStringLiteral("Order")).toInt(), 2);
    BxDbGridModelo leida;
    leida.leerPropiedades(bolsa);
    EXPECT_EQ(leida.PageSize, 4000);
    EXPECT_EQ(leida.Order, 2);
    // The saving model never touched this property, yet false is read here where the empty set
    // gave true, so the saved set carries the value.
    EXPECT_FALSE(leida.AnchoColFijo);
    // A text that is no number leaves the current 4000 in place instead of going back to 5.
    leida.leerPropiedades({{QStringLiteral("PageSize"), QStringLiteral("no es número")}});
    EXPECT_EQ(leida.PageSize, 4000);
}

TEST_F(BxDbGridModeloTest, AJoinIsShownWholeAndItsFilterAppliesToItsResult)
{
    m_grilla.Columnas = true;
    abrir(QStringLiteral("SELECT H.ID, A.DESCRIPCION AS Descr, H.FechaHora FROM V_AV_AzeciosProvHis H "
                         "JOIN V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo ORDER BY H.ID"),
          700, true);
    // Loading a join switches the column choice off, though it was asked for, and hides sorting.
    // All 3000 rows come on one page despite the page size of 700.
    EXPECT_FALSE(m_grilla.Columnas);
    EXPECT_TRUE(m_grilla.OcultarOrdenar);
    EXPECT_EQ(m_grilla.pagina().cantidadFilas(), kFilasHistoria);
    // "Descr" is an alias that exists only in the join's result, so the condition has to be
    // applied to that result and not to either table.
    const int descr = static_cast<int>(m_grilla.camposFiltro().indexOf(QStringLiteral("Descr")));
    ASSERT_GT(descr, 0);
    ASSERT_TRUE(m_grilla.AplicarBusqueda(QStringLiteral("Articulo 5"), descr));
    EXPECT_EQ(m_grilla.totalRegistros(), kFilasHistoria / kArticulos);
    EXPECT_EQ(m_grilla.pagina().cantidadFilas(), kFilasHistoria / kArticulos);
    m_grilla.Actualizar();
    EXPECT_EQ(m_grilla.pagina().cantidadFilas(), kFilasHistoria);
}

// ---- Final totals row ------------------------------------------------------------------------

PaginaGrilla paginaDebeHaber()
{
    // Built by hand so that the totals can be tested without a database. Column 0 is the row
    // number column with its empty title, and the row needs as many cells as there are titles,
    // six.
    PaginaGrilla p;
    p.encabezados = {QString(),
                     QStringLiteral("Cuenta"),
                     QStringLiteral("Fecha"),
                     QStringLiteral("Debe"),
                     QStringLiteral("Haber"),
                     QStringLiteral("Importe")};
    std::vector<CeldaGrilla> fila(6);
    fila[3].texto = QStringLiteral("1500");
    fila[4].texto = QStringLiteral("400");
    p.filas.push_back(fila);
    return p;
}

TEST(TotalizadorFinalTest, CombinesTheLastRowInColumnOrderWithTheLegendBeside)
{
    ScopedScriptedDialogs dialogos;
    // The amounts are combined in the order of the grid's columns, not of the list: both lists
    // give 1500 - 400 = 1100, where list order would give -1100 for the second.
    for (const QString& lista : {QStringLiteral("Debe,Haber"), QStringLiteral("Haber,Debe")}) {
        BxDbGridModelo g;
        g.pagina() = paginaDebeHaber();
        g.gCamposSum = lista;
        g.gOperacion = QStringLiteral("-");
        g.gColumnaTotalF = QStringLiteral("Importe");
        g.TotalizadorFinal();
        ASSERT_EQ(g.pagina().cantidadFilas(), 2);
        const auto& total = g.pagina().filas.back();
        EXPECT_EQ(total[5].texto, QStringLiteral("1100"));
        // The legend goes in the cell left of the total. For a total in column 1 that would be the
        // row number column, so it goes to the right, in column 2, as the last check shows.
        EXPECT_EQ(total[4].texto, QStringLiteral("Saldo"));
        EXPECT_EQ(total[5].fondo, std::optional<quint32>(0x00FFFF));
    }
    BxDbGridModelo g;
    g.pagina() = paginaDebeHaber();
    EXPECT_EQ(g.IndexColGrid(QStringLiteral("  importe ")), 5);
    EXPECT_EQ(g.IndexColGrid(QStringLiteral("Nada")), 6);
    g.gCamposSum = QStringLiteral("Debe, Haber"); // the blank keeps "Haber" from matching
    g.gColumnaTotalF = QStringLiteral("Cuenta");
    g.TotalizadorFinal();
    EXPECT_EQ(g.pagina().filas.back()[1].texto, QStringLiteral("1500"));
    EXPECT_EQ(g.pagina().filas.back()[2].texto, QStringLiteral("Saldo"));
}

TEST(TotalizadorFinalTest, ADivisionByZeroIsReportedAndNoMatchAddsNoRow)
{
    QTemporaryDir log;
    // The error log path is process-wide. It points into a temporary folder for this test and is
    // reset at the end, before that folder is removed.
    FijarRutaLogAvisoErrorParaPruebas(log.filePath(QStringLiteral("BXERR.LOG")));
    ScopedScriptedDialogs dialogos;
    BxDbGridModelo g;
    g.pagina() = paginaDebeHaber();
    g.pagina().filas[0][4].texto = QStringLiteral("0");
    g.gCamposSum = QStringLiteral("Debe,Haber");
    g.gOperacion = QStringLiteral("/");
    g.gColumnaTotalF = QStringLiteral("Importe");
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("División por cero"));
    g.TotalizadorFinal();
    // After the message is answered with Ignore, the division is skipped and the total keeps the
    // first amount, 1500.
    EXPECT_EQ(g.pagina().filas.back()[5].texto, QStringLiteral("1500"));

    BxDbGridModelo h;
    h.pagina() = paginaDebeHaber();
    h.gCamposSum = QStringLiteral("Nada");
    h.TotalizadorFinal();
    EXPECT_EQ(h.pagina().cantidadFilas(), 1);
    FijarRutaLogAvisoErrorParaPruebas(QString());
}

} // namespace
} // namespace corvina::test
