#pragma once
// Barcodes printed by scales and price-labelling machines: a short article code together with
// a weight, a count or a price. The article lookup passes a code through here before its
// statement cascade: the shape test, the sign of a leading minus, and, when a label layout is
// configured, the article code cut out of the label and the amount read from it.

#include "platform/koranet/Money.h"

#include <QString>

namespace corvina {

// The label layout (one of the templates of the layout table, any letter case; empty: none)
// and the number of decimals of prices and quantities on labels. Nothing in this program sets
// them; a host program that has a scale does.
inline QString gFormatoCodigoBalanza;
inline QString gDecimalesCodigoBalanza;

// Clears Decodificar when the code cannot be a label; otherwise sets Inicio (1 or 2) and
// Signo (1, or -1 for a leading minus, which is dropped) and applies the layout: CodArticulo
// becomes the code on the label, Cantidad the weight or quantity, Precio the price.
// Raises NumberedError 11 when a price or quantity must be divided and the decimals are not
// 0 to 4.
void PrepararCodigoBalanza(QString& CodArticulo, bool& Decodificar, int& Inicio, int& Signo, double& Cantidad,
                           Money& Precio);

// After the lookup: the grams of the weight layouts, and one unit of the quantity layout,
// for an article not sold by the kilogram unit (gUnidadKG).
void AjustarCantidadBalanza(bool Decodificar, int Signo, const QString& UnidadBase, double& Cantidad);

} // namespace corvina
