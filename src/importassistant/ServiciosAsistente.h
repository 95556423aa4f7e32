#pragma once
// What the assistant asks of windows that come later in the link order: the main window (load
// a list quietly, take the prepared source back) and the account dialog that confirms or creates
// the supplier. The program installs them; without an account dialog the assistant says so.

#include "importassistant/DocumentoJson.h"

#include <QString>
#include <memory>

namespace corvina::importassistant {

class VentanaPrincipalAsistente {
public:
    virtual ~VentanaPrincipalAsistente() = default;
    // The list becomes the main window's current list, without messages and without opening its
    // source.
    virtual void AsignarDatosListaSilencioso(const QString& nombreLista) = 0;
    // The prepared source that the main window runs once the assistant has closed.
    virtual void PrepararSincronizacionAsistente(const QString& nombreLista, const QString& conexion,
                                                 const QString& sentencia) = 0;
};

struct PedidoCuentaProveedor {
    QString cuenta;             // the supplier's account, trimmed ("" when none yet)
    CabeceraDocumento cabecera; // the issuer as the document gives it
    bool servicios = false;     // the account is marked as services and sundry expenses
};

struct RespuestaCuentaProveedor {
    bool aceptado = false;
    QString codigo;
    bool servicios = false;
};

// The supplier account dialog, in supplier mode, called from outside the master file.
class DialogoCuentaProveedor {
public:
    virtual ~DialogoCuentaProveedor() = default;
    virtual RespuestaCuentaProveedor ConfirmarProveedor(const PedidoCuentaProveedor& pedido) = 0;
};

// Installs the account dialog and returns the previous one.
std::shared_ptr<DialogoCuentaProveedor>
setDialogoCuentaProveedor(std::shared_ptr<DialogoCuentaProveedor> dialogo);
DialogoCuentaProveedor* dialogoCuentaProveedor();

} // namespace corvina::importassistant
