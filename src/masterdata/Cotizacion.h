#pragma once
// The exchange rate of one of five currencies at a date (ta_Cotizacion, read only).

#include "platform/koranet/Money.h"

#include <QString>

namespace corvina {

// The rate of currency `Moneda` ("1" to "5") at `Fecha` (a date text, regional or ISO; a time
// part is ignored): the row of that day (currency 1 and identifiers other than "2" to "5",
// compared as text, give 1), else the latest earlier row (identifiers read as numbers 1 to 5
// give their column, other numbers 0), else 1. The identifier comes back trimmed and a blank
// date as today's date. An empty identifier gives 1 without reading. A failing step is skipped.
Money CotizacionMoneda(QString& Moneda, QString& Fecha);

} // namespace corvina
