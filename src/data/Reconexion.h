#pragma once
// Reconnecting in series behind a progress window: the rules, with no window of their own.

#include <QString>
#include <functional>
#include <memory>

namespace corvina {

// What the series need of the reconnection window.
class VistaReconexion {
public:
    virtual ~VistaReconexion() = default;
    // A new series: clears the window's Cancelar and Reintentar, shows the message, puts the
    // bar at 0 and shows the window (not modal).
    virtual void iniciarSerie(const QString& mensaje) = 0;
    // The bar at `porcentaje`; "Reintentar" enabled only during a series' last attempt.
    virtual void mostrarIntento(int porcentaje, bool ultimoIntento) = 0;
    virtual bool cancelar() const = 0;   // "Cerrar Sistema" was pressed
    virtual bool reintentar() const = 0; // "Reintentar" was pressed
    virtual void cerrar() = 0;
};

// The window of the series comes from a factory that the windows' library installs; with none
// (an unattended run) there is no window and no series.
using FabricaVistaReconexion = std::function<std::unique_ptr<VistaReconexion>()>;
void setFabricaVistaReconexion(FabricaVistaReconexion fabrica);
std::unique_ptr<VistaReconexion> crearVistaReconexion();

// Tries `reconectar` in series of `intentos` attempts (then 10 per series), `pausaMs` apart,
// processing pending window events between attempts, until it succeeds (true) or the operator
// presses "Cerrar Sistema" (false). "Reintentar" ends the current series and starts another.
bool ReconectarEnSeries(VistaReconexion& vista, int intentos, const QString& rutina,
                        const std::function<bool()>& reconectar, int pausaMs);

} // namespace corvina
