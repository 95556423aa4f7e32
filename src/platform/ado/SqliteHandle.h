#pragma once
// One owning type per SQLite handle: a database connection closes, a statement finalizes, when its
// owner goes, whatever path the code takes. The backend, the registered functions, the tests and
// the benchmarks all hold SQLite through these.

#include <QByteArray>
#include <memory>

#ifndef SQLITE_EXTENSION_INIT1
#include <sqlite3.h>
#endif

namespace ado {

struct SqliteDatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

using SqliteDatabase = std::unique_ptr<sqlite3, SqliteDatabaseCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

// Opens (or creates) a database file, ":memory:" included; the handle holds the library's error
// when opening failed (check with sqlite3_errcode), and is null only when memory ran out.
inline SqliteDatabase openSqliteDatabase(const QByteArray& path,
                                         int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.constData(), &raw, flags, nullptr);
    return SqliteDatabase(raw);
}

// Prepares the first statement of `sql`; null on an error (read it from the connection) or when
// the text holds no statement. `tail`, when given, receives where the next statement starts.
inline SqliteStatement prepareSqlite(sqlite3* db, const QByteArray& sql, const char** tail = nullptr)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &raw, tail);
    return SqliteStatement(raw);
}

} // namespace ado
