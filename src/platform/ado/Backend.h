#pragma once
// The seam between Connection/Recordset and a database library (libsqlite3, unixODBC).
// A caller may put a backend of its own under a Connection (Connection::setBackend).

#include "platform/ado/DataType.h"
#include "platform/ado/Error.h"
#include "platform/ado/Value.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace ado {

// How the program's SQL Server text reaches the backend.
enum class Dialect {
    SqlServer,         // a real SQL Server (FreeTDS): text goes as written
    SqlServerOnSqlite, // the embedded SQLite family database: text is translated first
    Native,            // any other source (ODBC data source, source files): text goes as written
};

struct ColumnInfo {
    QString name;
    DataType type = adVarChar;
    long definedSize = 0; // characters for text, bytes for numbers (ADO's DefinedSize)
    int precision = 0;
    int numericScale = 0;
    bool nullable = true;
    QString baseTable; // empty when the column is an expression
    QString baseColumn;
    bool isKey = false;
    bool isIdentity = false;
};

// A result's column descriptions, shared by every result and recordset that holds them: a kept
// statement gives each of its runs' results the same list, and a recordset keeps the one it was
// opened with. No holder changes a shared list; one that must change its own copies it first.
using SharedColumns = std::shared_ptr<const std::vector<ColumnInfo>>;

struct ResultSet {
    ResultSet() = default;
    ResultSet(SharedColumns columns, std::vector<std::vector<Value>> rows)
        : rows(std::move(rows)), m_columns(std::move(columns))
    {
    }

    // Empty when the result has none.
    const std::vector<ColumnInfo>& columns() const { return m_columns ? *m_columns : noColumns(); }
    const SharedColumns& sharedColumns() const { return m_columns; }
    void setColumns(std::vector<ColumnInfo> columns) { own(std::move(columns)); }
    void setColumns(SharedColumns columns)
    {
        m_columns = std::move(columns);
        m_own = nullptr;
    }
    // The result's own list to change: a list another holder shares is copied first.
    std::vector<ColumnInfo>& editColumns()
    {
        if (!m_own || m_own != m_columns.get() || m_columns.use_count() > 1)
            own(columns());
        return *m_own;
    }

    std::vector<std::vector<Value>> rows;

    static const std::vector<ColumnInfo>& noColumns()
    {
        static const std::vector<ColumnInfo> none;
        return none;
    }

private:
    void own(std::vector<ColumnInfo> columns)
    {
        auto list = std::make_shared<std::vector<ColumnInfo>>(std::move(columns));
        m_own = list.get();
        m_columns = std::move(list);
    }

    SharedColumns m_columns;
    std::vector<ColumnInfo>* m_own = nullptr; // m_columns's list when this result made it
};

// The SQL function the embedded database's connections have beside the SQL Server ones: it gives
// back its argument and counts the call. A statement that writes rows of two kinds names the rows
// of one kind with it (in an expression the library works out once per row written) and reads how
// many there were in BatchResult::countedRows. Only the program's own statements can call it: a
// trigger or a view cannot.
inline constexpr const char* kCountedRowFunction = "corvina_counted_row";

struct BatchResult {
    // Rows changed by the batch's INSERT/UPDATE/DELETE statements, added up; -1 when none ran.
    long rowsAffected = -1;
    // The first result that returns rows (a SELECT), if any.
    std::optional<ResultSet> rows;
    // Statements that failed (their errors are in the errors list).
    int failedStatements = 0;
    // On the embedded database: the calls of kCountedRowFunction the batch made.
    long countedRows = 0;
};

struct TableInfo {
    QString name;
    QString type; // "TABLE", "VIEW", "SYSTEM TABLE"
    QString schema;
};

// A parsed connection string (see ConnectionString.h).
struct ConnectionSpec;

class Backend {
public:
    virtual ~Backend() = default;
    virtual QString name() const = 0;
    virtual Dialect dialect() const = 0;
    virtual bool open(const ConnectionSpec& destination, int connectionTimeoutSeconds, ErrorList& errors) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Runs a batch of one or more statements; goes on after a failing statement, as SQL Server
    // does, and collects each failure into `errors`. `params` bind to "?" in order.
    // Text reaching here is already in the backend's own dialect.
    virtual BatchResult execute(const QString& sql, const std::vector<Value>& params,
                                int commandTimeoutSeconds, ErrorList& errors) = 0;
    virtual std::vector<TableInfo> tables(ErrorList& errors) = 0;
    virtual std::vector<ColumnInfo> columns(const QString& table, ErrorList& errors) = 0;
    virtual std::vector<QString> primaryKey(const QString& table, ErrorList& errors) = 0;
    // Identity / rowid of the last row this connection inserted.
    virtual std::optional<std::int64_t> lastInsertId() = 0;
    virtual bool beginTransaction(ErrorList& errors) = 0;
    virtual bool commit(ErrorList& errors) = 0;
    virtual bool rollback(ErrorList& errors) = 0;
    // Whether the database itself still holds an open transaction (a library may roll one back on
    // its own after some errors); nothing when the backend cannot tell.
    virtual std::optional<bool> transactionActive() const { return std::nullopt; }
    virtual QString defaultDatabase() const = 0;
    // Makes `name` the database that unqualified names refer to (a server's USE). Backends whose
    // connection holds one database only have nothing to change and return true.
    virtual bool setDefaultDatabase(const QString& name, ErrorList& errors)
    {
        (void)name;
        (void)errors;
        return true;
    }
    // ADO's IsolationLevel (256 read uncommitted, 4096 read committed, 65536 repeatable read,
    // 1048576 serializable) for the connection's later transactions and reads. Backends with no
    // such choice (one writer, readers never wait) have nothing to change and return true.
    virtual bool setIsolationLevel(long adoLevel, ErrorList& errors)
    {
        (void)adoLevel;
        (void)errors;
        return true;
    }
    // The pseudo-column that tells apart every row of a table, also one without a key ("rowid"
    // on SQLite); empty when the database has none. Recordsets over a keyless table update and
    // delete the row they read through it.
    virtual QString rowIdentityColumn() const { return {}; }
    // For the translator: is this column of a text type? std::nullopt when unknown.
    virtual std::optional<bool> isTextColumn(const QString& table, const QString& column)
    {
        (void)table;
        (void)column;
        return std::nullopt;
    }
    // For the translator: the column's declared type and collation as the database keeps them;
    // false when unknown.
    virtual bool columnDeclaration(const QString& table, const QString& column, QString* declaredType,
                                   QString* collation)
    {
        (void)table;
        (void)column;
        (void)declaredType;
        (void)collation;
        return false;
    }
    // A number that changes whenever the schema may have changed (this connection's DDL, a
    // rollback, another connection's DDL once the database library has noticed it); std::nullopt
    // when the backend cannot tell. A caller may keep what it derived from the schema (translated
    // statements) for as long as the number stays the same.
    virtual std::optional<std::uint64_t> schemaGeneration() { return std::nullopt; }
    // True while a statement of this connection waits for another connection's lock and the
    // wait's observer runs (LockWait.h): nothing may use the connection meanwhile.
    virtual bool waitingForLock() const { return false; }
};

// The two real backends.
std::unique_ptr<Backend> makeSqliteBackend();
std::unique_ptr<Backend> makeOdbcBackend();

} // namespace ado
