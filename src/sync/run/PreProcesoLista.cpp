/*
 * Holds one process-wide shared pointer behind a function-local static; the setter swaps it, the
 * getter lends a raw pointer, null while nothing is installed.
 */
#include "sync/run/PreProcesoLista.h"

namespace corvina::sync {

namespace {

std::shared_ptr<PreProcesoLista>& instalado()
{
    static std::shared_ptr<PreProcesoLista> preProceso;
    return preProceso;
}

} // namespace

std::shared_ptr<PreProcesoLista> setPreProcesoLista(std::shared_ptr<PreProcesoLista> preProceso)
{
    // The move empties the slot, which the next line fills, perhaps with null.
    std::shared_ptr<PreProcesoLista> anterior = std::move(instalado());
    instalado() = std::move(preProceso);
    return anterior;
}

PreProcesoLista* preProcesoLista()
{
    return instalado().get();
}

} // namespace corvina::sync
