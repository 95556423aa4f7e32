#pragma once
// The program's only top-level window: the list of lists and the panel of the selected list, the
// list editor with its source, mapping grid and statement tabs, the global options and the
// special operations. A thin view: the rules live in the models of sync/window.

#include "importassistant/ServiciosAsistente.h"
#include "sync/window/RegistroLista.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QLineEdit;
class QListWidget;
class QGroupBox;
class QPlainTextEdit;

namespace corvina {
class VozuDiv;
}

namespace corvina::sources {
class SourceDatabase;
}

namespace corvina::importassistant {
class FrmAsistenteImportarPrecios;
}

namespace corvina::sync {

class Sincronizacion;
struct ResultadoSincronizacion;

class FrmSincronizar : public QMainWindow, public importassistant::VentanaPrincipalAsistente {
    Q_OBJECT
public:
    explicit FrmSincronizar(QWidget* parent = nullptr);
    ~FrmSincronizar() override;

    // Start-up once the main connection is open and the user signed in: the unattended flag,
    // the database repairs, "Lista Default", the first filling of the window.
    void Form_Load(const QString& parametroAdicional = QString());
    // Shut-down: the controls' values are stored for the user, then `alDescargar` (the session's
    // end, installed by start-up) runs.
    void Form_Unload();
    std::function<void()> alDescargar;
    // Shows a statement's rows in the data-sheet window, modally, keyed by `clave` (the history
    // buttons). Replaceable: a test records the statement instead of waiting on the window.
    std::function<void(const QString& sql, const QString& clave)> abrirPlanilla;

    // --- Commands ---------------------------------------------------------------------------
    // The side bar's commands by key ("NUEVO", "GRABAR", ...), as the keys and the toolbar give them.
    void VozuDiv1_Click(const QString& clave);
    // The function keys: Esc, F2 to F6 and F10 through the side bar's items; false when unused.
    bool KeyAnalisis(int tecla);
    void TBarTareas_ButtonClick(const QString& clave);
    void HabilitarEdicion(bool editar);
    void cmdConsultar();
    void cmdCons_Click();

    // --- List of lists and panel ------------------------------------------------------------
    void CargarLst();
    void asignarDatosLista(QString& lista);
    void CargarHojasLista(const QString& hojaDef);
    void lblAbrir_Click();
    void lblCambiarDirectorio_Click();
    void LvwDiario_ItemClick(QTreeWidgetItem* item);
    void BorrarListaProv(const QString& cual);
    // "&Sincronizar": runs the ticked lists in the view's order; the counters are shown after.
    void CmdIniciar_Click();
    // A run's counters under the list of lists, where the list a cancel stopped stands, and what the
    // run noticed about the lists' files. `esperaCancelada`: what the run waited for when a cancel
    // ended it before any list ("la base de datos, bloqueada por otra conexion").
    void mostrarResultado(const ResultadoSincronizacion& r, const QString& esperaCancelada = QString());
    // The ticked lists, in the view's order.
    QStringList listasMarcadas() const;

    // --- Editor -----------------------------------------------------------------------------
    // Resets the editor to browsing; `recargarListas` also reloads the list of lists (no ticks).
    void InicializarFormulario(bool recargarListas = true);
    QString textoCampo(int indice) const;
    void fijarCampo(int indice, const QString& texto);
    QWidget* campo(int indice) const { return txtFields[static_cast<std::size_t>(indice)]; }
    // The list record the editor shows (and the run loads lists through).
    RegistroLista& registro() { return m_registro; }
    // The editor's boxes into the record and back.
    void vistaAModelo();
    void modeloAVista();
    // A box validated as Enter validates it; the focus moves on.
    void txtFields_KeyDown(int indice);
    // The discount box read as a percentage and shown with two decimals; false, with a message,
    // when its text is not a number.
    bool TxtDescuento_LostFocus();

    // --- Source, preview, mapping grid and statement ------------------------------------------
    bool ConectarProveedor(bool probando);
    void CmdProbarConexion_Click();
    void CmdCambiarODBC_Click();
    void CmdBuscar_Click();
    // The pre-process script of the list: choose it (scripts folder only), open it, try it.
    void CmdBuscarScript_Click();
    void CmdEditarScript_Click();
    void CmdProcesarScript_Click();
    // "Tarea Programada": the list in the editor becomes a task of the family's task runner.
    void CmdProgramar_Click();
    void cmbTabla_Click();
    void CmdProbarLectura_Click();
    void InicializaGridCampos();
    void CmdCampos_Click();
    void abrirEditorCelda(const QString& inicial = QString());
    // Writes the cell editor's text back (unless `escribir` is false) and hides it; false, with a
    // message and the cell unchanged, when it names a field the source does not have.
    bool cerrarEditorCelda(bool escribir);
    // The source's field names for the mapping's check, read when nobody has read them yet;
    // empty when the source cannot be reached.
    const QStringList& camposOrigenParaVerificar();
    void CmdGenerarSQL_Click();
    void cmdProbar_Click();
    QString probarSentenciaArchivo; // the last statement test's text file

    // --- Special operations: price receptions and family margins -----------------------------
    // The 100 newest price receptions into LstImportacion (each time the tab comes to the front).
    void CargarControl();
    // The price changes of the selected reception in the data-sheet window.
    void CmdDetalle_Click();
    // Undoes the selected reception, after the typed word and with the user's task right.
    void CmdAnular_Click();
    // Chooses a family-margin workbook and imports it.
    void CmdBuscarExcel_Click();
    void ProcesaExcelFamilias(const QString& ElNombre);
    // The current family margins as a workbook, opened for review.
    void CmdGeneraFlia_Click();

    bool mSilencioso = false;
    bool mCancelar = false;
    bool mSinMensajesOrigen = false;

    // --- Price-import assistant ---------------------------------------------------------------
    // "Asistente de importacion": opens the assistant for the one ticked list (or none) and runs
    // the list it hands back once it has closed.
    void cmdAsistenteImportar_Click();
    // The menu command "Asistente": the same as the button.
    void MnuAsistente_Click();
    QAction* MnuAsistente = nullptr;
    void AsignarDatosListaSilencioso(const QString& nombreLista) override;
    void PrepararSincronizacionAsistente(const QString& nombreLista, const QString& Conexion,
                                         const QString& Sentencia) override;
    // The assistant's modal show. Replaceable: a test drives the assistant instead of waiting.
    std::function<void(importassistant::FrmAsistenteImportarPrecios& asistente)> mostrarAsistente;
    QString mListaAsistente, mConexionAsistente, mSentenciaAsistente;
    bool mUsarAsistente = false;
    bool mOmitirPreProceso = false;
    bool mSinVerificarOrigen = false;

    // --- Controls, with the names the program has always given them ---------------------------
    QTabWidget* SSTab1 = nullptr;
    QTabWidget* SSTab2 = nullptr;
    QTreeWidget* LvwDiario = nullptr;
    QListWidget* LstImportacion = nullptr;
    QPushButton* CmdDetalle = nullptr;
    QPushButton* CmdAnular = nullptr;
    QGroupBox* FrmFamilia = nullptr;
    QLineEdit* TxtFamilia = nullptr;
    QPushButton* CmdBuscarExcel = nullptr;
    QPushButton* CmdGeneraFlia = nullptr;
    QLabel* LBLMENSAJECFG = nullptr;
    QToolBar* TBarTareas = nullptr;
    VozuDiv* VozuDiv1 = nullptr;
    QCheckBox* ChkTodo = nullptr;
    QLabel* lblDetalle = nullptr;
    QLabel* lblContadores = nullptr;
    QLabel* lblAvisos = nullptr;
    QWidget* panelLista = nullptr;
    QLabel* lblTitulo = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblDirectorio = nullptr;
    QLabel* lblCambiarDirectorio = nullptr;
    QLabel* lblAbrir = nullptr;
    QLabel* lblMensaje = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* cmbHojas = nullptr;
    QLabel* lblProveedor = nullptr;
    QPushButton* cmdCons = nullptr;
    QLabel* Label13 = nullptr;
    QCheckBox* chkUpdates = nullptr;
    QCheckBox* chkAltas = nullptr;
    QLabel* lblDatos = nullptr;
    QPushButton* CmdIniciar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QPushButton* cmdAsistenteImportar = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    std::array<QWidget*, 16> txtFields{};
    std::array<QLineEdit*, 3> txtFieldsProv{};
    QLineEdit* TxtDescuento = nullptr;
    QComboBox* cmbTabla = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    QTableWidget* MSFlexGrid2 = nullptr;
    QLineEdit* txtEdit = nullptr;
    QCheckBox* ChkSoloAltas = nullptr;
    QCheckBox* ChkSoloUpdate = nullptr;
    QCheckBox* ChkListaCompras = nullptr;
    QCheckBox* ChkListaVentas = nullptr;
    QCheckBox* ChkHDR = nullptr;
    std::array<QCheckBox*, 4> ChkClave{};
    QCheckBox* ChkNombreAutomatico = nullptr;
    QCheckBox* ChkSinUnidad = nullptr;
    QCheckBox* ChkUnaPorHoja = nullptr;
    QCheckBox* ChkBloquerTodasLasAltas = nullptr;
    QCheckBox* ChkActualizarInsumos = nullptr;
    QPushButton* CmdProbarConexion = nullptr;
    QPushButton* CmdCambiarODBC = nullptr;
    QPushButton* CmdProbarLectura = nullptr;
    QPushButton* CmdCampos = nullptr;
    QPushButton* CmdGenerarSQL = nullptr;
    QPushButton* cmdProbar = nullptr;
    QPushButton* CmdBuscar = nullptr;
    QPushButton* CmdBuscarScript = nullptr;
    QPushButton* CmdEditarScript = nullptr;
    QPushButton* CmdProcesarScript = nullptr;
    QPushButton* CmdProgramar = nullptr;

    // Switches a side bar item by its button name ("Nuevo", "ProcesarIA", "Consulta"...).
    void HabilitarBoton(const char* boton, bool valor);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    QWidget* crearPestanaListas();
    QWidget* crearPanelLista();
    QWidget* crearPestanaEditor();
    QWidget* crearPestanaGeneral();
    QWidget* crearPestanaEspeciales();
    void crearBarraComandos();
    void crearTeclas();
    void conectarEditor();
    bool filtrarTeclas(QObject* objeto, QEvent* evento);
    void SSTab1_Click(int anterior);
    void mostrarPanel(bool visible);
    void mostrarMensajeArchivo(bool existe);
    void verHistorial(bool deLaLista, const QString& lista);
    QString listaSeleccionada() const;
    void SincronizarAhoraAsistente();
    importassistant::FrmAsistenteImportarPrecios* m_asistente = nullptr; // created on first use

    QWidget* mControlActivo = nullptr;
    int mIndiceActivo = -1;
    int m_pestanaAnterior = 0;
    RegistroLista m_registro;
    Sincronizacion* m_corrida = nullptr; // while a run goes on
    // A run or an undo works; a close asked for meanwhile stopped it and is done once it has ended.
    bool m_trabajando = false;
    bool m_cerrarAlTerminar = false;
    void trabajoTerminado();
    std::unique_ptr<sources::SourceDatabase> mCnnOrigen;
    bool m_sincronizando = false; // model and view being copied: no handler runs
    bool m_descargada = false;
    QStringList m_camposOrigen; // the source's field names the pick list holds (none read yet)
    int m_filaEditor = -1;      // the mapping row the cell editor was opened on
};

} // namespace corvina::sync
