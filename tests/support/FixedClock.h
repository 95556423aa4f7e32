#pragma once
// A clock pinned at a given local date and time for the lifetime of the object.

#include "platform/system/Clock.h"

namespace corvina::test {

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }

private:
    QDateTime m_at;
};

class ScopedFixedClock {
public:
    explicit ScopedFixedClock(const QDateTime& at)
        : m_clock(std::make_shared<FixedClock>(at)), m_previous(setClock(m_clock))
    {
    }
    ~ScopedFixedClock() { setClock(m_previous); }
    FixedClock& operator*() { return *m_clock; }
    FixedClock* operator->() { return m_clock.get(); }

private:
    std::shared_ptr<FixedClock> m_clock;
    std::shared_ptr<Clock> m_previous;
};

} // namespace corvina::test
