#pragma once
// A fresh SQLite family database for one test: built from the family schema script
// (optionally with the demo rows) in its own temporary folder, removed when the test ends.
// The schema is built once per test process into a template file; each TestDatabase copies it.

#include "platform/ado/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace corvina::test {

class TestDatabase {
public:
    // Fresh SQLite file built from the family schema in its own temp folder.
    explicit TestDatabase(bool withDemoData = false);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString path() const;
    QString folder() const;
    // "Provider=SQLite;Data Source=<path>"
    QString connectionString() const;
    // Open on the database (opened on first use).
    ado::Connection& connection();
    // Runs SQL Server text on connection(); earlier errors of the list are cleared first.
    // Fails the test (ADD_FAILURE) on any error, then clears the errors.
    void exec(const QString& sqlServerText);
    // Rows of a table, optionally filtered by a SQL Server WHERE condition (without "WHERE").
    // Fails the test and returns -1 on error.
    long count(const QString& table, const QString& where = QString());

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<ado::Connection> m_connection;
};

} // namespace corvina::test
