/*
 * Keeps one program-wide dialog, replaced through the setter and lent out as a raw pointer.
 */
#include "importassistant/ServiciosAsistente.h"

namespace corvina::importassistant {

namespace {
std::shared_ptr<DialogoCuentaProveedor>& instalado()
{
    static std::shared_ptr<DialogoCuentaProveedor> dialogo;
    return dialogo;
}
} // namespace

std::shared_ptr<DialogoCuentaProveedor>
setDialogoCuentaProveedor(std::shared_ptr<DialogoCuentaProveedor> dialogo)
{
    // The parameter now holds the previous dialog, which the caller can reinstall later.
    std::swap(instalado(), dialogo);
    return dialogo;
}

DialogoCuentaProveedor* dialogoCuentaProveedor()
{
    // Null until one is installed; the pointer does not keep the dialog alive.
    return instalado().get();
}

} // namespace corvina::importassistant
