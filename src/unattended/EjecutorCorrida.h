#pragma once
// The synchronization run as the unattended road calls it: the named list alone is checked and
// synchronized with its stored source and statement.

#include "unattended/EjecutorSincronizacion.h"

namespace corvina {

class EjecutorCorrida : public EjecutorSincronizacion {
public:
    ResultadoSincronizacion sincronizar(const QString& nombreLista) override;
};

} // namespace corvina
