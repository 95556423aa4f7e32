#pragma once
// Running outside programs: always an argument list (never a shell), the child in its own
// process group, and at the time limit the whole group is killed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace corvina {

struct ProcessOptions {
    QString program;
    QStringList arguments;
    QString workingFolder;
    int timeLimitMs = -1; // -1: no limit
    bool captureOutput = false;
    QStringList extraEnvironment; // "K=V", added to the child's environment
    // The child gets Environment::forScript() (plus extraEnvironment) in place of this program's
    // whole environment: for scripts, which may be anybody's code.
    bool scriptEnvironment = false;
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;  // killed at the time limit (exitCode stays -1)
    bool cancelled = false; // stopped because whileWaiting asked so (exitCode stays -1)
    int exitCode = -1;      // -1 as well when the child crashed or was killed
    QByteArray standardOutput, standardError;
    QString error; // Spanish text when not started, timed out or crashed
};

// Runs the program and waits for it (pending events are not processed meanwhile).
ProcessResult runProcess(const ProcessOptions& options);
// The same, calling `whileWaiting` about every 50 ms while the program runs (the caller's window
// may repaint and take a "Cancelar" meanwhile); true stops the program and its group as at the
// time limit, with `cancelled` set.
ProcessResult runProcess(const ProcessOptions& options, const std::function<bool()>& whileWaiting);

// Starts the program in its own process group and waits at most `waitMs` for it to end,
// processing pending events meanwhile. True when it ended with exit code 0, or is still running
// then (it is left to run: a program that opens a file may stay until the file is closed);
// false when it could not start, crashed or ended with another code.
bool startAndCheck(const QString& program, const QStringList& arguments, int waitMs);

// Starts the program without waiting, in its own process group.
bool startDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder = QString(), qint64* pid = nullptr);

} // namespace corvina
