/*
 * Builds and runs the modal supplier/customer account window over a CliEventual model that holds
 * all its state. Typing travels from the boxes to the model through setTexto; the model answers
 * with campoCambiado, estadoCambiado and pasarSiguiente, which refill a box, redraw buttons and
 * labels, or move the focus. The event filter on the boxes handles Enter and the arrows and feeds
 * the code lookup pop-up, whose choice comes back through codigoElegido. AbrirCliEventual creates
 * the window, sets the caller's starting values before the show, and reads the outcome from the
 * model once exec() returns.
 */
#include "accounts/ui/FrmCliEventual.h"

#include "common/ui/Tema.h"
#include "controls/ui/BusquedaCodigoControl.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>

namespace corvina {

namespace {

// The layout is given in twips; 15 twips make a pixel at 96 dpi.
constexpr int px(int twips)
{
    // Integer division drops the remainder: px(8295) is 553 and px(1160) is 77, not 77.33.
    return twips / 15;
}

// Rows of the fields inside the frame (top in twips), by DataField.
struct Fila {
    // Must be a name CliEventual::IndiceCampo knows: construir uses the index it gives without
    // checking it.
    const char* dataField;
    int top;
    int left;
    int width;
    // The value 6000 also marks the caption that shares its row with another field, which
    // construir makes narrower.
    int etiquetaLeft;
};
// The order of the rows is free, since each one finds its box by name. LOCALIDAD and CPOSTAL share
// top 2160: the first box ends at 5800, the second caption starts at 6000 and its box at 6240.
constexpr Fila kFilas[] = {
    {"CUENTA", 240, 1200, 1800, 120},        {"NUMERO_DOCUMENTO", 600, 1200, 2400, 120},
    {"RAZON_SOCIAL", 1080, 1200, 6200, 120}, {"CONTACTO", 1440, 1200, 6200, 120},
    {"CALLE", 1800, 1200, 6200, 120},        {"LOCALIDAD", 2160, 1200, 4600, 120},
    {"CPOSTAL", 2160, 6240, 1160, 6000},     {"PROVINCIA", 2520, 1200, 615, 120},
    {"IVA", 2880, 1200, 615, 120},           {"DOCUMENTOTIPO", 3240, 1200, 615, 120},
    {"MAIL", 3600, 1200, 4500, 120},         {"FAX", 3960, 1200, 4500, 120},
};

} // namespace

// The order matters: the mode flags are set before Cargar() runs, and construir() has already
// connected the model's signals, so a field the model changes while loading reaches its box. The
// closing refrescarEstado(false) copies the loaded state to the buttons and labels; nothing is on
// screen yet, so no immediate repaint is asked for.
FrmCliEventual::FrmCliEventual(bool esCliente, bool EsDesdeMaestro, QWidget* parent) : QDialog(parent)
{
    m_modelo.esCliente = esCliente;
    m_modelo.EsDesdeMaestro = EsDesdeMaestro;
    construir();
    PrepararFormulario(this, false);
    AsignarIcono(*this);
    m_modelo.Cargar();
    AplicarEstilo(*this, true, -1);
    // The layout was drawn for a narrower face: the captions beside the boxes fit only when smaller.
    for (QLabel* etiqueta :
         m_frame->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lblLabels_")))) {
        QFont letra = etiqueta->font();
        letra.setPointSizeF(7.5);
        letra.setStretch(QFont::SemiCondensed);
        etiqueta->setFont(letra);
    }
    refrescarEstado(false);
}

// Searches by object name through all descendants, so it finds buttons in the frame as well as
// those on the window. It gives null for an unknown name; refrescarEstado uses the result
// unchecked, so the names given in construir must stay as they are.
QPushButton* FrmCliEventual::boton(const QString& nombre) const
{
    return findChild<QPushButton*>(nombre);
}

void FrmCliEventual::construir()
{
    setObjectName(QStringLiteral("FrmCliEventual"));
    setModal(true);
    setFixedSize(px(8295), px(5970));

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setGeometry(px(360), px(240), px(7575), px(4695));

    // All boxes are made first, in index order, so that a position in m_txtFields is the model's
    // field index. The loop over kFilas, the signals and the event filter all count on this.
    for (int i = 0; i < kCamposCliEventual; ++i) {
        auto* caja = new QLineEdit(m_frame);
        caja->setObjectName(QStringLiteral("txtFields_%1").arg(i));
        m_txtFields.append(caja);
    }
    for (const Fila& f : kFilas) {
        const int indice = CliEventual::IndiceCampo(QLatin1String(f.dataField));
        const CampoCliEventual& c = CamposCliEventual()[static_cast<std::size_t>(indice)];
        QLineEdit* caja = m_txtFields.at(indice);
        caja->setProperty("DataField", QLatin1String(c.dataField));
        caja->setProperty("Tag", QLatin1String(c.tag));
        caja->setMaxLength(c.largoMaximo);
        caja->setToolTip(QString::fromUtf8(c.tooltip));
        caja->setGeometry(px(f.left), px(f.top), px(f.width), px(315));
        auto* etiqueta = new QLabel(QString::fromUtf8(c.etiqueta), m_frame);
        etiqueta->setObjectName(QStringLiteral("lblLabels_%1").arg(indice));
        // The caption sits 2 pixels lower than its box. The usual width of 1080 fills the space
        // from 120 to the box at 1200; the caption at 6000 has only 240 before its box at 6240.
        etiqueta->setGeometry(px(f.etiquetaLeft), px(f.top + 30), px(f.etiquetaLeft == 6000 ? 240 : 1080),
                              px(255));
        caja->installEventFilter(this);
        // textEdited fires for the operator's typing but not for setText(), so text the model
        // loads does not echo back into it. Code here that calls setText() itself must also call
        // setTexto().
        connect(caja, &QLineEdit::textEdited, this,
                [this, indice](const QString& t) { m_modelo.setTexto(indice, t); });
    }
    // Description labels of the document type, province and VAT condition.
    const int filasDetalle[3] = {3240, 2520, 2880};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QStringLiteral("..."), m_frame);
        l->setObjectName(QStringLiteral("lblDetalle_%1").arg(i));
        l->setProperty("Tag", QLatin1String(kTablasDetalle[static_cast<std::size_t>(i)]));
        l->setGeometry(px(1920), px(filasDetalle[i] + 30), px(3200), px(255));
        m_lblDetalle[static_cast<std::size_t>(i)] = l;
    }

    const auto nuevoBoton = [](QWidget* padre, const char* nombre, const QString& texto, int left, int top,
                               int w, int h) {
        auto* b = new QPushButton(texto, padre);
        b->setObjectName(QLatin1String(nombre));
        b->setGeometry(px(left), px(top), px(w), px(h));
        // Without this, QDialog could make one of these buttons its default and click it when
        // Enter is pressed.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* aceptar = nuevoBoton(m_frame, "CmdAceptar", QString(), 3120, 120, 2055, 375);
    QPushButton* eventual = nuevoBoton(m_frame, "CmdEventual", QString(), 5260, 120, 2055, 375);
    QPushButton* validaCuit =
        nuevoBoton(m_frame, "CmdValidaCuit", QStringLiteral("&Obtener Datos ARCA"), 5160, 525, 2300, 375);
    validaCuit->setToolTip(QStringLiteral(" [ F7 ] "));
    QPushButton* constancia = nuevoBoton(
        m_frame, "CmdConstancia", QStringLiteral("Descargar constancia inscripcion"), 5880, 2760, 1600, 375);
    constancia->hide();
    QPushButton* modificar =
        nuevoBoton(m_frame, "CmdModificar", QStringLiteral("Modificar"), 5880, 3720, 1500, 375);
    m_chkServicios = new QCheckBox(
        QStringLiteral("Es servicios/Gastos Varios - NO detallar articulos, solo tomar los totales"),
        m_frame);
    m_chkServicios->setObjectName(QStringLiteral("ChkServicios"));
    m_chkServicios->setGeometry(px(120), px(4320), px(7300), px(300));
    m_chkServicios->hide();
    connect(m_chkServicios, &QCheckBox::toggled, this, [this](bool on) { m_modelo.servicios = on; });

    QPushButton* soloAceptar =
        nuevoBoton(this, "CmdSoloAceptar", QStringLiteral("ACEPTAR"), 720, 5040, 1695, 495);
    QPushButton* consultar =
        nuevoBoton(this, "cmdConsultar", QStringLiteral("[F5]  Consultar"), 3240, 5040, 1695, 495);
    QPushButton* cancelarBoton =
        nuevoBoton(this, "CmdCancelar", QStringLiteral("[ESC] &Cancelar"), 5640, 5040, 1695, 495);
    m_lblProceso = new QLabel(this);
    m_lblProceso->setObjectName(QStringLiteral("LblProceso"));
    m_lblProceso->setAlignment(Qt::AlignCenter);
    QFont negrita = m_lblProceso->font();
    negrita.setBold(true);
    m_lblProceso->setFont(negrita);
    m_lblProceso->setGeometry(px(120), px(5640), px(8115), px(300));

    // Tab order: the fields in their order, then the buttons.
    QList<QWidget*> orden(kCamposCliEventual, nullptr);
    // The ordenTab values must cover 0 to kCamposCliEventual - 1 without repeats: a gap would
    // leave a null widget in the list given to setTabOrder.
    for (const CampoCliEventual& c : CamposCliEventual())
        orden[c.ordenTab] = m_txtFields.at(c.indice);
    orden << cancelarBoton << validaCuit << consultar << soloAceptar << eventual << aceptar << modificar
          << m_chkServicios;
    for (int i = 0; i + 1 < orden.size(); ++i)
        setTabOrder(orden.at(i), orden.at(i + 1));

    connect(aceptar, &QPushButton::clicked, this, &FrmCliEventual::aceptarF2);
    connect(eventual, &QPushButton::clicked, this, &FrmCliEventual::eventualF3);
    connect(validaCuit, &QPushButton::clicked, this, &FrmCliEventual::validaCuitF7);
    connect(constancia, &QPushButton::clicked, this, [this] { m_modelo.CmdConstancia_Click(); });
    connect(modificar, &QPushButton::clicked, this, [this] { m_modelo.CmdModificar_Click(); });
    connect(soloAceptar, &QPushButton::clicked, this, &FrmCliEventual::soloAceptar);
    connect(consultar, &QPushButton::clicked, this, &FrmCliEventual::consultarF5);
    connect(cancelarBoton, &QPushButton::clicked, this, &FrmCliEventual::reject);
    conAtajo(Qt::Key_F2, &FrmCliEventual::aceptarF2);
    conAtajo(Qt::Key_F3, &FrmCliEventual::eventualF3);
    conAtajo(Qt::Key_F5, &FrmCliEventual::consultarF5);
    conAtajo(Qt::Key_F7, &FrmCliEventual::validaCuitF7);

    // The code lookup sits directly on the window, above everything else, hidden until typed for.
    m_busqueda = new BusquedaCodigoControl(this);
    connect(m_busqueda, &BusquedaCodigoControl::CodigoSeleccionado, this, &FrmCliEventual::codigoElegido);
    // Hides the lookup once the focus goes to a widget outside it. A null `ahora` means no widget
    // of the program has the focus, as when the operator switches to another program, and the
    // lookup then stays open.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ahora) {
        if (m_busqueda->isVisible() && ahora && ahora != m_busqueda && !m_busqueda->isAncestorOf(ahora))
            m_busqueda->hide();
    });

    // The limit is set before the text because QLineEdit cuts a text longer than its maximum
    // length.
    connect(&m_modelo, &CliEventual::campoCambiado, this, [this](int i) {
        if (QLineEdit* caja = txtFields(i)) {
            // A box never cuts what the program loads into it.
            caja->setMaxLength(m_modelo.largoMaximo(i));
            caja->setText(m_modelo.texto(i));
        }
    });
    connect(&m_modelo, &CliEventual::estadoCambiado, this, &FrmCliEventual::refrescarEstado);
    connect(&m_modelo, &CliEventual::pasarSiguiente, this, &FrmCliEventual::pasarSiguiente);
}

// Ties a key to the same method its button calls. The window context makes it work whichever child
// of the window has the focus.
void FrmCliEventual::conAtajo(int tecla, void (FrmCliEventual::*accion)())
{
    auto* atajo = new QShortcut(QKeySequence(tecla), this);
    atajo->setContext(Qt::WindowShortcut);
    connect(atajo, &QShortcut::activated, this, accion);
}

// Copies the model's whole visible state to the widgets, so it can be called at any time and in
// any number. It only reads the model, apart from the check box, whose change writes the same
// value back through toggled.
void FrmCliEventual::refrescarEstado(bool repintar)
{
    // The model's caption is used only while the window has no title, so the title
    // AbrirCliEventual sets after construction survives later refreshes.
    if (!m_modelo.caption.isEmpty() && windowTitle().isEmpty())
        setWindowTitle(m_modelo.caption);
    QPushButton* aceptar = boton(QStringLiteral("CmdAceptar"));
    aceptar->setText(m_modelo.captionAceptar);
    aceptar->setEnabled(m_modelo.aceptarHabilitado);
    QPushButton* eventual = boton(QStringLiteral("CmdEventual"));
    eventual->setText(m_modelo.captionEventual);
    eventual->setEnabled(m_modelo.eventualHabilitado);
    eventual->setVisible(m_modelo.eventualVisible);
    m_chkServicios->setVisible(m_modelo.serviciosVisible);
    if (m_chkServicios->isChecked() != m_modelo.servicios)
        m_chkServicios->setChecked(m_modelo.servicios);
    boton(QStringLiteral("cmdConsultar"))->setEnabled(m_modelo.consultarHabilitado);
    for (std::size_t i = 0; i < m_lblDetalle.size(); ++i) {
        m_lblDetalle[i]->setText(m_modelo.detalle[i]);
        m_lblDetalle[i]->setToolTip(m_modelo.detalleTooltip[i]);
    }
    m_lblProceso->setText(m_modelo.proceso);
    // The white palette stays on the label afterwards; this flag alone decides whether the
    // background is painted.
    m_lblProceso->setAutoFillBackground(m_modelo.procesoFondoBlanco);
    if (m_modelo.procesoFondoBlanco) {
        QPalette p = m_lblProceso->palette();
        p.setColor(QPalette::Window, Qt::white);
        m_lblProceso->setPalette(p);
    }
    // repaint() draws at once instead of waiting for the event loop, so a progress text shows even
    // while a long call is still running.
    if (repintar)
        m_lblProceso->repaint();
}

// The model asks to leave a field, and the move is made as if Enter had been pressed there. An
// index outside the list gives a null box and nothing happens.
void FrmCliEventual::pasarSiguiente(int indice)
{
    QLineEdit* caja = txtFields(indice);
    if (!caja)
        return;
    int tecla = CodigoTecla::Enter;
    PasarSiguiente(tecla, caja);
}

// Sees each event before the box does. Only the advance keys are kept from the box; the rest go on
// to it after the work here.
bool FrmCliEventual::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* caja = qobject_cast<QLineEdit*>(objeto);
    const int indice = caja ? static_cast<int>(m_txtFields.indexOf(caja)) : -1;
    if (indice < 0)
        return QDialog::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::FocusIn: {
        m_modelo.focoRecibido(indice);
        if (!caja->property("Tag").toString().trimmed().isEmpty())
            caja->setSelection(0, static_cast<int>(caja->text().trimmed().size()));
        break;
    }
    case QEvent::FocusOut: {
        // Whatever colours the box had while focused, it is left black on white.
        QPalette p = caja->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 255));
        p.setColor(QPalette::Text, QColor(0, 0, 0));
        caja->setPalette(p);
        break;
    }
    // The search waits for the release because only then does the box hold the typed character.
    // Repeats of a held key are skipped, so it searches once, when the key is let go.
    case QEvent::KeyRelease: {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // F5 opened the lookup dialog on its press: its release does not open the pop-up too.
        if (tecla->key() == Qt::Key_F5 || tecla->isAutoRepeat())
            break;
        BusquedaCodigo& busqueda = m_busqueda->modelo();
        busqueda.gConnString = gDB().gConnString;
        // The quick add is offered by the signed-in user's task rights; the suppliers and
        // customers offered here are all of them, not only the user's salesman's.
        busqueda.Usuario = gUsuarioSistema;
        busqueda.FiltroVendedor = false;
        busqueda.Buscar = caja->text();
        MostrarBusquedaCodigo(*m_busqueda, *caja, CodigoVirtual(*tecla), QStringLiteral("0"));
        break;
    }
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // The box has not handled the key yet, so this is the text before it: with "12" in the
        // box, typing 3 at the end stores "12" here, and the release searches for "123".
        // codigoElegido puts this text back when nothing is chosen.
        m_busqueda->modelo().CodigoAnt = caja->text();
        int codigo = 0;
        switch (tecla->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            codigo = CodigoTecla::Enter;
            break;
        case Qt::Key_Up:
            codigo = CodigoTecla::Arriba;
            break;
        case Qt::Key_Down:
            codigo = CodigoTecla::Abajo;
            break;
        default:
            break;
        }
        // Any other key goes on to the box as normal typing.
        if (codigo == 0 || !EsTeclaAvance(codigo))
            break;
        // The model gets the box's current text before judging it. If confirmarCampo refuses, the
        // focus stays where it is; the key is consumed either way, so Enter does not travel on to
        // the dialog.
        m_modelo.setTexto(indice, caja->text());
        if (m_modelo.confirmarCampo(indice))
            PasarSiguiente(codigo, caja);
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(objeto, evento);
}

// WindowActivate comes at the first show and again whenever the window becomes active, for
// instance after a message box closes, so Activar() can run several times in one session.
bool FrmCliEventual::event(QEvent* evento)
{
    if (evento->type() == QEvent::WindowActivate)
        m_modelo.Activar();
    return QDialog::event(evento);
}

void FrmCliEventual::aceptarF2()
{
    m_modelo.CmdAceptar_Click();
}

void FrmCliEventual::eventualF3()
{
    m_modelo.CmdEventual_Click();
}

void FrmCliEventual::consultarF5()
{
    // What was typed in the open lookup has not reached the field yet, so it is copied to the
    // model and the box before the query starts.
    if (m_busqueda->isVisible()) {
        m_modelo.setTexto(m_modelo.mIndiceActual, m_busqueda->modelo().TextoIngresado);
        if (QLineEdit* caja = txtFields(m_modelo.mIndiceActual))
            caja->setText(m_busqueda->modelo().TextoIngresado);
    }
    m_busqueda->hide();
    m_modelo.Consultar();
}

// Ends a lookup for the field at mIndiceActual. A chosen code is treated like typed text followed
// by Enter: stored, confirmed, and the focus moves on only if the model accepts it. With no code,
// the earlier text returns and the focus stays in the box.
void FrmCliEventual::codigoElegido()
{
    const int indice = m_modelo.mIndiceActual;
    QLineEdit* caja = txtFields(indice);
    const QString codigo = m_busqueda->modelo().codigo.trimmed();
    m_busqueda->hide();
    if (!caja)
        return;
    // Nothing chosen (Esc, the clear button): the box gets back the text it had.
    const QString texto = codigo.isEmpty() ? m_busqueda->modelo().CodigoAnt : codigo;
    caja->setText(texto);
    // setText() does not emit textEdited, so the model is told separately.
    m_modelo.setTexto(indice, texto);
    caja->setFocus();
    if (codigo.isEmpty())
        return;
    if (m_modelo.confirmarCampo(indice)) {
        int tecla = CodigoTecla::Enter;
        PasarSiguiente(tecla, caja);
    }
}

void FrmCliEventual::validaCuitF7()
{
    m_modelo.CmdValidaCuit_Click();
}

void FrmCliEventual::soloAceptar()
{
    // The window closes only when the model agrees; otherwise it stays open with its contents.
    if (m_modelo.CmdSoloAceptar_Click())
        accept();
}

// Overrides QDialog's virtual method, so Esc, the cancel button and the title bar's close button
// all pass here. Aceptar is cleared before the dialog ends, which overwrites a true left by an
// earlier step.
void FrmCliEventual::reject()
{
    m_modelo.Aceptar = false;
    QDialog::reject();
}

// The window lives on the stack and the result is copied out before it is destroyed. gCodigo is
// filled from the model even after a cancel, so callers must look at Aceptar first.
ResultadoCliEventual AbrirCliEventual(QWidget* parent, const AperturaCliEventual& apertura)
{
    FrmCliEventual ventana(apertura.esCliente, apertura.EsDesdeMaestro, parent);
    CliEventual& m = ventana.modelo();
    if (!apertura.caption.isEmpty())
        ventana.setWindowTitle(apertura.caption);
    // Set through the check box, whose toggled signal carries the value into the model.
    ventana.ChkServicios()->setChecked(apertura.servicios);
    // QMap goes through its keys in sorted order, so CALLE is assigned before CUENTA whatever
    // order the caller inserted them in.
    for (auto it = apertura.valores.cbegin(); it != apertura.valores.cend(); ++it)
        m.asignarCampo(it.key(), it.value());
    // Runs after all the values are in place, so the account check works on the caller's CUENTA.
    if (apertura.validarCuenta)
        m.CampoValida(CliEventual::IndiceCampo(QStringLiteral("CUENTA")));
    if (apertura.obtenerDatos)
        m.CmdValidaCuit_Click();
    ventana.exec();
    return {m.Aceptar, m.gCodigo, ventana.ChkServicios()->isChecked()};
}

} // namespace corvina
