/*
 * Names widgets by type and collects the controls of a window by walking its child tree depth
 * first. For each child the walk asks for the type name once, and that name settles two separate
 * questions: whether the widget is listed and whether its own children are visited. Nothing is
 * cached, so a control added or renamed later shows up in the next call.
 */
#include "common/ui/TemaControles.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

namespace corvina {

QString NombreTipoControl(const QWidget* control)
{
    if (!control)
        return {};
    // A declared name that is empty counts as undeclared and falls through to the class tests. The
    // casts below also accept subclasses.
    const QVariant declarado = control->property(kPropiedadTipoControl);
    if (declarado.isValid() && !declarado.toString().isEmpty())
        return declarado.toString();
    if (qobject_cast<const QPushButton*>(control))
        return QStringLiteral("CommandButton");
    if (qobject_cast<const QLabel*>(control))
        return QStringLiteral("Label");
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
        qobject_cast<const QTextEdit*>(control))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QCheckBox*>(control))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QRadioButton*>(control))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QComboBox*>(control))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QTreeView*>(control))
        return QStringLiteral("ListView");
    if (qobject_cast<const QTableView*>(control))
        return QStringLiteral("MSFlexGrid");
    if (qobject_cast<const QListView*>(control))
        return QStringLiteral("ListBox");
    if (qobject_cast<const QTabWidget*>(control))
        return QStringLiteral("SSTab");
    if (qobject_cast<const QGroupBox*>(control))
        return QStringLiteral("Frame");
    return {};
}

// Whether the walk opens the widget: containers yes, controls and their inner parts no.
static bool EsContenedor(const QWidget* w, const QString& tipo)
{
    // A declared name decides here too: a group box that declares another type name is listed but
    // no longer opened.
    if (tipo.compare(QLatin1String("Frame"), Qt::CaseInsensitive) == 0 ||
        tipo.compare(QLatin1String("SSTab"), Qt::CaseInsensitive) == 0)
        return true;
    if (!tipo.isEmpty())
        return false;
    // Unnamed composite widgets keep their parts to themselves.
    return !qobject_cast<const QAbstractSpinBox*>(w) && !qobject_cast<const QTabBar*>(w) &&
           !qobject_cast<const QAbstractItemView*>(w);
}

static void Recorrer(const QWidget& padre, QList<QWidget*>& salida)
{
    // Qt keeps children in creation order until one is raised or lowered, which moves it in this
    // list and so in the result.
    for (QObject* hijo : padre.children()) {
        auto* w = qobject_cast<QWidget*>(hijo);
        // A dialog parented to this window is a window of its own; its controls stay out.
        if (!w || w->isWindow())
            continue;
        const QString tipo = NombreTipoControl(w);
        if (!tipo.isEmpty())
            salida.append(w);
        // The container is already in the list, so a frame comes before its contents.
        if (EsContenedor(w, tipo))
            Recorrer(*w, salida);
    }
}

QList<QWidget*> ControlesDeFormulario(const QWidget& ventana)
{
    QList<QWidget*> salida;
    Recorrer(ventana, salida);
    return salida;
}

QWidget* BuscarControl(const QWidget& contenedor, const QString& nombre)
{
    // This search is recursive and also enters composite widgets and child windows, which the walk
    // above leaves closed.
    const auto hijos = contenedor.findChildren<QWidget*>();
    for (QWidget* w : hijos)
        if (w->objectName().compare(nombre, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

} // namespace corvina
