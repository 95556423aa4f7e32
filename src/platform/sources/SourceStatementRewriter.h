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
#include <optional>
#include <vector>

namespace corvina::sources {

// Maps a table name as the statement writes it (brackets and quotes removed) to the table of the
// source database; false with a Spanish message when there is no such table.
using TableResolver = std::function<bool(const QString& name, QString* tableName, QString* error)>;

// A column of a source table, as its cells are read: the decimal mark of its amounts written as
// text, and, for a column the text driver typed as numbers, the mark of the file's form its text
// cells are typed in (null for a column whose cells stay as they are).
struct SourceColumn {
    QString table;
    QString column;
    QChar mark;
    QChar typedMark;
};

// The column of a table, by its name without regard to case; nullopt when the table has none.
using ColumnResolver =
    std::function<std::optional<SourceColumn>(const QString& table, const QString& column)>;

// One SELECT of the rewritten statement at its top level (a compound statement has one for each
// part of its UNION), by positions in its text: where it begins, where its list of result columns
// ends (before its FROM, WHERE, ... or its end) and where it ends (before the UNION that follows,
// or the compound's ORDER BY).
struct StatementCore {
    qsizetype begin = 0;
    qsizetype columnsEnd = 0;
    qsizetype end = 0;
    // With a column resolver: for each result column that is an expression, the source column it
    // is made of when it is made of one ("CStr([PRECIO])"), else its mark when every column it
    // names reads with one (null: none known). Empty when the SELECT takes "*".
    std::vector<std::optional<SourceColumn>> columnSources;
};

struct RewrittenStatement {
    bool ok = false;
    QString sql;
    QString error; // Spanish, names the statement
    std::vector<StatementCore> cores;
    // With a column resolver: after its own result columns each SELECT gives `hiddenColumns` more,
    // one for each result column that computes with a source cell (see rewriteSourceStatement);
    // noNumber[c] is the place of result column c's among them, -1 for none.
    int hiddenColumns = 0;
    std::vector<int> noNumber;
};

// With a column resolver the statement computes with the numbers its cells mean: arithmetic,
// numeric functions and comparisons with a number see a column's text cell as the amount it is in
// that column's decimal mark (corvina_number, corvina_compare); a cell that holds no number is
// Null there, and the hidden column of its result column gives its text (corvina_no_number), so
// that the row is rejected with it rather than read as 0. Text functions, "&" and CStr see a
// number as its text in its column's mark (corvina_text); elsewhere a column the text driver typed
// as numbers is seen typed (corvina_typed). A result column that is just a column stays one, so
// that its cells are read as the source gives them.
RewrittenStatement rewriteSourceStatement(const QString& statement, const TableResolver& resolveTable,
                                          const ColumnResolver& resolveColumn = {});

// The Spanish message for a statement that cannot run on the source.
QString sourceStatementError(const QString& statement, const QString& reason);
// The same for the source database's refusal to prepare the statement; a field the source does
// not have is named: "El campo RUBRO no existe en el origen".
QString preparedStatementError(const QString& statement, const QString& sqliteMessage);

} // namespace corvina::sources
