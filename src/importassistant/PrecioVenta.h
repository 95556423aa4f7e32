#pragma once
// The sale price of the article panel: from the cost and the margin, with the VAT of the article
// (or the general rate) when the sale prices include it, and the margin back from a typed price.

#include <optional>

namespace corvina::importassistant {

// 1 without VAT in the prices or for an exempt article; else the article's rate (the general
// one when the article has none above 0) / 100 + 1.
double FactorIvaVenta(bool ventaConIva, bool exento, double tasaArticulo, double tasaGeneral);

// Cost × (margin / 100 + 1) × factor, to two decimals (halves to even); none for a cost not
// above 0.
std::optional<double> CalcularPrecioVenta(double costo, double margen, double factorIva);

// The margin of a typed price: none when the cost or the price without VAT is not above 0 (or
// the factor is not above 0, which no division may take); 0 when the cost reaches the price.
std::optional<double> CalcularUtilidad(double costo, double precioVenta, double factorIva);

} // namespace corvina::importassistant
