#include "common/ui/Lbf_CtrlDisplay.h"

#include "common/ui/EsperaBloqueoQt.h"
#include "common/ui/Tema.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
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

} // namespace

Lbf_CtrlDisplay::Lbf_CtrlDisplay(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setFixedSize(kAncho, kAlto);

    for (int i = 0; i < 3; ++i) {
        auto* linea = new QLabel(this);
        linea->setObjectName(QStringLiteral("LblCtrol"));
        linea->setProperty("Index", i);
        linea->setAlignment(Qt::AlignCenter);
        linea->setGeometry(kMargen, kTopesLineas[i], kAncho - 2 * kMargen, kAltoLinea);
        LblCtrol[static_cast<std::size_t>(i)] = linea;
    }
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setGeometry((kAncho - kAnchoImagen) / 2, kTopeImagen, kAnchoImagen, kAltoImagen);

    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar "), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setGeometry((kAncho - kAnchoBoton) / 2, kTopeBoton, kAnchoBoton, kAltoBoton);
    connect(CmdDisplayCancelar, &QPushButton::clicked, this,
            [this] { CmdDisplayCancelar->setText(QLatin1String(kCaptionAbortado)); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(kIntervaloMs);
    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Tick);

    // What the window does when it loads.
    AplicarEstilo(*this, true, -1);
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
}

void Lbf_CtrlDisplay::ponerSobreVentanaActiva()
{
    QWidget* duena = QApplication::activeModalWidget();
    m_duenaModal = duena && duena != this;
    if (!m_duenaModal)
        duena = QApplication::activeWindow();
    if (duena == this)
        duena = nullptr;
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
    LblCtrol[static_cast<std::size_t>(i)]->setText(texto);
    repaint();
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
    hide();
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
