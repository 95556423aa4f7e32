#include "common/ui/SeleccionActual.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>

namespace corvina {

namespace {

class ConElActual final : public QObject {
public:
    explicit ConElActual(QAbstractItemView& vista) : QObject(&vista) {}

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // Once the view has taken the key (its release follows its press, whatever the key did):
        // the current row it leaves is the selected one.
        auto* vista = qobject_cast<QAbstractItemView*>(objeto);
        if (evento->type() != QEvent::KeyRelease || !vista || !vista->selectionModel())
            return false;
        const QModelIndex actual = vista->currentIndex();
        if (actual.isValid() && !vista->selectionModel()->isSelected(actual))
            vista->selectionModel()->select(actual,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return false;
    }
};

} // namespace

void SeleccionarConElActual(QAbstractItemView& vista)
{
    vista.installEventFilter(new ConElActual(vista));
}

} // namespace corvina
