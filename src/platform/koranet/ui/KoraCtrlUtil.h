#pragma once
// Helpers for the controls of data-entry windows (class KoraCtrlUtil of the original).
// A control is bound when it carries a non-empty dynamic property "DataField"; a control array
// is an ordered list of widgets indexed by position.

#include "platform/ado/Recordset.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <type_traits>

namespace corvina {

// Dynamic property that declares which characters a box accepts (FiltrarTecla).
inline constexpr char kPropiedadFiltro[] = "FiltroTecla";
namespace FiltroTecla {
inline const QString Digitos = QStringLiteral("digitos");       // 0-9
inline const QString Importe = QStringLiteral("importe");       // digits, one decimal separator, leading "-"
inline const QString Mayusculas = QStringLiteral("mayusculas"); // letters made upper case
} // namespace FiltroTecla

// VB key codes the windows test.
namespace CodigoTecla {
constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int Arriba = 38;
constexpr int Abajo = 40;
} // namespace CodigoTecla

// The position of the first element whose DataField equals `nombre` without regard to case;
// -1 when none does (callers skip). `indice`, when given, receives the same value.
int IndiceCampo(const QString& nombre, const QList<QWidget*>& controles, int* indice = nullptr);
// Each element whose DataField names a column of the current row (ignoring case) gets the
// column's TextoCampo (a check box is checked for a true/non-zero value); with no current row
// those elements are emptied. Other elements are untouched.
void CargarControles(const QList<QWidget*>& controles, const ado::Recordset& registros);
// Every bound control of the window is emptied (text "", check box off, no combo selection);
// unbound controls are untouched.
void LimpiarControles(QWidget* ventana);

// True for the keys that confirm a box and move on: Enter (13), Up (38), Down (40). Not Esc.
bool EsTeclaAvance(int codigoTecla);
// Moves the focus to the next control in tab order (from `desde`, else the focused widget)
// and sets the key code to 0.
void PasarSiguiente(int& codigoTecla, QWidget* desde = nullptr);
// Lets the box's declared kind (property "FiltroTecla") decide a typed character: changes it in
// place or sets it to 0 to refuse it. Control characters always pass; a box without a
// declaration accepts everything. For an amount "," and "." stay as typed (a text with both reads
// the rightmost as the decimal point, as TextoAMoneda does); a separator or digit after which no
// digits typed can make a number ("1,5," or "1.234.5678": groups of three only) is refused.
void FiltrarTecla(QWidget* caja, int& codigoCaracter);

// Control arrays held as lists of a widget subclass.
template <typename W>
requires std::is_base_of_v<QWidget, W> &&
    (!std::is_same_v<W, QWidget>)int IndiceCampo(const QString& nombre, const QList<W*>& controles,
                                                 int* indice = nullptr)
{
    QList<QWidget*> todos(controles.begin(), controles.end());
    return IndiceCampo(nombre, todos, indice);
}
template <typename W>
requires std::is_base_of_v<QWidget, W> &&
    (!std::is_same_v<W, QWidget>)void CargarControles(const QList<W*>& controles,
                                                      const ado::Recordset& registros)
{
    QList<QWidget*> todos(controles.begin(), controles.end());
    CargarControles(todos, registros);
}

// Standard set-up of a window at load: sets the program's icon; nothing else.
void PrepararFormulario(QWidget* window, bool flag = false);
// True when the widget carries a non-empty dynamic property "DataField".
bool TieneDataField(const QWidget* control);
// Makes CursorEspera show Qt's wait cursor (the interactive program installs it at start).
void instalarCursorEsperaQt();

} // namespace corvina
