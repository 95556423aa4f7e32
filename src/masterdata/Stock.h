#pragma once
// Unit equivalences of articles (S_TA_EQUIV: one IDUNIDAD of the article holds Coeficiente
// IDUNIDAD_EQUIV) and the conversions built on them. An equivalence comes back as an operator
// and a coefficient: applied to an amount per UnidadEquiv it gives the amount per Unidad;
// applied to a quantity counted in Unidad, the quantity counted in UnidadEquiv.
// Everything only reads the main database (gDB()); nothing is cached.

#include "platform/koranet/Money.h"

#include <QString>

namespace corvina {

// The article's base unit (V_MA_ARTICULOS.IDUNIDAD), trimmed; "" for an article that does not
// exist.
QString UnidadBaseArticulo(const QString& IdArticulo);

// True when an equivalence between Unidad and UnidadEquiv was found for the article; Operador
// ("*" or "/") and Coeficiente then hold it. Coeficiente is 0 on entry and Operador is written
// only on success. An empty UnidadEquiv means the base unit, which is written back into it;
// SinUnidad is true when the unit to search with is blank.
// Through the weight unit (gUnidadKG): with rows E->B (c1) and KG->B (c2) for the base unit B,
// one E holds c1 / c2 KG.
// Errors go to the operator dialog of the data-access class (Retry repeats the step, Ignore
// goes on with the next one, anything else ends the search with what was found so far).
bool IdArticuloTieneEquivalencias(const QString& IdArticulo, const QString& Unidad, QString& Operador,
                                  QString& UnidadEquiv, double& Coeficiente, bool& SinUnidad);

// Cantidad restated through the article's equivalence: an amount per UnidadOrigen becomes the
// amount per UnidadDestino (with a bundle of 12 units, (bundle, 1, unit) gives 1/12).
// 0 for a quantity of 0; Cantidad when the units are the same text (case ignored); 0 when the
// units differ and no usable equivalence exists (none stored, or a coefficient of 0), so that
// callers never take a bundle price as a unit price. An empty UnidadOrigen receives the base unit.
double ConvertirCantidadUnidad(const QString& IdArticulo, QString& UnidadOrigen, double Cantidad,
                               const QString& UnidadDestino);

// Importe restated by an operator and coefficient found before; Importe itself when the
// coefficient or the amount is 0; 0 for an operator other than "*" and "/".
Money AplicarEquivalencia(const Money& Importe, const QString& Operador, double Coeficiente);

} // namespace corvina
