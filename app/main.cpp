// Corvina: keeps the family database up to date from suppliers' price lists.
#include "app/DemoRun.h"
#include "platform/system/AppInfo.h"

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
    corvina::AppInfo::initialize(argc, argv);
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--demo"))) {
        return corvina::ejecutarDemo(out);
    }
    out << "Corvina " << corvina::AppInfo::version() << "\n";
    out << "Uso: corvina --demo   (crea la base de demostración y arranca sobre ella)\n";
    return 0;
}
