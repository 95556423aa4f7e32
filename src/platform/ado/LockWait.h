#pragma once
// Waits for another connection's lock. A statement on the embedded database that finds the
// database locked by another program waits for it, up to the connection's time-out. A thread that
// must stay responsive meanwhile (the windows' thread) installs an observer: the wait then calls it
// every few milliseconds, and the observer may give the wait up. A given-up wait fails its
// statement with cancelledWaitError(), a fault of the database (DatabaseFault.h).
//
// While the observer runs, its connection is in the middle of a statement: anything the observer
// lets run must not use that connection (the backend refuses it with an error instead).

#include "platform/ado/Error.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace ado {

class LockWaitObserver {
public:
    virtual ~LockWaitObserver() = default;
    // Called again and again while a statement waits, with the time waited so far; false gives the
    // wait up.
    virtual bool waiting(std::chrono::milliseconds waited) = 0;
    // The wait ended: the lock came free, the time ran out or the wait was given up.
    virtual void waitEnded() = 0;
    // The waits it watches are shown to someone who can give them up (a banner with its Cancelar):
    // under WaitWhileShown they then need no time-out of their own.
    virtual bool showsWaits() const { return false; }
};

// The observer of the calling thread's waits (nullptr: none, the waits only sleep). Connections of
// other threads never call it.
void setLockWaitObserver(LockWaitObserver* observer);
LockWaitObserver* lockWaitObserver();

// While one lives on the calling thread (work the operator stops with Cancelar: a run, an undo), a
// wait that the thread's observer shows lasts as long as the lock is held: the statement's time-out
// does not end it, only the observer giving it up or the thread's bound does. The wait is in sight
// all along, with its seconds, and the work goes on when the lock goes, instead of failing at a
// moment when the database may be free already. A wait nobody sees keeps its time-out.
class WaitWhileShown {
public:
    WaitWhileShown();
    ~WaitWhileShown();
    WaitWhileShown(const WaitWhileShown&) = delete;
    WaitWhileShown& operator=(const WaitWhileShown&) = delete;

private:
    bool m_before;
};
// Whether the calling thread's shown waits last while the lock is held (a WaitWhileShown lives).
bool waitsWhileShown();

// A bound for the calling thread on a lock another program holds too long: an unattended run
// waits for one such lock once, not once per statement. Each wait of the thread lasts at most
// `total`; a wait that ends with the lock taken spends nothing of it (another run's short
// stretches may make it wait thousands of times), and the first wait that reaches it spends it
// whole: from then on a statement that finds the database locked fails at once as a lock time-out
// (1205). None (the default): each statement waits up to its own time-out.
void setLockWaitAllowance(std::optional<std::chrono::milliseconds> total);
// What is left of it: the bound, or 0 once a wait reached it (none: no bound set).
std::optional<std::chrono::milliseconds> lockWaitAllowanceLeft();
// A wait of the calling thread reached its time-out: the thread's bound, if one is set, is spent.
void spendLockWaitAllowance();

// How many waits the observers gave up since the program started (any thread).
std::uint64_t lockWaitsGivenUp();
void countLockWaitGivenUp();

// The error of a statement whose wait was given up: SQL state HY008 (operation cancelled).
Error cancelledWaitError(const QString& source);
bool isCancelledWait(const Error& e);

// The error of a statement that waited for another connection's lock until its time-out (the
// embedded database's busy time-out: SQL state HYT00, native 1205). The lock may well be held
// still: another statement at once would only wait for it again.
bool isLockTimeout(const Error& e);

// The error of a statement refused because its connection is waiting for a lock.
Error connectionWaitingError(const QString& source);

} // namespace ado
