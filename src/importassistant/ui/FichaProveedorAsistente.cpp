#include "importassistant/ui/FichaProveedorAsistente.h"

#include <QApplication>
#include <memory>

namespace corvina::importassistant {

corvina::AperturaCliEventual AperturaProveedor(const PedidoCuentaProveedor& pedido)
{
    corvina::AperturaCliEventual apertura;
    apertura.esCliente = false;
    apertura.EsDesdeMaestro = false;
    apertura.caption = QStringLiteral("CONFIRME LOS DATOS DEL PROVEEDOR");
    apertura.servicios = pedido.servicios;
    const QString cuenta = pedido.cuenta.trimmed();
    apertura.valores.insert(QStringLiteral("CUENTA"), cuenta);
    if (cuenta.size() >= 7) {
        // A full account code: the dialog finds the account and shows what is on file.
        apertura.validarCuenta = true;
    } else {
        apertura.valores.insert(QStringLiteral("CONTACTO"), pedido.cabecera.nombre);
        apertura.valores.insert(QStringLiteral("CALLE"), pedido.cabecera.domicilio);
        apertura.valores.insert(QStringLiteral("LOCALIDAD"), pedido.cabecera.localidad);
        apertura.valores.insert(QStringLiteral("NUMERO_DOCUMENTO"), pedido.cabecera.cuit);
        apertura.valores.insert(QStringLiteral("CPOSTAL"), pedido.cabecera.codigoPostal);
    }
    // The tax registry is asked only for a document number the document gave: without one there is
    // nothing to look up, and a question the user did not ask must not end in the registry's error.
    // The dialog's own command still asks it whenever the user wants.
    apertura.obtenerDatos = !DigitosCuit(pedido.cabecera.cuit).isEmpty();
    return apertura;
}

RespuestaCuentaProveedor FichaProveedorAsistente::ConfirmarProveedor(const PedidoCuentaProveedor& pedido)
{
    const corvina::ResultadoCliEventual r =
        AbrirCliEventual(QApplication::activeWindow(), AperturaProveedor(pedido));
    RespuestaCuentaProveedor respuesta;
    respuesta.aceptado = r.Aceptar;
    respuesta.codigo = r.gCodigo;
    respuesta.servicios = r.servicios;
    return respuesta;
}

void InstalarFichaProveedorAsistente()
{
    setDialogoCuentaProveedor(std::make_shared<FichaProveedorAsistente>());
}

} // namespace corvina::importassistant
