/*
 * Starts outside programs through QProcess in three ways: waiting for the end, waiting for a short
 * while, or not at all. All three share one preparation step, which makes the child the leader of
 * a new process group. The full wait relies on that group to stop the child together with what it
 * started, at the time limit or when the caller's callback asks.
 */
#include "platform/system/ProcessRunner.h"

#include "platform/system/Environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace corvina {

namespace {

// How long a group gets to end after SIGTERM before SIGKILL.
constexpr int kTermGraceMs = 2000;

void prepareProcess(QProcess& process, const QString& program, const QStringList& arguments,
                    const QString& workingFolder, const QStringList& extraEnvironment,
                    bool scriptEnvironment = false)
{
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // With neither option set, no environment is assigned and the child inherits this program's
    // own.
    if (!extraEnvironment.isEmpty() || scriptEnvironment) {
        QProcessEnvironment env =
            scriptEnvironment ? Environment::forScript() : QProcessEnvironment::systemEnvironment();
        for (const QString& item : extraEnvironment) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            // Items with no "=" or with nothing before it are skipped; "A=b=c" sets A to "b=c".
            if (eq > 0)
                env.insert(item.left(eq), item.mid(eq + 1));
        }
        process.setProcessEnvironment(env);
    }
    // Runs in the child between fork and exec: its own process group, so that everything it
    // starts can be stopped together.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

// A negative pid addresses a whole process group, which works because the child made its own pid
// the group's id before exec. The grace wait watches only the child itself: once that ends,
// SIGKILL goes to the rest of the group without waiting out the 2000 ms.
void killGroup(QProcess& process, pid_t group)
{
    ::kill(-group, SIGTERM);
    process.waitForFinished(kTermGraceMs);
    // Whatever ignored SIGTERM (the child or something it started) goes now.
    ::kill(-group, SIGKILL);
    // Waits until QProcess has seen the end, so the output and state read afterwards are final.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
}

} // namespace

ProcessResult runProcess(const ProcessOptions& options)
{
    return runProcess(options, {});
}

ProcessResult runProcess(const ProcessOptions& options, const std::function<bool()>& whileWaiting)
{
    ProcessResult result;
    QProcess process;
    prepareProcess(process, options.program, options.arguments, options.workingFolder,
                   options.extraEnvironment, options.scriptEnvironment);
    // A child that reads its input gets end of file at once instead of waiting for a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!options.captureOutput)
        process.setProcessChannelMode(QProcess::ForwardedChannels);

    process.start();
    if (!process.waitForStarted(-1)) {
        result.error =
            QStringLiteral("No se pudo ejecutar «%1»: %2").arg(options.program, process.errorString());
        return result;
    }
    result.started = true;
    // Taken while the child runs, since QProcess reports 0 once it has ended, and the group is
    // needed later for the kill.
    const auto group = static_cast<pid_t>(process.processId());

    const int limit = options.timeLimitMs < 0 ? -1 : options.timeLimitMs;
    bool ended = false;
    bool cancelled = false;
    if (whileWaiting) {
        // Output is read into the process's buffers while waiting, so a chatty child never blocks.
        QElapsedTimer clock;
        clock.start();
        // The limit is checked between 50 ms slices, so the stop can come a little late: with 120
        // ms, slices begin near 0, 50 and 100 and the loop leaves near 150, plus the callback's
        // own time. A limit of 0 skips the loop.
        while (!ended && !cancelled && (limit < 0 || clock.elapsed() < limit)) {
            // waitForFinished() also returns false for a process that has already ended, hence the
            // look at the state.
            ended = process.waitForFinished(50) || process.state() == QProcess::NotRunning;
            if (!ended)
                cancelled = whileWaiting();
        }
    } else {
        ended = process.waitForFinished(limit);
    }
    // The state is asked again so that a child that ended by itself is reported with its exit
    // code, not as timed out.
    if (!ended && process.state() != QProcess::NotRunning) {
        killGroup(process, group);
        if (cancelled) {
            result.cancelled = true;
            result.error = QStringLiteral("«%1» fue detenido a pedido del usuario.").arg(options.program);
        } else {
            result.timedOut = true;
            result.error = QStringLiteral("«%1» no terminó en %2 ms y fue detenido.")
                               .arg(options.program)
                               .arg(options.timeLimitMs);
        }
    }

    if (options.captureOutput) {
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
    }
    if (!result.timedOut && !result.cancelled) {
        if (process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        } else {
            result.error = QStringLiteral("«%1» terminó de forma anormal.").arg(options.program);
        }
    }
    return result;
}

bool startAndCheck(const QString& program, const QStringList& arguments, int waitMs)
{
    // On the heap because the child may outlast this call, and destroying a QProcess kills a
    // program that is still running.
    auto* process = new QProcess;
    prepareProcess(*process, program, arguments, QString(), {});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted(-1)) {
        delete process;
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (!ended && clock.elapsed() < waitMs) {
        // Short slices let pending events run in between, so windows keep responding during the
        // wait.
        ended = process->waitForFinished(50) || process->state() == QProcess::NotRunning;
        if (!ended)
            QCoreApplication::processEvents();
    }
    if (!ended) {
        // Still running: it goes on by itself, and the process object goes when it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // The exit status is tested too, since the exit code means nothing after a crash.
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return ok;
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   qint64* pid)
{
    QProcess process;
    prepareProcess(process, program, arguments, workingFolder, {});
    process.setStandardInputFile(QProcess::nullDevice());
    // A detached child is not tied to the local object, so leaving this function does not end it.
    return process.startDetached(pid);
}

} // namespace corvina
