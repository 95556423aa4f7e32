#pragma once
// The supplier the assistant works for and the accounts that share its article codes: the
// associated accounts in normal form, the accounts as an SQL list for CUENTAPROVEEDOR IN (...),
// and the normal form of a supplier article code, in C++ and as an SQL expression, so that a
// code typed "ab-12 / 3.4" meets one stored "AB1234".

#include <QString>

namespace corvina::importassistant {

// The associated accounts as "a,b,c": trimmed entries, no empty ones, not the main account, no
// entry twice (letter case ignored; the first spelling stays), in the order given.
QString NormalizarAsociados(const QString& lista, const QString& cuentaPrincipal);

// " - Comparte codigos con: " + the accounts, or "" when there are none.
QString TextoProveedoresAsociados(const QString& asociados);

// The main account and the associated ones as quoted SQL literals joined by ","; "" when there
// is neither (callers then make no supplier test).
QString ListaCuentasProveedor(const QString& cuenta, const QString& asociados);

// A supplier article code in the form codes are compared in: trimmed, upper case, without
// "-", " ", ".", "/" and "\".
QString NormalizarCodigoProv(const QString& codigo);

// The same normal form over V_MA_ARTICULOS.CODIGOARTPROVEEDOR, as an SQL expression.
QString ExprCodigoProvSQL();

} // namespace corvina::importassistant
