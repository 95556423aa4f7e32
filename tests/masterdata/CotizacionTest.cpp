/*
 * Checks how CotizacionMoneda picks an exchange rate from TA_COTIZACION. It looks for a row of the
 * given day, else takes the latest earlier one, and gives 1 when there is neither. Currency and
 * date are passed as variables that the call may rewrite, so the tests check them afterwards too.
 * Two rows, of 10 and 20 January 2025, serve all the cases.
 */
#include "masterdata/BaseMaestros.h"

#include "masterdata/Cotizacion.h"

#include "platform/koranet/Regional.h"
#include "support/FixedClock.h"

#include <QDate>

namespace corvina::test {
namespace {

class CotizacionTest : public BaseMaestros {
protected:
    void SetUp() override
    {
        BaseMaestros::SetUp();
        base.exec(QStringLiteral(
            "INSERT INTO TA_COTIZACION (FECHA_HORA, Moneda1, Moneda2, Moneda3, Moneda4, Moneda5) "
            "VALUES ('2025-01-10', 1.5, 1000, 30, 40, 50), ('2025-01-20 10:30', 1, 1100, 33, 44, 55)"));
    }
};

TEST_F(CotizacionTest, RateOfTheDayElseTheLatestEarlierRow)
{
    struct Caso {
        QString moneda;
        QString fecha;
        double esperado;
    };
    // The two searches treat the currency differently. For 03 the row of the day gives 1 but an
    // earlier row gives 30; for 6, which has no column, they give 1 and 0. Currency 1 is worth 1
    // on the 10th itself and 1.5 on the 15th. The 10:30 of the second row does not matter when the
    // 20th is asked for.
    const std::vector<Caso> casos{
        {QStringLiteral(" 3 "), QStringLiteral("10/01/2025"), 30},
        {QStringLiteral("5"), QStringLiteral("2025-01-10"), 50},
        {QStringLiteral("1"), QStringLiteral("10/01/2025"), 1},
        {QStringLiteral("1"), QStringLiteral("15/01/2025"), 1.5},
        {QStringLiteral("03"), QStringLiteral("10/01/2025"), 1},
        {QStringLiteral("03"), QStringLiteral("15/01/2025"), 30},
        {QStringLiteral("6"), QStringLiteral("10/01/2025"), 1},
        {QStringLiteral("6"), QStringLiteral("15/01/2025"), 0},
        {QStringLiteral("6"), QStringLiteral("01/01/2025"), 1},
        {QStringLiteral("2"), QStringLiteral("20/01/2025"), 1100},
        {QStringLiteral("2"), QStringLiteral("25/01/2025 08:00"), 1100},
        {QStringLiteral("2"), QStringLiteral("09/01/2025"), 1},
        {QStringLiteral("2"), QStringLiteral("x' OR '1'='1"), 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.moneda + QStringLiteral(" @ ") + c.fecha).toStdString());
        QString moneda = c.moneda;
        QString fecha = c.fecha;
        EXPECT_EQ(CotizacionMoneda(moneda, fecha), Money::fromDouble(c.esperado));
        EXPECT_EQ(moneda, c.moneda.trimmed());
        EXPECT_EQ(fecha, c.fecha);
    }
    EXPECT_EQ(base.count(QStringLiteral("TA_COTIZACION")), 2);
}

TEST_F(CotizacionTest, BlankCurrencyIsOneAndBlankDateIsToday)
{
    QString moneda = QStringLiteral("   ");
    QString fecha = QStringLiteral("10/01/2025");
    EXPECT_EQ(CotizacionMoneda(moneda, fecha), Money::fromInt(1));
    EXPECT_EQ(moneda, QString());

    // Sets today to 10 January, so a blank date finds the row of that day and comes back filled
    // in.
    ScopedFixedClock reloj(QDateTime(QDate(2025, 1, 10), QTime(18, 0)));
    moneda = QStringLiteral("4");
    fecha = QStringLiteral("  ");
    EXPECT_EQ(CotizacionMoneda(moneda, fecha), Money::fromInt(40));
    EXPECT_EQ(fecha, QStringLiteral("10/01/2025"));

    // There is no row for 1 March, so the rate is that of 20 January, 44.
    reloj->set(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    fecha.clear();
    EXPECT_EQ(CotizacionMoneda(moneda, fecha), Money::fromInt(44));
    EXPECT_EQ(fecha, QStringLiteral("01/03/2025"));
}

} // namespace
} // namespace corvina::test
