#pragma once
// The record of changes written set-wise by the connection that writes most: a run of lists. Its
// triggers (the versions and notes of ensureChangeRecord, and the fix-ups that keep a column's stored
// form) cost the connection a trigger program for every row it writes. While a run holds the stand-in,
// the library runs no trigger on the run's connection; the stand-in notes, from the library's
// pre-update hook, the rows the run writes, does the fix-ups and the notes' checks as each statement
// ends, and writes the versions (one statement) and the notes once per transaction, before its
// commit and before any statement that reads or writes the record. What the database holds after
// each statement the run sees, and after each commit any other program sees, is what the triggers
// would have left. Every other connection (another run, an older program, the sqlite3 shell) keeps
// the triggers.

namespace ado {
class Connection;
}

namespace corvina {

// Starts the stand-in on the connection when every trigger the database holds is one it knows: the
// record's, as ensureChangeRecord makes them, and the fix-ups in the form the database's translator
// makes them today. A customer's own trigger, a temporary trigger, a record missing a trigger or
// one an earlier version made in other words, a database that is not the embedded one, or a
// library without its pre-update hook: false, and the triggers run as before. The connection's
// errors list is left as it was.
bool startChangeRecordStandIn(ado::Connection& connection);
// Ends it (what it owes is written with the transaction under way) and the triggers run again on
// the connection. Nothing when it was not started.
void stopChangeRecordStandIn(ado::Connection& connection);

} // namespace corvina
