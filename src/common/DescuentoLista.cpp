#include "common/DescuentoLista.h"

#include "common/Configuracion.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ValueFormats.h"

namespace corvina {

namespace {

// The number of a discount text without its "%".
QString sinPorcentaje(const QString& texto)
{
    QString numero = texto.trimmed();
    if (numero.endsWith(u'%'))
        numero = numero.chopped(1).trimmed();
    return numero;
}

// The number a discount text holds, whatever its size, rounded to four decimals; "" is 0.
std::optional<Money> numeroDescuento(const QString& texto)
{
    const QString numero = sinPorcentaje(texto);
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
    const std::optional<Money> porcentaje = numeroDescuento(texto);
    // Below 100 as typed, 100 once rounded to the four decimals a discount keeps ("99,99995").
    const auto exacto = ado::decimal::parseFlexible(sinPorcentaje(texto));
    const auto diezmilmillonesimos = exacto ? ado::decimal::toScaled(*exacto, 8) : std::nullopt;
    if (porcentaje && *porcentaje >= kDescuentoMaximo && diezmilmillonesimos &&
        *diezmilmillonesimos < 100LL * 100000000LL)
        return QStringLiteral(
                   "El descuento de la lista '%1' no es valido ('%2'): el descuento se guarda con "
                   "cuatro decimales como maximo, y con cuatro decimales es 100; el descuento debe "
                   "ser menor que 100.\nEscriba el porcentaje con cuatro decimales como maximo, por "
                   "ejemplo 99,9999.")
            .arg(lista.trimmed(), texto.trimmed());
    if (porcentaje && *porcentaje >= kDescuentoMaximo)
        return QStringLiteral(
                   "El descuento de la lista '%1' no es valido ('%2'): el descuento debe ser menor que "
                   "100.\nEscriba el porcentaje como numero, por ejemplo 10 o 10%.")
            .arg(lista.trimmed(), texto.trimmed());
    return QStringLiteral("El descuento de la lista '%1' no es un numero: '%2'.\nEscriba el porcentaje "
                          "como numero, por ejemplo 10 o 10%.")
        .arg(lista.trimmed(), texto.trimmed());
}

QString TextoDescuentoLista(Money porcentaje)
{
    const std::int64_t diezmilesimos = porcentaje.raw() % Money::kScale;
    const int decimales = diezmilesimos % 100 == 0 ? 2 : (diezmilesimos % 10 == 0 ? 3 : 4);
    return FmtMoneda(porcentaje, decimales);
}

std::optional<Money> DescuentoListaGuardado(const QString& lista, QString* texto)
{
    const QString guardado = Cfg(QStringLiteral("TxtDescuento_") + lista.trimmed()).trimmed();
    if (texto)
        *texto = guardado;
    return LeerDescuentoLista(guardado);
}

} // namespace corvina
