#pragma once
// Replication of one changed row of a master table to the company's other databases: every
// active point of sale that takes the table's class, then the company-group database.

#include "platform/ado/Value.h"

#include <QString>
#include <utility>
#include <vector>

namespace corvina::pricing {

enum class OperacionReplicacion {
    Grabar = 1, // insert the row, or update the columns that differ
    Borrar = 3,
};

// The row, named by (column, value) pairs: the columns are checked against the target's own, the
// values bound with their types.
using CondicionFila = std::vector<std::pair<QString, ado::Value>>;

// Carries the row of Tabla named by `condicion` from the main database to every target. An empty
// condition is refused (it would reach every row of a target).
void ActualizaGEmpresas(const QString& Tabla, OperacionReplicacion Operacion, const CondicionFila& condicion);

} // namespace corvina::pricing
