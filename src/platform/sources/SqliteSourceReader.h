#pragma once
// A supplier's SQLite file, opened for reading only: no writes, no extensions, and the file's own
// schema is not trusted to run functions with side effects.

#include <QString>
#include <QStringList>

struct sqlite3;

namespace corvina::sources {

// A name in double quotes that names no column is an error on every connection that runs a
// list's statements, never the text of the name (SQLite's compatibility rule reads it as a
// string): a field the source does not have must not become a constant in every row.
void refuseDoubleQuotedStrings(sqlite3* db);

class SqliteSourceReader {
public:
    explicit SqliteSourceReader(QString path);
    ~SqliteSourceReader();
    SqliteSourceReader(const SqliteSourceReader&) = delete;
    SqliteSourceReader& operator=(const SqliteSourceReader&) = delete;

    bool open(QString* error);
    // The tables and views, in schema order.
    QStringList tables() const;
    sqlite3* handle() const { return m_db; }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

} // namespace corvina::sources
