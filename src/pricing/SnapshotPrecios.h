#pragma once
// The price snapshot: the prices of an article (and of its price-list rows and draft sale prices)
// as they were before a price reception first changed it (with the article's remark and the draft's
// name in Texto: the roll-up writes both), kept per reception in
// V_AV_AzeciosSnapshot. Besides the copies, the reception notes there the rows it created for
// articles that existed before (a price-list row, a draft sale price), so that its undo knows them
// from rows other programs added since.

#include <QString>
#include <vector>

namespace corvina::pricing {

// The SQL Server batch that creates the table and its index when missing.
QString SentenciaCrearTablaSnapshot();
// Creates the table when it does not exist (on SQLite with the dialect's own statement).
void CrearTablaSnapshot();

// The SQL Server batch that copies the article and its price-list rows once per reception.
QString SentenciaSnapshotArticulo(int Transmision, const QString& IdArticulo);
// Copies the article once per reception; nothing for an empty id or a number below 1, nor when
// the database holds the article's copy under the reception already (whoever made it). Returns
// the database's description when the copy failed ("" when it was made or was not needed).
// `soloGuardado`: the caller knows, in the same transaction, that no price-list row nor draft lies
// under the other layout of the article's code (the copy then names the code as stored alone).
QString GuardarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool soloGuardado = false);

// The kinds of snapshot rows (TipoLista) that are no copy of a price-list row: a draft sale price's
// copy, and the rows the reception created for an article that existed before ("N" and the kind).
// Their IdArticulo and IdLista are the codes as the row holds them.
inline constexpr const char* kSnapshotBorrador = "BV";
inline constexpr const char* kSnapshotBorradorNuevo = "NBV";
inline constexpr const char* kSnapshotFilaCompraNueva = "NC";
inline constexpr const char* kSnapshotFilaVentaNueva = "NV";
// The condition on a snapshot row `S` that makes it the copy of a price-list row.
QString CondicionCopiaFilaPrecios(const QString& alias = QStringLiteral("S"));

// Notes under the reception a row it created: a price-list row of type "C" or "V" (the kind is
// the list type) or a draft sale price (kSnapshotBorrador), with its codes as stored (a draft's note
// also holds the cost, price and name the draft has now, what the reception wrote). With
// `enEspera` (a caller whose copies wait, ApartarSnapshotArticulo) the note waits with them, in
// its order. Returns the database's description when it failed.
QString AnotarFilaCreada(int Transmision, const QString& IdArticulo, const QString& IdLista,
                         const QString& tipo, bool enEspera = false);

// Inside a transaction on the embedded database the copies may wait and be written together
// before it commits. True when that road may be taken this run (checked once per run: no trigger
// but the database's own fix-ups on the snapshot table); prepares the waiting table, emptied.
bool PrepararSnapshotEnEspera();
// Reads the article's copy into the waiting table (its rows as the copy would write them now).
// Returns the database's description when it failed. `soloGuardado` as for GuardarSnapshotArticulo.
QString ApartarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool soloGuardado = false);
// Writes the waiting copies and notes, in the order they were read, and empties the waiting table;
// a copy of an article the reception holds a copy of already is not written. A failure is the
// database's: the caller undoes its transaction.
QString GrabarSnapshotsEnEspera();
// Forgets the waiting copies (their transaction was undone).
void DescartarSnapshotsEnEspera();

// --- What the reception wrote ------------------------------------------------------------
// Beside its copies, a reception records what it left in each article it copied or created, once
// the rows that wrote it are in (at the commit of their stretch, or at the end of the row
// statement by statement): the article's row, its price-list rows and its drafts, taken as the copy
// takes them, with each row's id and the article's description. The undo writes a copy back only
// where its row still holds that record, and deletes a created article only while it does. One row
// per reception and row in V_AV_AzeciosGrabados; Articulo names the article whose record it is.
// Ajeno marks a record of an article others wrote between two stretches of the reception (what
// the reception left there is then not all its own), Quedo a row its undo left because it had
// changed since (the undo of a later reception completes it, see AnulacionRecepcion).
QString SentenciaCrearTablaGrabados();
// The receptions this program undid, by number: the undo's own record of its mark.
QString SentenciaCrearTablaAnuladas();

// Whether the record's table can be written here (the program could make it): a run that cannot
// record goes on as before the record, and its undo keeps to the copies alone.
bool RegistroDisponible();

struct ArticuloGrabado {
    QString idArticulo;
    bool ajeno = false;
    // The caller knows that no price-list row nor draft of the article lies under the other layout
    // of its code (as GuardarSnapshotArticulo's `soloGuardado`).
    bool soloGuardado = false;
    // The reception recorded the article before (that record goes).
    bool previo = true;
};
// Records what the articles hold now under the reception (each article's earlier record goes). A
// failure is the database's description ("" when it was recorded).
QString GrabarEscritos(int Transmision, const std::vector<ArticuloGrabado>& articulos);
// Whether the article's rows still hold the reception's record of them: asked before the reception
// writes the article again after another stretch, so that what someone else wrote in between is
// known. False, with the database's description in `error`, when it could not be read.
bool EscritoVigente(int Transmision, const QString& IdArticulo, QString& error);

} // namespace corvina::pricing
