#pragma once
// Qt's own texts (the standard buttons of message boxes, the file dialogs, the context menus of
// text boxes) in Spanish, from the translations installed with Qt and, for the few texts Qt's
// catalogue lacks (the types of the file dialogs), from the program's own.

namespace corvina {

// Installs Qt's Spanish translation on the running application once; false when the
// translation files are not installed (the texts then stay as Qt has them).
bool InstalarTraduccionQt();

} // namespace corvina
