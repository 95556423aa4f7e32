#pragma once
// Faults of the database itself (the link lost, a lock wait or time-out, no space left, a
// read-only database), as against errors of a statement or of its data. Long work that clears
// the errors list as it goes (a synchronization run's rows) watches its connection's list for
// them: the first fault added to a watched list is kept until cleared, whatever the code in
// between does with the list's entries.

#include "platform/ado/Error.h"

namespace ado {

// SQL state class 08 or HYT, HY008 (a lock wait given up, LockWait.h), or native error 1105 (no
// space), 1205 (lock), 3906 (read-only database), 9002 (transaction log full).
bool isDatabaseFault(const Error& e);

// Starts (or restarts) watching `list`: the fault kept so far is dropped.
void watchDatabaseFaults(const ErrorList& list);
// Stops watching `list` and drops its fault.
void unwatchDatabaseFaults(const ErrorList& list);
// The first fault added to the watched `list` since watching (re)started, or null.
const Error* databaseFault(const ErrorList& list);

} // namespace ado
