#include "importassistant/PrecioVenta.h"

#include <cmath>

namespace corvina::importassistant {

namespace {
// One rounding, straight to two decimals, halves to the even digit (the default rounding mode):
// through an amount first it would round to four decimals and then again to two, so 1.005026
// would become 1.0050 and then 1.00.
double dosDecimales(double v)
{
    return std::nearbyint(v * 100) / 100;
}
} // namespace

double FactorIvaVenta(bool ventaConIva, bool exento, double tasaArticulo, double tasaGeneral)
{
    if (!ventaConIva || exento)
        return 1;
    const double tasa = tasaArticulo > 0 ? tasaArticulo : tasaGeneral;
    return tasa / 100 + 1;
}

std::optional<double> CalcularPrecioVenta(double costo, double margen, double factorIva)
{
    const double precio = costo * (margen / 100 + 1) * factorIva;
    if (costo <= 0 || !std::isfinite(precio * 100))
        return std::nullopt;
    return dosDecimales(precio);
}

std::optional<double> CalcularUtilidad(double costo, double precioVenta, double factorIva)
{
    if (factorIva <= 0)
        return std::nullopt;
    const double neto = precioVenta / factorIva;
    if (costo <= 0 || neto <= 0)
        return std::nullopt;
    if (costo >= neto)
        return 0.0;
    const double margen = neto * 100 / costo - 100;
    if (!std::isfinite(margen * 100))
        return std::nullopt;
    return dosDecimales(margen);
}

} // namespace corvina::importassistant
