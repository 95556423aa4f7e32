#pragma once
// A list's statement as the original file drivers read it (Jet/Access SQL, and the FoxPro
// provider's form), as a tree: the SELECTs of a UNION with their result columns, tables and
// clauses, and each expression with its parts, by the drivers' precedence (arithmetic, then "&",
// then comparisons, NOT, AND, OR). The rewriter (SourceStatementRewriter) computes what each part
// is and writes the tree for SQLite. Tables are resolved as they are named, in the order the
// statement names them. What the drivers would not run, or what could make the statement do more
// than read, is refused with a Spanish reason.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvina::sources {

// Maps a table name as the statement writes it (brackets and quotes removed) to the table of the
// source database; false with a Spanish message when there is no such table.
using TableResolver = std::function<bool(const QString& name, QString* tableName, QString* error)>;

namespace syntax {

struct Select;

enum class ExprType {
    Number,     // text: as written
    String,     // text: the value
    Null,       // NULL
    Column,     // text: the name; qualifier: the table or alias it names, if any
    AllColumns, // "*" or "t.*" (a result column, or COUNT's argument)
    Call,       // text: the function in capitals; args
    Negate,     // -args[0]
    Not,        // NOT args[0]
    Chain,      // args[0] ops[0] args[1] ops[1] ... of one precedence ("*", "+", "&", "AND", ...)
    Compare,    // args[0] text args[1]: "=", "<>", "<", ">", "<=", ">="
    Between,    // args[0] [NOT] BETWEEN args[1] AND args[2]
    InList,     // args[0] [NOT] IN (args[1], ...)
    InSelect,   // args[0] [NOT] IN (select)
    Like,       // args[0] [NOT] LIKE args[1] [ESCAPE args[2]]
    IsNull,     // args[0] IS [NOT] NULL
    Exists,     // EXISTS (select)
    Subquery,   // (select): one value
    Paren,      // (args[0])
    Case,       // CASE [args[0]] WHEN .. THEN .. [ELSE ..] END (caseOperand, caseElse)
};

struct Expr {
    ExprType type = ExprType::Null;
    QString text;
    QString qualifier;
    bool negated = false;
    bool distinct = false;    // Call: an aggregate over distinct values
    bool caseOperand = false; // Case: args[0] is the compared value
    bool caseElse = false;    // Case: the last argument is ELSE's
    QStringList ops;          // Chain
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> select;
};
using ExprPtr = std::unique_ptr<Expr>;

struct ResultColumn {
    ExprPtr expr;
    QString alias; // empty: none
};

// A table, a SELECT of its own or a parenthesized join, joined to the ones before it.
struct FromItem {
    enum class Kind { Table, Derived, Nested };
    Kind kind = Kind::Table;
    QString join; // "," or the join's words ("INNER JOIN", "LEFT OUTER JOIN", ...); empty for the first
    QString table;
    QString alias;
    std::unique_ptr<Select> derived;
    std::vector<FromItem> nested;
    ExprPtr on;
};

struct Core {
    bool distinct = false;
    std::vector<ResultColumn> results;
    std::vector<FromItem> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

struct OrderItem {
    ExprPtr expr;
    QString direction; // "ASC", "DESC" or empty
};

// One SELECT, or several joined by UNION, with the compound's ORDER BY.
struct Select {
    std::vector<Core> cores;
    QStringList unions; // between the cores: "UNION" or "UNION ALL"
    std::vector<OrderItem> orderBy;
    std::optional<QString> top; // TOP n of the statement's own SELECT
    bool topPercent = false;    // TOP n PERCENT
};

struct Parsed {
    bool ok = false;
    QString error; // the reason, in Spanish, without the statement
    std::unique_ptr<Select> select;
};

// Each level of parentheses (and of CASE) is one more level of the tree: past this depth a
// statement is refused.
constexpr int kMaxNesting = 128;

Parsed parseStatement(const QString& statement, const TableResolver& resolveTable);

// The functions a statement may call, with how many arguments each takes.
struct FunctionArity {
    const char* name;
    int least, most;
};
const FunctionArity* knownFunction(const QString& upperName);

} // namespace syntax
} // namespace corvina::sources
