#include "pricing/Replicacion.h"

namespace corvina::pricing {

void ActualizaGEmpresas(const QString&, OperacionReplicacion, const CondicionFila&) {}

} // namespace corvina::pricing
