// Corvina: keeps the family database up to date from suppliers' price lists.
#include "app/Mantenimiento.h"

#include "common/ui/TraduccionQt.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Files.h"
#include "platform/system/ui/Application.h"
#include "startup/ServiciosInicio.h"
#include "startup/ui/MainCorvina.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// Outside a desktop session (cron, a service, a container) there is no XDG_RUNTIME_DIR, and Qt
// says so on standard error at every start: a private folder of our own (mode 0700, as Qt
// requires) keeps an unattended run's output to its own lines.
void prepararCarpetaDeEjecucion()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString temporal = corvina::Files::tempFolder();
    if (temporal.isEmpty())
        return;
    const QString carpeta = temporal + QStringLiteral("/runtime");
    if (!QDir().mkpath(carpeta) ||
        !QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(carpeta));
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the program runs on Qt's offscreen platform (unattended starts).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    prepararCarpetaDeEjecucion();
    // Its event dispatch catches what escapes a window's handler and shows it: no command ends
    // the program on an error.
    corvina::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    corvina::AppInfo::initialize(argc, argv);
    corvina::InstalarTraduccionQt();

    QTextStream salida(stdout);
    QTextStream errores(stderr);
    if (const auto codigo =
            corvina::EjecutarMantenimiento(QCoreApplication::arguments().mid(1), salida, errores))
        return *codigo;

    // What start-up needs from the windows and the unattended road above it comes through the
    // services it declares, installed by Main(); until then the lookup engine's mask file and the
    // unattended run keep their defaults.
    return corvina::Main();
}
