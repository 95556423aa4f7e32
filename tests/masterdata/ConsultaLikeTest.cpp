/*
 * Checks the lookups that build a SELECT from a table name and a typed text, show the list and
 * return fields of the chosen row. The presenter stands in for the dialog: by default it accepts
 * the first row and it keeps the last statement, so a test can compare both the SQL and the values
 * returned. Masks, read from a file in the test's data folder, supply fields and extra conditions.
 * The last test calls the functions that build the stock statement directly and needs no database.
 */
#include "masterdata/ConsultaLike.h"
#include "masterdata/ConsultaFixture.h"
#include "masterdata/ConsultaStock.h"

#include "common/CfgMasUsadas.h"
#include "data/CodigoDisposiciones.h"
#include "platform/koranet/KoraUtil.h"

#include <QFile>

namespace corvina::test {
namespace {

class ConsultaLikeTest : public ConsultaTest {
protected:
    void SetUp() override
    {
        // The base class opens the database and installs the presenter, both of which are used
        // below. Account 2002 is marked as removed so that the supplier filter has something to
        // leave out.
        ConsultaTest::SetUp();
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, DADA_DE_BAJA, TIPOVISTA) VALUES "
                           "('2001', 'Ferreteria O''Brien', 0, 'PR'), ('2002', 'Ferreteria Vieja', 1, 'PR'),"
                           "('1001', 'Cliente Uno', 0, 'CL')"));
        base.exec(QStringLiteral(
            "INSERT INTO TA_CONDIVA (CODIGO, DESCRIPCION) VALUES ('1', 'Responsable'), ('5', 'Final')"));
        // Accept the first row.
        presentador->enLista = [](ConsultaLista& l) {
            l.setFilaActual(0);
            l.Aceptar();
        };
    }
};

TEST_F(ConsultaLikeTest, DefaultFieldsByTable)
{
    struct Caso {
        const char* tabla;
        const char* display;
        const char* clave;
        const char* valor;
        const char* tablaFinal;
    };
    // An empty valor means that the call clears the field, not that it leaves it alone.
    // TA_COMPROBANTES also has its table name replaced, brackets around a name do not hide its
    // prefix, and MV_OTRA, which matches no rule, keeps the three values passed in.
    const Caso casos[] = {
        {"ta_estados", "DESCRIPCION", "CODIGO", "DESCRIPCION", "ta_estados"},
        {"TA_USUARIOS", "NOMBRE", "NOMBRE", "", "TA_USUARIOS"},
        {"TA_Cpte", "DESCRIPCION", "CODIGO", "DESCRIPCION", "TA_Cpte"},
        {"ta_codigospostales", "LOCALIDAD", "cp", "LOCALIDAD", "ta_codigospostales"},
        {"TA_COMPROBANTES", "Descripcion", "Codigo", "", "VT_TA_Cpte"},
        {"v_ta_bancos", "DESCRIPCION", "IDbanco", "", "v_ta_bancos"},
        {"V_TA_Cajas", "DESCRIPCION", "IDCajas", "", "V_TA_Cajas"},
        {"V_TA_Tecnicos", "NOMBRE", "IDTecnico", "", "V_TA_Tecnicos"},
        {"P_TA_Areas", "Descripcion", "IDAreas", "", "P_TA_Areas"},
        {"P_TA_TITULOs", "Descripcion", "IDTITULO", "", "P_TA_TITULOs"},
        {"P_TA_Funciones", "DESCRIPCION", "IDFunciones", "", "P_TA_Funciones"},
        {"TA_TipoArticulo", "DESCRIPCION", "IDTIPO", "", "TA_TipoArticulo"},
        {"V_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION", "V_MA_ARTICULOS"},
        {"MA_CLIENTES_X", "Razon_Social", "Codigo", "Codigo_sucursal", "MA_CLIENTES_X"},
        {"MA_CUENTAS", "Descripcion", "Codigo", "Descripcion", "MA_CUENTAS"},
        {"[MA_CAMIONES]", "nombre", "Codigo", "nombre", "[MA_CAMIONES]"},
        {"MV_OTRA", "d", "k", "v", "MV_OTRA"},
    };
    for (const Caso& c : casos) {
        // The placeholders d, k and v are not valid results for the known tables, so a field the
        // call forgot to set would show up.
        QString tabla = QString::fromLatin1(c.tabla), d = QStringLiteral("d"), k = QStringLiteral("k"),
                v = QStringLiteral("v");
        CamposConsultaDefecto(tabla, d, k, v);
        EXPECT_EQ(d, QString::fromLatin1(c.display)) << c.tabla;
        EXPECT_EQ(k, QString::fromLatin1(c.clave)) << c.tabla;
        EXPECT_EQ(v, QString::fromLatin1(c.valor)) << c.tabla;
        EXPECT_EQ(tabla, QString::fromLatin1(c.tablaFinal)) << c.tabla;
    }
}

TEST_F(ConsultaLikeTest, DefaultLookupReturnsKeyAndValueOrNothing)
{
    QString tabla = QStringLiteral("TA_CONDIVA"), d, k, v, where;
    QConsultaDefecto(tabla, d, k, v, false, where);
    EXPECT_EQ(presentador->ultimaSentencia.trimmed(),
              QStringLiteral("select DESCRIPCION,CODIGO from TA_CONDIVA"));
    // The list keeps itself sorted by its first column: "Final" comes first. CODIGO is char(4): the
    // database returns it padded, as the server does, and the lookup gives it as a code.
    EXPECT_EQ(k, QStringLiteral("   5"));
    EXPECT_EQ(v, QStringLiteral("Final"));

    // From here on the dialog is cancelled, and the field names and values left by the first call
    // are emptied so that this one starts as that one did.
    presentador->enLista = [](ConsultaLista& l) { l.Cancelar(); };
    d.clear();
    k.clear();
    v.clear();
    QConsultaDefecto(tabla, d, k, v, false, where);
    // Comparing with QString() accepts an empty text too, so these checks do not tell null from
    // empty.
    EXPECT_EQ(k, QString());
    EXPECT_EQ(v, QString());

    // Without a query-mask file and without the direct flag only the names come back.
    QFile::remove(gConsulta().gRutaMascaraConsultas);
    // The count is taken before the call, so an unchanged value afterwards proves that no list was
    // shown. The result is then the name of the key field, CODIGO, and not a key.
    const int mostradas = presentador->mostradas;
    QConsultaDefecto(tabla, d, k, v, false, where);
    EXPECT_EQ(presentador->mostradas, mostradas);
    EXPECT_EQ(k, QStringLiteral("CODIGO"));
}

TEST_F(ConsultaLikeTest, SupplierLookupFiltersByTheTypedText)
{
    // A value that no account has, so 2001 must come from the accepted row.
    QString valor = QStringLiteral("previo");
    SubConsultaLike(QStringLiteral("vt_proveedores"), QStringLiteral("o'bri"), valor);
    // The quote in o'bri is doubled inside the LIKE text, and the table name given in lower case
    // comes out in capitals. Dada_De_Baja = 0 keeps removed accounts out.
    EXPECT_EQ(
        presentador->ultimaSentencia.trimmed(),
        QStringLiteral(
            "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES with(nolock)  WHERE RAZON_SOCIAL LIKE "
            "'%o''bri%' AND Dada_De_Baja = 0"));
    EXPECT_EQ(valor, QStringLiteral("2001"));

    // The supplier title lists every supplier that is not removed.
    gTituloProveedores = QStringLiteral("Proveedores");
    SubConsultaLike(QStringLiteral("VT_PROVEEDORES"), QStringLiteral("PROVEEDORES"), valor);
    // The title is global and the fixture does not reset it, so it is cleared as soon as the call
    // is done.
    gTituloProveedores.clear();
    EXPECT_EQ(
        presentador->ultimaSentencia.trimmed(),
        QStringLiteral(
            "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES with(nolock)  WHERE Dada_De_Baja = 0"));
    // Statements that failed would leave entries in the connection's error list, so this covers
    // both lookups above.
    EXPECT_EQ(gDB().gCnn.errors().count(), 0) << gDB().gCnn.errors().descriptions().toStdString();
}

TEST_F(ConsultaLikeTest, CustomerFilterJoinsTheMaskConditionAndDocumentNumber)
{
    const QString ruta = gConsulta().gRutaMascaraConsultas;
    // The file is removed first so that the mask added below is the one found for VT_CLIENTES. Its
    // parts are a name, the table, the fields between bars and a fixed condition.
    QFile::remove(ruta);
    ASSERT_TRUE(
        AgregarMascara(ruta, {QStringLiteral("CLIENTES"), QStringLiteral("VT_CLIENTES"),
                              QStringLiteral("|RAZON_SOCIAL|CODIGO|"), QStringLiteral("TIPOVISTA = 'CL'")}));
    QString valor;
    SubConsultaLike(QStringLiteral("VT_CLIENTES"), QStringLiteral("uno"), valor, 0, false,
                    QStringLiteral("CODIGO <> ''"));
    // The two LIKE tests are held in parentheses because AND binds tighter than OR: without them a
    // match on the name alone would escape the conditions that follow. Those come in the order
    // mask, caller's filter, removed accounts.
    EXPECT_EQ(
        presentador->ultimaSentencia.trimmed(),
        QStringLiteral(
            "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_CLIENTES with(nolock)  WHERE (RAZON_SOCIAL LIKE "
            "'%uno%' OR NUMERO_DOCUMENTO LIKE '%uno%')  AND TIPOVISTA = 'CL' and CODIGO <> '' and "
            "Dada_De_Baja = 0"));
    EXPECT_EQ(valor, QStringLiteral("1001"));
}

TEST_F(ConsultaLikeTest, KindsWithoutConfiguredFieldsWarnAndLookNothingUp)
{
    QString valor = QStringLiteral("previo");
    // The warning has to be queued before the call that raises it. An answer left unasked makes
    // the fixture's tear-down fail, so the message is proved to appear.
    dialogos->expectMessage(
        AnswerOK, QStringLiteral("No hay seleccionados campos personalizados para la consulta de V_TA_X"));
    SubConsultaLike(QStringLiteral("V_TA_X"), QStringLiteral("a"), valor);
    // With nothing looked up, the caller's value must stay as it was and not be emptied.
    EXPECT_EQ(valor, QStringLiteral("previo"));
    EXPECT_EQ(presentador->mostradas, 0);

    // A cattle-lot mask without fields: the names the kind added to the engine's list go again.
    ASSERT_TRUE(
        AgregarMascara(gConsulta().gRutaMascaraConsultas,
                       {QStringLiteral("TROPA"), QStringLiteral("V_MV_TROPA"), QString(), QString()}));
    // Emptied beforehand so that the check at the end shows that the call took back the names it
    // added itself. The list belongs to the shared engine, and leftovers would go into the next
    // lookup.
    gConsulta().CmpsDevueltos.clear();
    dialogos->expectMessage(AnswerOK, QStringLiteral("consulta de Tropas"));
    SubConsultaLike(QStringLiteral("V_MV_TROPA"), QString(), valor);
    EXPECT_TRUE(gConsulta().CmpsDevueltos.isEmpty());
}

TEST_F(ConsultaLikeTest, CattleLotsGetTheirDefaultMaskAndReturnTheLotId)
{
    base.exec(QStringLiteral(
        "CREATE TABLE v_mv_tropa (FechaDte datetime, Dte varchar(20), IdTropa int, Patente varchar(10), "
        "Chofer varchar(30), NroGuia varchar(20), CuitVendedor varchar(13), id int)"));
    // IdTropa is 7 and id is 41, so the lot expected below shows which of the two columns is
    // returned.
    base.exec(QStringLiteral(
        "INSERT INTO v_mv_tropa VALUES ('2025-01-02', 'DTE-9', 7, 'AB123', 'Juan', 'G1', '20', 41)"));
    QString valor, lote;
    // The typed text is in lower case while the row holds DTE-9. The last argument receives the
    // lot id in addition to the main value.
    SubConsultaLike(QStringLiteral("v_mv_tropa"), QStringLiteral("dte"), valor, 0, false, QString(), &lote);
    EXPECT_EQ(LeerMascaras(gConsulta().gRutaMascaraConsultas).size(), 12u);
    // The id column is asked for at the end of the field list, which is where the returned lot
    // comes from.
    EXPECT_TRUE(presentador->ultimaSentencia.contains(QStringLiteral("CuitVendedor, id FROM v_mv_tropa")));
    EXPECT_EQ(valor, QStringLiteral("DTE-9"));
    EXPECT_EQ(lote, QStringLiteral("41"));
    EXPECT_TRUE(gConsulta().CmpsDevueltos.isEmpty());
}

TEST_F(ConsultaLikeTest, ConsigneeIdIsSplitIntoCustomerCodeAndBranch)
{
    // The second value is padded with blanks to 16 characters; the lookup is expected to return it
    // as D7.
    base.exec(QStringLiteral("INSERT INTO ma_destinatarios VALUES ('0001', 'D7              ', '000002', "
                             "'Deposito norte', 'Ruta 5')"));
    // vacio starts with a text to show that the call empties it, and the customer code 0001
    // arrives through the argument after it.
    QString valor, sucursal, vacio = QStringLiteral("x"), cliente;
    SubConsultaLike(QStringLiteral("MA_DESTINATARIOS"), QStringLiteral("norte"), valor, 0, false, QString(),
                    &sucursal, &vacio, &cliente);
    EXPECT_EQ(valor, QStringLiteral("D7"));
    EXPECT_EQ(sucursal, QStringLiteral("000002"));
    EXPECT_EQ(vacio, QString());
    EXPECT_EQ(cliente, QStringLiteral("0001"));
}

TEST_F(ConsultaLikeTest, ArticleLookupByCodeOrByText)
{
    QString valor;
    // With the flag true the text is matched against the start of the code, A00 becoming LIKE
    // 'A00%'. LTRIM takes off the blanks of right-aligned codes first.
    SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("A00"), valor, 0, true,
                    QStringLiteral("idlista = 3"));
    // The code search drops the caller's filter and the price-list join with it.
    EXPECT_EQ(
        presentador->ultimaSentencia.trimmed(),
        QStringLiteral(
            "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS  "
            "with(nolock)  WHERE LTRIM(IdArticulo) LIKE 'A00%'  AND SUSPENDIDO = 0"));
    // A001 to A004 all match, and sorting by description puts Arandela plana, code A002, first.
    EXPECT_EQ(valor, QStringLiteral("A002"));

    // With this setting the typed words are searched inside the description: the blank in torn 8
    // becomes a wildcard, giving '%torn%8%', which finds Tornillo D'Angelo 8mm.
    ajuste(QStringLiteral("UsaConsultaLIKE"), QStringLiteral("SI"));
    SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("torn 8"), valor);
    EXPECT_TRUE(presentador->ultimaSentencia.contains(
        QStringLiteral(" WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE '%torn%8%'")))
        << presentador->ultimaSentencia.toStdString();
    EXPECT_EQ(valor, QStringLiteral("A001"));

    gExigeClaveConsultaLikeArticulos = true;
    dialogos->expectMessage(AnswerOK, QStringLiteral("se debe ingresar al menos parte de la clave"));
    const int mostradas = presentador->mostradas;
    // Two blanks count as no key at all, so the message appears and the list does not. The flag is
    // global and is put back straight after the call, as the tear-down leaves it alone.
    SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("  "), valor);
    gExigeClaveConsultaLikeArticulos = false;
    EXPECT_EQ(presentador->mostradas, mostradas);
}

TEST_F(ConsultaLikeTest, ArticleCodeSearchFindsCodesStoredInEitherLayout)
{
    // The family's programs store any code right-aligned in 25, letters included.
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, Suspendido) VALUES "
                             "('%1', 'Numerico alineado', 0), ('%2', 'Con letras alineado', 0)")
                  .arg(FmtCodigo(QStringLiteral("7123"), 25), CodigoAlineadoEn(QStringLiteral("B0099"), 25)));
    const struct {
        const char* texto;
        const char* codigo;
    } casos[] = {{"7123", "7123"}, {"B009", "B0099"}, {" 71", "7123"}, {"A00", "A002"}};
    for (const auto& c : casos) {
        QString valor;
        SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), QLatin1String(c.texto), valor, 0, true);
        // The value may come back with the padding of the stored code, so it is trimmed before
        // comparing.
        EXPECT_EQ(valor.trimmed(), QLatin1String(c.codigo)) << c.texto;
    }
}

TEST(ConsultaStockTest, StockStatementJoinsTheDepotIntoTheStockView)
{
    const QString campos =
        QStringLiteral("STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido");
    // The depot condition stands in the ON part of the LEFT JOIN. In the WHERE it would drop
    // articles without a stock row in depot 2; here they stay, and ISNULL gives them stock 0.
    const QString comun = QStringLiteral(
        "SELECT TOP 1000 A.DESCRIPCION,A.IDARTICULO,S.IdDeposito AS Deposito,ISNULL(CAST(S.CantidadUD AS "
        "decimal(15,2)),0) "
        "AS Stock,A.PuntoPedido AS PuntoPedido FROM V_MA_ARTICULOS A WITH(NOLOCK)  LEFT JOIN Stk_Stock_UDKG "
        "S "
        "WITH(NOEXPAND) ON A.IDARTICULO = S.IDArticulo AND (S.IdDeposito = 2) WHERE A.DESCRIPCION LIKE ");
    // The final true searches inside the description, so " perno 8 " becomes '%perno%8%' with its
    // outer blanks gone. With false, in the next call, the text must begin the description, and
    // its quote is doubled.
    EXPECT_EQ(ArmarConsultaStock(1000, campos, QString(), QStringLiteral("STK_MA_ARTICULOS.DESCRIPCION"),
                                 QStringLiteral(" perno 8 "),
                                 QStringLiteral("SUSPENDIDO = 0 AND (DEPOSITO = 2)"), true),
              comun + QStringLiteral("'%perno%8%' AND SUSPENDIDO = 0"));
    // The filter consists of the depot condition alone, so once that has moved into the join no
    // dangling AND may be left behind the LIKE.
    EXPECT_EQ(ArmarConsultaStock(1000, campos, QString(), QStringLiteral("STK_MA_ARTICULOS.DESCRIPCION"),
                                 QStringLiteral("D'Angelo"), QStringLiteral("(DEPOSITO = 2)"), false),
              comun + QStringLiteral("'D''Angelo%'"));

    struct Caso {
        const char* filtro;
        const char* condiciones;
        const char* deposito;
    };
    // Taking the depot out of the middle of a filter leaves a single AND between its neighbours,
    // and both table prefixes become A. Without its closing parenthesis the depot condition is not
    // recognised: it stays among the conditions and the join gets none.
    const Caso casos[] = {
        {"SUSPENDIDO = 0 AND (deposito = 2) AND STK_MA_ARTICULOS.IDRUBRO = '1'",
         "SUSPENDIDO = 0 AND A.IDRUBRO = '1'", " AND (S.IdDeposito = 2)"},
        {"SUSPENDIDO = 0 AND (DEPOSITO = 2", "SUSPENDIDO = 0 AND (DEPOSITO = 2", ""},
        {"V_MA_ARTICULOS.SUSPENDIDO = 0", "A.SUSPENDIDO = 0", ""},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ArmarCondicionesStock(QString::fromLatin1(c.filtro)), QString::fromLatin1(c.condiciones))
            << c.filtro;
        EXPECT_EQ(ArmarCondicionDeposito(QString::fromLatin1(c.filtro)), QString::fromLatin1(c.deposito))
            << c.filtro;
    }
    // The star is limited to the article's columns as A.*, stock is matched in any case, blanks
    // around names are dropped, and names that already have a prefix or are function calls pass
    // unchanged.
    EXPECT_EQ(ArmarCamposStock(QStringLiteral("*,stock, X.Y ,UPPER(a)")),
              QStringLiteral("A.*,ISNULL(CAST(S.CantidadUD AS decimal(15,2)),0) AS Stock,X.Y,UPPER(a)"));
    // The table name is compared without regard to case or outer blanks. The last check has the
    // right table but asks for DescRubro, and that field is enough to rule the stock statement
    // out.
    EXPECT_TRUE(AplicaConsultaStock(QStringLiteral(" stk_ma_articulos "), campos));
    EXPECT_FALSE(AplicaConsultaStock(QStringLiteral("V_MA_ARTICULOS"), campos));
    EXPECT_FALSE(AplicaConsultaStock(QStringLiteral("STK_MA_ARTICULOS"),
                                     QStringLiteral("STK_MA_ARTICULOS.DescRubro")));
}

} // namespace
} // namespace corvina::test
