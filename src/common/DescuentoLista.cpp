#include "common/DescuentoLista.h"

#include "common/Configuracion.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina {

namespace {

// The number a discount text holds, whatever its size; "" is 0.
std::optional<Money> numeroDescuento(const QString& texto)
{
    QString numero = texto.trimmed();
    if (numero.endsWith(u'%'))
        numero = numero.chopped(1).trimmed();
    if (numero.isEmpty())
        return texto.trimmed().isEmpty() ? std::optional<Money>(Money()) : std::nullopt;
    // TextoAMoneda takes a text that is no number as 0: it is checked first.
    if (!ado::decimal::parseFlexible(numero))
        return std::nullopt;
    try {
        return TextoAMoneda(numero);
    } catch (const NumberedError&) {
        return std::nullopt; // beyond the currency range
    }
}

// A discount of 100 or more leaves every cost at 0 or below.
const Money kDescuentoMaximo = Money::fromInt(100);

} // namespace

std::optional<Money> LeerDescuentoLista(const QString& texto)
{
    const std::optional<Money> porcentaje = numeroDescuento(texto);
    if (!porcentaje || *porcentaje >= kDescuentoMaximo)
        return std::nullopt;
    return porcentaje;
}

QString MensajeDescuentoInvalido(const QString& lista, const QString& texto)
{
    if (const std::optional<Money> porcentaje = numeroDescuento(texto);
        porcentaje && *porcentaje >= kDescuentoMaximo)
        return QStringLiteral(
                   "El descuento de la lista '%1' no es valido ('%2'): el descuento debe ser menor que "
                   "100.\nEscriba el porcentaje como numero, por ejemplo 10 o 10%.")
            .arg(lista.trimmed(), texto.trimmed());
    return QStringLiteral("El descuento de la lista '%1' no es un numero: '%2'.\nEscriba el porcentaje "
                          "como numero, por ejemplo 10 o 10%.")
        .arg(lista.trimmed(), texto.trimmed());
}

std::optional<Money> DescuentoListaGuardado(const QString& lista, QString* texto)
{
    const QString guardado = Cfg(QStringLiteral("TxtDescuento_") + lista.trimmed()).trimmed();
    if (texto)
        *texto = guardado;
    return LeerDescuentoLista(guardado);
}

} // namespace corvina
