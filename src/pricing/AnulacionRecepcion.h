#pragma once
// The list of price receptions and the undo of one: the prices the reception changed go back (from
// its snapshot rows, or rebuilt from the price histories for a reception older than the snapshot
// table), the articles it created are deleted with their price-list rows, and the reception is
// marked "ANULA ...". A reception that recorded what it wrote (SnapshotPrecios) gets back only the
// rows that still hold that record, loses only the articles it created that are unchanged and that
// nothing else names, and names the rest; a later reception's undo completes what such an undo left. The undo
// works in steps of the snapshot's articles, each statement seeking the step's rows through an index, and
// holds the database in short stretches as the run does: what it committed before a failure stays, and
// undoing the reception again completes it (every step writes values, never adds to them). Only the last
// stretch marks the reception. The rebuild from the histories, for receptions older than the snapshot, works
// the same way in groups of its articles.
//
// The statements that SQLite cannot take as SQL Server writes them (UPDATE ... FROM with a join)
// come in two texts, one per dialect.

#include "platform/ado/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace corvina::pricing {

// One statement in both dialects: the SQL Server text and the embedded database's own.
struct SentenciaDialecto {
    QString sqlServer;
    QString sqlite;
};

// --- Statement runners ---------------------------------------------------------------------
// Runs one statement (in the main connection's dialect) with optional "?" values. Only entries of
// SQL state class 01 are informational: anything else (a time-out, a driver error with native
// error 0) is a failure, with the database's error in `error` as a person reads it (in Spanish,
// the database's own text as its detail).
bool EjecutarSqlAnulacion(const SentenciaDialecto& sentencia, QString& error,
                          const std::vector<ado::Value>& valores = {});
bool EjecutarSqlAnulacion(const QString& sqlServer, QString& error,
                          const std::vector<ado::Value>& valores = {});
// The first field of the first row (Null when there is none); false, with the database's error in
// `error` as EjecutarSqlAnulacion gives it, when the query failed: nothing is read from a failed
// query, and a count that fails is never 0.
bool ValorEscalarSql(const SentenciaDialecto& consulta, ado::Value& valor, QString& error);

// --- The list of receptions ---------------------------------------------------------------
// The 100 newest price receptions, newest first, one line each: the number in 8 characters, the
// date, the remark, the source file and the user.
QStringList CargarControl();
// The reception number held in the first 8 characters of a line (0 when none).
int NumeroDeLinea(const QString& linea);
// The detail of a reception's price changes, for the data-sheet window.
QString SentenciaDetalle(int numero);

// --- The undo ------------------------------------------------------------------------------
// The article column that holds the supplier's list price, from the setting's value: "PRECIO" +
// the value, or "COSTO" when it is empty or "0".
QString ColumnaPrecioProveedor(const QString& clasePrecioListaProv);

// The statements of one step of reception n made before the versions: the snapshot's rows whose
// article code lies in the range bound as two values (after, up to); for the created articles, the
// ids of their 'A' history rows in that range. A copy is put back only where the row no longer holds
// it and nothing after the reception shows the row changed: no later reception copied the article
// (those receptions are taken for each step into a temporary table), no record of a reception of
// the version before says it, no price history row after the reception's time names the article,
// and (on the embedded database) the row got no version since the versions began.
SentenciaDialecto SentenciaRestaurarArticulos(int n);
// The copies of price-list rows with a list type, or (`tipoNulo`) of rows without one.
SentenciaDialecto SentenciaRestaurarListas(int n, bool tipoNulo);
SentenciaDialecto SentenciaRestaurarBorradores(int n);
SentenciaDialecto SentenciaCrearSiguientes();
SentenciaDialecto SentenciaSiguientes(int n);
SentenciaDialecto SentenciaCrearRecreados();
SentenciaDialecto SentenciaRecreados(int n);
// The columns of the server's tables that may name an article (text columns as long as the
// article's code, but in the article's own tables, the price histories, this program's records, and
// the code of another kind of thing), read from its catalog.
QString SentenciaColumnasQueNombran();
// The rebuild from the histories: the reception's articles whose supplier price it changed (a
// history row of a change that changed nothing is none) taken once into a temporary table,
// numbered in the order of their codes; then, for the group of them numbered in the range bound
// as two values (after, up to), the statements with the time window [t0, t1).
SentenciaDialecto SentenciaProximaRecepcion(int n);
SentenciaDialecto SentenciaCrearArticulosHistorial();
// The articles of the reception's copies and creations that a price history row written after its
// time names, taken once into a temporary table: none of their rows is written back.
SentenciaDialecto SentenciaCrearPosteriores();
SentenciaDialecto SentenciaHistoriaPosterior(int n, const QDateTime& despues);
SentenciaDialecto SentenciaArticulosHistorial(int n);
SentenciaDialecto SentenciaReconstruirArticulos(const QString& columnaProveedor, const QDateTime& t0,
                                                const QDateTime& t1);
SentenciaDialecto SentenciaContarListasHistorial(const QDateTime& t0, const QDateTime& t1);
SentenciaDialecto SentenciaReconstruirListas(const QString& columnaProveedor, const QDateTime& t0,
                                             const QDateTime& t1);

// The remark of a reception ("" when it has none).
QString ObservacionRecepcion(int n);
// The remark is the mark the undo writes on a reception ("ANULA <user> <date and time>"), in the
// form it writes it: a list's name (the remark of a reception not undone) never reads as one.
bool MarcaDeAnulacion(const QString& observacion);
// Reception n was undone: by the undo's own record of it, or (an undo of an earlier version of the
// program, which kept none) by its mark.
bool RecepcionAnulada(int n);

// The rebuild from the histories, on the main connection, in stretches of its own as the undo's
// (the articles something after the reception shows changed are left as they are).
bool ReconstruirDesdeHistorial(int n, const QString& columnaProveedor, long& articulos, long& filas,
                               QString& error);

// Tests: the undo's steps take `filas` snapshot rows (or created articles) and each is committed on
// its own; 0 goes back to the program's steps and stretches.
void FijarFilasPorPasoAnulacion(int filas);

// How the undo's message names an article, or (with its list) a price-list row or draft: by the
// supplier's code a buyer knows beside the article's own code, "DL-1001 (articulo 101)" and
// "DL-1003 (articulo 103, lista 10)"; without a supplier's code (or with one that is the article's
// own code), "articulo 101" and "articulo 103 (lista 10)". Every code trimmed.
QString NombreArticulo(const QString& articulo, const QString& proveedor, const QString& lista = QString());

// Rows an undo leaves as they are: how many, and the names of the first few (NombreArticulo), for the
// message, which lists them in the order of their article codes (and lists).
struct Dejados {
    long cuenta = 0;
    QStringList codigos;
    // Each name's article code and list, trimmed: how the message sorts them.
    QStringList claves;
    // Names one more row while fewer than kNombrados are named.
    void nombrar(const QString& articulo, const QString& proveedor, const QString& lista = QString());
    // Counts one more row, and names it.
    void agregar(const QString& articulo, const QString& proveedor, const QString& lista = QString());
    // The names in the order of their article codes (and lists).
    QStringList ordenados() const;
    static constexpr int kNombrados = 10;
};

struct ResultadoAnulacion {
    bool ok = false;
    bool desdeSnapshot = true;
    long articulos = 0;
    long filas = 0;
    long creados = 0;
    // Articles it created that a later reception created again: theirs now, left.
    long creadosDeOtra = 0;
    long borradores = 0;         // draft sale prices put back to their values
    long borradoresQuitados = 0; // drafts the reception created, deleted
    // Price-list rows the reception added to articles that existed before: left, as they are.
    long filasDeLaRecepcion = 0;
    // What the snapshot holds and could not be put back (rows deleted since), and price-list rows and
    // drafts of its articles that others added since, which the undo leaves: the undo is exact only
    // when all are 0.
    long articulosSinRestaurar = 0;
    long filasSinRestaurar = 0;
    long filasAgregadas = 0;
    long borradoresSinRestaurar = 0;
    long borradoresAgregados = 0;
    // Drafts the reception created that someone changed since (or a later reception took): left.
    long borradoresCambiados = 0;
    // Drafts the reception created that a row of another table refers to: left, named.
    Dejados borradoresNombrados;
    // With the reception's record of what it wrote (receptions of this version): the articles
    // whose prices it left and whose cost date it stamped, given that date back; rows another
    // reception, program or user changed since, left as they are; the articles it created that
    // changed since, or that other rows name (stock movements, documents, a later reception), left;
    // and what an earlier undo had left for that reason and this one completed (rows put back, and
    // articles that earlier reception created, deleted).
    long fechas = 0;
    Dejados articulosCambiados;
    Dejados filasCambiadas;
    Dejados borradoresDejados;
    Dejados creadosCambiados;
    Dejados creadosNombrados;
    long completadas = 0;
    // Articles another program wrote between two stretches of the reception, which the reception
    // then wrote again: left, said as changed during it.
    Dejados articulosDurante;
    // The rows the undo found gone (deleted since, or deleted and added again under a new row), by
    // the codes their copies hold (counted in articulosSinRestaurar, ...).
    Dejados articulosIdos;
    Dejados filasIdas;
    Dejados borradoresIdos;
    // Articles and price-list rows another program deleted and inserted again under the same codes
    // (a new row) since the reception: left, each with its article's other rows.
    Dejados articulosReinsertados;
    Dejados filasReinsertadas;
    // Purchase rows given back from a copy that kept no ActualizaBase, holding the 1 a run sets: what
    // they held before cannot be told.
    Dejados filasSinActualizaBase;
    // A reception made before the versions (or on a database that keeps none): nothing told who
    // wrote a row last. The undo left every row something after the reception showed changed, and
    // names what it wrote back or deleted without being able to tell whether another program had
    // written it before the versions began (registroDesde, when known).
    bool anteriorAlRegistro = false;
    QString registroDesde;
    // Made after the versions began by a program that kept none (anteriorAlRegistro too): its rows got
    // the versions of their time from the triggers, and nothing told its writes from another
    // program's made after it, until a reception or an undo that keeps versions wrote. With the
    // moment it wrote (its first copy, when known), as registroDesde holds it.
    bool programaSinVersiones = false;
    QString momentoRecepcion;
    // An earlier reception without versions was undone, and one such was made after the versions
    // began (by a program that kept none): what this undo completes of such undos may be its.
    bool completaProgramaSinVersiones = false;
    Dejados sinComprobar;
    // A gap of the versions after the reception, on the tables the gap's record names (see
    // TomarHuecosDeVersiones): another program may have written the reception's rows there meanwhile
    // and nothing tells. Where the triggers lapsed, a row that holds the reception's version goes back
    // (a created article is deleted) and is named as not checked (devueltosSinComprobar); where the
    // versions themselves were lost, a row that holds something else than its copy is left and named
    // as not checked (dejadosSinComprobar): articles (their price-list rows with them), price-list
    // rows and drafts, and articles it created. With the moment the latest such gap ended.
    Dejados devueltosSinComprobar;
    Dejados dejadosSinComprobar;
    QString huecoHasta;
    // Rows the undo of a later reception gave back to its copy without being able to tell who wrote
    // them last, which then held what this reception left as far as anything told (see
    // kTablaDevueltasSinComprobar): given back, or deleted (an article it created), and named as not
    // checked: another program may have written them between this reception and that undo.
    Dejados devueltosPorOtraAnulacion;
    // Those gaps were only of triggers: the versions' table itself was kept throughout.
    bool huecoSoloDisparadores = false;
    // A gap of the versions before the reception and after an earlier one that was undone, whose undo
    // left rows this one wrote after: they go back to this reception's copies, which hold no version
    // that tells whether they are what the earlier one left (another program may have written them in
    // the gap), so the earlier undo is not completed there; an article with its price-list rows.
    // Named as not checked (anterioresSinComprobar), with the moment that gap ended (huecoAntesHasta).
    Dejados anterioresSinComprobar;
    QString huecoAntesHasta;
    // Articles an earlier undone reception created, one of whose price-list rows another program (or a
    // reception not undone) wrote after it: the completion of that reception's undo does not delete
    // them; each stays with its rows, named.
    Dejados anterioresConOtraEscritura;
    // Size-and-colour variants onto which the run copied columns of their parent that held something
    // else there and that no copy keeps (AnotarVarianteCopiada): their prices and descriptive columns go
    // back as every article's, the rest stays as it is, named.
    Dejados variantesCopiadas;
    // Nothing to undo, nothing changed, nor marked: the reception left no price to put back nor
    // article to delete, or (`yaAnulada`) it was undone already, whole (an undo stopped part way
    // does not mark it).
    bool nada = false;
    // An earlier part of this undo, stopped, had given back or deleted rows: the counts are this
    // part's, and the message says so.
    bool parteAnterior = false;
    bool yaAnulada = false;
    QString observacion; // the remark of a reception undone already
    // A failed undo that had committed some of its stretches.
    bool parcial = false;
    // What the stretches it committed had given back and deleted, which stays whatever became of the
    // undo afterwards: articles given back their prices, price-list rows, created articles deleted.
    long articulosGrabados = 0;
    long filasGrabadas = 0;
    long creadosGrabados = 0;
    // The undo did not start: a run was writing a reception, or another undo was working (`error`
    // says which). Nothing was changed.
    bool rechazada = false;
    // The user stopped it between two steps (`error` says so): what it committed stays, the
    // reception is not marked, and undoing it again completes it.
    bool cancelada = false;
    QString error;
};

// Notes under the reception that the run is about to copy onto the size-and-colour variant `variante`
// columns of its parent that no copy keeps and that hold something else there: the undo names it.
// The error's text, empty when noted.
QString AnotarVarianteCopiada(int Transmision, const QString& variante, const QString& proveedor);

// The whole undo of reception n: restore (or rebuild), deletion of the created articles and the mark
// "ANULA <user> <server time>" fitted to the remark column's width, with the undo's own record. A
// failed statement or reading stops it with the database's error; the stretch it was in is undone.
// A reception marked as undone is left as it is (its undo completed: nothing is left of it to undo).
// It takes its turn first (TomarTurnoAnulacion): while a run writes a reception, or another undo
// works, it changes nothing and says why. A reception with a record of what it wrote gets back only
// the rows that still hold that record; the others are left and named.
// `avance`, when given, hears between two steps how many of the reception's rows the undo went
// through and how many it holds (articles copied and articles created); returning false stops the
// undo there, as `cancelada` says.
using AvanceAnulacion = std::function<bool(long hechos, long total)>;
ResultadoAnulacion AnularRecepcion(int n, const QString& columnaProveedor,
                                   const AvanceAnulacion& avance = {});
// The closing message of a successful undo.
QString MensajeAnulacion(int n, const ResultadoAnulacion& r);

// The signed-in user may undo receptions: a task of this program in the family's task rights
// (TA_TAREAS with TA_MENU naming the program), or the database's owner login.
bool TieneDerechoAnular(const QString& programa = QStringLiteral("Corvina"));
// The refusal for a user without that right: it names the tasks that would give it (or says that
// the menu has none for the program), so that an administrator knows what to assign.
QString MensajeSinDerechoAnular(const QString& programa = QStringLiteral("Corvina"));

} // namespace corvina::pricing
