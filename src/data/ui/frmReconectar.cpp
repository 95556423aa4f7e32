/*
 * Shows the reconnection progress and records the operator's choice for the series loop to poll. A
 * button press does nothing but set Cancelar or Reintentar; the loop reads them, starts each
 * series through iniciarSerie, which clears both, and finally calls cerrar. Until then the window
 * refuses to close. The factory installed here gives a new window at each call.
 */
#include "data/ui/frmReconectar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace corvina {

namespace {
std::function<void(QWidget*)>& aplicarEstilo()
{
    // Created on first use, so it exists whenever setAplicarEstilo is called, even during static
    // initialisation.
    static std::function<void(QWidget*)> f;
    return f;
}
} // namespace

void frmReconectar::setAplicarEstilo(std::function<void(QWidget*)> aplicar)
{
    aplicarEstilo() = std::move(aplicar);
}
void instalarVistaReconexionQt()
{
    setFabricaVistaReconexion([] { return std::make_unique<frmReconectar>(); });
}

frmReconectar::frmReconectar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReconectar"));
    setWindowTitle(QStringLiteral("Intentando reconectar con el servidor..."));
    QFont f(QStringLiteral("Segoe UI"));
    setFont(f);

    lblMensaje = new QLabel(QStringLiteral("Intentando reconectar con el servidor..."), this);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setWordWrap(true);
    prgIntentos = new QProgressBar(this);
    prgIntentos->setObjectName(QStringLiteral("prgIntentos"));
    prgIntentos->setRange(0, 100);
    prgIntentos->setValue(0);
    CmdReintentar = new QPushButton(QStringLiteral("Reintentar"), this);
    CmdReintentar->setObjectName(QStringLiteral("CmdReintentar"));
    // Stays off until mostrarIntento reports the last attempt of a series.
    CmdReintentar->setEnabled(false);
    // In a QDialog a push button is auto-default otherwise, and Enter could press it.
    CmdReintentar->setAutoDefault(false);
    cmdCancelar = new QPushButton(QStringLiteral("Cerrar Sistema"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setAutoDefault(false);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(CmdReintentar);
    botones->addWidget(cmdCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMensaje);
    layout->addWidget(prgIntentos);
    layout->addLayout(botones);
    setMinimumWidth(420);

    connect(CmdReintentar, &QPushButton::clicked, this, [this] { Reintentar = true; });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { Cancelar = true; });

    Cancelar = false;
    // Applied last, when the child widgets exist, so the theme can reach them too.
    if (aplicarEstilo())
        aplicarEstilo()(this);
}

void frmReconectar::iniciarSerie(const QString& mensaje)
{
    Cancelar = false;
    Reintentar = false;
    lblMensaje->setText(mensaje);
    prgIntentos->setValue(0);
    CmdReintentar->setEnabled(false);
    if (!isVisible())
        show();
    update();
}

void frmReconectar::mostrarIntento(int porcentaje, bool ultimoIntento)
{
    prgIntentos->setValue(porcentaje);
    CmdReintentar->setEnabled(ultimoIntento);
}

void frmReconectar::cerrar()
{
    // Set before hiding, so closeEvent and reject let the window go from here on.
    m_cerrando = true;
    hide();
}

void frmReconectar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres within the area left free by taskbars: 1920 wide with a 420 wide window gives a left
    // offset of 750.
    if (QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->availableGeometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
    }
}

// The window stays until the connection is back or the operator chooses "Cerrar Sistema":
// the close box and Esc do nothing.
void frmReconectar::closeEvent(QCloseEvent* event)
{
    if (m_cerrando)
        event->accept();
    else
        event->ignore();
}

void frmReconectar::reject()
{
    // QDialog handles Esc through reject and not through closeEvent, so both need the test.
    if (m_cerrando)
        QDialog::reject();
}

} // namespace corvina
