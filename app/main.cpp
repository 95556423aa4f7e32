// Corvina: keeps the family database up to date from suppliers' price lists.
#include "AppInfo.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvina::AppInfo::initialize(argc, argv);
    QTextStream out(stdout);
    out << "Corvina " << corvina::AppInfo::version() << "\n";
    out << "Carpeta de datos: " << corvina::AppInfo::dataFolder() << "\n";
    return 0;
}
