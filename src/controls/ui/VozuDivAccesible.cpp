/*
 * Presents the painted items, which are not widgets, to Qt's accessibility layer. A factory
 * answers a VozuDiv with a tool bar interface, which builds the child for a slot when it is first
 * asked for and hands the same one out afterwards. Child indices count the items on view at the
 * moment of the call, while a child keeps its model slot, so indices may shift without a child
 * changing slot. Children copy no item data: they read the bar's model and layout at each call.
 */
#include "controls/ui/VozuDivAccesible.h"

#include "controls/ui/VozuDiv.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace corvina {

namespace {

// The casillas of the items on view, in their order.
QVector<int> ItemsALaVista(const VozuDiv& barra)
{
    QVector<int> casillas;
    const Disposicion& d = barra.disposicion();
    // Both lengths bound the loop, so each slot given is valid in the layout and in the model:
    // with 5 entries laid out and 3 items in the model, only slots 0 to 2 are looked at.
    for (int i = 0; i < d.Items.size() && i < barra.modelo().ItemCount(); ++i)
        if (d.Items[i].Mostrado)
            casillas << i;
    return casillas;
}

class AccesibleItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccesibleItem(VozuDiv* barra, int slot) : m_barra(barra), m_slot(slot) {}

    // The guarded pointer turns null when the bar is destroyed, and the model may shrink to the
    // slot or below; methods that read the item ask this first.
    bool isValid() const override { return m_barra && m_slot < m_barra->modelo().ItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_barra ? m_barra->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_barra); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const BarItem& item = m_barra->modelo().Item(m_slot);
        if (t == QAccessible::Name)
            return item.Caption;
        if (t == QAccessible::Description)
            return item.ToolTip;
        return {};
    }
    QRect rect() const override
    {
        if (!isValid() || m_slot >= m_barra->disposicion().Items.size())
            return {};
        const QRect r = m_barra->APixeles(m_barra->disposicion().Items[m_slot].Cuerpo);
        return QRect(m_barra->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        return isValid() && m_barra->modelo().ItemCheckableByIndex(m_slot) ? QAccessible::CheckBox
                                                                           : QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const VozuDivModelo& m = m_barra->modelo();
        s.disabled = !m.Item(m_slot).Enabled || !m.Enabled();
        s.checkable = m.ItemCheckableByIndex(m_slot);
        s.checked = s.checkable && m.ItemCheckedByIndex(m_slot);
        s.hotTracked = m_slot == m.HoverIndex();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        // The cast matters: the action base lies at another address than the start of the object,
        // and an untyped pointer cannot be adjusted afterwards.
        return tipo == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& accion) override
    {
        if (isValid() && accion == pressAction())
            m_barra->modelo().ActivateItem(m_slot);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<VozuDiv> m_barra;
    int m_slot;
};

class AccesibleBarra : public QAccessibleWidget {
public:
    explicit AccesibleBarra(VozuDiv* barra) : QAccessibleWidget(barra, QAccessible::ToolBar) {}
    ~AccesibleBarra() override
    {
        // Registering gave these children to Qt's cache, which would otherwise keep them after the
        // bar's own interface is gone.
        for (QAccessible::Id id : std::as_const(m_hijos))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(ItemsALaVista(*barra()).size()); }
    QAccessibleInterface* child(int indice) const override
    {
        const QVector<int> casillas = ItemsALaVista(*barra());
        if (indice < 0 || indice >= casillas.size())
            return nullptr;
        const int slot = casillas[indice];
        // Keyed by slot, not by index: with slots 0, 2 and 3 on view, index 1 is slot 2; once slot
        // 1 shows too, index 2 finds that same child.
        auto hallado = m_hijos.constFind(slot);
        if (hallado != m_hijos.constEnd())
            return QAccessible::accessibleInterface(*hallado);
        auto* hijo = new AccesibleItem(barra(), slot);
        m_hijos.insert(slot, QAccessible::registerAccessibleInterface(hijo));
        return hijo;
    }
    int indexOfChild(const QAccessibleInterface* hijo) const override
    {
        // Comparing pointers works because child() gives one object per slot; an item no longer on
        // view yields -1.
        for (int i = 0; i < childCount(); ++i)
            if (child(i) == hijo)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const int slot = barra()->ItemEn(barra()->mapFromGlobal(QPoint(x, y)));
        const int indice = static_cast<int>(ItemsALaVista(*barra()).indexOf(slot));
        return slot >= 0 && indice >= 0 ? child(indice) : nullptr;
    }

private:
    VozuDiv* barra() const { return static_cast<VozuDiv*>(widget()); }
    mutable QHash<int, QAccessible::Id> m_hijos; // slot -> registered item interface
};

QAccessibleInterface* Fabrica(const QString& clase, QObject* objeto)
{
    // Qt passes the class name with its namespace and, after a null answer, tries the base class
    // names, so a class derived from VozuDiv is served too.
    if (clase == QLatin1String("corvina::VozuDiv"))
        if (auto* barra = qobject_cast<VozuDiv*>(objeto))
            return new AccesibleBarra(barra);
    return nullptr;
}

} // namespace

void RegistrarAccesibilidadVozuDiv()
{
    // The initialiser of a static local runs once, so later calls add no second factory.
    static const bool instalada = [] {
        QAccessible::installFactory(Fabrica);
        return true;
    }();
    (void)instalada;
}

} // namespace corvina
