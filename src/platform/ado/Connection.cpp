/*
 * Runs SQL through one Backend, translating it first when the backend's dialect is
 * SqlServerOnSqlite. On that path executeBatch takes a plan from planFor, which keeps plans by
 * text for as long as the schema generation stays the same, and runSteps walks it: it tests IF
 * conditions, hands out the "?" values in text order and adds counts and failures into one
 * BatchResult. Other dialects get the text as written. Failures are told through m_errors and
 * return values. Work needs a successful open() first, and opening or closing drops the plans and
 * the transaction count.
 */
#include "platform/ado/Connection.h"

#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/LockWait.h"
#include "platform/ado/SqlText.h"
#include "platform/ado/SqlTranslator.h"

#include <utility>

namespace ado {

// One step of a translated batch with the counts of its "?" placeholders worked out once.
struct Connection::PlannedStep {
    QString sql;
    QString condition;
    // Turns the test round: the THEN branch is then taken when the condition returns no rows.
    bool negate = false;
    std::size_t sqlParams = 0;
    std::size_t conditionParams = 0;
    std::size_t allParams = 0; // the step's own and its branches', in text order
    // Set only on a step that switches row counting; it holds the new value for m_noCount.
    std::optional<bool> noCount;
    Plan thenSteps;
    Plan elseSteps;
    FixTriggersTable fixTriggers;
    bool isIf() const { return !condition.isEmpty(); }
};

namespace {

// Translations kept per connection; past this many distinct texts the oldest are dropped together.
constexpr int kMaxPlans = 256;

// Turns translated steps into planned ones, branches included, by calling itself on each branch.
// Placeholders are counted here once, so running a kept plan does not scan its text again.
Connection::Plan planOf(const std::vector<SqliteStep>& steps)
{
    Connection::Plan plan;
    plan.reserve(steps.size());
    for (const SqliteStep& step : steps) {
        if (!step.isIf() && !step.noCount && !step.fixTriggers.isSet() && step.sql.trimmed().isEmpty())
            continue; // runs nothing and takes no parameter
        Connection::PlannedStep p;
        p.noCount = step.noCount;
        p.fixTriggers = step.fixTriggers;
        p.sql = step.sql;
        p.condition = step.condition;
        p.negate = step.negate;
        p.sqlParams = sqlPlaceholderCount(step.sql);
        p.conditionParams = sqlPlaceholderCount(step.condition);
        p.thenSteps = planOf(step.thenSteps);
        p.elseSteps = planOf(step.elseSteps);
        // An IF with one "?" in its condition, two in THEN and one in ELSE comes to 0 + 1 + 2 + 1
        // = 4. That is how far the parameters advance when the whole step is passed over.
        p.allParams = p.sqlParams + p.conditionParams;
        for (const Connection::Plan* branch : {&p.thenSteps, &p.elseSteps}) {
            for (const Connection::PlannedStep& s : *branch)
                p.allParams += s.allParams;
        }
        plan.push_back(std::move(p));
    }
    return plan;
}

Error noTransactionError()
{
    return layerError(-2147168242, QStringLiteral("25000"),
                      QStringLiteral("No hay ninguna transacción activa."));
}

// Takes the next count values and moves next past them, filling in a default Value where the
// caller gave too few. With two values, next at 1 and count 2, the result is the second value and
// a default one, and next becomes 3.
std::vector<Value> takeParams(const std::vector<Value>& params, std::size_t& next, std::size_t count)
{
    std::vector<Value> out;
    for (std::size_t i = 0; i < count; ++i, ++next)
        out.push_back(next < params.size() ? params[next] : Value());
    return out;
}

// SQLSTATE class 08 is the standard's class for connection errors. Only errors from firstNew on
// are looked at, so one left from before the batch does not stop it.
bool lostSince(const ErrorList& errors, int firstNew)
{
    for (int i = firstNew; i < errors.count(); ++i) {
        if (errors.item(i).sqlState.startsWith(QLatin1String("08")))
            return true;
    }
    return false;
}

// Here -1 means "no count" and must not be added as a number: a total of -1 plus 3 gives 3, and a
// further -1 leaves it at 3. The first result with rows is kept, and those of later statements are
// dropped.
void addUp(BatchResult& total, BatchResult&& part)
{
    if (part.rowsAffected >= 0)
        total.rowsAffected = (total.rowsAffected < 0 ? 0 : total.rowsAffected) + part.rowsAffected;
    if (!total.rows && part.rows)
        total.rows = std::move(part.rows);
    total.failedStatements += part.failedStatements;
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

bool Connection::open(const QString& connectionString)
{
    ErrorList::Operation operation(m_errors);
    if (isOpen()) {
        m_errors.add(layerError(3705, QString(),
                                QStringLiteral("La operación no está permitida si el objeto está abierto.")));
        return false;
    }
    m_connectionString = connectionString;
    const std::optional<ConnectionSpec> destination = parseConnectionString(connectionString, m_errors);
    if (!destination)
        return false;
    // A backend given through setBackend is used whatever kind the connection string names;
    // otherwise the string decides.
    if (!m_backendInjected)
        m_backend = destination->kind == BackendKind::Sqlite ? makeSqliteBackend() : makeOdbcBackend();
    if (!m_backend) {
        m_errors.add(layerError(3706, QStringLiteral("IM002"),
                                QStringLiteral("El proveedor no está disponible en este sistema.")));
        return false;
    }
    m_transactionLevel = 0;
    m_noCount = false; // a new session counts rows
    // The new session may be on another database, where the same text can need another
    // translation.
    forgetPlans();
    if (!m_backend->open(*destination, m_connectionTimeout, m_errors)) {
        // Dropping a backend made here puts dialect() back to Native. One set by the caller is
        // kept, so that open() can be tried on it again.
        if (!m_backendInjected)
            m_backend.reset();
        return false;
    }
    // A connection opened again (a reconnection) keeps the isolation level it was given.
    if (m_isolationLevel != kDefaultIsolationLevel)
        m_backend->setIsolationLevel(m_isolationLevel, m_errors);
    return true;
}

void Connection::close()
{
    // Never under a statement that waits: the library is inside it.
    if (m_backend && m_backend->waitingForLock())
        return;
    if (m_backend) {
        m_backend->close();
        // A backend set by the caller is closed but kept, and a later open() uses it again.
        if (!m_backendInjected)
            m_backend.reset();
    }
    m_transactionLevel = 0;
    forgetPlans();
}

ObjectState Connection::state() const
{
    return m_backend && m_backend->isOpen() ? adStateOpen : adStateClosed;
}

Dialect Connection::dialect() const
{
    return m_backend ? m_backend->dialect() : Dialect::Native;
}

QString Connection::defaultDatabase() const
{
    return m_backend && m_backend->isOpen() ? m_backend->defaultDatabase() : QString();
}

bool Connection::setDefaultDatabase(const QString& name)
{
    ErrorList::Operation operation(m_errors);
    return usable() && m_backend->setDefaultDatabase(name, m_errors);
}

// The level is remembered only once the backend has taken it, because open() applies the
// remembered level again on a reconnection.
bool Connection::setIsolationLevel(long adoLevel)
{
    ErrorList::Operation operation(m_errors);
    if (!usable() || !m_backend->setIsolationLevel(adoLevel, m_errors))
        return false;
    m_isolationLevel = adoLevel;
    return true;
}

// The gate for work on the backend. When it returns false it has already added the error, so
// callers just return their failed or empty result.
bool Connection::usable()
{
    // A statement of this connection waits for another program's lock, and what the wait lets run
    // meanwhile (the windows' events) reached it again: refused before anything is translated,
    // kept or run, so that nothing of it is left behind once the wait ends.
    if (m_backend && m_backend->waitingForLock()) {
        m_errors.add(connectionWaitingError(m_backend->name()));
        return false;
    }
    if (isOpen())
        return true;
    m_errors.add(layerError(
        3709, QStringLiteral("08003"),
        QStringLiteral("La conexión no se puede usar para esta operación: está cerrada o no es válida.")));
    return false;
}

// Runs the steps in order and calls itself for the branch an IF takes. nextParam is shared by the
// whole walk: a step that is run or passed over must move it by exactly its allParams, or the
// statements after it would bind the wrong values.
void Connection::runSteps(const Plan& steps, const std::vector<Value>& params, std::size_t& nextParam,
                          BatchResult& result, int firstNewError)
{
    auto passOver = [&nextParam](const Plan& branch) {
        for (const PlannedStep& s : branch)
            nextParam += s.allParams;
    };
    // While the session counts no rows (SET NOCOUNT ON), a statement adds none, as the server
    // then reports none.
    auto counted = [this](BatchResult&& part) {
        if (m_noCount)
            part.rowsAffected = -1;
        return std::move(part);
    };
    for (const PlannedStep& step : steps) {
        if (lostSince(m_errors, firstNewError))
            return; // nothing more can run on a connection that is gone
        if (step.noCount) {
            // The setting belongs to the connection, not to the batch: it holds for later batches
            // until another such step changes it or open() resets it.
            m_noCount = *step.noCount;
            continue;
        }
        if (step.fixTriggers.isSet()) {
            rebuildFixTriggers(step.fixTriggers, result);
            continue;
        }
        if (step.isIf()) {
            const std::vector<Value> conditionParams = takeParams(params, nextParam, step.conditionParams);
            const BatchResult test =
                m_backend->execute(step.condition, conditionParams, m_commandTimeout, m_errors);
            if (test.failedStatements > 0) {
                // The IF statement failed as a whole: neither branch runs, and the branches'
                // parameters are passed over.
                result.failedStatements += test.failedStatements;
                passOver(step.thenSteps);
                passOver(step.elseSteps);
                continue;
            }
            const bool exists = test.rows && !test.rows->rows.empty();
            // Rows found with negate false take THEN, and so do no rows with negate true; the
            // other two cases take ELSE.
            const bool taken = exists != step.negate;
            // Parameters are numbered in text order: the THEN branch's come before the ELSE branch's.
            if (taken) {
                runSteps(step.thenSteps, params, nextParam, result, firstNewError);
                passOver(step.elseSteps);
            } else {
                // With one "?" in the condition, two in THEN and one in ELSE, nextParam stands at
                // 1 here and moves to 3, so the ELSE branch gets the fourth value.
                passOver(step.thenSteps);
                runSteps(step.elseSteps, params, nextParam, result, firstNewError);
            }
            continue;
        }
        // A batch with no parameters also takes this path at each plain statement, since both
        // sizes are 0 and nextParam stays at 0.
        if (nextParam == 0 && step.sqlParams == params.size()) {
            // The step takes all the values (a statement of its own): no copy of them.
            nextParam = params.size();
            addUp(result, counted(m_backend->execute(step.sql, params, m_commandTimeout, m_errors)));
            continue;
        }
        const std::vector<Value> stepParams = takeParams(params, nextParam, step.sqlParams);
        addUp(result, counted(m_backend->execute(step.sql, stepParams, m_commandTimeout, m_errors)));
    }
}

// Reads the table's present columns and its triggers whose names match the pattern, lets
// fixTriggerStatements work out the SQL from both, and runs it. If either read fails, one failure
// is counted and the triggers are left as they are.
void Connection::rebuildFixTriggers(const FixTriggersTable& table, BatchResult& result)
{
    // SQLite lists a temporary table's triggers in sqlite_temp_master and others in the schema's
    // own sqlite_master. The name goes into the text because a "?" cannot stand for a table.
    const QString master = table.temp ? QStringLiteral("sqlite_temp_master")
                                      : QStringLiteral("%1.sqlite_master").arg(table.schema);
    const BatchResult columns =
        m_backend->execute(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?) ORDER BY cid"),
                           {Value(table.bare), Value(table.schema)}, m_commandTimeout, m_errors);
    const BatchResult triggers = m_backend->execute(
        QStringLiteral("SELECT name FROM %1 WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE AND "
                       "name LIKE '%2' ESCAPE '\\' ORDER BY name")
            .arg(master, QLatin1String(kFixTriggerNamePattern)),
        {Value(table.bare)}, m_commandTimeout, m_errors);
    if (columns.failedStatements > 0 || triggers.failedStatements > 0 || !columns.rows || !triggers.rows) {
        result.failedStatements += 1;
        return;
    }
    // A table the ALTER left without columns (it failed on a name that is no table) gets nothing.
    if (columns.rows->rows.empty())
        return;
    std::vector<std::pair<QString, QString>> columnTypes;
    for (const auto& row : columns.rows->rows)
        columnTypes.emplace_back(row.at(0).toString(), row.at(1).toString());
    std::vector<QString> existing;
    for (const auto& row : triggers.rows->rows)
        existing.push_back(row.at(0).toString());
    // A failing statement does not stop the ones after it. Only failures reach the result, so this
    // work adds nothing to the row count the batch reports.
    for (const QString& sql : fixTriggerStatements(table, columnTypes, existing)) {
        const BatchResult part = m_backend->execute(sql, {}, m_commandTimeout, m_errors);
        result.failedStatements += part.failedStatements;
    }
}

// The three go together: a recent entry left behind would still be found after m_plans was
// emptied, and a kept generation could match that of a newly opened database.
void Connection::forgetPlans()
{
    m_plans.clear();
    m_recentPlans = {};
    m_plansGeneration.reset();
}

// Finds or makes the plan for a text. It looks first among the recent texts, by shared storage and
// so without reading them, then in m_plans by content, and translates last. A refused text gives
// null with the reason in refusal and is not kept, so it is translated again next time. The shared
// pointer keeps a plan alive while it runs, even if its own statements change the schema and the
// caches are emptied.
std::shared_ptr<const Connection::Plan> Connection::planFor(const QString& sql, QString* refusal)
{
    // The translation reads column facts from the schema: it is kept for as long as the backend
    // says the schema stayed the same, and translated afresh otherwise.
    const std::optional<std::uint64_t> generation = m_backend->schemaGeneration();
    // A backend that cannot tell its generation empties the caches on each call, and nothing is
    // stored further down either.
    if (generation != m_plansGeneration || !generation) {
        m_plans.clear();
        m_recentPlans = {};
        m_plansGeneration = generation;
    }
    const auto remember = [this, &sql](const std::shared_ptr<const Plan>& plan) {
        if (!sql.data_ptr().isMutable()) // a literal or raw data: no storage of its own to share
            return;
        // The entry's copy of the text holds on to the shared storage. That storage can then be
        // neither freed and reused for another text nor changed in place, so equal storage means
        // equal text.
        m_recentPlans[m_nextRecentPlan] = RecentPlan{sql, plan};
        // The slots are used in a ring: after the last one the index returns to 0 and the oldest
        // entry is overwritten.
        m_nextRecentPlan = (m_nextRecentPlan + 1) % m_recentPlans.size();
    };
    if (generation) {
        for (const RecentPlan& recent : m_recentPlans)
            if (recent.plan && sameTextStorage(sql, recent.sql))
                return recent.plan;
        const auto it = m_plans.constFind(sql);
        if (it != m_plans.constEnd()) {
            remember(it.value());
            return it.value();
        }
    }

    TranslatorContext context;
    Backend* backend = m_backend.get();
    context.isTextColumn = [backend](const QString& table, const QString& column) {
        return backend->isTextColumn(table, column);
    };
    context.columnFacts = [backend](const QString& table,
                                    const QString& column) -> std::optional<ColumnFacts> {
        ColumnFacts facts;
        if (!backend->columnDeclaration(table, column, &facts.declaredType, &facts.collation))
            return std::nullopt;
        return facts;
    };
    const Translation translation = translateSqlServerToSqlite(sql, context);
    if (!translation.ok) {
        *refusal = translation.error;
        return nullptr;
    }
    auto plan = std::make_shared<const Plan>(planOf(translation.steps));
    if (generation) {
        // With 256 texts kept, the next new one empties both caches and is then stored as the
        // first.
        if (m_plans.size() >= kMaxPlans) {
            m_plans.clear();
            m_recentPlans = {};
        }
        m_plans.insert(ownedText(sql), plan);
        remember(plan);
    }
    return plan;
}

// Runs a batch and reports how it went in the result and in m_errors. A refused connection or
// translation counts as one failed statement, so callers can test failedStatements alone.
BatchResult Connection::executeBatch(const QString& sql, const std::vector<Value>& params)
{
    ErrorList::Operation operation(m_errors);
    BatchResult result;
    if (!usable()) {
        result.failedStatements = 1;
        return result;
    }
    if (m_backend->dialect() != Dialect::SqlServerOnSqlite)
        return m_backend->execute(sql, params, m_commandTimeout, m_errors);

    QString refusal;
    const std::shared_ptr<const Plan> plan = planFor(sql, &refusal);
    if (!plan) {
        // Nothing of a batch the translator refuses runs.
        m_errors.add(layerError(kAdoSyntax, QStringLiteral("42000"), refusal));
        result.failedStatements = 1;
        return result;
    }
    std::size_t nextParam = 0;
    // The error count is taken just before the steps run, so that only errors of this batch can
    // mark the connection as lost.
    runSteps(*plan, params, nextParam, result, m_errors.count());
    return result;
}

// The recordset returned is never null, but it is left unopened when the batch gave no rows, which
// includes a failed batch. rowsAffected gets -1 when no statement reported a count.
std::shared_ptr<Recordset> Connection::execute(const QString& sql, long* rowsAffected,
                                               const std::vector<Value>& params)
{
    ErrorList::Operation operation(m_errors);
    BatchResult result = executeBatch(sql, params);
    if (rowsAffected)
        *rowsAffected = result.rowsAffected;
    auto recordset = std::make_shared<Recordset>();
    if (result.rows)
        recordset->openFromResult(std::move(*result.rows), this);
    return recordset;
}

// Skips both the translation and the NOCOUNT setting, so the text must already be in the backend's
// own dialect and its counts come back as the backend gives them.
BatchResult Connection::executeNative(const QString& sql, const std::vector<Value>& params)
{
    ErrorList::Operation operation(m_errors);
    if (!usable()) {
        BatchResult result;
        result.failedStatements = 1;
        return result;
    }
    return m_backend->execute(sql, params, m_commandTimeout, m_errors);
}

bool Connection::beginTrans()
{
    ErrorList::Operation operation(m_errors);
    if (!usable())
        return false;
    // Nested calls only count, as SQL Server's transaction count: the outermost pair decides.
    if (m_transactionLevel == 0 && !m_backend->beginTransaction(m_errors))
        return false;
    ++m_transactionLevel;
    return true;
}

bool Connection::commitTrans()
{
    ErrorList::Operation operation(m_errors);
    if (!usable())
        return false;
    if (m_transactionLevel == 0) {
        m_errors.add(noTransactionError());
        return false;
    }
    // After two beginTrans calls, the first commit lowers the level from 2 to 1 without touching
    // the database, and the second makes the real commit.
    if (m_transactionLevel > 1) {
        --m_transactionLevel;
        return true;
    }
    // A failed commit leaves the level at 1, so the caller can still try again or roll back.
    if (!m_backend->commit(m_errors))
        return false;
    m_transactionLevel = 0;
    return true;
}

bool Connection::rollbackTrans()
{
    ErrorList::Operation operation(m_errors);
    if (!usable())
        return false;
    if (m_transactionLevel == 0) {
        m_errors.add(noTransactionError());
        return false;
    }
    // A rollback undoes the whole nest, as on SQL Server.
    m_transactionLevel = 0;
    // The level is already 0 here, so even after a failed rollback the next beginTrans asks the
    // database for a new transaction.
    return m_backend->rollback(m_errors);
}

// An empty list can mean no tables or a refused or failed call, here and in the two methods below;
// the errors tell which.
std::vector<TableInfo> Connection::schemaTables()
{
    ErrorList::Operation operation(m_errors);
    return usable() ? m_backend->tables(m_errors) : std::vector<TableInfo>{};
}

std::vector<ColumnInfo> Connection::schemaColumns(const QString& table)
{
    ErrorList::Operation operation(m_errors);
    return usable() ? m_backend->columns(table, m_errors) : std::vector<ColumnInfo>{};
}

std::vector<QString> Connection::primaryKey(const QString& table)
{
    ErrorList::Operation operation(m_errors);
    return usable() ? m_backend->primaryKey(table, m_errors) : std::vector<QString>{};
}

// Asks isOpen() rather than usable(), so a closed connection gives nothing and adds no error.
std::optional<std::int64_t> Connection::lastInsertId()
{
    return isOpen() ? m_backend->lastInsertId() : std::nullopt;
}

// The old backend is closed while m_backendInjected still describes it, since close() reads that
// flag to decide whether to drop it. Passing null brings back the choice by connection string at
// the next open().
void Connection::setBackend(std::unique_ptr<Backend> backend)
{
    close();
    m_backend = std::move(backend);
    m_backendInjected = m_backend != nullptr;
}

} // namespace ado
