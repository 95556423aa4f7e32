// Corvina: keeps the family database up to date from suppliers' price lists.
#include "app/Mantenimiento.h"

#include "common/ui/TraduccionQt.h"
#include "platform/system/AppInfo.h"
#include "startup/ServiciosInicio.h"
#include "startup/ui/MainCorvina.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Without a display the program runs on Qt's offscreen platform (unattended starts).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    corvina::AppInfo::initialize(argc, argv);
    corvina::InstalarTraduccionQt();

    QTextStream salida(stdout);
    QTextStream errores(stderr);
    if (const auto codigo =
            corvina::EjecutarMantenimiento(QCoreApplication::arguments().mid(1), salida, errores))
        return *codigo;

    // Parts built above start-up are reached through the services it declares; the lookup
    // engine's mask file and the unattended run keep their defaults until they are installed here.
    return corvina::Main();
}
