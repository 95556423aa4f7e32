#pragma once
// What the original took from its application object, moved to Linux.

#include <QString>
#include <QStringList>

namespace corvina {

class AppInfo {
public:
    // Records argv; call once from main() (tests may call it again).
    static void initialize(int argc, char** argv);
    // Folder of the executable: the program's read-only files live here.
    static QString programFolder();
    // Folder of the running executable itself, whatever setProgramFolder says: where the programs
    // installed beside it are.
    static QString executableFolder();
    // Where everything the program writes goes: $CORVINA_HOME when set, else the XDG data
    // folder + "/corvina". Created on first use.
    static QString dataFolder();
    // Executable name without folder (the original's App.EXEName).
    static QString exeName();
    // argv[1..] joined by one blank (the scheduler's string arrives as one argument).
    static QString commandLine();
    static QString version();
    // What tells this computer from every other one to the runs that share a database: a digest
    // (32 hexadecimal digits) of the machine id (/etc/machine-id), the boot id, the namespace of
    // process ids and the host name. Desktops cloned from one image share a host name and often the
    // machine id, not their boot; containers of one host share its boot, not their process ids. A
    // process id means something only to runs with the same identity.
    static QString computerIdentity();
    // Overrides of the program folder and the command line (an empty text returns to the
    // default): a program started by another one, and the tests, set them.
    static void setProgramFolder(const QString& folder);
    static void setCommandLine(const QString& line);
};

} // namespace corvina
