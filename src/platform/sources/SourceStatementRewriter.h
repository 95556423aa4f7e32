#pragma once
// Statements written for the original file drivers (Jet/Access SQL, and the FoxPro provider's
// form), rewritten for the SQLite database that a source is loaded into:
//   [name]                   -> "name"
//   "text" (a Jet string)    -> 'text'
//   a & b                    -> COALESCE(a,'') || COALESCE(b,'')   (Null joins as empty)
//   a + " " + b (any part a string) -> the same join
//   UCase, LCase, Trim, Len, Left, Right, Mid, Nz, IIf, IsNull, Val, CStr, CDbl, CLng, CInt
//                            -> their SQLite forms
//   True / False             -> 1 / 0;  TOP n -> LIMIT n
// Right(a, n) becomes jet_right(a, n), a function of the source database, so that its text is
// written once (substr over length(a) would copy it twice at every level of nesting). The
// rewritten text stays within a small multiple of the statement; more than 128 levels of
// parentheses are refused.
// Table names after FROM and JOIN go through a resolver (which loads the table on demand). A
// construct that has no safe rewrite is refused whole, never run half-translated.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace corvina::sources {

// Maps a table name as the statement writes it (brackets and quotes removed) to the table of the
// source database; false with a Spanish message when there is no such table.
using TableResolver = std::function<bool(const QString& name, QString* tableName, QString* error)>;

// One SELECT of the rewritten statement at its top level (a compound statement has one for each
// part of its UNION), by positions in its text: where it begins, where its list of result columns
// ends (before its FROM, WHERE, ... or its end) and where it ends (before the UNION that follows,
// or the compound's ORDER BY).
struct StatementCore {
    qsizetype begin = 0;
    qsizetype columnsEnd = 0;
    qsizetype end = 0;
};

struct RewrittenStatement {
    bool ok = false;
    QString sql;
    QString error; // Spanish, names the statement
    std::vector<StatementCore> cores;
};

RewrittenStatement rewriteSourceStatement(const QString& statement, const TableResolver& resolveTable);

// The Spanish message for a statement that cannot run on the source.
QString sourceStatementError(const QString& statement, const QString& reason);
// The same for the source database's refusal to prepare the statement; a field the source does
// not have is named: "El campo RUBRO no existe en el origen".
QString preparedStatementError(const QString& statement, const QString& sqliteMessage);

} // namespace corvina::sources
