#pragma once
// The invoice side of the price-import assistant, with no window: whether a read document is a
// purchase invoice (and its description and general discount), cascaded line discounts, the
// creation of an article from an invoice line (cost with the supplier's insurance, the link to
// the supplier's cost list, optionally a sale price in every sale list), the rounding of a sale
// price up to a step, and the tolerant reading of amounts. The invoice itself is never recorded.

#include "platform/koranet/Money.h"
#include "json/ValorJson.h"

#include <QString>

namespace corvina::importassistant {

struct DatosFactura {
    bool EsFactura = false;
    QString Letra, Sucursal, Numero, Fecha, NroCAI;
    double Total = 0;
    double PorcDescuento = 0;   // general discount, percent of the taxed net, two decimals
    QString DescripcionFactura; // "" when not an invoice
};

// Classifies the reader's JSON (root object). Parts that are missing or unreadable count as
// missing.
DatosFactura AnalizarFacturaJson(const json::ValorJson& raiz);

// The amount less each percentage above 0, in order (the third as a factor 1 - p/100).
double AplicarDescuentos(double monto, double descuento1, double descuento2, double descuentoGeneral);

// Creates the article of an invoice line and gives its code, trimmed; "" on failure with the
// reason in `mensaje`. Texts reach the statement only as literals; the insert that the database
// refuses leaves the connection's errors cleared.
QString CrearArticuloDesdeFactura(const QString& descripcion, Money precio, const QString& cuenta,
                                  const QString& codigoProveedor, const QString& codigoBarra, bool exento,
                                  QString& mensaje);

// A sale price in every sale list for the article (code laid out in 25): cost plus margin,
// rounded up to the supplier's step. Failing lists are skipped.
void CargarPreciosTodasLasListas(const QString& codigo25, const QString& descripcion, Money costo,
                                 double margen, const QString& cuenta);

// The price rounded up to the next multiple of the step; a price that is already a multiple
// (within a ten-thousandth) stays; a step of 0 or less keeps the price.
Money RedondearPrecio(Money precio, double paso);

// The leading number of a text, whichever of "." and "," is the decimal point ("$" and "%" only
// as the first or last sign of the text, "12$34" holds none; blanks, thin and narrow no-break
// spaces between groups of three taken as group separators); group separators only between
// groups of three ("1.5.2024" holds none); 0 when there is none.
double ValorNumerico(const QString& texto);

// The digits of the text, in their order.
QString ExtraerDigitos(const QString& texto);

// The program's configured number of decimals (0 to 4).
int DecimalesConfigurados();

} // namespace corvina::importassistant
