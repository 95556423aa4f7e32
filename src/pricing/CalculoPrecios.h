#pragma once
// Cost correction and the margin / sale-price rule with VAT.

#include "platform/koranet/Money.h"

#include <QString>

namespace corvina::pricing {

// Price mode (pCalUtilidad false): the sale price from the base and the margin, with the
// article's VAT rate added when VentaCIVA and the article is not exempt. Margin mode: the margin
// from the base and the final price. IdArticulo is laid out as codes are stored (changed in place).
Money CalPorcUtilidad(QString& IdArticulo, Money pBase, Money pUtilidad, Money pFinal, bool pCalUtilidad,
                      bool VentaCIVA);

// Recomputes the article's cost from its supplier's price class less internal taxes, discounts
// and surcharges; writes COSTO and PRECIO3 of the article and of its sale-list rows, and with
// RespetarMKUP also PRECIO4 of each sale-list row from its margin.
void CorrigeCosto(const QString& idArt, const QString& ClasePrecioListaProv, bool RespetarMKUP);

} // namespace corvina::pricing
