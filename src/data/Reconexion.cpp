/*
 * Repeats a reconnect attempt in series behind a progress view until it succeeds or the operator
 * cancels. The loop pumps the event queue itself and polls the view's buttons between attempts, so
 * it must run on the window's thread and blocks its caller meanwhile. The view comes from an
 * installed factory.
 */
#include "data/Reconexion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cmath>

namespace corvina {

namespace {

// Waits while the window stays responsive, so its buttons are seen.
void esperar(int ms, const VistaReconexion& vista)
{
    QDeadlineTimer limite(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (vista.cancelar() || vista.reintentar())
            return;
        // Sleeps at most 10 ms at a time, and not past the deadline, so a click is noticed soon.
        if (!limite.hasExpired())
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, limite.remainingTime())));
    } while (!limite.hasExpired());
}

} // namespace

bool ReconectarEnSeries(VistaReconexion& vista, int intentos, const QString& rutina,
                        const std::function<bool()>& reconectar, int pausaMs)
{
    if (intentos < 1)
        intentos = 10;
    for (;;) {
        vista.iniciarSerie(QStringLiteral("Intentando reconectar con el servidor...\r\n") + rutina);
        QCoreApplication::processEvents();
        bool conectado = false;
        for (int i = 1; i <= intentos; ++i) {
            if (vista.cancelar() || vista.reintentar())
                break;
            // Shown before the attempt: with 3 attempts the bar goes 33, 67, 100.
            vista.mostrarIntento(static_cast<int>(std::lround(i * 100.0 / intentos)), i == intentos);
            QCoreApplication::processEvents();
            if (reconectar()) {
                conectado = true;
                break;
            }
            esperar(pausaMs, vista);
        }
        // Reintentar alone falls through to a new series; a success counts even if Cancelar was
        // pressed meanwhile.
        if (vista.cancelar() || conectado) {
            vista.cerrar();
            return conectado;
        }
        intentos = 10;
    }
}

namespace {
FabricaVistaReconexion& fabricaVista()
{
    static FabricaVistaReconexion fabrica;
    return fabrica;
}
} // namespace

void setFabricaVistaReconexion(FabricaVistaReconexion fabrica)
{
    fabricaVista() = std::move(fabrica);
}

std::unique_ptr<VistaReconexion> crearVistaReconexion()
{
    return fabricaVista() ? fabricaVista()() : nullptr;
}

} // namespace corvina
