/*
 * Holds the installed run in a function-local static, created on first use, which the setter swaps
 * and the getter reads.
 */
#include "unattended/EjecutorSincronizacion.h"

namespace corvina {

namespace {

std::shared_ptr<EjecutorSincronizacion>& instalado()
{
    static std::shared_ptr<EjecutorSincronizacion> ejecutor;
    return ejecutor;
}

} // namespace

std::shared_ptr<EjecutorSincronizacion>
setEjecutorSincronizacion(std::shared_ptr<EjecutorSincronizacion> ejecutor)
{
    std::shared_ptr<EjecutorSincronizacion> anterior = std::move(instalado());
    instalado() = std::move(ejecutor);
    return anterior;
}

// Borrowed pointer, null while none is installed; ownership stays with the holder.
EjecutorSincronizacion* ejecutorSincronizacion()
{
    return instalado().get();
}

} // namespace corvina
