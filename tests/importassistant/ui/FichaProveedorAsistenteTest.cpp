#include "importassistant/ui/FichaProveedorAsistente.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

using importassistant::AperturaProveedor;
using importassistant::PedidoCuentaProveedor;

PedidoCuentaProveedor pedido(const QString& cuenta)
{
    PedidoCuentaProveedor p;
    p.cuenta = cuenta;
    p.cabecera.nombre = QStringLiteral("Distribuidora O'Hara");
    p.cabecera.cuit = QStringLiteral("30-71234567-1");
    p.cabecera.domicilio = QStringLiteral("Calle 1 234");
    p.cabecera.localidad = QStringLiteral("Rosario");
    p.cabecera.codigoPostal = QStringLiteral("2000");
    p.servicios = true;
    return p;
}

TEST(FichaProveedorAsistente, AFullAccountIsCheckedAgainstTheFileAndTheDocumentFillsTheRest)
{
    const AperturaCliEventual conCuenta = AperturaProveedor(pedido(QStringLiteral(" 2110001 ")));
    EXPECT_FALSE(conCuenta.esCliente);
    EXPECT_FALSE(conCuenta.EsDesdeMaestro);
    EXPECT_EQ(conCuenta.caption, QStringLiteral("CONFIRME LOS DATOS DEL PROVEEDOR"));
    EXPECT_TRUE(conCuenta.servicios);
    EXPECT_EQ(conCuenta.valores.value(QStringLiteral("CUENTA")), QStringLiteral("2110001"));
    EXPECT_TRUE(conCuenta.validarCuenta);
    EXPECT_FALSE(conCuenta.valores.contains(QStringLiteral("CONTACTO")));

    // A short or empty account: the issuer's data from the document go into the boxes.
    const AperturaCliEventual sinCuenta = AperturaProveedor(pedido(QStringLiteral("211")));
    EXPECT_FALSE(sinCuenta.validarCuenta);
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("CONTACTO")), QStringLiteral("Distribuidora O'Hara"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("CALLE")), QStringLiteral("Calle 1 234"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("LOCALIDAD")), QStringLiteral("Rosario"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("NUMERO_DOCUMENTO")), QStringLiteral("30-71234567-1"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("CPOSTAL")), QStringLiteral("2000"));
    EXPECT_TRUE(sinCuenta.obtenerDatos);

    // Without a document number the registry is not asked before the user asks for it.
    PedidoCuentaProveedor demo = pedido(QStringLiteral("211001"));
    demo.cabecera = {};
    EXPECT_FALSE(AperturaProveedor(demo).obtenerDatos);
    demo.cabecera.cuit = QStringLiteral(" - ");
    EXPECT_FALSE(AperturaProveedor(demo).obtenerDatos);
    EXPECT_TRUE(AperturaProveedor(pedido(QStringLiteral("2110001"))).obtenerDatos);
}

} // namespace
} // namespace corvina::test
