#include "common/ui/CierreSinCuadros.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace corvina {

void CerrarSinCuadros()
{
    if (!dialogs().unattended())
        setDialogs(makeUnattendedDialogs([](const QString& linea) {
            EscribirLogErrores(QStringLiteral("Cierre del programa"), linea, 0);
        }));
    // (A dialog closed here returns into the code that opened it, which may close others.)
    std::vector<QPointer<QDialog>> abiertos;
    for (QWidget* ventana : QApplication::topLevelWidgets())
        if (auto* dialogo = qobject_cast<QDialog*>(ventana); dialogo && dialogo->isVisible())
            abiertos.emplace_back(dialogo);
    for (const QPointer<QDialog>& dialogo : abiertos) {
        if (!dialogo || !dialogo->isVisible())
            continue;
        dialogo->reject();
        // A dialog whose Esc asks first (and is told No) is closed all the same.
        if (dialogo && dialogo->isVisible())
            dialogo->done(QDialog::Rejected);
    }
}

} // namespace corvina
