/*
 * Builds the main window of the price synchronization and moves data between its widgets and one
 * RegistroLista record, m_registro, which holds the rules of a list. Handlers that load, save or
 * run a list copy the widgets into the record with vistaAModelo, let the record or the run work on
 * it, and show the outcome with modeloAVista. The panel must be created before the editor tab,
 * because it supplies element 11 of the box array. A run is a local object of CmdIniciar_Click,
 * reachable through m_corrida while it works, so that Cancelar and closeEvent can stop it; a close
 * asked meanwhile waits for trabajoTerminado.
 */
#include "sync/window/ui/FrmSincronizar.h"

#include "grid/ui/frmPlanillaDatos.h"

#include "common/Archivos.h"
#include "common/Dll_Display.h"
#include "common/FechaServidor.h"
#include "common/Programas.h"
#include "common/ui/CierreSinCuadros.h"
#include "common/ui/EstadoFormularioVentana.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/SeleccionActual.h"
#include "common/ui/Tema.h"
#include "controls/ui/VozuDiv.h"
#include "data/DB_Dll.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/KoraDialogo.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "sync/run/Sincronizacion.h"
#include "sync/window/BorrarListaProv.h"
#include "sync/window/CatalogoCampos.h"
#include "sync/window/ListasVentana.h"
#include "unattended/PreProceso.h"
#include "unattended/ui/FrmPromptIA.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace corvina::sync {

namespace {

// A page of the tabs scrolls when the window is narrower or lower than the page needs: the
// window's minimum does not grow with its widest page.
QWidget* desplazable(QWidget* pagina)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the area when there is room to spare; scroll bars appear once the
    // area is smaller than the page's minimum size.
    area->setWidgetResizable(true);
    // Keeps the scroll area itself out of the Tab order, so Tab goes from one control of the page
    // to the next without an extra stop.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(pagina);
    return area;
}

// A wrapped label whose every line must show: the tab's layouts never ask a widget's height for
// its width, so its least height follows its text at its width (the page above scrolls instead).
class AltoDeSusLineas final : public QObject {
public:
    using QObject::QObject;
    static constexpr const char* kAltoMenor = "altoMenor"; // a least height of its own, if any
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // A new width changes where the lines break, and Show brings the width the label really
        // has on screen. A new text need not raise either event, so code that puts in a longer
        // text calls ajustar itself. The cast needs no check as long as this filter is installed
        // on labels alone.
        if (evento->type() == QEvent::Resize || evento->type() == QEvent::Show)
            ajustar(*static_cast<QLabel*>(objeto));
        // The event goes on to the label, which still has to lay out and paint itself.
        return false;
    }
    static void ajustar(QLabel& etiqueta)
    {
        const QRect caja = etiqueta.contentsRect();
        // What the height holds besides text: the frame, which contentsRect leaves out, and the
        // label's own margin above and below. With a height of 40, a contents height of 38 and a
        // margin of 3 this gives 2 + 6 = 8.
        const int margenes = etiqueta.height() - caja.height() + 2 * etiqueta.margin();
        // Measures the text wrapped at the width it will be drawn in. The width is kept at 1 or
        // more because a label not yet laid out can be narrower than its margins, and the nearly
        // unlimited height lets the text take as many lines as it needs. An empty text asks for no
        // height at all.
        const int alto =
            etiqueta.text().isEmpty()
                ? 0
                : etiqueta.fontMetrics()
                          .boundingRect(QRect(0, 0, std::max(1, caja.width() - 2 * etiqueta.margin()),
                                              std::numeric_limits<int>::max() / 2),
                                        Qt::AlignLeft | Qt::TextWordWrap, etiqueta.text())
                          .height() +
                      margenes;
        // A label without the property yields 0 here, so its text alone decides. With a property
        // of 68, a text that needs 32 leaves the label at 68 and one that needs 96 raises it to
        // 96.
        const int menor = std::max(alto, etiqueta.property(kAltoMenor).toInt());
        // Setting the minimum makes the layout run again, which can resize the label and bring it
        // back to this filter. Writing the value just when it differs ends that circle.
        if (etiqueta.minimumHeight() != menor)
            etiqueta.setMinimumHeight(menor);
    }
};

// Enter on a focused button presses it, as a click would.
class PulsarConEnter final : public QObject {
public:
    using QObject::QObject;
    // Works on the key press before the button sees it. Outside a dialog Qt presses a focused
    // button with Space, not with Enter, hence this filter; the constructor installs one shared
    // instance on the push buttons and the toolbar's buttons.
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent*>(evento)->key();
        auto* boton = qobject_cast<QAbstractButton*>(objeto);
        if (!boton || (k != Qt::Key_Return && k != Qt::Key_Enter))
            return false;
        if (boton->isEnabled())
            boton->click();
        // The key ends here for a disabled button as well, so Enter on it does not travel on to
        // the parent widgets.
        return true;
    }
};

// Converts twips to pixels: 1440 twips make an inch, and at 96 pixels an inch that is 15 twips a
// pixel. The division drops the remainder, so 2500 gives 166 and 3000 gives 200.
constexpr int twips(int t)
{
    return t / 15;
}

// DataField, tag, label and limit of each element of txtFields.
struct DefinicionCampo {
    const char* dataField;
    // Names the lookup that cmdConsultar opens for the box, compared there in lower case. An empty
    // tag means the box has no lookup.
    const char* tag;
    const char* etiqueta;
    // Greatest number of characters of a single-line box; 0 sets no limit of its own.
    int limite;
    bool variasLineas;
};
// The position of a row is the element's index, the same number as in RegistroLista::Campo, and
// the editor tab reads its captions by number: kCampos[10] is the price list box, Lista = 10.
// Inserting or moving a row would give boxes the caption, limit and lookup of their neighbours.
const std::array<DefinicionCampo, 16> kCampos = {{
    {"Proveedor", "v_ta_corvina", "Nombre de la Lista", 50, false},
    {"ODBC", "", "Cadena de conexion", 250, true},
    {"Sentencia", "", "Sentencia SQL", 0, true},
    {"CuentaProveedor", "VT_PROVEEDORES", "Cuenta Proveedor", 15, false},
    {"PoliticaPrecios", "v_ta_politicaprecios", "Politica de Precios", 4, false},
    {"Tabla", "", "Archivo de Origen", 0, false},
    {"Usuario", "", "Usuario", 0, false},
    {"Pasword", "", "Contrasena", 0, false},
    {"SqlPrevio", "", "Sentencia previa", 0, true},
    {"Condicion", "v_ta_corvina", "Condicion: ", 50, false},
    {"Lista", "v_ma_precioscab", "Lista de Precios", 4, false},
    {"", "VT_PROVEEDORES", "", 15, false},
    {"RangoDesde", "", "Rango desde", 0, false},
    {"RangoHasta", "", "Rango hasta", 0, false},
    {"Notas", "", "Notas", 0, true},
    {"PreProceso", "", "Pre-proceso", 0, false},
}};

// A link of the panel: one stop of the Tab key, with the link itself shown focused. A plain
// label takes the focus first with no link marked, and only the next Tab marks it.
class Enlace : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The base class's focusNextPrevChild moves from link to link inside the label, so calling it
    // once on entry marks the link. The call is qualified with QLabel on purpose: the override
    // below would move the focus out of the label again. Focus that comes by any way other than
    // Tab marks nothing.
    void focusInEvent(QFocusEvent* evento) override
    {
        QLabel::focusInEvent(evento);
        if (evento->reason() == Qt::TabFocusReason || evento->reason() == Qt::BacktabFocusReason)
            QLabel::focusNextPrevChild(evento->reason() == Qt::TabFocusReason); // marks its one link
    }
    // Its one link is marked on entry: Tab and Shift+Tab leave it.
    bool focusNextPrevChild(bool siguiente) override { return QWidget::focusNextPrevChild(siguiente); }
};

// Makes a label whose whole text is one link. The target "#" leads nowhere and just makes
// linkActivated fire, which the caller connects. The text goes into rich text as it is, so it must
// not contain characters that HTML would read as markup.
QLabel* enlace(const QString& texto, QWidget* padre)
{
    auto* l = new Enlace(QStringLiteral("<a href=\"#\">%1</a>").arg(texto), padre);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Has to come after the interaction flags: keyboard-accessible links make QLabel set its focus
    // policy to StrongFocus, which would also take the focus on a click.
    l->setFocusPolicy(Qt::TabFocus);
    return l;
}

// Pending and up-to-date icons of the list of lists.
QIcon iconoLista(int numero)
{
    QPixmap p(16, 16);
    // A new pixmap holds undefined pixels; without this fill the corners around the circle could
    // show anything.
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    // IconoAlDia gives a green disc with a tick, and any other number an orange one with an
    // exclamation mark, so an unknown state reads as pending rather than as up to date.
    pintor.setBrush(numero == IconoAlDia ? QColor(0x2e, 0x8b, 0x57) : QColor(0xe0, 0x8a, 0x00));
    pintor.drawEllipse(2, 2, 12, 12);
    pintor.setPen(QPen(Qt::white, 2));
    if (numero == IconoAlDia) {
        pintor.drawLine(5, 8, 7, 11);
        pintor.drawLine(7, 11, 11, 5);
    } else {
        pintor.drawLine(8, 4, 8, 9);
        pintor.drawPoint(8, 12);
    }
    return QIcon(p);
}

} // namespace

FrmSincronizar::FrmSincronizar(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmSincronizar"));
    setWindowTitle(QStringLiteral("Sincronizacion de Precios"));
    // Held as a replaceable function: verHistorial calls it if it is set and opens nothing if it
    // is empty. The default runs the grid as a modal dialog, so the caller goes on once the
    // operator has closed it.
    abrirPlanilla = [this](const QString& sql, const QString& clave) {
        frmPlanillaDatos planilla(this);
        planilla.sql = sql;
        planilla.PrimaryKey = clave;
        planilla.exec();
    };

    auto* centro = new QWidget(this);
    auto* fila = new QHBoxLayout(centro);
    fila->setContentsMargins(8, 8, 8, 4);
    fila->setSpacing(8);

    // The panel first: it holds the supplier box txtFields(11) that the editor's array needs.
    QWidget* panel = crearPanelLista();
    SSTab1 = new QTabWidget(centro);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The positions 0 to 3 given by these calls are the numbers SSTab1_Click switches on, so the
    // order must stay as it is. The first page is not wrapped in desplazable here because it
    // scrolls its own upper part and keeps the result lines of a run outside the scrolled area.
    SSTab1->addTab(crearPestanaListas(), QStringLiteral("Actualizacion de Listas de Precios"));
    SSTab1->addTab(desplazable(crearPestanaEditor()), QStringLiteral("Configuracion de Listas"));
    SSTab1->addTab(desplazable(crearPestanaGeneral()), QStringLiteral("Configuracion General"));
    SSTab1->addTab(desplazable(crearPestanaEspeciales()), QStringLiteral("Operaciones especiales"));
    fila->addWidget(SSTab1, 1);
    fila->addWidget(panel);
    setCentralWidget(centro);

    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(sbStatusBar);

    // The menu command "Asistente" does what the button "Asistente de importacion" does.
    MnuAsistente = menuBar()->addAction(QStringLiteral("&Asistente")); // Alt+A
    MnuAsistente->setObjectName(QStringLiteral("MnuAsistente"));
    connect(MnuAsistente, &QAction::triggered, this, [this] { MnuAsistente_Click(); });

    // The bar is created inside the editor tab, so its items and the keys that go through it can
    // be set up once the tabs exist, not earlier.
    crearBarraComandos();
    crearTeclas();
    conectarEditor();
    // The toolbar's buttons are reached with Tab like the others; Enter presses any of them.
    auto* pulsar = new PulsarConEnter(this);
    // Toolbar buttons refuse the focus by default. The toolbar makes the button of each action
    // itself, which is why it is asked for through widgetForAction.
    for (QAction* a : TBarTareas->actions())
        if (QWidget* b = TBarTareas->widgetForAction(a))
            b->setFocusPolicy(Qt::TabFocus);
    // Runs after all the tabs are built, since findChildren sees just what already exists. Check
    // boxes are QAbstractButtons too; the condition leaves them out, so Enter on a check box does
    // not toggle it.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(b) || b->parentWidget() == TBarTareas)
            b->installEventFilter(pulsar);
    // The signal brings just the new index, so the one being left is remembered in
    // m_pestanaAnterior: going from tab 0 to tab 1 calls SSTab1_Click(0) and stores 1. The
    // connection is made after the tabs were added, because adding the first one already emits
    // this signal while the window is half built.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int actual) {
        const int anterior = m_pestanaAnterior;
        m_pestanaAnterior = actual;
        SSTab1_Click(anterior);
    });
    // Its first size, framed, fits the screen (a 1366 x 768 one too).
    const QRect pantalla = screen()->availableGeometry();
    // On a 1366 x 768 screen with a 40 pixel task bar the available area is 1366 x 728: the width
    // is min(1100, 1346) = 1100 and the height min(750, 668) = 668. The deductions leave room for
    // the window's frame and title.
    resize(std::min(1100, pantalla.width() - 20), std::min(750, pantalla.height() - 60));
}

FrmSincronizar::~FrmSincronizar() = default;

// Returns a container of two parts: the scrolled page with the toolbar, the tree and the buttons,
// and under it the labels that show how a run is going and how it ended.
QWidget* FrmSincronizar::crearPestanaListas()
{
    auto* pagina = new QWidget;
    auto* col = new QVBoxLayout(pagina);

    TBarTareas = new QToolBar(pagina);
    TBarTareas->setObjectName(QStringLiteral("TBarTareas"));
    TBarTareas->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct {
        const char* clave;
        const char* texto;
        const char* ayuda;
    } botones[] = {
        {"Marcar", "Marcar pendientes", "Marcar todas las listas pendientes"},
        {"Desmarcar", "Desmarcar", "Desmarcar todas las listas"},
        {"ReLeer", "Releer", "Releer listado de proveedores"},
        {"VerHistorialFH", "Cambios por fecha", "Ver Cambios de Precios por Fecha"},
        {"VerHistorialLista", "Cambios de la lista", "Ver Cambios de Precios por Fecha y Lista Seleccionada"},
        {"AbrirLista", "Abrir lista", "Abrir la Lista Original seleccionada"},
        {"BorrarLista", "Borrar articulos", "Borrar del Sistema la lista seleccionada"},
    };
    for (const auto& b : botones) {
        QAction* a = TBarTareas->addAction(QString::fromLatin1(b.texto));
        a->setObjectName(QString::fromLatin1(b.clave));
        a->setToolTip(QString::fromLatin1(b.ayuda));
        // The key is copied for the lambda, because the row of the table it comes from is gone
        // when the button is pressed. It must match one of the names TBarTareas_ButtonClick
        // compares with; a key that matches none does nothing.
        const QString clave = QString::fromLatin1(b.clave);
        connect(a, &QAction::triggered, this, [this, clave] { TBarTareas_ButtonClick(clave); });
    }
    col->addWidget(TBarTareas);

    LvwDiario = new QTreeWidget(pagina);
    LvwDiario->setObjectName(QStringLiteral("LvwDiario"));
    LvwDiario->setRootIsDecorated(false);
    LvwDiario->setAlternatingRowColors(true);
    LvwDiario->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvwDiario->setAllColumnsShowFocus(true);
    QStringList titulos;
    for (const ColumnaListas& c : columnasListas())
        titulos << c.titulo;
    LvwDiario->setHeaderLabels(titulos);
    for (int i = 0; i < static_cast<int>(columnasListas().size()); ++i)
        LvwDiario->setColumnWidth(i, twips(columnasListas()[static_cast<std::size_t>(i)].ancho));
    LvwDiario->setColumnWidth(0, 190);
    // A date and time in the regional form needs a little more than the original's width.
    for (int c : {2, 3})
        LvwDiario->setColumnWidth(
            c, QFontMetrics(font()).horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16);
    LvwDiario->setColumnHidden(1, true); // the name is already in the first column
    connect(LvwDiario, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { LvwDiario_ItemClick(item); });
    // The keyboard moves the selection too, and any key selects the row it leaves current (Home
    // on the first row as well): the panel follows it. The focus alone makes the first row current
    // without selecting it: that chooses no list.
    SeleccionarConElActual(*LvwDiario);
    // One move of the selection can raise both signals connected below, in either order. The test
    // for a selected row waits until the selection has caught up with the current item, and the
    // comparison with the title, which asignarDatosLista sets to the loaded name, keeps the same
    // list from being loaded twice.
    const auto seguirSeleccion = [this] {
        QTreeWidgetItem* actual = LvwDiario->currentItem();
        if (actual && actual->isSelected() && actual->text(0) != lblTitulo->text())
            LvwDiario_ItemClick(actual);
    };
    connect(LvwDiario, &QTreeWidget::currentItemChanged, this, seguirSeleccion);
    connect(LvwDiario, &QTreeWidget::itemSelectionChanged, this, seguirSeleccion);
    // CargarLst and the toolbar's Marcar and Desmarcar block the tree's signals while they set
    // check boxes, so their bulk changes do not load one list after another through this handler.
    connect(LvwDiario, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int columna) {
        if (columna != 0 || !item)
            return;
        // A change of a check box: the row is treated as clicked and then selected.
        LvwDiario_ItemClick(item);
        // The title already carries this row's name by now, so the selection signals raised here
        // find nothing left to load.
        LvwDiario->setCurrentItem(item);
    });
    col->addWidget(LvwDiario, 1);

    auto* pie = new QHBoxLayout;
    ChkTodo = new QCheckBox(QStringLiteral("Volver a Grabar todos los datos "), pagina);
    ChkTodo->setObjectName(QStringLiteral("ChkTodo"));
    pie->addWidget(ChkTodo);
    pie->addStretch(1);
    CmdIniciar = new QPushButton(QStringLiteral("&Sincronizar"), pagina);
    CmdIniciar->setObjectName(QStringLiteral("CmdIniciar"));
    CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), pagina);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    CmdCancelar->setEnabled(false);
    cmdAsistenteImportar = new QPushButton(QStringLiteral("Asistente de importacion"), pagina);
    cmdAsistenteImportar->setObjectName(QStringLiteral("cmdAsistenteImportar"));
    connect(cmdAsistenteImportar, &QPushButton::clicked, this, [this] { cmdAsistenteImportar_Click(); });
    // While a run's banner is up, this "Cancelar" (and Esc) is the banner's own.
    Lbf_CtrlDisplay::marcarCancelar(*CmdCancelar);
    // Does not end the work itself: it leaves the request in mCancelar and passes it to the run,
    // which stops on its own while CmdIniciar_Click is still on the stack. m_corrida is null when
    // no run is active.
    connect(CmdCancelar, &QPushButton::clicked, this, [this] {
        mCancelar = true;
        if (m_corrida)
            m_corrida->cancelar();
    });
    connect(CmdIniciar, &QPushButton::clicked, this, [this] { CmdIniciar_Click(); });
    pie->addWidget(CmdIniciar);
    pie->addWidget(CmdCancelar);
    pie->addWidget(cmdAsistenteImportar);
    col->addLayout(pie);

    // The run's counters, where a cancel stopped a list and what the run noticed about the lists'
    // files stay in sight under the page whatever its scroll, wrapped to the tab's width: they
    // never widen it.
    auto* pestana = new QWidget;
    auto* columna = new QVBoxLayout(pestana);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(desplazable(pagina), 1);
    auto* resultado = new QWidget(pestana);
    auto* lineas = new QVBoxLayout(resultado);
    const auto etiqueta = [resultado](const char* nombre) {
        auto* l = new QLabel(resultado);
        l->setObjectName(QString::fromLatin1(nombre));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Takes the natural width of the text out of the layout's reckoning. The minimum of 1
        // below does the same for the smallest width, which for a wrapped label is that of its
        // longest word, a file path for example.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(1);
        return l;
    };
    lblContadores = etiqueta("lblContadores");
    lblContadores->setWordWrap(true);
    // What the last run noticed about the lists' files, under their counters: a few lines; the
    // lists' reports keep the whole text.
    lblAvisos = etiqueta("lblAvisos");
    lblAvisos->setWordWrap(true);
    lblAvisos->setTextFormat(Qt::PlainText); // list names and file texts as they are
    // The filter is a child of the label it serves and is deleted together with it.
    lblAvisos->installEventFilter(new AltoDeSusLineas(lblAvisos));
    lblAvisos->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAvisos->hide();
    lblDetalle = etiqueta("lblDetalle");
    // Reserves about four lines even when there is little or no text, so the page above does not
    // jump as the details of a run come and go. With a line spacing of 16 this is 16 * 4 + 4 = 68.
    // It must be set before ajustar reads it a few lines down.
    lblDetalle->setProperty(AltoDeSusLineas::kAltoMenor, QFontMetrics(font()).lineSpacing() * 4 + 4);
    lblDetalle->setWordWrap(true);
    lblDetalle->setTextFormat(Qt::PlainText);
    lblDetalle->installEventFilter(new AltoDeSusLineas(lblDetalle));
    AltoDeSusLineas::ajustar(*lblDetalle);
    lineas->addWidget(lblContadores);
    lineas->addWidget(lblAvisos);
    lineas->addWidget(lblDetalle);
    columna->addWidget(resultado);
    return pestana;
}

// Builds the side panel of the selected list. It has no parent until the constructor puts it in
// the row beside the tabs, and SSTab1_Click shows it on the first tab and hides it on the others.
QWidget* FrmSincronizar::crearPanelLista()
{
    panelLista = new QGroupBox;
    panelLista->setObjectName(QStringLiteral("panelLista"));
    panelLista->setFixedWidth(280);
    auto* col = new QVBoxLayout(panelLista);
    // The text SinLista in the title is also a state: SSTab1_Click compares the title with it to
    // decide whether the details of the panel are shown.
    lblTitulo = new QLabel(SinLista, panelLista);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lblTitulo->setFont(f);
    lblTitulo->setWordWrap(true);
    col->addWidget(lblTitulo);

    auto* ubicacion = new QHBoxLayout;
    lblInfo = new QLabel(QStringLiteral("Ubicacion :"), panelLista);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblCambiarDirectorio = enlace(QStringLiteral("Cambiar"), panelLista);
    lblCambiarDirectorio->setObjectName(QStringLiteral("lblCambiarDirectorio"));
    lblAbrir = enlace(QStringLiteral("Abrir"), panelLista);
    lblAbrir->setObjectName(QStringLiteral("lblAbrir"));
    connect(lblCambiarDirectorio, &QLabel::linkActivated, this, [this] { lblCambiarDirectorio_Click(); });
    connect(lblAbrir, &QLabel::linkActivated, this, [this] { lblAbrir_Click(); });
    ubicacion->addWidget(lblInfo);
    ubicacion->addStretch(1);
    ubicacion->addWidget(lblCambiarDirectorio);
    ubicacion->addWidget(lblAbrir);
    col->addLayout(ubicacion);

    lblDirectorio = new QLabel(panelLista);
    lblDirectorio->setObjectName(QStringLiteral("lblDirectorio"));
    lblDirectorio->setWordWrap(true);
    lblDirectorio->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(lblDirectorio);

    lblMensaje = new QLabel(panelLista);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setAlignment(Qt::AlignCenter);
    // Needed for the label to paint the background colour that mostrarMensajeArchivo puts in its
    // palette.
    lblMensaje->setAutoFillBackground(true);
    lblMensaje->setMinimumHeight(24);
    QFont fm = lblMensaje->font();
    fm.setBold(true);
    lblMensaje->setFont(fm);
    col->addWidget(lblMensaje);

    Label12 = new QLabel(QStringLiteral("Seleccione una hoja"), panelLista);
    Label12->setObjectName(QStringLiteral("Label12"));
    cmbHojas = new QComboBox(panelLista);
    cmbHojas->setObjectName(QStringLiteral("cmbHojas"));
    col->addWidget(Label12);
    col->addWidget(cmbHojas);

    lblProveedor = new QLabel(QStringLiteral("Asignar/Filtrar Proveedor"), panelLista);
    lblProveedor->setObjectName(QStringLiteral("lblProveedor"));
    col->addWidget(lblProveedor);
    auto* cuenta = new QHBoxLayout;
    auto* caja = new QLineEdit(panelLista);
    caja->setMaxLength(15);
    // This box enters the array here and not in crearCaja. The second loop of crearPestanaEditor
    // later gives it its name, its properties and the event filter like the rest, and would meet a
    // null pointer if the panel did not exist yet.
    txtFields[11] = caja;
    cmdCons = new QPushButton(QStringLiteral("<< Consultar [F5]"), panelLista);
    cmdCons->setObjectName(QStringLiteral("cmdCons"));
    // The button takes no focus when clicked, so the focus can be placed in the supplier box by
    // cmdCons_Click.
    cmdCons->setFocusPolicy(Qt::NoFocus);
    connect(cmdCons, &QPushButton::clicked, this, [this] { cmdCons_Click(); });
    cuenta->addWidget(caja, 1);
    cuenta->addWidget(cmdCons);
    col->addLayout(cuenta);
    Label13 = new QLabel(panelLista);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setWordWrap(true);
    col->addWidget(Label13);

    // Each box is named after what it blocks, not after what it allows: chkUpdates ticked leaves
    // just new articles, chkAltas ticked leaves just updates. asignarDatosLista therefore fills
    // chkUpdates from soloAlta and chkAltas from soloModificacion.
    chkUpdates = new QCheckBox(QStringLiteral("Bloquear Modificaciones (Solo Altas)"), panelLista);
    chkUpdates->setObjectName(QStringLiteral("chkUpdates"));
    chkAltas = new QCheckBox(QStringLiteral("Bloquear Altas  (Solo actualizaciones)"), panelLista);
    chkAltas->setObjectName(QStringLiteral("chkAltas"));
    col->addWidget(chkUpdates);
    col->addWidget(chkAltas);

    lblDatos = new QLabel(panelLista);
    lblDatos->setObjectName(QStringLiteral("lblDatos"));
    lblDatos->setWordWrap(true);
    lblDatos->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(lblDatos, 1);
    return panelLista;
}

QWidget* FrmSincronizar::crearPestanaEditor()
{
    auto* pagina = new QWidget;
    auto* fila = new QHBoxLayout(pagina);
    auto* izquierda = new QVBoxLayout;
    fila->addLayout(izquierda, 1);

    // Creates the box of one element in the form its row of kCampos asks for and stores it in the
    // array. The boxes have no parent yet: they get one when a layout below takes them, so each
    // has to be placed somewhere on this page.
    auto crearCaja = [this](int i) -> QWidget* {
        const DefinicionCampo& d = kCampos[static_cast<std::size_t>(i)];
        QWidget* w = nullptr;
        if (d.variasLineas) {
            auto* t = new QPlainTextEdit;
            // Tab moves to the next control instead of writing a tab character into the text.
            t->setTabChangesFocus(true);
            // The SQL statement is shown with its own line breaks and scrolls sideways; the other
            // multi-line boxes wrap.
            if (i == 2)
                t->setLineWrapMode(QPlainTextEdit::NoWrap);
            w = t;
        } else {
            auto* l = new QLineEdit;
            if (d.limite > 0)
                l->setMaxLength(d.limite);
            if (i == 7)
                l->setEchoMode(QLineEdit::Password);
            w = l;
        }
        txtFields[static_cast<std::size_t>(i)] = w;
        return w;
    };
    for (int i = 0; i < 16; ++i)
        if (i != 11)
            crearCaja(i);
    // Covers element 11 as well. These properties are how the rest of the window recognizes a box:
    // the event filter reads Tag and Index when it takes the focus, cmdConsultar chooses the
    // lookup by Tag, and both test the beginning of the object name.
    for (int i = 0; i < 16; ++i) {
        QWidget* w = txtFields[static_cast<std::size_t>(i)];
        const DefinicionCampo& d = kCampos[static_cast<std::size_t>(i)];
        w->setObjectName(QStringLiteral("txtFields(%1)").arg(i));
        w->setProperty("DataField", QString::fromLatin1(d.dataField));
        // Set even when it is empty. The event filter asks whether the property exists, so a box
        // with an empty tag still becomes the active control, but with the lookup button disabled.
        w->setProperty("Tag", QString::fromLatin1(d.tag));
        w->setProperty("Index", i);
        w->installEventFilter(this);
    }
    campo(1)->setToolTip(QStringLiteral("Cadena de coneccion"));
    campo(12)->setToolTip(QStringLiteral("Ejemplo. A1"));
    campo(13)->setToolTip(QStringLiteral("Ejemplo G100"));

    auto* cabecera = new QFormLayout;
    cabecera->addRow(QString::fromLatin1(kCampos[0].etiqueta), campo(0));
    auto* cuentas = new QHBoxLayout;
    cuentas->addWidget(campo(3), 2);
    cuentas->addWidget(new QLabel(QString::fromLatin1(kCampos[4].etiqueta)));
    cuentas->addWidget(campo(4), 1);
    cuentas->addWidget(new QLabel(QString::fromLatin1(kCampos[10].etiqueta)));
    cuentas->addWidget(campo(10), 1);
    cabecera->addRow(QString::fromLatin1(kCampos[3].etiqueta), cuentas);
    izquierda->addLayout(cabecera);

    SSTab2 = new QTabWidget(pagina);
    SSTab2->setObjectName(QStringLiteral("SSTab2"));
    izquierda->addWidget(SSTab2, 1);

    // 1: Archivo
    {
        auto* p = new QWidget;
        auto* g = new QGridLayout(p);
        // Running row number of the grid: the last widget of each row advances it, so a row can be
        // inserted without renumbering those below.
        int r = 0;
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[5].etiqueta)), r, 0);
        g->addWidget(campo(5), r, 1);
        CmdBuscar = new QPushButton(QStringLiteral("Buscar >"), p);
        CmdBuscar->setObjectName(QStringLiteral("CmdBuscar"));
        g->addWidget(CmdBuscar, r++, 2);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[6].etiqueta)), r, 0);
        g->addWidget(campo(6), r++, 1, 1, 2);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[7].etiqueta)), r, 0);
        g->addWidget(campo(7), r++, 1, 1, 2);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[1].etiqueta)), r, 0, Qt::AlignTop);
        campo(1)->setMaximumHeight(70);
        g->addWidget(campo(1), r++, 1, 1, 2);
        ChkHDR = new QCheckBox(QStringLiteral("Nombre de Campo titulo excel. F1,F2,etc "), p);
        g->addWidget(ChkHDR, r++, 1, 1, 2);
        auto* botones = new QHBoxLayout;
        CmdProbarConexion =
            new QPushButton(QStringLiteral("&Probar Conexion (Generar cadena de conexion)"), p);
        CmdProbarConexion->setObjectName(QStringLiteral("CmdProbarConexion"));
        CmdCambiarODBC = new QPushButton(QStringLiteral("Buscar otra opcion de conexion"), p);
        CmdCambiarODBC->setObjectName(QStringLiteral("CmdCambiarODBC"));
        botones->addWidget(CmdProbarConexion);
        botones->addWidget(CmdCambiarODBC);
        botones->addStretch(1);
        CmdProgramar = new QPushButton(QStringLiteral("Tarea Programada"), p);
        CmdProgramar->setObjectName(QStringLiteral("CmdProgramar"));
        botones->addWidget(CmdProgramar);
        g->addLayout(botones, r++, 1, 1, 2);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[15].etiqueta)), r, 0);
        auto* script = new QHBoxLayout;
        script->addWidget(campo(15), 1);
        CmdBuscarScript = new QPushButton(QStringLiteral("Buscar >"), p);
        CmdBuscarScript->setObjectName(QStringLiteral("CmdBuscarScript"));
        CmdEditarScript = new QPushButton(QStringLiteral("Editar"), p);
        CmdEditarScript->setObjectName(QStringLiteral("CmdEditarScript"));
        CmdProcesarScript = new QPushButton(QStringLiteral("Probar"), p);
        CmdProcesarScript->setObjectName(QStringLiteral("CmdProcesarScript"));
        script->addWidget(CmdBuscarScript);
        script->addWidget(CmdEditarScript);
        script->addWidget(CmdProcesarScript);
        g->addLayout(script, r++, 1, 1, 2);
        ChkNombreAutomatico =
            new QCheckBox(QStringLiteral("El nombre del archivo se genera automaticamente"), p);
        g->addWidget(ChkNombreAutomatico, r++, 1, 1, 2);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[14].etiqueta)), r, 0, Qt::AlignTop);
        g->addWidget(campo(14), r++, 1, 1, 2);
        g->setColumnStretch(1, 1);
        // After nine rows r is 9, so r - 1 = 8 is the row of the notes, which takes the spare
        // height. The line has to stay after the last row added.
        g->setRowStretch(r - 1, 1);
        SSTab2->addTab(p, QStringLiteral("1: Archivo "));
    }
    // 2: Tabla
    {
        auto* p = new QWidget;
        auto* g = new QGridLayout(p);
        cmbTabla = new QComboBox(p);
        cmbTabla->setObjectName(QStringLiteral("cmbTabla"));
        // Editable, so that a sheet or table can be typed even when the source could not be opened
        // and no names are offered.
        cmbTabla->setEditable(true);
        g->addWidget(new QLabel(QStringLiteral("Hoja o tabla")), 0, 0);
        g->addWidget(cmbTabla, 0, 1);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[12].etiqueta)), 0, 2);
        g->addWidget(campo(12), 0, 3);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[13].etiqueta)), 0, 4);
        g->addWidget(campo(13), 0, 5);
        g->addWidget(new QLabel(QString::fromLatin1(kCampos[8].etiqueta)), 1, 0, Qt::AlignTop);
        campo(8)->setMaximumHeight(50);
        g->addWidget(campo(8), 1, 1, 1, 5);
        CmdProbarLectura =
            new QPushButton(QStringLiteral("&Probar Conexion (Generar lectura previa de la tabla)"), p);
        CmdProbarLectura->setObjectName(QStringLiteral("CmdProbarLectura"));
        g->addWidget(CmdProbarLectura, 2, 1, 1, 5, Qt::AlignLeft);
        MSFlexGrid2 = new QTableWidget(p);
        MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
        MSFlexGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
        MSFlexGrid2->setAlternatingRowColors(true);
        g->addWidget(MSFlexGrid2, 3, 0, 1, 6);
        g->setColumnStretch(1, 2);
        g->setColumnStretch(3, 1);
        g->setColumnStretch(5, 1);
        g->setRowStretch(3, 1);
        SSTab2->addTab(p, QStringLiteral("2: Tabla "));
    }
    // 3. Asignar Campos
    {
        auto* p = new QWidget;
        auto* col = new QVBoxLayout(p);
        auto* arriba = new QHBoxLayout;
        CmdCampos = new QPushButton(QStringLiteral("Obtener  el Nombre de los campos"), p);
        CmdCampos->setObjectName(QStringLiteral("CmdCampos"));
        arriba->addWidget(CmdCampos);
        arriba->addStretch(1);
        col->addLayout(arriba);
        // One row for each entry of catalogoCampos, and three columns. Columns 0 and 2 are the
        // pair the record keeps in FilaMapeo, target name and source field; column 1 is the
        // caption for the operator.
        MSFlexGrid1 = new QTableWidget(static_cast<int>(catalogoCampos().size()), 3, p);
        MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
        MSFlexGrid1->setHorizontalHeaderLabels(
            {QStringLiteral("Campo"), QStringLiteral("Campo Destino"), QStringLiteral("Campo Origen")});
        // 2500 twips are 166 pixels, so the first column starts at 206; the second is 200 + 120 =
        // 320. The last column takes what remains.
        MSFlexGrid1->setColumnWidth(0, twips(2500) + 40);
        MSFlexGrid1->setColumnWidth(1, twips(3000) + 120);
        MSFlexGrid1->horizontalHeader()->setStretchLastSection(true);
        MSFlexGrid1->verticalHeader()->setVisible(false);
        MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
        // The table's own editing is turned off because cells are edited through txtEdit, the line
        // edit created below.
        MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        MSFlexGrid1->installEventFilter(this);
        col->addWidget(MSFlexGrid1, 1);
        // A child of the viewport, not of the table, so its position is in the same coordinates as
        // the cells and it is clipped at the edge of the visible grid. It stays hidden until a
        // cell is edited.
        txtEdit = new QLineEdit(MSFlexGrid1->viewport());
        txtEdit->setObjectName(QStringLiteral("txtEdit"));
        // Sends the lookup to the branch of cmdConsultar that offers the field names of the source
        // instead of a table of the database.
        txtEdit->setProperty("Tag", QStringLiteral("Destino"));
        txtEdit->hide();
        txtEdit->installEventFilter(this);
        auto* cond = new QHBoxLayout;
        cond->addWidget(new QLabel(QStringLiteral("Condicion: ")));
        auto* donde = new QLabel(QStringLiteral("Where"));
        cond->addWidget(donde);
        cond->addWidget(campo(9), 1);
        col->addLayout(cond);
        for (const char* ayuda :
             {"1.Si la codificacion del articulo es automatica, el sistema tomara los siguientes campos como "
              "Clave "
              "Primaria.",
              "Codigo del Proveedor + Codigo Articulo del proveedor + Rubro + Nombre de la Lista",
              "2.Si la codificacion se asigna segun el valor de un campo, tenga en cuenta, si ese codigo "
              "existe en "
              "otra lista, el sistema tomara los valores de otra lista, ya que lo detectara como "
              "existente"}) {
            auto* l = new QLabel(QString::fromLatin1(ayuda));
            l->setWordWrap(true);
            col->addWidget(l);
        }
        SSTab2->addTab(p, QStringLiteral("3. Asignar Campos"));
    }
    // 4. Generar SQL
    {
        auto* p = new QWidget;
        auto* col = new QVBoxLayout(p);
        auto* arriba = new QHBoxLayout;
        CmdGenerarSQL =
            new QPushButton(QStringLiteral("&Generar Sentencia SQL, segun asignaciin de campos."), p);
        CmdGenerarSQL->setObjectName(QStringLiteral("CmdGenerarSQL"));
        cmdProbar = new QPushButton(QStringLiteral("&Probar sentencia"), p);
        cmdProbar->setObjectName(QStringLiteral("cmdProbar"));
        arriba->addWidget(CmdGenerarSQL);
        arriba->addWidget(cmdProbar);
        arriba->addStretch(1);
        col->addLayout(arriba);
        ChkUnaPorHoja = new QCheckBox(
            QStringLiteral(
                "Generar una sentencia para cada hoja. (Todas las hojas deben tener la misma estructura)"),
            p);
        col->addWidget(ChkUnaPorHoja);
        col->addWidget(new QLabel(QStringLiteral("Sentencia de Seleccion")));
        col->addWidget(campo(2), 1);
        auto* ayuda = new QLabel(QStringLiteral(
            "Es importante usar los alias AS... ART_CODIGOPROV - ART_DESCRIPCION - ART_DESCRIPCIONABREV - "
            "ART_RUBRO - ART_LINEA - ART_PRECIOPROV ya que el sistema usa esos datos para realizar la "
            "actualizacion de precios"));
        ayuda->setWordWrap(true);
        col->addWidget(ayuda);
        auto* ejemplo =
            new QLabel(QStringLiteral("Ejemplo: Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                      "ART_DESCRIPCION, [RUBRO] as ART_RUBRO, "
                                      "[MARCA] as ART_LINEA, [PRECIO] as ART_PRECIOPROV from [Hoja1$]"));
        ejemplo->setWordWrap(true);
        col->addWidget(ejemplo);
        SSTab2->addTab(p, QStringLiteral("4. Generar SQL"));
    }
    // Campos Clave and the list's options
    {
        auto* p = new QWidget;
        auto* col = new QVBoxLayout(p);
        ChkSoloAltas = new QCheckBox(QStringLiteral("Bloquear Modificaciones (Solo permite Altas)"), p);
        ChkSoloUpdate = new QCheckBox(QStringLiteral("Bloquear Altas  (Solo permite actualizaciones)"), p);
        ChkListaCompras = new QCheckBox(QStringLiteral("Generar Lista de Compras"), p);
        // Each check box shows one option of the record, and the four of ChkClave use the same
        // indexes 0 to 3 as the record's setChkClave.
        ChkListaVentas = new QCheckBox(QStringLiteral("Generar Lista de Ventas"), p);
        ChkClave[0] = new QCheckBox(QStringLiteral("Incluir el  Rubro"), p);
        ChkClave[1] = new QCheckBox(QStringLiteral("Incluir la Marca"), p);
        ChkClave[2] = new QCheckBox(QStringLiteral("El campo clave es el CODIGO DE BARRAS"), p);
        ChkClave[3] = new QCheckBox(QStringLiteral("No remplazar politica de precio"), p);
        ChkSinUnidad = new QCheckBox(
            QStringLiteral("Si no informa unidad, el costo es el mismo de la unidad de medida de ventas"), p);
        for (QCheckBox* c : {ChkSoloAltas, ChkSoloUpdate, ChkListaCompras, ChkListaVentas, ChkClave[0],
                             ChkClave[1], ChkClave[2], ChkClave[3], ChkSinUnidad})
            col->addWidget(c);
        auto* descuento = new QHBoxLayout;
        descuento->addWidget(new QLabel(QStringLiteral("Descuento sobre el precio del proveedor (%)")));
        TxtDescuento = new QLineEdit(p);
        TxtDescuento->setObjectName(QStringLiteral("TxtDescuento"));
        TxtDescuento->setMaximumWidth(80);
        descuento->addWidget(TxtDescuento);
        descuento->addStretch(1);
        col->addLayout(descuento);
        auto* asociados = new QHBoxLayout;
        asociados->addWidget(new QLabel(QStringLiteral("Proveedores asociados")));
        for (int i = 0; i < 3; ++i) {
            auto* e = new QLineEdit(p);
            e->setObjectName(QStringLiteral("txtFieldsProv(%1)").arg(i));
            e->setMaxLength(15);
            e->setProperty("Tag", QStringLiteral("vt_proveedores"));
            // These numbers, 0 to 2, repeat indexes of txtFields. What tells the two arrays apart
            // is the object name: "txtFieldsProv(0)" does not begin with "txtFields(", so
            // cmdConsultar does not validate element 0 of the editor after a lookup made here.
            e->setProperty("Index", i);
            e->installEventFilter(this);
            txtFieldsProv[static_cast<std::size_t>(i)] = e;
            asociados->addWidget(e);
        }
        col->addLayout(asociados);
        col->addStretch(1);
        SSTab2->addTab(p, QStringLiteral("Campos Clave"));
    }
    for (auto [nombre, c] :
         {std::pair{"ChkSoloAltas", ChkSoloAltas}, std::pair{"ChkSoloUpdate", ChkSoloUpdate},
          std::pair{"ChkListaCompras", ChkListaCompras}, std::pair{"ChkListaVentas", ChkListaVentas},
          std::pair{"ChkHDR", ChkHDR}, std::pair{"ChkNombreAutomatico", ChkNombreAutomatico},
          std::pair{"ChkSinUnidad", ChkSinUnidad}, std::pair{"ChkUnaPorHoja", ChkUnaPorHoja}})
        c->setObjectName(QString::fromLatin1(nombre));
    for (int i = 0; i < 4; ++i)
        ChkClave[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("ChkClave(%1)").arg(i));

    VozuDiv1 = new VozuDiv(pagina);
    VozuDiv1->setObjectName(QStringLiteral("VozuDiv1"));
    // One column of items (body and caption) and the bar's narrow edge.
    VozuDiv1->setFixedWidth(68);
    VozuDiv1->setMinimumHeight(560); // the eight items shown, with their captions
    // A click on the bar leaves the focus in the field being edited; Tab still reaches it.
    VozuDiv1->setFocusPolicy(Qt::TabFocus);
    // The bar does not arrange itself when resized: the window asks it to.
    VozuDiv1->installEventFilter(this);
    fila->addWidget(VozuDiv1);
    return pagina;
}

QWidget* FrmSincronizar::crearPestanaGeneral()
{
    auto* pagina = new QWidget;
    auto* col = new QVBoxLayout(pagina);
    ChkBloquerTodasLasAltas = new QCheckBox(
        QStringLiteral("Bloquear todas las Altas, solo se permite modificar precios. "), pagina);
    ChkBloquerTodasLasAltas->setObjectName(QStringLiteral("ChkBloquerTodasLasAltas"));
    ChkActualizarInsumos =
        new QCheckBox(QStringLiteral("Sincronizar precios de insumos con el articulo madre."), pagina);
    ChkActualizarInsumos->setObjectName(QStringLiteral("ChkActualizarInsumos"));
    col->addWidget(ChkBloquerTodasLasAltas);
    col->addWidget(ChkActualizarInsumos);
    col->addStretch(1);
    return pagina;
}

// Loads the bar's standard items first and then adds the one for the assistant. That item starts
// disabled; HabilitarEdicion and asignarDatosLista enable it once there is a list to work on.
void FrmSincronizar::crearBarraComandos()
{
    // The form keeps no saved values of its own for the bar: it loads with the reading
    // defaults, the default item set and the style and icon folder of the shared INI file.
    VozuDiv1->modelo().ReadProperties(PropiedadesGuardadas());
    connect(VozuDiv1, &VozuDiv::click, this, &FrmSincronizar::VozuDiv1_Click);
    VozuDiv1->modelo().AddItem(QStringLiteral("PROCESARIA"), QStringLiteral("IA"),
                               QStringLiteral("Abrir asistente para escribir el prompt"));
    HabilitarBoton("ProcesarIA", false);
}

void FrmSincronizar::HabilitarBoton(const char* boton, bool valor)
{
    VozuDiv1->modelo().SetButtonEnabled(QString::fromLatin1(boton), valor);
}

// Routes the function keys and Esc to the command bar, whatever control of the window has the
// focus. Being shortcuts, they act before the focused widget gets the key; the exception is Esc
// inside the cell editor, which eventFilter claims for itself.
void FrmSincronizar::crearTeclas()
{
    for (int tecla :
         {Qt::Key_Escape, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F10}) {
        auto* atajo = new QShortcut(QKeySequence(tecla), this);
        atajo->setContext(Qt::WindowShortcut);
        connect(atajo, &QShortcut::activated, this, [this, tecla] { KeyAnalisis(tecla); });
    }
    auto* ayuda = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The help topic is the name of the running program file without its folder and extension.
    connect(ayuda, &QShortcut::activated, this,
            [] { AbrirAyudaEnLinea(QFileInfo(QCoreApplication::applicationFilePath()).baseName()); });
}

// Returns true when the key set off a command. The command runs inside this call, through the
// click signal that VozuDiv1_Click is connected to.
bool FrmSincronizar::KeyAnalisis(int tecla)
{
    // The bar's key table decides; its click runs the command.
    bool lanzado = false;
    // Listens just for the length of this call, to learn whether the bar clicked an item. The
    // lambda refers to a local variable, so the connection must be cut before returning; left in
    // place, the next click would write to a variable that no longer exists.
    const QMetaObject::Connection aviso =
        connect(VozuDiv1, &VozuDiv::click, this, [&lanzado] { lanzado = true; });
    int codigo = VozuDiv::CodigoTecla(tecla);
    VozuDiv1->modelo().KeyAnalisis(codigo);
    disconnect(aviso);
    return lanzado;
}

// Switches the window between waiting for a list and editing one. Element 11 is left out because
// it belongs to the side panel, where mostrarPanel enables it. The state of the Grabar item set
// here is also read back by SSTab1_Click to know whether an edit is under way.
void FrmSincronizar::HabilitarEdicion(bool editar)
{
    for (int i = 0; i < 16; ++i)
        if (i != 11)
            campo(i)->setEnabled(editar);
    // The name stays open when nothing is being edited: entering a name there is how a stored list
    // is loaded or a new one begun.
    if (!editar)
        campo(0)->setEnabled(true);
    // Groups the changes of the six items into one update of the bar; the call must be matched by
    // EndUpdate.
    VozuDiv1->modelo().BeginUpdate();
    HabilitarBoton("Nuevo", !editar);
    HabilitarBoton("Borrar", editar);
    HabilitarBoton("Grabar", editar);
    HabilitarBoton("Cerrar", !editar);
    HabilitarBoton("Cancelar", editar);
    HabilitarBoton("ProcesarIA", editar);
    VozuDiv1->modelo().EndUpdate();
}

// Runs a command of the bar, whether it comes from a click or, through KeyAnalisis, from the
// keyboard. The key is turned to upper case first, so the comparisons below do not depend on how
// the item was written.
void FrmSincronizar::VozuDiv1_Click(const QString& claveDada)
{
    const QString clave = claveDada.toUpper();
    RegistroLista& r = m_registro;
    auto alNombre = [this] {
        SSTab1->setCurrentIndex(1);
        campo(0)->setFocus();
    };
    if (clave == QStringLiteral("NUEVO")) {
        // The tab is changed before the reset, because the change itself runs SSTab1_Click, which
        // may enable the editing of whatever the editor still holds. Done in this order, the reset
        // has the last word.
        SSTab1->setCurrentIndex(1);
        InicializarFormulario();
        // The three mode flags are set together, after the reset, so that just one of them is true
        // whatever the reset left in them.
        r.mAgregando = true;
        r.mBorrando = false;
        r.mEditando = false;
        alNombre();
    } else if (clave == QStringLiteral("BORRAR")) {
        if (dialogs().message(QStringLiteral("Confirma la baja de este registro?"),
                              MsgStyle::YesNo | MsgStyle::Exclamation | MsgStyle::DefaultButton2,
                              QStringLiteral("Atencion!")) == AnswerYes) {
            // The record acts on its own copy of the boxes, so they are copied before
            // ActualizarDatos. With mBorrando set, that call deletes the list instead of saving
            // it.
            vistaAModelo();
            r.mAgregando = false;
            r.mBorrando = true;
            r.mEditando = false;
            r.ActualizarDatos(true);
            InicializarFormulario();
            alNombre();
        }
    } else if (clave == QStringLiteral("GRABAR")) {
        // A discount that is not a number is never saved (the run would refuse the list).
        if (!TxtDescuento_LostFocus()) {
            TxtDescuento->setFocus();
            return;
        }
        vistaAModelo();
        // Validation and saving both work on the record, which is why the widgets were copied just
        // before. When mConfigInvalida is set after the save, the record is shown again instead of
        // being reset, so the operator keeps what was typed and can correct it.
        if (r.ValidarCampos()) {
            r.ActualizarDatos(true);
            if (!r.mConfigInvalida)
                InicializarFormulario();
            else
                modeloAVista();
        }
        // With an invalid configuration the tab and the focus stay where they are, so the cursor
        // is not taken away from what has to be corrected.
        if (!r.mConfigInvalida)
            alNombre();
    } else if (clave == QStringLiteral("CONSULTAR")) {
        cmdConsultar();
    } else if (clave == QStringLiteral("CANCELAR")) {
        InicializarFormulario();
    } else if (clave == QStringLiteral("CERRAR")) {
        close();
    } else if (clave == QStringLiteral("PROCESARIA")) {
        vistaAModelo();
        const int preProceso = RegistroLista::IndiceCampo(QStringLiteral("PreProceso"));
        // The assistant works on this copy of the values. Tabla, PreProceso and
        // ChkNombreAutomatico are brought back afterwards, while the name and the notes are just
        // handed over. Nothing is stored by this command: the changes reach the database when the
        // operator saves the list.
        CamposListaEditor campos;
        campos.Proveedor = r.txtFields[RegistroLista::Proveedor];
        campos.Tabla = r.txtFields[RegistroLista::Tabla];
        campos.PreProceso = r.txtFields[preProceso];
        campos.Notas = r.txtFields[RegistroLista::IndiceCampo(QStringLiteral("Notas"))];
        campos.ChkNombreAutomatico = r.ChkNombreAutomatico();
        AbrirAsistenteIA(this, campos);
        r.txtFields[RegistroLista::Tabla] = campos.Tabla;
        r.txtFields[preProceso] = campos.PreProceso;
        r.setChkNombreAutomatico(campos.ChkNombreAutomatico);
        modeloAVista();
    }
}

// Returns the record, the boxes, the preview grid and the mapping grid to their empty state and
// leaves the editing mode. Reloading the list of lists creates its rows anew and loses the ticks,
// so a caller that must keep them passes false.
void FrmSincronizar::InicializarFormulario(bool recargarListas)
{
    // Element 11 is the supplier of the side panel, not part of the editor, so its text is carried
    // across the reset of the record; otherwise modeloAVista would show the box empty.
    const QString proveedorPrincipal = textoCampo(11);
    m_registro.InicializarFormulario();
    m_registro.txtFields[RegistroLista::ProveedorPrincipal] = proveedorPrincipal;
    // The connection belongs to the source of the list being left; the next list must open its
    // own.
    mCnnOrigen.reset();
    modeloAVista();
    // clear() empties the cells but keeps the numbers of rows and columns, so those are set to 0
    // separately.
    MSFlexGrid2->clear();
    MSFlexGrid2->setRowCount(0);
    MSFlexGrid2->setColumnCount(0);
    InicializaGridCampos();
    HabilitarEdicion(false);
    // An empty list of source fields makes the next lookup in the mapping grid read them again.
    // Kept, it would offer the fields of the previous list's file.
    m_camposOrigen.clear();
    if (recargarListas)
        CargarLst();
}

// Reads an element without the caller having to know whether it is a single-line or a multi-line
// box.
QString FrmSincronizar::textoCampo(int indice) const
{
    QWidget* w = campo(indice);
    if (auto* l = qobject_cast<QLineEdit*>(w))
        return l->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return t->toPlainText();
    return QString();
}

void FrmSincronizar::fijarCampo(int indice, const QString& texto)
{
    QWidget* w = campo(indice);
    if (auto* l = qobject_cast<QLineEdit*>(w))
        l->setText(texto);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->setPlainText(texto);
}

// --- Start-up and shut-down ---------------------------------------------------------------

void FrmSincronizar::Form_Load(const QString& parametroAdicional)
{
    // Any parameter that is not blank means the window runs unattended; CmdIniciar_Click passes
    // this on to the run.
    mSilencioso = !parametroAdicional.trimmed().isEmpty();
    // Before anything reads the lists: an older database gets the list table's pre-process
    // column, and a missing runtime or scripts folder is told (unattended: the log's first line).
    VerificarEntornoPreProceso();
    PrepararBaseVentana(gDB());
    AplicarEstilo(*this, true, -1);
    sbStatusBar->showMessage(QString());
    // Comes after the database has been prepared, because it already reads the lists through
    // CargarLst.
    InicializarFormulario();
    RestaurarGeometriaFormulario(*this);
    SSTab1->setCurrentIndex(0);
    LvwDiario->setEnabled(true);
    // An empty name selects no list. It needs a variable because asignarDatosLista takes it by
    // reference and writes SinLista into it.
    QString ninguna;
    asignarDatosLista(ninguna);
}

void FrmSincronizar::Form_Unload()
{
    // The window can be asked to close more than once; the settings are saved and alDescargar is
    // called the first time alone.
    if (m_descargada)
        return;
    m_descargada = true;
    // A window that was never on screen (the unattended road) has no place or size of the user's:
    // it keeps the ones the user left, or none, so that the next opening is not the size of a
    // screen nobody saw.
    const bool enPantalla = testAttribute(Qt::WA_WState_ExplicitShowHide);
    const std::optional<QRect> guardada = enPantalla ? std::nullopt : GeometriaGuardada(*this);
    // The save below writes the geometry the window has at that moment. A window never shown is
    // therefore given the stored one first, so the same values are written back. When nothing was
    // stored, what the save wrote is removed again after it.
    if (guardada)
        setGeometry(*guardada);
    GuardarConfigFormulario(*this);
    if (!enPantalla && !guardada)
        BorrarGeometriaGuardada(*this);
    if (alDescargar)
        alDescargar();
}

void FrmSincronizar::closeEvent(QCloseEvent* evento)
{
    // A close while a run or an undo works (the operator's, or the session ending) stops it as
    // Cancelar does, with nobody left to answer a box; the window closes once the work has ended,
    // and the session's end is recorded then (the work's connection stays open until it stops).
    if (m_trabajando) {
        // Remembered for trabajoTerminado, which asks for the close again when the work is over.
        // The event is refused below, since closing now would save and unload the window under a
        // run still using its widgets and record.
        m_cerrarAlTerminar = true;
        CerrarSinCuadros();
        mCancelar = true;
        if (m_corrida)
            m_corrida->cancelar();
        // The banner may be shown by some other view or by none; the cast then gives null and
        // nothing is pressed.
        if (auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista()))
            cartel->presionarCancelar();
        evento->ignore();
        return;
    }
    Form_Unload();
    evento->accept();
}

void FrmSincronizar::trabajoTerminado()
{
    m_trabajando = false;
    // The close is queued and not called directly, because this function runs from a scope guard
    // of CmdIniciar_Click: the run object is still alive at that point and the handler has not
    // returned. The event loop closes the window once the stack has unwound.
    if (m_cerrarAlTerminar)
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

// --- List of lists and the panel of the selected list -------------------------------------

void FrmSincronizar::CargarLst()
{
    // Clearing the tree and setting the check boxes would raise the signals that load a list into
    // the editor, once for row after row; they are blocked until the tree is complete.
    const QSignalBlocker bloqueo(LvwDiario);
    LvwDiario->clear();
    for (const FilaListas& f : CargarListas(gDB())) {
        // The tree owns the item. The columns arrive ready for display; other methods read the
        // name from columns 0 and 1 and the path of the list's file from column 4.
        auto* item = new QTreeWidgetItem(LvwDiario, f.columnas);
        item->setIcon(0, iconoLista(f.icono));
        // The state is kept as a number beside the picture, because the Marcar button has to find
        // the pending lists and an icon cannot be compared.
        item->setData(0, Qt::UserRole, f.icono);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        for (int c = 5; c <= 9; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // No caption is cut ("Actualizados", "Sin Cambios"): a column is at least as wide as its
    // title in the font the window's style gave the header.
    const QFontMetrics titulo(LvwDiario->header()->font());
    // A column is widened and never narrowed: at 80 pixels with a title 90 wide it becomes 90 + 24
    // = 114, while one the operator has made 200 wide stays so after each reload.
    for (int c = 0; c < LvwDiario->columnCount(); ++c)
        LvwDiario->setColumnWidth(
            c, std::max(LvwDiario->columnWidth(c),
                        titulo.horizontalAdvance(LvwDiario->headerItem()->text(c)) + 2 * 12));
    LvwDiario->setEnabled(true);
}

// Shows or hides the details of the panel. The title is not among them: it stays in sight to say
// that no list is selected.
void FrmSincronizar::mostrarPanel(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblCambiarDirectorio, lblDirectorio, lblInfo, lblDatos,
                                                      campo(11), lblProveedor, chkAltas, chkUpdates, cmbHojas,
                                                      Label12, Label13, lblMensaje, lblAbrir, cmdCons})
        w->setVisible(visible);
    // Hiding a box does not disable it, and HabilitarEdicion skips this element, so its enabled
    // state is set here.
    campo(11)->setEnabled(visible);
}

void FrmSincronizar::mostrarMensajeArchivo(bool existe)
{
    lblMensaje->setText(existe ? ArchivoCorrecto : ArchivoNoExiste);
    QPalette p = lblMensaje->palette();
    // Green when the file exists and red when it does not. The same colour goes into the palette
    // and, written in the form "#80ff80", into the style sheet.
    const QColor fondo = existe ? QColor(0x80, 0xFF, 0x80) : QColor(0xFF, 0x00, 0x00);
    p.setColor(QPalette::Window, fondo);
    p.setColor(QPalette::WindowText, Qt::black);
    lblMensaje->setPalette(p);
    // The theme's style sheet would hide the palette's colour.
    lblMensaje->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: black; }").arg(fondo.name()));
}

// Makes a list the current one in the editor and in the side panel. An empty name means no list:
// it is replaced by SinLista in the caller's variable as well, and the panel's details are hidden
// at the end.
void FrmSincronizar::asignarDatosLista(QString& lista)
{
    // Noted before the name is replaced, because the panel and the assistant item depend further
    // down on whether a name was given.
    const bool sinLista = lista.isEmpty();
    DatosPanel datos;
    if (!lista.trimmed().isEmpty())
        datos = LeerDatosPanel(gDB(), lista);
    if (sinLista)
        lista = SinLista;
    // The editor takes the name as if typed: an existing list is loaded with its source's
    // sheets, any other name starts a new list.
    fijarCampo(RegistroLista::Proveedor, lista);
    vistaAModelo();
    // The record validates its own copy of the name, so the box is copied into it first, and the
    // values it loaded are copied back to the widgets after. This step also fills the sheets that
    // CargarHojasLista needs below.
    m_registro.CampoValida(RegistroLista::Proveedor);
    modeloAVista();
    if (m_registro.mEditando)
        InicializaGridCampos();
    lblTitulo->setText(lista);
    // Draws the new title at once, before the database and file checks that follow keep the window
    // busy.
    lblTitulo->repaint();
    if (datos.encontrada) {
        lblDirectorio->setText(datos.directorio);
        chkUpdates->setChecked(datos.soloAlta);
        chkAltas->setChecked(datos.soloModificacion);
        fijarCampo(11, datos.cuentaProveedor);
    }
    lblDatos->setText(lista.trimmed().compare(NombreListaDefault, Qt::CaseInsensitive) == 0
                          ? NotasListaDefault()
                          : QString());
    if (ExisteArchivo(lblDirectorio->text())) {
        // Takes the sheets from cmbTabla, so it has to run after modeloAVista has put there those
        // of the newly loaded list.
        CargarHojasLista(datos.hoja);
        mostrarMensajeArchivo(true);
    } else {
        mostrarMensajeArchivo(false);
        cmbHojas->clear();
    }
    mostrarPanel(!sinLista);
    Label13->clear();
    HabilitarBoton("ProcesarIA", !sinLista);
    if (!textoCampo(11).trimmed().isEmpty())
        Label13->setText(RazonSocialProveedor(gDB(), textoCampo(11)));
}

void FrmSincronizar::CargarHojasLista(const QString& hojaDef)
{
    QStringList tablas;
    for (int i = 0; i < cmbTabla->count(); ++i)
        tablas << cmbTabla->itemText(i);
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // free function of the same name that prepares the entries.
    const HojasPanel h = sync::CargarHojasLista(tablas, hojaDef);
    cmbHojas->clear();
    cmbHojas->addItems(h.entradas);
    cmbHojas->setCurrentIndex(h.seleccion);
}

// A row can be current without being selected, as happens when the tree just receives the focus.
// Such a row does not count, and the result is then an empty string, which the callers take as no
// list chosen.
QString FrmSincronizar::listaSeleccionada() const
{
    QTreeWidgetItem* item = LvwDiario->currentItem();
    return item && item->isSelected() ? item->text(1) : QString();
}

void FrmSincronizar::LvwDiario_ItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The database reads of the load let pending events through: the mouse button's release
    // clicks the row again inside this one, and must not end the quiet of the outer load.
    const bool antes = mSinMensajesOrigen;
    mSinMensajesOrigen = true;
    QString nombre = item->text(0);
    asignarDatosLista(nombre);
    mSinMensajesOrigen = antes;
}

void FrmSincronizar::lblAbrir_Click()
{
    const QString ruta = lblDirectorio->text().trimmed();
    if (ruta.isEmpty())
        dialogs().message(QStringLiteral("Debe seleccionar una lista o un archivo"), MsgStyle::Information,
                          QStringLiteral("Atencion"));
    else if (ExisteArchivo(ruta))
        AbrirArchivo(ruta, QStringLiteral("Aviso al Operador"));
    else
        dialogs().message(QStringLiteral("No se ha encontrado el archivo"), MsgStyle::Information,
                          QStringLiteral("Aviso al Operador"));
}

void FrmSincronizar::lblCambiarDirectorio_Click()
{
    KoraDialogo dialogo;
    dialogo.TituloDialogo = QStringLiteral("Seleccion del Archivo ");
    // Where the list's file is, else the user's documents.
    const QFileInfo actual(lblDirectorio->text().trimmed());
    // The test for an empty text is needed because QFileInfo resolves an empty path to the current
    // folder, which exists, and the dialog would open there instead of in the documents.
    dialogo.CarpetaInicial = !lblDirectorio->text().trimmed().isEmpty() && actual.absoluteDir().exists()
                                 ? actual.absolutePath()
                                 : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A cancelled dialog is reported by the result of MostrarAbrir, which the next line tests.
    dialogo.ErrorAlCancelar = false;
    if (!dialogo.MostrarAbrir() || dialogo.NombreArchivo.trimmed().isEmpty())
        return;
    const QString ruta = dialogo.NombreArchivo.trimmed();
    lblDirectorio->setText(ruta);
    mostrarMensajeArchivo(true);
    const QString nombre = listaSeleccionada().trimmed();
    if (nombre.isEmpty()) {
        dialogs().message(QStringLiteral("Debe seleccionar una lista"), MsgStyle::OKOnly, QString());
        return;
    }
    // The new path has to be in the database before CampoValida runs, since that loads the list
    // again from its stored row; in the opposite order the editor would connect to the previous
    // file.
    CambiarArchivoLista(gDB(), nombre, ruta);
    // The editor reloads the list and reconnects its source.
    fijarCampo(RegistroLista::Proveedor, nombre);
    vistaAModelo();
    mSinMensajesOrigen = true;
    m_registro.CampoValida(RegistroLista::Proveedor);
    mSinMensajesOrigen = false;
    modeloAVista();
    // No sheet is proposed: the one stored for the list belonged to the previous file, and the new
    // one may not have it.
    CargarHojasLista(QString());
}

void FrmSincronizar::SSTab1_Click(int anterior)
{
    // Leaving the list of lists puts the editor's inner tabs back on the first step, so each visit
    // starts with the file.
    if (anterior == 0) {
        SSTab2->setCurrentIndex(0);
    }
    switch (SSTab1->currentIndex()) {
    case 0:
        mostrarPanel(lblTitulo->text() != SinLista);
        panelLista->setVisible(true);
        LvwDiario->setEnabled(true);
        break;
    case 1:
        // The editor takes the whole width. It keeps what it holds (the list chosen in the list of
        // lists, or what was being typed); only an editor with nothing in it is reset, and the
        // list of lists keeps its ticks.
        panelLista->setVisible(false);
        // Two signs show that the editor holds something: mEditando for a stored list that was
        // loaded, and the enabled Grabar item for an edit in progress. Either one keeps the
        // contents.
        if (m_registro.mEditando || VozuDiv1->modelo().ItemEnabled(QStringLiteral("GRABAR"))) {
            HabilitarEdicion(true);
        } else {
            InicializarFormulario(false);
        }
        campo(0)->setFocus();
        break;
    case 3:
        // The price receptions of the runs (CargarControl).
        panelLista->setVisible(false);
        CargarControl();
        break;
    default:
        panelLista->setVisible(false);
        break;
    }
}

// --- The run ------------------------------------------------------------------------------

QStringList FrmSincronizar::listasMarcadas() const
{
    // The names follow the order of the tree and come from its hidden second column. With nothing
    // ticked the list is empty, and the request carries the selected list separately in
    // ListaSeleccionada.
    QStringList listas;
    for (int i = 0; i < LvwDiario->topLevelItemCount(); ++i)
        if (LvwDiario->topLevelItem(i)->checkState(0) == Qt::Checked)
            listas << LvwDiario->topLevelItem(i)->text(1);
    return listas;
}

void FrmSincronizar::CmdIniciar_Click()
{
    // The window goes on handling events during a run, so this handler can be reached again before
    // the first call has returned; a second run would share the same record.
    if (m_corrida)
        return;
    // Collects what the operator chose in the widgets before the run starts, because the run loads
    // lists into the same record and the window is reset at the end.
    PedidoSincronizacion pedido;
    pedido.listas = listasMarcadas();
    pedido.silencioso = mSilencioso;
    pedido.ListaSeleccionada = listaSeleccionada().trimmed();
    pedido.lblDirectorio = lblDirectorio->text();
    pedido.cuentaPanel = textoCampo(RegistroLista::ProveedorPrincipal);
    pedido.chkAltas = chkAltas->isChecked() ? 1 : 0;
    pedido.chkUpdates = chkUpdates->isChecked() ? 1 : 0;
    pedido.cmbHojas = cmbHojas->currentText();
    if (mUsarAsistente) {
        pedido.conexionAsistente = mConexionAsistente;
        pedido.sentenciaAsistente = mSentenciaAsistente;
    }
    pedido.omitirPreProceso = mOmitirPreProceso;
    vistaAModelo();
    Sincronizacion corrida(m_registro);
    // Called as the run advances, with the detail and the counters. The text is copied so that its
    // line ends can be turned from CR LF into LF, and the label's height is adjusted by hand since
    // its width has not changed.
    corrida.setProgreso([this](const QString& detalle, const QString& cantidad) {
        lblDetalle->setText(QString(detalle).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        AltoDeSusLineas::ajustar(*lblDetalle);
        lblContadores->setText(cantidad);
    });
    // From here on Cancelar and closeEvent can reach the run. It is a local object, so the pointer
    // must be cleared before the object is destroyed, which the guard below also does if the run
    // leaves by an exception.
    m_corrida = &corrida;
    m_trabajando = true;
    const auto terminado = qScopeGuard([this] {
        m_corrida = nullptr;
        trabajoTerminado();
    });
    mCancelar = false;
    CmdIniciar->setEnabled(false);
    CmdCancelar->setEnabled(true);
    lblContadores->setText(QStringLiteral("Sincronizando..."));
    // The last run's details and notes go with its counters.
    lblDetalle->clear();
    lblAvisos->clear();
    lblAvisos->hide();
    // A running count, compared after the run: if it was 3 and is now 4, a wait for a lock was
    // given up in between. The absolute value means nothing here.
    const std::uint64_t esperasAbandonadas = ado::lockWaitsGivenUp();
    const ResultadoSincronizacion r = corrida.CmdIniciar_Click(pedido);
    // Cleared now and not just by the guard, because the reloads below can let events through and
    // a late Cancelar must not reach a run that has ended. m_trabajando stays true until the guard
    // runs, so a close asked during those reloads is still put off.
    m_corrida = nullptr;
    // (The run puts back, as it ends, the message service it found.)
    if (m_cerrarAlTerminar)
        CerrarSinCuadros();
    CmdCancelar->setEnabled(false);
    CmdIniciar->setEnabled(true);
    // A wait for another program's lock given up before any list (the panel's save, the
    // reception's number) is what the cancel stopped: the counters say so.
    const bool ningunaIniciada = std::none_of(r.listas.begin(), r.listas.end(), [](const ResultadoLista& l) {
        return l.iniciada || !l.esperaCancelada.isEmpty();
    });
    // The lock is named just when three things hold: the run was cancelled, no list started or
    // stopped on a wait of its own, and the count of abandoned waits moved. A run with no lists at
    // all also passes the second test, since none_of is true for an empty range.
    mostrarResultado(r, r.cancelada && ningunaIniciada && ado::lockWaitsGivenUp() != esperasAbandonadas
                            ? QStringLiteral("la base de datos, bloqueada por otra conexion")
                            : QString());
    // The run leaves the editor reset: the list of lists is reloaded and no list is selected.
    InicializarFormulario();
    QString ninguna;
    asignarDatosLista(ninguna);
    // The focus goes back to the lists, where the next run is chosen.
    LvwDiario->setFocus();
}

namespace {

// "1 fila", "3 filas".
QString Filas(long n)
{
    return n == 1 ? QStringLiteral("1 fila") : QStringLiteral("%1 filas").arg(n);
}

// Where the lists a cancel or a fault stopped part way stand: each keeps what it applied and is not
// marked as synchronized; running it again applies the rest. Empty when no list stopped part way.
QString TextoListaDetenida(const ResultadoSincronizacion& r)
{
    QStringList lineas;
    // A fault of the database, or of a source while its rows were read, ended the list (its message
    // said why): no row of it was rejected for that.
    for (const ResultadoLista& l : r.listas) {
        // Left out are lists that did not start, those that finished, those without a fault, and
        // those that stopped while waiting for a lock, which are not told as an error.
        if (!l.iniciada || l.completa || l.falla.isEmpty() || !l.esperaCancelada.isEmpty())
            continue;
        const long grabadas = l.filasGrabadas;
        lineas << (grabadas == 0
                       ? QStringLiteral(
                             "'%1' se interrumpio por un error antes de grabar su primera fila: no "
                             "se grabo nada de ella.")
                             .arg(l.lista)
                       : QStringLiteral("'%1' se interrumpio por un error tras grabar sus primeras %2 y no "
                                        "queda como sincronizada: vuelva a sincronizarla para aplicar el "
                                        "resto.")
                             .arg(l.lista, Filas(grabadas)));
    }
    if (!r.cancelada || r.listas.empty())
        return lineas.join(u'\n');
    // The last entry is taken as the list on which the cancel fell. If it is complete, the cancel
    // came after it and there is nothing to tell; if it carries a fault, it is not described as
    // stopped by the operator.
    const ResultadoLista& ultima = r.listas.back();
    if (ultima.completa || !ultima.falla.isEmpty())
        return lineas.join(u'\n');
    // Stopped while its source was loaded.
    if (!ultima.iniciada) {
        lineas << QStringLiteral("'%1' se detuvo mientras se leia su origen: no se grabo nada de ella.")
                      .arg(ultima.lista);
        return lineas.join(u'\n');
    }
    const QString espera = ultima.esperaCancelada.isEmpty()
                               ? QString()
                               : QStringLiteral(" mientras esperaba a ") + ultima.esperaCancelada;
    // With 3 rows done and a wait for X the line reads "se detuvo tras 3 filas mientras esperaba a
    // X, y no queda como sincronizada"; the comma is added just to close the clause of the wait.
    // Without a wait it reads "tras 3 filas y no queda".
    if (ultima.filas == 0)
        lineas << QStringLiteral("'%1' se detuvo antes de su primera fila%2: no se grabo nada de ella.")
                      .arg(ultima.lista, espera);
    else
        lineas << QStringLiteral("'%1' se detuvo tras %2%3 y no queda como sincronizada: vuelva a "
                                 "sincronizarla para aplicar el resto.")
                      .arg(ultima.lista, Filas(ultima.filas),
                           espera.isEmpty() ? QString() : espera + QLatin1Char(','));
    return lineas.join(u'\n');
}

// 'A', 'A' y 'B', 'A', 'B' y 'C'.
QString NombresListas(const QStringList& listas)
{
    QStringList citadas;
    for (const QString& l : listas)
        citadas << QStringLiteral("'%1'").arg(l);
    // With no names the result is an empty string, and with one just that name in quotes. This
    // also protects takeLast, which must not be called on an empty list.
    if (citadas.size() < 2)
        return citadas.join(QString());
    const QString ultima = citadas.takeLast();
    return citadas.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultima;
}

// What the run noticed about each list's file, one line a note, named by its list when the run
// had more than one. How each file was read (its code page, a decimal mark, what it holds that is
// no row) is kept by no report: those notes come first, every one of them. The lines of rejected
// rows follow, list after list, while there is room; past it, one line says how many more the
// reports keep and of which lists.
QString TextoAvisos(const ResultadoSincronizacion& r)
{
    constexpr int kAvisosMostrados = 8;
    const bool varias = r.listas.size() > 1;
    const auto linea = [varias](const ResultadoLista& l, const QString& aviso) {
        // Both texts are given to a single arg call, which fills the two marks in one pass. In a
        // chain of calls a list name containing "%2" would be filled with the note.
        return varias ? QStringLiteral("'%1': %2").arg(l.lista, aviso) : aviso;
    };
    QStringList lineas;
    for (const ResultadoLista& l : r.listas) {
        // The first notasLectura entries of avisos are the notes on how the file was read and the
        // remainder concerns its rows. The clamp keeps a count larger than the list from reading
        // past its end.
        const int notas = std::clamp(l.notasLectura, 0, static_cast<int>(l.avisos.size()));
        for (int i = 0; i < notas; ++i)
            lineas << linea(l, l.avisos.at(i));
    }
    int mas = 0;
    QStringList cortadas;
    for (const ResultadoLista& l : r.listas) {
        for (qsizetype i = std::clamp(l.notasLectura, 0, static_cast<int>(l.avisos.size()));
             i < l.avisos.size(); ++i) {
            // The limit counts the lines already written, reading notes included. With 6 of those
            // and 5 row lines, 2 row lines are shown and the closing line speaks of 3 more; with 8
            // or more reading notes no row line is shown and all of them are counted.
            if (lineas.size() >= kAvisosMostrados) {
                ++mas;
                if (!cortadas.contains(l.lista))
                    cortadas << l.lista;
                continue;
            }
            lineas << linea(l, l.avisos.at(i));
        }
    }
    // The names go in with the last arg, so a percent sign inside one of them is not taken for a
    // mark still to be filled.
    if (mas > 0)
        lineas << QStringLiteral("... y %1 %2 en %3 %4.")
                      .arg(mas)
                      .arg(mas == 1 ? QStringLiteral("aviso mas") : QStringLiteral("avisos mas"))
                      .arg(cortadas.size() == 1 ? QStringLiteral("el reporte de")
                                                : QStringLiteral("los reportes de"))
                      .arg(NombresListas(cortadas));
    return lineas.join(QLatin1Char('\n'));
}

} // namespace

void FrmSincronizar::mostrarResultado(const ResultadoSincronizacion& r, const QString& esperaCancelada)
{
    ContadoresLista total;
    // A run none of whose lists could start says only why (its messages): it shows no counters.
    bool alguna = false;
    for (const ResultadoLista& l : r.listas) {
        alguna = alguna || l.iniciada;
        total.Altas += l.contadores.Altas;
        total.Actualizados += l.contadores.Actualizados;
        total.SinCambios += l.contadores.SinCambios;
        total.Errores += l.contadores.Errores;
    }
    const QString detenida = TextoListaDetenida(r);
    // Three outcomes: with at least one list started, the counters summed over the lists; with a
    // cancel before any list started, a sentence saying so; otherwise nothing. The line about an
    // interrupted list is added inside each of the first two branches, because + binds tighter
    // than the conditional operator.
    lblContadores->setText(
        r.iniciada && alguna
            ? QStringLiteral("Leidos: %1   Altas: %2   Actualizados: %3   Sin Cambios: %4   Errores: %5%6")
                      .arg(r.Leidos)
                      .arg(total.Altas)
                      .arg(total.Actualizados)
                      .arg(total.SinCambios)
                      .arg(total.Errores)
                      .arg(r.cancelada ? QStringLiteral("   (cancelada)") : QString()) +
                  (detenida.isEmpty() ? QString() : QStringLiteral("\n") + detenida)
        : r.cancelada ? (esperaCancelada.isEmpty()
                             ? QStringLiteral("Sincronizacion cancelada: no se sincronizo ninguna lista.")
                             : QStringLiteral("Sincronizacion cancelada mientras esperaba a %1: no se "
                                              "sincronizo ninguna lista.")
                                   .arg(esperaCancelada)) +
                            (detenida.isEmpty() ? QString() : QStringLiteral("\n") + detenida)
                      : QString());
    const QString avisos = TextoAvisos(r);
    lblAvisos->setText(avisos);
    // The label may still be hidden and measured at an old width; its Show event measures it again
    // when it appears on the next line.
    AltoDeSusLineas::ajustar(*lblAvisos);
    lblAvisos->setVisible(!avisos.isEmpty());
}

// --- List toolbar -------------------------------------------------------------------------

void FrmSincronizar::TBarTareas_ButtonClick(const QString& clave)
{
    const QString nombre = listaSeleccionada();
    auto faltaLista = [] {
        dialogs().message(QStringLiteral("Debe seleccionar una lista"), MsgStyle::Information,
                          QStringLiteral("Atencion"));
    };
    if (clave.compare(QStringLiteral("Marcar"), Qt::CaseInsensitive) == 0) {
        for (int i = 0; i < LvwDiario->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = LvwDiario->topLevelItem(i);
            // Setting a check box raises itemChanged, whose handler loads the list into the
            // editor. Blocked, the loop just changes the ticks.
            const QSignalBlocker b(LvwDiario);
            // Sets the whole column and not just the pending rows: a list that is up to date loses
            // a tick given by hand.
            it->setCheckState(0, it->data(0, Qt::UserRole).toInt() == IconoPendiente ? Qt::Checked
                                                                                     : Qt::Unchecked);
        }
    } else if (clave.compare(QStringLiteral("Desmarcar"), Qt::CaseInsensitive) == 0) {
        const QSignalBlocker b(LvwDiario);
        for (int i = 0; i < LvwDiario->topLevelItemCount(); ++i)
            LvwDiario->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    } else if (clave.compare(QStringLiteral("ReLeer"), Qt::CaseInsensitive) == 0) {
        InicializarFormulario();
    } else if (clave.compare(QStringLiteral("VerHistorialFH"), Qt::CaseInsensitive) == 0) {
        verHistorial(false, nombre);
    } else if (clave.compare(QStringLiteral("VerHistorialLista"), Qt::CaseInsensitive) == 0) {
        if (nombre.isEmpty())
            faltaLista();
        else
            verHistorial(true, nombre);
    } else if (clave.compare(QStringLiteral("AbrirLista"), Qt::CaseInsensitive) == 0) {
        if (nombre.isEmpty()) {
            faltaLista();
            return;
        }
        // currentItem cannot be null here, because the name that was found not to be empty came
        // from it.
        const QString ruta = LvwDiario->currentItem()->text(4);
        if (ExisteArchivo(ruta))
            AbrirArchivo(ruta, QStringLiteral("Aviso al Operador"));
        else
            dialogs().message(QStringLiteral("No se ha encontrado el archivo"), MsgStyle::Information,
                              QStringLiteral("Aviso al Operador"));
    } else if (clave.compare(QStringLiteral("BorrarLista"), Qt::CaseInsensitive) == 0) {
        if (nombre.isEmpty())
            faltaLista();
        else
            BorrarListaProv(nombre);
    }
}

void FrmSincronizar::verHistorial(bool deLaLista, const QString& lista)
{
    // Stays without a value when the history of all the lists is asked for; SentenciaHistorial
    // gets the account of a supplier just in the case of one list.
    std::optional<QString> cuenta;
    if (deLaLista)
        cuenta = CuentaProveedorLista(gDB(), lista);
    const QDateTime hoy = FechaServidor();
    const QString propuesta =
        deLaLista ? FormatearFecha(hoy, FormatoFecha()) : hoy.date().toString(QStringLiteral("dd/MM/yyyy"));
    // The result is optional: no value means the operator cancelled, which ends the loop below,
    // while an empty answer is a value and is checked as a date. DiaHistorial brings the answer to
    // the form dd/MM/yyyy that the check expects.
    auto respuesta =
        dialogs().input(QStringLiteral("Ingrese la Fecha buscada: "), QStringLiteral("Atencion"), propuesta);
    // An answer that is not a date is asked again; a cancelled question opens the empty day the
    // statement then names, as it always did.
    while (respuesta &&
           !QDate::fromString(DiaHistorial(*respuesta), QStringLiteral("dd/MM/yyyy")).isValid()) {
        dialogs().message(QStringLiteral("\"%1\" no es una fecha. Ingrese la fecha como dd/mm/aaaa.")
                              .arg(respuesta->trimmed()),
                          MsgStyle::OKOnly | MsgStyle::Exclamation, QStringLiteral("Atencion"));
        respuesta = dialogs().input(QStringLiteral("Ingrese la Fecha buscada: "), QStringLiteral("Atencion"),
                                    propuesta);
    }
    const QString sql = SentenciaHistorial(DiaHistorial(respuesta.value_or(QString())), cuenta);
    // Leaves the statement on the window as a property, where it can be read without opening the
    // grid.
    setProperty("SentenciaHistorial", sql);
    sbStatusBar->showMessage(QStringLiteral("Cambios de precios: ") +
                             DiaHistorial(respuesta.value_or(QString())));
    if (abrirPlanilla)
        abrirPlanilla(sql, QStringLiteral("IDArticulo"));
    // The message covers the bar's panels (server, user, date): they come back with the window.
    sbStatusBar->clearMessage();
}

void FrmSincronizar::BorrarListaProv(const QString& cual)
{
    // The qualifier reaches the free function that does the deletion; the plain name would be this
    // method. It reports its progress through the callback, where repaint draws the text at once
    // instead of waiting for the event loop.
    sync::BorrarListaProv(gDB(), cual, [this](const QString& texto) {
        lblDetalle->setText(texto);
        AltoDeSusLineas::ajustar(*lblDetalle);
        lblDetalle->repaint();
    });
}

// --- Lookups --------------------------------------------------------------------------------

void FrmSincronizar::cmdCons_Click()
{
    campo(11)->setFocus();
    // Set by hand although the event filter does the same on FocusIn: if the box already had the
    // focus, setFocus raises no event and another control could still be the active one.
    mControlActivo = campo(11);
    mIndiceActivo = 11;
    cmdConsultar();
}

// Opens the lookup that belongs to the active control and writes the chosen value into it. The Tag
// of the control decides which one: lists, suppliers, price policies or, for the cell editor, the
// fields of the source. Without an active control or a tag nothing happens.
void FrmSincronizar::cmdConsultar()
{
    if (!mControlActivo)
        return;
    const QString tag = mControlActivo->property("Tag").toString();
    if (tag.isEmpty())
        return;
    Lib_ClsCons3& consulta = gConsulta();
    auto fijar = [this](const QString& valor) {
        if (auto* l = qobject_cast<QLineEdit*>(mControlActivo))
            l->setText(valor);
        else if (auto* t = qobject_cast<QPlainTextEdit*>(mControlActivo))
            t->setPlainText(valor);
    };
    // The search object is shared by the whole program, so the field to return is set before each
    // search and not left from an earlier one.
    auto buscar = [&](const QString& devuelto, const QString& sql) {
        consulta.CampoDevuelto = devuelto;
        consulta.ConsultaSearch(sql);
        return consulta.ValorDevuelto.toString().trimmed();
    };
    const QString t = tag.toLower();
    if (t == QStringLiteral("v_ta_corvina")) {
        fijar(buscar(QStringLiteral("proveedor"), QStringLiteral("select proveedor,odbc from v_ta_trevalo")));
    } else if (t == QStringLiteral("vt_proveedores")) {
        const QString valor = buscar(QStringLiteral("codigo"), QStringLiteral("vt_proveedores"));
        fijar(valor);
        // The same lookup serves several supplier boxes; the caption with the supplier's name
        // belongs to the one in the panel.
        if (mControlActivo == campo(11))
            Label13->setText(RazonSocialProveedor(gDB(), valor));
    } else if (t == QStringLiteral("v_ta_politicaprecios")) {
        fijar(buscar(
            QStringLiteral("codigo"),
            QStringLiteral("select descripcion, codigo from v_ta_politicaprecios order by descripcion")));
    } else if (t == QStringLiteral("destino")) {
        const int fila = MSFlexGrid1->currentRow();
        // There is no cell without a current row, and none either where the grid has no item yet,
        // so a null pointer here is a normal case handled further down.
        QTableWidgetItem* celda = fila >= 0 ? MSFlexGrid1->item(fila, 2) : nullptr;
        if (celda && celda->text().compare(PseudoOrigen::NombreProveedor, Qt::CaseInsensitive) == 0) {
            dialogs().message(QStringLiteral("El valor de este campo es fijo, no se puede cambiar"),
                              MsgStyle::OKOnly, QString());
            return;
        }
        // The pick list is the source's field names: read them first when nobody has yet.
        if (m_camposOrigen.isEmpty())
            CmdCampos_Click();
        if (m_camposOrigen.isEmpty()) {
            dialogs().message(
                QStringLiteral("No se pudieron leer los nombres de los campos del origen.\nRevise el "
                               "archivo de origen y use \"Obtener  el Nombre de los campos\"."),
                MsgStyle::OKOnly | MsgStyle::Exclamation, QStringLiteral("Aviso al Operador"));
            return;
        }
        consulta.CampoDevuelto = QStringLiteral("DESCRIPCION");
        consulta.Checks = true;
        consulta.ConsultaSearch(QStringLiteral("select * from #TTEMP"));
        // Joins the marked fields with commas. With nothing in ValorDevuelto and the values A and
        // B the result is "A,B"; a value already there comes first.
        QString valor = consulta.ValorDevuelto.toString();
        for (const QVariant& v : consulta.Valores) {
            const QString elemento = v.toString().trimmed();
            valor = valor.isEmpty() ? elemento : valor + u',' + elemento;
        }
        valor = valor.trimmed();
        txtEdit->setText(valor);
        if (fila >= 0) {
            // The assignment inside the call keeps a pointer to the new item, which the table owns
            // from then on, so that the next line can write to it.
            if (!celda)
                MSFlexGrid1->setItem(fila, 2, celda = new QTableWidgetItem);
            celda->setText(valor);
        }
        return;
    }
    // The opening bracket in the prefix matters: it lets in the boxes of the editor's array and
    // keeps out the associated suppliers, named "txtFieldsProv(", whose index means something
    // else.
    if (mControlActivo->objectName().startsWith(QStringLiteral("txtFields(")))
        txtFields_KeyDown(mIndiceActivo); // as Enter would: validated, the focus moves on
}

bool FrmSincronizar::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == VozuDiv1) {
        // The answer is false in either case, so the bar still handles its own resize after its
        // items have been arranged.
        if (evento->type() == QEvent::Resize)
            VozuDiv1->ActualizarBotones();
        return false;
    }
    if (evento->type() == QEvent::FocusIn) {
        auto* w = qobject_cast<QWidget*>(objeto);
        // Records which control a later lookup refers to, since clicking the bar or pressing a key
        // need not name it. Widgets without the Tag property, such as the mapping grid, leave the
        // previous control active.
        if (w && w->property("Tag").isValid()) {
            mControlActivo = w;
            mIndiceActivo = w->property("Index").toInt();
            HabilitarBoton("Consulta", !w->property("Tag").toString().isEmpty());
            // Selects the text up to its trimmed length, so typing replaces it: of "ABC" followed
            // by two blanks, the first three characters are selected.
            if (auto* l = qobject_cast<QLineEdit*>(w))
                l->setSelection(0, static_cast<int>(l->text().trimmed().size()));
        }
    }
    if (evento->type() == QEvent::MouseButtonPress) {
        // A click on a box that cannot be edited takes the focus from the box that had it, so
        // what is typed next does not land there unseen.
        auto* w = qobject_cast<QWidget*>(objeto);
        if (w && !w->isEnabled() && w->objectName().startsWith(QStringLiteral("txtFields(")))
            if (QWidget* foco = QApplication::focusWidget())
                foco->clearFocus();
    }
    // Qt asks the focused widget with this event before it fires a shortcut. Accepting it keeps
    // the window's Esc shortcut from running, and the key then arrives as an ordinary key press
    // that filtrarTeclas can handle.
    if (evento->type() == QEvent::ShortcutOverride && objeto == txtEdit &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        evento->accept(); // Esc leaves the cell editor, not the editing
        return true;
    }
    if (evento->type() == QEvent::KeyPress && filtrarTeclas(objeto, evento))
        return true;
    return QMainWindow::eventFilter(objeto, evento);
}

} // namespace corvina::sync
