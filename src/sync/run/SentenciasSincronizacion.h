#pragma once
// The SQL Server text of the run's per-row writes, with a "?" for each value: the same text serves
// every row of a list, and the values are bound in the order of the "?".

#include "platform/ado/Value.h"

#include <QString>
#include <vector>

namespace corvina::sync {

// The price columns of a list other than the supplier price's (OtrasColumnasPrecio), as 1..8.
std::vector<int> numerosOtrasColumnas(const QString& otrasColumnasPrecio);

// The texts of a new article's writes for one list's price columns, built once per list.
struct SentenciasAlta {
    QString columnaPrecioProv;
    QString otrasColumnasPrecio;
    std::vector<int> otras;    // numerosOtrasColumnas
    QString articulo;          // SentenciaAltaArticulo
    QString filaCompra;        // SentenciaFilaPreciosAlta(true, ...)
    QString filaVenta;         // SentenciaFilaPreciosAlta(false, ...)
    QString filasCompraYVenta; // both, the purchase row's first, as one batch
};
SentenciasAlta sentenciasAlta(const QString& columnaPrecioProv, const QString& otrasColumnasPrecio);

// New article. Values: IDARTICULO, DESCRIPCION, Impuestos, IdRUBRO, IDFAMILIA, IDTIPO, the supplier
// price (twice when its column is not the cost), PRESENTACION, IDUNIDAD, CUENTAPROVEEDOR,
// CODIGOARTPROVEEDOR, POLITICAPRECIOS, DESCRIPABREV, Moneda, TasaIVA, CodigoBarra, SexoDefault,
// TalleDefault, ColorDefault, CuentaContableC, CuentaContable, UD_CPRA, then one per other price
// column.
QString SentenciaAltaArticulo(const QString& columnaPrecioProv, const QString& otrasColumnasPrecio);

// A new article's price-list row (purchase or sale). Values: IDARTICULO, DESCRIPCIONARTICULO,
// RUBRO, TIPO, the supplier price (twice on a purchase row when its column is not the cost),
// IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, POLITICAPRECIOS, IdMoneda, IDLISTA, nombre, then
// one per other price column.
QString SentenciaFilaPreciosAlta(bool compra, const QString& columnaPrecioProv,
                                 const QString& otrasColumnasPrecio);

// The supplier-price history row. Values: Tipo, FechaHora, IdArticulo, PrecioProv, PrecioProvAnt,
// Transmision.
QString SentenciaHistorialPrecioProv();
// Where the run names an existing article's price-list rows, `unaDisposicion` says that it knows
// (from the look-up of the article, read in the same stretch) that no price-list row lies under the
// other layout of the article's code, nor of the list's code: the statements then name the codes
// as stored alone. Otherwise the rows under either layout, as CondicionCodigoDe finds them.

// The supplier price on the article's sale price-list rows. Values: the price, usuario, then
// ValoresCodigoDe(the article's code, kAnchoArticulo, unaDisposicion).
QString SentenciaPrecioProvListasVenta(const QString& columnaPrecioProv, bool unaDisposicion);

// Full update of an existing article. Values: the supplier price (twice when its column is not the
// cost), FHULTIMOCOSTO, DESCRIPCION, IdRUBRO, IDTIPO, PRESENTACION, IDUNIDAD, CUENTAPROVEEDOR,
// CODIGOARTPROVEEDOR, POLITICAPRECIOS, DESCRIPABREV, usuario, CodigoBarra, idfamilia, Moneda,
// tasaiva, TalleDefault, ColorDefault, CuentaContableC, CuentaContable, UD_CPRA, PUNTOPEDIDO,
// PUNTOMAXIMO, IDARTICULO.
QString SentenciaActualizacionCompleta(const QString& columnaPrecioProv);

// Price-only update. Values: the supplier price, then FHULTIMOCOSTO when the price really changed,
// TASAIVA when the row gives a rate, usuario, IDARTICULO.
QString SentenciaActualizarPrecio(const QString& columnaPrecioProv, bool cambioReal, bool conTasa);

// One sale price (or "impuestos") of an article. Values: the amount, usuario, IDARTICULO.
QString SentenciaPrecioArticulo(const QString& columna);

// An existing article's price-list row: the SELECT, the INSERT when missing, the cost and one sale
// price. The condition's values: ValoresFilaPrecios. INSERT values: IDARTICULO,
// DESCRIPCIONARTICULO, RUBRO, TIPO, the supplier price (twice when its column is not the cost),
// IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, POLITICAPRECIOS, IdMoneda, IDLISTA, nombre. The
// UPDATEs: the amount, usuario, then the condition's.
QString SentenciaLeerFilaPrecios(bool compra, bool unaDisposicion);
QString SentenciaInsertarFilaPrecios(bool compra, const QString& columnaPrecioProv);
QString SentenciaCostoFilaPrecios(bool compra, bool unaDisposicion);
QString SentenciaPrecioFilaPrecios(bool compra, const QString& columna, bool unaDisposicion);
// The condition's values: the list's code and the article's code as stored; without
// `unaDisposicion` the list's code in either layout, then the article's code as stored, its other
// layout (twice), and the two once more.
std::vector<ado::Value> ValoresFilaPrecios(const QString& idLista, const QString& idArticulo,
                                           bool unaDisposicion);

// Margin and sale price from the row's margin. Values: utilidad, the price, usuario, IDARTICULO.
QString SentenciaUtilidad(const QString& clasePrecioVenta);

} // namespace corvina::sync
