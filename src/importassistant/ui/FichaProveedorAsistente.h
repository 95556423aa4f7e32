#pragma once
// The account dialog in supplier mode, as the price-import assistant asks for it: the supplier
// the document names is confirmed or created before its prices are read.

#include "accounts/ui/FrmCliEventual.h"
#include "importassistant/ServiciosAsistente.h"

namespace corvina::importassistant {

class FichaProveedorAsistente : public DialogoCuentaProveedor {
public:
    RespuestaCuentaProveedor ConfirmarProveedor(const PedidoCuentaProveedor& pedido) override;
};

// What the dialog is opened with for a request: the account when the assistant has one, else
// the issuer's data from the document.
corvina::AperturaCliEventual AperturaProveedor(const PedidoCuentaProveedor& pedido);

// Installs the dialog for the assistant (interactive starts only).
void InstalarFichaProveedorAsistente();

} // namespace corvina::importassistant
