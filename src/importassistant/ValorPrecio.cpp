#include "importassistant/ValorPrecio.h"

#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina::importassistant {

LecturaPrecio LeerPrecio(const QString& texto, QChar marcaDecimal)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    const LecturaPrecio noEsImporte{Money(), EstadoPrecio::NoEsImporte};
    bool negativo = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')) && t.size() >= 2) {
        t = t.mid(1, t.size() - 2).trimmed();
        negativo = true;
    }
    if (t.startsWith(QLatin1Char('-'))) {
        t = t.mid(1).trimmed();
        negativo = true;
        if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
            return noEsImporte;
    }
    // "$" and "%" only as the first or last sign ("12$34" holds no price); group separators
    // (blanks included) only between groups of three ("1.5.2024" holds none); no exponent.
    const ado::decimal::NumberForm forma{marcaDecimal, ado::decimal::Blanks::GroupSeparator,
                                         ado::decimal::Signs::MoneyOrPercent, false};
    const auto d = ado::decimal::parse(t, forma);
    if (t.isEmpty() || !d)
        return noEsImporte;
    const auto raw = ado::decimal::toScaled(*d, 4);
    if (!raw)
        return {Money(), EstadoPrecio::FueraDeRango};
    const Money m = Money::fromRaw(*raw);
    return {negativo && m > Money() ? -m : m, EstadoPrecio::Leido};
}

QString MotivoPrecio(const LecturaPrecio& precio)
{
    switch (precio.estado) {
    case EstadoPrecio::Vacio:
        return QString();
    case EstadoPrecio::NoEsImporte:
        return QStringLiteral("el precio no es un número");
    case EstadoPrecio::FueraDeRango:
        return QStringLiteral("el precio excede el máximo admitido (¿un código de barras en la columna del "
                              "precio?)");
    case EstadoPrecio::Leido:
        break;
    }
    return precio.valor > Money() ? QString() : QStringLiteral("el precio no es mayor que 0");
}

Money ValorPrecio(const QString& texto)
{
    return LeerPrecio(texto).valor;
}

Money ValorMoneda(const QString& texto)
{
    return ValorPrecio(texto);
}

QString TextoNumero(double valor, int decimales)
{
    QString t = QString::number(valor, 'f', decimales);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t.replace(QLatin1Char('.'), SeparadorDecimal());
}

} // namespace corvina::importassistant
