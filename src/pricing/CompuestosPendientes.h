#pragma once
// The roll-up a run owes: the inputs of composites that a list changed are kept, with the run's
// reception, in V_AV_CompuestosPendientes from the moment their rows are written until the list's
// roll-up is written (both with the run's own commits), so that a run killed in between leaves its
// roll-up to the next run, as it leaves its reception to be completed.

#include <QString>

namespace corvina::pricing {

// Creates the table when it does not exist (on SQLite with the dialect's own statement).
void CrearTablaCompuestosPendientes();
// Keeps an input the reception's roll-up owes; the database's description when it failed.
QString AnotarCompuestoPendiente(int Transmision, const QString& IdArticulo);
// The reception's roll-up was written: nothing of it is owed any more.
void QuitarCompuestosPendientes(int Transmision);
// Writes the roll-ups that runs no longer writing their receptions left owed (a killed run, or one
// that a fault of the database ended), through the installed roll-up, the composites it changes
// copied into that reception's snapshot first; each reception's roll-up is then no longer owed. A
// reception whose run is alive (RecepcionEnEscritura) is left to that run. Returns how many
// receptions were completed.
int CompletarCompuestosPendientes();

} // namespace corvina::pricing
