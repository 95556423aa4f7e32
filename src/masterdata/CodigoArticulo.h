#pragma once
// Article codes in the family's two layouts. This program lays a code out with FmtCodigo in 25
// (a code of digits right-aligned, any other code trimmed), while the family's other programs
// store every code right-aligned, letters included. Whatever looks an article up matches both
// layouts together, and whatever writes a row for an existing article writes the code its
// article row holds: a reformatted code would address no row, or another article's.

#include "platform/ado/Value.h"

#include <QString>
#include <optional>
#include <vector>

namespace corvina {

// The trimmed code right-aligned in 25, letters included ("" for a blank code): CodigoAlineadoEn
// (data/CodigoDisposiciones.h) in the width of article codes.
QString CodigoAlineado(const QString& codigo);

// The end of a statement on V_MA_ARTICULOS that takes the article stored under a code in either
// layout: "IDARTICULO IN (?, ?)" and an order that puts first the row holding the code exactly as
// given (when both layouts are taken). Its values come from ValoresCodigoArticulo.
QString CondicionCodigoArticulo();
std::vector<ado::Value> ValoresCodigoArticulo(const QString& codigo);
// The values for CondicionCodigoArticulo when the code is a key a found row was carried by
// (CodigoLeido of its IDARTICULO): the row holding exactly that code answers first, in either
// layout, and the other layout only when that row is gone.
std::vector<ado::Value> ValoresClaveArticulo(const QString& clave);

// The same for statements built as text, on any column that holds an article code:
// "IN ('12A','                      12A')" after the column, and an ORDER BY clause that puts
// first the row holding the code as given (a code given untrimmed is a stored one).
QString EnAmbasDisposiciones(const QString& codigo);
QString OrdenCodigoPreferido(const QString& columna, const QString& codigo);

// The article's IDARTICULO as its row holds it, found in either layout; nothing when no article
// answers or the look-up failed (`error`, when given, then holds the database's reason).
std::optional<QString> CodigoGuardado(const QString& codigo, QString* error = nullptr);

// The code to write for an article in another table's row: the code its article row holds
// (without a fixed-width column's trailing padding), or the code laid out by FmtCodigo in 25 when
// no article answers.
QString CodigoParaGrabar(const QString& codigo);

// The Spanish reason given when no article answers to a code.
QString ArticuloNoEncontrado(const QString& codigo);

} // namespace corvina
