/*
 * Shows a paged data grid as a Qt widget: filter bar, table, command bar and status bar around
 * m_modelo, which holds the page, the current cell, the sort and the page counters. Clicks and
 * keys call m_modelo; its signals come back to the refresh methods, which copy its state into the
 * widgets. ModeloTablaGrilla lets QTableView read the current page in place. The event filters
 * re-emit keys and mouse events to the host as Windows key codes and twips. The control stays
 * disabled until LoadBxDBGrid runs, and Inicializa disables it again. Rows count from 0 in Qt and
 * from 1 in m_modelo; columns are numbered alike.
 */
#include "grid/ui/BxDbGrid.h"

#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "grid/ModExportarExcel.h"
#include "grid/ui/FrmCampos.h"
#include "platform/koranet/Regional.h"
#include "platform/system/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvina {

namespace {

// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 1440 / 96 = 15 twips. Mouse
// positions are multiplied by it before they go to the host.
constexpr int kTwipsPorPixel = 15;
// Marks the chosen entry of a menu. It is two characters long, like the two blanks before the
// other entries, and the menu handlers recognise the chosen entry by its "»".
const QString kMarca = QStringLiteral("» ");

// Red is in the third byte and blue in the lowest: 0xFF8000 gives red 255, green 128, blue 0. A
// fourth byte is ignored.
QColor colorDe(quint32 rgb)
{
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

QToolButton* botonIcono(QWidget* padre, const QString& nombre, QStyle::StandardPixmap icono,
                        const QString& ayuda)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setIcon(padre->style()->standardIcon(icono));
    b->setToolTip(ayuda);
    b->setAutoRaise(true);
    return b;
}

// The busy banner as the export's progress display.
class ProgresoCartel : public ProgresoExportacion {
public:
    void inicio(const QString& titulo, bool permiteCancelar) override
    {
        gCartel().CartelInicio(titulo, permiteCancelar);
    }
    bool mostrar(const QString& l1, const QString& l2, const QString& l3) override
    {
        // The banner reports a cancel through its first argument, and that becomes the return
        // value: true means the user cancelled.
        bool cancelado = false;
        gCartel().CartelMostrar(cancelado, ado::Value(l1), ado::Value(l2), ado::Value(l3));
        return cancelado;
    }
    void cerrar() override { gCartel().CartelCerrar(); }
};

} // namespace

// ---- Table model -------------------------------------------------------------------------------

ModeloTablaGrilla::ModeloTablaGrilla(BxDbGridModelo& grilla, QObject* parent)
    : QAbstractTableModel(parent), m_grilla(grilla)
{
}

int ModeloTablaGrilla::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children, so the count there
    // must be 0; columnCount follows the same rule.
    return parent.isValid() ? 0 : m_grilla.pagina().cantidadFilas();
}

int ModeloTablaGrilla::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grilla.pagina().columnas();
}

QVariant ModeloTablaGrilla::data(const QModelIndex& index, int role) const
{
    const auto& p = m_grilla.pagina();
    // The page can change between two paint requests, so the index is checked against the present
    // page before filas is read.
    if (!index.isValid() || index.row() >= p.cantidadFilas() || index.column() >= p.columnas())
        return {};
    const auto& celda = p.filas[index.row()][index.column()];
    switch (role) {
    case Qt::DisplayRole:
        if (p.clase(index.column()) == 'I') {
            // An amount in the regional form (a text that is not a plain number stays as it is).
            bool ok = false;
            const double importe = celda.texto.toDouble(&ok);
            if (ok)
                return Regional::formatNumber(importe, 2, true);
        }
        return celda.texto;
    case Qt::BackgroundRole:
        // A cell's own colour goes before the grey of column 0, the row number column.
        if (celda.fondo)
            return QBrush(colorDe(*celda.fondo));
        if (index.column() == 0)
            return QBrush(QColor(230, 230, 230));
        return {};
    case Qt::FontRole:
        if (celda.negrita) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 0 || p.clase(index.column()) == 'I' || p.clase(index.column()) == 'N'
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    default:
        return {};
    }
}

QVariant ModeloTablaGrilla::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const auto& p = m_grilla.pagina();
    if (section < 0 || section >= p.columnas())
        return {};
    if (role == Qt::DisplayRole)
        return p.encabezados.at(section);
    // fondoEncabezado holds just the headers that have a colour; for the others an empty value
    // leaves the header's style in charge.
    if (role == Qt::BackgroundRole) {
        const auto it = p.fondoEncabezado.find(section);
        if (it != p.fondoEncabezado.end())
            return QBrush(colorDe(it->second));
    }
    return {};
}

void ModeloTablaGrilla::recargar()
{
    // Nothing stands between the two calls because the page in m_grilla has already changed; the
    // reset just makes the view read it again. It also drops the view's current cell, which
    // refrescar then sets anew.
    beginResetModel();
    endResetModel();
}

// ---- Control ---------------------------------------------------------------------------------

BxDbGrid::BxDbGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BxDbGrid1"));
    setProperty("TipoControl", QStringLiteral("BxDbGrid"));
    // A static initialised by a lambda runs once per process, so the first grid created installs
    // the export's progress display and later ones leave it alone.
    static const bool progresoInstalado = [] {
        setProgresoExportacion(std::make_shared<ProgresoCartel>());
        return true;
    }();
    Q_UNUSED(progresoInstalado);
    // The widgets must exist before the connections below, since the refresh methods use them
    // without a null check.
    construir();
    // The widgets are refreshed before the signal goes on, so a host's handler already finds the
    // new page on screen.
    connect(&m_modelo, &BxDbGridModelo::PaginaCargada, this, [this](qint64 pagina) {
        refrescar();
        emit PaginaCargada(pagina);
    });
    connect(&m_modelo, &BxDbGridModelo::paginasCambiadas, this, &BxDbGrid::refrescarPaginas);
    connect(&m_modelo, &BxDbGridModelo::camposCambiados, this, &BxDbGrid::refrescarCampos);
    setEnabled(false);
}

void BxDbGrid::construir()
{
    // The layout is kept in m_raiz because LoadBxDBGrid takes the bars out and puts them back by
    // their placement codes.
    auto* raiz = m_raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 0);
    raiz->setSpacing(4);

    // Filter bar.
    m_frmFiltros = new QFrame(this);
    m_frmFiltros->setObjectName(QStringLiteral("FrmFiltros"));
    auto* filtros = new QHBoxLayout(m_frmFiltros);
    filtros->setContentsMargins(0, 0, 0, 0);
    auto* label1 = new QLabel(QStringLiteral("Registros:"), m_frmFiltros);
    label1->setObjectName(QStringLiteral("Label1"));
    m_cboRegistros = new QComboBox(m_frmFiltros);
    m_cboRegistros->setObjectName(QStringLiteral("CboRegistros"));
    m_cboRegistros->setEditable(true);
    m_cboRegistros->setValidator(new QIntValidator(0, 999999, m_cboRegistros));
    m_cboRegistros->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                              QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30"),
                              QStringLiteral("35"), QStringLiteral("40"), QStringLiteral("45"),
                              QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("500"),
                              QStringLiteral("1000"), QStringLiteral("2000")});
    // A size typed by the user is applied but does not become a new entry in the list.
    m_cboRegistros->setInsertPolicy(QComboBox::NoInsert);
    m_cboRegistros->setMinimumContentsLength(5);
    m_txtBuscar = new QLineEdit(m_frmFiltros);
    m_txtBuscar->setObjectName(QStringLiteral("txtBuscar"));
    m_txtBuscar->setPlaceholderText(QStringLiteral("Ingrese el texto a buscar..."));
    m_txtBuscar->setClearButtonEnabled(true);
    m_cboFiltroCampo = new QComboBox(m_frmFiltros);
    m_cboFiltroCampo->setObjectName(QStringLiteral("CboFiltroCampo"));
    m_cboFiltroCampo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_btnBuscar = botonIcono(m_frmFiltros, QStringLiteral("BUSCAR"), QStyle::SP_FileDialogContentsView,
                             QStringLiteral("Buscar"));
    m_menuBuscar = new QMenu(m_btnBuscar);
    m_menuBuscar->addAction(QStringLiteral("  Buscar en Página Actual"))
        ->setData(QStringLiteral("ActualPage"));
    m_menuBuscar->addAction(QStringLiteral("  Buscar en todas las Páginas"))
        ->setData(QStringLiteral("AllPage"));
    m_btnBuscar->setMenu(m_menuBuscar);
    // The button itself searches and its arrow opens the choice of scope. The sort button below
    // uses InstantPopup instead, as it has no action of its own.
    m_btnBuscar->setPopupMode(QToolButton::MenuButtonPopup);
    auto* actualizar = botonIcono(m_frmFiltros, QStringLiteral("ACTUALIZAR"), QStyle::SP_BrowserReload,
                                  QStringLiteral("Actualizar"));
    auto* ajustar =
        botonIcono(m_frmFiltros, QStringLiteral("AJUSTACOL"), QStyle::SP_ToolBarHorizontalExtensionButton,
                   QStringLiteral("Ajustar Columnas"));
    auto* excel = botonIcono(m_frmFiltros, QStringLiteral("Excel"), QStyle::SP_DialogSaveButton,
                             QStringLiteral("Exportar a Excel"));
    // The cancel button, the progress bar and the message label start hidden; LoadBxDBGrid and
    // ExportarExcelPorRsOSCX show them while they work.
    m_cmdCancel = new QPushButton(QStringLiteral("Cancelar carga..."), m_frmFiltros);
    m_cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    m_cmdCancel->hide();
    m_pbar = new QProgressBar(m_frmFiltros);
    m_pbar->setObjectName(QStringLiteral("Pbar"));
    m_pbar->hide();
    m_picMsg = new QLabel(m_frmFiltros);
    m_picMsg->setObjectName(QStringLiteral("PicMsg"));
    m_picMsg->setMinimumWidth(220);
    m_picMsg->setFixedHeight(20);
    m_picMsg->hide();
    filtros->addWidget(label1);
    filtros->addWidget(m_cboRegistros);
    filtros->addSpacing(8);
    filtros->addWidget(m_txtBuscar, 1);
    filtros->addWidget(m_cboFiltroCampo);
    filtros->addWidget(m_btnBuscar);
    filtros->addWidget(actualizar);
    filtros->addWidget(ajustar);
    filtros->addWidget(excel);
    filtros->addWidget(m_cmdCancel);
    filtros->addWidget(m_pbar);
    filtros->addWidget(m_picMsg);

    // Inner table.
    m_tabla = new QTableView(this);
    m_tabla->setObjectName(QStringLiteral("MsFlexGrid"));
    m_modeloTabla = new ModeloTablaGrilla(m_modelo, m_tabla);
    // setModel creates the selection model, so the connection to selectionModel() further down
    // must come after it. A later setModel would bring a new selection model and leave that
    // connection behind.
    m_tabla->setModel(m_modeloTabla);
    m_tabla->verticalHeader()->hide();
    m_tabla->verticalHeader()->setDefaultSectionSize(20);
    m_tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabla->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The table edits nothing itself; editing goes through m_txtEdit, which the host controls.
    m_tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabla->setFrameShape(QFrame::NoFrame);
    m_tabla->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: rgb(220,220,220); background: rgb(250,250,250);"
                       " selection-background-color: rgb(200,220,255); selection-color: black; }"
                       "QHeaderView::section { background: rgb(230,230,230); border: none;"
                       " border-right: 1px solid rgb(180,180,180);"
                       " border-bottom: 1px solid rgb(180,180,180); padding: 2px 4px;"
                       " font-weight: bold; }"));
    m_tabla->horizontalHeader()->setHighlightSections(false);
    m_tabla->installEventFilter(this);
    // The in-cell edit box: hidden and empty; a host shows and places it through txtEdit().
    m_txtEdit = new QLineEdit(m_tabla->viewport());
    m_txtEdit->setObjectName(QStringLiteral("txtEdit1"));
    m_txtEdit->hide();
    m_txtEdit->installEventFilter(this);
    // Without tracking, Qt sends mouse moves just while a button is held, and eventoEditor would
    // pass none on while the pointer merely hovers.
    m_txtEdit->setMouseTracking(true);
    // The filter is needed on both: keys and focus arrive at the table, mouse presses at its
    // viewport. eventFilter treats the two alike.
    m_tabla->viewport()->installEventFilter(this);
    connect(m_txtEdit, &QLineEdit::textChanged, this, &BxDbGrid::txtEditChange);

    // Command bar.
    m_frmComandos = new QFrame(this);
    m_frmComandos->setObjectName(QStringLiteral("FrmComandos"));
    auto* comandos = new QHBoxLayout(m_frmComandos);
    comandos->setContentsMargins(0, 0, 0, 0);
    auto* primero = botonIcono(m_frmComandos, QStringLiteral("cmdPrimero"), QStyle::SP_MediaSkipBackward,
                               QStringLiteral("Primer Página"));
    auto* anterior = botonIcono(m_frmComandos, QStringLiteral("cmdAnterior"), QStyle::SP_MediaSeekBackward,
                                QStringLiteral("Página Anterior"));
    auto* siguiente = botonIcono(m_frmComandos, QStringLiteral("cmdSiguiente"), QStyle::SP_MediaSeekForward,
                                 QStringLiteral("Página Siguiente"));
    auto* ultimo = botonIcono(m_frmComandos, QStringLiteral("cmdUltimo"), QStyle::SP_MediaSkipForward,
                              QStringLiteral("Última Página"));
    m_lblPaginas = new QLabel(QStringLiteral("Página 1 de 1"), m_frmComandos);
    m_lblPaginas->setObjectName(QStringLiteral("lblPaginas"));
    auto* lblPagSelect = new QLabel(QStringLiteral("Página:"), m_frmComandos);
    lblPagSelect->setObjectName(QStringLiteral("lblPagSelect"));
    m_cboPagSelect = new QComboBox(m_frmComandos);
    m_cboPagSelect->setObjectName(QStringLiteral("cboPagSelect"));
    m_cboPagSelect->setMinimumContentsLength(4);
    m_toolbar2 = new QToolButton(m_frmComandos);
    m_toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    m_toolbar2->setText(QStringLiteral("Orden"));
    m_toolbar2->setToolTip(QStringLiteral("Opciones de Ordenamiento"));
    m_menuOrden = new QMenu(m_toolbar2);
    m_menuOrden->addAction(QStringLiteral("  Ordemaniento Individual"))
        ->setData(QStringLiteral("ActualPage"));
    m_menuOrden->addAction(QStringLiteral("  Ordenamiento Múltiple"))->setData(QStringLiteral("AllPage"));
    m_toolbar2->setMenu(m_menuOrden);
    m_toolbar2->setPopupMode(QToolButton::InstantPopup);
    m_imgOrdenN = botonIcono(m_frmComandos, QStringLiteral("ImgOrdenN"), QStyle::SP_DialogResetButton,
                             QStringLiteral("Orden Natural"));
    m_imgOrdenAsc = botonIcono(m_frmComandos, QStringLiteral("ImgOrdenAsc"), QStyle::SP_ArrowUp,
                               QStringLiteral("Orden Ascendente"));
    m_imgOrdenDesc = botonIcono(m_frmComandos, QStringLiteral("ImgOrdenDesc"), QStyle::SP_ArrowDown,
                                QStringLiteral("Orden Descendente"));
    m_cmdColumnas = new QPushButton(QStringLiteral("Columnas"), m_frmComandos);
    m_cmdColumnas->setObjectName(QStringLiteral("cmdColumnas"));
    m_lblTotalReg = new QLabel(QStringLiteral("Total Reg: "), m_frmComandos);
    m_lblTotalReg->setObjectName(QStringLiteral("LblTotalReg"));
    comandos->addWidget(primero);
    comandos->addWidget(anterior);
    comandos->addWidget(m_lblPaginas);
    comandos->addWidget(siguiente);
    comandos->addWidget(ultimo);
    comandos->addSpacing(12);
    comandos->addWidget(lblPagSelect);
    comandos->addWidget(m_cboPagSelect);
    comandos->addSpacing(12);
    comandos->addWidget(m_toolbar2);
    comandos->addWidget(m_imgOrdenN);
    comandos->addWidget(m_imgOrdenAsc);
    comandos->addWidget(m_imgOrdenDesc);
    comandos->addStretch(1);
    comandos->addWidget(m_cmdColumnas);
    comandos->addSpacing(12);
    comandos->addWidget(m_lblTotalReg);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);

    raiz->addWidget(m_frmFiltros);
    raiz->addWidget(m_tabla, 1);
    raiz->addWidget(m_frmComandos);
    raiz->addWidget(m_statusBar);

    // Commands.
    connect(primero, &QToolButton::clicked, &m_modelo, &BxDbGridModelo::cmdPrimero);
    connect(anterior, &QToolButton::clicked, &m_modelo, &BxDbGridModelo::cmdAnterior);
    connect(siguiente, &QToolButton::clicked, &m_modelo, &BxDbGridModelo::cmdSiguiente);
    connect(ultimo, &QToolButton::clicked, &m_modelo, &BxDbGridModelo::cmdUltimo);
    // activated fires when the user picks an entry, not when code sets the index, so
    // refrescarPaginas cannot start another page load through it.
    connect(m_cboPagSelect, &QComboBox::activated, this,
            [this](int i) { m_modelo.irAPagina(m_cboPagSelect->itemText(i).toLongLong()); });
    connect(m_cboRegistros, &QComboBox::activated, this,
            [this](int i) { m_modelo.fijarTamPagina(m_cboRegistros->itemText(i).toLongLong()); });
    // Enter passes the raw text on, since the typed size need not be in the list, and then moves
    // the focus to the table so that the keys work there.
    connect(m_cboRegistros->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        m_modelo.fijarTamPaginaTexto(m_cboRegistros->currentText());
        m_tabla->setFocus();
    });
    connect(m_btnBuscar, &QToolButton::clicked, this, &BxDbGrid::buscar);
    connect(m_txtBuscar, &QLineEdit::returnPressed, this, [this] {
        buscar();
        m_txtBuscar->setFocus();
    });
    connect(actualizar, &QToolButton::clicked, &m_modelo, &BxDbGridModelo::Actualizar);
    connect(ajustar, &QToolButton::clicked, this, [this] {
        AjustarColumnas();
        emit ColumnasAjustadas();
    });
    connect(excel, &QToolButton::clicked, this, &BxDbGrid::exportar);
    connect(m_cmdCancel, &QPushButton::clicked, &m_modelo, &BxDbGridModelo::cancelarCarga);
    connect(m_menuBuscar, &QMenu::triggered, this, [this](QAction* a) {
        // Find and Order are positions in their menus counted from 1: for the search 1 is the
        // current page and 2 all pages, for the sort 1 is single and 2 multiple. Moving an entry
        // would change its meaning. An entry already marked is left alone.
        const int n = static_cast<int>(m_menuBuscar->actions().indexOf(a)) + 1;
        if (!a->text().contains(QStringLiteral("»"))) {
            marcarMenu(m_menuBuscar, n);
            m_modelo.Find = n;
        }
    });
    connect(m_menuOrden, &QMenu::triggered, this, [this](QAction* a) {
        const int n = static_cast<int>(m_menuOrden->actions().indexOf(a)) + 1;
        if (!a->text().contains(QStringLiteral("»"))) {
            marcarMenu(m_menuOrden, n);
            m_modelo.Order = n;
        }
    });
    connect(m_imgOrdenN, &QToolButton::clicked, this, [this] { ordenar(0); });
    connect(m_imgOrdenAsc, &QToolButton::clicked, this, [this] { ordenar(1); });
    connect(m_imgOrdenDesc, &QToolButton::clicked, this, [this] { ordenar(2); });
    connect(m_cmdColumnas, &QPushButton::clicked, this, &BxDbGrid::cmdColumnas_Click);
    connect(m_tabla, &QTableView::clicked, this, &BxDbGrid::MsFlexGridClick);
    connect(m_tabla, &QTableView::doubleClicked, this, &BxDbGrid::MsFlexGridDblClick);
    // The old cell is left before the new one is entered, and filaActual and columnaActual are set
    // after both. Handlers of the leave and enter signals thus run before the new position is
    // stored here. Rows gain 1 on their way to m_modelo, columns do not.
    connect(m_tabla->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& actual, const QModelIndex& anterior) {
                if (anterior.isValid()) {
                    m_modelo.salirCelda(anterior.row() + 1, anterior.column());
                    emit MSFlexGridLeaveCell();
                }
                if (actual.isValid()) {
                    m_modelo.entrarCelda(actual.row() + 1, actual.column());
                    emit MsFlexGridEnterCell();
                }
                if (actual.isValid()) {
                    m_modelo.filaActual = actual.row() + 1;
                    m_modelo.columnaActual = actual.column();
                }
                emit MSFlexGridRowColChange();
            });
    // A header click just notes the column for a later sort. Column 0 holds row numbers and is
    // skipped.
    connect(m_tabla->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (c >= 1)
            m_modelo.columnaActual = c;
    });
    connect(&m_modelo, &BxDbGridModelo::celdasPintadas, this, [this] {
        // The whole page is announced as changed. max(0, ...) keeps the last index from turning to
        // -1 when the page has no rows or columns.
        emit m_modeloTabla->dataChanged(m_modeloTabla->index(0, 0),
                                        m_modeloTabla->index(std::max(0, m_modeloTabla->rowCount() - 1),
                                                             std::max(0, m_modeloTabla->columnCount() - 1)));
    });
    connect(&m_modelo, &BxDbGridModelo::ajustarColumnas, this, [this] {
        // The reset comes first so that the view knows the page's columns before their widths are
        // set.
        m_modeloTabla->recargar();
        AjustarColumnas();
    });
}

void BxDbGrid::marcarMenu(QMenu* menu, int elegida)
{
    const auto acciones = menu->actions();
    // `elegida` counts from 1. Each text is stripped of mark and blanks before its prefix is
    // added, so repeated calls do not pile prefixes up.
    for (int i = 0; i < acciones.size(); ++i) {
        QString t = acciones[i]->text();
        t.remove(kMarca).remove(QStringLiteral("»"));
        t = t.trimmed();
        acciones[i]->setText(i + 1 == elegida ? kMarca + t : QStringLiteral("  ") + t);
    }
}

void BxDbGrid::LoadBxDBGrid()
{
    marcarMenu(m_menuBuscar, m_modelo.Find);
    marcarMenu(m_menuOrden, m_modelo.Order);
    // Joins and groupings are shown whole, so the column chooser and the sort tools are switched
    // off before the visibility calls below read these settings.
    if (SinPaginado(m_modelo.sql())) {
        m_modelo.Columnas = false;
        m_modelo.OcultarOrdenar = true;
    }
    // This must come before the load: the children of a disabled widget are disabled too, so the
    // cancel button could not be clicked.
    setEnabled(true);
    // Bars by their placement codes: the command bar at the top with 1, the filter bar under
    // the grid with 2.
    m_raiz->removeWidget(m_frmFiltros);
    // removeWidget just takes a widget out of the layout; it stays alive and shown. The status bar
    // is not removed, so inserting at positions 0 to 2 puts the three others above it.
    m_raiz->removeWidget(m_frmComandos);
    m_raiz->removeWidget(m_tabla);
    QList<QWidget*> orden;
    // Codes 1 for the commands and 2 for the filters give commands, table, filters. With neither
    // code the order is the one construir made: filters, table, commands.
    if (m_modelo.AlignCommandBar == 1)
        orden << m_frmComandos;
    if (m_modelo.AlignFilterBar != 2)
        orden << m_frmFiltros;
    orden << m_tabla;
    if (m_modelo.AlignFilterBar == 2)
        orden << m_frmFiltros;
    if (m_modelo.AlignCommandBar != 1)
        orden << m_frmComandos;
    // The stretch of 1 has to be given again, as it was lost with the removal; it lets the table
    // take the free height.
    for (int i = 0; i < orden.size(); ++i)
        m_raiz->insertWidget(i, orden[i], orden[i] == m_tabla ? 1 : 0);
    m_cmdColumnas->setVisible(m_modelo.Columnas);
    for (QWidget* w : {static_cast<QWidget*>(m_imgOrdenN), static_cast<QWidget*>(m_imgOrdenAsc),
                       static_cast<QWidget*>(m_imgOrdenDesc), static_cast<QWidget*>(m_toolbar2)})
        w->setVisible(!m_modelo.OcultarOrdenar);
    // The bar and the button are shown for the length of the call and hidden as soon as it
    // returns.
    m_pbar->show();
    m_cmdCancel->show();
    m_modelo.LoadBxDBGrid();
    m_pbar->hide();
    m_cmdCancel->hide();
}

void BxDbGrid::Inicializa()
{
    // Clearing a box that holds text also sends txtEditChange, through the connection made in
    // construir.
    m_txtEdit->clear();
    m_txtEdit->hide();
    // pagina() gives access to the model's own page, so this empties it in place. The table must
    // be reset right after, or the view would go on counting on rows that no longer exist.
    m_modelo.pagina() = PaginaGrilla{};
    m_modeloTabla->recargar();
    // 3 is the sort code for which ArmarOrderBy returns the current sort text unchanged.
    m_modelo.OrdenSent = 3;
    setEnabled(false);
}

void BxDbGrid::refrescar()
{
    m_modeloTabla->recargar();
    // filaActual counts from 1. Row and column are both limited to the new page, which may be
    // shorter than the last: row 40 on a page of 12 rows lands on index 11.
    const int fila = std::max(0, m_modelo.filaActual - 1);
    const int col = std::clamp(m_modelo.columnaActual, 0, std::max(0, m_modelo.pagina().columnas() - 1));
    if (m_modelo.pagina().cantidadFilas() > 0) {
        // The cell is put back silently. Otherwise the currentChanged handler would run, sending
        // leave and enter signals and overwriting the stored position.
        const QSignalBlocker bloqueo(m_tabla->selectionModel());
        m_tabla->setCurrentIndex(
            m_modeloTabla->index(std::min(fila, m_modelo.pagina().cantidadFilas() - 1), col));
    }
    // Column 0 is as wide as the digits of the page's highest row number plus one, with one letter
    // to spare. 50 rows on page 3 at 50 per page give 50 + 100 + 1 = 151, three digits, so four
    // letters "X".
    m_tabla->setColumnWidth(0, m_tabla->fontMetrics().horizontalAdvance(QString(
                                   QString::number(m_modelo.pagina().cantidadFilas() +
                                                   (m_modelo.PaginaActual - 1) * m_modelo.PageSize + 1)
                                           .size() +
                                       1,
                                   QLatin1Char('X'))));
    m_lblTotalReg->setText(m_modelo.textoTotal());
    // A notice from the model takes the place of the sort text while there is one.
    m_statusBar->showMessage(m_modelo.aviso().isEmpty() ? m_modelo.textoOrden() : m_modelo.aviso());
    {
        const QSignalBlocker bloqueo(m_cboRegistros);
        // Shows the size actually in force, which replaces whatever was left typed in the box.
        m_cboRegistros->setEditText(QString::number(m_modelo.PageSize));
    }
    refrescarPaginas();
}

void BxDbGrid::refrescarPaginas()
{
    m_lblPaginas->setText(m_modelo.textoPaginas());
    const QSignalBlocker bloqueo(m_cboPagSelect);
    // A result without rows still shows one page, so the list is not empty and index 0 exists.
    const qint64 paginas = std::max<qint64>(1, m_modelo.UltimaPagina);
    // The list is built again just when the number of pages changes, as it can be long and this
    // runs on each page change.
    if (m_cboPagSelect->count() != paginas) {
        QStringList numeros;
        numeros.reserve(static_cast<qsizetype>(paginas));
        for (qint64 i = 1; i <= paginas; ++i)
            numeros << QString::number(i);
        m_cboPagSelect->clear();
        m_cboPagSelect->addItems(numeros);
    }
    m_cboPagSelect->setCurrentIndex(static_cast<int>(std::max<qint64>(1, m_modelo.PaginaActual) - 1));
}

void BxDbGrid::refrescarCampos()
{
    // Rebuilding the list must not pass for a choice by the user. The search text goes as well,
    // because it belonged to the former fields.
    const QSignalBlocker bloqueo(m_cboFiltroCampo);
    m_cboFiltroCampo->clear();
    m_cboFiltroCampo->addItems(m_modelo.camposFiltro());
    m_cboFiltroCampo->setCurrentIndex(0);
    m_txtBuscar->clear();
}

void BxDbGrid::buscar()
{
    // The field is passed by its position, not its name, so the list must keep the order in which
    // camposFiltro() gave it. The position is -1 while the list is empty.
    m_modelo.AplicarBusqueda(m_txtBuscar->text(), m_cboFiltroCampo->currentIndex());
    m_txtBuscar->clear();
    m_modeloTabla->recargar();
    refrescar();
}

void BxDbGrid::ordenar(int sentido)
{
    const QModelIndex actual = m_tabla->currentIndex();
    // The table's current cell decides the column to sort. columnaActual, which a header click
    // also sets, counts when the table has no current cell.
    m_modelo.Ordenar(sentido, actual.isValid() ? actual.column() : m_modelo.columnaActual);
}

void BxDbGrid::AjustarColumnas()
{
    // Each column as wide as its widest shown text (its title included), so that nothing is cut
    // while there is room; a very long text is cut at 60 letters' width.
    const auto& p = m_modelo.pagina();
    const QFontMetrics fm = m_tabla->fontMetrics();
    const QFontMetrics titulo(m_tabla->horizontalHeader()->font());
    const int maximo = fm.horizontalAdvance(QLatin1Char('X')) * 60;
    // Column 0 is left out, since refrescar sizes it by its row numbers.
    for (int c = 1; c < p.columnas(); ++c) {
        int ancho = titulo.horizontalAdvance(p.encabezados.at(c)) + 24;
        for (int f = 0; f < p.cantidadFilas(); ++f)
            ancho = std::max(
                ancho, fm.horizontalAdvance(
                           m_modeloTabla->data(m_modeloTabla->index(f, c), Qt::DisplayRole).toString()) +
                           16);
        // std::clamp needs its upper limit not below the lower one; the inner max guarantees that
        // even with a very small font.
        m_tabla->setColumnWidth(c, std::clamp(ancho, 20, std::max(20, maximo)));
    }
}

void BxDbGrid::cmdColumnas_Click()
{
    FrmCampos dialogo(this);
    auto& f = dialogo.modelo();
    // The fields, the earlier choice and its ordinals must be set before cargar(). The same object
    // carries the answer back once exec() returns, and a cancelled dialog leaves m_modelo
    // untouched.
    f.gCampos = m_modelo.camposOfrecidos();
    f.gOrdinalSel = m_modelo.OrdinalSel;
    f.gCamposSel = m_modelo.eleccionAnterior();
    dialogo.cargar();
    dialogo.exec();
    if (f.Cancelar)
        return;
    m_modelo.AplicarEleccion(f.gCamposSel, f.gOrdinalSel, f.gCamposOrden);
}

void BxDbGrid::exportar()
{
    // The statement and its parameters come from the model as a pair: the values fill the "?"
    // marks of that same text.
    const auto r = ExportarExcelPorRS(m_modelo.sqlExportar(), true, QString(), QString(), QString(), 0,
                                      QString(), m_modelo.parametrosExportar());
    // A result without a file and without an error text passes silently.
    if (!r.escrito && !r.error.isEmpty())
        dialogs().message(r.error, MsgStyle::Exclamation, QStringLiteral("Exportar a Excel"));
}

ResultadoExportacion BxDbGrid::ExportarExcelPorRsOSCX(const QString& sql, bool Preview,
                                                      const QString& ElTitulo, const QString& ElTitulo1,
                                                      const QString& ElNombre, int cantHojas,
                                                      const QString& CamposTotaliza)
{
    // The lambda below writes to this local variable, so its connection must be cut before the
    // method returns, or a later click would write to a variable that is gone. The click still
    // reaches the model's cancelarCarga too, connected in construir.
    bool cancelado = false;
    const auto conexion =
        connect(m_cmdCancel, &QPushButton::clicked, this, [&cancelado] { cancelado = true; });
    m_cmdCancel->show();
    m_pbar->hide();
    m_picMsg->show();
    // The qualified name picks the free function; unqualified, the name would be looked up in the
    // class first and find this method.
    const auto r = corvina::ExportarExcelPorRsOSCX(
        sql, Preview, ElTitulo, ElTitulo1, ElNombre, cantHojas, CamposTotaliza,
        [this, &cancelado, &ElTitulo](int porcentaje, const QString& texto) {
            // The export runs on the interface thread, so the click on the cancel button is
            // delivered here. Returning true afterwards reports the cancel to the export.
            QCoreApplication::processEvents();
            if (cancelado) {
                ProgressBar(*m_picMsg, porcentaje, 255, ElTitulo + QStringLiteral(" *** CANCELADO *** "));
                return true;
            }
            ProgressBar(*m_picMsg, porcentaje, 255, texto);
            return false;
        });
    disconnect(conexion);
    m_cmdCancel->hide();
    // After a cancel the label stays visible with its last message; otherwise it is hidden again.
    if (!r.cancelado)
        m_picMsg->hide();
    if (!r.escrito && !r.error.isEmpty())
        dialogs().message(r.error, MsgStyle::Exclamation, QStringLiteral("Exportar a Excel"));
    return r;
}

void BxDbGrid::ProgressBar(QLabel& picture, double Percent, std::int32_t Color, const QString& mensaje)
{
    DibujarProgreso(picture, Percent, Color, mensaje);
}

int BxDbGrid::CodigoTecla(int teclaQt)
{
    if ((teclaQt >= Qt::Key_A && teclaQt <= Qt::Key_Z) || (teclaQt >= Qt::Key_0 && teclaQt <= Qt::Key_9))
        return teclaQt; // the same codes as Windows
    // F1 to F24 are consecutive in Qt as in Windows, where F1 is 112: F5 gives 112 + 4 = 116.
    if (teclaQt >= Qt::Key_F1 && teclaQt <= Qt::Key_F24)
        return 112 + (teclaQt - Qt::Key_F1);
    // Qt numbers these keys outside the Windows range, so they need a table. Backtab shares code 9
    // with Tab, and Return shares 13 with Enter; Shift+Tab can be told apart by the shift bits. A
    // key that is not listed gives 0.
    static const struct {
        int qt;
        int codigo;
    } kTeclas[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},  {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},    {Qt::Key_Escape, 27}, {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33},
        {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},    {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},  {Qt::Key_Down, 40},    {Qt::Key_Insert, 45},
        {Qt::Key_Delete, 46},
    };
    for (const auto& t : kTeclas) {
        if (t.qt == teclaQt)
            return t.codigo;
    }
    return 0;
}

int BxDbGrid::BitsShift(Qt::KeyboardModifiers modificadores)
{
    // The bits add up: Shift is 1, Ctrl 2 and Alt 4, so Ctrl+Shift gives 3.
    return (modificadores.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modificadores.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (modificadores.testFlag(Qt::AltModifier) ? 4 : 0);
}

namespace {

// Takes a set of buttons, so it serves both a press, which passes one button, and a move, which
// passes all those held: left and right together give 3.
int botonRaton(Qt::MouseButtons botones)
{
    return (botones.testFlag(Qt::LeftButton) ? 1 : 0) | (botones.testFlag(Qt::RightButton) ? 2 : 0) |
           (botones.testFlag(Qt::MiddleButton) ? 4 : 0);
}

// The character a key press types, as the family's KeyPress gives it; 0 when it types none.
int caracterTecla(const QKeyEvent& tecla)
{
    const QString texto = tecla.text();
    // Keys such as the arrows give no text, and a text of several characters has no single code;
    // both count as 0.
    return texto.size() == 1 ? texto.at(0).unicode() : 0;
}

} // namespace

bool BxDbGrid::eventFilter(QObject* objeto, QEvent* evento)
{
    // True from a handler stops the event before the widget sees it. In the other cases the base
    // class decides, and the widget goes on with its normal work.
    if (objeto == m_tabla || objeto == m_tabla->viewport()) {
        if (eventoTabla(evento))
            return true;
    } else if (objeto == m_txtEdit) {
        if (eventoEditor(evento))
            return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

bool BxDbGrid::eventoTabla(QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::FocusIn:
        emit MsFlexGridGotFocus();
        return false;
    case QEvent::FocusOut:
        emit MsFlexGridLostFocus();
        return false;
    case QEvent::MouseButtonPress: {
        const auto* raton = static_cast<QMouseEvent*>(evento);
        int boton = botonRaton(raton->button());
        int shift = BitsShift(raton->modifiers());
        // The position is in twips: 10 pixels from the left edge become 150.
        float x = static_cast<float>(raton->position().x() * kTwipsPorPixel);
        float y = static_cast<float>(raton->position().y() * kTwipsPorPixel);
        emit MSFlexGridMouseDown(boton, shift, x, y);
        return false;
    }
    case QEvent::KeyRelease: {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        int codigo = CodigoTecla(tecla->key());
        int shift = BitsShift(tecla->modifiers());
        emit MSFlexGridKeyUp(codigo, shift);
        return false;
    }
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    int codigo = CodigoTecla(tecla->key());
    int shift = BitsShift(tecla->modifiers());
    // The host can change `codigo` during the signal, and the code below works with the value it
    // left. A host that turns 13 into 39 makes Enter move one cell to the right.
    emit MSFlexGridKeyDown(codigo, shift);
    // 0 can also mean a key without a code, so it is compared with the key's own code: just a code
    // that was there and is now 0 means the key is taken.
    if (codigo == 0 && CodigoTecla(tecla->key()) != 0)
        return true; // the host took the key
    int caracter = caracterTecla(*tecla);
    if (caracter != 0) {
        emit MSFlexGridKeyPress(caracter);
        // A host that sets the character to 0 stops the key, by the same rule.
        if (caracter == 0)
            return true;
    }
    // 33 and 34 are Page Up and Page Down, 37 to 40 the arrows left, up, right and down. Other
    // keys go on to the table view.
    if (codigo != 34 && codigo != 33 && codigo != 40 && codigo != 38 && codigo != 39 && codigo != 37)
        return false;
    // Remembered so that the code after teclaGrilla can tell whether the key turned the page.
    const qint64 pagina = m_modelo.PaginaActual;
    const QModelIndex actual = m_tabla->currentIndex();
    // Without a current cell row() is -1, so the model receives row 0.
    m_modelo.teclaGrilla(codigo, shift, actual.row() + 1);
    // Once the model has turned the page, the view must not handle the key as well, or it would
    // move the cell a second time.
    if (codigo == 34 || codigo == 33 || m_modelo.PaginaActual != pagina)
        return true;
    if ((codigo == 39 || codigo == 37) && actual.isValid()) {
        // Hidden (very narrow) columns are stepped over.
        const int paso = codigo == 39 ? 1 : -1;
        for (int c = actual.column() + paso; c >= 0 && c < m_modeloTabla->columnCount(); c += paso) {
            // 20 twips are one pixel in whole numbers (20 / 15 = 1), so a column must be at least
            // 2 pixels wide to stop at. With columns 2 and 3 at 1 pixel, Right goes from 1 to 4.
            if (m_tabla->columnWidth(c) > 20 / kTwipsPorPixel && !m_tabla->isColumnHidden(c)) {
                m_tabla->setCurrentIndex(m_modeloTabla->index(actual.row(), c));
                return true;
            }
        }
        // No wider column that way: the current cell stays and is entered again.
        m_modelo.entrarCelda(actual.row() + 1, actual.column());
        emit MsFlexGridEnterCell();
        return true;
    }
    // Up and Down within the page are left to the table view's own movement.
    return false;
}

bool BxDbGrid::eventoEditor(QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // The box turns cyan and bold while it has the focus, and white and normal after it; both
        // events share this code, and `entra` tells them apart.
        const bool entra = evento->type() == QEvent::FocusIn;
        QPalette p = m_txtEdit->palette();
        p.setColor(QPalette::Base, entra ? QColor(0, 255, 255) : QColor(Qt::white));
        m_txtEdit->setPalette(p);
        QFont f = m_txtEdit->font();
        f.setBold(entra);
        m_txtEdit->setFont(f);
        if (entra) {
            const QModelIndex actual = m_tabla->currentIndex();
            // Starting to edit counts as leaving the cell under the box, so the model is told with
            // the cell's row counted from 1.
            if (actual.isValid())
                m_modelo.salirCelda(actual.row() + 1, actual.column());
            emit txtEditGotFocus();
        } else {
            emit txtEditLostFocus();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        // A click is reported on release. Qt sends a release after each press of a double click,
        // so txtEditClick comes twice around one txtEditDblClick.
        emit txtEditClick();
        return false;
    case QEvent::MouseButtonDblClick:
        emit txtEditDblClick();
        return false;
    case QEvent::MouseMove: {
        const auto* raton = static_cast<QMouseEvent*>(evento);
        // A move has no button that caused it, so the held ones are read through buttons(); the
        // result is 0 while the pointer just passes over the box.
        int boton = botonRaton(raton->buttons());
        int shift = BitsShift(raton->modifiers());
        float x = static_cast<float>(raton->position().x() * kTwipsPorPixel);
        float y = static_cast<float>(raton->position().y() * kTwipsPorPixel);
        emit txtEditMouseDown(boton, shift, x, y);
        return false;
    }
    case QEvent::KeyPress: {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        int codigo = CodigoTecla(tecla->key());
        int shift = BitsShift(tecla->modifiers());
        emit txtEditKeyDown(codigo, shift);
        // The same rule as in eventoTabla: a code that the host set to 0 keeps the key from the
        // line edit, while a key that had no code passes on.
        if (codigo == 0 && CodigoTecla(tecla->key()) != 0)
            return true;
        int caracter = caracterTecla(*tecla);
        if (caracter != 0) {
            emit txtEditKeyPress(caracter);
            if (caracter == 0)
                return true; // the character is dropped
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace corvina
