#pragma once
// The main window's status bar sbStatusBar: seven panels (keys "VERSION", "SERVER",
// "BASEDEDATOS", "USUARIO", "CAJA", a date panel without key, "MENSAJE"), filled once by
// MostrarBarraEstado; later calls change only the message.

#include <QString>

class QStatusBar;
class QWidget;

namespace corvina {

// Creates the status bar with its seven panels (the window's design).
QStatusBar* CrearBarraEstado(QWidget* parent);

// Sets the message; on the first call (panel "SERVER" still empty) also the widths, texts and
// tooltips of the other panels. Never raises.
void MostrarBarraEstado(QStatusBar& barra, const QString& mensaje);

} // namespace corvina
