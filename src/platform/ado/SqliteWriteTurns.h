#pragma once
// Turns at the write lock of one database file, among all the programs that write it. SQLite's
// own wait polls the lock: a program that commits a stretch of rows and begins the next at once
// takes the lock back before another program waiting for it polls at the right moment, and may
// keep it for as long as it has rows (two runs side by side: one waits for the other's whole
// list). Here a connection that has waited a while says so while it sleeps between its tries,
// with a shared lock on a byte of a file beside the database ("<database>-waiting"); a connection
// about to begin a transaction first lets such a waiter take the lock, for a moment at most.
// Programs that do not take part (the sqlite3 shell) wait as SQLite makes them.
//
// Programs of several users may share the database: the file is made as SQLite makes its "-wal"
// and "-shm", with the database file's mode (and, where this user may set them, its group, or
// owner and group for root), created exclusively and never through a link. A connection that
// can read the file takes part (the locks need no more); one that cannot waits as SQLite makes it,
// and says so once in the program's log.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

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

    // Where the program's log takes the one line that says a database's turns file could not be
    // used (none installed: the line goes to the standard error). Any thread may call it.
    static void setNoticeSink(std::function<void(const QString& line)> sink);

private:
    bool open(bool create);
    // Says, once per program and file, that this program cannot take part in the turns.
    void refused(int error, bool notRegular);
    bool othersWaiting();
    void closeFile();

    QByteArray m_database;
    QByteArray m_path;
    int m_fd = -1;
    bool m_waiting = false;
};

} // namespace ado
