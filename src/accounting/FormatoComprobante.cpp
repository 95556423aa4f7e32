/*
 * Builds the voucher text from loose texts: each number is the one its text begins with, rounded
 * to a whole number, and an empty letter becomes a blank.
 */
#include "accounting/FormatoComprobante.h"

#include "accounting/ApoyoAsiento.h"

#include <cmath>

namespace corvina::asiento {

QString FormatoNroComprobante(const QString& Sucursal, const QString& Numero, const QString& Letra)
{
    const auto entero = [](const QString& t) {
        return static_cast<std::int64_t>(std::nearbyint(numeroInicial(t)));
    };
    const QString letra = Letra.left(1).leftJustified(1, QLatin1Char(' '));
    return conCeros(entero(Sucursal), 4) + QLatin1Char('-') + conCeros(entero(Numero), 8) + letra;
}

} // namespace corvina::asiento
