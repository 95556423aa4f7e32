/*
 * Reads a price from a text or a source cell into a Money with a state that says why there is no
 * amount, and words the refusals for the user. LeerPrecioValor sorts cells by type and passes
 * texts on to LeerPrecio; MotivoPrecio turns the resulting state into a sentence, and
 * MotivoCeldasError does the same for the cells that identify the row. In both, an empty string
 * means there is nothing to report. ValorPrecio and ValorMoneda drop the state, so an unreadable
 * text and a true zero look alike to their callers.
 */
#include "importassistant/ValorPrecio.h"

#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/sources/SourceText.h"
#include "platform/sources/SourceTypes.h"

namespace corvina::importassistant {

LecturaPrecio LeerPrecio(const QString& texto, QChar marcaDecimal)
{
    if (texto.trimmed().isEmpty())
        return {};
    // A sheet's cell takes "$" at either end, as the run does; a document's amount also "%".
    const auto d = ado::decimal::parseAmount(texto, marcaDecimal,
                                             marcaDecimal.isNull() ? ado::decimal::Signs::MoneyOrPercent
                                                                   : ado::decimal::Signs::Money);
    if (!d)
        return {Money(), EstadoPrecio::NoEsImporte};
    // Money is filled from a whole number of ten-thousandths: 12.5 becomes 125000. An amount that
    // does not fit that scale is out of range, not unreadable.
    const auto raw = ado::decimal::toScaled(*d, 4);
    if (!raw)
        return {Money(), EstadoPrecio::FueraDeRango};
    return {Money::fromRaw(*raw), EstadoPrecio::Leido};
}

LecturaPrecio LeerPrecioValor(const QVariant& celda, QChar marcaDecimal)
{
    if (celda.isNull())
        return {};
    // Asked before the type switch, so that this case keeps its own reason and advice.
    if (sources::isFormulaWithoutValue(celda))
        return {Money(), EstadoPrecio::FormulaSinValor};
    try {
        switch (celda.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return {Money::fromInt(celda.toLongLong()), EstadoPrecio::Leido};
        case QMetaType::Double:
            return {Money::fromDouble(celda.toDouble()), EstadoPrecio::Leido};
        // Only a text depends on the decimal mark; numeric cells are converted without it.
        case QMetaType::QString:
            return LeerPrecio(celda.toString(), marcaDecimal);
        default:
            return {Money(), EstadoPrecio::NoEsImporte};
        }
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
    case EstadoPrecio::FormulaSinValor:
        return QStringLiteral(
            "la planilla no guarda el valor de la fórmula del precio (ábrala y guárdela con "
            "Excel o LibreOffice)");
    case EstadoPrecio::Leido:
        break;
    }
    // An amount was read, yet zero and negatives still need a reason.
    return precio.valor > Money() ? QString() : QStringLiteral("el precio no es mayor que 0");
}

QString MotivoCeldasError(const QVariant& codigo, const QVariant& barra, const QVariant& descripcion)
{
    // The table holds references to the parameters, so it must not outlive this call. Each field
    // carries two wordings because Spanish contracts "de el" into "del".
    const struct {
        const QVariant& celda;
        const char* campo;
        const char* delCampo;
        bool esCodigo;
    } campos[] = {{codigo, "el código", "del código", true},
                  {barra, "el código de barras", "del código de barras", true},
                  {descripcion, "la descripción", "de la descripción", false}};
    // The order of the table decides which field is named when several are bad; the description
    // skips the lost digits test, as it is no code.
    for (const auto& c : campos) {
        if (const QString error = sources::errorCellText(c.celda); !error.isEmpty())
            return QStringLiteral("%1 tiene el error %2 de la planilla")
                .arg(QString::fromUtf8(c.campo), error);
        if (sources::isFormulaWithoutValue(c.celda))
            return QStringLiteral("la planilla no guarda el valor de la fórmula %1 (ábrala y guárdela con "
                                  "Excel o LibreOffice)")
                .arg(QString::fromUtf8(c.delCampo));
        if (c.esCodigo && sources::codeNumberLosesDigits(c.celda))
            return QStringLiteral(
                       "%1 %2: el archivo lo guarda como un número de más de 15 cifras, que no las "
                       "conserva todas (escriba el código como texto)")
                .arg(QString::fromUtf8(c.campo), sources::codeText(c.celda));
    }
    return QString();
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
    // Without decimals the text has no point, and trimming zeros would turn "10" into "1".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    // The regional separator goes in last, since the trimming above looks for a point.
    return t.replace(QLatin1Char('.'), SeparadorDecimal());
}

} // namespace corvina::importassistant
