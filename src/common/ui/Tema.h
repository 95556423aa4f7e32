#pragma once
// The light look every window gets when it loads: the font and the palette chosen per user and
// database in the shared INI file ("hx417pl.ini", sections <USER>_<DATABASE>Font, ...FontSize,
// ...Styles), and fixed rules per type of control. Controls are found and typed as
// TemaControles.h describes; the colour rules are in TemaColores.h.

#include "common/TemaColores.h"

#include <QColor>

#include <QString>

class QAbstractButton;
class QWidget;

namespace corvina {

// Start-up value of the INI key "FlatToolbars" (1 until start-up reads it); AsignarIcono hands
// it to the command bars.
inline int gFlatToolbars = 1;

// What the INI says for the theme; read by LeerAjustesTema.
struct AjustesTema {
    QString fuente = QStringLiteral("Segoe UI");
    QString tamano = QStringLiteral("9");
    QString estilos = QStringLiteral("4");
};
// Reads the three values for the signed-in Windows user and gDB()'s database (defaults when
// the file or the keys are missing).
AjustesTema LeerAjustesTema();

// Styles the window and every control on it. `flat`: flat borders and coloured buttons;
// `tema` 0 or more forces that theme, below 0 takes the INI's. Failures of single steps are
// skipped: a window is always usable after the call.
void AplicarEstilo(QWidget& form, bool flat = true, int tema = -1);
// The same with the INI values given (tests, and windows that already read them).
void AplicarEstilo(QWidget& form, bool flat, int tema, const AjustesTema& ajustes);
// The theme number of the last call (0 before the first).
int TemaActual();

// The role of a command button: 2 reject for a Cancel button (property "Cancel"), 1 accept for
// the default button, else by its caption.
int RolBoton(const QAbstractButton& boton);
// Whether a control sits on a page of a tab control (at most 15 containers up).
bool EstaEnSSTab(const QWidget& control);
// The button-face system colour as this desktop resolves it.
ColorVB ColorCaraBotonSistema();

// Sets the program's icon on the window; command bars named "VozuDiv1", "TBarRep1" and
// "Util0011" get gFlatToolbars in their property "StyleBar" (not on the main frame).
void AsignarIcono(QWidget& form);

// Writes a start-up status text on the splash window ("frmsplash") or in the main frame
// ("frmmdi") when one is open; an empty text shows "...". Processes pending events once when
// asked.
void MostrarEstadoInicio(const QString& texto, bool procesarMensajes);

// The colour as Qt sees it. A system colour reference has no fixed value: callers resolve it
// themselves (see ColorCaraBotonSistema).
QColor AQColor(ColorVB color);
ColorVB DesdeQColor(const QColor& color);

} // namespace corvina
