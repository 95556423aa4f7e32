#pragma once
// The statements with which the main window opens the data-sheet window over the history of
// supplier price changes: one reception, one day, or one day of one list's supplier. The day the
// user types is read as a date (anything else is refused) and goes into the statement as the
// connection's unambiguous date literal; the supplier's account as a quoted literal.

#include <QDate>
#include <QString>
#include <optional>

namespace corvina {

// "IDArticulo": the key column of the three views.
QString ClaveHistorialPrecios();
// The changes of one reception, newest first.
QString SentenciaCambiosRecepcion(qint64 transmision);
// The day typed in answer to "Ingrese la Fecha buscada: "; std::nullopt when it is no date.
std::optional<QDate> LeerFechaBuscada(const QString& respuesta);
// The changes of one day (00:00:00 to 23:59:59).
QString SentenciaCambiosDia(const QDate& dia);
// The changes of one day for one supplier's account.
QString SentenciaCambiosDiaProveedor(const QDate& dia, const QString& cuentaProveedor);

} // namespace corvina
