#pragma once
// Price receptions: one row of MV_TRANSMISIONES per synchronization run, numbered per type.

#include <QDateTime>
#include <QString>
#include <memory>

class QLockFile;

namespace corvina::pricing {

// The next number of the type (1 when there is none), after inserting its row with the server's
// date ("DD/MM/YYYY") and time ("HH:MM"), the application user, the source path (100
// characters, and whole in Ubicacion_Completa where the table has that column) and the list name
// (50 characters). 0 when the row could not be inserted (the
// connection keeps the database's error).
// `marcaEnCurso`, when given, is written into the row's in-progress mark in the same statement.
int ObtenerNroTransmision(const QString& Tipo, const QString& rutaArchivo, const QString& nombreLista,
                          const QString& marcaEnCurso = QString());

// Stores the counts of the price reception with that number (type "P" only), and takes off an
// "(interrumpida)" that another run put on it while it was being written.
void ActualizaTransmision(int Nro, double grabados, double enviados);

// A price reception of type "P" numbered by ObtenerNroTransmision and marked as being written by
// this process while the object lives (a run holds it to its end), so that no run takes it for
// one that a killed run left behind. The mark lives in the reception's row, where every run on
// every computer sees it ("MarcaEnCurso", see TextoMarcaEnCurso), and, for the runs of the same data folder,
// in a lock file.
class RecepcionEnCurso {
public:
    RecepcionEnCurso(const QString& rutaArchivo, const QString& nombreLista);
    ~RecepcionEnCurso();
    RecepcionEnCurso(const RecepcionEnCurso&) = delete;
    RecepcionEnCurso& operator=(const RecepcionEnCurso&) = delete;
    int numero() const { return m_numero; }
    // An undo of a reception was at work when the run came to number its own: no reception was
    // numbered (numero() is 0) and this says which ("" when none). The run waits and tries again.
    const QString& anulacionEnCurso() const { return m_anulacionEnCurso; }
    // Refreshes the mark in the row when its last refresh is a few seconds old (the run calls it
    // as it goes; a call costs nothing in between).
    void refrescar();
    // The run ended (whole, cancelled, or with a list a fault ended, which it labelled itself): the
    // mark is taken off the row, which then reads as finished whatever its counts. A run that never
    // gets here (killed, or stopped by an error outside its rows) leaves its mark, which tells the
    // next start that the reception was interrupted.
    void terminar();

private:
    QString textoMarca() const;
    int m_numero = 0;
    QString m_anulacionEnCurso;
    std::unique_ptr<QLockFile> m_marca;
    bool m_conColumna = false;
    qint64 m_desfaseServidorMs = 0;
    qint64 m_ultimoRefrescoMs = 0;
};

// The in-progress mark of a run as its reception's row keeps it: the server's time of the last
// refresh in UTC, the run's computer (AppInfo::computerIdentity), its process id, kMarcaQueSeQuita
// and, for people who read it, its host name.
QString TextoMarcaEnCurso(const QDateTime& servidorUtc, const QString& equipo, qint64 pid);
// The part of a mark that says its run takes it off when it ends (RecepcionEnCurso::terminar): a
// reception that keeps such a mark after its run died was interrupted, whatever its counts say. The
// marks of earlier versions stayed on finished receptions and lack it.
inline constexpr const char* kMarcaQueSeQuita = "v2";

// Seconds after which an in-progress mark that was not refreshed is taken for a run that died
// (a run refreshes it every few seconds while it writes; a single long step may hold it longer).
inline constexpr int kSegundosMarcaVencida = 15 * 60;

// --- The undo beside the runs -----------------------------------------------------------
// An undo and a run that writes a reception never overlap: what each does is then what it would
// do alone, one after the other. The undo takes its turn only while no run writes a reception, and
// marks the reception it undoes in its row while it works ("MarcaEnCurso", the part kMarcaAnulacion
// in place of kMarcaQueSeQuita), refreshing the mark as it goes; a run that comes to number its
// reception meanwhile waits for it. A mark whose process is gone, or that was not refreshed within
// kSegundosMarcaVencida, holds nobody back.
inline constexpr const char* kMarcaAnulacion = "anula";

// Takes reception n's undo's turn inside the caller's transaction (which commits the mark): false,
// with the reason in Spanish in `motivo`, while a run writes a reception or another undo works (of
// any reception, this one included, on any computer), so that one undo does all of a reception's
// and counts it.
bool TomarTurnoAnulacion(int n, QString& motivo);
// An undo at work in this process while the object lives, however it ends: the turn of a second
// undo asked meanwhile (from another window of the same program) is refused. The marks in the rows
// cannot tell: a mark that names this process is taken for one whose undo ended.
class AnulacionEnEsteProceso {
public:
    AnulacionEnEsteProceso();
    ~AnulacionEnEsteProceso();
    AnulacionEnEsteProceso(const AnulacionEnEsteProceso&) = delete;
    AnulacionEnEsteProceso& operator=(const AnulacionEnEsteProceso&) = delete;
};
// Refreshes the undo's mark when its last refresh is a few seconds old.
void RefrescarTurnoAnulacion(int n);
// Takes the undo's mark off reception n (the undo ended, whole or not).
void SoltarTurnoAnulacion(int n);
// The statement that takes the mark off with the undo's last write ("MarcaEnCurso = NULL" when the
// column is there, else "").
QString SinMarcaDeAnulacion();

// Adds "(interrumpida)" to the observations of the reception of type "P" with that number (a
// run that a fault of the database ended).
void MarcarRecepcionInterrumpida(int Nro);

// Whether a run is writing the price reception: it holds the reception's lock file (a run of this
// data folder), or the reception's row keeps a mark refreshed within kSegundosMarcaVencida that
// does not name a process of this computer (the same identity) that is gone.
bool RecepcionEnEscritura(int Nro);

// Receptions of type "P" whose run died (no run is writing them, RecepcionEnEscritura) before it
// ended: those without counts, and those whose row keeps the mark of a run that takes it off when
// it ends, whatever list it died in. They get their counts from the history rows of their number
// (changed prices, and rows recorded), "(interrumpida)" at the end of their observations and no
// mark, so that the list of receptions and the undo show them as they are. Returns how many were
// completed.
int CompletarRecepcionesInterrumpidas();

// The source path of the price reception with that number: whole where the reception kept it, else
// its first 100 characters ("" when there is no such reception).
QString RutaRecepcion(int Nro);

// --- The program's version and the versions' gaps -------------------------------------------
// Whether this program may run lists and undo receptions on the main database: the database records
// the lowest version that may (see kProgramVersionTable). False, with the Spanish reason in `motivo`,
// when it asks for a later one (or cannot be read): nothing is run nor undone. When this program is
// later than what it records, the record is raised to it, so that older programs keep off.
bool VersionProgramaAdmitida(QString& motivo);

// Whether reception n's versions can no longer vouch for its rows: the version triggers had to be
// made again after its first stretch (kVersionGapTable), so that another program may have written
// its rows meanwhile without a version (its undo reads which tables, TomarHuecosDeVersiones).
// False, with the database's reason in `error`, when it could not be read.
bool VersionesInterrumpidasDespues(int Nro, bool& interrumpidas, QString& error);

// The gaps of the versions as an undo reads them (kTablaHuecosVersiones, the connection's temporary
// table, made again at each call): one row a gap and a kind of row it covers (Clase: 1 articles, 2
// price-list rows, 3 draft prices, as KindOfVersionedRow), with its Version (the counter's number
// when it ended), FechaHora, and Perdidas = 1 when the versions themselves were lost (every row's).
// A gap of an earlier version's record, which does not name its tables, covers every kind. A gap
// costs a reception's undo only the rows of the kinds it covers, when it came after the reception's
// first stretch: what the reception wrote there may have been written again meanwhile without a
// version. Any other database: the table is left empty. False, with the database's reason in
// `error`, when the record could not be read.
inline const QString kTablaHuecosVersiones = QStringLiteral("temp.\"#AnulacionHuecos\"");
bool TomarHuecosDeVersiones(QString& error);
// The condition (SQL, on the embedded database) that a gap of kTablaHuecosVersiones, aliased H, came
// after the first stretch of the reception `transmision` (an expression) and covers the kind `clase`.
QString HuecoDespuesDe(const QString& transmision, const QString& clase);
// The raises of a counter made again below the versions in use (kVersionRepeatTable), as the same
// call reads them into kTablaVersionesRepetidas (Version, Hasta), on any road of the undo.
inline const QString kTablaVersionesRepetidas = QStringLiteral("temp.\"#AnulacionRepetidas\"");
// The condition (SQL, on the embedded database) that the version `version`, found by a copy of the
// reception `antes` and by a copy of the later reception `despues` (expressions), may have been given
// twice between them: a counter made again below the versions in use was raised after the first
// stretch of `antes` and no later than the first of `despues` (any time after `antes` when `despues`
// kept none), and it may have given that number. The two copies do not tell then that nothing wrote
// the row between them.
QString VersionRepetidaEntre(const QString& version, const QString& antes, const QString& despues);

} // namespace corvina::pricing
