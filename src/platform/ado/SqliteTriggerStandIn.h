#pragma once
// What stands in for a connection's triggers while the library runs them for nobody on it
// (SqliteBackend::setTriggerStandIn): the connection's writes then pay no trigger program per row,
// and the stand-in does what the triggers would have done, with the same results, in fewer
// statements. Every other connection to the database keeps its triggers.

#include <QByteArray>

#include <cstdint>
#include <vector>

struct sqlite3;

namespace ado {

// A column a statement sets, as the library named it while preparing the statement.
struct SetColumn {
    QByteArray table;
    QByteArray column;
};

class SqliteTriggerStandIn {
public:
    virtual ~SqliteTriggerStandIn() = default;
    // Whether a statement that reads or writes `table` must find what the stand-in owes written
    // first (what the triggers would have written there, or read from there, by now).
    virtual bool owedTo(const char* table) const = 0;
    // A statement begins to run; `sets` are the columns it sets (none for an insert).
    virtual void statementStarting(const std::vector<SetColumn>& sets) = 0;
    // From the library's pre-update hook: a row of `table` about to be written (op: SQLITE_INSERT,
    // SQLITE_UPDATE or SQLITE_DELETE). Nothing may run on the connection here.
    virtual void rowWriting(sqlite3* db, int op, const char* database, const char* table,
                            std::int64_t oldRowid, std::int64_t newRowid) = 0;
    // The statement ended. Done: what the triggers would have done for each of its rows before the
    // next statement, done now; the library's result code of that (SQLITE_OK when it all went).
    // Failed: its rows are forgotten (the library undid them), and SQLITE_OK.
    virtual int statementEnded(sqlite3* db, bool done) = 0;
    // Writes what is owed: before a statement that reads or writes where it is owed, and before the
    // transaction commits. The library's result code.
    virtual int settle(sqlite3* db) = 0;
    // The transaction was undone: what was owed went with it.
    virtual void forget() = 0;
    // Asked as a write transaction begins (nobody else can change the schema until it ends), before
    // any write of it: whether the triggers it stands in for are still all the database holds. False
    // (another program changed the triggers meanwhile): the triggers run again on the connection.
    virtual bool stillStandsIn(sqlite3* db) = 0;
};

} // namespace ado
