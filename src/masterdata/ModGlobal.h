#pragma once
// What the price-import assistant asks of the master data when it creates articles from a
// supplier's document: the article put into the supplier's cost list, and the next free
// numeric article code.

#include <QString>

namespace corvina {

// Puts the article into the supplier's purchase cost list (its list in VT_PROVEEDORES, else the
// list of its first cost row, else a new list created with the row). True with Mensaje "OK"
// when the row was stored; false with the reason in Mensaje when the article is already in the
// list or the database refused; false with Mensaje unchanged when SoloListaExistente and the
// supplier's record names no list. The article is found in either code layout and named by the
// code its row holds (laid out in 25 when no article answers); that code comes back in
// IdArticulo, CodigoProveedor comes back laid out in 25 and CuentaProveedor trimmed; Costo and
// CuentaProveedor lose their apostrophes once the row is built. A row of the list that names the
// article in either layout counts as already there. The new list's header and the row are stored
// together or not at all.
// `Resultado`, when given, says which of those it was, so that no caller reads it from the words
// of Mensaje (a database's refusal of a repeated key also says "ya existe").
enum class ResultadoAsociacion {
    Asociado,  // the row was stored
    YaEstaba,  // the list already held the article
    SinLista,  // SoloListaExistente and the supplier's record names no list
    Rechazada, // no free code for a new list, or the database refused the row
};
bool AsociarArticuloProveedor(QString& IdArticulo, QString& Costo, QString& CuentaProveedor,
                              QString& CodigoProveedor, QString& IdMoneda, QString& Mensaje,
                              bool SoloListaExistente, ResultadoAsociacion* Resultado = nullptr);

// The next free numeric article code: the successor of the first used number whose successor
// is free, zero-filled to "ART_AnchoCodigo" when "ART_RellenarCodigo" is "SI", and answered by
// no article (its code, barcodes or supplier codes). Trimmed, not laid out in 25. "" when 50
// candidates in a row were taken, or on any error.
QString ProximoCodigoArticulo();

// The width to which new article codes are filled with zeros: "ART_AnchoCodigo" (read with Val and
// rounded) when "ART_RellenarCodigo" is "SI" (in any case), else 0. The run's numbering counts the
// codes so filled, as ProximoCodigoArticulo does, so that neither hands out a number the other
// gave in its own layout.
int AnchoRellenoCodigoArticulo();

} // namespace corvina
