/*
 * Builds the SELECT statements over the supplier price changes and reads the day typed by the
 * user. LeerFechaBuscada turns the typed text into a date, which becomes the two bounds of the
 * day's statement; the supplier's version extends that same statement.
 */
#include "grid/HistorialPrecios.h"

#include "data/CodigoDisposiciones.h"

#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"

namespace corvina {

QString ClaveHistorialPrecios()
{
    return QStringLiteral("IDArticulo");
}

QString SentenciaCambiosRecepcion(qint64 transmision)
{
    return QStringLiteral(
               "SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = %1 ORDER BY FechaHora DESC")
        .arg(transmision);
}

std::optional<QDate> LeerFechaBuscada(const QString& respuesta)
{
    const auto fecha = Regional::parseDateTime(respuesta.trimmed());
    // 30/12/1899 is day zero of OLE dates, the one a time without a date carries, so it counts as
    // no date.
    if (!fecha || fecha->date() == QDate(1899, 12, 30))
        return std::nullopt;
    return fecha->date();
}

QString SentenciaCambiosDia(const QDate& dia)
{
    const QString desde = SQLValue(ado::Value(QDateTime(dia, QTime(0, 0, 0))), QStringLiteral("'"));
    const QString hasta = SQLValue(ado::Value(QDateTime(dia, QTime(23, 59, 59))), QStringLiteral("'"));
    // There is no ORDER BY, because the supplier's version adds its condition to the end of this
    // text.
    return QStringLiteral("SELECT  * from Vt_CambiosPreciosProv where (FechaHora >= %1 and FechaHora <= %2) ")
        .arg(desde, hasta);
}

QString SentenciaCambiosDiaProveedor(const QDate& dia, const QString& cuentaProveedor)
{
    // The account is stored right-aligned in 15 or trimmed.
    return SentenciaCambiosDia(dia) +
           QStringLiteral(" and (%1)")
               .arg(CondicionCodigoTexto(QStringLiteral("cuentaproveedor"), cuentaProveedor, kAnchoCuenta));
}

} // namespace corvina
