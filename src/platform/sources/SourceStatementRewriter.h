#pragma once
// Statements written for the original file drivers (Jet/Access SQL, and the FoxPro provider's
// form), rewritten for the SQLite database that a source is loaded into (the statement is parsed
// by SourceStatementSyntax):
//   [name]                   -> "name"
//   "text" (a Jet string)    -> 'text'
//   a & b                    -> COALESCE(a,'') || COALESCE(b,'')   (Null joins as empty)
//   a + " " + b (any part a string) -> the same join
//   UCase, LCase, Trim, Len, Left, Right, Mid, Nz, IIf, IsNull, Val, CStr, CDbl, CCur, CSng,
//   CLng, CInt, CByte, Int, Fix, Sgn, Round -> their SQLite forms (the numeric ones as the text
//   driver converts and rounds: halves to even)
//   True / False             -> 1 / 0;  TOP n [PERCENT] -> LIMIT n (of the rows counted);  Mod -> %
// Right(a, n) becomes jet_right(a, n), a function of the source database, so that its text is
// written once. More than 128 levels of parentheses are refused.
// Table names after FROM and JOIN go through a resolver (which loads the table on demand). A
// construct that has no safe rewrite is refused whole, never run half-translated.

#include "platform/sources/SourceStatementSyntax.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace corvina::sources {

// A column of a source table, as its cells are read: the decimal mark of its amounts written as
// text, and, for a column the text driver typed as numbers, the mark its text cells are typed in
// (null for a column whose cells stay as they are); whether it holds error cells; and the usual
// decimal mark of its table's source (the text file's convention, else the regional settings'),
// which a text the statement rewrites out of its cells is read with when it shows none.
struct SourceColumn {
    QString table;
    QString column;
    QChar mark;
    QChar typedMark;
    bool errors = false;
    QChar usualMark;
};

// The column of a table, by its name without regard to case; nullopt when the table has none.
using ColumnResolver =
    std::function<std::optional<SourceColumn>(const QString& table, const QString& column)>;
// What a column holds: every one of its cells that is not empty is a number or an amount in its
// mark (or the text driver typed it as numbers), as a column the drivers typed as numbers; most of
// them are; some cell is stored as a number (a workbook's number cell). Asked only of the columns a
// comparison, an ORDER BY or Min/Max needs to know about.
struct ColumnNumbers {
    bool all = false;
    bool most = false;
    bool stored = false;
};
using NumberColumnQuery = std::function<ColumnNumbers(const SourceColumn&)>;
// The name SQLite reads a table's own row numbers by ("rowid", or another of its names that no
// column of the table takes); empty for a table whose rows have no number in a file.
using RowNumberQuery = std::function<QString(const QString& table)>;

// One SELECT of the rewritten statement at its top level (a compound statement has one for each
// part of its UNION), by positions in its text: where it begins, where its list of result columns
// ends (after the hidden ones, before its FROM, WHERE, ... or its end) and where it ends (before
// the UNION that follows, or the compound's ORDER BY).
struct StatementCore {
    qsizetype begin = 0;
    qsizetype columnsEnd = 0;
    qsizetype end = 0;
    // With a column resolver: for each result column that is an expression, the source column it
    // keeps the text of when it keeps one column's ("CStr([PRECIO])"), else its mark when it keeps
    // the text of columns of one mark (null: none known). Empty when the SELECT takes "*".
    std::vector<std::optional<SourceColumn>> columnSources;
    // For each result column that gives a text the statement rewrote out of cells
    // ("Replace([PRECIO], ',', '.')"), the usual mark of their source: such a text is read with
    // the mark it shows for sure, else with that one. Null for the others.
    std::vector<QChar> plainTexts;
};

struct RewrittenStatement {
    bool ok = false;
    QString sql;
    QString error; // Spanish, names the statement
    std::vector<StatementCore> cores;
    // With a column resolver: after its own result columns each SELECT gives `hiddenColumns` more,
    // one for each result column whose value is computed with a source cell as a number (see
    // rewriteSourceStatement), and one for each that is an expression of a column holding error
    // cells; noNumber[c] and errorCells[c] are the places of result column c's among them, -1 for
    // none.
    int hiddenColumns = 0;
    std::vector<int> noNumber;
    std::vector<int> errorCells;
    // And, for a result column made of a UNION in FROM whose SELECTs read other marks, the place of
    // the one that gives each row's mark; -1 for none.
    std::vector<int> rowMarks;
    // With a row-number query, for a statement that reads one table row for row (one SELECT with no
    // DISTINCT, groups or aggregates, whose FROM is that table, or a SELECT in FROM that reads it
    // so and that the one around it does not take "*" of): the place among the hidden columns of
    // the one that gives each row's number in that table, and the table. -1 for any other
    // statement, whose rows no one row of a table stands behind.
    int rowNumber = -1;
    QString rowTable;
};

// With a column resolver the statement computes with the numbers its cells mean. Each part of an
// expression is of a kind: a column's cells, or a text that keeps them (Trim, CStr, UCase, "&" of
// columns of one mark), read in that column's decimal mark; a text the statement rewrote (Replace,
// Mid, Left, Right, a join of columns of other marks), which Val reads with "." as its decimal
// mark and arithmetic, CDbl and the other conversions with the mark the text shows for sure, else
// the usual one of its source, as the text driver's users wrote them; or a number. Where a number
// is wanted (arithmetic, numeric functions, Sum, Avg) a part is that number (corvina_number); a
// cell that holds none is Null there, and where its value reaches a result column (through
// functions, subqueries in FROM, aggregates and UNIONs) the hidden column of that result column
// gives its text (corvina_no_number), so that the row is rejected with it rather than read as 0.
// Every comparison (=, <>, <, >, <=, >=, BETWEEN, IN) compares numbers where either side is a
// number, or is a column whose cells are all numbers or an expression of one (and the other is no
// text that holds none): a side that holds no number is Null there, never ranked as text; BETWEEN
// compares each bound as >= and <= would. A condition that compares a cell with no number as a
// number cannot be decided: where it chooses a value (IIf, CASE) the hidden column of that value's
// result column gives the cell's text, and a HAVING, or a WHERE in a SELECT in FROM, keeps the
// group or row it cannot decide with that text in the hidden columns of the statement's result
// columns (those computed with numbers, else those of amounts, else all), so that it is rejected.
// Min and Max of a column whose cells are mostly numbers take the cell whose number is the least
// or the greatest, as it is written ("007"); of a group of cells that hold none, the least or
// greatest text ("A-1"); a group of both is rejected.
// ORDER BY sorts by number only a column every one of whose cells is a number (or an expression of
// numbers), or one its WHERE keeps only numbers of; another sorts as text. No limit leaves a cell unchecked:
// past one of the source database's the statement is refused, naming it. A column of a UNION in FROM whose
// SELECTs read other marks is read with each row's own. Text functions, "&" and CStr see a number as its text
// in its column's mark (corvina_text); elsewhere a column the text driver typed as numbers is seen typed
// (corvina_typed). A result column that is just a column stays one, so that its cells are read as
// the source gives them. A column that holds error cells is seen with each error as its text
// wherever it is not just a result column (corvina_cell), and the hidden column of a result column
// made of it gives its errors (corvina_error): a value made of an error that shows its text is
// that error, never the text.
RewrittenStatement rewriteSourceStatement(const QString& statement, const TableResolver& resolveTable,
                                          const ColumnResolver& resolveColumn = {},
                                          const NumberColumnQuery& holdsNumbers = {},
                                          const RowNumberQuery& rowNumbers = {});

// The Spanish message for a statement that cannot run on the source.
QString sourceStatementError(const QString& statement, const QString& reason);
// The same for the source database's refusal to prepare or run the statement; a field the source
// does not have is named ("El campo RUBRO no existe en el origen"), and so is what passes one of
// its limits (its nesting, its columns, ...).
QString preparedStatementError(const QString& statement, const QString& sqliteMessage);

} // namespace corvina::sources
