/*
 * Drives the lookup engine from table name or statement to returned value, without real windows.
 * Tests call the engine held by gConsulta(), and handlers set on the fixture's presenter act as
 * the user: they inspect the list or tree, choose something and accept or cancel. Inputs travel
 * both in reference arguments and in members of that engine, so each test sets the members it
 * relies on before the call. Results are read back from ValorDevuelto, Valores and the arguments
 * the engine rewrote. Expected messages are registered before the call that raises them.
 */
#include "masterdata/ConsultaFixture.h"

#include <QDir>

namespace corvina::test {
namespace {

using MotorConsultaTest = ConsultaTest;

TEST_F(MotorConsultaTest, BuildsTheStatementOfEachRoad)
{
    // Fixes the column order and types the probe will meet. The expected list is
    // PRECIO,DESCRIPCION,CODIGO: last column first, the int column ID left out, and ordering by
    // DESCRIPCION although PRECIO heads the list.
    base.exec(QStringLiteral(
        "CREATE TABLE T_PROBE (ID int, CODIGO varchar(10), DESCRIPCION varchar(40), PRECIO money)"));
    struct Caso {
        const char* sql;
        const char* where;
        bool mascaras;
        const char* sentencia;
        const char* busqueda;
        const char* whereFinal;
    };
    // Spacing is part of the expected text, including the double blanks. In the rows that start
    // from a select, the condition decides the join: "SUSPENDIDO = 0" gains parentheses and a
    // WHERE, "x where y" gains parentheses but no second WHERE, and "(a)" and "a" gain just the
    // WHERE. The join with Stk_Stock_UDKG comes back unchanged, view name included, while the
    // plain select has V_MA_ARTICULOS turned into VT_MA_ARTICULOS.
    const Caso casos[] = {
        {"V_MA_ARTICULOS", "", true,
         "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 "
         "ORDER BY "
         "DESCRIPCION",
         "DESCRIPCION", ""},
        {"VT_CLIENTES", "Dada_De_Baja = 0", true,
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE  (Dada_De_Baja "
         "= 0)  ORDER "
         "BY RAZON_SOCIAL",
         "RAZON_SOCIAL", " (Dada_De_Baja = 0) "},
        {"VT_PROVEEDORES", "", true,
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 "
         "ORDER BY "
         "RAZON_SOCIAL",
         "RAZON_SOCIAL", ""},
        {"V_TA_Unidad", "", false, "SELECT TOP 1000 Descripcion,IdUnidad FROM V_TA_Unidad  ORDER BY IdUnidad",
         "IdUnidad", ""},
        // No mask record: the table road, probing the columns.
        {"T_PROBE", "", true, "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T_PROBE  ORDER BY DESCRIPCION",
         "DESCRIPCION", ""},
        {"select CODIGO from V_MA_ARTICULOS", "SUSPENDIDO = 0", true,
         "select CODIGO from VT_MA_ARTICULOS WHERE  (SUSPENDIDO = 0) ", "", " WHERE  (SUSPENDIDO = 0) "},
        {"select * from v_ma_articulos a join Stk_Stock_UDKG s on 1=1", "", true,
         "select * from v_ma_articulos a join Stk_Stock_UDKG s on 1=1", "", ""},
        {"select CODIGO from T", "x where y", true, "select CODIGO from T (x where y) ", "", " (x where y) "},
        {"select CODIGO from T", "(a)", true, "select CODIGO from T WHERE (a)", "", " WHERE (a)"},
        {"select CODIGO from T", "a", true, "select CODIGO from T WHERE a", "", " WHERE a"},
    };
    for (const Caso& c : casos) {
        Lib_ClsCons3& motor = gConsulta();
        motor.gUsarMascarasConsultas = c.mascaras;
        // Both strings are passed by reference and rewritten, so they are created afresh for every
        // case; a leftover from one case would otherwise feed the next.
        QString busqueda, where = QString::fromLatin1(c.where);
        EXPECT_EQ(motor.ArmarSentencia(QString::fromLatin1(c.sql), busqueda, where, QString()),
                  QString::fromLatin1(c.sentencia))
            << c.sql;
        EXPECT_EQ(busqueda, QString::fromLatin1(c.busqueda)) << c.sql;
        // The caller's condition comes back as it was placed in the statement. A condition the
        // engine supplies itself does not: V_MA_ARTICULOS is filtered by SUSPENDIDO = 0, yet where
        // stays empty.
        EXPECT_EQ(where, QString::fromLatin1(c.whereFinal)) << c.sql;
    }
}

TEST_F(MotorConsultaTest, RowLimitComesFromTheSettingAtEveryLookup)
{
    QString busqueda, where;
    // A value that is not a number falls back to 1000 rows.
    ajuste(QStringLiteral("TopConsArt"), QStringLiteral("abc"));
    EXPECT_TRUE(gConsulta()
                    .ArmarSentencia(QStringLiteral("V_MA_ARTICULOS"), busqueda, where, QString())
                    .startsWith(QStringLiteral("SELECT TOP 1000 ")));
    // The table is changed directly, without telling the engine, so a limit cached from the first
    // call would still give 1000 here instead of 250.
    base.exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '250' WHERE CLAVE = 'TopConsArt'"));
    // The first call left its search field in this variable; clearing it gives the second call the
    // same starting point.
    busqueda.clear();
    EXPECT_TRUE(gConsulta()
                    .ArmarSentencia(QStringLiteral("V_MA_ARTICULOS"), busqueda, where, QString())
                    .startsWith(QStringLiteral("SELECT TOP 250 ")));
}

TEST_F(MotorConsultaTest, FirstMaskRecordWinsAndItsConditionOverridesTheCallers)
{
    const QString ruta = gConsulta().gRutaMascaraConsultas;
    // The default file already holds a mask for VT_CLIENTES, and being first it would win over the
    // two added below.
    QFile::remove(ruta);
    ASSERT_TRUE(
        AgregarMascara(ruta, {QStringLiteral("A"), QStringLiteral("vt_clientes"),
                              QStringLiteral("|CODIGO|RAZON_SOCIAL|"), QStringLiteral("CODIGO <> ''")}));
    ASSERT_TRUE(AgregarMascara(ruta, {QStringLiteral("B"), QStringLiteral("VT_CLIENTES"),
                                      QStringLiteral("|CONTACTO|CODIGO|"), QString()}));
    // This condition must vanish from the result: the mask's CODIGO <> '' takes its place. Record
    // A is matched regardless of letter case, and its own spelling, vt_clientes, ends up in the
    // FROM clause.
    QString busqueda, where = QStringLiteral("Dada_De_Baja = 1");
    EXPECT_EQ(
        gConsulta().ArmarSentencia(QStringLiteral("VT_CLIENTES"), busqueda, where, QString()),
        QStringLiteral(
            "SELECT TOP 1000 CODIGO,RAZON_SOCIAL FROM vt_clientes  with(nolock)  WHERE CODIGO <> '' ORDER "
            "BY CODIGO"));
}

TEST_F(MotorConsultaTest, AcceptedRowComesBackAndTheCallersVariablesAreReset)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    motor.UsaCantidades = true;
    // NoExiste is no column of the lookup, but it still takes a place in Valores. It repeats
    // "Arandela plana", so IDARTICULO stays at index 2, where a caller counting by position
    // expects it.
    QStringList cmps{QStringLiteral("DESCRIPCION"), QStringLiteral("NoExiste"), QStringLiteral("IDARTICULO")};
    QString clave = QStringLiteral("arand"), busqueda, where, opcional, defecto;
    bool arbol = false;
    // An ASSERT inside a handler leaves just the lambda, not the test. If the row check fails,
    // Aceptar is not reached, and the expectations after the search still run.
    presentador->enLista = [](ConsultaLista& l) {
        // The initial filter has already selected the row that starts with it.
        ASSERT_EQ(l.filaActual(), 0);
        EXPECT_EQ(l.celda(0, 0), QStringLiteral("Arandela plana"));
        EXPECT_FALSE(l.OrdenarPorLwv);
        l.Aceptar();
    };
    motor.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"), cmps, clave, busqueda, where, opcional, arbol,
                         defecto);
    EXPECT_EQ(presentador->mostradas, 1);
    EXPECT_EQ(motor.ValorDevuelto.toString(), QStringLiteral("A002"));
    EXPECT_EQ(motor.Valores, (QVariantList{QStringLiteral("Arandela plana"), QStringLiteral("Arandela plana"),
                                           QStringLiteral("A002")}));
    EXPECT_TRUE(cmps.isEmpty());
    EXPECT_TRUE(motor.CampoDevuelto.isEmpty());
    EXPECT_FALSE(motor.Checks);
    // Unlike the field list and CampoDevuelto, this switch survives the lookup, so a caller that
    // turned it on has to turn it off.
    EXPECT_TRUE(motor.UsaCantidades);
    EXPECT_EQ(busqueda, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(motor.gConnString, base.connectionString());
}

// Old results are planted first and a row is selected before cancelling, so the empty outcome
// proves both that stale values are dropped and that a mere selection returns nothing.
TEST_F(MotorConsultaTest, CancelLeavesTheResultEmpty)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.ValorDevuelto = QStringLiteral("viejo");
    motor.Valores = {QStringLiteral("viejo")};
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    presentador->enLista = [](ConsultaLista& l) {
        l.setFilaActual(1);
        l.Cancelar();
    };
    motor.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"));
    EXPECT_EQ(motor.ValorDevuelto.toString(), QString());
    EXPECT_TRUE(motor.Valores.isEmpty());
}

TEST_F(MotorConsultaTest, CheckListStartsUnmarkedAndReturnsTheMarkedRows)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.Checks = true;
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    QStringList cmps;
    // These defaults name the same two articles that are marked later. The handler's loop
    // therefore checks that no row starts marked; without it, the final result could not tell
    // defaults from marks.
    QString clave, busqueda, where, opcional, defecto = QStringLiteral("A001;A003");
    bool arbol = false;
    presentador->enLista = [](ConsultaLista& l) {
        for (int i = 0; i < l.rowCount(); ++i)
            EXPECT_FALSE(l.marcada(i)) << i;
        l.setMarcada(0, true);
        l.setMarcada(2, true);
        l.Aceptar();
    };
    // Ordering by IDARTICULO makes the row numbers predictable: marking rows 0 and 2 gives A001
    // and A003.
    motor.ConsultaSearch(
        QStringLiteral("select IDARTICULO, DESCRIPCION from V_MA_ARTICULOS order by IDARTICULO"), cmps, clave,
        busqueda, where, opcional, arbol, defecto);
    EXPECT_EQ(motor.Valores, (QVariantList{QStringLiteral("A001"), QStringLiteral("A003")}));
    EXPECT_FALSE(motor.Checks);
}

// A mask with one field is refused before anything is shown or reset. ValorDevuelto keeps
// "anterior" and CampoDevuelto keeps its name, so a caller cannot take a filled ValorDevuelto as
// proof of a choice.
TEST_F(MotorConsultaTest, SingleFieldMaskAsksForConfigurationAndShowsNothing)
{
    ASSERT_TRUE(
        AgregarMascara(gConsulta().gRutaMascaraConsultas, {QStringLiteral("UNO"), QStringLiteral("T_UNO"),
                                                           QStringLiteral("|CODIGO|"), QString()}));
    Lib_ClsCons3& motor = gConsulta();
    motor.ValorDevuelto = QStringLiteral("anterior");
    motor.CampoDevuelto = QStringLiteral("CODIGO");
    dialogos->expectMessage(AnswerOK, QStringLiteral("Debe configurar la consulta para esta tabla"));
    motor.ConsultaSearch(QStringLiteral("T_UNO"));
    EXPECT_EQ(presentador->mostradas, 0);
    EXPECT_EQ(motor.ValorDevuelto.toString(), QStringLiteral("anterior"));
    EXPECT_EQ(motor.CampoDevuelto, QStringLiteral("CODIGO"));
}

// With no presenter the engine reports the problem and returns, but here the earlier ValorDevuelto
// is cleared, in contrast to the refusal of a single-field mask.
TEST_F(MotorConsultaTest, WithoutWindowsTheLookupSaysSoAndReturnsNothing)
{
    setPresentadorConsulta(nullptr);
    Lib_ClsCons3& motor = gConsulta();
    motor.ValorDevuelto = QStringLiteral("anterior");
    dialogos->expectMessage(AnswerOK, QStringLiteral("sin ventanas"));
    motor.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"));
    EXPECT_EQ(motor.ValorDevuelto.toString(), QString());
}

TEST_F(MotorConsultaTest, TreeViewReturnsTheFamilyOfTheChosenNode)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDFAMILIA");
    QStringList cmps;
    QString clave, busqueda, where, opcional, defecto;
    // Being true, this flag sends the search to the enArbol handler instead of enLista.
    bool arbol = true;
    presentador->enArbol = [](ConsultaArbol& a) {
        // Setting the search text is enough to choose a node; accepting then returns that node's
        // IDFAMILIA, 0102, rather than the text typed.
        a.setTextoBusqueda(QStringLiteral("arand"));
        a.Aceptar();
    };
    motor.ConsultaSearch(QStringLiteral("select idfamilia, descripcion from v_ta_familias"), cmps, clave,
                         busqueda, where, opcional, arbol, defecto);
    EXPECT_EQ(motor.ValorDevuelto.toString(), QStringLiteral("0102"));
}

TEST_F(MotorConsultaTest, OptionListsReturnTheChosenTexts)
{
    Lib_ClsCons3& motor = gConsulta();
    // The first character of each option is its initial mark, 1 or 0, and the rest is the text, so
    // "1Uno" shows as a marked Uno.
    presentador->enLista = [](ConsultaLista& l) {
        ASSERT_EQ(l.rowCount(), 3);
        EXPECT_TRUE(l.marcada(0));
        EXPECT_FALSE(l.marcada(1));
        EXPECT_TRUE(l.marcada(2));
        EXPECT_FALSE(l.MostrarNuevaBusqueda);
        // Inverts the marks instead of setting them all: Uno and Tres lose theirs and Dos gains
        // one, which leaves Dos as the single value. The function itself returns an empty string;
        // the choice is in Valores.
        l.MarcarTodos();
        l.Aceptar();
    };
    EXPECT_EQ(motor.CheckOpciones(QStringLiteral("Opciones"),
                                  {QStringLiteral("1Uno"), QStringLiteral("0Dos"), QStringLiteral("1Tres")}),
              QString());
    EXPECT_EQ(motor.Valores, QVariantList{QStringLiteral("Dos")});

    presentador->enLista = [](ConsultaLista& l) {
        // The requested width follows the longest option at 120 twips a character: "Segunda opcion
        // larga!" has 21, giving 2520.
        EXPECT_EQ(l.AnchoPedidoTwips, 21 * 120);
        l.setFilaActual(1);
        l.Aceptar();
    };
    EXPECT_EQ(motor.MenuOpciones(QStringLiteral("Menu"),
                                 {QStringLiteral("Primera"), QStringLiteral("Segunda opcion larga!")}),
              QStringLiteral("Segunda opcion larga!"));

    const QString archivo = QDir(carpetaDatos.path()).filePath(QStringLiteral("lineas.txt"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The blank middle line must survive as an empty row, while the final line break adds no
    // fourth one. Dropping blanks would shift "tres;c" from row 2 to row 1.
    f.write("uno;a\r\n\r\ntres;c\r\n");
    f.close();
    presentador->enLista = [](ConsultaLista& l) {
        ASSERT_EQ(l.rowCount(), 3);
        EXPECT_EQ(l.celda(1, 0), QString());
        l.setFilaActual(2);
        l.Aceptar();
    };
    // The whole line is returned without its line ending, and the semicolon does not split it.
    EXPECT_EQ(motor.ConsultaDesdeArchivo(QStringLiteral("Archivo"), archivo), QStringLiteral("tres;c"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No existe el archivo /no/existe.txt"));
    EXPECT_EQ(motor.ConsultaDesdeArchivo(QStringLiteral("Archivo"), QStringLiteral("/no/existe.txt")),
              QString());
}

} // namespace
} // namespace corvina::test
