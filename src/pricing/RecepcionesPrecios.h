#pragma once
// Price receptions: one row of MV_TRANSMISIONES per synchronization run, numbered per type.

#include <QString>

namespace corvina::pricing {

// The next number of the type (1 when there is none), after inserting its row with the server's
// date ("DD/MM/YYYY") and time ("HH:MM"), the application user, the source path (100
// characters) and the list name (50 characters). 0 when the row could not be inserted (the
// connection keeps the database's error).
int ObtenerNroTransmision(const QString& Tipo, const QString& rutaArchivo, const QString& nombreLista);

// Stores the counts of the price reception with that number (type "P" only).
void ActualizaTransmision(int Nro, double grabados, double enviados);

} // namespace corvina::pricing
