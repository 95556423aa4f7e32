#pragma once
// The run's state for one source row (DatosFila): the values read from the row's target fields,
// with their starting values, and the matched article.

#include "platform/ado/Recordset.h"
#include "platform/koranet/Money.h"
#include "sync/run/Sincronizacion.h"

#include <array>

namespace corvina::sync {

// -1: the row gave no value.
inline const Money kNoDado = Money::fromInt(-1);

struct Sincronizacion::Fila {
    QString IDARTICULO;
    QString codigo; // own code (ART_CODIGO), laid out in 25
    bool SinCodigoPropio = true;
    QString codigoProv;
    QString descripcion;
    QString descripcionAbrev;
    QString IdTipo;
    QString IdRubro;
    std::array<QString, 6> familias;
    QString IdFamilia;
    QString politicaFamilia;
    QString IdUnidad = QStringLiteral("   1");
    QString UD_CPRA;
    Money precioProv = kNoDado;
    std::array<Money, 9> precios{kNoDado, kNoDado, kNoDado, kNoDado, kNoDado,
                                 kNoDado, kNoDado, kNoDado, kNoDado}; // 1..8
    Money impuestos = kNoDado;
    QString precioPor;
    QString moneda;
    QString tasaIva;
    QString codigoBarra;
    QString sexo;
    QString talle;
    QString color;
    QString talleVariante;
    QString colorVariante;
    QString cuentaContableC;
    QString cuentaContable;
    int puntoPedido = 0;
    int puntoMaximo = 0;
    QString utilidad;
    QString precioInvalido;  // the text of a supplier price that is no number
    QString celdaInvalida;   // the report text of another amount cell that is no number
    QString CuentaProveedor; // the list's supplier account, else the matched article's
    QString politica;        // the price policy chosen for the matched article
    // The source row's cells and how many of them were read (textoFila: the row as text).
    const std::vector<QVariant>* celdas = nullptr;
    int celdasLeidas = 0;
    bool PorProveedorAsociado = false;

    ado::Recordset RsArticulo;
    bool columnasArticulo = false; // RsArticulo has the article look-up's columns, in its order
    bool encontrado = false;
    // The look-up of the row's batch found its article and no price-list row nor draft under the
    // other layout of the article's code (listaUnaDisposicion: nor under the other layout of the
    // list's code). See Sincronizacion::soloCodigoGuardado.
    bool unaDisposicion = false;
    bool listaUnaDisposicion = false;
    bool ArticuloModificado = false;
    bool escrituraFallida = false;
    bool sinSnapshot = false;         // its snapshot could not be kept: the article is not touched
    bool actualizacionPrecio = false; // took the price-only road
    bool precioCambiado = false;      // the supplier price differs from the article's stored one
};

} // namespace corvina::sync
