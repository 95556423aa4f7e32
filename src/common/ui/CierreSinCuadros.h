#pragma once
// The program closes while it works or while a box waits for an answer (the session ends, or the
// operator closed the main window during a run or an undo): nobody is left to answer a box. From
// then on every message goes to the error log with the answer an unattended run gives, and the
// boxes and dialogs open now are closed as their Esc closes them, so that nothing keeps the
// program alive with no window.

namespace corvina {

void CerrarSinCuadros();

} // namespace corvina
