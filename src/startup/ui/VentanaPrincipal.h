#pragma once
// What start-up does around the main window: the sign-in before the window loads, the status
// bar once it is filled, and the session's end when the window unloads.

#include "sync/window/ui/FrmSincronizar.h"

namespace corvina {

// Connects and signs in (which may end the process), then loads the window: its unload closes
// the sign-in row of the access log, and the status bar shows the session.
void CargarVentanaPrincipal(sync::FrmSincronizar& ventana);

// Gives the window the session's status bar (server, database, user, cash box, version, date),
// which MostrarBarraEstado fills.
void InstalarBarraEstado(sync::FrmSincronizar& ventana);

} // namespace corvina
