#include "importassistant/PrecioVenta.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

using namespace importassistant;

TEST(PrecioVenta, SalePriceFromCostMarginAndVat)
{
    struct Caso {
        bool conIva, exento;
        double tasa, general, esperado;
    };
    const Caso casos[] = {{true, false, 21, 10.5, 157.3},
                          {true, true, 21, 10.5, 130},
                          {true, false, 0, 10.5, 143.65},
                          {false, false, 21, 10.5, 130}};
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(*CalcularPrecioVenta(100, 30, FactorIvaVenta(c.conIva, c.exento, c.tasa, c.general)),
                         c.esperado);
    EXPECT_FALSE(CalcularPrecioVenta(0, 30, 1.21));
    EXPECT_DOUBLE_EQ(*CalcularUtilidad(100, 157.3, 1.21), 30);
    EXPECT_DOUBLE_EQ(*CalcularUtilidad(200, 157.3, 1.21), 0);
    // A general VAT rate of -100 makes the factor 0: no margin instead of a division by zero.
    EXPECT_FALSE(CalcularUtilidad(100, 157.3, FactorIvaVenta(true, false, 0, -100)));
    EXPECT_FALSE(CalcularUtilidad(100, 0, 1.21));
}

TEST(PrecioVenta, OneRoundingToTwoDecimals)
{
    // 0.8306 x 1.21 = 1.005026: to four decimals first it would be 1.0050, then 1.00.
    EXPECT_DOUBLE_EQ(*CalcularPrecioVenta(0.8306, 0, 1.21), 1.01);
    EXPECT_DOUBLE_EQ(*CalcularUtilidad(100, 110.005026, 1), 10.01);
    // A true half goes to the even digit.
    EXPECT_DOUBLE_EQ(*CalcularPrecioVenta(1.125, 0, 1), 1.12);
    EXPECT_DOUBLE_EQ(*CalcularPrecioVenta(1.375, 0, 1), 1.38);
    // Beyond any amount: a number, not an error.
    EXPECT_DOUBLE_EQ(*CalcularPrecioVenta(7.79e15, 0, 1), 7.79e15);
    EXPECT_FALSE(CalcularPrecioVenta(1e308, 100, 1.21));
}

} // namespace
} // namespace corvina::test
