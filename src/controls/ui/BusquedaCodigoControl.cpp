/*
 * Runs a code lookup that floats over a host text box. MostrarBusquedaCodigo decides whether it
 * opens, places it and copies the host's text into the search box; typing there passes through
 * textoCambiado to the model and on to Busqueda, which refills the list or the date panel.
 * Picking, confirming, adding and cancelling all end in ObtieneCodigo, which gives the model the
 * text and row and then signals the host. BusquedaDisponible has to run before a search, because
 * it gives the model its table and sets the Tag that the date mask and the date layout read. The
 * flag m_escribiendo marks writes to the search box that must not search again.
 */
#include "controls/ui/BusquedaCodigoControl.h"

#include "platform/system/Clock.h"
#include "platform/system/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <algorithm>

namespace corvina {

namespace {

// Twips to pixels at a fixed 15 per pixel. The integer division drops the rest: px(285) is 19,
// px(200) is 13 and not 13.3.
constexpr int px(int twips)
{
    return twips / 15;
}

QToolButton* boton(QWidget* padre, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setToolTip(ayuda);
    b->setAutoRaise(true);
    // Without a focus policy a click leaves the focus where it was, so the user can go on typing
    // in the search box.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(px(200), px(200));
    return b;
}

// Blanks around the tag and its case do not matter: " fecha " counts as a date field too.
bool esFecha(const QString& tag)
{
    return tag.trimmed().compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0;
}

} // namespace

BusquedaCodigoControl::BusquedaCodigoControl(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("BusquedaCodigo1"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    m_txt = new QLineEdit(this);
    m_txt->setObjectName(QStringLiteral("TxtBusqueda"));
    m_txt->setFrame(false);
    m_txt->setMaxLength(50);
    m_ok = boton(this, "IMGOK", QStringLiteral("✓"), QStringLiteral("Confirmar"));
    m_mas = boton(this, "imgMas", QStringLiteral("+"), QStringLiteral("Dar de alta un registro nuevo"));
    m_x = boton(this, "ImgX", QStringLiteral("✕"), QStringLiteral("Borrar"));
    m_lista = new QListWidget(this);
    m_lista->setObjectName(QStringLiteral("LstBusqueda"));
    m_calendario = new SelectorFecha(this);
    // Panel and add button start hidden; BusquedaDisponible shows them when the model's mode and
    // table call for them.
    m_calendario->hide();
    m_mas->hide();

    m_txt->installEventFilter(this);
    m_lista->installEventFilter(this);
    // Esc anywhere in the date panel ends the lookup too.
    m_calendario->installEventFilter(this);
    // The search is recursive, so the day buttons and the inner edits of the month and year boxes
    // are covered. Qt runs the filter installed last first, so this one sees a day button's keys
    // before the panel's own filter does; what it does not handle goes on to that filter.
    for (QWidget* hijo : m_calendario->findChildren<QWidget*>())
        hijo->installEventFilter(this);
    // textChanged also fires when code sets the text, unlike textEdited. Some writes below count
    // on that to start a search, the others raise m_escribiendo first.
    connect(m_txt, &QLineEdit::textChanged, this, &BusquedaCodigoControl::textoCambiado);
    connect(m_lista, &QListWidget::itemDoubleClicked, this, [this] { ObtieneCodigo(false); });
    connect(m_lista, &QListWidget::itemClicked, this, &BusquedaCodigoControl::filaElegida);
    // This write is left unguarded: it runs through textoCambiado, so the model's Buscar takes the
    // chosen day before the lookup can end.
    connect(m_calendario, &SelectorFecha::diaElegido, this,
            [this](const QString& texto) { m_txt->setText(texto); });
    connect(m_calendario, &SelectorFecha::diaConfirmado, this, [this] { ObtieneCodigo(false); });
    connect(m_ok, &QToolButton::clicked, this, [this] {
        // A current row in the list wins over the typed text; without one the button does the same
        // as Enter in the search box.
        if (m_lista->currentRow() >= 0)
            ObtieneCodigo(false);
        else
            enterEnBusqueda();
    });
    connect(m_mas, &QToolButton::clicked, this, &BusquedaCodigoControl::confirmarAlta);
    connect(m_x, &QToolButton::clicked, this, [this] {
        m_txt->clear();
        ObtieneCodigo(true);
    });
    resize(px(3930), px(3780));
    hide();
}

void BusquedaCodigoControl::resizeEvent(QResizeEvent* evento)
{
    QFrame::resizeEvent(evento);
    const int alto = px(285);
    // A date field's lookup is exactly its search box over the date panel, whatever size the
    // host gave it.
    if (esFecha(m_txt->property("Tag").toString())) {
        // With the panel at 185 by 217 pixels and a search box 19 high, this is 185 by 236, the
        // height MostrarBusquedaCodigo asks for as well.
        const QSize fecha(m_calendario->width(), alto + m_calendario->height());
        if (size() != fecha) {
            // The corrected size brings a resize event of its own, and that one lays out the
            // children. Once the sizes agree the test fails, so the calls do not go round in
            // circles.
            resize(fecha);
            return;
        }
    }
    const int w = width();
    // Keeps 45 pixels free for three buttons of 13 and their gaps. At the initial width of 262 the
    // search box gets 217, and the buttons start at 218, 232 and 246.
    m_txt->setGeometry(0, 0, w - (3 * px(200) + px(100)), alto);
    m_ok->move(m_txt->width() + 1, 1);
    m_mas->move(m_ok->x() + m_ok->width() + 1, 1);
    m_x->move(m_mas->x() + m_mas->width() + 1, 1);
    m_lista->setGeometry(1, alto + 1, w - 2, height() - alto - 2);
    m_calendario->move(0, alto);
}

// Prepares the lookup for the table TB and tells whether the model can search it. The Tag is
// stored as passed in, before the model is called, and the outcome of that call settles the add
// button and the choice between list and panel, so both come after it.
bool BusquedaCodigoControl::BusquedaDisponible(QString& TB)
{
    m_txt->setProperty("Tag", TB);
    m_calendario->hide();
    const bool disponible = m_modelo.BusquedaDisponible(TB);
    m_mas->setVisible(m_modelo.AltaDisponible());
    // Undoes the limit of 10 that CargarCalendario sets, in case the last lookup was for a date.
    m_txt->setMaxLength(50);
    if (m_modelo.modoFecha())
        CargarCalendario();
    else
        m_lista->show();
    // A search text the model already holds goes into the box and starts the search through
    // textChanged. If the box has that same text already, Qt sends no signal and no search runs
    // here.
    if (!m_modelo.Tabla.isEmpty() && !m_modelo.Buscar.isEmpty())
        m_txt->setText(m_modelo.Buscar.trimmed());
    return disponible;
}

void BusquedaCodigoControl::textoCambiado(const QString& texto)
{
    if (m_escribiendo)
        return;
    // Both fields follow the typing, so the model knows the unconfirmed text even if the lookup
    // ends without a pick.
    m_modelo.Buscar = texto;
    m_modelo.CodigoNoConfirmado = texto;
    Busqueda();
}

// Brings the list or the panel in line with the search text. In date mode text typed in the box
// goes before the model's Buscar, and Buscar is used when the box is blank; no rows are fetched
// then.
void BusquedaCodigoControl::Busqueda()
{
    if (m_modelo.modoFecha()) {
        if (!m_txt->text().trimmed().isEmpty()) {
            m_modelo.TextoIngresado = m_txt->text();
            m_modelo.Buscar = m_modelo.TextoIngresado;
        } else {
            m_modelo.TextoIngresado = m_modelo.Buscar;
        }
        CargarCalendario();
        return;
    }
    m_modelo.Busqueda();
    m_lista->clear();
    // One list row per model row, in the same order: filaElegida and ObtieneCodigo use the list's
    // row number as the index into the model's rows, so sorting or skipping here would pick the
    // wrong record. A row without a description shows its code.
    for (const FilaBusqueda& f : m_modelo.filas())
        m_lista->addItem(f.descripcion.trimmed().isEmpty() ? f.codigo.trimmed() : f.descripcion.trimmed());
    if (!m_modelo.filas().empty())
        m_lista->show();
}

void BusquedaCodigoControl::CargarCalendario()
{
    m_lista->hide();
    m_calendario->show();
    m_txt->setMaxLength(10);
    const QString texto = m_calendario->Cargar(m_modelo.Buscar, currentDateTime().date());
    if (m_txt->text() != texto) {
        // The panel is in line with the text already: no second pass through the search.
        m_escribiendo = true;
        m_txt->setText(texto);
        m_escribiendo = false;
    }
    const int inicial = m_modelo.SelStartInicial;
    // The caret returns to where it stood in the host box, or to the end when the text is shorter:
    // position 12 in a text of 10 becomes 10.
    m_txt->setCursorPosition(inicial <= m_txt->text().size() ? inicial
                                                             : static_cast<int>(m_txt->text().size()));
    // A day chosen with the arrow keys keeps the focus, so that the next arrow goes on from it.
    const QWidget* foco = QApplication::focusWidget();
    if (!foco || !m_calendario->isAncestorOf(foco))
        m_txt->setFocus();
}

// Passes a key through the date mask and returns true when the key is used up. False leaves it to
// the line edit's normal handling.
bool BusquedaCodigoControl::mascaraFecha(const QKeyEvent& tecla)
{
    int codigo = 0;
    // Tab, Backtab and Delete can carry text in a Qt key event, so they are ruled out by key;
    // otherwise the mask would take them for typed characters.
    if (tecla.key() == Qt::Key_Backspace)
        codigo = 8;
    else if (!tecla.text().isEmpty() && tecla.key() != Qt::Key_Tab && tecla.key() != Qt::Key_Backtab &&
             tecla.key() != Qt::Key_Delete)
        codigo = tecla.text().at(0).unicode();
    if (codigo == 0)
        return false; // caret keys and Delete act as usual
    const int inicial = m_modelo.SelStartInicial;
    const ResultadoMascara r =
        ClsDatosOk(m_txt->property("Tag").toString(), m_txt->text(), m_txt->cursorPosition(),
                   m_txt->maxLength(), codigo, inicial <= 10 ? inicial : 10);
    if (r.teclaLibre)
        return false;
    m_txt->setText(r.texto);
    // This has to follow setText: a changed text runs the search at once, and CargarCalendario
    // moves the caret to its initial place on the way.
    m_txt->setCursorPosition(r.cursor);
    return true;
}

// The common end of a lookup. DesdeTxt true takes the typed text, false the selected row or the
// picked date. The model works out its result before the signal goes out, so a connected host can
// read it from the model straight away.
void BusquedaCodigoControl::ObtieneCodigo(bool DesdeTxt)
{
    if (!DesdeTxt && m_modelo.modoFecha()) {
        m_calendario->hide();
        // Once the Tag is empty, resizeEvent stops forcing the date size and the control can take
        // the list's measures again.
        m_txt->setProperty("Tag", QString());
    }
    m_modelo.ObtieneCodigo(DesdeTxt, m_txt->text(), m_lista->currentRow());
    emit CodigoSeleccionado();
}

void BusquedaCodigoControl::filaElegida(QListWidgetItem* item)
{
    const int fila = item ? m_lista->row(item) : -1;
    // Covers a null item, which gives -1, as well as a row the model no longer has.
    if (fila < 0 || fila >= static_cast<int>(m_modelo.filas().size()))
        return;
    const QString descripcion = m_modelo.filas()[static_cast<std::size_t>(fila)].descripcion.trimmed();
    if (descripcion == m_txt->text())
        return;
    // The description a list click writes is not searched again: the list keeps its rows and its
    // selection.
    m_escribiendo = true;
    m_txt->setText(descripcion);
    m_escribiendo = false;
    // The guarded write above bypassed textoCambiado, so the model's copies are set by hand.
    m_modelo.Buscar = descripcion;
    m_modelo.CodigoNoConfirmado = descripcion;
}

// The checked way to add a record: a description that comes out empty ends it quietly, and an
// answer other than Yes leaves everything as it was. AgregarRegistro does the adding itself.
void BusquedaCodigoControl::confirmarAlta()
{
    const QString descripcion = BusquedaCodigo::DescripcionAlta(m_txt->text());
    if (descripcion.isEmpty())
        return;
    // A description on file is refused before the add is offered, not after it was confirmed.
    if (m_modelo.DescripcionExiste(descripcion)) {
        dialogs().message(kDetalleExiste, MsgStyle::OKOnly, QStringLiteral("Corvina"));
        return;
    }
    const QString codigo = m_modelo.ProximoCodigo();
    // Without a code to show the quick add itself reports why it cannot add the record.
    if (!codigo.isEmpty() &&
        dialogs().message(QStringLiteral("Se dará de alta en %1 el código %2 con la descripción \"%3\".\r\n"
                                         "¿Confirma el alta?")
                              .arg(m_modelo.Tabla.trimmed(), codigo, descripcion),
                          MsgStyle::YesNo | MsgStyle::Question,
                          QStringLiteral("Aviso al operador")) != AnswerYes)
        return;
    AgregarRegistro();
}

// Adds without asking, so the callers put the question first. An empty result means nothing was
// added; the lookup then stays open, with a message if the model supplied one.
void BusquedaCodigoControl::AgregarRegistro()
{
    QString error;
    const QString nuevo = m_modelo.AgregarRegistro(m_txt->text(), &error);
    if (nuevo.isEmpty()) {
        if (!error.isEmpty())
            dialogs().message(error, MsgStyle::OKOnly, QStringLiteral("Corvina"));
        return;
    }
    // The new code replaces the description without a search, and the lookup then ends with it as
    // if it had been typed.
    m_escribiendo = true;
    m_txt->setText(nuevo);
    m_escribiendo = false;
    ObtieneCodigo(true);
}

// Enter in the search box: confirms a date or a text, or offers the quick add when the text found
// nothing.
void BusquedaCodigoControl::enterEnBusqueda()
{
    if (m_modelo.modoFecha()) {
        // A date that is not a real day is no date.
        const ResultadoMascara r = ClsDatosOk(QStringLiteral("FECHA"), m_txt->text(), m_txt->cursorPosition(),
                                              m_txt->maxLength(), 13, 0);
        if (r.texto != m_txt->text())
            m_txt->setText(r.texto);
        ObtieneCodigo(true);
        return;
    }
    // The add is offered when its button shows, the list is empty and the trimmed text has more
    // than 4 characters: "abcd" is confirmed as it stands, "abcde" brings the question.
    if (!m_mas->isVisible() || m_lista->count() > 0 || m_txt->text().trimmed().size() <= 4) {
        ObtieneCodigo(true);
        return;
    }
    QString nombre = m_modelo.Tabla;
    // The longer prefixes go first. Taking "ta_" out of "v_ta_x" first would leave "v_x" in the
    // message instead of "x".
    for (const char* prefijo : {"v_ta_", "v_ma_", "ta_", "ma_"})
        nombre.remove(QLatin1String(prefijo), Qt::CaseInsensitive);
    if (dialogs().message(nombre + QStringLiteral("\r\nDesea dar de alta un registro nuevo?"),
                          MsgStyle::YesNo, QStringLiteral("Aviso al operador")) == AnswerYes)
        AgregarRegistro();
    else
        ObtieneCodigo(true);
}

void BusquedaCodigoControl::vaciarYTerminar()
{
    m_txt->clear();
    // Clearing an already empty box sends no signal, so the model's text is emptied here in its
    // own right.
    m_modelo.Buscar.clear();
    ObtieneCodigo(true);
}

// Keyboard handling for the search box, the list and the date panel. Returning true keeps the key
// from the widget; Esc is tested before the widgets are told apart, so it cancels from all of
// them.
bool BusquedaCodigoControl::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QFrame::eventFilter(objeto, evento);
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    if (tecla->key() == Qt::Key_Escape) {
        vaciarYTerminar();
        return true;
    }
    if (objeto == m_txt) {
        // Down leads from the search box into the list, onto its first row. In date mode the list
        // is hidden, so the key is left alone.
        if (tecla->key() == Qt::Key_Down && !m_modelo.modoFecha()) {
            m_lista->setFocus();
            if (m_lista->count() > 0)
                m_lista->setCurrentRow(0);
            return true;
        }
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            enterEnBusqueda();
            return true;
        }
        if (m_modelo.modoFecha() && mascaraFecha(*tecla))
            return true;
    } else if (objeto == m_lista) {
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            ObtieneCodigo(false);
            return true;
        }
        // Backspace in the list shortens the search text while the focus stays in the list: "abc"
        // becomes "ab" and the rows are searched again.
        if (tecla->key() == Qt::Key_Backspace) {
            const QString texto = m_txt->text();
            if (!texto.trimmed().isEmpty())
                m_txt->setText(texto.left(texto.trimmed().size() - 1));
            return true;
        }
    }
    return QFrame::eventFilter(objeto, evento);
}

// Qt's values for digits and capital letters equal the Windows codes and pass unchanged; function
// keys are shifted, so F5 gives 116. A key without an entry gives 0.
int CodigoVirtual(const QKeyEvent& evento)
{
    const int k = evento.key();
    const bool teclado = evento.modifiers() & Qt::KeypadModifier;
    // Qt reports the same key for both sets of digits, so the keypad has to be tested first:
    // keypad 5 gives 101, the 5 of the main row gives 53.
    if (teclado && k >= Qt::Key_0 && k <= Qt::Key_9)
        return 96 + (k - Qt::Key_0);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return k;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Asterisk:
        return teclado ? 106 : 0;
    case Qt::Key_Plus:
        return teclado ? 107 : 0;
    case Qt::Key_Minus:
        return teclado ? 109 : 0;
    case Qt::Key_Period:
        return teclado ? 110 : 0;
    case Qt::Key_Slash:
        return teclado ? 111 : 0;
    default:
        return 0;
    }
}

// Opens the lookup over the box, or refreshes one that is open. Nothing happens when the key and
// Tag ask for no table or the model cannot search it.
void MostrarBusquedaCodigo(BusquedaCodigoControl& control, QLineEdit& caja, int codigoTecla,
                           const QString& modo)
{
    const QString tag = caja.property("Tag").toString();
    std::optional<QString> tabla = TablaPedida(tag, codigoTecla);
    if (!tabla || !control.BusquedaDisponible(*tabla))
        return;
    BusquedaCodigo& m = control.modelo();
    // While the lookup is open, a key other than F5 (116) just searches again with the box's text;
    // F5 goes on and places it anew.
    if (codigoTecla != 116 && control.isVisible()) {
        m.Buscar = caja.text();
        control.Busqueda();
        return;
    }
    // The box's place in the window that holds the lookup.
    QPoint lugar(0, 0);
    // Mode "0" maps the box into the lookup's parent, which matters when the box sits in nested
    // containers. Mode "1", or a lookup without a parent, takes the box's own position, and
    // another mode leaves the origin.
    if (modo == QLatin1String("0") || modo == QLatin1String("1")) {
        QWidget* destino = control.parentWidget();
        lugar = (modo == QLatin1String("0") && destino) ? caja.mapTo(destino, QPoint(0, 0)) : caja.pos();
    }
    m.SelStartInicial = caja.cursorPosition();
    control.move(lugar.x(), lugar.y() - px(20));
    const int anchoCaja = caja.width();
    const bool fecha = esFecha(tag);
    // A box wider than 260 pixels lends its width; a narrower one gets 260 for a list or 185 for a
    // date. The list's height is ten times the box's.
    const int ancho = anchoCaja > px(3900) ? anchoCaja : (fecha ? px(2775) : px(3900));
    const int alto = fecha ? px(3540) : 10 * caja.height();
    // Kept inside the window that holds it, so that no row of the list is cut off unseen.
    const QWidget* ventana = control.parentWidget();
    // With a box 20 high the list wants 200 pixels; at y 250 in a window 400 high it gets 150.
    // Below 80 it does not shrink, even if it then passes the window's edge.
    control.resize(ancho,
                   ventana ? std::max(px(1200), std::min(alto, ventana->height() - control.y())) : alto);
    m.CodigoAnt = caja.text();
    m.CodigoNoConfirmado = caja.text();
    control.show();
    control.raise();
    // Falls back to the Tag when the model has no table name; "FIS_ABC" gives "ABC".
    if (m.Tabla.isEmpty())
        m.Tabla = tag.contains(QLatin1String("FIS_"), Qt::CaseInsensitive) ? tag.mid(4) : tag;
    // Copying the host's text runs the first search through textChanged, unless the search box
    // already holds it.
    control.TxtBusqueda()->setText(caja.text());
    control.TxtBusqueda()->setFocus();
    if (!fecha)
        caja.setText(m.CodigoAnt);
}

} // namespace corvina
