#pragma once
// The matching of one incoming row to an article of the master, which writes the row into the
// review grid: the supplier's code (its own articles before those of its associated suppliers),
// the barcode, the exact description, each with its score and reason; the row's units per bundle,
// new price, difference and percentage. And the looser candidate search and the assignment of an
// article to a row that the review's commands use.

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
    bool bloquearAltas = false;
    bool documentoIA = false; // rows of the document reader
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

// The matching against V_MA_ARTICULOS.
class ComparadorMaestro : public ComparadorArticulos {
public:
    void CompararArticulo(GrillaPrecios& grilla, const ContextoComparacion& contexto, const QString& codigo,
                          const QString& barra, const QString& descripcion, Money precio,
                          double udsXBl) override;
};

// The price less the list discount (only between 0 and 100 exclusive).
Money AplicarDescuentoLista(Money precio, double descuentoLista);

// The row's price cells from its received price, current price and units: "Precio nuevo",
// "Diferencia" and "Diferencia %"; returns the percentage.
double CalcularPreciosFila(GrillaPrecios& grilla, int fila, Money actual, Money recibido, double udsXBl,
                           double descuentoLista);

// Recomputes a row from its cells (after its units or its article changed).
double RecalcularFila(GrillaPrecios& grilla, int fila, double descuentoLista);

// Puts the article into the row with its reason and score; false when the article is not there
// (the row is left as it was). The id is the code as a row holds it (a row's ClaveArticulo, the
// lookup's choice): the article stored exactly so answers first, the other layout only when
// there is none. The row then carries the code its article row holds.
bool AsignarArticuloFila(GrillaPrecios& grilla, int fila, const QString& idArticulo, const QString& motivo,
                         int score, bool aplicar, const ContextoComparacion& contexto);

// The looser search for a row without article: its supplier code in any supplier, else up to three
// words of four or more letters of its description. True when a candidate was put into the row.
bool BuscarCandidato(GrillaPrecios& grilla, int fila, const ContextoComparacion& contexto);

// New prices are costs: the compared column is the cost, or the document is a purchase invoice.
bool PrecioNuevoEsCosto(const QString& columnaPrecio, bool esFactura);

// Units per bundle as the grid shows them: "0.####" with a point.
QString FmtUnidades(double unidades);

struct ColorRGB {
    int r = 255, g = 255, b = 255;
    bool operator==(const ColorRGB&) const = default;
};
// A row's background by its article and percentage (0, 10 and 25 belong to the lower band).
ColorRGB ColorFila(bool tieneArticulo, double porcentaje);
// The "Uds x Bl" cell of a row whose units the program proposed.
ColorRGB ColorUdsSugeridas();

// The review's filter on one row: free text over codes, descriptions and id; the views 0 "Todos",
// 1 "Existentes", 2 "Nuevos", 3 "Revisar"; only the rows marked "SI".
bool FilaVisible(const GrillaPrecios& grilla, int fila, const QString& filtro, int vista,
                 bool soloSeleccionados);

} // namespace corvina::importassistant
