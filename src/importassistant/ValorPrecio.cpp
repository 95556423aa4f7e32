#include "importassistant/ValorPrecio.h"

#include "platform/koranet/KoraUtil.h"

#include <stdexcept>

namespace corvina::importassistant {

LecturaPrecio LeerPrecio(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    const LecturaPrecio noEsImporte{Money(), EstadoPrecio::NoEsImporte};
    bool negativo = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')) && t.size() >= 2) {
        t = t.mid(1, t.size() - 2);
        negativo = true;
    }
    for (const QChar quitar :
         {QChar(0xA0), QChar(QLatin1Char(' ')), QChar(QLatin1Char('$')), QChar(QLatin1Char('%'))})
        t.remove(quitar);
    if (t.startsWith(QLatin1Char('-'))) {
        t.remove(0, 1);
        negativo = true;
    }
    if (t.isEmpty())
        return noEsImporte;
    const int punto = t.lastIndexOf(QLatin1Char('.'));
    const int coma = t.lastIndexOf(QLatin1Char(','));
    QChar decimal;
    if (punto >= 0 && coma >= 0) {
        decimal = punto > coma ? QLatin1Char('.') : QLatin1Char(',');
        t.remove(punto > coma ? QLatin1Char(',') : QLatin1Char('.'));
    } else if (punto >= 0 || coma >= 0) {
        const QChar sep = punto >= 0 ? QLatin1Char('.') : QLatin1Char(',');
        if (t.count(sep) == 1)
            decimal = sep;
        else
            t.remove(sep);
    }
    if (decimal == QLatin1Char(','))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only digits and one point may remain: Money::parse would also take an exponent or a sign.
    for (const QChar c : t)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return noEsImporte;
    try {
        const std::optional<Money> m = Money::parse(t);
        if (!m)
            return noEsImporte;
        return {negativo ? -*m : *m, EstadoPrecio::Leido};
    } catch (const std::exception&) {
        return {Money(), EstadoPrecio::FueraDeRango};
    }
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
