#pragma once
// A fresh SQLite database for one test, in its own temporary folder, removed when the test ends:
// the family database built from the schema script (optionally with the demo rows), or a file
// holding only tables of the test's own. The schema is built once per test process into a
// template file; each family TestDatabase copies it.

#include "platform/ado/Connection.h"
#include "support/PrintTo.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace corvina::test {

class TestDatabase {
public:
    // Fresh SQLite file built from the family schema in its own temp folder.
    explicit TestDatabase(bool withDemoData = false);
    // Fresh SQLite file holding only what `sqliteScript` (plain SQLite text) creates.
    struct OwnTables {
        QString sqliteScript;
    };
    explicit TestDatabase(const OwnTables& tables);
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
    // Every row of a query in SQL Server text, each as its values' texts joined by "|" ("NULL" for
    // a Null). Fails the test on an error.
    QStringList lines(const QString& sqlServerText);
    // The same in plain SQLite text, each on a connection of its own (so nothing the test left
    // on connection() gets in the way). Fail the test on any error; countNative then gives -1.
    void execNative(const QString& sqliteText) const;
    long countNative(const QString& table, const QString& where = QString()) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<ado::Connection> m_connection;
};

// Server texts "sqlite:<file>" that fit the family's 50-character server columns (V_TA_TPV.Server)
// however long the machine's temporary folder is: while the object lives the temporary folder is
// the working folder, and a database is named relative to it.
class ShortServerNames {
public:
    ShortServerNames();
    ~ShortServerNames();
    ShortServerNames(const ShortServerNames&) = delete;
    ShortServerNames& operator=(const ShortServerNames&) = delete;
    QString operator()(const TestDatabase& database) const;

private:
    QString m_previousFolder;
};

} // namespace corvina::test
