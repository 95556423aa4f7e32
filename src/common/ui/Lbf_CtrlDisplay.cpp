#include "common/ui/Lbf_CtrlDisplay.h"

#include "common/ui/EsperaBloqueoQt.h"
#include "common/ui/Tema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace corvina {

namespace {

// The design was laid out in twips; 15 twips make a pixel at the usual 96 dpi.
constexpr int kAncho = 523;
constexpr int kAlto = 186;
constexpr int kMargen = 8;
constexpr int kTopesLineas[3] = {8, 32, 56};
constexpr int kAltoLinea = 19;
constexpr int kAnchoImagen = 73;
constexpr int kAltoImagen = 65;
constexpr int kTopeImagen = 88;
constexpr int kAnchoBoton = 113;
constexpr int kAltoBoton = 25;
constexpr int kTopeBoton = 160;
constexpr int kCuadros = 12;
constexpr int kIntervaloMs = 100;
// The banner is drawn at 200/255 opacity so that the work behind it stays visible.
constexpr double kOpacidad = 200.0 / 255.0;
// The property that marks a window's own "Cancelar" of the banner's work.
constexpr const char* kPropiedadCancelar = "corvinaCancelaCartel";

bool esPulsacion(QEvent::Type tipo)
{
    return tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonDblClick ||
           tipo == QEvent::NonClientAreaMouseButtonPress || tipo == QEvent::NonClientAreaMouseButtonDblClick;
}

bool esMouse(QEvent::Type tipo)
{
    return tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonRelease ||
           tipo == QEvent::MouseButtonDblClick;
}

bool esCancelarMarcado(const QWidget* w)
{
    return w && w->property(kPropiedadCancelar).toBool() && w->isEnabled() && w->isVisible();
}

// A line of the banner: its text wraps within the banner's width, at a blank where it can and
// anywhere in a word longer than the line (a file's path), and is never cut. Its lines are centred.
class LineaCartel final : public QLabel {
public:
    explicit LineaCartel(QWidget* parent) : QLabel(parent) {}

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override
    {
        QTextLayout diseno;
        return std::max(kAltoLinea, static_cast<int>(std::ceil(disenar(diseno, ancho))));
    }
    QSize sizeHint() const override { return {kAncho - 2 * kMargen, heightForWidth(kAncho - 2 * kMargen)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QTextLayout diseno;
        const qreal alto = disenar(diseno, contentsRect().width());
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // A single line stands in the middle of its box, as it always did.
        diseno.draw(&p,
                    QPointF(contentsRect().left(),
                            contentsRect().top() + std::max<qreal>(0, (contentsRect().height() - alto) / 2)));
    }

private:
    // Lays the text out in lines of that width; the height they take.
    qreal disenar(QTextLayout& diseno, int ancho) const
    {
        QTextOption opcion(Qt::AlignHCenter);
        opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        diseno.setText(text());
        diseno.setFont(font());
        diseno.setTextOption(opcion);
        const QFontMetricsF medidas(font());
        qreal alto = 0;
        diseno.beginLayout();
        for (QTextLine linea = diseno.createLine(); linea.isValid(); linea = diseno.createLine()) {
            linea.setLineWidth(ancho);
            linea.setPosition(QPointF(0, alto));
            alto += medidas.lineSpacing();
        }
        diseno.endLayout();
        return alto;
    }
};

} // namespace

// A dialog's type, not a plain window's: only then does the window system learn the window the banner
// stands over (X11's transient-for), and a window manager keeps it above that window when the
// operator clicks a window beneath, instead of raising the dialog's group without it.
Lbf_CtrlDisplay::Lbf_CtrlDisplay(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setFixedSize(kAncho, kAlto);

    for (int i = 0; i < 3; ++i) {
        auto* linea = new LineaCartel(this);
        linea->setObjectName(QStringLiteral("LblCtrol"));
        linea->setProperty("Index", i);
        linea->setAlignment(Qt::AlignCenter);
        LblCtrol[static_cast<std::size_t>(i)] = linea;
    }
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);

    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar "), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    connect(CmdDisplayCancelar, &QPushButton::clicked, this,
            [this] { CmdDisplayCancelar->setText(QLatin1String(kCaptionAbortado)); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(kIntervaloMs);
    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Tick);

    // What the window does when it loads.
    AplicarEstilo(*this, true, -1);
    acomodar();
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect area = pantalla->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    CmdDisplayCancelar->setText(QLatin1String(kCaptionCancelar));
    Image1->setPixmap(Cuadro(1));
    setWindowOpacity(kOpacidad);
    // The keyboard stays with the window the user works in (Esc there still closes it); the
    // banner's "Cancelar" is for the mouse.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

Lbf_CtrlDisplay::~Lbf_CtrlDisplay()
{
    terminarBloqueo();
}

QPixmap Lbf_CtrlDisplay::Cuadro(int n)
{
    QPixmap imagen(kAnchoImagen, kAltoImagen);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kAnchoImagen / 2.0, kAltoImagen / 2.0);
    const double radio = std::min(kAnchoImagen, kAltoImagen) / 2.0 - 8;
    for (int i = 1; i <= kCuadros; ++i) {
        const double angulo = (i - 1) * 2 * M_PI / kCuadros - M_PI / 2;
        const bool encendido = i == n;
        // The dots just behind the lit one fade out, so the ring seems to turn.
        const int atras = (n - i + kCuadros) % kCuadros;
        const int alfa = encendido ? 255 : std::max(50, 200 - atras * 40);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(46, 110, 180, alfa));
        const double r = encendido ? 6.0 : 4.5;
        p.drawEllipse(QPointF(radio * std::cos(angulo), radio * std::sin(angulo)), r, r);
    }
    return imagen;
}

void Lbf_CtrlDisplay::Tick()
{
    ++m_contador;
    Image1->setPixmap(Cuadro(m_contador));
    if (m_contador == kCuadros)
        m_contador = 0;
}

void Lbf_CtrlDisplay::mostrar(const QString& titulo, bool permiteCancelar)
{
    Timer1->start(kIntervaloMs);
    setWindowTitle(titulo);
    CmdDisplayCancelar->setVisible(permiteCancelar);
    ponerSobreVentanaActiva();
    show();
    empezarBloqueo();
}

void Lbf_CtrlDisplay::ponerSobreVentanaActiva()
{
    QWidget* duena = QApplication::activeModalWidget();
    m_duenaModal = duena && duena != this;
    if (!m_duenaModal)
        duena = QApplication::activeWindow();
    if (duena == this || qobject_cast<Lbf_CtrlDisplay*>(duena))
        duena = nullptr;
    // No window of the program is active (another banner just went, or the operator is in
    // another program): the one window on screen is the one the work belongs to.
    if (!duena) {
        const auto ventanas = QApplication::topLevelWidgets();
        for (QWidget* w : ventanas) {
            if (w == this || !w->isVisible() || qobject_cast<Lbf_CtrlDisplay*>(w) ||
                w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
                continue;
            if (duena) {
                duena = nullptr;
                break;
            }
            duena = w;
        }
    }
    if (duena)
        duena = duena->window();
    m_duena = duena;
    // A modal window blocks every window that is not its own or a transient child of it; which
    // windows it blocks is worked out when a window is shown, so the parent is set first.
    winId();
    QWindow* padre = duena ? duena->windowHandle() : nullptr;
    if (windowHandle()->transientParent() == padre)
        return;
    const bool visible = isVisible();
    if (visible)
        hide();
    windowHandle()->setTransientParent(padre);
    if (visible)
        show();
}

void Lbf_CtrlDisplay::ponerLinea(int i, const QString& texto)
{
    QLabel* linea = LblCtrol[static_cast<std::size_t>(i)];
    if (linea->text() == texto)
        return;
    linea->setText(texto);
    acomodar();
    repaint();
}

void Lbf_CtrlDisplay::acomodar()
{
    // The lines keep the places of the original design while each fits in one line; a longer one
    // takes the lines it needs and moves what is below it down, and the banner grows with them.
    const int ancho = kAncho - 2 * kMargen;
    int desplazamiento = 0;
    for (int i = 0; i < 3; ++i) {
        QLabel* linea = LblCtrol[static_cast<std::size_t>(i)];
        const int alto = linea->heightForWidth(ancho);
        linea->setGeometry(kMargen, kTopesLineas[i] + desplazamiento, ancho, alto);
        desplazamiento += alto - kAltoLinea;
    }
    Image1->setGeometry((kAncho - kAnchoImagen) / 2, kTopeImagen + desplazamiento, kAnchoImagen, kAltoImagen);
    CmdDisplayCancelar->setGeometry((kAncho - kAnchoBoton) / 2, kTopeBoton + desplazamiento, kAnchoBoton,
                                    kAltoBoton);
    if (height() != kAlto + desplazamiento)
        setFixedSize(kAncho, kAlto + desplazamiento);
}

bool Lbf_CtrlDisplay::abortado() const
{
    // Closing the modal window that waits on the work (Esc on a dialog) ends the work too: no
    // one is left to take its result.
    if (m_duenaModal && (!m_duena || !m_duena->isVisible()))
        return true;
    return CmdDisplayCancelar->text() == QLatin1String(kCaptionAbortado);
}

void Lbf_CtrlDisplay::siempreVisible(bool activo)
{
    const bool visible = isVisible();
    const QRect geometria = geometry();
    // Changing a window flag hides the window: it is shown again where it was.
    setWindowFlag(Qt::WindowStaysOnTopHint, activo);
    setGeometry(geometria);
    if (visible)
        show();
}

void Lbf_CtrlDisplay::cerrar()
{
    Timer1->stop();
    terminarBloqueo();
    hide();
}

void Lbf_CtrlDisplay::marcarCancelar(QAbstractButton& boton)
{
    boton.setProperty(kPropiedadCancelar, true);
}

void Lbf_CtrlDisplay::presionarCancelar()
{
    if (!CmdDisplayCancelar->isHidden())
        CmdDisplayCancelar->click();
}

bool Lbf_CtrlDisplay::esEntrada(QEvent::Type tipo)
{
    switch (tipo) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

QWidget* Lbf_CtrlDisplay::ventanaDe(QObject* objeto)
{
    for (QObject* o = objeto; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o)->window();
        if (const auto* ventana = qobject_cast<const QWindow*>(o)) {
            const auto ventanas = QApplication::topLevelWidgets();
            for (QWidget* w : ventanas)
                if (w->windowHandle() == ventana)
                    return w;
            return nullptr;
        }
    }
    return nullptr;
}

void Lbf_CtrlDisplay::empezarBloqueo()
{
    // The windows on screen now are the ones the work holds; a window opened later (a message
    // the work shows) takes its input as usual.
    m_bloqueadas.clear();
    const auto ventanas = QApplication::topLevelWidgets();
    for (QWidget* w : ventanas)
        if (w != this && w->isVisible())
            m_bloqueadas.emplace_back(w);
    if (!m_bloqueando)
        qApp->installEventFilter(this);
    m_bloqueando = true;
}

void Lbf_CtrlDisplay::terminarBloqueo()
{
    if (m_bloqueando && qApp)
        qApp->removeEventFilter(this);
    m_bloqueando = false;
    m_bloqueadas.clear();
    m_botonPulsado.clear();
}

bool Lbf_CtrlDisplay::bloqueada(const QWidget* ventana) const
{
    return std::any_of(m_bloqueadas.begin(), m_bloqueadas.end(),
                       [ventana](const QPointer<QWidget>& w) { return w == ventana; });
}

bool Lbf_CtrlDisplay::esBotonCancelar(QObject* objeto, QEvent* evento)
{
    if (!esMouse(evento->type()))
        return false;
    QWidget* boton = nullptr;
    if (objeto->isWidgetType()) {
        boton = static_cast<QWidget*>(objeto);
    } else if (QWidget* ventana = ventanaDe(objeto)) {
        // The window system's window hands the click on to the widget under the mouse (or to
        // the button that took the press).
        boton = evento->type() == QEvent::MouseButtonRelease && m_botonPulsado
                    ? m_botonPulsado.data()
                    : ventana->childAt(static_cast<QMouseEvent*>(evento)->position().toPoint());
    }
    if (!esCancelarMarcado(boton))
        return false;
    if (evento->type() == QEvent::MouseButtonRelease) {
        if (objeto == boton) {
            m_botonPulsado.clear();
            presionarCancelar();
        }
    } else {
        m_botonPulsado = qobject_cast<QAbstractButton*>(boton);
    }
    return true;
}

bool Lbf_CtrlDisplay::refusar(QObject* objeto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if (!esEntrada(tipo) || isHidden())
        return false;
    QWidget* ventana = ventanaDe(objeto);
    if (!ventana || ventana == this || (!m_bloquearTodas && !bloqueada(ventana)))
        return false;
    if (tipo == QEvent::KeyPress || tipo == QEvent::ShortcutOverride) {
        if (static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
            presionarCancelar();
            evento->accept();
            return true;
        }
    }
    if (esBotonCancelar(objeto, evento))
        return false;
    if (esPulsacion(tipo))
        raise();
    evento->ignore();
    return true;
}

bool Lbf_CtrlDisplay::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Expose)
        volverAlFrente(objeto);
    return refusar(objeto, evento);
}

void Lbf_CtrlDisplay::volverAlFrente(QObject* objeto)
{
    // A window the banner blocks comes to the front (the window manager raises a window clicked
    // beneath a modal dialog, and the program never sees that click): the banner, and the dialog
    // it stands over, go back in front of it, so that "Cancelar" stays in sight.
    const auto* ventanaSistema = qobject_cast<const QWindow*>(objeto);
    if (!ventanaSistema || !ventanaSistema->isExposed() || isHidden())
        return;
    QWidget* ventana = ventanaDe(objeto);
    if (!ventana || ventana == this)
        return;
    // The dialog the banner stands over uncovered: a window manager that raises a modal dialog's
    // group on a click beneath may put the dialog over its banner. Only the banner moves then.
    const bool duena = ventana == m_duena;
    if (!duena && !m_bloquearTodas && !bloqueada(ventana))
        return;
    QTimer::singleShot(0, this, [this, duena] {
        if (isHidden())
            return;
        if (!duena && m_duenaModal && m_duena)
            m_duena->raise();
        raise();
    });
}

void Lbf_CtrlDisplay::closeEvent(QCloseEvent* evento)
{
    presionarCancelar();
    evento->ignore();
}

void Lbf_CtrlDisplay::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Escape) {
        presionarCancelar();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void instalarCartelQt()
{
    setFabricaVistaCartel([] { return std::make_unique<Lbf_CtrlDisplay>(); });
    instalarEsperaBloqueoQt();
}

void DibujarProgreso(QLabel& caja, double porcentaje, std::int32_t color, const QString& texto)
{
    const QSize tamano = caja.contentsRect().size().expandedTo(QSize(1, 1));
    QImage imagen(tamano, QImage::Format_RGB32);
    imagen.fill(caja.palette().color(QPalette::Base));

    QPainter p(&imagen);
    p.setFont(caja.font());
    p.setPen(caja.palette().color(QPalette::Text));
    p.drawText(imagen.rect(), Qt::AlignCenter, TextoProgreso(texto, porcentaje));

    // Not-xor: the bar shows its own colour over the background and inverts the label.
    const int ancho =
        static_cast<int>(std::lround(tamano.width() * std::clamp(porcentaje, 0.0, 100.0) / 100.0));
    if (ancho > 0) {
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.fillRect(QRect(0, 0, ancho, tamano.height()), AQColor(color));
    }
    p.end();
    caja.setPixmap(QPixmap::fromImage(imagen));
}

} // namespace corvina
