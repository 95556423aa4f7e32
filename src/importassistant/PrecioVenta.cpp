#include "importassistant/PrecioVenta.h"

#include "platform/koranet/Money.h"

#include <cmath>

namespace corvina::importassistant {

namespace {
double dosDecimales(double v)
{
    return Cy(v).rounded(2).toDouble();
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
    if (costo <= 0 || !std::isfinite(costo * (margen / 100 + 1) * factorIva))
        return std::nullopt;
    return dosDecimales(costo * (margen / 100 + 1) * factorIva);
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
    return dosDecimales(neto * 100 / costo - 100);
}

} // namespace corvina::importassistant
