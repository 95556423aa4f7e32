#pragma once
// The matching of one incoming row to an article, which writes the row into the review grid.
// The readers of workbooks and documents hand every usable row to it.

#include "importassistant/GrillaPrecios.h"
#include "platform/koranet/Money.h"

#include <QString>

namespace corvina::importassistant {

// What the matching needs of the assistant's state.
struct ContextoComparacion {
    QString cuenta;        // main supplier, trimmed
    QString asociados;     // associated accounts in normal form
    QString columnaPrecio; // COSTO or PRECIO1..PRECIO8
    double descuentoLista = 0;
};

class ComparadorArticulos {
public:
    virtual ~ComparadorArticulos() = default;
    // Writes one grid row for the incoming row, with or without a matched article.
    // `udsXBl` 1 or less: the document gives none.
    virtual void CompararArticulo(GrillaPrecios& grilla, const ContextoComparacion& contexto,
                                  const QString& codigo, const QString& barra, const QString& descripcion,
                                  Money precio, double udsXBl) = 0;
};

// The plain matching: the supplier's code (normal form, the supplier and its associated
// accounts), then the barcode, then the exact description; the row's prices worked out from
// the received price, the list discount and the units per bundle.
class ComparadorBasico : public ComparadorArticulos {
public:
    void CompararArticulo(GrillaPrecios& grilla, const ContextoComparacion& contexto, const QString& codigo,
                          const QString& barra, const QString& descripcion, Money precio,
                          double udsXBl) override;
};

// The row's price cells from its received price, current price and units: "Precio nuevo",
// "Diferencia" and "Diferencia %".
void CalcularPreciosFila(GrillaPrecios& grilla, int fila, Money actual, Money recibido, double udsXBl,
                         double descuentoLista);

// Units per bundle as the grid shows them: "0.####" with a point.
QString FmtUnidades(double unidades);

} // namespace corvina::importassistant
