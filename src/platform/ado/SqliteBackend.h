#pragma once
// The embedded SQLite backend: the family database file (or ":memory:") on libsqlite3.
// Batches run statement by statement and go on after a failure; SQLite's errors are reported
// with the SQL Server numbers the program tests (2627, 547, 8152, 515, 208, 207, 102, ...).

#include "platform/ado/Backend.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace ado {

class SqliteTriggerStandIn;

// The ADO type and DefinedSize of a declared column type ("varchar(50)", "money", "decimal(10,2)").
// An empty declared type (an expression) gives adEmpty: the caller types it by its values.
ColumnInfo columnInfoFromDeclaredType(const QString& declaredType);

// An SQLite error (extended result code and message) in the errors-list form, with SQL Server's
// native number and SQL state. `duringOpen` maps unreadable files to "08001".
Error errorFromSqlite(int extendedCode, const QString& message, bool duringOpen = false);

class SqliteBackend : public Backend {
public:
    SqliteBackend();
    ~SqliteBackend() override;

    QString name() const override { return QStringLiteral("SQLite"); }
    Dialect dialect() const override { return Dialect::SqlServerOnSqlite; }
    bool open(const ConnectionSpec& destination, int connectionTimeoutSeconds, ErrorList& errors) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    BatchResult execute(const QString& sql, const std::vector<Value>& params, int commandTimeoutSeconds,
                        ErrorList& errors) override;
    std::vector<TableInfo> tables(ErrorList& errors) override;
    std::vector<ColumnInfo> columns(const QString& table, ErrorList& errors) override;
    std::vector<QString> primaryKey(const QString& table, ErrorList& errors) override;
    std::optional<std::int64_t> lastInsertId() override;
    bool beginTransaction(ErrorList& errors) override;
    std::optional<bool> transactionActive() const override;
    bool commit(ErrorList& errors) override;
    bool rollback(ErrorList& errors) override;
    QString defaultDatabase() const override { return QStringLiteral("main"); }
    QString rowIdentityColumn() const override { return QStringLiteral("rowid"); }
    std::optional<bool> isTextColumn(const QString& table, const QString& column) override;
    bool columnDeclaration(const QString& table, const QString& column, QString* declaredType,
                           QString* collation) override;
    std::optional<std::uint64_t> schemaGeneration() override;
    bool waitingForLock() const override;

    // From here on, the connection's triggers are run by nobody and `standIn` does their work (see
    // SqliteTriggerStandIn); nullptr: the triggers run again, after what the stand-in owes is written.
    // False when the library cannot (the errors list says why when it could not write what was owed).
    bool setTriggerStandIn(std::shared_ptr<SqliteTriggerStandIn> standIn, ErrorList& errors);

    // The library handle (nullptr when closed), for registering functions and for tests.
    sqlite3* handle() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_open = false;
};

} // namespace ado
