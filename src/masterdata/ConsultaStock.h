#pragma once
// The fast article lookup statement over the stock view: the article master under the alias A,
// the stock per depot joined under the alias S. Pure text operations; nothing here reads the
// database or the settings.

#include <QString>

namespace corvina {

// The SET options the stock view's index needs on the connection (one batch, ending in a blank).
QString OpcionesVistaIndexada();
// True when the statement of this module can serve a lookup of `tabla` with that field list: the
// stock view, and none of its description columns asked for.
bool AplicaConsultaStock(const QString& tabla, const QString& campos);
// The table prefixes "STK_MA_ARTICULOS." and "V_MA_ARTICULOS." replaced by "A.".
QString AliasArticulo(const QString& texto);
// The select list: depot, stock and reorder point from the stock view, the rest from A.
QString ArmarCamposStock(const QString& campos);
// The filter without its depot group "(DEPOSITO ...)", for the WHERE clause.
QString ArmarCondicionesStock(const QString& filtro);
// " AND " + the depot group with its column named as in the stock view, or "".
QString ArmarCondicionDeposito(const QString& filtro);
// The complete statement. The typed text goes in as a quoted literal; with `likeEnCualquierParte`
// its words may stand anywhere in the value, in order; otherwise the value starts with it.
QString ArmarConsultaStock(long limite, const QString& campos, const QString& union_,
                           const QString& campoBusqueda, const QString& texto, const QString& filtro,
                           bool likeEnCualquierParte);

// Every occurrence of `buscado` (any letter case) replaced, left to right; the inserted text is
// not searched again.
QString ReemplazarSinCaso(QString texto, const QString& buscado, const QString& por);

// A typed text as the body of a LIKE pattern: its own "%", "_" and "[" taken literally.
QString TextoLiteralLike(const QString& texto);
// A LIKE pattern as a quoted SQL literal (apostrophes doubled).
QString PatronLike(const QString& patron);

} // namespace corvina
