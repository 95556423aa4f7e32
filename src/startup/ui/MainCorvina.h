#pragma once
// The program's entry procedure: loads the main window (whose load handler runs the start-up
// sequence), then either synchronizes the list named in "@ParametroAdicional" without ever
// showing a window and ends, or shows the window and lives as long as it.

namespace corvina {

// Needs a QApplication. Returns the process exit code.
int Main();

// Start-up's busy banner ("Conectando Base de Datos") is the windows' busy banner.
void InstalarCartelInicio();

} // namespace corvina
