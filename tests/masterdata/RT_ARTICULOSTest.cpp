/*
 * Checks ExisteArticulo, which takes a typed code and tries to resolve it to an article by its own
 * code, a barcode or a supplier's code. SetUp stores a small set of articles, each reachable by a
 * different route, and one cost list. The function rewrites the code it was given, opens a
 * recordset and fills a DatosArticulo, so the tests compare all three with the return value. Lot
 * splitting and the business-unit rule depend on globals that the tests set and TearDown resets.
 */
#include "masterdata/BaseMaestros.h"

#include "common/DisposicionCodigo.h"

#include "masterdata/RT_ARTICULOS.h"

#include "common/CfgMasUsadas.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"

namespace corvina::test {
namespace {

QString c25(const QString& c)
{
    return FmtCodigo(c, 25);
}

class RT_ARTICULOSTest : public BaseMaestros {
protected:
    // The layout the fixture's codes are stored in (this program's own unless a parameter says).
    Disposicion disposicion = Disposicion::Propia;
    // Both the stored rows and the expected results go through this, so one table of cases serves
    // every layout.
    QString g(const QString& codigo, int ancho) const { return guardado(codigo, ancho, disposicion); }
    // An article's code as the lookup reads it back (IDARTICULO is char(25): padded).
    QString leido(const QString& codigo) const { return g(codigo, 25).leftJustified(25); }

    void SetUp() override
    {
        BaseMaestros::SetUp();
        // Each barcode column gets an article of its own, so a hit shows which column was
        // searched. Articles 300 and 350 share a column, but just 350 names a unit for it, which
        // tests the fallback to the base unit.
        articulo(QStringLiteral("100"), QStringLiteral("UN"), QStringLiteral("CodigoBarra"),
                 g(QStringLiteral("7790001000011"), 25));
        articulo(QStringLiteral("200"), QStringLiteral("UN"), QStringLiteral("CODIGOBARRADUN"),
                 g(QStringLiteral("17790002"), 25), QStringLiteral("UD_TTE"), QStringLiteral("CJ"));
        articulo(QStringLiteral("300"), QStringLiteral("KG"), QStringLiteral("CODIGOBARRA2"),
                 g(QStringLiteral("7790003"), 25));
        articulo(QStringLiteral("350"), QStringLiteral("UN"), QStringLiteral("CODIGOBARRA2"),
                 g(QStringLiteral("7790035"), 25), QStringLiteral("UMCB2"), QStringLiteral("CJ"));
        articulo(QStringLiteral("400"), QStringLiteral("UN"), QStringLiteral("CODIGOBARRA4"),
                 g(QStringLiteral("7790004"), 25), QStringLiteral("UMCB4"), QStringLiteral("PK"));
        // The supplier's code is stored together with the account it belongs to, so the lookup can
        // be tried with the right account and a wrong one.
        articulo(QStringLiteral("500"), QStringLiteral("UN"), QStringLiteral("CODIGOARTPROVEEDOR"),
                 g(QStringLiteral("X-9"), 25), QStringLiteral("CUENTAPROVEEDOR"),
                 g(QStringLiteral("P1"), 15));
        // Two codes that differ only by the apostrophe: a lookup that dropped the character would
        // land on the second one.
        articulo(QStringLiteral("O'NEIL"), QStringLiteral("UN"));
        articulo(QStringLiteral("ONEIL"), QStringLiteral("UN"));
        // List 12 holds ABC for article 100, in unit CJ although the article's base unit is UN,
        // and GONE for article 777, which has no row in the master.
        base.exec(
            QStringLiteral(
                "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, IDARTICULOPROVEEDOR, IDUNIDAD) "
                "VALUES (%1, 'C', %2, %3, 'CJ'), (%1, 'C', %4, %5, 'BL')")
                .arg(texto(g(QStringLiteral("12"), 4)), texto(g(QStringLiteral("100"), 25)),
                     texto(g(QStringLiteral("ABC"), 25)), texto(g(QStringLiteral("777"), 25)),
                     texto(g(QStringLiteral("GONE"), 25))));
    }
    void TearDown() override
    {
        // These are globals of the process and would outlive the test, splitting codes or raising
        // the business-unit message in later ones.
        gAsignacionAutomaticaDeLoteING = false;
        gRazonSocialPorUneg = false;
        gProgramasVentas.clear();
        gUNegocio.clear();
        BaseMaestros::TearDown();
    }

    // The two optional column and value pairs let an article carry a barcode with its unit, or a
    // supplier's code with its account. A pair without a column name is left out of the INSERT, so
    // those columns get no value from here.
    void articulo(const QString& codigo, const QString& unidad, const QString& c1 = QString(),
                  const QString& v1 = QString(), const QString& c2 = QString(), const QString& v2 = QString())
    {
        QString columnas = QStringLiteral("IDARTICULO, DESCRIPCION, IDUNIDAD");
        QString valores = texto(g(codigo, 25)) + QStringLiteral(", ") +
                          texto(QStringLiteral("Art ") + codigo) + QStringLiteral(", ") + texto(unidad);
        for (const auto& [c, v] : {std::pair{c1, v1}, std::pair{c2, v2}})
            if (!c.isEmpty()) {
                columnas += QStringLiteral(", ") + c;
                valores += QStringLiteral(", ") + texto(v);
            }
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (%1) VALUES (%2)").arg(columnas, valores));
    }
};

// The cascade's lookups, with the fixture's codes (own, barcodes, supplier's code, account, cost
// list) stored in each layout the family uses.
class RT_ARTICULOSDisposiciones : public RT_ARTICULOSTest, public ::testing::WithParamInterface<Disposicion> {
protected:
    // Set in the constructor because GoogleTest calls SetUp after it, and SetUp already stores the
    // codes in this layout.
    RT_ARTICULOSDisposiciones() { disposicion = GetParam(); }
};

TEST_P(RT_ARTICULOSDisposiciones, CascadeFindsTheArticleByAnyOfItsCodes)
{
    struct Caso {
        const char* nombre;
        QString codigo;
        QString cuenta;
        QString lista;
        bool encontrado;
        QString codigoFinal;
        QString unidadBase;
        QString unidadCodigo; // the barcode's unit (last column), when the statement gives one
        double cantidad;
    };
    // 3*100 yields quantity 3 and article 100, while 0*100 is taken as one unknown code. 1_0 would
    // match 100 if it reached a LIKE pattern unescaped. X-9 is found for P1 but not for P2. GONE
    // returns false, and still the code has become 777 and the unit BL, both taken from the
    // cost-list row.
    const std::vector<Caso> casos{
        {"own code",
         QStringLiteral("100"),
         {},
         {},
         true,
         leido(QStringLiteral("100")),
         QStringLiteral("UN"),
         {},
         0},
        {"own code with blanks",
         QStringLiteral("  100 "),
         {},
         {},
         true,
         leido(QStringLiteral("100")),
         QStringLiteral("UN"),
         {},
         0},
        {"main barcode",
         QStringLiteral("7790001000011"),
         {},
         {},
         true,
         leido(QStringLiteral("100")),
         QStringLiteral("UN"),
         {},
         0},
        {"DUN barcode with its unit",
         QStringLiteral("17790002"),
         {},
         {},
         true,
         leido(QStringLiteral("200")),
         QStringLiteral("UN"),
         QStringLiteral("CJ"),
         0},
        {"second barcode without unit",
         QStringLiteral("7790003"),
         {},
         {},
         true,
         leido(QStringLiteral("300")),
         QStringLiteral("KG"),
         QStringLiteral("KG"),
         0},
        {"second barcode with its unit",
         QStringLiteral("7790035"),
         {},
         {},
         true,
         leido(QStringLiteral("350")),
         QStringLiteral("UN"),
         QStringLiteral("CJ"),
         0},
        {"fourth barcode with its unit",
         QStringLiteral("7790004"),
         {},
         {},
         true,
         leido(QStringLiteral("400")),
         QStringLiteral("UN"),
         QStringLiteral("PK"),
         0},
        {"quantity prefix",
         QStringLiteral("3*100"),
         {},
         {},
         true,
         leido(QStringLiteral("100")),
         QStringLiteral("UN"),
         {},
         3},
        {"quantity 0 keeps the star",
         QStringLiteral("0*100"),
         {},
         {},
         false,
         QStringLiteral("0*100"),
         {},
         {},
         0},
        {"unknown code", QStringLiteral("999"), {}, {}, false, QStringLiteral("999"), {}, {}, 0},
        {"apostrophe finds exactly its article",
         QStringLiteral("O'NEIL"),
         {},
         {},
         true,
         leido(QStringLiteral("O'NEIL")),
         QStringLiteral("UN"),
         {},
         0},
        {"LIKE wildcard is a plain character",
         QStringLiteral("1_0"),
         {},
         {},
         false,
         QStringLiteral("1_0"),
         {},
         {},
         0},
        {"supplier code in the master",
         QStringLiteral("X-9"),
         QStringLiteral("P1"),
         {},
         true,
         leido(QStringLiteral("500")),
         QStringLiteral("UN"),
         {},
         0},
        {"supplier code of another supplier",
         QStringLiteral("X-9"),
         QStringLiteral("P2"),
         {},
         false,
         QStringLiteral("X-9"),
         {},
         {},
         0},
        {"supplier code in the cost list",
         QStringLiteral("ABC"),
         QStringLiteral("P1"),
         QStringLiteral("12"),
         true,
         leido(QStringLiteral("100")),
         QStringLiteral("UN"),
         {},
         0},
        {"cost-list row whose article is gone",
         QStringLiteral("GONE"),
         QStringLiteral("P1"),
         QStringLiteral("12"),
         false,
         g(QStringLiteral("777"), 25),
         QStringLiteral("BL"),
         {},
         0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The function writes the found code back into its argument, so it works on a copy of the
        // case's text.
        QString codigo = c.codigo;
        std::shared_ptr<ado::Recordset> rs;
        DatosArticulo datos;
        datos.CuentaProv = c.cuenta;
        datos.ListaProv = c.lista;
        // The result is compared before the outputs because a miss can change them too, as the
        // GONE case does.
        EXPECT_EQ(ExisteArticulo(codigo, rs, datos), c.encontrado);
        EXPECT_EQ(codigo, c.codigoFinal);
        EXPECT_EQ(datos.UnidadBase.trimmed(), c.unidadBase);
        EXPECT_DOUBLE_EQ(datos.Cantidad, c.cantidad);
        // The recordset is expected open after a miss as well. This has to be an ASSERT, since the
        // checks below go through the pointer.
        ASSERT_TRUE(rs && rs->isOpen());
        if (c.encontrado) {
            EXPECT_EQ(datos.DescArticulo, QStringLiteral("Art ") + c.codigoFinal.trimmed());
        }
        // An empty expected unit means that the case does not look at this column, not that the
        // column is absent.
        if (!c.unidadCodigo.isEmpty()) {
            EXPECT_EQ(TextoCampo(rs->value(rs->fieldCount() - 1)).trimmed(), c.unidadCodigo);
        }
    }
    // The eight articles stored by SetUp.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 8) << "a lookup changes no row";
}

INSTANTIATE_TEST_SUITE_P(Layouts, RT_ARTICULOSDisposiciones, todasLasDisposiciones(), nombreDisposicion);

// Covers what a blank code leaves untouched, the ProbarCodigoDirecto flag, the one-argument form
// and an article with a NULL description.
TEST_F(RT_ARTICULOSTest, BlankCodeReadsNothingAndShortCodesSkipTheDirectProbe)
{
    QString codigo = QStringLiteral("   ");
    std::shared_ptr<ado::Recordset> rs;
    DatosArticulo datos;
    // A marker value: a blank code must return before the unit is reset and before a recordset is
    // created.
    datos.UnidadBase = QStringLiteral("queda");
    EXPECT_FALSE(ExisteArticulo(codigo, rs, datos));
    EXPECT_EQ(datos.UnidadBase, QStringLiteral("queda"));
    EXPECT_FALSE(rs);

    // The three-digit code comes back with the flag cleared, whereas the 13-digit barcode below
    // leaves it set. The code and the flag are assigned anew before each call because the previous
    // one may have changed them.
    codigo = QStringLiteral("100");
    datos.ProbarCodigoDirecto = true;
    EXPECT_TRUE(ExisteArticulo(codigo, rs, datos));
    EXPECT_FALSE(datos.ProbarCodigoDirecto);

    codigo = QStringLiteral("7790001000011");
    datos.ProbarCodigoDirecto = true;
    EXPECT_TRUE(ExisteArticulo(codigo, rs, datos));
    EXPECT_TRUE(datos.ProbarCodigoDirecto);
    EXPECT_EQ(codigo, c25(QStringLiteral("100")));

    // The form without recordset and data rewrites the code as well, here from the DUN barcode to
    // article 200.
    QString simple = QStringLiteral("17790002");
    EXPECT_TRUE(ExisteArticulo(simple));
    EXPECT_EQ(simple, c25(QStringLiteral("200")));

    // An article without description is found all the same.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET DESCRIPCION = NULL"));
    codigo = QStringLiteral("300");
    // A leftover description would look like a result, so a NULL column has to replace it with
    // empty text.
    datos.DescArticulo = QStringLiteral("previa");
    EXPECT_TRUE(ExisteArticulo(codigo, rs, datos));
    EXPECT_EQ(datos.DescArticulo, QString());
}

TEST_F(RT_ARTICULOSTest, LotPrefixSplitsTheLotFromTheCode)
{
    // The splitting depends on this global switch, which TearDown turns off again.
    gAsignacionAutomaticaDeLoteING = true;
    // 12A100 splits at the letter into lot 12 and article 100, and a lower-case letter works the
    // same way. A100 has nothing before the letter, so the lot is empty. AB12 is not found and
    // comes back whole.
    const std::vector<std::tuple<QString, QString, QString, bool>> casos{
        {QStringLiteral("12A100"), QStringLiteral("12"), c25(QStringLiteral("100")), true},
        {QStringLiteral("A100"), QString(), c25(QStringLiteral("100")), true},
        {QStringLiteral("12a300"), QStringLiteral("12"), c25(QStringLiteral("300")), true},
        {QStringLiteral("AB12"), QStringLiteral("sin"), QStringLiteral("AB12"), false},
    };
    for (const auto& [entrada, lote, codigoFinal, encontrado] : casos) {
        SCOPED_TRACE(entrada.toStdString());
        QString codigo = entrada;
        std::shared_ptr<ado::Recordset> rs;
        DatosArticulo datos;
        // The marker separates a lot that was written as empty, as for A100, from one that was not
        // written at all, as for AB12.
        datos.NroLote = QStringLiteral("sin");
        EXPECT_EQ(ExisteArticulo(codigo, rs, datos), encontrado);
        EXPECT_EQ(datos.NroLote, lote);
        EXPECT_EQ(codigo, codigoFinal);
    }
}

TEST_F(RT_ARTICULOSTest, BusinessUnitRuleOfTheSalesPrograms)
{
    // Each article is moved to unit 2 while the current unit is set to 1 below, so any article
    // found breaks the rule.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET IDTIPO = '   2'"));
    // The rule concerns the listed programs, so the test puts its own executable name on the list.
    gProgramasVentas = {AppInfo::exeName()};
    gRazonSocialPorUneg = true;
    gUNegocio = QStringLiteral("   1");

    QString codigo = QStringLiteral("100");
    std::shared_ptr<ado::Recordset> rs;
    DatosArticulo datos;
    // Mode 1 reports the mismatch by changing to 2: the article still counts as found and no
    // message is expected.
    datos.ModoAvisoUNegocio = 1;
    EXPECT_TRUE(ExisteArticulo(codigo, rs, datos));
    EXPECT_EQ(datos.ModoAvisoUNegocio, 2);

    // The answer must be registered before the call that shows the message. Mode 0, set again
    // because the call above left 2, asks through the dialog and then rejects the article.
    dialogos->expectMessage(AnswerOK, QStringLiteral("unidad de negocio distinta"));
    datos.ModoAvisoUNegocio = 0;
    EXPECT_FALSE(ExisteArticulo(codigo, rs, datos));

    // With this voucher type, given in lower case, the same article is accepted and no second
    // message is expected.
    datos.TipoComprobante = QStringLiteral("np");
    EXPECT_TRUE(ExisteArticulo(codigo, rs, datos));
}

} // namespace
} // namespace corvina::test
