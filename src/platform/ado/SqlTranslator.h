#pragma once
// SQL Server text to SQLite, by named rules over tokens (string literals, [bracketed] names
// and comments are never touched by a rule). A construct no rule knows is refused with a clear
// error, and nothing of the batch runs.

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ado {

// The collation registered on every SQLite connection of the family database: ignores case
// (accented letters too) and trailing blanks; leading blanks count.
inline constexpr const char* kSqlServerCollation = "SQLSERVER_CI";

// Prefix of the CHECK constraints that enforce declared text lengths; the SQLite backend maps
// their failure to native error 8152 ("String or binary data would be truncated").
inline constexpr const char* kLengthCheckPrefix = "CK_LEN_";

// Prefix of the CHECK constraints that keep datetime columns in the stored form; their failure is
// native error 241 (a text that is not a date).
inline constexpr const char* kDateCheckPrefix = "CK_DATE_";

// One step of a translated batch: a plain statement, or an IF [NOT] EXISTS block whose
// condition is evaluated once before its branches run.
// A table whose fix triggers a step rebuilds: as the statement names it, its bare name, and the
// schema that holds it ("main", "temp" or an attached one).
struct FixTriggersTable {
    QString text;
    QString bare;
    QString schema;
    bool temp = false;
    bool isSet() const { return !bare.isEmpty(); }
};

struct SqliteStep {
    QString sql;         // a single SQLite statement, no trailing ";" (empty for an IF step)
    QString condition;   // IF step: a SELECT that is true when it returns at least one row
    bool negate = false; // IF NOT EXISTS
    std::vector<SqliteStep> thenSteps;
    std::vector<SqliteStep> elseSteps;
    // SET NOCOUNT ON / OFF: runs nothing; while on, the connection counts no rows affected.
    std::optional<bool> noCount;
    // Once the steps before have run (ALTER TABLE ADD/DROP COLUMN): gives this table the triggers
    // that keep its char(n) and datetime columns, built from its columns as the database then
    // holds them, in place of the ones it had (fixTriggerStatements).
    FixTriggersTable fixTriggers = {};
    bool isIf() const { return !condition.isEmpty(); }
};

struct Translation {
    bool ok = false;
    QString error; // Spanish, names the construct, when !ok
    std::vector<SqliteStep> steps;
};

// What the database declares for a column: its type as written ("char(4)", "money",
// "datetime") and its collation ("SQLSERVER_CI", "Latin1_General_CI_AI", "BINARY").
struct ColumnFacts {
    QString declaredType;
    QString collation;
};

struct TranslatorContext {
    // Tells whether table.column is a text column (for "+" between texts); nullopt = unknown.
    std::function<std::optional<bool>(const QString& table, const QString& column)> isTextColumn;
    // The declared type and collation of table.column; nullopt = unknown. Dates compared with or
    // stored into a datetime column, decimal division, AVG, conversions to text and the
    // collation of literals compared with a column depend on it.
    std::function<std::optional<ColumnFacts>(const QString& table, const QString& column)> columnFacts;
};

// The statements that give a table its fix triggers from its columns (name, declared type as
// the database keeps it, e.g. "char(4)", "datetime") after dropping `existing` (the names of the
// fix triggers it has now, of this build's kind or of an earlier build's one pair per column).
std::vector<QString> fixTriggerStatements(const FixTriggersTable& table,
                                          const std::vector<std::pair<QString, QString>>& columns,
                                          const std::vector<QString>& existing);
// The condition on sqlite_master/sqlite_temp_master's "name" that picks fix triggers.
inline constexpr const char* kFixTriggerNamePattern = "TR\\_FIX%";

// Translates a batch (one or more statements separated by ";", new lines or "GO" lines).
Translation translateSqlServerToSqlite(const QString& text, const TranslatorContext& context = {});

} // namespace ado
