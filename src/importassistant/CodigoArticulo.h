#pragma once
// Article codes in the family's two layouts. This program lays a code out with FmtCodigo in 25
// (a code of digits right-aligned, any other code trimmed), while the family's other programs
// store every code right-aligned, letters included. The assistant looks an article up in both
// layouts together, as the synchronization run does, and writes an existing article back under
// the code its row holds: a reformatted code would address no row, or another article's.

#include "platform/ado/Value.h"

#include <QString>
#include <optional>
#include <vector>

namespace corvina::importassistant {

// The trimmed code right-aligned in 25, letters included ("" for a blank code).
QString CodigoAlineado(const QString& codigo);

// The end of a statement on V_MA_ARTICULOS that takes the article stored under a code in either
// layout: "IDARTICULO IN (?, ?)" and an order that puts first the row holding the code exactly as
// given (when both layouts are taken). Its values come from ValoresCodigoArticulo.
QString CondicionCodigoArticulo();
std::vector<ado::Value> ValoresCodigoArticulo(const QString& codigo);

// The article's IDARTICULO as its row holds it, found in either layout; nothing when no article
// answers or the look-up failed (`error`, when given, then holds the database's reason).
std::optional<QString> CodigoGuardado(const QString& codigo, QString* error = nullptr);

// The Spanish reason given when no article answers to a code.
QString ArticuloNoEncontrado(const QString& codigo);

} // namespace corvina::importassistant
