#include "platform/system/Clock.h"

namespace corvina {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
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

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock)
{
    std::shared_ptr<Clock> previous = installed();
    installed() = clock ? std::move(clock) : std::make_shared<SystemClock>();
    return previous;
}

} // namespace corvina
