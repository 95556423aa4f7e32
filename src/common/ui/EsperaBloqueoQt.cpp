#include "common/ui/EsperaBloqueoQt.h"

#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace corvina {

namespace {

// The line of the banner that shows the wait: the third, which the run's banner leaves free.
constexpr int kLineaEspera = 2;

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

void EsperaBloqueoQt::nuevaAccion()
{
    if (m_enEspera || !m_abandonada)
        return;
    m_abandonada = false;
    qApp->removeEventFilter(this);
}

bool EsperaBloqueoQt::waiting(std::chrono::milliseconds waited)
{
    // A wait of another connection while this one's events run: it only sleeps (bounded by its
    // own time-out).
    if (m_procesando || !QApplication::instance())
        return true;
    // (Once shown, the wait lets events in at every call: the database may hand the statement a
    // new wait, counted from nothing, again and again while the same program holds the lock.)
    if (!m_enEspera && waited.count() < kMsAntesDelCartel)
        return true;
    // The work the open banner stands for was cancelled, or the operator already gave up a wait
    // of what the program is doing now: it waits no longer than a moment, and shows nothing.
    if (auto* abierto = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista()); abierto && abierto->abortado())
        return false;
    if (m_abandonada)
        return false;
    if (!m_enEspera)
        empezar();
    if (m_cierrePedido)
        return abandonar();
    if (!m_cartel)
        return true;
    // The seconds of the whole wait, which may be many waits of the statement (or of statements
    // one after another) for the same program's stretches.
    const int segundos = static_cast<int>(m_desde.elapsed() / 1000);
    if (segundos != m_segundos) {
        m_segundos = segundos;
        m_cartel->ponerLinea(
            kLineaEspera,
            QStringLiteral("Base de datos bloqueada por otra conexión: esperando (%1 s)").arg(segundos));
    }
    m_procesando = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m_procesando = false;
    if (m_cierrePedido || (m_cartel && m_cartel->abortado()))
        return abandonar();
    return true;
}

bool EsperaBloqueoQt::showsWaits() const
{
    // (A wait met while the banner lets events in only sleeps, unseen: it keeps its time-out.)
    return !m_procesando && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool EsperaBloqueoQt::abandonar()
{
    // One press ends the wait and what it was for: the statements that follow it (an error row,
    // the rest of a save) give up at once, until the program waits for the operator again.
    m_abandonada = true;
    return false;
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
    // A wait that starts just after the last one ended goes on with its count.
    if (!m_finEspera.isValid() || m_finEspera.hasExpired(kMsEntreEsperas))
        m_desde.start();
    m_cierrePedido = false;
    m_cierre.clear();
    // Before anything can process events (the banner's own making does): from here no window
    // but the banner takes input, and no window's timer fires.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    m_procesando = true;
    m_cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
    if (m_cartel) {
        m_lineaAnterior = m_cartel->LblCtrol[kLineaEspera]->text();
        // A banner whose work cannot stop (start-up's) still lets the operator stop waiting: its
        // "Cancelar", Esc and its close box give the wait up.
        m_cancelarPrestado = m_cartel->CmdDisplayCancelar->isHidden();
        if (m_cancelarPrestado)
            m_cartel->CmdDisplayCancelar->show();
        // The run's banner may have gone behind a window the operator clicked before.
        m_cartel->raise();
    } else {
        m_propio = std::make_unique<Lbf_CtrlDisplay>();
        m_cartel = m_propio.get();
        m_cartel->mostrar(QLatin1String(kTituloEspera), true);
        m_cartel->ponerLinea(0, QStringLiteral("La base de datos está bloqueada por otra conexión."));
        m_cartel->ponerLinea(1, QStringLiteral("Cancelar deja de esperar y la operación no se hace."));
    }
    m_cartel->bloquearTodas(true);
    // With no window of the program in front (start-up), the keyboard goes to the banner, so
    // that Esc reaches it.
    if (!QApplication::activeWindow())
        m_cartel->activateWindow();
    m_procesando = false;
}

void EsperaBloqueoQt::terminar()
{
    // After a wait given up the filter stays, to see the operator's next click or key.
    if (!m_abandonada)
        qApp->removeEventFilter(this);
    m_enEspera = false;
    m_finEspera.start();
    if (m_propio) {
        m_propio->cerrar();
        m_propio.reset();
    } else if (m_cartel) {
        m_cartel->bloquearTodas(false);
        m_cartel->ponerLinea(kLineaEspera, m_lineaAnterior);
        // The banner's work goes on as it was: not to be cancelled, and not cancelled.
        if (m_cancelarPrestado) {
            m_cartel->CmdDisplayCancelar->hide();
            m_cartel->CmdDisplayCancelar->setText(QLatin1String(Lbf_CtrlDisplay::kCaptionCancelar));
        }
    }
    m_cancelarPrestado = false;
    m_cartel.clear();
    // A close asked for during the wait is done now that the statement has ended.
    if (m_cierrePedido) {
        m_cierrePedido = false;
        if (m_cierre)
            QMetaObject::invokeMethod(m_cierre.data(), "close", Qt::QueuedConnection);
        m_cierre.clear();
    }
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
    if (!m_enEspera) {
        // The operator's own click or key starts something new.
        const QEvent::Type tipo = evento->type();
        if ((tipo == QEvent::MouseButtonPress || tipo == QEvent::KeyPress) && evento->spontaneous())
            nuevaAccion();
        return false;
    }
    if (delCartel(objeto))
        return false;
    if (evento->type() == QEvent::Close) {
        // A close (the window's own, or the session ending) gives the wait up, as "Cancelar"
        // does, and is done once the statement has ended.
        if (QWidget* ventana = Lbf_CtrlDisplay::ventanaDe(objeto)) {
            m_cierrePedido = true;
            m_cierre = ventana;
        }
        evento->ignore();
        return true;
    }
    if (Lbf_CtrlDisplay::esEntrada(evento->type())) {
        if (m_cartel)
            return m_cartel->refusar(objeto, evento);
        evento->ignore();
        return true;
    }
    // The timers of the other windows fire again once the database answers.
    return evento->type() == QEvent::Timer && deUnaVentana(objeto);
}

void instalarEsperaBloqueoQt()
{
    if (!instalada()) {
        instalada() = std::make_unique<EsperaBloqueoQt>();
        // The program waits for the operator again: what follows is a new action.
        if (auto* despachador = QAbstractEventDispatcher::instance())
            QObject::connect(despachador, &QAbstractEventDispatcher::aboutToBlock, instalada().get(),
                             [espera = instalada().get()] { espera->nuevaAccion(); });
    }
    instalada()->nuevaAccion();
    ado::setLockWaitObserver(instalada().get());
}

EsperaBloqueoQt* esperaBloqueoQt()
{
    return instalada().get();
}

} // namespace corvina
