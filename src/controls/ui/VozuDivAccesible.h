#pragma once
// What a screen reader sees of the command bar: the bar, named "Barra de comandos", with one
// button for each item on view (a check box for a checkable item), named by its caption,
// described by its tooltip, disabled as the item is, and pressed as a mouse click presses it.

namespace corvina {

// Installs the accessibility factory of the bar once per program.
void RegistrarAccesibilidadVozuDiv();

} // namespace corvina
