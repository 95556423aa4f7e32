#pragma once
// Whether an account exists: a customer or supplier (by code, by optional code, or by code and
// branch) and an account of the chart of accounts. The row found stays in the caller's
// recordset.

#include "platform/ado/Recordset.h"

#include <QString>
#include <memory>

namespace corvina {

// Looks for a customer or supplier in `Tabla` (a customer or supplier view, "MA_CUENTAS", or
// "MA_CUENTASSUC", which searches MA_CUENTAS), or, with Sucursal 1 or more, for the code and
// branch in MA_CUENTASSUC. Found by its optional code, Codigo receives the account's code. A
// customer account under the customers' title (gTituloClientes) that the customer view does
// not show is marked as a customer and read again. LRCS ends open on the last statement's rows.
bool ExisteCliPro(const QString& Tabla, QString& Codigo, std::shared_ptr<ado::Recordset>& LRCS,
                  bool SoloLectura, int Sucursal);
// Looks for an account of the chart of accounts by code then optional code (or the other way
// round with PorCodigoOpcional); Codigo receives the account's code when found by the first
// search or by its optional code, and PorCodigoOpcional turns true when the code was found only
// as an optional code.
bool ExisteCuenta(QString& Codigo, std::shared_ptr<ado::Recordset>& LRCS, bool SoloLectura,
                  bool& PorCodigoOpcional);

} // namespace corvina
