/*
 * Checks unit conversions that rest on the coefficients stored in S_TA_EQUIV.
 * IdArticuloTieneEquivalencias finds the operator and coefficient between two units,
 * AplicarEquivalencia applies them to an amount, and ConvertirCantidadUnidad goes from a figure in
 * one unit to the figure in another. SetUp stores the articles and equivalences that the tests
 * share, and the weight unit comes from the global gUnidadKG.
 */
#include "masterdata/BaseMaestros.h"

#include "common/DisposicionCodigo.h"

#include "masterdata/Stock.h"

#include "common/CfgMasUsadas.h"
#include "platform/koranet/KoraUtil.h"

#include <cmath>

namespace corvina::test {
namespace {

class StockTest : public BaseMaestros {
protected:
    // The layout the fixture's unit codes are stored in (this program's own unless a parameter
    // says).
    Disposicion disposicion = Disposicion::Propia;
    QString unidad4(const QString& u) const { return guardado(u, 4, disposicion); }

    void SetUp() override
    {
        BaseMaestros::SetUp();
        // The route through the base unit applies to the unit named here, so a test can switch it
        // off by naming another one.
        gUnidadKG = QStringLiteral("KG");
        articulo(QStringLiteral("100"), QStringLiteral("UN"));
        articulo(QStringLiteral("O'12"), QStringLiteral("UN"));
        // An article without a base unit, stored as NULL.
        articulo(QStringLiteral("200"), QString());
        // One CJ is 12 UN and one KG is 4 UN. The PK row has a coefficient of 0. X and Y are
        // stored in both directions with coefficients that disagree, 5 and 3, so the result shows
        // which row was used.
        equivalencia(QStringLiteral("100"), QStringLiteral("CJ"), QStringLiteral("UN"), 12);
        equivalencia(QStringLiteral("100"), QStringLiteral("KG"), QStringLiteral("UN"), 4);
        equivalencia(QStringLiteral("100"), QStringLiteral("PK"), QStringLiteral("UN"), 0);
        equivalencia(QStringLiteral("100"), QStringLiteral("X"), QStringLiteral("Y"), 5);
        equivalencia(QStringLiteral("100"), QStringLiteral("Y"), QStringLiteral("X"), 3);
        equivalencia(QStringLiteral("O'12"), QStringLiteral("CJ"), QStringLiteral("UN"), 6);
    }
    void TearDown() override
    {
        gUnidadKG.clear();
        BaseMaestros::TearDown();
    }

    void articulo(const QString& codigo, const QString& unidad)
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES (%1, 'A', %2)")
                      .arg(texto(FmtCodigo(codigo, 25)),
                           unidad.isEmpty() ? QStringLiteral("NULL") : texto(unidad4(unidad))));
    }
    void equivalencia(const QString& codigo, const QString& u, const QString& equiv, double c)
    {
        // The three-string arg() fills %1 to %3 in one pass and leaves %4 for the number.
        base.exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) "
                                 "VALUES (%1, %2, %3, %4)")
                      .arg(texto(FmtCodigo(codigo, 25)), texto(unidad4(u)), texto(unidad4(equiv)))
                      .arg(c));
    }
};

// Units are codes too: the conversions hold whatever layout their rows hold them in.
class StockDisposiciones : public StockTest, public ::testing::WithParamInterface<Disposicion> {
protected:
    // The layout has to be known before SetUp runs, because SetUp stores the unit codes with it.
    StockDisposiciones() { disposicion = GetParam(); }
};

TEST_P(StockDisposiciones, ConversionsGoBothWaysThroughTheStoredEquivalence)
{
    struct Caso {
        const char* nombre;
        QString articulo;
        QString origen;
        double cantidad;
        QString destino;
        double esperado;
    };
    // The figure behaves like a price: going from the unit of the row to its equivalent divides,
    // so 1 per CJ is 1/12 per UN, and the way back multiplies. X to Y gives 1/5 from the row that
    // starts at X; the opposite row would give 3. CJ to KG uses 12 / 4 = 3 and gives 1/3. Without
    // a usable row the result is 0.
    const std::vector<Caso> casos{
        {"bundle price to unit price", QStringLiteral("100"), QStringLiteral("CJ"), 1, QStringLiteral("UN"),
         1.0 / 12},
        {"unit to bundle", QStringLiteral("100"), QStringLiteral("UN"), 1, QStringLiteral("CJ"), 12},
        {"quantity scales", QStringLiteral("100"), QStringLiteral("CJ"), 24, QStringLiteral("UN"), 2},
        {"same unit in another case", QStringLiteral("100"), QStringLiteral("cj"), 7, QStringLiteral("CJ"),
         7},
        {"quantity 0", QStringLiteral("100"), QStringLiteral("CJ"), 0, QStringLiteral("UN"), 0},
        {"origin row wins when stored both ways", QStringLiteral("100"), QStringLiteral("X"), 1,
         QStringLiteral("Y"), 1.0 / 5},
        {"box to kilogram through the base unit", QStringLiteral("100"), QStringLiteral("CJ"), 1,
         QStringLiteral("KG"), 1.0 / 3},
        {"no equivalence is 0, not the quantity", QStringLiteral("100"), QStringLiteral("BL"), 1,
         QStringLiteral("UN"), 0},
        {"a coefficient of 0 is no equivalence", QStringLiteral("100"), QStringLiteral("PK"), 1,
         QStringLiteral("UN"), 0},
        {"code with an apostrophe", QStringLiteral("O'12"), QStringLiteral("CJ"), 1, QStringLiteral("UN"),
         1.0 / 6},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The origin unit is passed as a modifiable copy, since the case itself is const.
        QString origen = c.origen;
        // Quotients such as 1/12 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(ConvertirCantidadUnidad(c.articulo, origen, c.cantidad, c.destino), c.esperado, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StockDisposiciones, todasLasDisposiciones(), nombreDisposicion);

TEST_F(StockTest, WeightPathDividesTheBoxByTheKilogramInBaseUnits)
{
    // One box holds 12 units and one kilogram 4 units: one box weighs 3 kilograms.
    QString operador = QStringLiteral("?");
    // No row links CJ and KG directly; the coefficient 3 comes from their two rows against UN, 12
    // / 4.
    QString equiv = QStringLiteral("CJ");
    double coeficiente = -1;
    bool sinUnidad = true;
    ASSERT_TRUE(IdArticuloTieneEquivalencias(QStringLiteral("100"), QStringLiteral("KG"), operador, equiv,
                                             coeficiente, sinUnidad));
    EXPECT_EQ(operador, QStringLiteral("/"));
    EXPECT_DOUBLE_EQ(coeficiente, 3);
    EXPECT_FALSE(sinUnidad);
    EXPECT_EQ(AplicarEquivalencia(Money::fromInt(90), operador, coeficiente), Money::fromInt(30))
        << "a box at 90 is 30 a kilogram";

    // Only the weight unit takes that road.
    gUnidadKG = QStringLiteral("LT");
    EXPECT_FALSE(IdArticuloTieneEquivalencias(QStringLiteral("100"), QStringLiteral("KG"), operador, equiv,
                                              coeficiente, sinUnidad));
}

TEST_F(StockTest, EmptyEquivalentUnitMeansTheBaseUnitAndMissingOnesLeaveTheOperator)
{
    QString operador = QStringLiteral("?");
    // The equivalent unit is both input and output: left empty, it comes back as the article's
    // base unit.
    QString equiv;
    double coeficiente = -1;
    bool sinUnidad = true;
    ASSERT_TRUE(IdArticuloTieneEquivalencias(QStringLiteral("100"), QStringLiteral("CJ"), operador, equiv,
                                             coeficiente, sinUnidad));
    EXPECT_EQ(equiv, QStringLiteral("UN"));
    EXPECT_EQ(operador, QStringLiteral("*"));
    EXPECT_DOUBLE_EQ(coeficiente, 12);

    // Without a row for BL the operator stays as it was, while the coefficient is set to 0.
    // sinUnidad is false because article 100 does have a base unit; the conversion is what is
    // missing.
    operador = QStringLiteral("?");
    equiv.clear();
    EXPECT_FALSE(IdArticuloTieneEquivalencias(QStringLiteral("100"), QStringLiteral("BL"), operador, equiv,
                                              coeficiente, sinUnidad));
    EXPECT_EQ(operador, QStringLiteral("?"));
    EXPECT_EQ(coeficiente, 0);
    EXPECT_FALSE(sinUnidad);

    // Article 200 exists without a unit and 999 does not exist; both are reported through
    // sinUnidad. The equivalent unit is cleared in each pass so that the base unit is really
    // needed.
    for (const QString& art : {QStringLiteral("200"), QStringLiteral("999")}) {
        equiv.clear();
        EXPECT_FALSE(
            IdArticuloTieneEquivalencias(art, QStringLiteral("CJ"), operador, equiv, coeficiente, sinUnidad));
        EXPECT_TRUE(sinUnidad) << art.toStdString() << ": no base unit, no dialog";
    }
    EXPECT_EQ(UnidadBaseArticulo(QStringLiteral("999")), QString());
}

TEST_F(StockTest, AmountsAreRestatedAtFourDecimals)
{
    struct Caso {
        Money importe;
        QString operador;
        double coeficiente;
        Money esperado;
    };
    const Money diez = Money::fromInt(10);
    // 10 / 3 is kept as 3.3333, which is 33333 ten-thousandths. A coefficient of 0 leaves the
    // amount as it was, whereas an unknown operator gives a zero amount.
    const std::vector<Caso> casos{
        {diez, QStringLiteral("/"), 3, Money::fromRaw(33333)},
        {diez, QStringLiteral("*"), 2.5, Money::fromInt(25)},
        {diez, QStringLiteral("*"), 0, diez},
        {Money(), QStringLiteral("/"), 3, Money()},
        {diez, QStringLiteral("x"), 3, Money()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(AplicarEquivalencia(c.importe, c.operador, c.coeficiente), c.esperado)
            << c.operador.toStdString() << " " << c.coeficiente;
}

} // namespace
} // namespace corvina::test
