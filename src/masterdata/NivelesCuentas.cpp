/*
 * Fills the shared level arrays and totals from the six width settings and builds the display text
 * of a voucher number. The two loaders do not depend on each other: each reads the settings again
 * and fills only its own array and total.
 */
#include "masterdata/NivelesCuentas.h"

#include "common/Configuracion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

#include <cmath>
#include <limits>

namespace corvina {

namespace {

constexpr const char* kNiveles[] = {"Digitos_Capitulo", "Digitos_SubCapitulo", "Digitos_Rubro",
                                    "Digitos_SubRubro", "Digitos_Cuenta",      "Digitos_SubCuenta"};

// Nearest whole number, halves to the even neighbour, in 16 bits.
std::int16_t entero16(double valor)
{
    const double r = std::nearbyint(valor);
    // Written as a negated range test so that a value that is not a number also raises the
    // overflow.
    if (!(r >= std::numeric_limits<std::int16_t>::min() && r <= std::numeric_limits<std::int16_t>::max()))
        raiseError(ErrorNumber::Overflow);
    return static_cast<std::int16_t>(r);
}

double valorNivel(int nivel)
{
    return Val(Cfg(QString::fromLatin1(kNiveles[nivel - 1])));
}

QString conCeros(const QString& texto, int digitos)
{
    const double n = std::nearbyint(Val(texto));
    // The sign goes on after the filling, so "-5" in four digits gives "-0005"; longer numbers are
    // not cut.
    const QString cifras = QString::number(std::fabs(n), 'f', 0).rightJustified(digitos, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + cifras : cifras;
}

} // namespace

void CargarDigitosNiveles()
{
    int total = 0;
    for (int nivel = 1; nivel <= 6; ++nivel) {
        DigitosNivel[nivel] = entero16(valorNivel(nivel));
        total += DigitosNivel[nivel];
    }
    DigitosTotal = entero16(total);
}

void CargarPosicionesNiveles()
{
    PosicionNivel[1] = entero16(valorNivel(1));
    // Each unrounded width is added to a rounded position, so the result can differ from
    // DigitosTotal: widths 1 and 1.5 give positions 1 and 2 (2.5 to even), but digits 1 + 2 = 3.
    for (int nivel = 2; nivel <= 6; ++nivel)
        PosicionNivel[nivel] = entero16(valorNivel(nivel) + PosicionNivel[nivel - 1]);
    PosicionTotal = PosicionNivel[6];
}

QString FormatoNroComprobante(const QString& Sucursal, const QString& Numero, const QString& Letra)
{
    return conCeros(Sucursal, 4) + QLatin1Char('-') + conCeros(Numero, 8) + AjustarAncho(Letra, 1);
}

} // namespace corvina
