#pragma once
// The database server's current date and time, which stamps audit rows, price receptions and
// price histories.

#include <QDateTime>

namespace corvina {

// The server's date and time, read from the main connection as a value (never through regional
// text). When the query fails or gives no row: the operative date of the setting
// "FECHAOPERHASTA" when the start-up setting "UTILIZARFECHADIA" is on and that setting holds a
// valid date, else the local date and time. Never fails.
QDateTime FechaServidor();

} // namespace corvina
