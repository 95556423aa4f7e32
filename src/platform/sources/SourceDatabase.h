#pragma once
// A list's source as SQL: the file is loaded into an in-memory SQLite database, one table per
// sheet, file or referenced cell range, named as the original drivers named them ("Hoja1$",
// "[Hoja1$A1:G100]", "lista.csv", a dBase file's base name), with HDR=Yes header names or else
// F1, F2, ... Tables are loaded when a statement first names them. The list's statement is
// rewritten for SQLite (SourceStatementRewriter). A supplier's SQLite file is queried in place,
// read-only.

#include "platform/sources/SourceTypes.h"

#include <QStringList>
#include <map>
#include <memory>

struct sqlite3;

namespace corvina::sources {

// Odbc: an ODBC data source named by the connection string (DSN=, DRIVER=, MSDASQL), not a file.
enum class SourceKind { Unknown, Excel97, ExcelXml, Text, DBase, Access, SQLite, Odbc };

// The kind of a source file by its extension, without regard to case.
SourceKind sourceKindOfPath(const QString& path);

struct SourceResult {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
};

class SourceDatabase {
public:
    SourceDatabase();
    ~SourceDatabase();
    SourceDatabase(const SourceDatabase&) = delete;
    SourceDatabase& operator=(const SourceDatabase&) = delete;

    // Opens a source file (or, for text and dBase sources, a file or its folder). `header`: the
    // first row holds the column names (HDR=Yes). `folderKind` (Text or DBase): the kind of a
    // folder's tables, as its connection string names them; without it a folder that holds a .dbf
    // is a dBase folder.
    bool openFile(const QString& path, bool header = true, SourceKind folderKind = SourceKind::Unknown);
    // Opens the source that a stored connection string names (the Jet, ACE, Excel, Text,
    // FoxPro and SQLite forms the list editor writes); any other string (a DSN, an ODBC driver,
    // MSDASQL) is opened through ODBC, and its statements run there as written.
    bool openConnectionString(const QString& connectionString);
    void close();
    bool isOpen() const;

    SourceKind kind() const;
    // The tables as the driver's schema listed them: "Hoja1$", "'Lista 1$'", "lista#csv", ...
    QStringList tables() const;

    // Runs the list's statement; on failure `result` is left empty and lastError() says why.
    bool query(const QString& statement, SourceResult* result);
    // The same, handing each row to `row` (returning false stops); columns first.
    bool forEachRow(const QString& statement, const std::function<void(const QStringList& columns)>& columns,
                    const std::function<bool(const std::vector<QVariant>& row)>& row);

    // In forEachRow's callbacks (and until the next statement runs): the decimal mark that each
    // column's text cells of the current row are read with. Each column of a source table has one
    // (ado::decimal::ColumnDecimalMark): its file's schema.ini's, else the other one than the
    // source's usual one where its cells that show it are at least as many as those it would
    // change, else the usual one (a text file's separator convention, else the regional
    // settings'). A column of the statement takes the mark of the table column it comes from, or
    // that an expression of it keeps the text of; a text the statement rewrote out of cells
    // ("Replace([PRECIO], ',', '.')") the mark it shows for sure, else its source's usual one, row
    // by row; the SELECTs of a UNION over files of other marks each keep theirs.
    const std::vector<QChar>& rowDecimalMarks() const;
    // The same columns: why one reads with a mark other than its source's usual one (naming the
    // column, the mark and the cells that decide it); empty for the others.
    const std::vector<QString>& rowMarkNotes() const;
    // In forEachRow's row callback: the text the file wrote for the current row's cell of a text
    // file's column that its text driver typed as numbers, given as that number ("007" for 7,
    // "10,10" for 10.1); a null text for the other cells. A whole number of more digits than a
    // double holds exactly stays the text, and has none.
    QString rowWrittenText(int column) const;
    // In forEachRow's row callback: the number the current row has in its file as the file is opened
    // to be read (a sheet's row, its header's counted; a text file's record, as a spreadsheet
    // numbers them; a dBase table's record number), where the statement reads one table row for row
    // (see RewrittenStatement::rowNumber); 0 where no one row of a file stands behind it (groups,
    // aggregates, unions, joins, distinct rows) or its table shows no row numbers (a database's).
    std::int64_t rowInFile() const;

    // What the readers of the tables loaded so far had to say besides their rows: records that
    // are no rows, records a table promised and does not hold, settings not understood.
    const std::vector<SourceNote>& notes() const;

    QString lastError() const;
    void setProgress(ProgressSink progress);
    void setLimits(const ReadLimits& limits);

    // The SQLite text that a statement runs as (for messages and tests).
    bool rewrite(const QString& statement, QString* sql);

private:
    bool openOdbc(const QString& connectionString);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvina::sources
