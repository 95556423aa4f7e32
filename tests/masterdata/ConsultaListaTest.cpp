/*
 * Runs ConsultaLista against a test database and checks what a user of the list would see. A list
 * takes its options and a select statement in public fields, Cargar runs the statement, and the
 * rows are then read with celda or columna. Searching, filtering, sorting, marking and accepting
 * act on that loaded state, so the order of calls within a test matters. Filters rewrite the sql
 * field and load again. Answers to dialogs are queued in dialogos before the call that asks. The
 * last test covers the choice of a maintenance program by table name.
 */
#include "masterdata/ConsultaFixture.h"

namespace corvina::test {
namespace {

// Google Test builds a new fixture for every test, so lista starts with its default options each
// time. Tests that need a second list create their own beside it.
class ListaConsultaTest : public ConsultaTest {
protected:
    // Tests set their options on lista before this call, since some of them, such as the default
    // marks, already show once the rows are loaded.
    void cargar(const QString& sentencia)
    {
        lista.sql = sentencia;
        lista.Cargar();
    }
    // Reads the cells in their present row order, so a comparison checks both which rows are
    // loaded and how they are sorted. The index counts from 0, unlike the result of IndiceColumna.
    QStringList columna(int c) const
    {
        QStringList r;
        for (int i = 0; i < lista.rowCount(); ++i)
            r << lista.celda(i, c);
        return r;
    }
    ConsultaLista lista;
};

// The letter count of a column starts from its field size, which gives 25 for IDARTICULO. Amount
// columns take 12 whatever their declared type, as money and decimal(18,4) both show.
TEST_F(ListaConsultaTest, ColumnsTakeTheFieldSizesWithAmountsAtTwelveLetters)
{
    ajuste(QStringLiteral("NOM_PCLASE1"), QStringLiteral("Lista mayorista"));
    base.exec(QStringLiteral(
        "CREATE TABLE T_ANCHOS (CODIGO varchar(8), LARGO varchar(200), MONTO money, CANT decimal(18,4))"));
    cargar(QStringLiteral("select IDARTICULO, DESCRIPCION, PRECIO1 from V_MA_ARTICULOS order by IDARTICULO"));
    ASSERT_EQ(lista.columnCount(), 3);
    EXPECT_EQ(lista.columnas()[0].letras, 25);
    EXPECT_EQ(lista.columnas()[1].letras, 60);
    EXPECT_EQ(lista.columnas()[2].letras, 12);
    EXPECT_TRUE(lista.columnas()[2].numerico);
    EXPECT_EQ(lista.columnas()[2].titulo, QStringLiteral("Lista mayorista"));
    // PRECIO1 is shown under the name kept in the NOM_PCLASE1 setting, and the lookup goes by that
    // title. The field name therefore gives 0, not found, while the title gives 3 because
    // positions count from 1. Case and outer blanks are ignored.
    EXPECT_EQ(lista.IndiceColumna(QStringLiteral("PRECIO1")), 0);
    EXPECT_EQ(lista.IndiceColumna(QStringLiteral(" lista MAYORISTA ")), 3);
    EXPECT_EQ(lista.tablaConsulta(), QStringLiteral("V_MA_ARTICULOS"));
    EXPECT_EQ(lista.celda(0, 0), QStringLiteral("A001"));

    ConsultaLista otra;
    // @10 adds ten letters to each of the four columns: 8 gives 18 and 12 gives 22. The 200 of
    // LARGO is first held to 60, which gives 70.
    otra.ValoresDefault = QStringLiteral("@10");
    otra.sql = QStringLiteral("select CODIGO, LARGO, MONTO, CANT from T_ANCHOS");
    otra.Cargar();
    ASSERT_EQ(otra.columnCount(), 4);
    EXPECT_EQ(otra.columnas()[0].letras, 18);
    EXPECT_EQ(otra.columnas()[1].letras, 70);
    EXPECT_EQ(otra.columnas()[2].letras, 22);
    EXPECT_EQ(otra.columnas()[3].letras, 22);
}

TEST_F(ListaConsultaTest, StockViewReadsTheWidthsOfTheArticleView)
{
    // One width in twips per column, each closed by a bar and written with a decimal comma, so the
    // second is read back as 2500.5.
    GrabaAnchosConsulta(QStringLiteral("VT_MA_ARTICULOS"), QStringLiteral("1500|2500,5|"));
    // The stock view keeps its widths under the article view's name.
    cargar(QStringLiteral("select IDARTICULO, DESCRIPCION, PRECIO1 from stk_ma_articulos"));
    EXPECT_EQ(lista.tablaConsulta(), QStringLiteral("VT_MA_ARTICULOS"));
    ASSERT_EQ(lista.columnCount(), 3);
    EXPECT_DOUBLE_EQ(lista.columnas()[1].anchoTwips, 2500.5);
}

TEST_F(ListaConsultaTest, WidthLineWithFewerWidthsLeavesTheLastColumnsAlone)
{
    GrabaAnchosConsulta(QStringLiteral("VT_MA_ARTICULOS"), QStringLiteral("1500|2500,5|"));
    cargar(QStringLiteral("select IDARTICULO, DESCRIPCION, PRECIO1 from VT_MA_ARTICULOS"));
    ASSERT_EQ(lista.columnCount(), 3);
    EXPECT_DOUBLE_EQ(lista.columnas()[0].anchoTwips, 1500);
    EXPECT_DOUBLE_EQ(lista.columnas()[1].anchoTwips, 2500.5);
    // -1 stands for a column without a stored width: the line holds two widths for three columns.
    EXPECT_DOUBLE_EQ(lista.columnas()[2].anchoTwips, -1);
    // Stored back only when asked to.
    lista.GrabaAnchosColumnas({100, 200, 300});
    // GrabarCfg is still off, so the call just made has left the stored line as it was.
    EXPECT_EQ(LeerAnchosConsulta(QStringLiteral("VT_MA_ARTICULOS")),
              QStringList{QStringLiteral("1500|2500,5|")});
    lista.GrabarCfg = true;
    // The new widths replace the whole line. 200.5 goes back to the regional form 200,5, and the
    // last width gets its closing bar too.
    lista.GrabaAnchosColumnas({100, 200.5, 300});
    EXPECT_EQ(LeerAnchosConsulta(QStringLiteral("VT_MA_ARTICULOS")),
              QStringList{QStringLiteral("100|200,5|300|")});
}

TEST_F(ListaConsultaTest, TypingSelectsTheFirstRowStartingWithTheText)
{
    cargar(QStringLiteral("select DESCRIPCION, IDARTICULO from VT_MA_ARTICULOS order by DESCRIPCION"));
    // The text is compared with the start of the cell, ignoring case, so CA finds Caja.
    lista.setTextoBusqueda(0, QStringLiteral("CA"));
    EXPECT_EQ(lista.celda(lista.filaActual(), 0), QStringLiteral("Caja grande de carton"));
    // No description starts with zz, and the selection stays on the row found before.
    lista.setTextoBusqueda(0, QStringLiteral("zz"));
    EXPECT_EQ(lista.celda(lista.filaActual(), 0), QStringLiteral("Caja grande de carton"));
    // Keys go to the search text of the column chosen here. They accumulate: A00 and then 4 search
    // for A004, and a backspace takes the last letter off again.
    lista.setIndiceBusqueda(1);
    lista.Teclear(QStringLiteral("A00"));
    lista.Teclear(QStringLiteral("4"));
    EXPECT_EQ(lista.celda(lista.filaActual(), 1), QStringLiteral("A004"));
    lista.Teclear(QStringLiteral("\b"));
    EXPECT_EQ(lista.textoBusqueda(1), QStringLiteral("A00"));
}

TEST_F(ListaConsultaTest, F5FiltersWithAnApostropheAndWildcardsTakenLiterally)
{
    struct Caso {
        bool like;
        const char* texto;
        const char* condicion;
        QStringList filas;
    };
    // With CfgUsaConsultaLIKE the text may stand anywhere and a blank becomes %; without it the
    // cell must start with the text and * becomes %. An apostrophe is doubled, and a typed % or _
    // is put in brackets. Without brackets p_r would match Perno, since _ stands for one
    // character; with them it matches no row.
    const Caso casos[] = {
        {true, "d'angelo 8", "DESCRIPCION like '%d''angelo%8%' ", {QStringLiteral("Tornillo D'Angelo 8mm")}},
        {false, "tor*8", "DESCRIPCION like 'tor%8%' ", {QStringLiteral("Tornillo D'Angelo 8mm")}},
        {true, "50%", "DESCRIPCION like '%50[%]%' ", {QStringLiteral("Perno 50% acero")}},
        {false, "p_r", "DESCRIPCION like 'p[_]r%' ", {}},
    };
    for (const Caso& c : casos) {
        ConsultaLista l;
        l.CfgUsaConsultaLIKE = c.like;
        // The statement already has a where and an order by, so the condition must be joined with
        // "and" between the two. The expected text is compared down to its blanks.
        l.sql = QStringLiteral(
            "select DESCRIPCION, IDARTICULO from VT_MA_ARTICULOS where SUSPENDIDO = 0 order by DESCRIPCION");
        l.Cargar();
        l.setTextoBusqueda(0, QString::fromLatin1(c.texto));
        l.BuscarF5(0);
        EXPECT_EQ(
            l.sql,
            QStringLiteral("select DESCRIPCION, IDARTICULO from VT_MA_ARTICULOS where SUSPENDIDO = 0  and ") +
                QString::fromLatin1(c.condicion) + QStringLiteral("order by DESCRIPCION  "))
            << c.texto;
        QStringList filas;
        for (int i = 0; i < l.rowCount(); ++i)
            filas << l.celda(i, 0);
        EXPECT_EQ(filas, c.filas) << c.texto;
        // A filter uses up its search text, so the next one starts from an empty box.
        EXPECT_EQ(l.textoBusqueda(0), QString());
        // An empty error list shows that the database accepted the rewritten statement. The rows
        // alone could not tell a failed query from one without matches, as in the last case.
        EXPECT_EQ(gDB().gCnn.errors().count(), 0) << gDB().gCnn.errors().descriptions().toStdString();
    }
}

TEST_F(ListaConsultaTest, SuccessiveFiltersAccumulateUntilANewSearch)
{
    cargar(QStringLiteral("select DESCRIPCION, IDARTICULO from VT_MA_ARTICULOS"));
    ASSERT_EQ(lista.rowCount(), 5);
    // There is no where yet, so the first filter adds one and the second joins it with "and". The
    // five codes all start with A00, so the second filter drops nothing and the 4 rows are those
    // with an a in the description.
    lista.setTextoBusqueda(0, QStringLiteral("*a"));
    lista.BuscarF5(0);
    EXPECT_TRUE(lista.sql.contains(QStringLiteral(" where DESCRIPCION like '%a%' ")));
    lista.setTextoBusqueda(1, QStringLiteral("A00"));
    lista.BuscarF5(1);
    EXPECT_TRUE(lista.sql.contains(QStringLiteral(" and IDARTICULO like 'A00%' ")));
    EXPECT_EQ(lista.rowCount(), 4);
    lista.setTextoBusqueda(0, QStringLiteral("*ca"));
    lista.BuscarF5(0);
    EXPECT_EQ(columna(0), QStringList{QStringLiteral("Caja grande de carton")});
    // Drops the accumulated conditions and loads all five rows again.
    lista.NuevaBusqueda();
    EXPECT_EQ(lista.rowCount(), 5);
}

TEST_F(ListaConsultaTest, HeaderClickSortsOneWayThenTheOther)
{
    lista.OrdenarPorLwv = true;
    cargar(QStringLiteral("select DESCRIPCION, IDARTICULO from VT_MA_ARTICULOS"));
    // The statement has no order by, yet Arandela plana, the description of A002, comes before
    // that of A001.
    EXPECT_EQ(columna(0).first(), QStringLiteral("Arandela plana"));
    // Columns are counted from 0 here. The first click on the code column sorts downwards, and the
    // second turns the order round.
    lista.ClickEncabezado(1);
    EXPECT_EQ(columna(1), (QStringList{"A005", "A004", "A003", "A002", "A001"}));
    lista.ClickEncabezado(1);
    EXPECT_EQ(columna(1), (QStringList{"A001", "A002", "A003", "A004", "A005"}));
}

TEST_F(ListaConsultaTest, DateHeaderOrdersFromTheDatabase)
{
    lista.OrdenarPorLwv = true;
    cargar(QStringLiteral("select IDARTICULO, fhalta as FechaAlta from VT_MA_ARTICULOS"));
    // Regional dates start with the day, so as text 02/01/2025 would come before 10/12/2024. A
    // click on a date column therefore leaves the sorting to the database and turns OrdenarPorLwv
    // off.
    lista.ClickEncabezado(1);
    // Ascending by date, not by the text of the regional dates.
    EXPECT_EQ(columna(0), (QStringList{"A004", "A002", "A005", "A001", "A003"}));
    EXPECT_FALSE(lista.OrdenarPorLwv);
    // The sql field stays without the sort clause, so BuscarF5 can still add its condition at the
    // end.
    EXPECT_FALSE(lista.sql.contains(QStringLiteral("order by"), Qt::CaseInsensitive));
    // A later filter still lands in a valid statement.
    lista.setTextoBusqueda(0, QStringLiteral("A00"));
    lista.BuscarF5(0);
    EXPECT_EQ(lista.rowCount(), 5);
    EXPECT_EQ(gDB().gCnn.errors().count(), 0);
}

TEST_F(ListaConsultaTest, AcceptReturnsTheNamedColumnsOfTheSelectedRow)
{
    cargar(QStringLiteral(
        "select IDARTICULO as Codigo, DESCRIPCION as Descripcion from VT_MA_ARTICULOS order by IDARTICULO"));
    // NoExiste is no column of the statement. Accepting still succeeds, and no blank takes its
    // place in the result.
    lista.CmpsDevueltos = {QStringLiteral("Codigo"), QStringLiteral("NoExiste"),
                           QStringLiteral("Descripcion")};
    lista.CampoDevuelto = QStringLiteral("Codigo");
    // Rows count from 0, so this selects A002.
    lista.setFilaActual(1);
    EXPECT_TRUE(lista.Aceptar());
    EXPECT_EQ(*lista.Valores, (QStringList{"A002", "A002", "Arandela plana"}));
    EXPECT_EQ(lista.ValorDevuelto.toString(), QStringLiteral("A002"));

    ConsultaLista sinNada;
    sinNada.sql = lista.sqlInicial();
    sinNada.Cargar();
    sinNada.setFilaActual(0);
    // With no return fields named, accepting gives an empty list of values. Cancelling, below,
    // gives no list at all, so a caller can tell the two apart, and it also clears what an earlier
    // acceptance left.
    sinNada.Aceptar();
    EXPECT_TRUE(sinNada.Valores->isEmpty());
    EXPECT_EQ(sinNada.ValorDevuelto.toString(), QString());

    lista.Cancelar();
    EXPECT_FALSE(lista.Valores.has_value());
    EXPECT_EQ(lista.ValorDevuelto.toString(), QString());
}

TEST_F(ListaConsultaTest, MarksComeFromWholeDefaultValuesAndMarcarInvertsThem)
{
    lista.CheckBoxes = true;
    lista.CampoDevuelto = QStringLiteral("IDARTICULO");
    // Default values are split at the semicolons and compared whole, so the 1 marks nothing
    // although A001 ends in it.
    lista.ValoresDefault = QStringLiteral("A001;A003;1");
    cargar(QStringLiteral("select IDARTICULO, DESCRIPCION from VT_MA_ARTICULOS order by IDARTICULO"));
    std::vector<bool> marcas;
    for (int i = 0; i < lista.rowCount(); ++i)
        marcas.push_back(lista.marcada(i));
    EXPECT_EQ(marcas, (std::vector<bool>{true, false, true, false, false}));
    // Turns each mark round: A001 and A003 lose theirs, and A002, A004 and A005 gain one. In a
    // list with check boxes Aceptar returns one value per marked row.
    lista.MarcarTodos();
    // With the field name empty, Aceptar still returns the codes, and it writes IDARTICULO, the
    // title of the first column, back into CampoDevuelto.
    lista.CampoDevuelto.clear();
    lista.Aceptar();
    EXPECT_EQ(*lista.Valores, (QStringList{"A002", "A004", "A005"}));
    EXPECT_EQ(lista.CampoDevuelto, QStringLiteral("IDARTICULO"));
}

TEST_F(ListaConsultaTest, QuantityKeysEditTheQuantityColumnRegionally)
{
    lista.UsaCantidades = true;
    // The column titled **Cantidad** holds the quantity and starts out empty.
    cargar(
        QStringLiteral("select IDARTICULO, '' as [**Cantidad**] from VT_MA_ARTICULOS order by IDARTICULO"));
    lista.setFilaActual(0);
    dialogos->expectInput(QStringLiteral("2"), QStringLiteral("Ingrese la Cantidad del Articulo..."));
    lista.PedirCantidad();
    // An entered quantity is shown with two decimals and marks its row. Adding one writes the
    // shorter form: 2 becomes 3,0 and 2,5 becomes 3,5.
    EXPECT_EQ(lista.celda(0, 1), QStringLiteral("2,00"));
    EXPECT_TRUE(lista.marcada(0));
    lista.SumarCantidad();
    EXPECT_EQ(lista.celda(0, 1), QStringLiteral("3,0"));
    dialogos->expectInput(QStringLiteral("2,5"));
    lista.PedirCantidad();
    lista.SumarCantidad();
    EXPECT_EQ(lista.celda(0, 1), QStringLiteral("3,5"));
    // An input closed without an answer sets the quantity to 0,00 but leaves the mark. Going up to
    // 1 and back down to 0 is what removes it.
    dialogos->expectInput(std::nullopt);
    lista.PedirCantidad();
    EXPECT_EQ(lista.celda(0, 1), QStringLiteral("0,00"));
    EXPECT_TRUE(lista.marcada(0));
    lista.SumarCantidad();
    lista.RestarCantidad();
    EXPECT_EQ(lista.celda(0, 1), QStringLiteral("0,00"));
    EXPECT_FALSE(lista.marcada(0));

    // With quantities switched off, the key leaves the cell alone.
    lista.UsaCantidades = false;
    lista.SumarCantidad();
    EXPECT_EQ(lista.celda(0, 1), QStringLiteral("0,00"));
}

TEST_F(ListaConsultaTest, ArticleRowsTakeTheColourOfTheirStockLevel)
{
    lista.MuestraStock = QStringLiteral("si");
    lista.StkNivel1 = QStringLiteral("1");
    lista.StkNivel2 = QStringLiteral("2");
    lista.StkNivel3 = QStringLiteral("3");
    lista.StkNivel4 = QStringLiteral("4");
    // Five made-up articles cover the levels. A has stock and no reorder point, level 1; B is
    // above its point, level 2; C is below it, level 3; D equals its point and E has neither, both
    // level 4. The amounts have to be compared as numbers: as text, the 3 of C would rank above
    // 10.
    cargar(QStringLiteral(
        "select IDARTICULO, p as PUNTOPEDIDO, s as Stock from (select 'A' as IDARTICULO, 0 as p, 5 as s "
        "union all select 'B', 10, 12 union all select 'C', 10, 3 union all select 'D', 10, 10 "
        "union all select 'E', 0, 0) articulos order by IDARTICULO"));
    QStringList colores;
    for (int i = 0; i < lista.rowCount(); ++i)
        colores << lista.data(lista.index(i, 0), ConsultaLista::RolColorStock).toString();
    EXPECT_EQ(colores, (QStringList{"1", "2", "3", "4", "4"}));

    ConsultaLista sinStock;
    sinStock.MuestraStock = QStringLiteral("NO");
    sinStock.sql = lista.sqlInicial();
    sinStock.Cargar();
    // With MuestraStock at NO the role gives an invalid QVariant and not some neutral colour.
    EXPECT_FALSE(sinStock.data(sinStock.index(0, 0), ConsultaLista::RolColorStock).isValid());
}

TEST_F(ListaConsultaTest, OutOfStockReportIsWrittenWithAnApostrophe)
{
    // The user name is a global that goes into the stored row. It is cleared again below, since it
    // would otherwise carry over into later tests.
    gUsuarioSistema = QStringLiteral("operador");
    cargar(QStringLiteral("select IDARTICULO, DESCRIPCION from VT_MA_ARTICULOS order by IDARTICULO"));
    lista.setFilaActual(0);
    dialogos->expectMessage(AnswerYes,
                            QStringLiteral("Desea informar el articulo A001 Tornillo D'Angelo 8mm"));
    EXPECT_TRUE(lista.InformarFaltante());
    // The apostrophe is doubled only inside the SQL literal; the stored description has a single
    // one.
    EXPECT_EQ(base.count(QStringLiteral("V_MV_FALTANTES"),
                         QStringLiteral("Descripcion = 'Tornillo D''Angelo 8mm' AND Usuario = 'operador'")),
              1);
    gUsuarioSistema.clear();

    // A list of families has no article to report, so the call returns false. No dialog answer is
    // queued for it.
    ConsultaLista otra;
    otra.sql = QStringLiteral("select idfamilia, descripcion from v_ta_familias");
    otra.Cargar();
    EXPECT_FALSE(otra.InformarFaltante());
}

TEST_F(ListaConsultaTest, OutOfStockReportNamesTheArticleAsItsRowHoldsIt)
{
    // Another program of the family stored this one right-aligned, letters and all.
    const QString alineado = QStringLiteral("7B").rightJustified(25);
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('%1', 'Clavo')")
                  .arg(alineado));
    cargar(QStringLiteral("select IDARTICULO, DESCRIPCION from VT_MA_ARTICULOS order by IDARTICULO"));
    for (const QString& guardado : {alineado, QStringLiteral("A001")}) {
        // The list shows the code trimmed, so the row is looked up by the trimmed form. indexOf
        // gives -1 for a missing code, and the assertion ends the test before that could reach
        // setFilaActual.
        const int fila = static_cast<int>(columna(0).indexOf(guardado.trimmed()));
        ASSERT_GE(fila, 0) << guardado.toStdString();
        lista.setFilaActual(fila);
        dialogos->expectMessage(AnswerYes,
                                QStringLiteral("Desea informar el articulo ") + guardado.trimmed());
        EXPECT_TRUE(lista.InformarFaltante());
        // The report must keep the 23 blanks in front of 7B. Leading blanks count when SQL
        // compares strings, so a trimmed code would no longer match the article's own key.
        EXPECT_EQ(
            base.count(QStringLiteral("V_MV_FALTANTES"), QStringLiteral("IdArticulo = '%1'").arg(guardado)),
            1)
            << guardado.toStdString();
    }
}

TEST_F(ListaConsultaTest, NewStartsTheMaintenanceProgramOfTheTable)
{
    // Customers and suppliers share one program and differ only in the parameter, 1 or 0.
    // V_TA_UNIDAD opens MaestroTablas, which is given the table name as its parameter. The
    // lower-case vt_clientes shows that names are matched without regard to case.
    const struct {
        const char* tabla;
        const char* destino;
        const char* parametro;
    } casos[] = {{"vt_clientes", "SHELL:MaestroClientesProveedores", "1"},
                 {"VT_PROVEEDORES", "SHELL:MaestroClientesProveedores", "0"},
                 {"VT_MA_ARTICULOS", "SHELL:MaestroArticulos", ""},
                 {"V_TA_UNIDAD", "SHELL:MaestroTablas", "V_TA_UNIDAD"}};
    for (const auto& c : casos) {
        const ProgramaMantenimiento p = ProgramaMantenimientoDe(QString::fromLatin1(c.tabla));
        EXPECT_EQ(p.destino, QString::fromLatin1(c.destino)) << c.tabla;
        EXPECT_EQ(p.parametro, QString::fromLatin1(c.parametro)) << c.tabla;
    }
}

} // namespace
} // namespace corvina::test
