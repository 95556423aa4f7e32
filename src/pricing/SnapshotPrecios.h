#pragma once
// The price snapshot: the prices of an article (and of its price-list rows and draft sale prices)
// as they were before a price reception first changed it, kept per reception in
// V_AV_AzeciosSnapshot.

#include <QString>

namespace corvina::pricing {

// The SQL Server batch that creates the table and its index when missing.
QString SentenciaCrearTablaSnapshot();
// Creates the table when it does not exist (on SQLite with the dialect's own statement).
void CrearTablaSnapshot();

// The SQL Server batch that copies the article and its price-list rows once per reception.
QString SentenciaSnapshotArticulo(int Transmision, const QString& IdArticulo);
// Copies the article once per reception; nothing for an empty id or a number below 1. A caller
// that knows the reception holds no row of the article yet (it numbered the reception itself and
// keeps track of the articles it copied) may skip the existence test. Returns the database's
// description when the copy failed ("" when it was made or was not needed).
QString GuardarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool comprobarExistencia = true);

// Inside a transaction on the embedded database the copies may wait and be written together
// before it commits. True when that road may be taken this run (checked once per run: no trigger
// but the database's own fix-ups on the snapshot table); prepares the waiting table, emptied.
bool PrepararSnapshotEnEspera();
// Reads the article's copy into the waiting table (its rows as the copy would write them now).
// Returns the database's description when it failed.
QString ApartarSnapshotArticulo(int Transmision, const QString& IdArticulo);
// Writes the waiting copies, in the order they were read, and empties the waiting table. A failure
// is the database's: the caller undoes its transaction.
QString GrabarSnapshotsEnEspera();
// Forgets the waiting copies (their transaction was undone).
void DescartarSnapshotsEnEspera();

} // namespace corvina::pricing
