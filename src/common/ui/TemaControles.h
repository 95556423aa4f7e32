#pragma once
// The controls of a window as the theme and the saved form state see them: each control has
// a type name (the names the family's rules are written for: "TextBox", "Label", ...) and the
// window's control collection lists them in order.
//
// Qt classes map to type names as follows; a widget may declare its own type name in the
// dynamic property "TipoControl" (the data grid "BxDbGrid", the command bar "VozuDiv", ...),
// which wins over the class.
//   QPushButton -> CommandButton      QLabel -> Label
//   QLineEdit, QPlainTextEdit, QTextEdit -> TextBox
//   QCheckBox -> CheckBox             QRadioButton -> OptionButton
//   QComboBox -> ComboBox             QListWidget, QListView -> ListBox
//   QTreeWidget, QTreeView -> ListView (report lists with column headers)
//   QTableWidget, QTableView -> MSFlexGrid
//   QTabWidget -> SSTab               QGroupBox -> Frame
// Other widgets have an empty type name.
//
// Other dynamic properties the rules read: "DataField" (bound field), "Index" (position in a
// control array), "Cancel" (the button answers Esc; Default is QPushButton::isDefault()).

#include <QList>
#include <QString>

class QWidget;

namespace corvina {

inline constexpr char kPropiedadTipoControl[] = "TipoControl";
inline constexpr char kPropiedadIndex[] = "Index";
inline constexpr char kPropiedadCancel[] = "Cancel";

QString NombreTipoControl(const QWidget* control);

// The window's controls in the order of its control collection: every control inside the
// window, containers (frames, tab pages, plain widgets) opened, but never the inner parts of a
// control (the edit box of a combo box, the inner grid of a data grid, a tab control's bar).
QList<QWidget*> ControlesDeFormulario(const QWidget& ventana);

// A child of `contenedor` named `nombre` without regard to case (nullptr when none).
QWidget* BuscarControl(const QWidget& contenedor, const QString& nombre);

} // namespace corvina
