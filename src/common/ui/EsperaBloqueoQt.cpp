#include "common/ui/EsperaBloqueoQt.h"

#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWindow>

namespace corvina {

namespace {

// The line of the banner that shows the wait: the third, which the run's banner leaves free.
constexpr int kLineaEspera = 2;

bool esEntrada(QEvent::Type tipo)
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
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

bool deUnaVentana(const QObject* objeto)
{
    for (const QObject* o = objeto; o; o = o->parent())
        if (o->isWidgetType() || qobject_cast<const QWindow*>(o))
            return true;
    return false;
}

std::unique_ptr<EsperaBloqueoQt>& instalada()
{
    static std::unique_ptr<EsperaBloqueoQt> espera;
    return espera;
}

} // namespace

EsperaBloqueoQt::EsperaBloqueoQt() = default;

EsperaBloqueoQt::~EsperaBloqueoQt()
{
    if (ado::lockWaitObserver() == this)
        ado::setLockWaitObserver(nullptr);
}

QWidget* EsperaBloqueoQt::cartel() const
{
    return m_cartel.data();
}

bool EsperaBloqueoQt::waiting(std::chrono::milliseconds waited)
{
    // A wait of another connection while this one's events run: it only sleeps (bounded by its
    // own time-out).
    if (m_procesando || !QApplication::instance())
        return true;
    if (waited.count() < kMsAntesDelCartel)
        return true;
    // The work the open banner stands for was cancelled: it waits no longer than a moment.
    if (auto* abierto = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista()); abierto && abierto->abortado())
        return false;
    if (!m_enEspera)
        empezar();
    if (!m_cartel)
        return true;
    const int segundos = static_cast<int>(waited.count() / 1000);
    if (segundos != m_segundos) {
        m_segundos = segundos;
        m_cartel->ponerLinea(
            kLineaEspera,
            QStringLiteral("Base de datos bloqueada por otra conexión: esperando (%1 s)").arg(segundos));
    }
    m_procesando = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m_procesando = false;
    return !(m_cartel && m_cartel->abortado());
}

void EsperaBloqueoQt::waitEnded()
{
    if (m_enEspera && !m_procesando)
        terminar();
}

void EsperaBloqueoQt::empezar()
{
    m_enEspera = true;
    m_segundos = -1;
    m_cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
    if (m_cartel) {
        m_lineaAnterior = m_cartel->LblCtrol[kLineaEspera]->text();
    } else {
        m_propio = std::make_unique<Lbf_CtrlDisplay>();
        m_cartel = m_propio.get();
        m_cartel->mostrar(QLatin1String(kTituloEspera), true);
        m_cartel->ponerLinea(0, QStringLiteral("La base de datos está bloqueada por otra conexión."));
        m_cartel->ponerLinea(1, QStringLiteral("Cancelar deja de esperar y la operación no se hace."));
    }
    qApp->installEventFilter(this);
}

void EsperaBloqueoQt::terminar()
{
    qApp->removeEventFilter(this);
    m_enEspera = false;
    if (m_propio) {
        m_propio->cerrar();
        m_propio.reset();
    } else if (m_cartel) {
        m_cartel->ponerLinea(kLineaEspera, m_lineaAnterior);
    }
    m_cartel.clear();
}

bool EsperaBloqueoQt::delCartel(const QObject* objeto) const
{
    if (!m_cartel)
        return false;
    if (const auto* ventana = qobject_cast<const QWindow*>(objeto))
        return ventana == m_cartel->windowHandle();
    for (const QObject* o = objeto; o; o = o->parent())
        if (o == m_cartel)
            return true;
    return false;
}

bool EsperaBloqueoQt::eventFilter(QObject* objeto, QEvent* evento)
{
    if (!m_enEspera || delCartel(objeto))
        return false;
    if (esEntrada(evento->type())) {
        // Refused, as a modal window refuses it (a close asked for stays unanswered).
        evento->ignore();
        return true;
    }
    // The timers of the other windows fire again once the database answers.
    return evento->type() == QEvent::Timer && deUnaVentana(objeto);
}

void instalarEsperaBloqueoQt()
{
    if (!instalada())
        instalada() = std::make_unique<EsperaBloqueoQt>();
    ado::setLockWaitObserver(instalada().get());
}

EsperaBloqueoQt* esperaBloqueoQt()
{
    return instalada().get();
}

} // namespace corvina
