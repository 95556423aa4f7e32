#pragma once
// Codes in the family's two stored layouts. This program lays a new code out with FmtCodigo (a
// code of digits right-aligned in its width, any other code trimmed), while the family's other
// programs may have stored any code right-aligned in its width, letters included, and some
// tables hold even digit codes trimmed. Leading blanks count in every comparison, so a statement
// that matches a code a user typed, a source gave or a caller handed over names both layouts, and
// a row it finds is carried on, and written back, by the code exactly as the row holds it.
//
// Every statement that matches a code column against such a code builds its condition here.

#include "platform/ado/Value.h"

#include <QString>
#include <vector>

namespace corvina {

// The widths of the family's code columns that several subsystems compare: articles, accounts
// (customers, suppliers, ledger) and price lists.
inline constexpr int kAnchoArticulo = 25;
inline constexpr int kAnchoCuenta = 15;
inline constexpr int kAnchoLista = 4;

// The trimmed code right-aligned in `ancho`, letters included ("" for a blank code; a code as
// wide as `ancho` or wider comes back trimmed, never cut).
QString CodigoAlineadoEn(const QString& codigo, int ancho);

// "<columna> IN (?, ?)": binds ValoresCodigo's two values, the trimmed code and the code
// right-aligned in `ancho`.
QString CondicionCodigo(const QString& columna);
std::vector<ado::Value> ValoresCodigo(const QString& codigo, int ancho);

// The same condition for statements built as text: "<columna> IN ('12A','   12A')", each value a
// safe literal.
QString CondicionCodigoTexto(const QString& columna, const QString& codigo, int ancho);

// " ORDER BY CASE WHEN <columna> = '<preferido>' THEN 0 ELSE 1 END": when a code is stored in
// both layouts (two rows), the one answered first is the code as given when it came untrimmed (a
// code read from a row), else this program's own layout (FmtCodigo in `ancho`).
QString OrdenCodigoPreferido(const QString& columna, const QString& codigo, int ancho);
// The code OrdenCodigoPreferido puts first, for callers that bind it.
QString CodigoPreferido(const QString& codigo, int ancho);
// The same order with that code bound: " ORDER BY CASE WHEN <columna> = ? THEN 0 ELSE 1 END", so
// that the statement's text is the same for every code.
QString OrdenCodigoPreferidoLigado(const QString& columna);

// Rows of another table that carry the code of a row of `tabla` (an article's price rows, stock
// movements, labour rows): "(<columna> = ? OR <columna> = ? AND NOT EXISTS (SELECT 1 FROM <tabla>
// WHERE <columnaTabla> = ?))", bound with ValoresCodigoDe. The rows under the code as the row of
// `tabla` holds it, and those under its other layout while no row of `tabla` holds that one: when
// two rows hold one code in the two layouts, each keeps its own.
QString CondicionCodigoDe(const QString& columna, const QString& tabla, const QString& columnaTabla);
std::vector<ado::Value> ValoresCodigoDe(const QString& guardado, int ancho);
// The same, for a caller that knows whether rows lie under the code's other layout (it asked in the
// same transaction, nobody else writing meanwhile): with `soloGuardado` none does, and the condition
// is "<columna> = ?" bound with the code as stored alone (one seek, no subquery); without it, the
// forms above.
QString CondicionCodigoDe(const QString& columna, const QString& tabla, const QString& columnaTabla,
                          bool soloGuardado);
std::vector<ado::Value> ValoresCodigoDe(const QString& guardado, int ancho, bool soloGuardado);
// The same condition for statements built as text, each value a safe literal.
QString CondicionCodigoDeTexto(const QString& columna, const QString& tabla, const QString& columnaTabla,
                               const QString& guardado, int ancho);
// The code's layout that is not `guardado`'s: right-aligned in `ancho` for a code stored without
// leading blanks, else trimmed.
QString OtraDisposicion(const QString& guardado, int ancho);

// A join between two code columns: "(<columna> = <otra> OR <columna> IN (<otra> trimmed, <otra>
// right-aligned in `ancho`) AND NOT EXISTS (SELECT 1 FROM <tabla> WHERE <columna de tabla> =
// <otra>))". `columna` is a column of `tabla` (qualified or not, `ancho` its width) and `otra` a
// qualified column of the other side: the row of `tabla` under either layout of the other side's
// code, the one that holds it exactly when both do.
QString CondicionUnionCodigo(const QString& columna, const QString& tabla, const QString& otra, int ancho);

// A code as read from a row, to carry the row by: only a fixed-width column's trailing padding
// is taken off (no comparison sees it); the leading blanks are the layout and stay.
QString CodigoLeido(const QString& guardado);

} // namespace corvina
