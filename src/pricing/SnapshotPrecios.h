#pragma once
// The price snapshot: the prices of an article (and of its price-list rows and draft sale prices)
// as they were before a price reception first changed it (with the article's remark and the draft's
// name in Texto: the roll-up writes both), kept per reception in V_AV_AzeciosSnapshot, each row with
// its row's ID (IdFila) and the version the row held then (Version, see the record of changes,
// FamilySchema). Besides the copies, the reception notes there the rows it created for articles that
// existed before (a price-list row, a draft sale price), so that its undo knows them from rows other
// programs added since.
//
// Who wrote a row last is told by its version, not by its values: a reception gives the rows it
// writes versions of its own (one per stretch, kept in V_AV_AzeciosTramos), so that a row still
// holding one of them was written last by that reception, whatever it holds; any other writer's
// write gives the row a number no reception holds.

#include <QString>
#include <QStringList>
#include <vector>

namespace corvina::pricing {

// The SQL Server batch that creates the table and its index when missing, and the statement that
// gives an earlier table the row's ID and version.
QString SentenciaCrearTablaSnapshot();
QString SentenciaColumnasVersionSnapshot();
// Creates the program's own tables of the receptions when they do not exist (on SQLite with the
// dialect's own statements), and brings an earlier snapshot table to the current form.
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
// A price-list row's copy keeps its ActualizaBase (the run sets it on purchase rows), this value
// standing for a row that held none; a copy that keeps none (NULL) leaves the row's as it is.
inline constexpr int kActualizaBaseNula = -1;
// A full update of an existing article rewrites its descriptive columns as well (and the sizes and
// colours step writes them into its variants): the article's copy keeps them, each as the article's
// column beside the copy's, with kSnapshotConDatos 1. A copy of a program that kept none leaves the
// marker NULL, and its undo leaves those columns as they are (they may hold NULL themselves).
struct ColumnaDescriptiva {
    const char* articulo;
    const char* copia;
};
inline constexpr ColumnaDescriptiva kColumnasDescriptivas[] = {{"DESCRIPCION", "Descripcion"},
                                                               {"IdRUBRO", "IdRubro"},
                                                               {"IDTIPO", "IdTipo"},
                                                               {"PRESENTACION", "Presentacion"},
                                                               {"IDUNIDAD", "IdUnidad"},
                                                               {"CUENTAPROVEEDOR", "CuentaProveedor"},
                                                               {"CODIGOARTPROVEEDOR", "CodigoArtProveedor"},
                                                               {"POLITICAPRECIOS", "PoliticaPrecios"},
                                                               {"DESCRIPABREV", "DescripAbrev"},
                                                               {"CodigoBarra", "CodigoBarra"},
                                                               {"IDFAMILIA", "IdFamilia"},
                                                               {"Moneda", "Moneda"},
                                                               {"TalleDefault", "TalleDefault"},
                                                               {"ColorDefault", "ColorDefault"},
                                                               {"CuentaContableC", "CuentaContableC"},
                                                               {"CuentaContable", "CuentaContable"},
                                                               {"UD_CPRA", "UdCpra"},
                                                               {"PUNTOPEDIDO", "PuntoPedido"},
                                                               {"PUNTOMAXIMO", "PuntoMaximo"}};
inline constexpr const char* kSnapshotConDatos = "ConDatos";
// Whether an article's copy keeps the column (its prices, remark, and descriptive columns).
bool ColumnaGuardadaEnCopia(const QString& columna);
// The condition on a snapshot row `S` that makes it the copy of a price-list row.
QString CondicionCopiaFilaPrecios(const QString& alias = QStringLiteral("S"));

// Notes under the reception a row it created: a price-list row of type "C" or "V" (the kind is
// the list type) or a draft sale price (kSnapshotBorrador), with its codes as stored and its ID (a
// draft's note also holds the cost, price and name the draft has now, what the reception wrote).
// With `enEspera` (a caller whose copies wait, ApartarSnapshotArticulo) the note waits with them,
// in its order. Returns the database's description when it failed.
QString AnotarFilaCreada(int Transmision, const QString& IdArticulo, const QString& IdLista,
                         const QString& tipo, bool enEspera = false);

// Inside a transaction on the embedded database the copies may wait and be written together
// before it commits. True when that road may be taken this run (checked once per run: no trigger
// but the database's own fix-ups on the snapshot table); prepares the waiting table, emptied.
bool PrepararSnapshotEnEspera();
// Reads the article's copy into the waiting table (its rows as the copy would write them now).
// Returns the database's description when it failed. `soloGuardado` as for GuardarSnapshotArticulo.
// `cambia`: the caller knows that its write changes the article (its supplier price): otherwise
// the copy is written only if, by the commit, the reception's writes changed one of its rows.
QString ApartarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool soloGuardado = false,
                                bool cambia = false);
// Writes the waiting copies and notes, in the order they were read, and empties the waiting table.
// At the commit of a stretch inside the reception's versions (AbrirVersionesRecepcion), given
// `sinCambios`: a copy whose rows all hold what it holds (the reception's writes changed nothing of
// them) is not written, the rows it wrote get back the versions they had (such a write changed
// nothing), and `sinCambios` gets their codes as copied. A copy of an article (by its row's ID) that
// the reception holds a copy of already is not written. A failure is the database's: the caller
// undoes its transaction.
QString GrabarSnapshotsEnEspera(QStringList* sinCambios = nullptr);
// Forgets the waiting copies (their transaction was undone).
void DescartarSnapshotsEnEspera();

// --- The reception's versions -------------------------------------------------------------
// On the embedded database whose record of changes keeps the rows' versions (ensureChangeRecord):
// whether a reception can give its rows versions of its own. Any other database: false, and a
// reception writes no version (its undo keeps to what the copies and the record of changes can
// tell, as for a reception made before the versions).
bool VersionesDisponibles();
// Opens reception n's versions: from here to CerrarVersionesRecepcion, every row written gets the
// number they hold, which is the reception's. Inside the caller's transaction (a stretch) nobody else
// can write meanwhile; outside one (statement by statement, a row at most) another program's write
// in between would read as the reception's too. The first and last article IDs given meanwhile are
// kept with them (the articles the reception created). Returns the database's description when it
// failed.
QString AbrirVersionesRecepcion(int Transmision);
// Closes them (before the stretch's commit): the next write, whoever makes it, gets a number of its
// own.
QString CerrarVersionesRecepcion();
// The reception whose versions are open (0 when none).
int RecepcionConVersionesAbiertas();
// Forgets the open versions (their transaction was undone).
void OlvidarVersionesRecepcion();

// The version of a row (Fila = ID * 4 + the kind of its table) as the versions' table keeps it.
QString ExpresionFilaVersion(const QString& id, int clase);

// --- What the reception wrote -----------------------------------------------------------------
// The versions each stretch (or row written statement by statement) gave, with the article IDs it
// created (V_AV_AzeciosTramos), and the articles others wrote between two stretches of the
// reception (V_AV_AzeciosAjenos, by the article's row: what the reception left there is then not all
// its own, and its undo leaves the article).
QString SentenciaCrearTablaTramos();
QString SentenciaCrearTablaAjenos();
// The record of receptions made by the version before: what they left in each row, by value
// (V_AV_AzeciosGrabados). It is read by their undo, and no longer written.
QString SentenciaCrearTablaGrabados();
// The receptions this program undid, by number: the undo's own record of its mark.
QString SentenciaCrearTablaAnuladas();
// What an undo not completed yet named among the rows it gave back, by reception and kind.
QString SentenciaCrearTablaNombresAnulacion();

// Whether a reception can record what it writes here (VersionesDisponibles): a run that cannot goes
// on without, and its undo keeps to the copies alone.
bool RegistroDisponible();

struct ArticuloGrabado {
    QString idArticulo;
    bool ajeno = false;
    // The caller knows that no price-list row nor draft of the article lies under the other layout
    // of its code (as GuardarSnapshotArticulo's `soloGuardado`).
    bool soloGuardado = false;
    // The reception recorded the article before.
    bool previo = true;
};
// Marks the articles `ajeno` under the reception (their versions tell the rest). A failure is the
// database's description ("" when it was recorded).
QString GrabarEscritos(int Transmision, const std::vector<ArticuloGrabado>& articulos);
// Whether the article's rows still hold what the reception left in them: each row either holds a
// version of the reception's, or the one it had when the reception copied it. Asked before the
// reception writes the article again after another stretch, so that what someone else wrote in
// between is known. False, with the database's description in `error`, when it could not be read.
bool EscritoVigente(int Transmision, const QString& IdArticulo, QString& error);

} // namespace corvina::pricing
