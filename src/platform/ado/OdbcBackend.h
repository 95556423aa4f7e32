#pragma once
// Any ODBC data source through unixODBC: SQL Server (FreeTDS) and whatever a connection string
// names with DSN= or Driver=. Every diagnostic record goes into the errors list; SQL state class
// 08 stays as the driver gave it, so callers see a lost connection.
//
// Drivers that run only the first statement of a batch (the SQLite ODBC driver) get the batch
// split on top-level ";" and run statement by statement; SQL Server always gets the batch whole.

#include "platform/ado/Backend.h"
#include "platform/ado/SqlText.h" // splitSqliteBatch, which splits batches for the SQLite driver

#include <QString>
#include <QStringList>

namespace ado {

// The ADO type and DefinedSize of a column as an ODBC driver describes it (SQLDescribeCol /
// SQLColumns: SQL type, type name, column size, decimal digits).
ColumnInfo columnInfoFromOdbcType(int sqlType, const QString& typeName, long columnSize, int decimalDigits);

class OdbcBackend : public Backend {
public:
    // How text travels to and from the driver: UTF-8 through the narrow calls, or UTF-16 (SQLWCHAR).
    enum class TextMode { Utf8, Wide };

    OdbcBackend();
    ~OdbcBackend() override;

    QString name() const override { return QStringLiteral("ODBC"); }
    Dialect dialect() const override;
    bool open(const ConnectionSpec& destination, int connectionTimeoutSeconds, ErrorList& errors) override;
    void close() override;
    bool isOpen() const override;
    BatchResult execute(const QString& sql, const std::vector<Value>& params, int commandTimeoutSeconds,
                        ErrorList& errors) override;
    std::vector<TableInfo> tables(ErrorList& errors) override;
    std::vector<ColumnInfo> columns(const QString& table, ErrorList& errors) override;
    std::vector<QString> primaryKey(const QString& table, ErrorList& errors) override;
    std::optional<std::int64_t> lastInsertId() override;
    bool beginTransaction(ErrorList& errors) override;
    bool commit(ErrorList& errors) override;
    bool rollback(ErrorList& errors) override;
    QString defaultDatabase() const override;
    bool setDefaultDatabase(const QString& name, ErrorList& errors) override;
    bool setIsolationLevel(long adoLevel, ErrorList& errors) override;
    // The driver's SQL_ATTR_TXN_ISOLATION value for an ADO IsolationLevel; 0 for an unknown one.
    static long odbcIsolation(long adoLevel);
    QString rowIdentityColumn() const override;

    // The driver's file name as the driver manager reports it ("libtdsodbc.so", "sqlite3odbc.so").
    QString driverName() const;
    // True when batches are split into statements for this driver.
    bool splitsBatches() const;
    TextMode textMode() const;
    // Chosen by driver on open; a driver that takes both may be switched to the other one.
    void setTextMode(TextMode mode);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ado
