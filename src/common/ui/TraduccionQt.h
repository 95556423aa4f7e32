#pragma once
// Qt's own texts (the standard buttons of message boxes, the file dialogs, the context menus of
// text boxes) in Spanish, from the translations installed with Qt.

namespace corvina {

// Installs Qt's Spanish translation on the running application once; false when the
// translation files are not installed (the texts then stay as Qt has them).
bool InstalarTraduccionQt();

} // namespace corvina
