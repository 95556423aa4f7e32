#pragma once
// The price-import assistant's window: the main panel (list, supplier, attached file, the review
// grid with its filters, the article panel, the status line and the commands) and the wizard
// overlay laid over it when the window opens (attach, prepare, review). A thin view over
// AsistenteImportarPrecios; positions follow the design in twips (15 to a pixel).

#include "importassistant/AsistenteImportarPrecios.h"
#include "importassistant/PanelArticulo.h"

#include <QDialog>
#include <QHash>
#include <QPoint>
#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace corvina::importassistant {

class FrmAsistenteImportarPrecios : public QDialog {
    Q_OBJECT
public:
    explicit FrmAsistenteImportarPrecios(QWidget* parent = nullptr);

    // The opening, before the modal show: the window's controls start afresh.
    void InicializarDesdeLista(const QString& nombreLista, const QString& cuentaProveedor,
                               bool soloModificaciones, const QString& proveedoresAsociados);
    AsistenteImportarPrecios& modelo() { return m; }
    PanelArticulo& panel() { return mPanel; }

    // --- Commands ------------------------------------------------------------------------------
    void cmdAdjuntar_Click();
    void cmdProcesar_Click();
    void cmdSincronizarAhora_Click();
    void cmdBuscarProveedor_Click();
    void cmdAsistenteAdjuntar_Click();
    void cmdAsistenteAtras_Click();
    void cmdAsistenteContinuar_Click();
    void cmdAsistenteCambiarProveedor_Click();
    void cmdAsistenteCerrar_Click();
    void AplicarFiltro();
    void cmdBuscarCandidatos_Click();
    void cmdElegirArticulo_Click();
    void grdPrecios_DblClick(int fila, int columna);

    // --- Current row ----------------------------------------------------------------------------
    // Shows a grid row in the article panel (a hidden row only with `forzar`) and moves the
    // highlight to the row the panel shows.
    void MostrarFilaEnPanel(int fila, bool forzar);
    void ResaltarFilaActual(int fila);
    void tmrArtPanel_Timer();
    int mFilaPanel = 0;     // the row the panel shows; 0 when none
    int mFilaResaltada = 0; // the row that carries the highlight
    QTimer* tmrArtPanel = nullptr;

    // --- Article panel ---------------------------------------------------------------------------
    std::array<QLineEdit*, 18> txtArt{};
    std::array<QCheckBox*, 2> chkArt{};
    QLabel* lblArtFila = nullptr;
    QLabel* lblArtUltCosto = nullptr;
    QLabel* lblArtPrecioVenta = nullptr;
    std::array<QLabel*, 3> lblArtPrecio{};
    QPushButton* cmdArtAlta = nullptr;
    QPushButton* cmdArtAltaTodo = nullptr;
    QPushButton* cmdArtModificar = nullptr;
    QPushButton* cmdArtAsociar = nullptr;
    QPushButton* cmdArtAsociarTodo = nullptr;
    QPushButton* cmdArtCodBarra = nullptr;
    QWidget* panelCampos = nullptr;
    // The F2 action.
    void AccionRapidaArticulo();

    // --- Controls ------------------------------------------------------------------------------
    QLabel* lblLista = nullptr;
    QLineEdit* txtLista = nullptr;
    QLabel* lblProveedor = nullptr;
    QLineEdit* txtProveedor = nullptr;
    QPushButton* cmdBuscarProveedor = nullptr;
    QLabel* lblProveedorDetectado = nullptr;
    QLabel* lblArchivo = nullptr;
    QLineEdit* txtArchivo = nullptr;
    QPushButton* cmdAdjuntar = nullptr;
    // The heading read as the price, where the reading goes by headings and more than one could be.
    QLabel* lblColumnaPrecio = nullptr;
    QComboBox* cmbColumnaPrecio = nullptr;
    QPushButton* cmdProcesar = nullptr;
    QGroupBox* fraFiltros = nullptr;
    std::array<QRadioButton*, 4> optFiltro{};
    QLineEdit* txtFiltro = nullptr;
    QCheckBox* chkSoloSeleccionados = nullptr;
    QPushButton* cmdSeleccionarVisibles = nullptr;
    QPushButton* cmdQuitarSeleccion = nullptr;
    QPushButton* cmdAltaNuevos = nullptr;
    QTableWidget* grdPrecios = nullptr;
    QGroupBox* fraArticulo = nullptr;
    QListWidget* lstArtListas = nullptr;
    QLabel* lblArtListas = nullptr;
    QLabel* lblEstado = nullptr;
    QCheckBox* chkBloquearAltas = nullptr;
    QPushButton* cmdBuscarCandidatos = nullptr;
    QPushButton* cmdElegirArticulo = nullptr;
    QPushButton* cmdConfirmar = nullptr;
    QPushButton* cmdSincronizarAhora = nullptr;
    QPushButton* cmdCerrar = nullptr;

    QFrame* fraAsistente = nullptr;
    QPushButton* cmdAsistenteCerrar = nullptr;
    QLabel* lblAsistenteTitulo = nullptr;
    QLabel* lblAsistenteDetalle = nullptr;
    QLineEdit* txtArchivoAsistente = nullptr;
    QPushButton* cmdAsistenteAdjuntar = nullptr;
    QLabel* lblAsistenteProveedor = nullptr;
    QLabel* lblAsistentePrecio = nullptr;
    QComboBox* cmbAsistentePrecio = nullptr;
    QPushButton* cmdAsistenteCambiarProveedor = nullptr;
    QPushButton* cmdAsistenteAtras = nullptr;
    QPushButton* cmdAsistenteContinuar = nullptr;
    std::array<QLabel*, 3> lblPaso{};

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Form_Load();
    void Form_Resize();
    void UbicarAsistente();
    // Step 2's summary takes the lines its text needs and the price column's choice its row;
    // what stands below them in the design moves down by as much.
    void ajustarPaso2();
    void MostrarPaso();
    // The headings that could be the price into a choice box, the one read selected.
    void llenarPrecios(QComboBox* caja);
    // Takes the review form's controls out of the focus chain while the step screen covers them,
    // gives them back when it goes, and puts the focus on the first control the user sees.
    void focoSegunAsistente();
    // The model's status into its line, laid out anew when it no longer fits, or fits again,
    // beside the buttons.
    void ponerEstado();
    int m_anchoEstadoJuntoBotones = 0;
    bool m_estadoEnLineaPropia = false;
    // Widens the grid's columns to their headers and texts (see the definition).
    void AjustarColumnas();
    void vistaDesdeModelo();
    void refrescarGrilla();
    void ResolverProveedor();

    AsistenteImportarPrecios m;
    QHash<QString, QPoint> mPosicionesAsistente; // offsets from the overlay's centre, in twips
    QSize m_tamanoDisenoAsistente;
    bool m_cargando = false;
    bool mResaltando = false;
    PanelArticulo mPanel{m};
    bool m_mostrandoPanel = false;
    void crearPanelArticulo();
    // The panel's boxes to the model before a command, and back after it.
    void vistaAPanel();
    void panelAVista();
    // Runs a panel command with the boxes in the model, then shows the result.
    void comandoPanel(const std::function<void()>& comando);
    void pintarFila(int fila);
};

} // namespace corvina::importassistant
