#pragma once
// The undo of a reception, as its files share it (this folder's own: nothing outside src/pricing
// includes it). AnulacionRecepcion.cpp drives the undo through the steps the other files give: the
// undo with versions (AnulacionConVersiones.cpp), the undo without them (receptions made before the
// versions or by an older program, and the rebuild from the histories: AnulacionSinVersiones.cpp),
// the articles a reception created and what names them (AnulacionCreados.cpp), and the message
// (MensajeAnulacion.cpp). What they share is here: the statement runners, the conditions that tell
// a row from its copy, the stretches (Tramos) and the undo's state (Anulacion).

#include "pricing/AnulacionRecepcion.h"

#include "platform/ado/Connection.h"
#include "pricing/Replicacion.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace corvina::pricing {

namespace anulacion {

// --- The database and its statements ---------------------------------------------------------
ado::Connection& conexion();
bool enSqlite();
QString num(long n);
// A moment as a literal of each dialect (the program's own times, never outside text).
QString momentoSqlServer(const QDateTime& t);
QString momentoSqlite(const QDateTime& t);
ado::BatchResult ejecutar(const SentenciaDialecto& s, const std::vector<ado::Value>& valores);
// Runs one statement: only entries of SQL state class 01 are informational.
bool correr(const SentenciaDialecto& s, const std::vector<ado::Value>& valores, ado::BatchResult& r,
            QString& error);
// A statement of the embedded database alone (the versions are kept there only).
SentenciaDialecto soloSqlite(const QString& sql);
// The first row of a query (empty when it gave none).
bool leerFila(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores,
              std::vector<ado::Value>& fila, QString& error);
// The first field of the first row of a query with values (Null when there is none).
bool leerValor(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores, ado::Value& valor,
               QString& error);
// Counts read together in one row: a failed reading, or a row that is not there, is an error,
// never 0.
bool leerCuentas(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores,
                 std::initializer_list<long*> cuentas, QString& error);
// The (article, list) pairs of a query's first two columns, and its third column when asked.
bool leerPares(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores,
               std::vector<std::pair<QString, QString>>& pares, std::vector<bool>* marca, QString& error);
// Whether the query gives a row.
bool hayFila(const QString& sqlServer, bool& hay, QString& error);
// The values of a statement whose text repeats one step's range `veces` times.
std::vector<ado::Value> rango(const ado::Value& desde, const ado::Value& hasta, int veces = 1);
// A temporary table of the undo goes with it, whatever became of it.
void quitarTablaTemporal(const QString& tabla);
// The window keeps repainting between groups; no user input is taken while the undo runs.
void entreGrupos();
bool esColumna(const QString& a, const QString& b);
// The rows a step of the undo takes (the program's, or a test's).
int filasPorPaso();

// --- The undo's tables -------------------------------------------------------------------------
// The versions the undos took for their own writes, each with the reception it undid (the embedded
// database's).
inline const QString kTablaVersionesAnulacion = QStringLiteral("V_AV_AzeciosVersionesAnulacion");
// What an undo named among the rows it gave back: once given back they hold their copies and nothing
// finds them again, so an undo stopped part way keeps, for its reception, what its committed stretches
// named (each kind's count and first names), and the undo that completes it names them too. Gone when
// the reception is marked undone. A stretch that wrote anything keeps a row of its own too (Clase 0):
// the undo run again knows that an earlier part wrote, even where it finds nothing left to do.
inline const QString kTablaNombresAnulacion = QStringLiteral("V_AV_AzeciosAnulacionNombres");
// `hay`: whether any was kept.
bool tomarNombresGuardados(int n, ResultadoAnulacion& r, bool& hay, QString& error);
// `escribio`: this part or an earlier one wrote (its own row is kept).
bool guardarNombres(int n, const ResultadoAnulacion& r, bool escribio, QString& error);
bool borrarNombresGuardados(int n, QString& error);
// Whether the undo named any row of a kind it keeps, or wrote anything.
bool hayNombresQueGuardar(const ResultadoAnulacion& r);
// How many rows the undo wrote so far: given back, deleted, completed.
long escrituras(const ResultadoAnulacion& r);
// The later receptions that copied a step's articles (a reception made before the versions).
inline const QString kTablaSiguientes = QStringLiteral("#AnulacionSiguiente");
inline const QString kTablaSiguientesSqlite = QStringLiteral("temp.\"#AnulacionSiguiente\"");
// The articles that a price history row written after the reception's time names (either layout of
// the code), taken once for the undo (see SentenciaHistoriaPosterior): every row of theirs is left.
inline const QString kTablaPosteriores = QStringLiteral("#AnulacionPosteriores");
inline const QString kTablaPosterioresSqlite = QStringLiteral("temp.\"#AnulacionPosteriores\"");
// The articles reception n created again by a later one: taken once, before the steps.
inline const QString kTablaRecreados = QStringLiteral("#AnulacionRecreados");
// The step's copied rows of a reception with versions: one a row (its kind and ID), with the copy
// it goes back to and that copy's version, what it holds now, and what becomes of it: 'G' gone, 'I'
// holds its copy's version, 'D' goes back, 'Q' left.
inline const QString kPaso = QStringLiteral("temp.\"#AnulacionPaso\"");
// The rows an undo of a reception without versions completes down an earlier undone reception's
// copies, and the articles such receptions created that it deletes (see completarAnterior).
inline const QString kCadena = QStringLiteral("temp.\"#AnulacionCadena\"");
inline const QString kAltasCadena = QStringLiteral("temp.\"#AnulacionAltasCadena\"");
// The articles the undone receptions before this one created (their 'A' price history rows), by
// reception and code: taken once for the undo where it first completes one's created articles.
inline const QString kAltasDeshechas = QStringLiteral("temp.\"#AnulacionAltasDeshechas\"");
inline const QString kYaEstaban = QStringLiteral("temp.\"#AnulacionYaEstaban\"");
// The receptions made before the versions began (see fijarAntesDeLasVersiones).
inline const QString kAntesDeVersiones = QStringLiteral("temp.\"#AnulacionAntesDeVersiones\"");
// The articles a reception created, by their IDs (a reception with versions).
inline const QString kTablaCreados = QStringLiteral("temp.\"#AnulacionCreados\"");
// The article copies of one step of a reception with versions (each snapshot row by its Id, with
// its code): taken once for the step, for the counts that go through the step's articles.
inline const QString kArticulosPaso = QStringLiteral("temp.\"#AnulacionArticulosPaso\"");

// --- Rows beside their copies ------------------------------------------------------------------
// The snapshot rows of one step of the undo: reception n's rows whose article code lies in (?, ?].
QString pasoSnapshot(int n, const QString& alias);
// The article's copy and the copy of a price-list row, among a step's snapshot rows (S).
QString copiaDeArticulo(int n);
QString copiaDeFila(int n);
QString literalTipo(const char* tipo);
QString isnull(bool sqlite);

// A row's values beside a copy's, column by column.
using Pares = std::vector<std::pair<QString, QString>>;
// Whether the values differ, a NULL taken as a value of its own.
QString difieren(const Pares& pares, bool sqlite);
// The price columns of a row (alias) beside its copy.
Pares preciosDeFila(const QString& alias, const QStringList& columnas,
                    const QString& copia = QStringLiteral("S"));
inline const QStringList kPreciosArticulo = {
    QStringLiteral("Costo"),   QStringLiteral("Impuestos"), QStringLiteral("Precio1"),
    QStringLiteral("Precio2"), QStringLiteral("Precio3"),   QStringLiteral("Precio4"),
    QStringLiteral("Precio5"), QStringLiteral("Precio6"),   QStringLiteral("Precio7"),
    QStringLiteral("Precio8"), QStringLiteral("Utilidad"),  QStringLiteral("TasaIVA")};
inline const QStringList kPreciosFila = {QStringLiteral("Costo"),   QStringLiteral("Precio1"),
                                         QStringLiteral("Precio2"), QStringLiteral("Precio3"),
                                         QStringLiteral("Precio4"), QStringLiteral("Precio5"),
                                         QStringLiteral("Precio6"), QStringLiteral("Precio7"),
                                         QStringLiteral("Precio8"), QStringLiteral("Utilidad")};
// The text a copy keeps (the article's remark, the draft's name) beside the row's.
std::pair<QString, QString> textoDeFila(const QString& columna, bool sqlite,
                                        const QString& copia = QStringLiteral("S"));
// The descriptive columns a copy (alias) kept of the article, beside the article's (alias `fila`).
Pares datosDeArticulo(const QString& fila, const QString& copia, bool sqlite);
// The article A, the price-list row P, the draft B no longer holds its copy S. An article's descriptive
// columns are those of the copy `datos` (where the descent of the copies reached one that kept none,
// the latest copy above it that kept them).
QString articuloDifiere(bool sqlite, const QString& datos = QStringLiteral("S"));
QString filaDifiere(bool sqlite);
QString borradorDifiere(bool sqlite);
// The assignments that write a copy S back into an article A, a price-list row P, a draft B.
QString asignacionesArticulo(bool sqlite, const QString& datos = QStringLiteral("S"));
inline const QString kAsignacionesFila = QStringLiteral(
    "COSTO = S.Costo, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, "
    "PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
    "S.Utilidad, DESDETRIGGER = 1");
QString asignacionesBorrador(bool sqlite);

// The kinds of rows a copy is of, and how each is reached from its copy.
enum class Clase { Articulo, Fila, Borrador };
QString tablaDe(Clase c);
QString aliasDe(Clase c);
int claseDeVersion(Clase c);
// The columns a record of the version before holds of a row, beside the row's own.
Pares paresRegistro(Clase c, const QString& fila, bool sqlite);

// --- Receptions and versions -------------------------------------------------------------------
// The receptions undone, taken once for each undo (tomarDeshechas): those an undo's record names, and
// those whose remark is the mark an undo leaves (an undo of a program that kept no record left only
// that), read by the rule MarcaDeAnulacion reads it with. The table stays with the connection, for
// whoever reads the undo's statements after it.
inline const QString kTablaDeshechas = QStringLiteral("#AnulacionDeshechas");
inline const QString kTablaDeshechasSqlite = QStringLiteral("temp.\"#AnulacionDeshechas\"");
bool tomarDeshechas(QString& error);
// Reception `transmision` (an expression) was undone (see kTablaDeshechas).
QString recepcionDeshecha(const QString& transmision, bool sqlite);
// The first version given after reception n, made without versions, ended.
QString primeraVersionDespues(int n);
// The moment reception `transmision` (an expression) wrote, as the embedded database's text.
QString momentoDeRecepcion(const QString& transmision);
// Which receptions were made before the versions began (kAntesDeVersiones): made once for the undo of
// reception n, before any of its roads reads it.
bool fijarAntesDeLasVersiones(int n, QString& error);
// A version row V (the row's) says the row was written after reception n, made without versions.
QString versionPosterior(int n, const QString& v = QStringLiteral("V"));
// The version `version` is one reception n gave.
QString versionDe(int n, const QString& version);
// Whether reception n recorded what it wrote by the versions of this program.
QString SentenciaConVersiones(int n);
// A record of what reception W.Transmision wrote that says the row changed after reception n.
QString registroPosterior(int n, const QString& difiere, bool sqlite);
// The later reception T counts for what it copied unless it was undone.
QString posteriorVigente(bool sqlite);

// --- Rows of a step ----------------------------------------------------------------------------
// A sale draft written or deleted, for the points of sale once the step commits.
void replicarBorrador(OperacionReplicacion operacion, const QString& articulo, const QString& lista);
// The last article code of the step after `desde` (Null when no row is left), `articulos` codes.
bool siguientePasoSnapshot(int n, const ado::Value& desde, ado::Value& hasta, long& articulos,
                           QString& error);
// The rows of another table (`P`, `B`) that belong to a copied article (S), under the code as the
// article holds it (`disposicion` 0) or under its other layout (3; or 1 trimmed and 2 aligned to the
// right, apart). `tomados`: S is a row of kArticulosPaso, which holds both layouts of its code.
QString deArticuloCopiado(const QString& alias, int disposicion, bool tomados = false);
// Whether the price-list rows and the drafts may hold a row under the codes in kArticulosPaso in
// another layout (index 0 trimmed, 1 aligned to the right): where none of a table's codes lies between
// the least and the greatest of that layout, no row of it is sought under it.
struct OtrasDisposiciones {
    bool filas[2] = {true, true};
    bool borradores[2] = {true, true};
};
// The price-list rows of the step's copied articles that the snapshot holds no copy of. `delPaso`:
// the step's copies are in the step table and its article copies in kArticulosPaso (a reception with
// versions), with the layouts tomarArticulosDelPaso found there.
bool contarFilasAgregadas(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r, bool conNotas,
                          const OtrasDisposiciones* delPaso, QString& error);
// The drafts of the step's articles that the reception neither copied nor noted.
bool contarBorradoresAgregados(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r,
                               QString& error);
// The step's article copies into kArticulosPaso (made at the undo's first step), each with the other
// layouts of its code, and which of those the price-list rows and the drafts may hold; and the drafts
// counted as contarBorradoresAgregados counts them, through that table (a reception with versions).
bool tomarArticulosDelPaso(int n, const std::vector<ado::Value>& paso, OtrasDisposiciones& otras,
                           QString& error);
bool contarBorradoresAgregadosDelPaso(int n, const OtrasDisposiciones& otras, ResultadoAnulacion& r,
                                      QString& error);
// The drafts the reception created that are still as it left them go (named in `sinComprobar` when
// given, each by the supplier's code `proveedores` holds for it); the others are counted.
bool quitarBorradoresCreados(const std::vector<std::pair<QString, QString>>& creados,
                             const std::vector<bool>& intactos, ResultadoAnulacion& r, Dejados* sinComprobar,
                             const QStringList& proveedores, QString& error);
// The supplier's code the message names an article by (NombreArticulo), as one expression of either
// dialect over the article's code as a row holds it: the article's own supplier code, else `propio`
// (a price-list row's own), else ''.
QString proveedorDe(const QString& articulo, const QString& propio = QString());
// The same where the article's own row is at hand (`alias`): no seek.
QString proveedorDeArticulo(const QString& alias);
// The names of the rows a query selects (code, list, supplier's code), added to `nombres`.
bool nombrar(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores, bool conLista,
             Dejados& nombres, QString& error);

// --- The stretches -----------------------------------------------------------------------------
// The undo holds the database in stretches, as the run does: each stretch is committed once it has
// held it for 25 ms (a test may ask for a commit after each step), so that other programs and runs
// never wait on the undo of a large reception for longer than that. The work is done in steps of
// the snapshot's articles; every step writes values, never adds to them, so an undo stopped between
// two stretches is completed by undoing the reception again. Inside a caller's own transaction the
// whole undo is that transaction's.
class Tramos {
public:
    // `recepcion`: the reception the undo undoes, which the versions it takes are recorded under.
    explicit Tramos(int recepcion);

    bool abrir(QString& error);
    // After each step.
    bool paso(QString& error);
    bool confirmar(QString& error);
    void deshacer();
    bool confirmado() const { return m_confirmado; }
    // Called after each commit: what the undo had done up to there stays.
    std::function<void()> alConfirmar;
    // Called before each commit, inside the stretch: what the undo keeps with what it wrote.
    std::function<bool(QString&)> antesDeConfirmar;
    // The version the stretch's own writes get from here on (0 where the database keeps none): a
    // number nobody else holds, so that what the undo writes is told from what others wrote. Taken
    // before the stretch's first write that needs it.
    qint64 version() const { return m_version; }
    bool versionPropia(QString& error);

private:
    bool cerrarVersion(QString& error);

    int m_recepcion;
    bool m_propia;
    bool m_conVersiones;
    bool m_confirmado = false;
    qint64 m_version = 0;
    QElapsedTimer m_reloj;
};

// --- What names a created article --------------------------------------------------------------
struct ColumnaQueNombra {
    QString tabla;
    QString columna;
    // A declared reference to the article's ID (not to its code).
    bool porId = false;
};

// The columns that name articles, and (on the embedded database) whether the codes they name
// among those the undo may delete were taken yet (see prepararNombrados).
struct QuienesNombran {
    std::vector<ColumnaQueNombra> columnas;
    // The receptions whose created articles were sought (see prepararNombrados).
    QSet<int> preparadas;
    // The reception whose created articles' IDs the undo took into its temporary table (0: none).
    int creadosDe = 0;
};

// --- One undo ----------------------------------------------------------------------------------
// What the steps of one undo share: what the reception left, the stretches, the result so far, and
// where its steps stand.
struct Anulacion {
    Anulacion(int recepcion, const QString& proveedor, const AvanceAnulacion& avanceDado)
        : n(recepcion), columnaProveedor(proveedor), avance(avanceDado), tramos(recepcion)
    {
        tramos.alConfirmar = [this] {
            r.articulosGrabados = r.articulos;
            r.filasGrabadas = r.filas;
            r.creadosGrabados = r.creados;
        };
        // Only once there is something to keep (or something kept to replace): an undo that names
        // nothing of that kind writes nothing more.
        tramos.antesDeConfirmar = [this](QString& error) {
            nombresGuardados = nombresGuardados || hayNombresQueGuardar(r);
            return !nombresGuardados || guardarNombres(n, r, r.parteAnterior || escrituras(r) > 0, error);
        };
    }
    Anulacion(const Anulacion&) = delete;
    Anulacion& operator=(const Anulacion&) = delete;

    // Between two steps: the user may stop the undo there (`detenida`). What it committed stays,
    // and the next undo completes it.
    bool seguir(long delPaso)
    {
        hechos = std::min(total, hechos + delPaso);
        detenida = avance && !avance(hechos, total);
        return !detenida;
    }

    int n;
    QString columnaProveedor;
    const AvanceAnulacion& avance;
    ResultadoAnulacion r;
    Tramos tramos;
    QuienesNombran nombran;
    bool conTurno = false;
    // A record of names is kept for the reception (see kTablaNombresAnulacion).
    bool nombresGuardados = false;
    // What the reception left: copies, history rows of price changes, created articles, and its
    // record of versions (on the embedded database).
    bool copias = false;
    bool cambios = false;
    bool altas = false;
    bool conVersiones = false;
    // The reception gave its rows versions of its own stretches (with versions, or with a gap of the
    // versions after it).
    bool conTramos = false;
    // With versions, read at the first step: whether any reception saw another program write one of
    // its articles between two of its stretches (only a reception's own run records that, and the
    // undo never runs beside one), whether any reception was undone before this undo began, and
    // whether the step's tables are there for the connection.
    bool ajenos = true;
    bool deshechas = true;
    bool tablasDelPaso = false;
    // What the undo goes through, for whoever watches it, and how far it went.
    long total = 0;
    long hechos = 0;
    // The time of a reception without versions.
    QDateTime t0;
    QDateTime t1;
    QString error;
    // A step stopped by the user (not a failure: `error` is empty then).
    bool detenida = false;
};

// --- The steps the driver calls ----------------------------------------------------------------
// With versions: one step of the snapshot's copies (AnulacionConVersiones.cpp).
bool devolverPasoConVersiones(Anulacion& a, const std::vector<ado::Value>& paso);
// Without versions (AnulacionSinVersiones.cpp): what the undo takes once before its steps, one step
// of the snapshot's copies, and the rebuild from the histories.
bool prepararSinVersiones(Anulacion& a);
bool prepararPasosSinVersiones(Anulacion& a, bool& completar);
bool devolverPasoSinVersiones(Anulacion& a, const std::vector<ado::Value>& paso, bool completar);
void quitarTablasSinVersiones();
bool reconstruirDesdeHistorial(Anulacion& a);
// The created articles (AnulacionCreados.cpp): the columns that may name them, those a reception with
// versions created (taken by their IDs), and their deletion with and without versions.
bool columnasQueNombran(std::vector<ColumnaQueNombra>& columnas, QString& error);
void quitarNombrados(bool todas = true);
bool tomarCreadosConVersiones(Anulacion& a, long& creados);
bool borrarCreadosConVersiones(Anulacion& a);
bool borrarCreadosSinVersiones(Anulacion& a);
// The articles an undone reception created that the step of an undo with versions gave back to
// what that reception left in them (`seguidas`: whether the step followed any copy down).
bool completarCreados(QuienesNombran& nombran, bool seguidas, ResultadoAnulacion& r, QString& error);
// The articles completarAnterior took for deletion.
bool completarCreadosAnterior(QuienesNombran& nombran, ResultadoAnulacion& r, QString& error);

// The moment the latest gap of the versions after reception n ended (kTablaHuecosVersiones), into
// r.huecoHasta, for the message that names what such a gap left not checked.
bool momentoDelHueco(int n, ResultadoAnulacion& r, QString& error);

// --- A price-list row's whole state beside its copy (AnulacionConVersiones.cpp) ----------------
// The run also sets a purchase row's ActualizaBase: the copy keeps it (kActualizaBaseNula for none;
// a copy without it, NULL, leaves the row's). The pair of the row's (alias `fila`) beside the copy's.
std::pair<QString, QString> actualizaBaseDeFila(const QString& fila,
                                                const QString& copia = QStringLiteral("S"));
// The price-list row P no longer holds its copy S: its prices or its ActualizaBase.
QString filaEnteraDifiere(bool sqlite);
// The assignments that write a copy S back into a price-list row P, ActualizaBase included.
QString asignacionesFilaEntera();

// The step's rows (kPaso) a level of seguirCopias brought to the copy of an undone reception made
// without versions, with no earlier reception found there: given, as Anterior, the undone reception
// with versions whose write that copy holds, where the records tell it (AnulacionSinVersiones.cpp).
bool anterioresConVersiones(QString& error);

// --- What an undo gave back without checking it (the embedded database's) ----------------------
// The rows an undo of a reception without versions gave back to a copy and then gave the version of
// the write that copy stands for (an earlier reception's, as far as anything told): each by its row
// (Fila, as the versions' table keys it) with that version and the reception whose copy it got. Nothing told
// whether another program had written the row between the earlier reception and that undo; while
// the row holds that version, a later undo of the earlier reception gives it back (or deletes the
// article it created) and names it as not checked (devueltosPorOtraAnulacion), and the record goes
// with the row given back. Made with the snapshot's tables.
inline const QString kTablaDevueltasSinComprobar = QStringLiteral("V_AV_AzeciosDevueltasSinComprobar");
// The row of the version table's key `fila` holds the version an undo gave it without checking it.
QString devueltaSinComprobar(const QString& fila);

// On the embedded database, the drafts a row of another table refers to by a declared reference,
// each as its article code and list joined by kSeparadorBorrador (AnulacionCreados.cpp).
inline const QChar kSeparadorBorrador(0x1f);
bool borradoresReferidos(QSet<QString>& referidos, QString& error);

} // namespace anulacion
} // namespace corvina::pricing
