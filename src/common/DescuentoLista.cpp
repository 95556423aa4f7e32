#include "common/DescuentoLista.h"

#include "common/Configuracion.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina {

std::optional<Money> LeerDescuentoLista(const QString& texto)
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

QString MensajeDescuentoInvalido(const QString& lista, const QString& texto)
{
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
