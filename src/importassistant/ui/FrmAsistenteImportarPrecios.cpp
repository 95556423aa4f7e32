/*
 * Shows the price import assistant and hands the user's actions to the model m and the article
 * panel mPanel, which hold the data. Handlers follow one cycle: copy the boxes into the model,
 * call it, then repaint with vistaDesdeModelo and refrescarGrilla. The step screen fraAsistente
 * covers the review form until step 2 succeeds or the user closes it. Rows count from 1 in the
 * model and the panel but from 0 in the table widget, hence the +1 and -1 at each crossing. The
 * flags m_cargando, m_mostrandoPanel and mResaltando keep repainting from being taken for user
 * input.
 */
#include "importassistant/ui/FrmAsistenteImportarPrecios.h"

#include "common/ui/Tema.h"
#include "data/CodigoDisposiciones.h"
#include "importassistant/ValorPrecio.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace corvina::importassistant {

namespace {

// The design is in twips; the screen has 15 of them to a pixel.
constexpr int kTwips = 15;

// Rounds to the nearest pixel: 14820 twips give 988 and 255 give 17.
int px(int twips)
{
    return qRound(twips / double(kTwips));
}

// Exact, so a pixel position turned into twips and back through px is unchanged.
int tw(int pixeles)
{
    return pixeles * kTwips;
}

// A caption never gets cut: a control whose text needs more than the design's width takes it.
void ubicar(QWidget* w, int izquierda, int arriba, int ancho, int alto)
{
    // The caption's own width can only enlarge the design's. Wrapping labels are left out, because
    // they answer a long text with more lines, not more width.
    int pixeles = px(ancho);
    const bool conTexto = qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
                          qobject_cast<QRadioButton*>(w) ||
                          (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->wordWrap());
    if (conTexto)
        pixeles = std::max(pixeles, w->sizeHint().width());
    w->setGeometry(px(izquierda), px(arriba), pixeles, px(alto));
}

// Twips of a control's edges and size.
int Left(const QWidget* w)
{
    // Left, Top and Width read back in twips what was placed in pixels, so that UbicarAsistente
    // can calculate in the design's unit.
    return tw(w->x());
}
int Top(const QWidget* w)
{
    return tw(w->y());
}
int Width(const QWidget* w)
{
    return tw(w->width());
}
// The parent owns the new control, so nothing here deletes it. The object name matters beyond
// lookup: UbicarAsistente keys positions by it, so two children of fraAsistente with the same name
// would end up in the same place. The text is used only by the four types named below and ignored
// for the rest.
template <typename T> T* control(QWidget* padre, const char* nombre, const QString& texto = QString())
{
    T* w = new T(padre);
    w->setObjectName(QLatin1String(nombre));
    if constexpr (std::is_same_v<T, QLabel> || std::is_same_v<T, QPushButton> ||
                  std::is_same_v<T, QCheckBox> || std::is_same_v<T, QRadioButton>)
        w->setText(texto);
    return w;
}

const QString kTitulo = QStringLiteral("Asistente de importacion");

} // namespace

// Creates the controls at their design positions, connects them, and loads the form last, because
// Form_Load touches nearly all of them. The positions given here for the review form are
// provisional, as Form_Resize lays it out again from the controls' own sizes; those of the step
// screen stay the base of its layout.
FrmAsistenteImportarPrecios::FrmAsistenteImportarPrecios(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAsistenteImportarPrecios"));
    setWindowTitle(QStringLiteral("Asistente de importacion de precios"));
    setModal(true);
    resize(px(14820), px(7770));

    lblLista = control<QLabel>(this, "lblLista", QStringLiteral("Configuracion"));
    ubicar(lblLista, 240, 300, 1095, 255);
    txtLista = control<QLineEdit>(this, "txtLista");
    ubicar(txtLista, 1440, 240, 6255, 315);
    lblProveedor = control<QLabel>(this, "lblProveedor", QStringLiteral("Proveedor"));
    ubicar(lblProveedor, 8040, 300, 1455, 255);
    txtProveedor = control<QLineEdit>(this, "txtProveedor");
    ubicar(txtProveedor, 9600, 240, 3975, 315);
    // Lets eventFilter see F5, Enter and the loss of focus in this box.
    txtProveedor->installEventFilter(this);
    cmdBuscarProveedor = control<QPushButton>(this, "cmdBuscarProveedor", QStringLiteral("..."));
    cmdBuscarProveedor->setToolTip(QStringLiteral("Consultar proveedores [F5]"));
    ubicar(cmdBuscarProveedor, 13680, 240, 735, 315);
    lblProveedorDetectado = control<QLabel>(this, "lblProveedorDetectado",
                                            QStringLiteral("El proveedor se detectara al leer el archivo."));
    ubicar(lblProveedorDetectado, 9600, 0, 4815, 255);
    lblArchivo = control<QLabel>(this, "lblArchivo", QStringLiteral("Archivo"));
    ubicar(lblArchivo, 240, 780, 1095, 255);
    txtArchivo = control<QLineEdit>(this, "txtArchivo");
    ubicar(txtArchivo, 1440, 720, 6255, 375);
    cmdAdjuntar = control<QPushButton>(this, "cmdAdjuntar", QStringLiteral("Adjuntar Excel o CSV..."));
    ubicar(cmdAdjuntar, 7800, 720, 2175, 375);
    lblColumnaPrecio = control<QLabel>(this, "lblColumnaPrecio", QStringLiteral("Precio:"));
    cmbColumnaPrecio = control<QComboBox>(this, "cmbColumnaPrecio");
    cmbColumnaPrecio->setToolTip(QStringLiteral(
        "Columna del archivo que se lee como precio; vuelva a procesar despues de cambiarla."));
    lblColumnaPrecio->setBuddy(cmbColumnaPrecio);
    // Label and box stay hidden until vistaDesdeModelo finds that the model offers a choice of
    // price column.
    lblColumnaPrecio->hide();
    cmbColumnaPrecio->hide();
    cmdProcesar = control<QPushButton>(this, "cmdProcesar", QStringLiteral("Procesar y comparar"));
    ubicar(cmdProcesar, 10200, 720, 1815, 375);

    fraFiltros = control<QGroupBox>(this, "fraFiltros");
    fraFiltros->setTitle(QStringLiteral("Buscar y filtrar"));
    ubicar(fraFiltros, 240, 1200, 14295, 855);
    // The order is part of the contract with the model: the index of the checked button becomes
    // m.filtroVista.
    const char* opciones[] = {"Todos", "Existentes", "Nuevos", "Revisar"};
    for (int i = 0; i < 4; ++i) {
        optFiltro[static_cast<std::size_t>(i)] =
            control<QRadioButton>(fraFiltros, "optFiltro", QString::fromLatin1(opciones[i]));
        ubicar(optFiltro[static_cast<std::size_t>(i)], 120 + i * 1450, 360, 1400, 315);
    }
    txtFiltro = control<QLineEdit>(fraFiltros, "txtFiltro");
    ubicar(txtFiltro, 6000, 330, 1800, 315);
    chkSoloSeleccionados =
        control<QCheckBox>(fraFiltros, "chkSoloSeleccionados", QStringLiteral("Solo seleccionados"));
    ubicar(chkSoloSeleccionados, 7920, 360, 1900, 315);
    cmdSeleccionarVisibles =
        control<QPushButton>(fraFiltros, "cmdSeleccionarVisibles", QStringLiteral("Seleccionar visibles"));
    ubicar(cmdSeleccionarVisibles, 10440, 300, 1200, 375);
    cmdQuitarSeleccion =
        control<QPushButton>(fraFiltros, "cmdQuitarSeleccion", QStringLiteral("Quitar seleccion"));
    ubicar(cmdQuitarSeleccion, 11700, 300, 1200, 375);
    cmdAltaNuevos =
        control<QPushButton>(fraFiltros, "cmdAltaNuevos", QStringLiteral("Marcar alta de nuevos"));
    ubicar(cmdAltaNuevos, 12960, 300, 1200, 375);

    grdPrecios = control<QTableWidget>(this, "grdPrecios");
    ubicar(grdPrecios, 240, 2160, 14295, 4695);
    grdPrecios->setColumnCount(GrillaPrecios::kColumnas);
    grdPrecios->setHorizontalHeaderLabels(GrillaPrecios::Titulos());
    grdPrecios->verticalHeader()->setVisible(false);
    // Cells are not edited in place; changes go through double click, Enter and the panel, so that
    // the model makes them.
    grdPrecios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPrecios->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPrecios->setWordWrap(false);
    grdPrecios->installEventFilter(this);
    grdPrecios->verticalHeader()->setDefaultSectionSize(QFontMetrics(grdPrecios->font()).height() + 6);
    // A design width of 0 marks a column that exists for the data but is not shown.
    for (int c = 0; c < GrillaPrecios::kColumnas; ++c)
        grdPrecios->setColumnHidden(c, GrillaPrecios::Anchos()[static_cast<std::size_t>(c)] == 0);
    AjustarColumnas();

    fraArticulo = control<QGroupBox>(this, "fraArticulo");
    fraArticulo->setTitle(QStringLiteral("Articulo de la fila seleccionada"));
    ubicar(fraArticulo, 240, 4200, 14295, 3540);
    lblArtListas = control<QLabel>(fraArticulo, "lblArtListas", QStringLiteral("Listas del articulo"));
    // The caption names the double click: two lines rather than a cut text.
    lblArtListas->setWordWrap(true);
    ubicar(lblArtListas, 10200, 200, 3975, 480);
    lstArtListas = control<QListWidget>(fraArticulo, "lstArtListas");
    ubicar(lstArtListas, 10200, 700, 3975, 2720);
    // Needs fraArticulo and lstArtListas to exist already, since it parents its fields to the
    // first and connects the double click of the second.
    crearPanelArticulo();
    tmrArtPanel = new QTimer(this);
    tmrArtPanel->setObjectName(QStringLiteral("tmrArtPanel"));
    // Each change of the current cell restarts this wait, so running through rows loads the panel
    // once, 150 ms after the last move, rather than for every row passed.
    tmrArtPanel->setInterval(150);
    connect(tmrArtPanel, &QTimer::timeout, this, [this] { tmrArtPanel_Timer(); });

    lblEstado = control<QLabel>(this, "lblEstado", QStringLiteral("Seleccione un archivo para comenzar."));
    ubicar(lblEstado, 240, 7305, 8655, 255);
    chkBloquearAltas = control<QCheckBox>(this, "chkBloquearAltas", QStringLiteral("Bloquear altas"));
    chkBloquearAltas->setToolTip(
        QStringLiteral("Solo actualiza articulos existentes. Por defecto toma lo de la configuracion."));
    ubicar(chkBloquearAltas, 3480, 7260, 1695, 315);
    cmdBuscarCandidatos =
        control<QPushButton>(this, "cmdBuscarCandidatos", QStringLiteral("Buscar candidatos visibles"));
    ubicar(cmdBuscarCandidatos, 5400, 7200, 2175, 435);
    cmdElegirArticulo = control<QPushButton>(this, "cmdElegirArticulo", QStringLiteral("Elegir articulo..."));
    ubicar(cmdElegirArticulo, 7680, 7200, 1455, 435);
    cmdConfirmar = control<QPushButton>(this, "cmdConfirmar", QStringLiteral("Generar borrador"));
    ubicar(cmdConfirmar, 11160, 7200, 1935, 435);
    // This button shares its place with cmdSincronizarAhora; Form_Load hides it, so only the other
    // one shows.
    connect(cmdConfirmar, &QPushButton::clicked, this, [this] {
        m.GenerarBorradorManual();
        vistaDesdeModelo();
    });
    cmdSincronizarAhora = control<QPushButton>(this, "cmdSincronizarAhora", QStringLiteral("SINCRONIZAR"));
    cmdSincronizarAhora->setToolTip(QStringLiteral("Actualiza en el sistema los articulos marcados"));
    ubicar(cmdSincronizarAhora, 11160, 7200, 2175, 435);
    cmdCerrar = control<QPushButton>(this, "cmdCerrar", QStringLiteral("Cerrar"));
    ubicar(cmdCerrar, 13200, 7200, 1335, 435);

    fraAsistente = control<QFrame>(this, "fraAsistente");
    fraAsistente->setFrameShape(QFrame::Box);
    // Without its own background the review form would show through the step screen.
    fraAsistente->setAutoFillBackground(true);
    ubicar(fraAsistente, 1680, 960, 11415, 5655);
    cmdAsistenteCerrar =
        control<QPushButton>(fraAsistente, "cmdAsistenteCerrar", QStringLiteral("Cerrar asistente [X]"));
    ubicar(cmdAsistenteCerrar, 9360, 240, 1815, 375);
    lblAsistenteTitulo = control<QLabel>(fraAsistente, "lblAsistenteTitulo");
    QFont titulo = lblAsistenteTitulo->font();
    titulo.setPointSizeF(14.25);
    titulo.setBold(true);
    lblAsistenteTitulo->setFont(titulo);
    ubicar(lblAsistenteTitulo, 680, 720, 10055, 495);
    lblAsistenteDetalle = control<QLabel>(fraAsistente, "lblAsistenteDetalle");
    lblAsistenteDetalle->setWordWrap(true);
    ubicar(lblAsistenteDetalle, 1680, 1320, 8055, 495);
    txtArchivoAsistente = control<QLineEdit>(fraAsistente, "txtArchivoAsistente");
    ubicar(txtArchivoAsistente, 1560, 2160, 6855, 375);
    cmdAsistenteAdjuntar =
        control<QPushButton>(fraAsistente, "cmdAsistenteAdjuntar", QStringLiteral("Adjuntar archivo..."));
    ubicar(cmdAsistenteAdjuntar, 8520, 2160, 1695, 375);
    lblAsistenteProveedor = control<QLabel>(fraAsistente, "lblAsistenteProveedor");
    lblAsistenteProveedor->setWordWrap(true);
    ubicar(lblAsistenteProveedor, 1560, 2880, 8655, 735);
    lblAsistentePrecio =
        control<QLabel>(fraAsistente, "lblAsistentePrecio", QStringLiteral("Columna de precio:"));
    ubicar(lblAsistentePrecio, 1560, 3675, 1800, 315);
    cmbAsistentePrecio = control<QComboBox>(fraAsistente, "cmbAsistentePrecio");
    ubicar(cmbAsistentePrecio, 3480, 3660, 3500, 345);
    lblAsistentePrecio->setBuddy(cmbAsistentePrecio);
    lblAsistentePrecio->hide();
    cmbAsistentePrecio->hide();
    cmdAsistenteCambiarProveedor = control<QPushButton>(fraAsistente, "cmdAsistenteCambiarProveedor",
                                                        QStringLiteral("Ver / cambiar proveedor..."));
    ubicar(cmdAsistenteCambiarProveedor, 4680, 3720, 2295, 375);
    cmdAsistenteAtras = control<QPushButton>(fraAsistente, "cmdAsistenteAtras", QStringLiteral("Atras"));
    ubicar(cmdAsistenteAtras, 3240, 4320, 1455, 435);
    cmdAsistenteContinuar =
        control<QPushButton>(fraAsistente, "cmdAsistenteContinuar", QStringLiteral("Continuar"));
    ubicar(cmdAsistenteContinuar, 4800, 4320, 2055, 435);
    const char* pasos[] = {"1 - ADJUNTAR", "2 - PREPARAR", "3 - REVISAR"};
    const char* nombresPaso[] = {"lblPaso1", "lblPaso2", "lblPaso3"};
    for (int i = 0; i < 3; ++i) {
        lblPaso[static_cast<std::size_t>(i)] =
            control<QLabel>(fraAsistente, nombresPaso[i], QString::fromLatin1(pasos[i]));
        ubicar(lblPaso[static_cast<std::size_t>(i)], 2160 + i * 2400, 5100, 2175, 315);
    }
    // The size that the design positions refer to, saved before any layout stretches the frame;
    // UbicarAsistente measures the children from its centre.
    m_tamanoDisenoAsistente = fraAsistente->size();

    connect(cmdAdjuntar, &QPushButton::clicked, this, [this] { cmdAdjuntar_Click(); });
    connect(cmdProcesar, &QPushButton::clicked, this, [this] { cmdProcesar_Click(); });
    connect(cmdSincronizarAhora, &QPushButton::clicked, this, [this] { cmdSincronizarAhora_Click(); });
    connect(cmdCerrar, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdBuscarProveedor, &QPushButton::clicked, this, [this] { cmdBuscarProveedor_Click(); });
    connect(cmdAsistenteAdjuntar, &QPushButton::clicked, this, [this] { cmdAsistenteAdjuntar_Click(); });
    connect(cmdAsistenteAtras, &QPushButton::clicked, this, [this] { cmdAsistenteAtras_Click(); });
    connect(cmdAsistenteContinuar, &QPushButton::clicked, this, [this] { cmdAsistenteContinuar_Click(); });
    connect(cmdAsistenteCambiarProveedor, &QPushButton::clicked, this,
            [this] { cmdAsistenteCambiarProveedor_Click(); });
    connect(cmdAsistenteCerrar, &QPushButton::clicked, this, [this] { cmdAsistenteCerrar_Click(); });
    // "activated" comes only from the user's choice, so the index that llenarPrecios sets does not
    // come back here. Both boxes offer the same headings, and vistaDesdeModelo brings the other
    // one into line.
    for (QComboBox* caja : {cmbColumnaPrecio, cmbAsistentePrecio})
        connect(caja, qOverload<int>(&QComboBox::activated), this, [this](int indice) {
            m.ElegirPrecio(indice);
            vistaDesdeModelo();
            // The summary of step 2 describes the current reading, so a new price column means
            // building it again.
            if (m.mPaso == 2 && fraAsistente->isVisible())
                MostrarPaso();
        });
    // "toggled" also fires when vistaDesdeModelo sets the box from the model; without the guard a
    // loaded setting would be recorded as the user's own decision.
    connect(chkBloquearAltas, &QCheckBox::toggled, this, [this](bool marcado) {
        if (m_cargando)
            return;
        m.BloquearAltasPorUsuario(marcado);
        ponerEstado();
    });
    // Changing the option fires twice, once for the button going off and once for the one coming
    // on; only the second one filters.
    for (int i = 0; i < 4; ++i)
        connect(optFiltro[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool marcado) {
                    if (!marcado)
                        return;
                    m.filtroVista = i;
                    AplicarFiltro();
                });
    connect(txtFiltro, &QLineEdit::textChanged, this, [this](const QString& t) {
        m.filtroTexto = t;
        AplicarFiltro();
    });
    connect(chkSoloSeleccionados, &QCheckBox::toggled, this, [this](bool marcado) {
        m.soloSeleccionados = marcado;
        AplicarFiltro();
    });
    // Captures only the form's pointer, so each button below can hold its own copy.
    const auto marcas = [this](bool marcar) {
        m.MarcarVisibles(marcar);
        vistaDesdeModelo();
        refrescarGrilla();
    };
    connect(cmdSeleccionarVisibles, &QPushButton::clicked, this, [marcas] { marcas(true); });
    connect(cmdQuitarSeleccion, &QPushButton::clicked, this, [marcas] { marcas(false); });
    connect(cmdAltaNuevos, &QPushButton::clicked, this, [this] {
        m.AltaNuevos();
        vistaDesdeModelo();
        refrescarGrilla();
    });
    connect(cmdBuscarCandidatos, &QPushButton::clicked, this, [this] { cmdBuscarCandidatos_Click(); });
    connect(cmdElegirArticulo, &QPushButton::clicked, this, [this] { cmdElegirArticulo_Click(); });
    // A click shows its row at once, while other moves of the current cell wait for the timer; by
    // the time that fires the panel already holds the row, and nothing loads twice.
    connect(grdPrecios, &QTableWidget::cellClicked, this,
            [this](int fila, int) { MostrarFilaEnPanel(fila + 1, false); });
    connect(grdPrecios, &QTableWidget::currentCellChanged, this, [this] {
        // Highlighting and filling the panel can move the current cell themselves; those moves
        // must not ask for another refresh.
        if (mResaltando || m_mostrandoPanel)
            return;
        tmrArtPanel->stop();
        tmrArtPanel->start();
    });
    connect(grdPrecios, &QTableWidget::cellDoubleClicked, this,
            [this](int fila, int columna) { grdPrecios_DblClick(fila + 1, columna); });
    // "textEdited" reports typing only, so text placed by vistaDesdeModelo does not travel back to
    // the model.
    connect(txtArchivo, &QLineEdit::textEdited, this, [this](const QString& t) { m.txtArchivo = t; });
    connect(txtArchivoAsistente, &QLineEdit::textEdited, this,
            [this](const QString& t) { m.txtArchivoAsistente = t; });
    // Enter in the path box goes on as "Siguiente" does.
    connect(txtArchivoAsistente, &QLineEdit::returnPressed, this, [this] {
        if (fraAsistente->isVisible() && m.mPaso == 1)
            cmdAsistenteContinuar_Click();
    });
    connect(txtLista, &QLineEdit::textEdited, this, [this](const QString& t) { m.txtLista = t; });
    connect(txtProveedor, &QLineEdit::textEdited, this, [this](const QString& t) { m.txtProveedor = t; });

    // The model calls this while it is still working. The two repaints show the message at once
    // and processEvents keeps the window alive; it also lets pending input run inside the command
    // in progress, so code reached from here must bear being interrupted.
    m.alCambiarEstado = [this] {
        ponerEstado();
        lblAsistenteDetalle->setText(m.lblAsistenteDetalle);
        lblEstado->repaint();
        lblAsistenteDetalle->repaint();
        QApplication::processEvents();
    };
    m.alAplicarFiltro = [this] { AplicarFiltro(); };
    // Comes after the callbacks are set and the signals connected: checking the first filter
    // option below already relies on them.
    Form_Load();
}

// Brings the window to its opening state, both on construction and on each later opening. The
// model is reset first, since everything after it copies from the model or the panel.
void FrmAsistenteImportarPrecios::Form_Load()
{
    m.Form_Load();
    AplicarEstilo(*this, true);
    // When another option was checked, this fires its signal and puts the model's filter back to
    // the first one.
    optFiltro[0]->setChecked(true);
    cmdConfirmar->setVisible(false);
    // Clears the panel's fields before they are copied to the view; row 0 means that it shows
    // none.
    mPanel.PrepararPanelArticulo();
    mFilaPanel = 0;
    panelAVista();
    // The frame must be visible before focoSegunAsistente runs, because that decides by its
    // visibility which controls may take the focus.
    fraAsistente->setVisible(true);
    MostrarPaso();
    fraAsistente->raise();
    focoSegunAsistente();
    vistaDesdeModelo();
    // The window is reused from one opening to the next: the grid of the last one goes too.
    mFilaResaltada = 0;
    m.AplicarFiltroModelo();
    refrescarGrilla();
}

void FrmAsistenteImportarPrecios::InicializarDesdeLista(const QString& nombreLista,
                                                        const QString& cuentaProveedor,
                                                        bool soloModificaciones,
                                                        const QString& proveedoresAsociados)
{
    // Every opening starts the controls, the overlay and the step afresh.
    Form_Load();
    // Must follow Form_Load, whose reset of the model would otherwise wipe the list and supplier
    // given here. The step and the boxes are then drawn a second time with those values.
    m.InicializarDesdeLista(nombreLista, cuentaProveedor, soloModificaciones, proveedoresAsociados);
    MostrarPaso();
    vistaDesdeModelo();
}

// Copies the model's texts and enabled states to the controls; the grid is not included and has
// refrescarGrilla. Handlers call it after any model call that may have changed them, instead of
// updating single controls.
void FrmAsistenteImportarPrecios::vistaDesdeModelo()
{
    // Tells the handler of chkBloquearAltas that the change comes from here and not from the user.
    m_cargando = true;
    txtLista->setText(m.txtLista);
    txtProveedor->setText(m.txtProveedor);
    txtProveedor->setToolTip(m.txtProveedorToolTip);
    txtArchivo->setText(m.txtArchivo);
    txtArchivoAsistente->setText(m.txtArchivoAsistente);
    // Compared before the text is replaced: the layout depends on the width of this label, and is
    // recalculated only when the text is another one.
    const bool otroDetectado = lblProveedorDetectado->text() != m.lblProveedorDetectado;
    lblProveedorDetectado->setText(m.lblProveedorDetectado);
    lblProveedorDetectado->setToolTip(m.lblProveedorDetectado);
    if (otroDetectado)
        Form_Resize(); // the file box makes room for the new text
    ponerEstado();
    lblAsistenteDetalle->setText(m.lblAsistenteDetalle);
    // The price column's choice shows only where the reading goes by headings and another heading
    // could be the price.
    llenarPrecios(cmbColumnaPrecio);
    const bool elegir = m.PuedeElegirPrecio();
    // True when what is shown and what is wanted differ: a choice exists and the box is hidden, or
    // none exists and it shows. isHidden tells the control's own setting, so the test also holds
    // before the window is on screen.
    if (elegir == cmbColumnaPrecio->isHidden()) {
        lblColumnaPrecio->setVisible(elegir);
        cmbColumnaPrecio->setVisible(elegir);
        Form_Resize();
    }
    // The panel's check boxes are not touched here; panelAVista has those.
    chkBloquearAltas->setChecked(m.chkBloquearAltas);
    chkBloquearAltas->setEnabled(m.chkBloquearAltasHabilitado);
    cmdConfirmar->setEnabled(m.cmdConfirmarHabilitado);
    cmdSincronizarAhora->setEnabled(m.cmdSincronizarAhoraHabilitado);
    m_cargando = false;
}

void FrmAsistenteImportarPrecios::llenarPrecios(QComboBox* caja)
{
    const QSignalBlocker bloqueo(caja);
    QStringList titulos;
    // Stays -1, no selection, when the column in use is not among the possible ones.
    int actual = -1;
    for (const ColumnaPrecio& p : m.mPreciosPosibles) {
        if (p.columna == m.mPrecioTitulos.columna)
            actual = static_cast<int>(titulos.size());
        titulos << p.titulo;
    }
    // The same headings stay as they are (this runs from the box's own choice too).
    QStringList presentes;
    for (int i = 0; i < caja->count(); ++i)
        presentes << caja->itemText(i);
    // Refilling would drop the selection and the list of a box that is just answering the user, so
    // it happens only when the headings changed.
    if (presentes != titulos) {
        caja->clear();
        caja->addItems(titulos);
    }
    caja->setCurrentIndex(actual);
}

// Copies the model's rows into the table widget and restores the look of each. Filtered rows are
// hidden, not removed, so model row f is table row f - 1 whatever the filter, and the other
// methods can convert between them by adding or taking 1.
void FrmAsistenteImportarPrecios::refrescarGrilla()
{
    const GrillaPrecios& g = m.grdPrecios;
    // The reset's blank row is no row to review.
    const int filas = g.FilasDatos();
    grdPrecios->setUpdatesEnabled(false);
    // Changing the number of rows can move the current cell, and that signal would start the
    // panel's timer in the middle of the refill. The previous state is put back afterwards, in
    // case a caller had blocked the signals already.
    const bool senales = grdPrecios->blockSignals(true);
    grdPrecios->setRowCount(filas);
    for (int f = 1; f <= filas; ++f) {
        for (int c = 0; c < GrillaPrecios::kColumnas; ++c) {
            auto* item = grdPrecios->item(f - 1, c);
            // Cells are reused from one refresh to the next; only rows that are new to the table
            // need items, which the table then owns.
            if (!item) {
                item = new QTableWidgetItem;
                grdPrecios->setItem(f - 1, c, item);
            }
            item->setText(g.TextMatrix(f, c));
        }
        pintarFila(f);
        grdPrecios->setRowHidden(f - 1, !m.EsVisible(f));
    }
    grdPrecios->blockSignals(senales);
    // Repainting took the highlight off: it goes back to its row.
    const int resaltada = mFilaResaltada <= filas ? mFilaResaltada : 0;
    mFilaResaltada = 0;
    ResaltarFilaActual(resaltada);
    AjustarColumnas();
    grdPrecios->setUpdatesEnabled(true);
}

void FrmAsistenteImportarPrecios::AjustarColumnas()
{
    // Each column at least as wide as its design, its header and, but for the two descriptions
    // (which may be long and have the panel), its widest text as the highlighted row shows it, in
    // bold: no caption and no code or figure is cut.
    QFont negrita = grdPrecios->font();
    negrita.setBold(true);
    const QFontMetrics medida(negrita);
    // Room beside the text: the style's focus margin on both sides plus 8 pixels.
    const int relleno =
        2 * grdPrecios->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdPrecios) + 8;
    for (int c = 0; c < GrillaPrecios::kColumnas; ++c) {
        if (grdPrecios->isColumnHidden(c))
            continue;
        int ancho = std::max(px(GrillaPrecios::Anchos()[static_cast<std::size_t>(c)]),
                             grdPrecios->horizontalHeader()->sectionSizeHint(c));
        // Rows hidden by the filter are measured too, so the columns keep their widths while the
        // user filters.
        if (c != GrillaPrecios::DescripcionRecibida && c != GrillaPrecios::DescripcionKora)
            for (int f = 0; f < grdPrecios->rowCount(); ++f)
                if (const QTableWidgetItem* item = grdPrecios->item(f, c))
                    ancho = std::max(ancho, medida.horizontalAdvance(item->text()) + relleno);
        if (grdPrecios->columnWidth(c) != ancho)
            grdPrecios->setColumnWidth(c, ancho);
    }
}

// The row's band colour, the tinted units cell, a normal font.
void FrmAsistenteImportarPrecios::pintarFila(int f)
{
    // The colour depends on whether the row has an article and on its percentage, read back from
    // the text of the cell; an empty one counts as 0. A row data of 1 gives the units cell its own
    // tint in place of the row's colour. Setting the weight to normal is what removes an earlier
    // highlight.
    const GrillaPrecios& g = m.grdPrecios;
    const bool conArticulo = !g.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty();
    const ColorRGB color =
        ColorFila(conArticulo, ValorPrecio(g.TextMatrix(f, GrillaPrecios::DiferenciaPct)).toDouble());
    for (int c = 0; c < GrillaPrecios::kColumnas; ++c) {
        QTableWidgetItem* item = grdPrecios->item(f - 1, c);
        if (!item)
            continue;
        const ColorRGB fondo = c == GrillaPrecios::UdsXBl && g.RowData(f) == 1 ? ColorUdsSugeridas() : color;
        item->setBackground(QColor(fondo.r, fondo.g, fondo.b));
        item->setForeground(Qt::black);
        QFont fuente = item->font();
        fuente.setBold(false);
        item->setFont(fuente);
    }
}

// Loads a row into the panel and moves the highlight to it. The row is read back from mPanel
// because the panel decides which one it ends up showing, and the form must follow that. The
// highlight comes last, after the flag is down, and has a guard of its own.
void FrmAsistenteImportarPrecios::MostrarFilaEnPanel(int fila, bool forzar)
{
    m_mostrandoPanel = true;
    mPanel.Refrescar(fila, forzar);
    mFilaPanel = mPanel.mFilaPanel;
    panelAVista();
    m_mostrandoPanel = false;
    ResaltarFilaActual(mFilaPanel);
}

// Builds the panel's fields, labels and commands. A field's index is its identity throughout: the
// names below, mPanel.Campo(i), txtArt_Change(i) and the fixed numbers in this method all count in
// the same order, so a field inserted in the middle shifts all of them.
void FrmAsistenteImportarPrecios::crearPanelArticulo()
{
    panelCampos = new QWidget(fraArticulo);
    panelCampos->setObjectName(QStringLiteral("panelCampos"));
    auto* grilla = new QGridLayout(panelCampos);
    grilla->setContentsMargins(0, 0, 0, 0);
    grilla->setHorizontalSpacing(6);
    grilla->setVerticalSpacing(3);
    static const char* const kNombres[18] = {"txtArtCodigo",      "txtArtTasaIVA",      "txtArtImpInterno",
                                             "txtArtUdsBulto",    "txtArtUnidadBulto",  "txtArtUnidadVenta",
                                             "txtArtPrecio1",     "txtArtPrecio2",      "txtArtPrecio3",
                                             "txtArtCosto",       "txtArtDescripcion",  "txtArtProveedor",
                                             "txtArtCodigoProv",  "txtArtPresentacion", "txtArtObservaciones",
                                             "txtArtCodigoBarra", "txtArtPrecioVenta",  "txtArtUtilidad"};
    for (int i = 0; i < 18; ++i) {
        txtArt[static_cast<std::size_t>(i)] = control<QLineEdit>(panelCampos, kNombres[i]);
        QLineEdit* caja = txtArt[static_cast<std::size_t>(i)];
        // Each keystroke makes a round trip: all the boxes go to the panel, it reacts to the one
        // that changed, and the fields it recalculated come back to the view.
        connect(caja, &QLineEdit::textEdited, this, [this, i] {
            if (m_mostrandoPanel)
                return;
            vistaAPanel();
            mPanel.txtArt_Change(i);
            panelAVista();
            ponerEstado();
        });
        // Sale price (16) and margin (17) also act on Enter, as full panel commands that refresh
        // the grid.
        if (i == 16 || i == 17)
            connect(caja, &QLineEdit::returnPressed, this,
                    [this, i] { comandoPanel([this, i] { mPanel.txtArt_Enter(i); }); });
    }
    txtArt[10]->setMaxLength(100);
    txtArt[15]->setMaxLength(15);
    txtArt[11]->setMaxLength(15);
    txtArt[12]->setMaxLength(25);
    txtArt[5]->setAlignment(Qt::AlignCenter);
    txtArt[4]->setAlignment(Qt::AlignCenter);
    for (int i : {3, 16, 17})
        txtArt[static_cast<std::size_t>(i)]->setAlignment(Qt::AlignRight);
    // Every box keeps room for what it holds; the code and supplier boxes for a whole code.
    for (QLineEdit* caja : txtArt)
        caja->setMinimumWidth(40);
    for (int i : {0, 11})
        txtArt[static_cast<std::size_t>(i)]->setMinimumWidth(70);
    chkArt[0] = control<QCheckBox>(panelCampos, "chkArtExento", QStringLiteral("Exento de IVA"));
    chkArt[1] = control<QCheckBox>(panelCampos, "chkArtPesable", QStringLiteral("Producto para Balanza"));
    lblArtPrecioVenta = control<QLabel>(panelCampos, "lblArtPrecioVenta", QStringLiteral("Precio venta"));
    for (int n = 0; n < 3; ++n)
        lblArtPrecio[static_cast<std::size_t>(n)] = control<QLabel>(panelCampos, n == 0   ? "lblArtPrecio1"
                                                                                 : n == 1 ? "lblArtPrecio2"
                                                                                          : "lblArtPrecio3");
    lblArtUltCosto = control<QLabel>(panelCampos, "lblArtUltCosto");
    lblArtFila = control<QLabel>(panelCampos, "lblArtFila");
    // The row's summary takes the room its columns leave and never widens the panel; its
    // tooltip holds it whole.
    lblArtFila->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto etiqueta = [this](const QString& texto) { return control<QLabel>(panelCampos, "lblArt", texto); };
    // The label takes the given column and its field the next one, over "span" columns. Labels so
    // fall on even columns and fields on odd ones: the description, placed at 2 with a span of 5,
    // runs from column 3 to 7.
    auto poner = [grilla](int fila, int columna, QWidget* etiquetaCampo, QWidget* campo, int span = 1) {
        grilla->addWidget(etiquetaCampo, fila, columna);
        grilla->addWidget(campo, fila, columna + 1, 1, span);
    };
    poner(0, 0, etiqueta(QStringLiteral("IdArticulo")), txtArt[0]);
    poner(0, 2, etiqueta(QStringLiteral("Descripcion")), txtArt[10], 5);
    poner(0, 8, etiqueta(QStringLiteral("Cod. de Barra")), txtArt[15]);
    poner(1, 0, etiqueta(QStringLiteral("Presentacion")), txtArt[13]);
    poner(1, 2, etiqueta(QStringLiteral("Observaciones")), txtArt[14], 5);
    poner(2, 0, etiqueta(QStringLiteral("Imp. Interno")), txtArt[2]);
    poner(2, 2, etiqueta(QStringLiteral("Alicuota IVA %")), txtArt[1]);
    grilla->addWidget(chkArt[0], 2, 4, 1, 2);
    grilla->addWidget(chkArt[1], 2, 6, 1, 2);
    poner(3, 0, etiqueta(QStringLiteral("Cod. Unid. venta")), txtArt[5]);
    poner(3, 2, etiqueta(QStringLiteral("Uds por Bulto")), txtArt[3]);
    poner(3, 4, etiqueta(QStringLiteral("Cod. Bulto")), txtArt[4]);
    poner(3, 6, lblArtPrecioVenta, txtArt[16]);
    poner(3, 8, etiqueta(QStringLiteral("Utilidad %")), txtArt[17]);
    poner(4, 0, lblArtPrecio[0], txtArt[6]);
    poner(4, 2, lblArtPrecio[1], txtArt[7]);
    poner(4, 4, lblArtPrecio[2], txtArt[8]);
    poner(4, 6, etiqueta(QStringLiteral("Costo")), txtArt[9]);
    grilla->addWidget(lblArtUltCosto, 4, 8, 1, 2);
    poner(5, 0, etiqueta(QStringLiteral("Codigo Proveedor")), txtArt[11]);
    poner(5, 2, etiqueta(QStringLiteral("Articulo Proveedor")), txtArt[12]);
    grilla->addWidget(lblArtFila, 5, 4, 1, 6);
    auto* botones = new QHBoxLayout;
    botones->setSpacing(6);
    cmdArtAlta = control<QPushButton>(panelCampos, "cmdArtAlta", QStringLiteral("&Alta Articulo"));
    cmdArtAltaTodo =
        control<QPushButton>(panelCampos, "cmdArtAltaTodo", QStringLiteral("Alta &todo lo nuevo"));
    cmdArtModificar =
        control<QPushButton>(panelCampos, "cmdArtModificar", QStringLiteral("&Modificar Articulo"));
    cmdArtAsociar =
        control<QPushButton>(panelCampos, "cmdArtAsociar", QStringLiteral("Asociar Codigo prov."));
    cmdArtAsociarTodo =
        control<QPushButton>(panelCampos, "cmdArtAsociarTodo", QStringLiteral("Asociar todo"));
    cmdArtCodBarra =
        control<QPushButton>(panelCampos, "cmdArtCodBarra", QStringLiteral("Actualizar C.Barra"));
    // Each button is paired with its panel method, so that all six go through comandoPanel and
    // share its error handling and refresh.
    const std::pair<QPushButton*, void (PanelArticulo::*)()> comandos[] = {
        {cmdArtAlta, &PanelArticulo::cmdArtAlta_Click},
        {cmdArtAltaTodo, &PanelArticulo::cmdArtAltaTodo_Click},
        {cmdArtModificar, &PanelArticulo::cmdArtModificar_Click},
        {cmdArtAsociar, &PanelArticulo::cmdArtAsociar_Click},
        {cmdArtAsociarTodo, &PanelArticulo::cmdArtAsociarTodo_Click},
        {cmdArtCodBarra, &PanelArticulo::cmdArtCodBarra_Click}};
    for (const auto& [boton, metodo] : comandos) {
        botones->addWidget(boton);
        // The member pointer is copied into the closure under its own name, because a structured
        // binding cannot be captured directly before C++20.
        connect(boton, &QPushButton::clicked, this,
                [this, metodo = metodo] { comandoPanel([this, metodo] { (mPanel.*metodo)(); }); });
    }
    botones->addStretch(1);
    grilla->addLayout(botones, 6, 0, 1, 10);
    // The field columns share the spare width; the label columns keep theirs.
    for (int c : {1, 3, 5, 7, 9})
        grilla->setColumnStretch(c, 1);
    ubicar(panelCampos, 120, 240, 9960, 3180);
    // The row is read before the command starts, since the refresh that ends it empties and
    // refills this list.
    connect(lstArtListas, &QListWidget::itemDoubleClicked, this, [this] {
        const int indice = lstArtListas->currentRow();
        comandoPanel([this, indice] { mPanel.lstArtListas_DblClick(indice); });
    });
    mPanel.mostrarFila = [this](int fila, bool forzar) { MostrarFilaEnPanel(fila, forzar); };
    mPanel.alCambiarEstado = [this] {
        ponerEstado();
        lblEstado->repaint();
        QApplication::processEvents();
    };
    // Override cursors form a stack, so the panel has to call this with true and false in pairs.
    mPanel.ocupado = [](bool espera) {
        if (espera)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
}

// Hands everything on screen to the panel, not just the field that changed, so a command works on
// what the user sees.
void FrmAsistenteImportarPrecios::vistaAPanel()
{
    for (int i = 0; i < 18; ++i)
        *mPanel.Campo(i) = txtArt[static_cast<std::size_t>(i)]->text();
    mPanel.chkArtExento = chkArt[0]->isChecked();
    mPanel.chkArtPesable = chkArt[1]->isChecked();
}

void FrmAsistenteImportarPrecios::panelAVista()
{
    // The flag's earlier value is restored at the end: MostrarFilaEnPanel calls this with the flag
    // already up and still needs it afterwards.
    const bool antes = m_mostrandoPanel;
    m_mostrandoPanel = true;
    for (int i = 0; i < 18; ++i) {
        QLineEdit* caja = txtArt[static_cast<std::size_t>(i)];
        // Setting a text moves the cursor to its end, so the box being typed in is left alone
        // while its text is already right.
        if (caja->text() != *mPanel.Campo(i))
            caja->setText(*mPanel.Campo(i));
    }
    chkArt[0]->setChecked(mPanel.chkArtExento);
    chkArt[1]->setChecked(mPanel.chkArtPesable);
    txtArt[16]->setEnabled(mPanel.precioVentaHabilitado);
    txtArt[17]->setEnabled(mPanel.precioVentaHabilitado);
    lblArtFila->setText(mPanel.lblArtFila);
    lblArtFila->setToolTip(mPanel.lblArtFila);
    lblArtUltCosto->setText(mPanel.lblArtUltCosto);
    lblArtPrecioVenta->setText(mPanel.lblArtPrecioVenta);
    lblArtPrecio[0]->setText(mPanel.lblArtPrecio1);
    lblArtPrecio[1]->setText(mPanel.lblArtPrecio2);
    lblArtPrecio[2]->setText(mPanel.lblArtPrecio3);
    lblArtListas->setText(mPanel.lblArtListas);
    fraArticulo->setTitle(mPanel.fraArticulo);
    // Rebuilt in the panel's order, which keeps a row number in this list equal to the index in
    // mPanel.lstArtListas that its double click passes on.
    lstArtListas->clear();
    for (const auto& item : mPanel.lstArtListas) {
        auto* elemento = new QListWidgetItem(item.texto, lstArtListas);
        elemento->setData(Qt::UserRole, item.id);
    }
    cmdArtAlta->setEnabled(mPanel.cmdArtAlta);
    cmdArtAltaTodo->setEnabled(mPanel.cmdArtAltaTodo);
    cmdArtModificar->setEnabled(mPanel.cmdArtModificar);
    cmdArtAsociar->setEnabled(mPanel.cmdArtAsociar);
    cmdArtAsociarTodo->setEnabled(mPanel.cmdArtAsociarTodo);
    cmdArtCodBarra->setEnabled(mPanel.cmdArtCodBarra);
    m_mostrandoPanel = antes;
}

// Runs a panel command with what surrounds it: the screen goes to the panel first, and afterwards
// grid, controls and panel are redrawn whether the command succeeded or failed, because it may
// have changed rows before it stopped. NumberedError is the only exception held back here.
void FrmAsistenteImportarPrecios::comandoPanel(const std::function<void()>& comando)
{
    vistaAPanel();
    try {
        comando();
    } catch (const NumberedError& e) {
        // An error the command did not expect is said here; the window goes on.
        QApplication::restoreOverrideCursor();
        dialogs().message(textoError(e), MsgStyle::Exclamation, kTitulo);
    }
    // The command may have moved the panel to another row; the form takes over that number before
    // it draws the highlight.
    const int fila = mPanel.mFilaPanel;
    refrescarGrilla();
    vistaDesdeModelo();
    mFilaPanel = fila;
    panelAVista();
    ResaltarFilaActual(mFilaPanel);
}

// The panel is told whether the step screen is up, since F2 arrives here in either case.
void FrmAsistenteImportarPrecios::AccionRapidaArticulo()
{
    comandoPanel([this] { mPanel.AccionRapidaArticulo(fraAsistente->isVisible()); });
}

void FrmAsistenteImportarPrecios::ResaltarFilaActual(int fila)
{
    // Putting the current cell back further down can lead here again; the inner call returns at
    // once.
    if (mResaltando)
        return;
    mResaltando = true;
    const int filas = m.grdPrecios.FilasDatos();
    const int filaActual = grdPrecios->currentRow(), columnaActual = grdPrecios->currentColumn();
    // Gives the previous row its normal colours, provided it still exists and is not the one about
    // to be highlighted again.
    if (mFilaResaltada >= 1 && mFilaResaltada <= filas && mFilaResaltada != fila)
        pintarFila(mFilaResaltada);
    mFilaResaltada = 0;
    // Row 0, or one past the last, only takes the old highlight away.
    if (fila >= 1 && fila <= filas) {
        for (int c = 0; c < GrillaPrecios::kColumnas; ++c) {
            QTableWidgetItem* item = grdPrecios->item(fila - 1, c);
            if (!item)
                continue;
            item->setBackground(QColor(255, 214, 102));
            QFont fuente = item->font();
            fuente.setBold(true);
            item->setFont(fuente);
        }
        mFilaResaltada = fila;
    }
    // Returns the current cell to where it was if the painting moved it. A row of -1 means that
    // there was none.
    if (filaActual >= 0 &&
        (filaActual != grdPrecios->currentRow() || columnaActual != grdPrecios->currentColumn()))
        grdPrecios->setCurrentCell(filaActual, columnaActual);
    mResaltando = false;
}

void FrmAsistenteImportarPrecios::tmrArtPanel_Timer()
{
    // Stopping here makes the repeating timer fire once per change. Nothing is loaded while the
    // step screen covers the panel, or when the panel already shows the row.
    tmrArtPanel->stop();
    if (!fraAsistente->isVisible() && grdPrecios->currentRow() + 1 != mFilaPanel)
        MostrarFilaEnPanel(grdPrecios->currentRow() + 1, false);
}

// The model decides which rows pass and the grid refresh hides the others.
void FrmAsistenteImportarPrecios::AplicarFiltro()
{
    m.AplicarFiltroModelo();
    refrescarGrilla();
}

void FrmAsistenteImportarPrecios::cmdBuscarCandidatos_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The search reports progress, and that may let waiting clicks through; with the button off, a
    // second click cannot start another search inside the first.
    cmdBuscarCandidatos->setEnabled(false);
    m.BuscarCandidatos();
    cmdBuscarCandidatos->setEnabled(true);
    QApplication::restoreOverrideCursor();
    vistaDesdeModelo();
    refrescarGrilla();
}

void FrmAsistenteImportarPrecios::cmdElegirArticulo_Click()
{
    // Without a current cell the table answers -1, which becomes 0 and is refused below.
    const int fila = grdPrecios->currentRow() + 1;
    if (fila < 1) {
        dialogs().message(QStringLiteral("Seleccione una fila de la grilla."), MsgStyle::Information,
                          QStringLiteral("Elegir articulo"));
        return;
    }
    Lib_ClsCons3& consulta = gConsulta();
    consulta.CampoDevuelto = QStringLiteral("IdArticulo");
    // The lookup opens on the row's received description.
    QStringList devueltos;
    QString clave, campo, condicion, opcional;
    QString porDefecto = m.grdPrecios.TextMatrix(fila, GrillaPrecios::DescripcionRecibida);
    bool arbol = false;
    // The arguments ahead of the default text are passed empty, as they have to be given to reach
    // it.
    consulta.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"), devueltos, clave, campo, condicion, opcional,
                            arbol, porDefecto);
    // The code as the chosen row holds it: the same code may be another article in the other layout.
    m.ElegirArticulo(fila, CodigoLeido(consulta.ValorDevuelto.toString()));
    vistaDesdeModelo();
    refrescarGrilla();
}

// The order of the cases matters. The units column edits units on any row; the apply column
// switches SI and NO only with an article; otherwise a row marked for review, or one without
// article, opens the lookup. A double click on the apply column of a row without article therefore
// leads to choosing one. The panel is refreshed in all cases.
void FrmAsistenteImportarPrecios::grdPrecios_DblClick(int fila, int columna)
{
    if (fila < 1)
        return;
    GrillaPrecios& g = m.grdPrecios;
    const bool conArticulo = !g.TextMatrix(fila, GrillaPrecios::IdArticulo).trimmed().isEmpty();
    if (columna == GrillaPrecios::UdsXBl) {
        m.EditarUdsXBl(fila);
        vistaDesdeModelo();
        refrescarGrilla();
    } else if (columna == GrillaPrecios::Aplicar && conArticulo) {
        // Any text other than "SI" counts as off, so an empty cell becomes "SI".
        g.setTextMatrix(fila, GrillaPrecios::Aplicar,
                        g.TextMatrix(fila, GrillaPrecios::Aplicar) == QLatin1String("SI")
                            ? QStringLiteral("NO")
                            : QStringLiteral("SI"));
        m.RefrescarBotones();
        vistaDesdeModelo();
        refrescarGrilla();
    } else if (g.TextMatrix(fila, GrillaPrecios::Estado)
                   .contains(QLatin1String("REVIS"), Qt::CaseInsensitive) ||
               !conArticulo) {
        // The lookup works on the current row, so the clicked one has to be current first.
        grdPrecios->setCurrentCell(fila - 1, columna);
        cmdElegirArticulo_Click();
    }
    MostrarFilaEnPanel(fila, false);
}

// --- Layout -----------------------------------------------------------------------------------

void FrmAsistenteImportarPrecios::resizeEvent(QResizeEvent* evento)
{
    QDialog::resizeEvent(evento);
    Form_Resize();
}

void FrmAsistenteImportarPrecios::Form_Resize()
{
    // Done before the size check below, so the step screen fills the window even when that is too
    // small for the review layout.
    UbicarAsistente();
    // Laid out from the controls' own sizes, so that at the default size (988 x 518) nothing is cut
    // or covered: the header lines, the filters and the article panel take what they need, the
    // bottom line is pinned to the lower edge, and the grid takes the rest as the window grows.
    const int W = width(), H = height();
    if (W < 600 || H < 400)
        return;
    constexpr int margen = 8, hueco = 6;
    // The measure of nearly all that follows is the control's own size hint, which follows font
    // and style; the design's twips play no part here.
    const auto ancho = [](const QWidget* w) { return w->sizeHint().width(); };
    const int alto = std::max(txtLista->sizeHint().height(), cmdBuscarProveedor->sizeHint().height());

    // List and supplier.
    int y = margen;
    const int columnaEtiquetas = std::max(ancho(lblLista), ancho(lblArchivo));
    const int xCampos = margen + columnaEtiquetas + hueco;
    const int anchoBuscar = std::max(ancho(cmdBuscarProveedor), alto + 8);
    cmdBuscarProveedor->setGeometry(W - margen - anchoBuscar, y, anchoBuscar, alto);
    // A quarter of the window but at least 160 pixels: 247 at the default width of 988.
    const int anchoProveedor = std::max(160, W / 4);
    txtProveedor->setGeometry(cmdBuscarProveedor->x() - hueco - anchoProveedor, y, anchoProveedor, alto);
    lblProveedor->setGeometry(txtProveedor->x() - hueco - ancho(lblProveedor), y, ancho(lblProveedor), alto);
    lblLista->setGeometry(margen, y, columnaEtiquetas, alto);
    // The price column read by headings beside the configuration that did not read the file; the
    // list's box gives it the room.
    int finLista = lblProveedor->x() - 2 * hueco;
    if (!cmbColumnaPrecio->isHidden()) {
        const int anchoCaja = std::max(ancho(cmbColumnaPrecio), 140);
        cmbColumnaPrecio->setGeometry(finLista - anchoCaja, y, anchoCaja, alto);
        lblColumnaPrecio->setGeometry(cmbColumnaPrecio->x() - hueco - ancho(lblColumnaPrecio), y,
                                      ancho(lblColumnaPrecio), alto);
        finLista = lblColumnaPrecio->x() - 2 * hueco;
    }
    txtLista->setGeometry(xCampos, y, finLista - xCampos, alto);

    // The file, and what was detected of the supplier beside it.
    y += alto + 4;
    lblArchivo->setGeometry(margen, y, columnaEtiquetas, alto);
    // The file box gives up width, down to 200, for what was detected of the supplier to show whole.
    const int anchoDetectado = ancho(lblProveedorDetectado);
    // The box takes two fifths of the line, less if the detected text needs the room, and never
    // below 200. With W = 988 and the boxes starting at 100, the upper limit is 355 pixels.
    const int anchoArchivo =
        std::max(200, std::min((W - xCampos) * 2 / 5,
                               W - margen - xCampos - ancho(cmdAdjuntar) - 3 * hueco - anchoDetectado));
    txtArchivo->setGeometry(xCampos, y, anchoArchivo, alto);
    cmdAdjuntar->setGeometry(txtArchivo->geometry().right() + 1 + hueco, y, ancho(cmdAdjuntar), alto);
    const int xDetectado = cmdAdjuntar->geometry().right() + 1 + 2 * hueco;
    lblProveedorDetectado->setGeometry(xDetectado, y, W - margen - xDetectado, alto);

    // Filters: one line inside their frame.
    y += alto + 4;
    const int tituloFiltros = fraFiltros->fontMetrics().height() + 4;
    fraFiltros->setGeometry(margen, y, W - 2 * margen, tituloFiltros + alto + 8);
    int x = margen;
    for (QRadioButton* opcion : optFiltro) {
        opcion->setGeometry(x, tituloFiltros, ancho(opcion), alto);
        x += ancho(opcion) + hueco;
    }
    // Placed from the right edge inwards, so the first button of the list ends up rightmost. The
    // filter text gets what remains between them and the options, with a floor of 60.
    int derecha = fraFiltros->width() - margen;
    for (QPushButton* boton : {cmdAltaNuevos, cmdQuitarSeleccion, cmdSeleccionarVisibles}) {
        derecha -= ancho(boton);
        boton->setGeometry(derecha, tituloFiltros, ancho(boton), alto);
        derecha -= hueco;
    }
    derecha -= ancho(chkSoloSeleccionados);
    chkSoloSeleccionados->setGeometry(derecha, tituloFiltros, ancho(chkSoloSeleccionados), alto);
    txtFiltro->setGeometry(x + hueco, tituloFiltros, std::max(60, derecha - 2 * hueco - x), alto);
    y = fraFiltros->geometry().bottom() + 1 + 4;

    // The bottom line, right to left; the status takes what is left.
    const int altoBoton = std::max(cmdCerrar->sizeHint().height(), alto);
    const int yPie = H - margen - altoBoton;
    derecha = W - margen;
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdCerrar, cmdSincronizarAhora, cmdProcesar, cmdElegirArticulo,
                                         cmdBuscarCandidatos, chkBloquearAltas}) {
        // The close button keeps at least 80 pixels, as its short caption would make it small.
        const int a = std::max(ancho(w), w == cmdCerrar ? 80 : 0);
        derecha -= a;
        w->setGeometry(derecha, yPie, a, altoBoton);
        derecha -= hueco;
    }
    // Both buttons occupy one place; showing them together would cover one.
    cmdConfirmar->setGeometry(cmdSincronizarAhora->geometry());
    // The status line beside the buttons while it fits there; a longer one gets the whole width,
    // on a line of its own above them, rather than be cut.
    m_anchoEstadoJuntoBotones = std::max(0, derecha - hueco - margen);
    m_estadoEnLineaPropia = ancho(lblEstado) > m_anchoEstadoJuntoBotones;
    int ySobrePie = yPie;
    if (m_estadoEnLineaPropia) {
        const int altoEstado = lblEstado->fontMetrics().height() + 4;
        lblEstado->setGeometry(margen, yPie - 2 - altoEstado, W - 2 * margen, altoEstado);
        // The panel above hangs from this height, so a status on its own line pushes it up and the
        // grid gives the space.
        ySobrePie = lblEstado->y();
    } else {
        lblEstado->setGeometry(margen, yPie, m_anchoEstadoJuntoBotones, altoBoton);
    }

    // The article panel, above the bottom line, as high as its rows need.
    const int tituloArticulo = fraArticulo->fontMetrics().height() + 6;
    // The larger of the two hints, so that no row of fields is squeezed.
    const int altoCampos =
        std::max(panelCampos->sizeHint().height(), panelCampos->minimumSizeHint().height());
    const int altoArticulo = tituloArticulo + altoCampos + 8;
    fraArticulo->setGeometry(margen, ySobrePie - hueco - altoArticulo, W - 2 * margen, altoArticulo);
    // The lists take a quarter of the frame, less when the fields would not fit beside them.
    const int anchoMinimoCampos = panelCampos->minimumSizeHint().width();
    // In a frame 972 wide a quarter is 243. If the fields need 760, only 972 - 24 - 760 = 188
    // remain and the lists take that; below 150 they do not go, even if the fields then get less
    // than their minimum.
    const int anchoListas = std::max(150, std::min(std::clamp(fraArticulo->width() / 4, 200, 340),
                                                   fraArticulo->width() - 3 * margen - anchoMinimoCampos));
    const int xListas = fraArticulo->width() - margen - anchoListas;
    const int altoTituloListas = lblArtListas->heightForWidth(anchoListas);
    lblArtListas->setGeometry(xListas, tituloArticulo, anchoListas, altoTituloListas);
    lstArtListas->setGeometry(xListas, tituloArticulo + altoTituloListas + 2, anchoListas,
                              altoArticulo - tituloArticulo - altoTituloListas - 2 - margen);
    panelCampos->setGeometry(margen, tituloArticulo, xListas - 2 * margen, altoCampos);

    // The grid, between the filters and the panel.
    grdPrecios->setGeometry(margen, y, W - 2 * margen, std::max(60, fraArticulo->y() - hueco - y));
}

void FrmAsistenteImportarPrecios::UbicarAsistente()
{
    // Filled once, while the children still stand at their design positions; each is stored as its
    // distance in twips from the centre of the design frame. Filling it again later would take
    // moved positions for the design.
    if (mPosicionesAsistente.isEmpty()) {
        const int ancho = tw(m_tamanoDisenoAsistente.width()), alto = tw(m_tamanoDisenoAsistente.height());
        for (QObject* o : fraAsistente->children())
            if (auto* w = qobject_cast<QWidget*>(o))
                mPosicionesAsistente.insert(w->objectName(), QPoint(Left(w) - ancho / 2, Top(w) - alto / 2));
    }
    fraAsistente->setGeometry(0, 0, width(), height());
    const int ancho = tw(fraAsistente->width()), alto = tw(fraAsistente->height());
    for (QObject* o : fraAsistente->children())
        if (auto* w = qobject_cast<QWidget*>(o)) {
            const QPoint p = mPosicionesAsistente.value(w->objectName());
            // Keeps the group centred. The title, at 675 twips in a frame of 11415, lies -5032
            // from the centre; in a window 988 pixels wide, half is 7410, and it goes to 2378
            // twips, or 159 pixels.
            w->move(px(p.x() + ancho / 2), px(p.y() + alto / 2));
        }
    // The close button does not follow the centre: it stays 16 pixels from the top and right
    // edges.
    cmdAsistenteCerrar->move(px(ancho - Width(cmdAsistenteCerrar) - 240), px(240));
    // Comes last, because it shifts the controls from the places just given; by itself it would
    // add its moves to the previous ones.
    ajustarPaso2();
}

void FrmAsistenteImportarPrecios::ajustarPaso2()
{
    // Called right after the design's places were given: every move below starts from them.
    const int hueco = 6;
    const int anchoResumen = lblAsistenteProveedor->width();
    // The height the wrapped summary needs at its width, and at least the design's 735 twips, 49
    // pixels.
    const int altoResumen = std::max(px(735), lblAsistenteProveedor->heightForWidth(anchoResumen));
    const bool elegir = m.mPaso == 2 && m.PuedeElegirPrecio();
    const int altoPrecio =
        elegir ? std::max(cmbAsistentePrecio->sizeHint().height(), lblAsistentePrecio->sizeHint().height())
               : 0;
    // What it grows takes first the room above it (the file box of step 1, hidden here).
    const int crece = altoResumen - px(735) + (elegir ? altoPrecio + hueco : 0);
    const int arriba = lblAsistenteDetalle->geometry().bottom() + 1 + 2 * hueco;
    // Moves the summary up by what it grew, but not into the detail text. A summary of 90 pixels
    // without a price row grows by 41; if only 30 are free above, it rises 30 and the rest pushes
    // the buttons down.
    const int subirResumen = std::clamp(crece, 0, std::max(0, lblAsistenteProveedor->y() - arriba));
    lblAsistenteProveedor->setGeometry(lblAsistenteProveedor->x(), lblAsistenteProveedor->y() - subirResumen,
                                       anchoResumen, altoResumen);
    int y = lblAsistenteProveedor->y() + altoResumen + hueco;
    lblAsistentePrecio->setVisible(elegir);
    cmbAsistentePrecio->setVisible(elegir);
    if (elegir) {
        // Filled before it is measured, since the width of the box depends on its headings.
        llenarPrecios(cmbAsistentePrecio);
        const int alto = altoPrecio;
        lblAsistentePrecio->setGeometry(lblAsistenteProveedor->x(), y, lblAsistentePrecio->sizeHint().width(),
                                        alto);
        cmbAsistentePrecio->setGeometry(lblAsistentePrecio->geometry().right() + 1 + hueco, y,
                                        std::max(px(3500), cmbAsistentePrecio->sizeHint().width()), alto);
        y += alto + hueco;
    }
    // What stands below the summary moves down by what it grew, and the whole group up again when
    // it would pass the bottom edge.
    std::vector<QWidget*> debajo{cmdAsistenteCambiarProveedor, cmdAsistenteAtras, cmdAsistenteContinuar};
    for (QLabel* paso : lblPaso)
        debajo.push_back(paso);
    // Zero when the summary still ends above the buttons, which then keep their design places.
    const int bajar = std::max(0, y - cmdAsistenteCambiarProveedor->y());
    int fondo = 0;
    for (QWidget* w : debajo) {
        w->move(w->x(), w->y() + bajar);
        fondo = std::max(fondo, w->geometry().bottom() + 1);
    }
    // How far the group passes the bottom edge. The loop then limits the rise to the topmost
    // control, hidden ones included, so that none leaves through the top; the close button is
    // fixed and counts for neither.
    int subir = std::max(0, fondo - (fraAsistente->height() - hueco));
    for (QObject* o : fraAsistente->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != cmdAsistenteCerrar)
            subir = std::min(subir, w->y());
    if (subir > 0)
        for (QObject* o : fraAsistente->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w != cmdAsistenteCerrar)
                w->move(w->x(), w->y() - subir);
}

// Draws the step that the model is in; it does not change the step. It also writes the detail text
// into the model, so a later vistaDesdeModelo repeats that text instead of an older one. The
// layout runs after the texts are set, because the height of the summary decides where the buttons
// go.
void FrmAsistenteImportarPrecios::MostrarPaso()
{
    for (int i = 0; i < 3; ++i) {
        QFont f = lblPaso[static_cast<std::size_t>(i)]->font();
        f.setBold(i + 1 == m.mPaso);
        lblPaso[static_cast<std::size_t>(i)]->setFont(f);
    }
    cmdAsistenteAtras->setVisible(m.mPaso > 1);
    cmdAsistenteCambiarProveedor->setVisible(m.mPaso == 2);
    txtArchivoAsistente->setVisible(m.mPaso == 1);
    cmdAsistenteAdjuntar->setVisible(m.mPaso == 1);
    if (m.mPaso == 1) {
        lblAsistenteTitulo->setText(QStringLiteral("1. Adjuntar factura/documento o lista de precios"));
        m.lblAsistenteDetalle = QStringLiteral("Seleccione el archivo que desea preparar e importar.");
        lblAsistenteProveedor->clear();
        cmdAsistenteContinuar->setText(QStringLiteral("Siguiente"));
    } else if (m.mPaso == 2) {
        lblAsistenteTitulo->setText(QStringLiteral("2. Confirmar proveedor y preparar"));
        m.lblAsistenteDetalle = QStringLiteral(
            "Revise el proveedor y la configuracion detectada. Si es correcto, presione Procesar y revisar.");
        QString resumen = m.lblProveedorDetectado + QStringLiteral("\r\n") + m.ResumenConfiguracionActual();
        const QString lectura = m.TextoLectura();
        // The line about the reading is added only when the model has one, so no empty line is
        // left at the end.
        if (!lectura.isEmpty())
            resumen += QStringLiteral("\r\n") + lectura;
        lblAsistenteProveedor->setText(resumen);
        cmdAsistenteContinuar->setText(QStringLiteral("Procesar y revisar"));
    }
    lblAsistenteDetalle->setText(m.lblAsistenteDetalle);
    UbicarAsistente();
    // The box of step 1 goes with it: the focus must not stay on what is hidden now.
    QWidget* foco = fraAsistente->focusWidget();
    // Asks about visibility relative to the frame, which also answers before the dialog itself is
    // shown.
    if (!fraAsistente->isHidden() && (!foco || !foco->isVisibleTo(fraAsistente)))
        (m.mPaso == 1 ? static_cast<QWidget*>(txtArchivoAsistente) : cmdAsistenteContinuar)
            ->setFocus(Qt::OtherFocusReason);
}

void FrmAsistenteImportarPrecios::ponerEstado()
{
    lblEstado->setText(m.lblEstado);
    lblEstado->setToolTip(m.lblEstado);
    // The same test as in Form_Resize, so after a new layout both agree and the next message of
    // similar length costs nothing. Progress messages come often, and a full layout for each would
    // be slow.
    if ((lblEstado->sizeHint().width() > m_anchoEstadoJuntoBotones) != m_estadoEnLineaPropia)
        Form_Resize();
}

void FrmAsistenteImportarPrecios::focoSegunAsistente()
{
    // The step screen covers the review form: while it is up the controls under it take no focus
    // (Tab would stop on what cannot be seen, and typed text land there); each keeps its own
    // policy for when the screen goes.
    static constexpr char kFocoPropio[] = "focoBajoAsistente";
    const bool encima = !fraAsistente->isHidden();
    for (QWidget* w : findChildren<QWidget*>()) {
        // The step screen and what it contains keep their focus; only what lies under it is
        // switched off.
        if (w == fraAsistente || fraAsistente->isAncestorOf(w))
            continue;
        // The saved policy is also the mark that a control is already switched off. Without that
        // check, a second call with the screen up would save NoFocus as the control's own policy,
        // and it could never take the focus again.
        const QVariant propio = w->property(kFocoPropio);
        if (encima && !propio.isValid()) {
            w->setProperty(kFocoPropio, static_cast<int>(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
        } else if (!encima && propio.isValid()) {
            w->setFocusPolicy(static_cast<Qt::FocusPolicy>(propio.toInt()));
            // Setting an invalid value removes the property, so the next time the screen comes up
            // the policy is saved afresh.
            w->setProperty(kFocoPropio, QVariant());
        }
    }
    if (!encima) {
        grdPrecios->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* primero = txtArchivoAsistente;
    // In step 2 the path box is hidden and could not take the focus.
    if (!txtArchivoAsistente->isVisibleTo(fraAsistente))
        primero = cmdAsistenteContinuar;
    primero->setFocus(Qt::OtherFocusReason);
}

// --- Commands ---------------------------------------------------------------------------------

void FrmAsistenteImportarPrecios::cmdAdjuntar_Click()
{
    const QString ruta = dialogs().openFile(
        QStringLiteral("Seleccione la lista de precios"),
        QStringLiteral(
            "Listas, PDF e imagenes|*.xls;*.xlsx;*.csv;*.pdf;*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff|Excel y "
            "CSV|*.xls;*.xlsx;*.csv|PDF|*.pdf|Imagenes|*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff"));
    // A cancelled dialog gives an empty path and leaves the previous file in place.
    if (!ruta.trimmed().isEmpty()) {
        m.txtArchivo = ruta.trimmed();
        txtArchivo->setText(m.txtArchivo);
    }
}

void FrmAsistenteImportarPrecios::cmdProcesar_Click()
{
    // The box has the last word on the path, whatever the model held before.
    m.txtArchivo = txtArchivo->text();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cmdProcesar->setEnabled(false);
    QString error;
    try {
        m.Procesar();
    } catch (const NumberedError& e) {
        // The readers leave out the rows they cannot take; anything else is said, never left to escape.
        error = textoError(e);
    }
    // Button and cursor are restored before the message opens, so the user does not answer it
    // under a wait cursor. The refresh that follows also runs after an error, since the reading
    // may have got part of the way.
    cmdProcesar->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        dialogs().message(QStringLiteral("No se pudo leer el archivo.\r\n") + error, MsgStyle::Exclamation,
                          kTitulo);
    vistaDesdeModelo();
    refrescarGrilla();
    // The panel showed a row of the last reading: it shows what this one read there, or nothing.
    if (mFilaPanel > 0)
        MostrarFilaEnPanel(grdPrecios->currentRow() + 1, false);
}

void FrmAsistenteImportarPrecios::cmdSincronizarAhora_Click()
{
    m.txtLista = txtLista->text();
    // Stays false if the call throws, so a failed synchronisation leaves the window open with its
    // rows.
    bool entregado = false;
    try {
        entregado = m.SincronizarAhora();
    } catch (const NumberedError& e) {
        dialogs().message(textoError(e), MsgStyle::Exclamation, QStringLiteral("Sincronizar"));
    }
    vistaDesdeModelo();
    refrescarGrilla();
    // Closing with accept tells the caller that the work was handed over; it comes after the
    // refresh, as the last thing done to this window.
    if (entregado)
        accept();
}

void FrmAsistenteImportarPrecios::cmdBuscarProveedor_Click()
{
    Lib_ClsCons3& consulta = gConsulta();
    consulta.CampoDevuelto = QStringLiteral("codigo");
    consulta.ConsultaSearch(QStringLiteral("vt_proveedores"));
    const QString valor = consulta.ValorDevuelto.toString().trimmed();
    // An empty answer leaves the supplier as it was.
    if (valor.isEmpty())
        return;
    m.txtProveedor = valor;
    ResolverProveedor();
}

void FrmAsistenteImportarPrecios::ResolverProveedor()
{
    m.txtProveedor = txtProveedor->text();
    m.ResolverProveedor(false);
    vistaDesdeModelo();
}

// Watches the grid and the supplier box. Keys handled here return true, which stops them from
// reaching keyPressEvent; F2 would otherwise run the quick action twice.
bool FrmAsistenteImportarPrecios::eventFilter(QObject* objeto, QEvent* evento)
{
    // The navigation keys show the row reached at once, on release.
    if (objeto == grdPrecios && evento->type() == QEvent::KeyRelease) {
        switch (static_cast<QKeyEvent*>(evento)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // While a key is held down, the repeated releases are ignored and the panel loads only
            // when it is let go.
            if (!static_cast<QKeyEvent*>(evento)->isAutoRepeat())
                MostrarFilaEnPanel(grdPrecios->currentRow() + 1, false);
            break;
        default:
            break;
        }
    }
    // Enter on "Uds x Bl" edits the row's units.
    if (objeto == grdPrecios && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_F2) {
            AccionRapidaArticulo();
            return true;
        }
        // Enter acts only on the units column with a row selected; elsewhere it goes on to the
        // normal handling.
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) &&
            grdPrecios->currentColumn() == GrillaPrecios::UdsXBl && grdPrecios->currentRow() >= 0) {
            m.EditarUdsXBl(grdPrecios->currentRow() + 1);
            vistaDesdeModelo();
            refrescarGrilla();
            return true;
        }
    }
    if (objeto == txtProveedor) {
        if (evento->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(evento)->key();
            if (tecla == Qt::Key_F5) {
                cmdBuscarProveedor_Click();
                return true;
            }
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                ResolverProveedor();
                return true;
            }
        } else if (evento->type() == QEvent::FocusOut) {
            // The event is not consumed: the box must still learn that it lost the focus.
            ResolverProveedor();
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void FrmAsistenteImportarPrecios::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Reached when the focus is outside the grid, whose own F2 is taken by the event filter.
    if (evento->key() == Qt::Key_F2) {
        AccionRapidaArticulo();
        return;
    }
    // Enter belongs to the boxes, never to a default button.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(evento);
}

void FrmAsistenteImportarPrecios::cmdAsistenteAdjuntar_Click()
{
    cmdAdjuntar_Click();
    // Both paths are kept equal, so the review form and step 1 name the same file.
    m.txtArchivoAsistente = m.txtArchivo = txtArchivo->text();
    txtArchivoAsistente->setText(m.txtArchivoAsistente);
}

void FrmAsistenteImportarPrecios::cmdAsistenteAtras_Click()
{
    m.Atras();
    MostrarPaso();
}

void FrmAsistenteImportarPrecios::cmdAsistenteCambiarProveedor_Click()
{
    // Nothing is redrawn when the model reports no change.
    if (m.CambiarProveedor()) {
        vistaDesdeModelo();
        MostrarPaso();
    }
}

void FrmAsistenteImportarPrecios::cmdAsistenteCerrar_Click()
{
    fraAsistente->setVisible(false);
    // Must follow the hiding: it gives the covered controls their focus back only once the frame
    // is hidden.
    focoSegunAsistente();
}

void FrmAsistenteImportarPrecios::cmdAsistenteContinuar_Click()
{
    // Takes both boxes as they stand, so the model works with what is on screen even if the text
    // did not come from typing.
    m.txtArchivoAsistente = txtArchivoAsistente->text();
    m.txtLista = txtLista->text();
    if (m.mPaso == 1) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool sigue = m.ContinuarPaso1();
        QApplication::restoreOverrideCursor();
        vistaDesdeModelo();
        // Drawn whether or not the step was passed: the model's step number says which one to
        // show, so a refusal simply shows step 1 again.
        MostrarPaso();
        (void)sigue;
    } else if (m.mPaso == 2) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool sigue = m.ContinuarPaso2();
        QApplication::restoreOverrideCursor();
        // Also needed for the reading below: cmdProcesar_Click takes the path from the review
        // form's box, and this call is what puts the model's path there.
        vistaDesdeModelo();
        // When the model does not let it through, the step screen stays up in step 2 and no file
        // is read.
        if (!sigue)
            return;
        MostrarPaso();
        // The review form is uncovered and has its focus back before the reading starts, so the
        // progress shown in its status line can be seen.
        fraAsistente->setVisible(false);
        focoSegunAsistente();
        cmdProcesar_Click();
    }
}

} // namespace corvina::importassistant
