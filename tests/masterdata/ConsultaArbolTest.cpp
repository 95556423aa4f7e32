/*
 * Exercises the tree model of the lookup without its dialog: a statement is set, Cargar turns the
 * rows into nodes, and selection, ticks or search text are then applied before Aceptar or
 * Cancelar. Node 0 is the root with an empty code, so the first row of the statement is node 1.
 * The expected indices therefore depend on the order of the rows. BuscarF5 rewrites the statement
 * itself, which is why tests read arbol.sql afterwards.
 */
#include "masterdata/ConsultaFixture.h"

namespace corvina::test {
namespace {

class ArbolConsultaTest : public ConsultaTest {
protected:
    // Each node as "code>parent code" in the order the nodes were added (the root is "").
    QStringList forma() const
    {
        QStringList r;
        // The root has a negative parent index, which must not be used to index the nodes; it is
        // shown as a dash.
        for (const auto& n : arbol.nodos())
            r << n.codigo() + QLatin1Char('>') +
                     (n.padre < 0 ? QStringLiteral("-") : arbol.nodos()[n.padre].codigo());
        return r;
    }
    ConsultaArbol arbol;
};

TEST_F(ArbolConsultaTest, AutomaticTreeHangsEachCodeUnderTheLongestCodeThatBeginsIt)
{
    base.exec(QStringLiteral("CREATE TABLE T_COD (Codigo varchar(10), Descripcion varchar(20))"));
    // 0201 is inserted before 02 on purpose: when it arrives no code that begins it has a node, so
    // it stays under the root even though 02 follows.
    base.exec(QStringLiteral(
        "INSERT INTO T_COD VALUES ('01','a'),('0101','b'),('010101','c'),('0201','d'),('02','e')"));
    arbol.sql = QStringLiteral("select Codigo, Descripcion from T_COD");
    arbol.Cargar();
    EXPECT_EQ(forma(), (QStringList{">-", "01>", "0101>01", "010101>0101", "0201>", "02>"}));
    EXPECT_EQ(arbol.nodos()[3].texto, QStringLiteral("010101 - c"));
}

TEST_F(ArbolConsultaTest, FamilyTreeTakesItsParentsFromTheDatabase)
{
    arbol.sql = QStringLiteral("select * from v_ta_familias");
    arbol.Cargar();
    EXPECT_EQ(forma(), (QStringList{">-", "01>", "0101>01", "010101>0101", "0102>01", "02>"}));
    EXPECT_EQ(arbol.nodos()[1].texto, QStringLiteral("01 - Ferreteria"));
    // F5 on the family tree only rebuilds the whole tree.
    arbol.setTextoBusqueda(QStringLiteral("zzz"));
    // The text matches no family, so a filtering search would leave fewer nodes; the six are the
    // root and the fixture's five families.
    arbol.BuscarF5();
    EXPECT_EQ(arbol.nodos().size(), 6u);
}

TEST_F(ArbolConsultaTest, TickingANodeReachesSixLevelsBelowIt)
{
    base.exec(QStringLiteral("CREATE TABLE T_NIV (Codigo varchar(10), Descripcion varchar(20))"));
    base.exec(QStringLiteral(
        "INSERT INTO T_NIV VALUES ('1','n1'),('12','n2'),('123','n3'),('1234','n4'),('12345','n5'),"
        "('123456','n6'),('1234567','n7'),('1234567','dup'),('12345678','n8'),('9','otro')"));
    // The second row with code 1234567 raises this message. Answered with Ignore, it adds no node,
    // so ten rows give nine nodes and, with the root, ten.
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("A1234567"));
    arbol.sql = QStringLiteral("select Codigo, Descripcion from T_NIV");
    arbol.Cargar();
    ASSERT_EQ(arbol.nodos().size(), 10u);
    arbol.MarcarNodo(1, true);
    std::vector<bool> marcas;
    for (size_t i = 0; i < arbol.nodos().size(); ++i)
        marcas.push_back(arbol.marcado(static_cast<int>(i)));
    // Root, n1..n6 below n1 (six levels), n7 ticked, n8 too deep, "9" is not below.
    EXPECT_EQ(marcas, (std::vector<bool>{false, true, true, true, true, true, true, true, false, false}));
    arbol.CampoDevuelto = QStringLiteral("codigo");
    arbol.CheckBoxes = true;
    // From the root, six levels reach down to 123456 and also take in 9. 1234567 is still ticked
    // from the first call and 12345678 never was, so nine of the ten nodes are returned, the
    // root's empty code first.
    arbol.MarcarNodo(0, true);
    arbol.Aceptar();
    ASSERT_TRUE(arbol.Valores);
    EXPECT_EQ(arbol.Valores->first(), QString());
    EXPECT_EQ(arbol.Valores->size(), 9);
}

TEST_F(ArbolConsultaTest, SearchAndFilterByDescription)
{
    base.exec(QStringLiteral("CREATE TABLE T_COD (Codigo varchar(10), Descripcion varchar(20), A int)"));
    // The row 03 has A = 0 and is left out by the statement, so the nodes are the root, 01 and
    // 0102.
    base.exec(QStringLiteral("INSERT INTO T_COD VALUES ('01','Uno',1),('0102','Dos d''Or',1),('03','x',0)"));
    arbol.sql = QStringLiteral("SELECT TOP 10 Codigo, Descripcion FROM T_COD WHERE A = 1 ORDER BY Codigo");
    arbol.Cargar();
    arbol.setTextoBusqueda(QString());
    EXPECT_EQ(arbol.seleccionado(), 0);
    arbol.setTextoBusqueda(QStringLiteral("0102"));
    EXPECT_EQ(arbol.seleccionado(), 2);
    arbol.setTextoBusqueda(QStringLiteral("uno"));
    EXPECT_EQ(arbol.seleccionado(), 1);
    arbol.setTextoBusqueda(QStringLiteral("d'or"));
    arbol.BuscarF5();
    // The search condition goes in before ORDER BY and is joined with and, since the statement
    // already has a WHERE. The typed quote is doubled to stay inside the SQL text.
    EXPECT_EQ(arbol.sql,
              QStringLiteral("SELECT TOP 10 Codigo, Descripcion FROM T_COD WHERE A = 1  and Descripcion like "
                             "'%d''or%' ORDER BY Codigo"));
    ASSERT_EQ(arbol.nodos().size(), 2u);
    EXPECT_EQ(arbol.nodos()[1].codigo(), QStringLiteral("0102"));
}

TEST_F(ArbolConsultaTest, SearchTakesTheTypedWildcardsLiterally)
{
    base.exec(QStringLiteral("CREATE TABLE T_COD (Codigo varchar(10), Descripcion varchar(20))"));
    base.exec(QStringLiteral("INSERT INTO T_COD VALUES ('01','Perno 50% acero'),('02','Perno 500 acero')"));
    arbol.sql = QStringLiteral("SELECT Codigo, Descripcion FROM T_COD ORDER BY Codigo");
    arbol.Cargar();
    arbol.setTextoBusqueda(QStringLiteral("50%"));
    arbol.BuscarF5();
    // Without a WHERE the condition brings its own. The typed percent sign is put in brackets; as
    // a wildcard it would let Perno 500 acero match as well.
    EXPECT_EQ(arbol.sql, QStringLiteral("SELECT Codigo, Descripcion FROM T_COD  where Descripcion like "
                                        "'%50[%]%' ORDER BY Codigo"));
    ASSERT_EQ(arbol.nodos().size(), 2u);
    EXPECT_EQ(arbol.nodos()[1].codigo(), QStringLiteral("01"));
}

TEST_F(ArbolConsultaTest, SingleChoiceLooksTheCodeUpAndCancelReturnsNothing)
{
    // The cost-centre table belongs to the accounting programs; this database does not have it.
    base.exec(QStringLiteral("CREATE TABLE TA_CCOSTO (CODIGO varchar(15), DESCRIPCION varchar(50))"));
    base.exec(QStringLiteral("INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('0101', 'Centro')"));
    arbol.sql = QStringLiteral("select idfamilia, descripcion from v_ta_familias");
    arbol.Cargar();
    arbol.CampoDevuelto = QStringLiteral("codigo");
    // Node 2 is family 0101, whose code has a row in TA_CCOSTO. Node 5, chosen below, is 02, which
    // has none there, and its result is empty.
    arbol.setSeleccionado(2);
    arbol.Aceptar();
    EXPECT_EQ(arbol.ValorDevuelto.toString(), QStringLiteral("0101"));
    arbol.setSeleccionado(5);
    arbol.Aceptar();
    EXPECT_EQ(arbol.ValorDevuelto.toString(), QString());
    arbol.Cancelar();
    EXPECT_FALSE(arbol.Valores.has_value());
}

} // namespace
} // namespace corvina::test
