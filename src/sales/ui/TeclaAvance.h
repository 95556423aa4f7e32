#pragma once
// The sales dialogs move between their boxes on Enter, Up and Down, as the family's windows do.

#include "platform/koranet/ui/KoraCtrlUtil.h"

#include <QKeyEvent>

namespace corvina::sales {

// The VB key code a pressed key stands for among the advance keys; 0 for any other key.
inline int CodigoAvance(const QKeyEvent& tecla)
{
    switch (tecla.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CodigoTecla::Enter;
    case Qt::Key_Up:
        return CodigoTecla::Arriba;
    case Qt::Key_Down:
        return CodigoTecla::Abajo;
    default:
        return 0;
    }
}

} // namespace corvina::sales
