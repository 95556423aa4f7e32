/*
 * Looks up a currency's rate for a day in ta_Cotizacion with up to two queries: first the rows of
 * that day, then, if there are none, the nearest earlier row. The two branches read the identifier
 * differently, the first as text and the second as a number. The result starts as 1 and stays so
 * when neither branch sets it.
 */
#include "masterdata/Cotizacion.h"

#include "masterdata/AccesoMaestros.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/system/Clock.h"

#include <QDate>

namespace corvina {

namespace {

// moneda counts from 1 and must lie in 1 to 5; both calls below make sure of it.
Money columna(const ado::Recordset& rs, int moneda)
{
    static const char* const kColumnas[] = {"Moneda1", "Moneda2", "moneda3", "moneda4", "moneda5"};
    return Money::fromCurrencyRaw(rs.value(QString::fromLatin1(kColumnas[moneda - 1])).toCurrency());
}

} // namespace

Money CotizacionMoneda(QString& Moneda, QString& Fecha)
{
    Moneda = Moneda.trimmed();
    if (Moneda.isEmpty())
        return Money::fromInt(1);
    if (Fecha.trimmed().isEmpty())
        Fecha = Regional::formatDate(currentDateTime().date());

    // The date goes into the statements as a date literal, never as the caller's text; a rate
    // stored with a time of day still belongs to its day.
    const auto fecha = Regional::parseDateTime(Fecha.trimmed().section(QLatin1Char(' '), 0, 0));
    if (!fecha || !fecha->date().isValid())
        return Money::fromInt(1);
    const QDate dia = fecha->date();
    // The half-open range takes in every time of the day without naming its last instant; addDays
    // carries over month ends.
    const QString desde = FechaSQL(dia.toString(Qt::ISODate));
    const QString hasta = FechaSQL(dia.addDays(1).toString(Qt::ISODate));

    Money resultado = Money::fromInt(1);
    ado::Recordset rs;
    try {
        maestros::abrir(QStringLiteral("select * from ta_Cotizacion  with(nolock)  where fecha_hora >= ") +
                            desde + QStringLiteral(" and fecha_hora < ") + hasta +
                            QStringLiteral(" order by fecha_hora"),
                        rs);
    } catch (const std::exception&) {
    }
    if (maestros::hayFila(rs)) {
        static const QStringList kTextos{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                         QStringLiteral("5")};
        // Index 0 is "2", hence the + 2: "3" is found at 1 and reads column 3. "02" is not found
        // and keeps the 1.
        const int i = static_cast<int>(kTextos.indexOf(Moneda));
        if (i >= 0)
            resultado = columna(rs, i + 2);
    } else {
        try {
            maestros::abrir(
                QStringLiteral("select top 1 * from ta_Cotizacion  with(nolock)  where fecha_hora < ") +
                    desde + QStringLiteral(" order by fecha_hora desc"),
                rs);
        } catch (const std::exception&) {
        }
        if (maestros::hayFila(rs)) {
            bool numero = false;
            const double n = Moneda.toDouble(&numero);
            // Here "02" counts as 2 and "1" reads its own column, "7" gives 0, and a text that is
            // no number keeps the 1.
            if (numero)
                resultado = (n == 1 || n == 2 || n == 3 || n == 4 || n == 5)
                                ? columna(rs, static_cast<int>(n))
                                : Money();
        }
    }
    gDB().CierraRecordset(rs);
    return resultado;
}

} // namespace corvina
