#pragma once
// The one place the program reads the current date and time, so that tests can pin it.
// (The database's own clock, GETDATE() on the server, is read through the server.)

#include <QDateTime>
#include <memory>

namespace corvina {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since the epoch (the system's clock gives them without
    // working out the local time, which reads the time zone's file each time).
    virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

// Local date and time of the installed clock (the system's until another is installed).
QDateTime currentDateTime();
// Its moment in milliseconds since the epoch: for a program that stamps many rows.
qint64 currentMSecsSinceEpoch();

// Installs a clock and returns the previous one; an empty pointer puts back the system's.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock);

} // namespace corvina
