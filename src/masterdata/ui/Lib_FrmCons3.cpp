/*
 * Shows a ConsultaLista as a modal dialog: a list with a search box above each column, and buttons
 * that act on the model. Keys, clicks and typed text are handed to the model, whose signals come
 * back to refresh boxes, widths, sort mark and selected row. `m_sincronizando` is raised while the
 * dialog itself changes a box or the current row, so that such changes are not sent back as the
 * user's. The model is held by reference and used again in the destructor, so it has to outlive
 * the dialog.
 */
#include "masterdata/ui/Lib_FrmCons3.h"

#include "masterdata/ConsultaLista.h"
#include "masterdata/ui/VistaFilasConsulta.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace corvina {

namespace {
// 1440 twips to the inch at 96 pixels to the inch make 15 per pixel. The model counts widths in
// twips and Qt in pixels: 1500 twips are 100 pixels.
constexpr double kTwipsPorPixel = 15.0;
constexpr int kAltoLista = 360;
} // namespace

// Builds the widgets, connects them and then fills them from the model as it stands. Which buttons
// are visible is decided here once, so CheckBoxes and MostrarNuevaBusqueda must be set before the
// dialog is created.
Lib_FrmCons3::Lib_FrmCons3(ConsultaLista& consulta, QWidget* parent) : QDialog(parent), m_consulta(consulta)
{
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(consulta.Titulo);
    setModal(true);

    m_titulo = new QLabel(QStringLiteral("CONSULTA"), this);
    m_titulo->setObjectName(QStringLiteral("Label1"));
    QFont fuenteTitulo = m_titulo->font();
    fuenteTitulo.setBold(true);
    fuenteTitulo.setPointSizeF(fuenteTitulo.pointSizeF() * 1.25);
    m_titulo->setFont(fuenteTitulo);
    m_todos = new QPushButton(QStringLiteral("&Marcar"), this);
    m_todos->setObjectName(QStringLiteral("cmdTodos"));
    // Buttons in a QDialog are auto-default and would take Enter when focused; turning that off on
    // the others keeps "&Aceptar" as the default.
    m_todos->setAutoDefault(false);
    m_todos->setVisible(consulta.CheckBoxes);
    m_nuevo = new QPushButton(QStringLiteral("N&uevo"), this);
    m_nuevo->setObjectName(QStringLiteral("CmdNuevo"));
    m_nuevo->setAutoDefault(false);
    m_nuevo->setVisible(consulta.MostrarNuevaBusqueda);

    m_campos = new QWidget(this);
    m_campos->setObjectName(QStringLiteral("picFields"));

    // Row numbers of this view are passed to the model as they are, and the reverse, so it has to
    // keep the model's rows in the same order and number.
    m_vista = new VistaFilasConsulta(this);
    m_vista->setSourceModel(&consulta);
    m_lista = new QTreeView(this);
    m_lista->setObjectName(QStringLiteral("ListView1"));
    m_lista->setModel(m_vista);
    m_lista->setRootIsDecorated(false);
    m_lista->setItemsExpandable(false);
    m_lista->setUniformRowHeights(true);
    m_lista->setAlternatingRowColors(true);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->setAllColumnsShowFocus(true);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lista->header()->setStretchLastSection(false);
    // The header only reports clicks and shows the mark. The tree's own sorting stays off, since
    // the order comes from the model.
    m_lista->header()->setSectionsClickable(true);
    m_lista->header()->setSectionsMovable(false);
    m_lista->header()->setSortIndicatorShown(true);
    QFont fuenteLista = m_lista->font();
    fuenteLista.setBold(true);
    fuenteLista.setPointSize(10);
    m_lista->setFont(fuenteLista);
    // Lets teclaLista see the keys before the tree does, whose own keyboard search would otherwise
    // take typed letters.
    m_lista->installEventFilter(this);

    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("CmdAceptar"));
    m_aceptar->setDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("CmdCancelar"));
    m_cancelar->setAutoDefault(false);
    m_nueva = new QPushButton(QStringLiteral("&Nueva Busqueda"), this);
    m_nueva->setObjectName(QStringLiteral("CmdNueva"));
    m_nueva->setAutoDefault(false);
    m_nueva->setVisible(consulta.MostrarNuevaBusqueda);
    for (QPushButton* b : {m_aceptar, m_cancelar, m_nueva})
        b->setMinimumWidth(110);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(m_titulo, 1);
    arriba->addWidget(m_todos);
    arriba->addWidget(m_nuevo);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(m_aceptar);
    abajo->addStretch(1);
    abajo->addWidget(m_cancelar);
    // Without "&Nueva Busqueda" the cancel button takes its place at the right.
    if (consulta.MostrarNuevaBusqueda)
        abajo->addStretch(1);
    abajo->addWidget(m_nueva);
    auto* marco = new QFrame(this);
    marco->setObjectName(QStringLiteral("Frame1"));
    marco->setFrameShape(QFrame::NoFrame);
    marco->setLayout(abajo);
    abajo->setContentsMargins(0, 6, 0, 0);
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(10, 10, 10, 10);
    principal->setSpacing(4);
    principal->addLayout(arriba);
    principal->addSpacing(4);
    principal->addWidget(m_campos);
    principal->addWidget(m_lista, 1);
    principal->addWidget(marco);

    connect(m_aceptar, &QPushButton::clicked, this, [this] { m_consulta.Aceptar(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { m_consulta.Cancelar(); });
    connect(m_nueva, &QPushButton::clicked, this, [this] {
        m_consulta.NuevaBusqueda();
        // CmbSearch(0) is null while no column has been loaded.
        if (CmbSearch(0))
            CmbSearch(0)->setFocus();
    });
    connect(m_todos, &QPushButton::clicked, this, [this] { m_consulta.MarcarTodos(); });
    connect(m_nuevo, &QPushButton::clicked, this, [this] { m_consulta.Nuevo(); });
    connect(m_lista, &QTreeView::doubleClicked, this, [this] { m_consulta.Aceptar(); });
    connect(m_lista->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { m_consulta.ClickEncabezado(c); });
    connect(m_lista->header(), &QHeaderView::sectionResized, this, [this] { ubicarBusquedas(); });
    connect(m_lista->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ubicarBusquedas(); });
    connect(&m_consulta, &QAbstractItemModel::modelReset, this, [this] { recargado(); });
    connect(&m_consulta, &QAbstractItemModel::headerDataChanged, this, [this] { recargado(); });
    connect(&m_consulta, &ConsultaLista::filaActualCambiada, this, [this](int f) { seleccionarFila(f); });
    // The result code is Accepted whatever made the model ask for closing, so callers have to read
    // the outcome from the model.
    connect(&m_consulta, &ConsultaLista::cerrar, this, [this] { QDialog::done(QDialog::Accepted); });
    // Depends on the selection model that setModel created; another setModel would install a new
    // one and this connection would no longer serve the list.
    connect(m_lista->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& actual) {
                if (!m_sincronizando)
                    m_consulta.setFilaActual(actual.isValid() ? actual.row() : -1);
            });

    // Called by hand because a load done before the connections above sent its signal to nobody.
    // It has to precede ajustarTamano, which adds up the section widths and the height of the
    // search strip set here.
    recargado();
    ajustarTamano();
    m_lista->setFocus();
    PrepararFormulario(this, false);
}

// Runs before Qt deletes the child widgets, so the header can still be measured.
Lib_FrmCons3::~Lib_FrmCons3()
{
    // Unload: widths are stored when the dialog was asked to (GrabarCfg).
    m_consulta.UsarUDBC = false;
    m_consulta.GrabaAnchosColumnas(anchosTwips());
}

// Gives nullptr for any index without a box, -1 included; callers test for it.
QComboBox* Lib_FrmCons3::CmbSearch(int k) const
{
    return k >= 0 && k < static_cast<int>(m_busquedas.size()) ? m_busquedas[static_cast<size_t>(k)] : nullptr;
}

// The reverse of the conversion in recargado: a section of 100 pixels gives 1500.
std::vector<double> Lib_FrmCons3::anchosTwips() const
{
    std::vector<double> r;
    for (int c = 0; c < m_consulta.columnCount(); ++c)
        r.push_back(m_lista->header()->sectionSize(c) * kTwipsPorPixel);
    return r;
}

// Brings the dialog in line with the model's columns, texts, order and current row. Boxes are
// added but never deleted, so there may be more boxes than columns. They must exist before their
// texts are set, and they are placed last, when the widths are final.
void Lib_FrmCons3::recargado()
{
    const auto& columnas = m_consulta.columnas();
    // Search boxes: one per column, reused from an earlier load.
    while (m_busquedas.size() < columnas.size()) {
        const int k = static_cast<int>(m_busquedas.size());
        auto* caja = new QComboBox(m_campos);
        caja->setObjectName(QStringLiteral("CmbSearch_%1").arg(k));
        caja->setEditable(true);
        caja->setInsertPolicy(QComboBox::NoInsert);
        caja->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
        caja->lineEdit()->installEventFilter(this);
        caja->installEventFilter(this);
        // `k` is captured by value: box k serves column k for the dialog's whole life.
        connect(caja, &QComboBox::editTextChanged, this, [this, k](const QString& texto) {
            if (!m_sincronizando)
                m_consulta.setTextoBusqueda(k, texto);
        });
        m_busquedas.push_back(caja);
    }
    // Boxes left from a load with more columns are hidden, not removed.
    for (size_t k = 0; k < m_busquedas.size(); ++k)
        m_busquedas[k]->setVisible(k < columnas.size());
    // Tab goes from the search boxes to the list, then to the buttons: "&Marcar" (which ticks
    // every row at a Space) comes last.
    QWidget* anterior = nullptr;
    for (QComboBox* caja : m_busquedas) {
        if (anterior)
            setTabOrder(anterior, caja);
        anterior = caja;
    }
    for (QWidget* siguiente :
         std::initializer_list<QWidget*>{m_lista, m_aceptar, m_cancelar, m_nueva, m_nuevo, m_todos}) {
        if (anterior)
            setTabOrder(anterior, siguiente);
        anterior = siguiente;
    }
    // The boxes are placed by hand and not by a layout, so the strip has no height of its own to
    // offer.
    m_campos->setFixedHeight(m_busquedas.empty() ? 0 : m_busquedas.front()->sizeHint().height());

    // Column widths: saved widths in twips, else letters "X" of the dialog's font.
    const QFontMetrics medida(font());
    const int anchoX = medida.horizontalAdvance(QLatin1Char('X'));
    for (size_t c = 0; c < columnas.size(); ++c) {
        const auto& col = columnas[c];
        // A computed width never hides the caption (nor the check box of the first column).
        const int minimo = m_lista->header()->fontMetrics().horizontalAdvance(col.titulo) + 16 +
                           (c == 0 && m_consulta.CheckBoxes ? 24 : 0);
        // A saved width is rounded to the nearest pixel (1510 twips are 100.67, so 101) and is
        // used even below the caption's minimum; a negative one means none is saved. Then the
        // largest candidate wins: 10 letters with an "X" of 8 pixels give 80, against a floor of
        // 32 and, say, 76 for the caption.
        const int ancho = col.anchoTwips >= 0 ? static_cast<int>(col.anchoTwips / kTwipsPorPixel + 0.5)
                                              : std::max({col.letras * anchoX, anchoX * 4, minimo});
        m_lista->header()->resizeSection(static_cast<int>(c), ancho);
    }
    // Section -1 takes the sort mark off the header.
    m_lista->header()->setSortIndicator(m_consulta.ordenActivo() ? m_consulta.columnaOrden() : -1,
                                        m_consulta.ordenDescendente() ? Qt::DescendingOrder
                                                                      : Qt::AscendingOrder);
    // Texts are set only where they differ, because setting one moves the cursor to the end, even
    // under a user who is typing in the middle.
    m_sincronizando = true;
    for (size_t k = 0; k < columnas.size(); ++k)
        if (m_busquedas[k]->currentText() != m_consulta.textoBusqueda(static_cast<int>(k)))
            m_busquedas[k]->setEditText(m_consulta.textoBusqueda(static_cast<int>(k)));
    m_sincronizando = false;
    // Called with the flag already down: seleccionarFila lowers it on leaving and would end a
    // raised stretch too early.
    seleccionarFila(m_consulta.filaActual());
    ubicarBusquedas();
}

// Places box c over section c. The section's position is relative to the viewport and turns
// negative when the list is scrolled to the right, so the boxes scroll along.
void Lib_FrmCons3::ubicarBusquedas()
{
    const QHeaderView* encabezado = m_lista->header();
    // The horizontal distance between the list's viewport and the strip, both measured in the
    // strip's parent: a viewport at 11 and a strip at 10 give 1.
    const int desplazamiento = m_lista->viewport()->mapTo(m_campos->parentWidget(), QPoint(0, 0)).x() -
                               m_campos->mapTo(m_campos->parentWidget(), QPoint(0, 0)).x();
    // Both limits count: surplus boxes have no section, and a resize may be signalled before a new
    // column has its box.
    for (int c = 0; c < static_cast<int>(m_busquedas.size()) && c < m_consulta.columnCount(); ++c) {
        QComboBox* caja = m_busquedas[static_cast<size_t>(c)];
        const int x = encabezado->sectionViewportPosition(c) + desplazamiento;
        // A section of 100 pixels gets a box of 97; one of 10 still gets 20.
        caja->setGeometry(x, 0, std::max(encabezado->sectionSize(c) - 3, 20), m_campos->height());
    }
}

// Sets the first size from the column widths, so it needs recargado to have run. Sections adding
// up to 700 give 760; a requested 6000 twips give 460, raised to 480. On a screen 1024 wide, 1100
// is cut to 992.
void Lib_FrmCons3::ajustarTamano()
{
    if (m_consulta.AnchoPedidoTwips > 0) {
        // Option lists: as wide as the longest text, the one column filling the list.
        m_lista->header()->setStretchLastSection(true);
    }
    int total = 0;
    for (int c = 0; c < m_consulta.columnCount(); ++c)
        total += m_lista->header()->sectionSize(c);
    int ancho = total + 60;
    if (m_consulta.AnchoPedidoTwips > 0)
        ancho = static_cast<int>(m_consulta.AnchoPedidoTwips / kTwipsPorPixel) + 60;
    ancho = std::max(ancho, 480);
    const QScreen* pantalla = screen() ? screen() : QApplication::primaryScreen();
    const int anchoPantalla = pantalla ? pantalla->availableGeometry().width() : 1280;
    if (ancho + 24 >= anchoPantalla)
        ancho = anchoPantalla - 32;
    resize(ancho, kAltoLista + m_campos->height() + 110);
}

// No layout manages the boxes, so they have to be moved here after the dialog's own resizing.
void Lib_FrmCons3::resizeEvent(QResizeEvent* evento)
{
    QDialog::resizeEvent(evento);
    ubicarBusquedas();
}

// Shows the model's row in the list without reporting it back as a user's choice. A negative row
// removes the highlight but leaves the view's current index where it was.
void Lib_FrmCons3::seleccionarFila(int fila)
{
    m_sincronizando = true;
    if (fila < 0) {
        m_lista->selectionModel()->clearSelection();
    } else {
        const QModelIndex indice = m_vista->index(fila, 0);
        m_lista->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        m_lista->scrollTo(indice);
    }
    m_sincronizando = false;
}

void Lib_FrmCons3::reject()
{
    // Esc and "&Cancelar" cancel; the close box closes without setting any returned value.
    if (m_porCajaDeCierre)
        QDialog::reject();
    else
        m_consulta.Cancelar();
}

// QDialog::closeEvent calls reject() before it returns, so the flag has to be up only during that
// call. With it reject() can tell the close box from Esc.
void Lib_FrmCons3::closeEvent(QCloseEvent* evento)
{
    m_porCajaDeCierre = true;
    QDialog::closeEvent(evento);
    m_porCajaDeCierre = false;
}

// Takes keys before the list or a box handles them. A handler's true uses the key up; false lets
// the widget act on it as usual.
bool Lib_FrmCons3::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (objeto == m_lista)
            return teclaLista(tecla);
        for (size_t k = 0; k < m_busquedas.size(); ++k)
            if (objeto == m_busquedas[k] || objeto == m_busquedas[k]->lineEdit())
                return teclaBusqueda(static_cast<int>(k), tecla);
    } else if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        for (size_t k = 0; k < m_busquedas.size(); ++k)
            if (objeto == m_busquedas[k]->lineEdit()) {
                const bool entra = evento->type() == QEvent::FocusIn;
                // The index noted here is the one teclaLista later uses to choose the box for
                // typed characters; losing the focus only removes the colour.
                if (entra)
                    m_consulta.setIndiceBusqueda(static_cast<int>(k));
                m_busquedas[k]->setStyleSheet(entra ? QStringLiteral("QComboBox { background: #b8f4f4; }")
                                                    : QString());
            }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Keys answered with false, such as the arrows, go on to the tree; the row they select reaches the
// model through currentRowChanged.
bool Lib_FrmCons3::teclaLista(QKeyEvent* tecla)
{
    // The keypad modifier is masked out, so that Insert and Delete on the numeric pad also compare
    // equal to NoModifier.
    const Qt::KeyboardModifiers mods =
        tecla->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (tecla->key()) {
    case Qt::Key_Space:
        // Without check boxes Space falls through to the end and is typed into the search like any
        // other character.
        if (m_consulta.CheckBoxes) {
            const int f = m_consulta.filaActual();
            if (f >= 0)
                m_consulta.setMarcada(f, !m_consulta.marcada(f));
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_consulta.Aceptar();
        return true;
    case Qt::Key_Insert:
        // Other combinations with Insert do nothing but are still used up, as with Delete below.
        if (mods == Qt::ShiftModifier)
            m_consulta.PedirCantidad();
        else if (mods == Qt::NoModifier)
            m_consulta.SumarCantidad();
        return true;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier)
            m_consulta.RestarCantidad();
        return true;
    case Qt::Key_F12:
        if (m_consulta.InformarFaltante())
            return true;
        return false;
    case Qt::Key_Backspace:
        m_consulta.Teclear(QStringLiteral("\b"));
        // The model edits its text first and the box then shows it, under the flag so that it is
        // not sent back as a new search. Unlike a typed character, Backspace leaves the focus in
        // the list.
        if (QComboBox* caja = CmbSearch(m_consulta.indiceBusqueda())) {
            m_sincronizando = true;
            caja->setEditText(m_consulta.textoBusqueda(m_consulta.indiceBusqueda()));
            m_sincronizando = false;
        }
        return true;
    default:
        break;
    }
    const QString texto = tecla->text();
    if (!texto.isEmpty() && texto.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // A character typed in the list goes to the search box that last had the focus.
        const int k = m_consulta.indiceBusqueda();
        m_consulta.Teclear(texto);
        if (QComboBox* caja = CmbSearch(k)) {
            m_sincronizando = true;
            caja->setEditText(m_consulta.textoBusqueda(k));
            m_sincronizando = false;
            caja->setFocus();
            // Puts the cursor behind the text with nothing selected, so the next key adds to it:
            // "a" and then "b" give "ab".
            caja->lineEdit()->end(false);
        }
        return true;
    }
    return false;
}

bool Lib_FrmCons3::teclaBusqueda(int k, QKeyEvent* tecla)
{
    switch (tecla->key()) {
    case Qt::Key_F5:
        // The box's present text is handed over first, so that F5 searches for what is on screen.
        m_consulta.setTextoBusqueda(k, m_busquedas[static_cast<size_t>(k)]->currentText());
        m_consulta.BuscarF5(k);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The first arrow or page key only moves the focus to the list, choosing row 0 when no row
        // is current; the key itself is used up.
        m_lista->setFocus();
        if (m_consulta.filaActual() < 0 && m_consulta.rowCount() > 0)
            m_consulta.setFilaActual(0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Using the key up keeps it from also reaching the dialog, whose default button would
        // accept a second time. Esc below is used up likewise, or reject() would cancel again.
        m_consulta.Aceptar();
        return true;
    case Qt::Key_Escape:
        m_consulta.Cancelar();
        return true;
    default:
        return false;
    }
}

} // namespace corvina
