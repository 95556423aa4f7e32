#pragma once
// Waiting in tests that watch another process or a file appear. The suite runs on loaded
// two-core CI machines next to other builds, where starting a child can take seconds: waits are
// for an event, bounded only to keep a broken test from hanging, never a fixed pause.

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <initializer_list>
#include <sys/types.h>

namespace corvina::test {

// Bound for a wait whose event comes within seconds on an idle machine (a window shown, a
// child started or done with a few seconds of work): reaching it means the event never came,
// not that the machine was slow. It stays below CTest's per-test time-out, so a hang still
// fails with the test's own message.
inline constexpr int kGenerousWaitMs = 120000;

// Time limits for a child that must be stopped at its limit after it has got going. A run only
// says something once the child has signalled that it is running (written its pid file); a
// child that had not yet done so when its limit struck is run again with more room. The first
// limit keeps the usual run quick; the last leaves a loaded machine all the time it needs.
inline constexpr std::initializer_list<int> kGrowingTimeLimitsMs = {1000, 20000, 90000};

// Polls `condition` until it holds or `ms` have passed; returns its last value.
template <typename Condition> bool waitUntil(Condition condition, int ms = kGenerousWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(20);
    }
    return true;
}

// A process is gone when it no longer exists or is a zombie left for whoever inherited it to
// reap (a child killed with its parent is reparented, and its reaper may take its time).
inline bool processGone(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

} // namespace corvina::test
