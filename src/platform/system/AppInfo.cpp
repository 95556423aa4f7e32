/*
 * Tells the rest of the program where it is installed, where it may write, how it was called and
 * which machine it runs on. initialize() and the two setters fill one process-wide State, and the
 * static getters read it at each call, so a later change is seen at once. An override wins over
 * what was recorded from argv. Only the resolved executable path and the computer identity are
 * worked out once and kept for the life of the process.
 */
#include "platform/system/AppInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <optional>

#include <unistd.h>

#ifndef CORVINA_VERSION
#define CORVINA_VERSION "0.1.0"
#endif

namespace corvina {

namespace {

struct State {
    QStringList arguments; // argv[0..]
    QString programFolderOverride;
    std::optional<QString> commandLineOverride;
    // The last folder mkpath() succeeded for. A failure leaves it unchanged, so the next
    // dataFolder() call tries again.
    QString createdDataFolder;
};

State& state()
{
    static State s;
    return s;
}

QString executablePath()
{
    // The running image, whatever argv[0] says. It does not change while the process runs, and
    // settings reads ask for it every time.
    static const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return self;
    // Reached when the /proc link gives no path. A relative argv[0] is resolved against the folder
    // that is current at the time of the call.
    if (!state().arguments.isEmpty())
        return QFileInfo(state().arguments.first()).absoluteFilePath();
    return QString();
}

} // namespace

void AppInfo::initialize(int argc, char** argv)
{
    State& s = state();
    s.arguments.clear();
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        s.arguments << QString::fromLocal8Bit(argv[i]);
}

QString AppInfo::programFolder()
{
    const State& s = state();
    if (!s.programFolderOverride.isEmpty())
        return s.programFolderOverride;
    return executableFolder();
}

QString AppInfo::executableFolder()
{
    const QString exe = executablePath();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

QString AppInfo::dataFolder()
{
    QString folder = qEnvironmentVariable("CORVINA_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/corvina");
    // Cleaned so that "/a/b/" and "/a/b" compare equal below and the folder is not made again for
    // a mere difference in spelling.
    folder = QDir::cleanPath(folder);
    State& s = state();
    if (s.createdDataFolder != folder) {
        if (QDir().mkpath(folder))
            s.createdDataFolder = folder;
    }
    return folder;
}

QString AppInfo::computerIdentity()
{
    static const QString identity = [] {
        const auto firstLine = [](const char* path) {
            QFile f(QString::fromLatin1(path));
            return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray();
        };
        QCryptographicHash digest(QCryptographicHash::Sha256);
        digest.addData(firstLine("/etc/machine-id"));
        // The separators keep neighbouring parts apart: without them "ab" + "c" and "a" + "bc"
        // would give the same digest. A file that can't be read adds nothing between its
        // separators.
        digest.addData("|");
        digest.addData(firstLine("/proc/sys/kernel/random/boot_id"));
        digest.addData("|");
        char pidNamespace[64] = {};
        // readlink() writes no terminator and returns -1 on failure, so the length comes from n,
        // and a failure adds no bytes.
        const ssize_t n = ::readlink("/proc/self/ns/pid", pidNamespace, sizeof pidNamespace - 1);
        digest.addData(QByteArrayView(pidNamespace, n > 0 ? n : 0));
        digest.addData("|");
        digest.addData(QSysInfo::machineHostName().toUtf8());
        return QString::fromLatin1(digest.result().toHex().left(32));
    }();
    return identity;
}

QString AppInfo::exeName()
{
    const QString exe = executablePath();
    return exe.isEmpty() ? QString() : QFileInfo(exe).fileName();
}

QString AppInfo::commandLine()
{
    const State& s = state();
    if (s.commandLineOverride)
        return *s.commandLineOverride;
    QStringList args =
        s.arguments.isEmpty() && QCoreApplication::instance() ? QCoreApplication::arguments() : s.arguments;
    // Drops argv[0]: "prog", "a", "b" gives "a b". No quotes are added, so blanks inside an
    // argument look like separators.
    if (!args.isEmpty())
        args.removeFirst();
    return args.join(QLatin1Char(' '));
}

QString AppInfo::version()
{
    const QString set = QCoreApplication::applicationVersion();
    if (!set.isEmpty())
        return set;
    return QStringLiteral(CORVINA_VERSION);
}

void AppInfo::setProgramFolder(const QString& folder)
{
    state().programFolderOverride = folder;
}

void AppInfo::setCommandLine(const QString& line)
{
    if (line.isEmpty())
        state().commandLineOverride.reset();
    else
        state().commandLineOverride = line;
}

} // namespace corvina
