/*
 * Checks that an article is found whichever way its code is laid out in the tables, and that codes
 * are written and handed back in the layout of the article's own row. The fixture inserts the
 * sample articles with base unit UN and cost 5, and the tests loop over them, asking with both the
 * stored and the trimmed code. Supplier association, unit equivalences, article look-up and recipe
 * check are covered in turn, each on rows the test inserts itself. The last test needs no database
 * and pins the alignment function alone.
 */
#include "masterdata/BaseMaestros.h"

#include "masterdata/ModGlobal.h"
#include "masterdata/RT_ARTICULOS.h"
#include "masterdata/Stock.h"
#include "masterdata/Variantes.h"

#include "common/CfgMasUsadas.h"
#include "masterdata/CodigoArticulo.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina::test {
namespace {

// The family stores an article code either as this program lays it out ("12A") or right-aligned
// in 25, letters included ("                       7B"). A code of digits looks the same in both.
struct Articulo {
    const char* nombre;
    QString guardado; // IDARTICULO as the article's row holds it
    QString otro;     // the same code in the other layout
};

// Built once, on the first call, and shared by reference, so the fixture's inserts and the loops
// of the tests work on the same codes. For the digits article guardado and otro are equal; the two
// letter articles are mirror images, one stored plain and one right-aligned.
const std::vector<Articulo>& articulos()
{
    static const std::vector<Articulo> lista{
        {"digits", FmtCodigo(QStringLiteral("10"), 25), FmtCodigo(QStringLiteral("10"), 25)},
        {"plain letters", QStringLiteral("12A"), QStringLiteral("12A").rightJustified(25)},
        {"right-aligned letters", QStringLiteral("7B").rightJustified(25), QStringLiteral("7B")},
    };
    return lista;
}

// A code read back from a fixed-width column, without the column's trailing padding.
QString sinRelleno(QString codigo)
{
    // Blanks are cut from the end alone, because the leading ones belong to the right-aligned
    // layout and must survive the comparison with guardado. An empty code ends the loop at once.
    while (codigo.endsWith(QLatin1Char(' ')))
        codigo.chop(1);
    return codigo;
}

class CodigosArticuloTest : public BaseMaestros {
protected:
    void SetUp() override
    {
        // The base class's set-up has to come first, since the inserts below already use the
        // database.
        BaseMaestros::SetUp();
        gUnidadKG = QStringLiteral("KG");
        for (const Articulo& a : articulos())
            base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO) "
                                     "VALUES (%1, 'A', 'UN', 5)")
                          .arg(texto(a.guardado)));
    }
    void TearDown() override
    {
        gUnidadKG.clear();
        BaseMaestros::TearDown();
    }

    // A supplier takes two rows joined by the account code: the account itself and the additional
    // data that name its cost list.
    void proveedor(const QString& cuenta, const QString& lista)
    {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES (%1, 'P', 'PR')")
                .arg(texto(cuenta)));
        base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, IdLISTA) VALUES (%1, %2)")
                      .arg(texto(cuenta), texto(lista)));
    }
    // Counts by exact layout, leading blanks included, so a row written under the trimmed form of
    // a right-aligned code is not counted.
    int filasLista(const QString& cuenta, const QString& idArticulo)
    {
        return base.count(
            QStringLiteral("V_MA_PRECIOS"),
            QStringLiteral("CUENTAPROVEEDOR = %1 AND IDARTICULO = %2").arg(texto(cuenta), texto(idArticulo)));
    }
    void equivalencia(const QString& idArticulo, const QString& u, const QString& equiv, double c)
    {
        // One row says that one u holds c of equiv, for example CJ, UN, 12 for a box of twelve.
        // The three texts go in with a single arg call, and the number then takes %4, the lowest
        // marker left.
        base.exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) "
                                 "VALUES (%1, %2, %3, %4)")
                      .arg(texto(idArticulo), texto(u), texto(equiv))
                      .arg(c));
    }
};

TEST_F(CodigosArticuloTest, AssociationWritesTheStoredCodeAndSeesTheRowInEitherLayout)
{
    proveedor(QStringLiteral("P1"), QStringLiteral("  11"));
    proveedor(QStringLiteral("P2"), QStringLiteral("  22"));
    for (const Articulo& a : articulos()) {
        SCOPED_TRACE(a.nombre);
        for (const QString& dado : {a.guardado.trimmed(), a.guardado}) {
            // Each form of the code starts from an empty price list; otherwise the row of the
            // previous round would make the first association fail.
            base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS"));
            QString id = dado, costo = QStringLiteral("5"), cuenta = QStringLiteral("P1"),
                    codigo = QStringLiteral("X1"), moneda = QStringLiteral("1"), mensaje;
            ASSERT_TRUE(AsociarArticuloProveedor(id, costo, cuenta, codigo, moneda, mensaje, false))
                << mensaje.toStdString();
            EXPECT_EQ(id, a.guardado) << "the code written comes back";
            EXPECT_EQ(filasLista(QStringLiteral("P1"), a.guardado), 1) << "the row names the stored code";
            EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 1);

            // The first call overwrote id with the stored code, so the given form is put back;
            // without this the second call would not test the trimmed code. The refusal names list
            // 11 although the account holds it with two leading blanks.
            id = dado;
            EXPECT_FALSE(AsociarArticuloProveedor(id, costo, cuenta, codigo, moneda, mensaje, false));
            EXPECT_EQ(mensaje, QStringLiteral("El articulo ya existe en la lista 11 del proveedor P1"));
        }

        // A row another program wrote in the other layout is the same article.
        base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS"));
        // Inserted by hand, as the row must hold the layout that the association itself would not
        // write. For the digits article it is the same text as the stored code.
        base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, CUENTAPROVEEDOR, IDARTICULO, "
                                 "IDARTICULOPROVEEDOR) VALUES ('  22', 'C', 'P2', %1, 'X2')")
                      .arg(texto(a.otro)));
        QString id = a.guardado.trimmed(), costo = QStringLiteral("5"), cuenta = QStringLiteral("P2"),
                codigo = QStringLiteral("X2"), moneda = QStringLiteral("1"), mensaje;
        EXPECT_FALSE(AsociarArticuloProveedor(id, costo, cuenta, codigo, moneda, mensaje, false));
        EXPECT_EQ(mensaje, QStringLiteral("El articulo ya existe en la lista 22 del proveedor P2"));
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 1);
    }
}

TEST_F(CodigosArticuloTest, UnitsPerBundleAndPurchaseFactorAreReadForEveryLayout)
{
    for (const Articulo& a : articulos()) {
        SCOPED_TRACE(a.nombre);
        // The equivalence under the stored code, and one an older writer left in the other layout.
        base.exec(QStringLiteral("DELETE FROM S_TA_EQUIV"));
        // The two rows of a letter article stand under different layouts, so finding both CJ and
        // KG for one given code proves that the look-up covers both.
        equivalencia(a.guardado, QStringLiteral("CJ"), QStringLiteral("UN"), 12);
        equivalencia(a.otro, QStringLiteral("KG"), QStringLiteral("UN"), 4);
        for (const QString& dado : {a.guardado, a.guardado.trimmed()}) {
            EXPECT_EQ(UnidadBaseArticulo(dado), QStringLiteral("UN"));

            // The assistant's units per bundle: purchase unit against the base unit.
            QString operador, equiv = QStringLiteral("UN");
            // Starts at 0 so that the 12 checked below can come from nowhere but the call.
            double coeficiente = 0;
            bool sinUnidad = true;
            EXPECT_TRUE(IdArticuloTieneEquivalencias(dado, QStringLiteral("CJ"), operador, equiv, coeficiente,
                                                     sinUnidad));
            EXPECT_EQ(operador, QStringLiteral("*"));
            EXPECT_DOUBLE_EQ(coeficiente, 12);

            // Its purchase factor, and the run's restatement of a bundle price.
            QString compra = QStringLiteral("CJ");
            // The conversion goes the opposite way to the coefficient: with 12 units to a box, the
            // factor from CJ to UN is 1/12, not 12.
            EXPECT_DOUBLE_EQ(ConvertirCantidadUnidad(dado, compra, 1, QStringLiteral("UN")), 1.0 / 12);

            // The base unit found for an empty unit, and the weight road through it.
            equiv.clear();
            // An empty equivalent unit is filled in by the call with UN, the IDUNIDAD of the
            // article's row.
            EXPECT_TRUE(IdArticuloTieneEquivalencias(dado, QStringLiteral("KG"), operador, equiv, coeficiente,
                                                     sinUnidad));
            EXPECT_EQ(equiv, QStringLiteral("UN"));
            equiv = QStringLiteral("CJ");
            // No row joins KG and CJ directly, so the answer must pass through UN: 12 units a box
            // divided by 4 units a kilogram gives 3. It needs both rows, and therefore both
            // layouts.
            EXPECT_TRUE(IdArticuloTieneEquivalencias(dado, QStringLiteral("KG"), operador, equiv, coeficiente,
                                                     sinUnidad));
            EXPECT_DOUBLE_EQ(coeficiente, 3) << "a box of 12 units at 4 units a kilogram";
        }
    }
}

TEST_F(CodigosArticuloTest, ArticleLookUpAndRecipeCheckFindEveryLayout)
{
    // Runs on across the articles because their price rows are not deleted between rounds; S-1,
    // S-2 and S-3 keep the supplier codes distinct.
    int n = 0;
    for (const Articulo& a : articulos()) {
        SCOPED_TRACE(a.nombre);
        for (const QString& dado : {a.guardado, a.guardado.trimmed()}) {
            QString codigo = dado;
            EXPECT_TRUE(ExisteArticulo(codigo));
            EXPECT_EQ(sinRelleno(codigo), a.guardado) << "the code comes back as stored";
        }

        // Through the supplier's cost list, whose row names the article as stored.
        const QString prov = QStringLiteral("S-%1").arg(++n);
        base.exec(
            QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, IDARTICULOPROVEEDOR) "
                           "VALUES ('  12', 'C', %1, %2)")
                .arg(texto(a.guardado), texto(prov)));
        // The code goes in as the supplier's and comes back as the article's. The list is given as
        // 12 while the row stores it with two leading blanks, so the match must bridge that too.
        QString codigo = prov;
        std::shared_ptr<ado::Recordset> rs;
        DatosArticulo datos;
        datos.CuentaProv = QStringLiteral("P1");
        datos.ListaProv = QStringLiteral("12");
        EXPECT_TRUE(ExisteArticulo(codigo, rs, datos));
        EXPECT_EQ(sinRelleno(codigo), a.guardado);

        // A recipe may name its input in either layout.
        for (const QString& receta : {a.guardado, a.otro}) {
            base.exec(QStringLiteral("DELETE FROM V_MA_INSUMOS"));
            // The recipe belongs to the first article and the article under test is its input. For
            // the letter articles the check is thus asked with the code of the input, not with
            // that of the recipe's owner.
            base.exec(
                QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO) VALUES (%1, %2)")
                    .arg(texto(articulos().front().guardado), texto(receta)));
            // Sets the flag on every article again before the checks, so that each recipe layout
            // starts from the same value.
            base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET ActualizaCosto = 1"));
            EXPECT_TRUE(TieneInsumos(a.guardado));
            EXPECT_TRUE(TieneInsumos(a.guardado.trimmed()));
        }
    }
}

TEST(CodigoAlineado, TrimmedThenRightAlignedInTwentyFiveNeverCut)
{
    // Has 26 letters, one more than the width of 25, so any cutting to the column width would
    // show.
    const QString largo = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("7B"), QStringLiteral("7B").rightJustified(25)},
        {QStringLiteral("  7B  "), QStringLiteral("7B").rightJustified(25)},
        {QStringLiteral("7B").rightJustified(25), QStringLiteral("7B").rightJustified(25)},
        {QStringLiteral("\t12 A\n"), QStringLiteral("12 A").rightJustified(25)},
        {largo, largo},
        {QLatin1Char(' ') + largo + QLatin1Char(' '), largo},
    };
    // Blanks, tabs and line ends go from both ends, while the blank inside 12 A stays. Aligning a
    // code that is already aligned changes nothing.
    for (const auto& [codigo, alineado] : casos)
        EXPECT_EQ(CodigoAlineado(codigo), alineado) << codigo.toStdString();
    // A blank code stays an empty text; no code stays no code (bound as NULL).
    EXPECT_TRUE(CodigoAlineado(QStringLiteral("   ")).isEmpty());
    // isEmpty is also true for a null QString, so the difference between a blank code and no code
    // needs its own check.
    EXPECT_FALSE(CodigoAlineado(QStringLiteral("   ")).isNull());
    EXPECT_TRUE(CodigoAlineado(QString()).isNull());
}

} // namespace
} // namespace corvina::test
