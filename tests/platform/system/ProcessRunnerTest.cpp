/*
 * Runs real programs through runProcess and startDetached and checks what comes back: exit code,
 * output, environment, time limit and process group. Most tests write a small shell script into a
 * temporary folder and run it from there. The process tests then look at pids, read from a file
 * the script writes or given by startDetached, to see what became of the processes.
 */
#include "platform/system/ProcessRunner.h"

#include "support/Waiting.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace corvina;

namespace {

QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    // Closing writes out what is buffered; Linux can also refuse to execute a file still open for
    // writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// One pid a line. The empty piece after the last newline is skipped, and a missing file gives an
// empty list.
QList<qint64> readPids(const QString& path)
{
    QList<qint64> pids;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                pids << line.trimmed().toLongLong();
    return pids;
}

qint64 processGroupOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold blanks or ")", so the split
    // starts after the last one: "57 (sleep) S 40 57 ..." gives S, 40, 57, and the group is 57.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 2 ? fields[2].toLongLong() : -1; // state, ppid, pgrp
}

} // namespace

TEST(ProcessRunner, ExitCodeAndCapturedOutput)
{
    QTemporaryDir dir;
    const QString script =
        writeScript(dir, QStringLiteral("salida.sh"), "printf 'línea uno\\n'\nprintf 'aviso' >&2\nexit 3\n");
    const ProcessResult r = runProcess({script, {}, QString(), test::kGenerousWaitMs, true, {}});
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(QString::fromUtf8(r.standardOutput), QStringLiteral("línea uno\n"));
    EXPECT_EQ(r.standardError, QByteArray("aviso"));
}

TEST(ProcessRunner, ArgumentsReachTheProgramVerbatim)
{
    // No shell in between: blanks, ";" and "$" arrive as typed.
    const ProcessResult r =
        runProcess({QStringLiteral("printf"),
                    {QStringLiteral("%s|"), QStringLiteral("a b"), QStringLiteral("$HOME;rm x")},
                    QString(),
                    test::kGenerousWaitMs,
                    true,
                    {}});
    EXPECT_EQ(r.exitCode, 0);
    // printf applies its format again for each further argument, so two arguments give two pieces
    // ending in "|".
    EXPECT_EQ(r.standardOutput, QByteArray("a b|$HOME;rm x|"));
}

TEST(ProcessRunner, WorkingFolderAndExtraEnvironment)
{
    QTemporaryDir dir;
    const QString script =
        writeScript(dir, QStringLiteral("entorno.sh"), "printf '%s %s' \"$CORVINA_PRUEBA\" \"$(pwd -P)\"\n");
    // Only the first "=" parts name from value, so the script sees "a=b c". The folder is compared
    // in canonical form because pwd -P resolves symbolic links.
    const ProcessResult r = runProcess(
        {script, {}, dir.path(), test::kGenerousWaitMs, true, {QStringLiteral("CORVINA_PRUEBA=a=b c")}});
    EXPECT_EQ(QString::fromUtf8(r.standardOutput),
              QStringLiteral("a=b c ") + QFileInfo(dir.path()).canonicalFilePath());
}

TEST(ProcessRunner, MissingProgramIsNotStarted)
{
    const ProcessResult r =
        runProcess({QStringLiteral("/nonexistent/programa"), {}, QString(), 1000, true, {}});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_FALSE(r.error.isEmpty());
}

// At the limit the child and what it started go together, also when they ignore SIGTERM.
TEST(ProcessRunner, TimeLimitKillsTheWholeGroup)
{
    // An ignored signal stays ignored in the children, so in the second case both sleeps ignore
    // SIGTERM too.
    const struct {
        const char* name;
        QByteArray prologue;
    } cases[] = {{"plain", ""}, {"ignoring SIGTERM", "trap '' TERM\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString pids = dir.filePath(QStringLiteral("pids"));
        // The pid file is renamed into place once complete: that says the script is running.
        const QString script = writeScript(
            dir, QStringLiteral("dormir.sh"),
            c.prologue + "sleep 600 &\necho $$ > \"$1.tmp\"\necho $! >> \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n"
                         "sleep 600\n");
        ProcessResult r;
        // On a slow machine a short limit may run out before the script has written its pids; a
        // longer one is then tried.
        for (const int limit : test::kGrowingTimeLimitsMs) {
            r = runProcess({script, {pids}, QString(), limit, false, {}});
            if (QFile::exists(pids))
                break;
        }
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.timedOut);
        EXPECT_EQ(r.exitCode, -1);
        const QList<qint64> started = readPids(pids);
        ASSERT_EQ(started.size(), 2);
        EXPECT_TRUE(test::waitUntil([&] { return test::processGone(started[0]); }))
            << "script " << started[0];
        EXPECT_TRUE(test::waitUntil([&] { return test::processGone(started[1]); }))
            << "background sleep " << started[1];
    }
}

TEST(ProcessRunner, DetachedStartRunsOutsideOurProcessGroup)
{
    qint64 pid = 0;
    ASSERT_TRUE(startDetached(QStringLiteral("sleep"), {QStringLiteral("30")}, QString(), &pid));
    // kill() with 0 or a negative pid would signal a whole group or more, so the test stops here.
    ASSERT_GT(pid, 0);
    const qint64 group = processGroupOf(pid);
    EXPECT_NE(group, qint64(::getpgrp()));
    // -1 means the group could not be read, and it would pass the check above.
    EXPECT_NE(group, -1);
    ::kill(pid_t(pid), SIGKILL);
}
