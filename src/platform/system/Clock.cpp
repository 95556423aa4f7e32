/*
 * Keeps one replaceable clock that the free functions ask for the time; until setClock() installs
 * another, it is the system's.
 */
#include "platform/system/Clock.h"

namespace corvina {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

std::shared_ptr<Clock>& installed()
{
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace

QDateTime currentDateTime()
{
    return installed()->now();
}

qint64 currentMSecsSinceEpoch()
{
    return installed()->msecsSinceEpoch();
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock)
{
    std::shared_ptr<Clock> previous = installed();
    // A null pointer never stays installed, which is why the readers above can dereference
    // installed() without a check.
    installed() = clock ? std::move(clock) : std::make_shared<SystemClock>();
    return previous;
}

} // namespace corvina
