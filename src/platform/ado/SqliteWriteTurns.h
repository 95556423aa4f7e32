#pragma once
// Turns at the write lock of one database file, among all the programs that write it. SQLite's
// own wait polls the lock: a program that commits a stretch of rows and begins the next at once
// takes the lock back before another program waiting for it polls at the right moment, and may
// keep it for as long as it has rows (two runs side by side: one waits for the other's whole
// list). Here a connection that has waited a while says so while it sleeps between its tries,
// with a shared lock on a byte of a file beside the database ("<database>-waiting"); a connection
// about to begin a transaction first lets such a waiter take the lock, for a moment at most.
// Programs that do not take part (the sqlite3 shell) wait as SQLite makes them.

#include <QByteArray>
#include <chrono>

namespace ado {

class SqliteWriteTurns {
public:
    // How long a connection waits before it asks for its turn: turns shorter than that would
    // cost more than they give (each program reads again the pages the other one changed).
    static constexpr std::chrono::milliseconds kPatience{500};
    // How long a connection about to begin lets a waiter go first, at most: longer than the
    // waiter's pause between two tries.
    static constexpr std::chrono::milliseconds kLetGoFirst{50};

    SqliteWriteTurns() = default;
    ~SqliteWriteTurns();
    SqliteWriteTurns(const SqliteWriteTurns&) = delete;
    SqliteWriteTurns& operator=(const SqliteWriteTurns&) = delete;

    // The database file these turns are for (empty: a database in memory, no turns).
    void setDatabase(const QByteArray& path);
    // This connection waits for the write lock (true) or no longer (false).
    void waiting(bool waits);
    // Before this connection takes the write lock for a transaction: while another connection
    // waits for it, gives that one the chance to take it first (up to kLetGoFirst).
    void letWaitersGoFirst();

private:
    bool open(bool create);
    bool othersWaiting();
    void closeFile();

    QByteArray m_path;
    int m_fd = -1;
    bool m_waiting = false;
};

} // namespace ado
