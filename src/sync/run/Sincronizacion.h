#pragma once
// The synchronization run: every ticked list is loaded and validated through the list record,
// its source is read row by row through the list's statement, and each row creates or updates
// its article, the article's prices, its price-list rows and the supplier-price history. One
// price reception numbers the whole run; each list gets its statistics and a report of the rows
// it rejected. Runs with no window: the main window, the unattended road and the price-import
// assistant's hand-back all call it.

#include "platform/ado/Backend.h"
#include "platform/koranet/Money.h"
#include "pricing/SnapshotPrecios.h"
#include "sync/run/AnticipoArticulos.h"
#include "sync/run/AvisosLista.h"
#include "sync/run/CodigosEscritos.h"
#include "sync/run/ConjuntoCodigos.h"
#include "sync/run/SentenciasSincronizacion.h"
#include "sync/window/RegistroLista.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextStream;

namespace corvina::sources {
class SourceDatabase;
}

namespace corvina::pricing {
class RecepcionEnCurso;
}

namespace corvina::sync {

// Counters of one list.
struct ContadoresLista {
    double Altas = 0;
    double Actualizados = 0;
    double SinCambios = 0;
    double Errores = 0;
    double Regrabados = 0;
};

struct ResultadoLista {
    QString lista;
    ContadoresLista contadores;
    bool leida = false; // its rows were read (not skipped by a cancel)
    // Its source was opened and its statement run: the list started, and its counters and report
    // are those of a run. A list that could not start (no list row, an invalid configuration, a
    // source or statement that cannot be opened) has neither.
    bool iniciada = false;
    QString reporte; // path of its report of rejected rows
    // The source was opened and read to its end, and every row was applied or rejected for a
    // fault of its own data. A list that a source error or a database fault ended is not.
    bool completa = false;
    QString falla;  // why the list is not complete, when a source or database error ended it
    long filas = 0; // rows the source gave
    // Of them, the first rows whose outcome stays written: all of them, unless a fault of the
    // database undid the stretch of rows it met (see ResultadoLista::falla).
    long filasGrabadas = 0;
    // What the end of the list could not write though its rows are in (the reception's totals,
    // the list's date and counters, the changes owed to the points of sale), each as "no se pudo
    // <what>: <why>" joined by "; ": the next start completes it. Empty when all went through.
    QString pendiente;
    // What the list was waiting for when the operator gave the wait up ("que termine la anulacion de
    // la sincronizacion 3 ...", "la base de datos, bloqueada por otra conexion"): the list stopped
    // there as cancelled, and no row was rejected for it. Empty when no wait was given up.
    QString esperaCancelada;
    // What the run noticed about the list's file and rows, a few lines a person reads beside the
    // counters without opening a file (the code page its texts were read in, a column read with a
    // decimal mark other than the usual one, the cells it rejected and why); the report and the
    // unattended log keep the whole text.
    QStringList avisos;
    // How many of the first `avisos` are notes on how the file was read (its code page, a decimal
    // mark, what it holds that is no row), which no report of rejected rows keeps.
    int notasLectura = 0;
};

// What the caller asks of a run ("run these lists").
struct PedidoSincronizacion {
    QStringList listas;      // ticked lists, in the order of the list of lists
    bool silencioso = false; // unattended: messages become log lines, nothing is opened
    // The price-import assistant's hand-back: the source connection and statement to use for
    // the (single) list, without pre-process and without the source check.
    std::optional<QString> conexionAsistente;
    std::optional<QString> sentenciaAsistente;
    // The list's pre-process script is not run (the assistant has prepared the file already).
    bool omitirPreProceso = false;
    // The panel of the selected list (interactive runs): its source file, supplier account and
    // blocking boxes are stored into that list before the loop. Empty: no list selected.
    QString ListaSeleccionada;
    QString lblDirectorio;
    QString cuentaPanel;
    int chkAltas = 0;
    int chkUpdates = 0;
    QString cmbHojas; // the panel's sheet ("Lista Default" is built from it)
};

struct ResultadoSincronizacion {
    // The run got past its checks. The reception is numbered when the first list's source gives
    // its first row: a run whose sources could not be read, or gave no row, numbers none (0).
    bool iniciada = false;
    bool completa = false; // every ticked list was run (no invalid list ended it)
    bool cancelada = false;
    int NroTransmision = 0;
    std::shared_ptr<pricing::RecepcionEnCurso> m_recepcion; // marks the reception while the run writes it
    long Leidos = 0;
    std::vector<ResultadoLista> listas;
};

// The statement of "Lista Default" from the columns of its sheet: the first three columns read
// as code, description and supplier price; "SELECT * FROM [sheet]" when the sheet has no row.
QString SentenciaListaDefault(const QStringList& columnas, bool conFilas, const QString& hoja,
                              const QString& lista);

// Runs the lists with a list record of its own. The stable entry of the unattended road and of
// the import assistant's hand-back.
ResultadoSincronizacion SincronizarListas(const PedidoSincronizacion& pedido);

// The demo job: synchronizes the demo list ("Proveedor Demo") into the open main database and
// writes its statistics to `salida`. Returns 0 on success, 1 when the list was not run.
int SincronizarDemo(QTextStream& salida);

// How the message of a list that a fault ended part way says the rows whose outcome stays written
// (its first `filas` rows, in the source's order), with what the next run of the list does.
QString TextoFilasGrabadas(long filas);

// Where a stretch of rows of the embedded database ends (see Sincronizacion::abrirTransaccionFila):
// 0, the default, after 25 ms of rows; any other number after that many rows, so that a test knows
// which rows share one commit whatever the machine's speed. Process-wide.
void FijarFilasPorTramo(int filas);

class Sincronizacion {
public:
    // `lista` is the list record of the editor (the window's model, or one of the caller's own).
    explicit Sincronizacion(RegistroLista& lista);

    // The run driver.
    ResultadoSincronizacion CmdIniciar_Click(const PedidoSincronizacion& pedido);

    // Rows of a list whose supplier price goes to the sale price-list rows one statement each
    // before the run reads which articles have such rows (default 2000; tests make it small).
    void setFilasVentaPorFila(long filas) { m_filasVentaPorFila = filas; }
    // Codes read from the database a page at a time (article codes, articles on sale lists):
    // the rows of one page (default 5000; tests make it small).
    void setFilasPorPagina(int filas) { m_filasPorPagina = filas; }
    // Statement by statement, how old the read of the parents with variants may grow before it is
    // read again (default: twenty times what the read took, a second at least; tests make it 0).
    void setVigenciaVariantesMs(qint64 ms) { m_vigenciaVariantesMs = ms; }
    // Whether the rows' articles are looked up a few hundred rows at a time (the default) or each
    // row asks the database (tests compare the two).
    void setAnticipo(bool usar) { m_usarAnticipo = usar; }
    // Whether, after another program's commit, the run takes what it changed from the embedded
    // database's record of changes (the default) or reads again what the list read once (tests
    // compare the two).
    void setRegistroCambios(bool usar) { m_usarRegistroCambios = usar; }

    // The "&Cancelar" button: polled between rows.
    void cancelar() { mCancelar = true; }
    bool CmdCancelarHabilitado() const { return m_cancelarHabilitado; }

    // The run's progress: the caption of its start, the minutes passed, the list's counters and
    // the row's cells, and the caption of the list in course. Given at a list's first row, every
    // few hundred rows and at the list's end.
    void setProgreso(std::function<void(const QString& detalle, const QString& cantidad)> progreso)
    {
        m_progreso = std::move(progreso);
    }

    // The folder of the reports of rejected rows (default: "reportes" in the data folder).
    void setCarpetaReportes(const QString& carpeta) { m_carpetaReportes = carpeta; }
    // The report path of a list: its name made safe as a file name + ".TXT".
    QString rutaReporte(const QString& lista) const;

private:
public:
    struct Fila; // the row's values (FilaSincronizacion.h)
    class ProteccionDialogos;

private:
    RegistroLista& m_lista;
    bool mCancelar = false;
    bool m_cancelarHabilitado = false;
    // When the rows let the window's events in next (atenderVentana).
    QDeadlineTimer m_proximosEventos;
    bool mSilencioso = false;
    bool mUsarAsistente = false;
    bool mOmitirPreProceso = false;
    bool m_avisoSinPreProceso = false; // the missing pre-process was told once this run
    // Rows written in one transaction of the embedded database (see abrirTransaccionFila).
    struct LoteFilas {
        bool abierto = false;
        QElapsedTimer desde;
        int filas = 0;                     // rows ended in this stretch
        ContadoresLista contadores;        // the list's counters before the first row of the batch
        AvisosLista avisos;                // and what it had rejected
        long leidos = 0;                   // the run's rows read before the batch
        std::vector<ado::Value> historial; // history rows waiting for the commit, six values each
        long snapshots = 0; // articles whose snapshot rows wait for the commit (see actualizacionCompleta)
        // The articles the stretch copied and created (keys as m_articulos'): a stretch undone
        // takes them back.
        std::vector<QString> copiados;
        std::vector<QString> creados;
    };
    LoteFilas m_lote;
    const Fila* m_filaActual = nullptr;
    QString mConexionAsistente;
    QString mSentenciaAsistente;
    QString m_carpetaReportes;
    std::function<void(const QString&, const QString&)> m_progreso;
    void mostrarProgreso(const QString& celdas);

    // Run values.
    QString PIVA;
    bool MaestroArticuloConIVA = false;
    QString ClasePrecioVenta;
    QString ClasePrecioListaProv;
    bool NoRemplazarPolitica = false;
    QString ColumnaPrecioProv;
    QString OtrasColumnasPrecio;
    QString ListaSeleccionada;
    QDateTime HoraInicio;
    int NroTransmision = 0;
    std::shared_ptr<pricing::RecepcionEnCurso> m_recepcion; // marks the reception while the run writes it
    long Leidos = 0;
    long m_leidosAntesDeLista = 0; // Leidos when the list in course started
    double m_actualizadosRun = 0;
    qint64 m_desfaseServidorMs = 0;
    // What the run knows of each article it wrote, by its code as read, upper case: copied into
    // this run's snapshot, created by this run (it gets no copy), recorded (see below). A stretch
    // undone takes back its copies and creations (a later stretch copies or creates them again).
    enum : std::uint8_t { kCopiado = 1, kCreado = 2, kGrabado = 4 };
    ConjuntoCodigos m_articulos;
    bool copiado(const QString& clave) const;
    bool creado(const QString& clave) const;
    // What the reception wrote (pricing::GrabarEscritos): the articles copied or created since the
    // last record; their versions are the reception's own inside its stretches, and recorded row by
    // row statement by statement (at the end of their row); the articles written in a stretch
    // committed before (kGrabado), and those that someone else wrote between two of the run's
    // stretches.
    bool m_conRegistro = false; // the reception's versions are kept (this run)
    std::vector<pricing::ArticuloGrabado> m_porGrabar;
    QSet<QString> m_clavesPorGrabar;
    QSet<QString> m_ajenos;
    // The articles the row in course wrote: recorded again at its end when a message committed its
    // stretch part way (its later statements ran on their own).
    std::vector<QString> m_tocadosFila;
    void anotarEscrito(const QString& idArticulo, const QString& clave, bool soloGuardado);
    bool grabarEscritosPendientes();
    void escritosConfirmados();
    bool m_snapshotEnEspera = false;       // a batch's snapshot rows may wait for its commit (this run)
    bool m_preciosSinDisparadores = false; // no trigger on the price-list rows but the fix-ups (this run)

    // Per-list values.
    QString ListaEnCurso;
    QString CuentaProveedorLista;
    QString IdListaPrecios;
    QString PoliticaLista;          // the list's price policy code, empty when it has none
    bool m_sinListaPrecios = false; // no price-list code: no price-list rows for this list
    bool listaCompras() const { return !m_sinListaPrecios && m_lista.ChkListaCompras(); }
    bool listaVentas() const { return !m_sinListaPrecios && m_lista.ChkListaVentas(); }
    bool m_preciosSinUnidad = false;
    bool UnidadInformada = false;
    bool UnidadEquivalenciaInformada = false;
    ContadoresLista c;
    QString m_reporte;
    // A database fault (disk full, I/O error, lock time-out, ...) that ended the list in course,
    // and how many of the list's first rows stay written.
    QString m_falla;
    long m_filasGrabadas = 0;
    // That fault was the operator giving up the wait for another program's lock (or the run's wait
    // for an undo): the list ends as cancelled; m_queEsperaba says what it waited for.
    bool m_esperaCancelada = false;
    QString m_queEsperaba;
    // The list's source is being loaded (up to its first row), and a press of Cancelar stopped it.
    bool m_cargandoOrigen = false;
    bool m_cargaDetenida = false;
    // The panel's settings could not be saved before the run (the database was locked): saved at
    // its end.
    QString m_panelPendiente;
    // Why the last sending of the changes for the points of sale stopped with changes still
    // queued; empty when it emptied the queue.
    QString m_fallaEnvio;
    // A write after the list's rows failed: told, and kept in the list's result.
    void finPendiente(ResultadoLista& resultado, const QString& que, const QString& causa);
    // The source the default list's preparation opened and read the header of: the run reads the
    // list's rows from that same opening (a workbook is read once per run), unless a pre-process
    // ran since.
    QString m_cadenaOrigenPrevio;
    std::shared_ptr<sources::SourceDatabase> m_origenPrevio;
    // Highest numeric article code: read when the list needs its first new code, and again when
    // another writer has taken the next one (see nuevoCodigoArticulo).
    std::optional<long long> m_ultimoCodigo;
    // It was read inside a stretch, and no other connection has committed since: the numbers after
    // it are free in both layouts.
    bool m_ultimoCodigoVigente = false;
    // The embedded database's version (PRAGMA data_version) as the open stretch began: it changes
    // only when another connection commits, so while it stays what a read of shared rows saw, no
    // other writer has changed them since (see revisarLecturasCompartidas).
    std::optional<qint64> m_versionTramo;
    static std::optional<qint64> versionDatos();
    void revisarLecturasCompartidas();
    // The embedded database's record of changes (ensureChangeRecord): whether it tells every
    // change (made or found when the run opened its reception), and the order number of its last
    // note the run has taken in: every later note is a change another program committed since (or
    // one of the run's own outside a stretch, which only tells it again what it knows). None: not
    // known (before the first stretch, or a read that failed): what the list read once of the
    // whole database is then read again after another program's commit.
    bool m_conRegistroCambios = false;
    bool m_usarRegistroCambios = true;
    std::optional<qint64> m_cambiosLeidos;
    static std::optional<qint64> finRegistroCambios();
    bool tomarCambiosDeOtros();
    // What the list reads once of the whole database (the articles with sale rows, the recipes'
    // inputs, the parents with variants) holds while a stretch runs: nobody else writes during it,
    // and its start read them again if anybody did before. Statement by statement (a server's road,
    // or a database that opens no transaction) nothing tells the run that another program
    // committed: those reads are asked row by row there, or read again within a bound.
    bool lecturasDeListaVigentes() const { return m_lote.abierto; }
    std::optional<QSet<QString>> m_padresConVariantes;
    QElapsedTimer m_padresLeidos;         // since the parents with variants were read
    qint64 m_duracionLecturaPadresMs = 0; // how long that read took
    bool leerPadresConVariantes();
    std::optional<qint64> m_vigenciaVariantesMs;
    // Codes of a recipe column as codes compare, read once per list when the roll-up is on: the
    // inputs of composites that follow their inputs' costs (esInsumo).
    struct CodigosReceta {
        bool todos = false; // a code no key can stand for, or the read failed: every code may be one
        QSet<QString> claves;
        bool puedeSer(const QString& codigo) const;
    };
    std::optional<CodigosReceta> m_insumos;
    // The inputs of composites the list in course changed, each once: their composites are rolled
    // up at the list's end (recalcularCompuestosDeLista).
    QStringList m_insumosCambiados;
    QSet<QString> m_claveInsumosCambiados;
    static CodigosReceta leerCodigosReceta(const QString& columna);
    // The articles that have sale price-list rows, as hashes of their codes (see
    // conFilasVenta): read once per list when the list is long enough to gain from it.
    struct FilasVenta {
        long consultas = 0;  // rows asked about before the codes were read
        bool leidas = false; // the codes were read
        bool todas = false;  // a code no hash can stand for: every row is updated
        // One bit per hash slot, set for the codes read, for the sale rows this list inserted after
        // the read, and for those another program's commit gave an article since (the record of
        // changes): a few megabytes whatever the number of sale rows.
        std::vector<std::uint64_t> bits;
        static constexpr std::size_t kBits = std::size_t{1} << 25;
        void poner(std::size_t clave);
        bool tiene(std::size_t clave) const;
        static std::size_t ranura(std::size_t clave);
    };
    FilasVenta m_filasVenta;
    // The articles of the rows waiting to run, looked up together by the key their statements name
    // (anticiparArticulos). A row takes its article from here only while nothing written since
    // could have changed the answer, by the run itself or by another writer (a second run of the
    // list, on this computer or another): each stretch reads the answer again when another
    // connection has committed since it was read. Any other row asks the database itself.
    static constexpr std::size_t kFilasAnticipadas = 256;
    AnticipoArticulos m_anticipo;
    // A batch's look-up asked between stretches: read when the next stretch begins, since another
    // writer may commit before it (and the answers would then be read twice).
    std::optional<AnticipoArticulos::Pedido> m_pedidoAnticipo;
    bool m_usarAnticipo = true;
    void anticiparArticulos(const QStringList& columnas, const std::vector<std::vector<QVariant>>& filas);
    bool articuloAnticipado(Fila& f, const std::vector<CondicionArticulo>& condiciones);
    void anotarArticuloEscrito(const Fila& f);
    QString codigoProvCelda(const QString& crudo) const;
    long m_filasVentaPorFila = 2000;
    int m_filasPorPagina = 5000;
    bool conFilasVenta(const QString& idArticulo);
    void anotarFilaVenta(const QString& idArticulo);

    bool guardarPanel(const PedidoSincronizacion& pedido);
    void guardarPanelPendiente();
    bool prepararListaDefault(const PedidoSincronizacion& pedido, const QString& archivo, const QString& odbc,
                              QStringList& sets);
    void preProcesar();
    void ejecutarLista(ResultadoLista& resultado, bool& cancelada);
    // Lets the window's events in, with the list and the rows read so far on the banner.
    void atenderVentana();
    // The source's load, as its progress: lets the window's events in now and then, with how far it
    // got on the banner; false (stop the load) once the operator pressed Cancelar.
    bool atenderCarga(std::int64_t hechos, std::int64_t total);
    // The operator gave up a wait of the list for `que`: it stops as cancelled, told in its report.
    void cancelarEspera(const QString& que);
    // Whether a cancel was asked (the banner's "Cancelar" or the window's) since the last row;
    // true once, when the run takes it.
    bool cancelacionPedida();
    void procesarFila(const QStringList& columnas, const std::vector<QVariant>& celdas);
    void pasosFila(Fila& f, const QStringList& columnas, const std::vector<QVariant>& celdas);
    void abrirTransaccionFila();
    void cerrarTransaccionFila();
    void recalcularCompuestosDeLista();
    void terminarFilaEnLote();
    void fallaBase(const QString& causa);
    void abrirRecepcion();
    // A line of the list's report, counted as an error. A line of the row in course that has no
    // description to show names the row otherwise (nombreFila).
    void reportar(const QString& idArticulo, const QString& descripcion, const QString& error);
    // What the run noticed about the list in course (ResultadoLista::avisos).
    AvisosLista m_avisos;
    // The row in course among those the list's source gave (1 the first), and its number in its
    // file where one row of the file stands behind it (0 where none does: a group, a union, a join).
    long m_numeroFila = 0;
    std::int64_t m_numeroFilaArchivo = 0;
    // The row without its description: its code as its file wrote it, else its row in the file.
    QString nombreFila(const Fila& f) const;
    // The message of a list's source that cannot be read.
    void avisarOrigenIlegible(const QString& lista, const QString& error) const;
    void mostrarReporte(const QString& ruta);
    int mensaje(const QString& texto, int estilo, const QString& titulo) const;
    QString politicaLista() const;

    // Row steps.
    void leerCampos(Fila& f, const QStringList& columnas, const std::vector<QVariant>& celdas);
    bool prepararFila(Fila& f);
    bool buscarArticulo(Fila& f);
    void factorUnidad(Fila& f);
    void altaArticulo(Fila& f);
    bool actualizacionCompleta(Fila& f);
    void actualizarPrecio(Fila& f);
    void preciosVenta(Fila& f);
    void colaFila(Fila& f);
    bool esInsumo(const QString& idArticulo);
    // `conCompra`: the sale rows' statement is held back for the purchase row's, which follows it
    // with nothing in between (ventasConCompra).
    void GrabarHistorialPrecioProv(const QString& tipo, const QString& idArticulo, Money precioProv,
                                   Money precioProvAnt, bool soloGuardado, bool conCompra = false);
    void precioProvListasVenta(const QString& idArticulo, Money precioProv, bool soloGuardado);
    void grabarHistorialPendiente();
    bool grabarSnapshotsPendientes(bool alConfirmar = false);
    // `cambia`: the row's write surely changes the article (its supplier price), so its copy is
    // kept whatever the stretch's commit finds.
    bool copiarPrecios(const QString& idArticulo, QString& error, bool soloGuardado = false,
                       bool cambia = false);
    // The reception's versions, opened with each stretch and closed before its commit (see
    // pricing::AbrirVersionesRecepcion): false when they could not be (the stretch is undone).
    bool abrirVersionesTramo();
    bool cerrarVersionesTramo();
    void asegurarVersiones();
    // The row's article's price-list rows and drafts lie all under its code as stored (the look-up
    // of its batch asked, and the stretch it was checked in still runs): its statements name that
    // code alone. soloListaGuardada: the list's code too.
    bool soloCodigoGuardado(const Fila& f) const;
    bool soloListaGuardada(const Fila& f) const;
    void anotarFilaCreada(const QString& idArticulo, const QString& idLista, const QString& tipo);
    bool copiarVariantes(Fila& f);
    QString nuevoCodigoArticulo();
    // The server's date and time: read once per run, then carried on by the local clock.
    QDateTime fechaServidor() const;
    // The server's moment in whole seconds, as the row statements write it: worked out once a
    // second, not for every statement.
    QDateTime momentoServidor() const;
    mutable qint64 m_segundoMomento = -1;
    mutable QDateTime m_momento;
    QStringList m_columnasLeidas;            // the source's target names, as the row loop gives them
    QStringList m_nombresColumnas;           // the same trimmed and in capitals
    static QString textoFila(const Fila& f); // the cells read, each after a comma
    bool costoCompraDirecto(Fila& f);
    bool costoCompraDirectoPosible(const Fila& f) const;
    bool ventasConCompra(const Fila& f) const;
    // A changed supplier price of an article with sale price-list rows, waiting for the purchase
    // row's statement so that one statement writes both (costoCompraDirecto). Never left past the
    // row that held it back.
    struct VentasAplazadas {
        QString idArticulo;
        Money precioProv;
    };
    std::optional<VentasAplazadas> m_ventasAplazadas;
    void ventasAplazadasSolas();
    std::vector<std::pair<int, int>> m_destinosColumnas; // what each feeds (leerCampos), with its number
    Money m_descuento; // the list's discount, a percentage read when the list starts
    // The decimal marks of the columns of the row in course (SourceDatabase::rowDecimalMarks), and
    // the one of its column `i`.
    const std::vector<QChar>* m_marcasFila = nullptr;
    QChar marcaColumna(int i) const;
    // The same row's notes of columns read with a mark other than their source's usual one
    // (SourceDatabase::rowMarkNotes), each said once a list where an amount is read from such a
    // column; and the texts the file wrote for its cells typed as numbers (rowWrittenText).
    const std::vector<QString>* m_notasFila = nullptr;
    const std::vector<QString>* m_escritosFila = nullptr;
    QSet<QString> m_marcasAvisadas;
    void avisarMarcaColumna(int i);
    QString escritoColumna(int i) const;
    // A code read from the row's column `columna` (`campo` 0 own code, 1 supplier's code, 2 bar
    // code): when an earlier row of the list wrote it otherwise, the row is rejected naming both.
    void codigoEscrito(Fila& f, int columna, int campo, const QString& nombre, const QString& codigo);
    // After the row's code found no article: the one an earlier version stored under the form it
    // wrote such a code in ("1e+16"), taken when that form stands for the code exactly; else the
    // row is rejected naming both (false).
    bool articuloCodigoExponente(Fila& f);
    // The list's own code, supplier's code and bar code read from cells typed as numbers.
    std::array<CodigosEscritos, 3> m_codigosEscritos;
    // Reference codes and family policies of the list in course (ElCodigo, DatosTabla), by table
    // and value.
    QString codigoReferencia(const QString& tabla, const QString& valor);
    QString politicaFamilia(const QString& idFamilia);
    void codigosDeLaLista();
    QString m_listaCodigos;
    QHash<QString, QString> m_codigosLista;
    std::optional<SentenciasAlta> m_sentenciasAlta; // the new-article texts of the list in course
    bool tieneVariantes(const QString& idArticulo);
};

} // namespace corvina::sync
