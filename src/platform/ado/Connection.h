#pragma once
// One database connection, as ADO's Connection: open from a connection string, time-outs,
// Execute with rows affected and an optional returned recordset, an errors list, transactions,
// schema reads. Each public call is one operation of the errors list: when it fails, its entries
// replace the list; when it succeeds, the list stays as it was (the caller clears it).

#include "platform/ado/Backend.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Error.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqlTranslator.h"
#include "platform/ado/Value.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ado {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens; on failure returns false with the reasons in errors() and stays closed.
    bool open(const QString& connectionString);
    void close();
    ObjectState state() const;
    bool isOpen() const { return state() == adStateOpen; }
    const QString& connectionString() const { return m_connectionString; }
    Dialect dialect() const;
    QString defaultDatabase() const;
    // ADO's DefaultDatabase property: on a server, the database unqualified names refer to.
    bool setDefaultDatabase(const QString& name);

    // ADO's IsolationLevel property (see Backend::setIsolationLevel); 4096 (read committed) until
    // set. False, with the reasons in errors(), when the connection is closed or refuses it.
    bool setIsolationLevel(long adoLevel);
    long isolationLevel() const { return m_isolationLevel; }

    int connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    int commandTimeout() const { return m_commandTimeout; } // 0 = no limit
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    // Runs a batch. Always returns a recordset: open when the batch returned rows, else closed.
    // Errors of failing statements make up errors(); the rest of the batch still runs.
    // A text the translator refuses runs nothing and adds one error.
    std::shared_ptr<Recordset> execute(const QString& sql, long* rowsAffected = nullptr,
                                       const std::vector<Value>& params = {});
    // Runs text in the backend's own dialect, untranslated (generated statements, tests).
    BatchResult executeNative(const QString& sql, const std::vector<Value>& params = {});
    // As execute(), giving the batch's outcome itself (translated first when the dialect asks).
    BatchResult executeBatch(const QString& sql, const std::vector<Value>& params = {});

    ErrorList& errors() { return m_errors; }
    const ErrorList& errors() const { return m_errors; }

    bool beginTrans();
    bool commitTrans();
    bool rollbackTrans();
    int transactionLevel() const { return m_transactionLevel; }

    std::vector<TableInfo> schemaTables();
    std::vector<ColumnInfo> schemaColumns(const QString& table);
    std::vector<QString> primaryKey(const QString& table);
    std::optional<std::int64_t> lastInsertId();

    // The backend in use (nullptr when closed). A backend of the caller's (a wrapper that
    // watches or fails calls) may be installed before open().
    Backend* backend() const { return m_backend.get(); }
    void setBackend(std::unique_ptr<Backend> backend);

    // A translated batch, ready to run again (see executeBatch).
    struct PlannedStep;
    using Plan = std::vector<PlannedStep>;

private:
    bool usable();
    // Gives a table the fix triggers of its columns after an ALTER TABLE changed them.
    void rebuildFixTriggers(const FixTriggersTable& table, BatchResult& result);
    void runSteps(const Plan& steps, const std::vector<Value>& params, std::size_t& nextParam,
                  BatchResult& result, int firstNewError);
    std::shared_ptr<const Plan> planFor(const QString& sql, QString* refusal);
    void forgetPlans();

    std::unique_ptr<Backend> m_backend;
    bool m_backendInjected = false;
    ErrorList m_errors;
    QString m_connectionString;
    int m_connectionTimeout = 15;
    int m_commandTimeout = 30;
    static constexpr long kDefaultIsolationLevel = 4096; // read committed
    long m_isolationLevel = kDefaultIsolationLevel;
    bool m_noCount = false; // SET NOCOUNT ON in this session (translated dialect)
    int m_transactionLevel = 0;
    // SQL Server text -> its translation, for one schema generation of the backend: a statement
    // run again (a Command's text, a repeated query) is translated once.
    QHash<QString, std::shared_ptr<const Plan>> m_plans;
    std::optional<std::uint64_t> m_plansGeneration;
    // The plans of the last texts run, found by their text's storage: a statement run row after
    // row is most often the very same shared string, and is found without hashing its text.
    struct RecentPlan {
        QString sql; // a reference to the text's storage, which keeps it from changing
        std::shared_ptr<const Plan> plan;
    };
    std::array<RecentPlan, 8> m_recentPlans;
    std::size_t m_nextRecentPlan = 0;
};

} // namespace ado
