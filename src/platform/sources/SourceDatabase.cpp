#include "platform/sources/SourceDatabase.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/DecimalText.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/koranet/Regional.h"
#include "platform/sources/DbfReader.h"
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/MdbReader.h"
#include "platform/sources/OdbcSource.h"
#include "platform/sources/SourceFunctions.h"
#include "platform/sources/SourceStatementRewriter.h"
#include "platform/sources/SourceText.h"
#include "platform/sources/SqliteSourceReader.h"
#include "platform/sources/XlsReader.h"
#include "platform/sources/XlsxReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <string>

namespace corvina::sources {

namespace {

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

bool exec(sqlite3* db, const QString& sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

QString headerText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return numberText(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

struct CellRange {
    int firstColumn = 0, firstRow = 1, lastColumn = 0, lastRow = 1;
};

// The number each row of a loaded table has in its file (SheetSource::fileRow). A table's row
// (its rowid) is the reader's row `firstDataRow + rowid - 1`, and a reader's row is that many rows
// further on in the file as the last offset from a reader's row at or before it says (a text
// file's blank records and a dBase table's deleted ones are no rows of the table).
struct RowsInFile {
    bool known = true;
    int firstDataRow = 0;
    std::map<int, int> offsets;

    std::int64_t ofRowid(std::int64_t rowid) const
    {
        const std::int64_t row = firstDataRow + rowid - 1;
        const auto after = offsets.upper_bound(int(std::min<std::int64_t>(row, INT_MAX)));
        return row + (after == offsets.begin() ? 0 : std::prev(after)->second);
    }
};

// How a column of a source table reads its text cells: the decimal mark of its amounts, why that
// is not the source's usual one (empty when it is), and the mark its cells are typed in when the
// text driver typed the column as numbers (null when it did not: a column has one reading, so it
// is the mark of its amounts); whether it holds error cells; and, once a statement asks, whether
// it holds numbers (see NumberColumnQuery).
struct ColumnReading {
    QChar mark;
    QString note;
    QChar typedMark;
    bool errors = false;
    std::optional<ColumnNumbers> numbers;
};

// Why a column reads its amounts with the mark other than its source's usual one.
QString unusualMarkNote(const QString& table, const QString& column,
                        const ado::decimal::ColumnDecimalMark& cells, QChar mark, QChar usual)
{
    const std::int64_t showing = cells.showing(mark);
    const std::int64_t changed = cells.changedBy(mark);
    QString note =
        QStringLiteral("La columna %1 de %2 se lee con \"%3\" como separador decimal y no con \"%4\", "
                       "el habitual del origen: %5 de sus celdas solo %6 asi (como \"%7\")")
            .arg(column, table, QString(mark), QString(usual), QString::number(showing),
                 showing == 1 ? QStringLiteral("es importe") : QStringLiteral("son importes"),
                 cells.firstShowing(mark));
    if (changed == 0)
        return note + QStringLiteral(" y ninguna cambia de valor con ese separador.");
    return note +
           (showing == 1 ? QStringLiteral(" y no es menos que ")
                         : QStringLiteral(" y son al menos tantas como ")) +
           (changed == 1 ? QStringLiteral("la 1 que cambia")
                         : QStringLiteral("las %1 que cambian").arg(changed)) +
           QStringLiteral(" de valor con ese separador (como \"%1\").").arg(cells.firstChangedBy(mark));
}

// Writes rows of one sheet into one table. The table is created with its final columns, named
// and placed, when the first data row arrives (or at the end, when there is none): by then the
// header row and the used width are known. A later row that reaches past them rebuilds the
// table once with room to spare, and the end trims it to the used columns; a sheet keeps its
// width from the first rows, so this is rare. Columns are counted by their place in the sheet.
class TableLoader {
public:
    // The kind stageCell() tells of an error cell.
    static constexpr int kErrorCells = 32;

    // `usualMark`: the decimal mark of the source's text cells where their column shows none (the
    // text file's, or the regional settings'); `markDeclared`: the file's schema.ini names it.
    TableLoader(sqlite3* db, QString table, bool header, std::optional<CellRange> range, bool text,
                QChar usualMark, bool markDeclared, std::int64_t maxCells, std::int64_t sourceCellsBefore = 0,
                std::int64_t maxSourceCells = std::numeric_limits<std::int64_t>::max())
        : m_db(db), m_table(std::move(table)), m_header(header), m_range(range), m_text(text),
          m_usualMark(usualMark), m_markDeclared(markDeclared),
          m_maxCells(std::max<std::int64_t>(1, maxCells)), m_sourceCellsBefore(sourceCellsBefore),
          m_maxSourceCells(maxSourceCells),
          m_maxColumns(std::max(1, sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1)))
    {
        if (m_range) {
            m_minColumn = m_range->firstColumn;
            m_extent = m_range->lastColumn + 1;
        }
    }

    QString error;

    // The cells the loaded table spans (empty ones included).
    std::int64_t cells() const { return m_rows * std::max(0, m_tableEnd - m_tableBase); }

    // How each column of the loaded table reads its text cells, by name.
    std::map<QString, ColumnReading> readings() const
    {
        std::map<QString, ColumnReading> readings;
        for (int c = m_tableBase; c < m_tableEnd; ++c) {
            const QString& name = m_names[size_t(c - m_tableBase)];
            ColumnReading& r = readings[name];
            r.mark = m_usualMark;
            if (!m_markDeclared && c < static_cast<int>(m_marks.size())) {
                r.mark = m_marks[size_t(c)].mark(m_usualMark);
                if (r.mark != m_usualMark)
                    r.note = unusualMarkNote(m_table, name, m_marks[size_t(c)], r.mark, m_usualMark);
            }
            // (A column typed because every cell is a number in the usual form shows no other mark;
            // one its schema.ini declares a number is typed in the mark its cells show.)
            if (c < static_cast<int>(m_typed.size()) && m_typed[size_t(c)])
                r.typedMark = r.mark;
            r.errors = c < static_cast<int>(m_kinds.size()) && (m_kinds[size_t(c)] & kErrorCells);
        }
        return readings;
    }

    // Each row's number in its file, where its reader tells one (see RowsInFile).
    std::function<int(int rowNumber)> fileRowOf;
    RowsInFile rowsInFile() const
    {
        RowsInFile rows = m_rowsInFile;
        rows.firstDataRow = m_firstDataRow;
        return rows;
    }

    // Cells are QVariants, or views of a text source's text (an empty view is an empty cell).
    template <typename Cell> bool addRow(int rowNumber, const std::vector<Cell>& cells)
    {
        if (m_range && (rowNumber < m_range->firstRow || rowNumber > m_range->lastRow))
            return true;
        const int from = m_range ? m_range->firstColumn : 0;
        const int to = m_range ? m_range->lastColumn + 1 : static_cast<int>(cells.size());
        bool any = false;
        for (int c = from; c < std::min<int>(to, cells.size()) && !any; ++c)
            any = !cellIsNull(cells[c]);
        const bool headerRow = m_header && !m_headerSeen && (m_range ? rowNumber == m_range->firstRow : any);
        if (m_header && !m_headerSeen && m_range && rowNumber > m_range->firstRow)
            m_headerSeen = true; // the range's first row was empty: F1, F2, ...
        // (An empty row the table holds between data rows is numbered by the offset it comes with.)
        if (!headerRow && fileRowOf && m_rowsInFile.known) {
            const int fileRow = fileRowOf(rowNumber);
            if (fileRow <= 0)
                m_rowsInFile.known = false;
            else if (fileRow - rowNumber != m_fileRowOffset)
                m_rowsInFile.offsets[rowNumber] = m_fileRowOffset = fileRow - rowNumber;
        }
        if (!any && !headerRow)
            return true;
        int minColumn = m_minColumn;
        for (int c = from; c < std::min({to, static_cast<int>(cells.size()), minColumn}); ++c) {
            if (!cellIsNull(cells[c])) {
                minColumn = c;
                break;
            }
        }
        const int extent = std::max(m_extent, to);
        if (minColumn != INT_MAX && extent - minColumn > m_maxColumns) {
            error = QStringLiteral("la hoja usa %1 columnas y el origen admite como maximo %2")
                        .arg(extent - minColumn)
                        .arg(m_maxColumns);
            return false;
        }
        m_minColumn = minColumn;
        m_extent = extent;
        if (headerRow) {
            m_headerSeen = true;
            m_headerRow = rowNumber;
            keepHeader(cells);
            m_lastRow = rowNumber;
            return true;
        }
        // A row a workbook writes after rows of higher numbers goes to its place.
        if (m_lastRow >= 0 && rowNumber <= m_lastRow)
            return placeRow(rowNumber, cells, from);
        // Empty rows between data rows are rows of the table; those after the last are not.
        const int firstDataRow = m_lastRow >= 0 ? m_lastRow + 1 : (m_range ? m_range->firstRow : rowNumber);
        const std::int64_t rows = m_rows + (rowNumber - firstDataRow) + 1;
        if (!withinBudget(rows) || !fit(rows))
            return false;
        if (m_rows == 0)
            m_firstDataRow = firstDataRow;
        if (rowNumber - firstDataRow > 16) {
            if (!insertEmptyRows(rowNumber - firstDataRow))
                return false;
        } else {
            for (int gap = firstDataRow; gap < rowNumber; ++gap) {
                if (!insert(std::vector<Cell>{}, from))
                    return false;
            }
        }
        m_lastRow = rowNumber;
        return insert(cells, from);
    }

    // Whether a table of `rows` rows over the columns used so far stays within the budgets of the
    // table and of the source.
    bool withinBudget(std::int64_t rows)
    {
        if (rows * (m_extent - m_minColumn) > m_maxCells) {
            error =
                QStringLiteral("la hoja abarca %1 filas por %2 columnas, mas de las %3 celdas que se pueden "
                               "cargar")
                    .arg(rows)
                    .arg(m_extent - m_minColumn)
                    .arg(m_maxCells);
            return false;
        }
        if (m_sourceCellsBefore + rows * (m_extent - m_minColumn) > m_maxSourceCells) {
            error =
                QStringLiteral("la hoja abarca %1 filas por %2 columnas y, con las %3 celdas de las hojas "
                               "ya cargadas del origen, supera las %4 celdas que se pueden cargar entre "
                               "todas")
                    .arg(rows)
                    .arg(m_extent - m_minColumn)
                    .arg(m_sourceCellsBefore)
                    .arg(m_maxSourceCells);
            return false;
        }
        return true;
    }

    // A row that comes after rows of higher numbers: the table's row of its number (an empty row
    // between data rows, made room for at the table's start when it comes before them all) takes
    // its cells. Rowids count the table's rows from its first data row.
    template <typename Cell> bool placeRow(int rowNumber, const std::vector<Cell>& cells, int from)
    {
        if (m_headerRow >= 0 && rowNumber <= m_headerRow) {
            error =
                QStringLiteral("la fila %1 esta escrita en el libro despues de su fila %2 de titulos; abra y "
                               "guarde el libro con Excel o LibreOffice")
                    .arg(rowNumber)
                    .arg(m_headerRow);
            return false;
        }
        const std::int64_t before = rowNumber < m_firstDataRow ? m_firstDataRow - rowNumber : 0;
        if (!withinBudget(m_rows + before) || !fit(m_rows + before) || !flush())
            return false;
        const QString table = quoteIdentifier(m_table);
        if (before > 0) {
            if (!exec(m_db, QStringLiteral("UPDATE %1 SET rowid = -rowid").arg(table), &error) ||
                !exec(m_db, QStringLiteral("UPDATE %1 SET rowid = %2 - rowid").arg(table).arg(before),
                      &error) ||
                !exec(
                    m_db,
                    QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < "
                                   "%1) INSERT INTO %2 (rowid, %3) SELECT k, NULL FROM n")
                        .arg(before)
                        .arg(table, quoteIdentifier(m_names.front())),
                    &error))
                return false;
            m_rows += before;
            m_firstDataRow = rowNumber;
        }
        if (m_kinds.size() < size_t(m_tableEnd)) {
            m_kinds.resize(size_t(m_tableEnd), 0);
            m_allNumeric.resize(size_t(m_tableEnd), true);
        }
        std::vector<PendingCell> staged;
        QStringList sets;
        for (int c = std::max(from, m_tableBase); c < std::min<int>(m_tableEnd, cells.size()); ++c) {
            if (cellIsNull(cells[c]))
                continue;
            staged.emplace_back();
            m_kinds[c] |= stageCell(staged.back(), c, cells[c]);
            sets << quoteIdentifier(m_names[size_t(c - m_tableBase)]) + QStringLiteral(" = ?");
        }
        if (sets.isEmpty())
            return true;
        const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3")
                                   .arg(table, sets.join(u','))
                                   .arg(rowNumber - m_firstDataRow + 1)
                                   .toUtf8();
        Statement update;
        bool ok = sqlite3_prepare_v2(m_db, sql.constData(), -1, &update.stmt, nullptr) == SQLITE_OK;
        for (size_t k = 0; ok && k < staged.size(); ++k)
            bindPending(update.stmt, static_cast<int>(k) + 1, staged[k], m_batchText.data());
        ok = ok && sqlite3_step(update.stmt) == SQLITE_DONE;
        m_batchText.clear();
        if (!ok)
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return ok;
    }

    bool finish()
    {
        if (!flush() || !exec(m_db, QStringLiteral("COMMIT"), &error))
            return false;
        m_inTransaction = false;
        finalizeInserts();
        if (m_minColumn == INT_MAX)
            m_minColumn = 0;
        m_extent = std::max(m_extent, m_minColumn + 1);
        if (!m_created) {
            if (!create(m_table, m_minColumn, m_extent))
                return false;
            m_tableBase = m_minColumn;
            m_tableEnd = m_extent;
        } else if (m_tableBase != m_minColumn || m_tableEnd != m_extent) {
            if (!relayout(m_minColumn, m_extent))
                return false;
        }
        // A text file's columns whose every cell is a number are typed as numbers, as its text
        // driver typed them; so are the cells that are numbers of a column its schema.ini declares
        // a number (its other cells keep their text), and none of one it declares text. The table
        // keeps the text the file wrote: the cells are typed as a statement reads them (see
        // readings()), and a code typed as a number still has its written form at hand. A
        // workbook's column that mixes numbers and texts keeps each cell as it is.
        m_typed.assign(size_t(std::max(0, m_tableEnd)), false);
        for (int c = m_tableBase; m_text && c < m_tableEnd; ++c) {
            const int kinds = c < static_cast<int>(m_kinds.size()) ? m_kinds[c] : 0;
            const DeclaredColumn::Type declared = c < static_cast<int>(m_declared.size())
                                                      ? m_declared[size_t(c)].type
                                                      : DeclaredColumn::Type::ByCells;
            const bool allNumbers = c < static_cast<int>(m_allNumeric.size()) && m_allNumeric[c];
            m_typed[size_t(c)] = kinds && declared != DeclaredColumn::Type::Text &&
                                 (allNumbers || declared == DeclaredColumn::Type::Number);
        }
        return true;
    }

    ~TableLoader()
    {
        finalizeInserts();
        if (m_inTransaction)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    bool begin()
    {
        if (m_range && m_extent - m_minColumn > m_maxColumns) {
            error = QStringLiteral("el rango tiene %1 columnas y el origen admite como maximo %2")
                        .arg(m_extent - m_minColumn)
                        .arg(m_maxColumns);
            return false;
        }
        if (!exec(m_db, QStringLiteral("BEGIN"), &error))
            return false;
        m_inTransaction = true;
        return true;
    }

private:
    // The names of the columns from `base` to `end`: the header's, else F1, F2, ... by place.
    QStringList columnNames(int base, int end) const
    {
        QStringList names;
        for (int c = base; c < end; ++c) {
            QString name;
            if (c < static_cast<int>(m_declared.size()) && !m_declared[size_t(c)].name.trimmed().isEmpty())
                name = m_declared[size_t(c)].name.trimmed().replace(u'.', u'#').left(64);
            else if (m_header && c < static_cast<int>(m_headerCells.size()) && !m_headerCells[c].isNull())
                name = headerText(m_headerCells[c]).trimmed().replace(u'.', u'#').left(64);
            if (name.isEmpty() || names.contains(name, Qt::CaseInsensitive))
                name = QStringLiteral("F%1").arg(c - base + 1);
            names << name;
        }
        return names;
    }

    bool create(const QString& table, int base, int end)
    {
        const QStringList names = columnNames(base, end);
        QStringList columns;
        for (const QString& n : names)
            columns << quoteIdentifier(n) + QStringLiteral(" COLLATE SQLSERVER_CI");
        if (!exec(m_db,
                  QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), columns.join(u',')),
                  &error))
            return false;
        m_names = std::vector<QString>(names.begin(), names.end());
        m_created = true;
        return true;
    }

    // Makes the table span the columns the rows so far use, `rows` rows long.
    bool fit(std::int64_t rows)
    {
        const int base = m_range ? m_range->firstColumn : m_minColumn;
        const int end = m_extent;
        if (!m_created) {
            if (!create(m_table, base, end))
                return false;
            m_tableBase = base;
            m_tableEnd = end;
            m_width = end - base;
            return true;
        }
        if (base >= m_tableBase && end <= m_tableEnd)
            return true;
        // Room for as many columns again on the side that grew, within the limits: a sheet that
        // widens a column at a time rebuilds its table a few times, not once a column.
        int newBase = std::min(base, m_tableBase);
        int newEnd = std::max(end, m_tableEnd);
        const int width = m_tableEnd - m_tableBase;
        const auto spare =
            std::min<std::int64_t>({std::int64_t(width), std::int64_t(m_maxColumns) - (newEnd - newBase),
                                    m_maxCells / std::max<std::int64_t>(1, rows) - (newEnd - newBase)});
        if (spare > 0) {
            if (base < m_tableBase)
                newBase = static_cast<int>(std::max<std::int64_t>(0, newBase - spare));
            else
                newEnd += static_cast<int>(spare);
        }
        return relayout(newBase, newEnd);
    }

    // Empty rows in one statement, after the rows waiting in the batch: binding every empty cell
    // of a wide table row by row cost more than the rows themselves.
    bool insertEmptyRows(std::int64_t count)
    {
        if (!flush())
            return false;
        const QString sql =
            QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < "
                           "%1) INSERT INTO %2 (%3) SELECT NULL FROM n")
                .arg(count)
                .arg(quoteIdentifier(m_table), quoteIdentifier(m_names.front()));
        if (!exec(m_db, sql, &error))
            return false;
        m_rows += count;
        return true;
    }

    // Rebuilds the table over the columns from `base` to `end`, keeping its rows in order.
    bool relayout(int base, int end)
    {
        if (!flush())
            return false;
        finalizeInserts();
        const QString scratch = QStringLiteral("\x01") + m_table;
        const std::vector<QString> old = m_names;
        if (!create(scratch, base, end))
            return false;
        QStringList values;
        for (int c = base; c < end; ++c)
            values << (c >= m_tableBase && c < m_tableEnd ? quoteIdentifier(old[c - m_tableBase])
                                                          : QStringLiteral("NULL"));
        const QString table = quoteIdentifier(m_table);
        if (!exec(m_db,
                  QStringLiteral("INSERT INTO %1 SELECT %2 FROM %3 ORDER BY rowid")
                      .arg(quoteIdentifier(scratch), values.join(u','), table),
                  &error) ||
            !exec(m_db, QStringLiteral("DROP TABLE %1").arg(table), &error) ||
            !exec(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdentifier(scratch), table),
                  &error))
            return false;
        m_tableBase = base;
        m_tableEnd = end;
        m_width = end - base;
        return true;
    }

    static bool cellIsNull(const QVariant& v) { return v.isNull(); }
    static bool cellIsNull(QByteArrayView v) { return v.isEmpty(); }

    void keepHeader(const std::vector<QVariant>& cells) { m_headerCells = cells; }
    void keepHeader(const std::vector<QByteArrayView>& cells)
    {
        m_headerCells.assign(cells.size(), QVariant());
        for (size_t c = 0; c < cells.size(); ++c) {
            if (!cells[c].isEmpty())
                m_headerCells[c] = QString::fromUtf8(cells[c]);
        }
    }

    // A cell waiting in the batch: its value, or its UTF-8 text in m_batchText.
    struct PendingCell {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        qsizetype offset = 0;
        qsizetype size = 0;
    };

    void finalizeInserts()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_insertBatch);
        m_insert = nullptr;
        m_insertBatch = nullptr;
    }

    bool prepareInsert(int rows, sqlite3_stmt** statement)
    {
        QString values = QStringLiteral("(?") + QStringLiteral(",?").repeated(m_width - 1) + u')';
        QStringList all;
        for (int r = 0; r < rows; ++r)
            all << values;
        const QByteArray sql =
            QStringLiteral("INSERT INTO %1 VALUES %2").arg(quoteIdentifier(m_table), all.join(u',')).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, statement, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        return true;
    }

    // Rows are staged and written several to a statement: one step per row costs more than the
    // row itself.
    template <typename Cell> bool insert(const std::vector<Cell>& cells, int from)
    {
        if (!m_insert) {
            const int variables = sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
            m_batchSize = std::clamp(variables / std::max(1, m_width), 1, 16);
            if (!prepareInsert(1, &m_insert) ||
                (m_batchSize > 1 && !prepareInsert(m_batchSize, &m_insertBatch)))
                return false;
            if (m_kinds.size() < size_t(m_tableEnd)) {
                m_kinds.resize(size_t(m_tableEnd), 0);
                m_allNumeric.resize(size_t(m_tableEnd), true);
            }
        }
        const size_t first = size_t(m_batchRows) * size_t(m_width);
        if (m_batch.size() < first + size_t(m_width))
            m_batch.resize(first + size_t(m_width));
        PendingCell* row = m_batch.data() + first;
        for (int c = 0; c < m_width; ++c)
            row[c].type = SQLITE_NULL;
        // (The table spans every cell that is not empty; empty ones may lie outside it.)
        for (int c = std::max(from, m_tableBase); c < std::min<int>(m_tableEnd, cells.size()); ++c) {
            if (!cellIsNull(cells[c]))
                m_kinds[c] |= stageCell(row[c - m_tableBase], c, cells[c]);
        }
        ++m_rows;
        if (++m_batchRows == m_batchSize)
            return flush();
        return true;
    }

    // Writes the staged rows: a full batch with one statement, a partial one row by row.
    bool flush()
    {
        if (m_batchRows == 0)
            return true;
        const bool whole = m_batchRows == m_batchSize && m_insertBatch;
        sqlite3_stmt* statement = whole ? m_insertBatch : m_insert;
        const int rowsPerStep = whole ? m_batchSize : 1;
        const char* text = m_batchText.data();
        for (int r = 0; r < m_batchRows; r += rowsPerStep) {
            for (int k = 0; k < rowsPerStep * m_width; ++k)
                bindPending(statement, k + 1, m_batch[size_t(r) * size_t(m_width) + size_t(k)], text);
            const int rc = sqlite3_step(statement);
            sqlite3_reset(statement);
            if (rc != SQLITE_DONE) {
                error = QString::fromUtf8(sqlite3_errmsg(m_db));
                return false;
            }
        }
        m_batchRows = 0;
        m_batchText.clear();
        return true;
    }

    // A staged cell as the statement's parameter `k` (its text in `text`).
    static void bindPending(sqlite3_stmt* statement, int k, const PendingCell& cell, const char* text)
    {
        switch (cell.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(statement, k, cell.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(statement, k, cell.real);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(statement, k, text + cell.offset, static_cast<int>(cell.size), SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            if (cell.size == 0)
                sqlite3_bind_zeroblob(statement, k, 0);
            else
                sqlite3_bind_blob(statement, k, text + cell.offset, static_cast<int>(cell.size),
                                  SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(statement, k);
        }
    }

    // Stages one cell and tells its kind: 1 number, 2 text, 4 date, 8 yes/no, 16 a formula without
    // its value, kErrorCells an error.
    int stageCell(PendingCell& cell, int c, const QVariant& v)
    {
        if (isFormulaWithoutValue(v)) {
            // An empty blob: no other cell of a loaded source is one (forEachRow gives it back).
            cell.type = SQLITE_BLOB;
            cell.size = 0;
            return 16;
        }
        if (const QString error = errorCellText(v); !error.isEmpty()) {
            // A blob of its text: no other cell of a loaded source is one.
            stageText(cell, error);
            cell.type = SQLITE_BLOB;
            return kErrorCells;
        }
        switch (v.typeId()) {
        case QMetaType::LongLong:
            cell.type = SQLITE_INTEGER;
            cell.integer = v.toLongLong();
            return 1;
        case QMetaType::Double:
            cell.type = SQLITE_FLOAT;
            cell.real = v.toDouble();
            return 1;
        case QMetaType::Bool:
            cell.type = SQLITE_INTEGER;
            cell.integer = v.toBool() ? 1 : 0;
            return 8;
        case QMetaType::QDate:
            stageText(cell, v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
            return 4;
        case QMetaType::QDateTime:
            stageText(cell, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            return 4;
        default: {
            const QString text = v.toString();
            if (m_text)
                return stageCell(cell, c, QByteArrayView(text.toUtf8()));
            stageText(cell, text);
            noteMark(c, text);
            return 2;
        }
        }
    }

    // A text source's cell, as UTF-8.
    int stageCell(PendingCell& cell, int c, QByteArrayView s)
    {
        cell.type = SQLITE_TEXT;
        cell.offset = static_cast<qsizetype>(m_batchText.size());
        cell.size = s.size();
        m_batchText.insert(m_batchText.end(), s.begin(), s.end());
        if (m_allNumeric[c] && !parseTextNumber(s, m_usualMark == QLatin1Char(',')))
            m_allNumeric[c] = false;
        noteMark(c, s);
        return 2;
    }

    // What a text cell shows of its column's decimal mark.
    template <typename Text> void noteMark(int c, const Text& text)
    {
        if (m_markDeclared)
            return;
        if (m_marks.size() <= size_t(c))
            m_marks.resize(size_t(c) + 1);
        m_marks[size_t(c)].add(text);
    }

    // The text goes in as UTF-8 (the database's own conversion from UTF-16 would allocate for
    // every cell); plain ASCII is narrowed in place.
    void stageText(PendingCell& cell, QStringView s)
    {
        cell.type = SQLITE_TEXT;
        cell.offset = static_cast<qsizetype>(m_batchText.size());
        const qsizetype size = s.size();
        m_batchText.resize(m_batchText.size() + size_t(size));
        char* out = m_batchText.data() + cell.offset;
        const char16_t* in = s.utf16();
        qsizetype k = 0;
        while (k < size && in[k] < 0x80) {
            out[k] = static_cast<char>(in[k]);
            ++k;
        }
        if (k < size) {
            const QByteArray utf8 = s.toUtf8();
            m_batchText.resize(size_t(cell.offset));
            m_batchText.insert(m_batchText.end(), utf8.begin(), utf8.end());
        }
        cell.size = static_cast<qsizetype>(m_batchText.size()) - cell.offset;
    }

    sqlite3* m_db;
    QString m_table;
    bool m_header;
    std::optional<CellRange> m_range;
    bool m_text;
    QChar m_usualMark;
    bool m_markDeclared;
    std::vector<ado::decimal::ColumnDecimalMark> m_marks; // by the sheet's column
    bool m_inTransaction = false;
    bool m_headerSeen = false;
    int m_headerRow = -1;   // the sheet's row of the header
    int m_firstDataRow = 0; // the sheet's row of the table's first row (rowid 1)
    RowsInFile m_rowsInFile;
    int m_fileRowOffset = 0; // the last of m_rowsInFile.offsets
    std::int64_t m_maxCells;
    std::int64_t m_sourceCellsBefore; // cells of the source's tables loaded before this one
    std::int64_t m_maxSourceCells;
    int m_maxColumns;          // SQLite's limit of the columns of a table
    int m_minColumn = INT_MAX; // the first column that holds a cell
    int m_extent = 0;          // one past the last column of the widest row
    bool m_created = false;
    int m_tableBase = 0;     // the sheet's columns that the table holds: from here ...
    int m_tableEnd = 0;      // ... to here
    int m_width = 0;         // m_tableEnd - m_tableBase
    std::int64_t m_rows = 0; // rows inserted

    int m_lastRow = -1;
    sqlite3_stmt* m_insert = nullptr;      // one row
    sqlite3_stmt* m_insertBatch = nullptr; // m_batchSize rows
    int m_batchSize = 1;
    int m_batchRows = 0;
    std::vector<PendingCell> m_batch; // m_batchRows rows of m_width cells
    std::vector<char> m_batchText;
    std::vector<QVariant> m_headerCells;
    std::vector<int> m_kinds;
    std::vector<bool> m_allNumeric;
    std::vector<bool> m_typed; // by the sheet's column
    std::vector<QString> m_names;

public:
    // The columns a text file's schema.ini declares, by position.
    std::vector<DeclaredColumn> m_declared;
};

bool headerFromProperties(const QString& properties)
{
    for (const QString& part : properties.split(u';')) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String("HDR="), Qt::CaseInsensitive))
            return p.mid(4).trimmed().compare(QLatin1String("No"), Qt::CaseInsensitive) != 0;
    }
    return true;
}

} // namespace

SourceKind sourceKindOfPath(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xls"))
        return SourceKind::Excel97;
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm"))
        return SourceKind::ExcelXml;
    if (ext == QLatin1String("csv") || ext == QLatin1String("txt") || ext == QLatin1String("tab") ||
        ext == QLatin1String("asc"))
        return SourceKind::Text;
    if (ext == QLatin1String("dbf"))
        return SourceKind::DBase;
    if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb"))
        return SourceKind::Access;
    if (ext == QLatin1String("db") || ext == QLatin1String("sqlite") || ext == QLatin1String("sqlite3"))
        return SourceKind::SQLite;
    return SourceKind::Unknown;
}

struct SourceDatabase::Impl {
    SourceKind kind = SourceKind::Unknown;
    QString path;   // the workbook or database file
    QString folder; // text and dBase sources: the folder whose files are tables
    bool header = true;
    sqlite3* db = nullptr;
    std::unique_ptr<SqliteSourceReader> sqliteSource;
    std::unique_ptr<SheetSource> workbook; // Excel and Access: one reader for every sheet
    std::unique_ptr<OdbcSource> odbc;      // an ODBC data source: statements run there
    std::map<QString, QString> loaded;     // lower-cased table name -> table
    QString error;
    ProgressSink progress;
    ReadLimits limits;
    std::int64_t cellsLoaded = 0; // by the tables loaded so far, against limits.maxSourceCells
    bool inMemory = false;        // the tables are in memory, within limits.maxSourceMemoryBytes
    // How each column of each loaded table reads its text cells (a supplier's SQLite file's, once
    // a statement names them), and the usual marks of the tables loaded.
    std::map<QString, std::map<QString, ColumnReading>> columns;
    std::set<QChar> usualMarks;
    std::map<QString, QChar> tableUsualMarks;
    // The loaded tables whose every cell is a text (a text file's): none stores a number.
    std::set<QString> textTables;
    std::vector<SourceNote> notes; // of the tables loaded
    // The number each row of each loaded table has in its file.
    std::map<QString, RowsInFile> rowsInFile;
    // How the columns of the statement that runs read their cells, one form for each of its
    // SELECTs that read theirs otherwise (from sources of other marks); the current row's form,
    // and the texts the file wrote for its cells typed as numbers. A column of texts the statement
    // rewrote reads each with the mark it shows for sure, else with `plain`'s: a row's marks are
    // then a form of their own, made once for each way they come (a deque: the run keeps the marks
    // of the rows it reads ahead).
    struct Form {
        std::vector<QChar> marks;
        std::vector<QChar> typed;
        std::vector<QString> notes;
        std::vector<QChar> plain;
        std::vector<int> markColumns; // the statement's columns that give them row by row, -1 none
        bool operator==(const Form&) const = default;
    };
    std::deque<Form> forms;
    std::map<QString, const Form*> rowForms;
    const Form* rowForm = nullptr;
    // The statement being stepped, and which cells of its current row it typed as numbers.
    sqlite3_stmt* stepping = nullptr;
    std::vector<char> typedCells;
    // Its column of the rowid of the one table it reads row for row, and that table's numbers in
    // its file (-1 and null for a statement that reads none so).
    int rowNumberColumn = -1;
    const RowsInFile* rowNumbers = nullptr;

    void reset()
    {
        cellsLoaded = 0;
        inMemory = false;
        columns.clear();
        usualMarks.clear();
        notes.clear();
        rowsInFile.clear();
        rowNumberColumn = -1;
        rowNumbers = nullptr;
        forms.clear();
        rowForms.clear();
        rowForm = nullptr;
        stepping = nullptr;
        typedCells.clear();
        tableUsualMarks.clear();
        if (db && !sqliteSource)
            sqlite3_close_v2(db);
        db = nullptr;
        sqliteSource.reset();
        workbook.reset();
        odbc.reset();
        loaded.clear();
        kind = SourceKind::Unknown;
    }

    // `sourceBytes`: the size of the source file when known, for the room reserved up front. A
    // source larger than limits.memorySourceBytes is loaded into a temporary file instead, through
    // a cache of bounded size: its tables grow with the file, the memory the run takes does not.
    bool openMemory(qint64 sourceBytes = 0)
    {
        if (sourceBytes > limits.memorySourceBytes)
            return openScratchFile();
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = QStringLiteral("No se puede crear la base de datos en memoria para leer el origen.");
            return false;
        }
        // The tables live in one buffer reserved up front and backed by large pages: a load
        // writes tens of megabytes of fresh pages, and their page faults were the largest cost of
        // loading. Only what is written is taken from the system; past the reservation the buffer
        // grows. The loaded tables rarely take more than twice the file (a workbook's XML
        // shrinks); without the buffer the database stays a plain in-memory one.
        const sqlite3_int64 reserved = sourceBytes > 0
                                           ? std::clamp<sqlite3_int64>(sourceBytes * 8, 16 << 20, 256 << 20)
                                           : sqlite3_int64(64) << 20;
        if (auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(reserved))) {
            adviseLargeBuffer(buffer, reserved);
            // (The buffer is freed by SQLite, also when this fails.)
            if (sqlite3_deserialize(db, "main", buffer, 0, reserved,
                                    SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE) ==
                SQLITE_OK) {
                sqlite3_int64 limit = sqlite3_int64(64) << 30; // past any source the readers take
                sqlite3_file_control(db, "main", SQLITE_FCNTL_SIZE_LIMIT, &limit);
            }
        }
        // A scratch database: no rollback journal, large pages.
        sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY", nullptr,
                     nullptr, nullptr);
        // What every table of the source may take of memory together: past it an insert finds the
        // database full, and the load stops with the budget named (see loadSheet).
        sqlite3_stmt* pagina = nullptr;
        sqlite3_int64 pageBytes = 4096;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &pagina, nullptr) == SQLITE_OK &&
            sqlite3_step(pagina) == SQLITE_ROW)
            pageBytes = std::max<sqlite3_int64>(512, sqlite3_column_int64(pagina, 0));
        sqlite3_finalize(pagina);
        const QByteArray maxPages =
            QStringLiteral("PRAGMA max_page_count=%1")
                .arg(std::max<sqlite3_int64>(16, limits.maxSourceMemoryBytes / pageBytes))
                .toUtf8();
        sqlite3_exec(db, maxPages.constData(), nullptr, nullptr, nullptr);
        inMemory = true;
        registerLoaderFunctions();
        return true;
    }

    // A private temporary database (SQLite's own: the file is gone when it is closed, or if the
    // program dies), whose sorts also go to temporary files.
    bool openScratchFile()
    {
        if (sqlite3_open_v2("", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = QStringLiteral("No se puede crear la base de datos temporal para leer el origen.");
            return false;
        }
        const QByteArray pragmas =
            QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=FILE; "
                           "PRAGMA cache_size=-%1")
                .arg(std::max<std::int64_t>(1024, limits.scratchCacheBytes / 1024))
                .toUtf8();
        sqlite3_exec(db, pragmas.constData(), nullptr, nullptr, nullptr);
        registerLoaderFunctions();
        return true;
    }

    void registerLoaderFunctions()
    {
        refuseDoubleQuotedStrings(db);
        ado::registerSqlServerFunctions(db);
        registerSourceFunctions(db);
    }

    QStringList folderFiles(const QStringList& extensions) const
    {
        QStringList out;
        for (const QString& entry : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            if (extensions.contains(QFileInfo(entry).suffix().toLower()))
                out << entry;
        }
        return out;
    }

    bool loadSheet(SheetSource& source, int sheet, const QString& table, std::optional<CellRange> range,
                   bool withHeader)
    {
        source.setLimits(limits);
        // A false from the caller's progress stops the reader as a sink's false does: the load is
        // given up then, never kept with part of the rows.
        const auto stopped = std::make_shared<bool>(false);
        source.setProgress(
            progress ? ProgressSink([progress = progress, stopped](std::int64_t done, std::int64_t total) {
                *stopped = *stopped || !progress(done, total);
                return !*stopped;
            })
                     : ProgressSink());
        const QChar usual =
            source.usualDecimalMark().isNull() ? Regional::decimalSeparator() : source.usualDecimalMark();
        TableLoader loader(db, table, withHeader, range, source.cellsAreText(), usual,
                           source.decimalMarkDeclared(), limits.maxTableCells, cellsLoaded,
                           limits.maxSourceCells);
        loader.m_declared = source.declaredColumns();
        loader.fileRowOf = [&source](int row) { return source.fileRow(row); };
        if (!loader.begin()) {
            error = QStringLiteral("No se puede preparar la tabla %1: %2").arg(table, loader.error);
            return false;
        }
        QString readError;
        const bool ok =
            source.hasTextRows()
                ? source.readTextRows(
                      sheet,
                      [&](int row, const std::vector<QByteArrayView>& cells) {
                          return loader.addRow(row, cells);
                      },
                      &readError)
                : source.readSheet(
                      sheet,
                      [&](int row, const std::vector<QVariant>& cells) { return loader.addRow(row, cells); },
                      &readError);
        const auto fallaCarga = [&] {
            error = QStringLiteral("No se puede cargar la tabla %1: %2").arg(table, loader.error);
            if (inMemory && sqlite3_errcode(db) == SQLITE_FULL)
                error = QStringLiteral("No se puede cargar la tabla %1: con las hojas ya cargadas del origen "
                                       "supera los %2 MB de memoria que se pueden usar entre todas")
                            .arg(table)
                            .arg(limits.maxSourceMemoryBytes / (1024 * 1024));
            return false;
        };
        if (*stopped) {
            error = QStringLiteral("Se dejo de leer la tabla %1 a pedido del usuario.").arg(table);
            return false;
        }
        if (!loader.error.isEmpty())
            return fallaCarga();
        if (!ok) {
            error = readError;
            return false;
        }
        if (!loader.finish())
            return fallaCarga();
        cellsLoaded += loader.cells();
        notes.insert(notes.end(), source.notes().begin(), source.notes().end());
        columns[table] = loader.readings();
        rowsInFile[table] = loader.rowsInFile();
        usualMarks.insert(usual);
        tableUsualMarks[table] = usual;
        if (source.cellsAreText())
            textTables.insert(table);
        return true;
    }

    // The mark of a column that comes from no one column of a table (an expression): the usual
    // mark of the source's tables when they share one, else the regional settings'.
    QChar defaultMark() const
    {
        return usualMarks.size() == 1 ? *usualMarks.begin() : Regional::decimalSeparator();
    }

    // A column of a table by its name without regard to case: as it was loaded, or (a supplier's
    // SQLite file, read in place) from what its text cells show, read once.
    ColumnReading* columnReading(const QString& table, const QString& column)
    {
        const auto find =
            [&](std::map<QString, ColumnReading>& readings) -> std::pair<const QString, ColumnReading>* {
            if (const auto c = readings.find(column); c != readings.end())
                return &*c;
            for (auto& c : readings) {
                if (c.first.compare(column, Qt::CaseInsensitive) == 0)
                    return &c;
            }
            return nullptr;
        };
        if (const auto t = columns.find(table); t != columns.end()) {
            if (auto* c = find(t->second))
                return &c->second;
            if (!sqliteSource)
                return nullptr;
        }
        if (!sqliteSource)
            return nullptr;
        // The table's columns, once; each column's text cells when a statement first names it.
        std::map<QString, ColumnReading>& readings = columns[table];
        if (readings.empty()) {
            Statement info;
            const QByteArray name = table.toUtf8();
            if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &info.stmt, nullptr) ==
                    SQLITE_OK &&
                sqlite3_bind_text(info.stmt, 1, name.constData(), int(name.size()), SQLITE_STATIC) ==
                    SQLITE_OK) {
                while (sqlite3_step(info.stmt) == SQLITE_ROW)
                    readings[QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 0)))] = {};
            }
        }
        auto* c = find(readings);
        if (!c)
            return nullptr;
        if (c->second.mark.isNull()) {
            ado::decimal::ColumnDecimalMark shown;
            Statement st;
            const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 WHERE typeof(%1) = 'text'")
                                       .arg(quoteIdentifier(c->first), quoteIdentifier(table))
                                       .toUtf8();
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st.stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st.stmt) == SQLITE_ROW)
                    shown.add(QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)),
                                             sqlite3_column_bytes(st.stmt, 0)));
            }
            const QChar usual = Regional::decimalSeparator();
            c->second.mark = shown.mark(usual);
            if (c->second.mark != usual)
                c->second.note = unusualMarkNote(table, c->first, shown, c->second.mark, usual);
        }
        return &c->second;
    }

    // The usual decimal mark of a table's source (a supplier's SQLite file's: the regional one).
    QChar usualMarkOf(const QString& table) const
    {
        const auto it = tableUsualMarks.find(table);
        return it == tableUsualMarks.end() ? Regional::decimalSeparator() : it->second;
    }

    // A column as the rewriter sees it; with no column's name, the table's usual mark alone.
    std::optional<SourceColumn> sourceColumn(const QString& table, const QString& column)
    {
        if (column.isEmpty())
            return SourceColumn{table, QString(), QChar(), QChar(), false, usualMarkOf(table)};
        const ColumnReading* r = columnReading(table, column);
        if (!r)
            return std::nullopt;
        return SourceColumn{table, column, r->mark, r->typedMark, r->errors, usualMarkOf(table)};
    }

    // What a column holds (see NumberColumnQuery): its cells that are numbers or amounts in its
    // mark against those that are neither, empty ones aside. Counted once.
    ColumnNumbers numbersOf(const SourceColumn& source)
    {
        ColumnReading* r = columnReading(source.table, source.column);
        if (!r)
            return {};
        if (!r->typedMark.isNull())
            return {true, true};
        if (!r->numbers) {
            r->numbers = ColumnNumbers{};
            Statement st;
            const QString column = quoteIdentifier(source.column);
            // (A text file's cells are texts: none is counted as a number stored.)
            const QString stored =
                textTables.count(source.table)
                    ? QStringLiteral("0")
                    : QStringLiteral("count(CASE WHEN typeof(%1) IN ('integer','real') THEN 1 END)")
                          .arg(column);
            const QByteArray sql =
                QStringLiteral(
                    "SELECT count(*), count(corvina_number(%1,%3)), %4 FROM %2 WHERE %1 IS NOT NULL "
                    "AND (typeof(%1) <> 'text' OR trim(%1) <> '')")
                    .arg(column, quoteIdentifier(source.table),
                         r->mark.isNull() ? QStringLiteral("''") : QStringLiteral("'%1'").arg(r->mark),
                         stored)
                    .toUtf8();
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st.stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(st.stmt) == SQLITE_ROW) {
                const std::int64_t cells = sqlite3_column_int64(st.stmt, 0);
                const std::int64_t amounts = sqlite3_column_int64(st.stmt, 1);
                r->numbers = ColumnNumbers{cells > 0 && amounts == cells, 2 * amounts > cells,
                                           sqlite3_column_int64(st.stmt, 2) > 0};
            }
        }
        return *r->numbers;
    }

    // How the columns of a prepared statement read their cells: a column of a table as that
    // column (SQLite's column-origin information), an expression as the rewriter found it made
    // (its one source column, else its columns' one mark), else with the source's default mark.
    Form statementForm(sqlite3_stmt* statement, int columnCount, const StatementCore* core,
                       const std::vector<int>& rowMarks = {})
    {
        const std::vector<std::optional<SourceColumn>> none;
        const std::vector<std::optional<SourceColumn>>& sources = core ? core->columnSources : none;
        Form form;
        form.plain.assign(size_t(std::max(0, columnCount)), QChar());
        for (int c = 0; c < columnCount; ++c) {
            // (A column of a UNION in FROM whose SELECTs read other marks reads each row's, whatever
            // table SQLite says it comes from.)
            const bool perRow = size_t(c) < rowMarks.size() && rowMarks[size_t(c)] >= 0;
            const char* table = perRow ? nullptr : sqlite3_column_table_name(statement, c);
            const char* column = perRow ? nullptr : sqlite3_column_origin_name(statement, c);
            const ColumnReading* reading = nullptr;
            QChar mark = defaultMark();
            if (table && column) {
                reading = columnReading(QString::fromUtf8(table), QString::fromUtf8(column));
            } else if (size_t(c) < sources.size() && sources[size_t(c)]) {
                const SourceColumn& source = *sources[size_t(c)];
                reading = source.table.isEmpty() ? nullptr : columnReading(source.table, source.column);
                mark = source.mark;
            }
            form.marks.push_back(reading ? reading->mark : mark);
            form.notes.push_back(reading ? reading->note : QString());
            // (An expression gives its values as the statement computed them.)
            form.typed.push_back(reading && table && column ? reading->typedMark : QChar());
            if (!(table && column) && core && size_t(c) < core->plainTexts.size() &&
                !core->plainTexts[size_t(c)].isNull())
                form.plain[size_t(c)] = core->plainTexts[size_t(c)];
            if (perRow) {
                form.markColumns.resize(size_t(columnCount), -1);
                form.markColumns[size_t(c)] = columnCount + rowMarks[size_t(c)];
            }
        }
        if (std::all_of(form.plain.begin(), form.plain.end(), [](QChar m) { return m.isNull(); }))
            form.plain.clear();
        return form;
    }

    // The form of the row the statement stands on: its SELECT's, with the marks its texts the
    // statement rewrote show.
    const Form* formOfRow(const Form& form, std::size_t index, sqlite3_stmt* statement)
    {
        if (form.plain.empty() && form.markColumns.empty())
            return &form;
        const auto text = [&](int c) {
            return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                  sqlite3_column_bytes(statement, c));
        };
        std::vector<std::pair<std::size_t, QChar>> marks;
        QString key = QString::number(index) + u':';
        for (std::size_t c = 0; c < form.marks.size(); ++c) {
            QChar mark;
            if (c < form.plain.size() && !form.plain[c].isNull()) {
                if (sqlite3_column_type(statement, int(c)) == SQLITE_TEXT)
                    mark = ado::decimal::shownDecimalMark(text(int(c)));
                if (mark.isNull())
                    mark = form.plain[c];
            } else if (c < form.markColumns.size() && form.markColumns[c] >= 0) {
                const QByteArrayView given = text(form.markColumns[c]);
                mark = given.size() == 1 ? QChar(QLatin1Char(given.front())) : form.marks[c];
            } else {
                continue;
            }
            marks.emplace_back(c, mark);
            key += mark;
        }
        if (const auto it = rowForms.find(key); it != rowForms.end())
            return it->second;
        Form row = form;
        for (const auto& [c, mark] : marks)
            row.marks[c] = mark;
        row.plain.clear();
        row.markColumns.clear();
        forms.push_back(std::move(row));
        return rowForms.emplace(key, &forms.back()).first->second;
    }

    // The statement rewritten for the loaded source, its tables loaded.
    bool rewritten(const QString& statement, RewrittenStatement* r)
    {
        if (!db) {
            error = QStringLiteral("El origen no esta abierto.");
            return false;
        }
        *r = rewriteSourceStatement(
            statement,
            [&](const QString& name, QString* table, QString* why) { return resolve(name, table, why); },
            [&](const QString& table, const QString& column) { return sourceColumn(table, column); },
            [&](const SourceColumn& column) { return numbersOf(column); },
            [&](const QString& table) { return rowNumberName(table); });
        if (!r->ok) {
            error = r->error;
            return false;
        }
        return true;
    }

    // The name SQLite reads a loaded table's rowids by, where its rows have numbers in a file: the
    // first of SQLite's names for it that no column of the table takes.
    QString rowNumberName(const QString& table)
    {
        const auto rows = rowsInFile.find(table);
        if (rows == rowsInFile.end() || !rows->second.known)
            return QString();
        for (const char* name : {"rowid", "_rowid_", "oid"}) {
            if (!columnReading(table, QLatin1String(name)))
                return QLatin1String(name);
        }
        return QString();
    }

    // The table a statement names, loaded on first use.
    bool resolve(const QString& written, QString* table, QString* why)
    {
        QString name = written.trimmed();
        if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
            name = name.mid(1, name.size() - 2);
        // "lista#csv" and "lista.csv" are the same table of a text source.
        const QString key =
            kind == SourceKind::Text ? QString(name).replace(u'#', u'.').toLower() : name.toLower();
        if (auto it = loaded.find(key); it != loaded.end()) {
            *table = it->second;
            return true;
        }
        if (kind == SourceKind::SQLite) {
            for (const QString& t : sqliteSource->tables()) {
                if (t.compare(name, Qt::CaseInsensitive) == 0) {
                    *table = t;
                    return true;
                }
            }
            *why = QStringLiteral("la tabla %1 no existe en el origen").arg(written);
            return false;
        }
        if (kind == SourceKind::Excel97 || kind == SourceKind::ExcelXml || kind == SourceKind::Access) {
            QString sheetName = name;
            std::optional<CellRange> range;
            if (kind != SourceKind::Access) {
                const qsizetype dollar = name.lastIndexOf(u'$');
                if (dollar < 0) {
                    *why = QStringLiteral("la tabla %1 no es una hoja del libro (las hojas terminan en $)")
                               .arg(written);
                    return false;
                }
                sheetName = name.left(dollar);
                const QString rangeText = name.mid(dollar + 1);
                if (!rangeText.isEmpty()) {
                    const QStringList ends = rangeText.split(u':');
                    CellRange r;
                    if (ends.size() != 2 || !parseCellReference(ends[0], &r.firstColumn, &r.firstRow) ||
                        !parseCellReference(ends[1], &r.lastColumn, &r.lastRow) || r.lastRow < r.firstRow ||
                        r.lastColumn < r.firstColumn) {
                        *why = QStringLiteral("el rango de celdas %1 no es valido").arg(rangeText);
                        return false;
                    }
                    range = r;
                }
            }
            const auto sheets = workbook->sheets();
            for (size_t i = 0; i < sheets.size(); ++i) {
                if (sheets[i].name.compare(sheetName, Qt::CaseInsensitive) != 0)
                    continue;
                if (!loadSheet(*workbook, static_cast<int>(i), name, range, header)) {
                    *why = error;
                    return false;
                }
                loaded[key] = name;
                *table = name;
                return true;
            }
            *why = QStringLiteral("la hoja o tabla %1 no existe en el origen").arg(written);
            return false;
        }
        // Text and dBase: a file of the folder ("lista.csv", "lista#csv", "lista").
        QString fileName = name;
        fileName.replace(u'#', u'.');
        const QStringList candidates = kind == SourceKind::Text
                                           ? folderFiles({QStringLiteral("csv"), QStringLiteral("txt"),
                                                          QStringLiteral("tab"), QStringLiteral("asc")})
                                           : folderFiles({QStringLiteral("dbf")});
        for (const QString& file : candidates) {
            const QFileInfo fi(file);
            if (fi.fileName().compare(fileName, Qt::CaseInsensitive) != 0 &&
                fi.completeBaseName().compare(fileName, Qt::CaseInsensitive) != 0)
                continue;
            const QString full = QDir(folder).filePath(file);
            std::unique_ptr<SheetSource> reader;
            QString openError;
            if (kind == SourceKind::Text) {
                auto text = std::make_unique<DelimitedTextReader>(full);
                if (!text->open(&openError)) {
                    *why = openError;
                    return false;
                }
                reader = std::move(text);
            } else {
                auto dbf = std::make_unique<DbfReader>(full);
                if (!dbf->open(&openError)) {
                    *why = openError;
                    return false;
                }
                reader = std::move(dbf);
            }
            if (!loadSheet(*reader, 0, name, std::nullopt, reader->firstRowIsHeader())) {
                *why = error;
                return false;
            }
            loaded[key] = name;
            *table = name;
            return true;
        }
        *why = QStringLiteral("no existe el archivo %1 en la carpeta %2").arg(written, folder);
        return false;
    }
};

SourceDatabase::SourceDatabase() : d(std::make_unique<Impl>()) {}

SourceDatabase::~SourceDatabase()
{
    d->reset();
}

void SourceDatabase::close()
{
    d->reset();
}

bool SourceDatabase::isOpen() const
{
    return d->db != nullptr || d->odbc != nullptr;
}

SourceKind SourceDatabase::kind() const
{
    return d->kind;
}

const std::vector<QChar>& SourceDatabase::rowDecimalMarks() const
{
    static const std::vector<QChar> none;
    return d->rowForm ? d->rowForm->marks : none;
}

const std::vector<QString>& SourceDatabase::rowMarkNotes() const
{
    static const std::vector<QString> none;
    return d->rowForm ? d->rowForm->notes : none;
}

std::int64_t SourceDatabase::rowInFile() const
{
    if (!d->stepping || !d->rowNumbers || d->rowNumberColumn < 0 ||
        sqlite3_column_type(d->stepping, d->rowNumberColumn) != SQLITE_INTEGER)
        return 0;
    return d->rowNumbers->ofRowid(sqlite3_column_int64(d->stepping, d->rowNumberColumn));
}

QString SourceDatabase::rowWrittenText(int column) const
{
    // (Made only when asked: most callers never need the text a number was written with.)
    if (!d->stepping || column < 0 || column >= static_cast<int>(d->typedCells.size()) ||
        !d->typedCells[size_t(column)])
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(d->stepping, column)),
                             sqlite3_column_bytes(d->stepping, column))
        .trimmed();
}

const std::vector<SourceNote>& SourceDatabase::notes() const
{
    return d->notes;
}

QString SourceDatabase::lastError() const
{
    return d->error;
}

void SourceDatabase::setProgress(ProgressSink progress)
{
    d->progress = std::move(progress);
}

void SourceDatabase::setLimits(const ReadLimits& limits)
{
    d->limits = limits;
}

bool SourceDatabase::openFile(const QString& path, bool header, SourceKind folderKind)
{
    d->reset();
    d->error.clear();
    d->header = header;
    const QFileInfo info(path);
    SourceKind kind = sourceKindOfPath(path);
    if (info.isDir()) {
        // A folder: the text or dBase files in it (the drivers' Data Source / SourceDB), as the
        // connection string says; a folder of any .dbf is a dBase folder when it does not.
        const QDir dir(path);
        if (folderKind == SourceKind::Text || folderKind == SourceKind::DBase)
            kind = folderKind;
        else
            kind = dir.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files).isEmpty()
                       ? SourceKind::Text
                       : SourceKind::DBase;
    }
    if (kind == SourceKind::Unknown) {
        d->error = QStringLiteral("Archivo no reconocido... no se puede leer");
        return false;
    }
    if (!info.exists()) {
        d->error = QStringLiteral("No existe el archivo %1.").arg(path);
        return false;
    }
    // A FIFO or a device would make a reader wait for a writer, or never end.
    if (!info.isDir() && !info.isFile()) {
        d->error =
            QStringLiteral("El origen %1 no es un archivo comun (dispositivo, FIFO o socket).").arg(path);
        return false;
    }
    d->path = path;
    d->folder = info.isDir() ? path : info.absolutePath();
    QString error;
    switch (kind) {
    case SourceKind::SQLite:
        d->sqliteSource = std::make_unique<SqliteSourceReader>(path);
        if (!d->sqliteSource->open(&error)) {
            d->sqliteSource.reset();
            d->error = error;
            return false;
        }
        d->db = d->sqliteSource->handle();
        registerSourceFunctions(d->db);
        break;
    case SourceKind::Excel97: {
        auto reader = std::make_unique<XlsReader>(path);
        reader->setLimits(d->limits);
        if (!reader->open(&error)) {
            d->error = error;
            return false;
        }
        d->workbook = std::move(reader);
        break;
    }
    case SourceKind::ExcelXml: {
        auto reader = std::make_unique<XlsxReader>(path);
        reader->setLimits(d->limits);
        if (!reader->open(&error)) {
            d->error = error;
            return false;
        }
        d->workbook = std::move(reader);
        break;
    }
    case SourceKind::Access: {
        auto reader = std::make_unique<MdbReader>(path);
        if (!reader->open(&error)) {
            d->error = error;
            return false;
        }
        d->workbook = std::move(reader);
        break;
    }
    case SourceKind::Text:
    case SourceKind::DBase:
        if (!info.isDir() && !QFileInfo(path).isReadable()) {
            d->error = unreadableFileMessage(path);
            return false;
        }
        break;
    case SourceKind::Unknown:
    case SourceKind::Odbc:
        break;
    }
    qint64 sourceBytes = info.isDir() ? 0 : info.size();
    if (info.isDir()) {
        // A folder's tables are its files: the largest decides where they are loaded.
        for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files))
            sourceBytes = std::max(sourceBytes, file.size());
    }
    if (kind != SourceKind::SQLite && !d->openMemory(sourceBytes)) {
        d->workbook.reset();
        return false;
    }
    d->kind = kind;
    // A single text or dBase file is checked now, so that a bad file is reported on opening.
    if ((kind == SourceKind::Text || kind == SourceKind::DBase) && !info.isDir()) {
        QString table, why;
        if (!d->resolve(info.fileName(), &table, &why)) {
            d->error = why;
            d->reset();
            return false;
        }
        if (kind == SourceKind::DBase)
            d->loaded[info.completeBaseName().toLower()] = table;
    }
    return true;
}

bool SourceDatabase::openConnectionString(const QString& connectionString)
{
    if (isOdbcConnectionString(connectionString))
        return openOdbc(connectionString);
    // (Values may be quoted with '...', "..." or, as ODBC writes a driver's name, {...}.)
    const auto parts = ado::parseConnectionAttributes(connectionString);
    auto value = [&](const char* key) {
        auto it = parts.find(QString::fromLatin1(key));
        return it == parts.end() ? QString() : it->second;
    };
    const QString lower = connectionString.toLower();
    QString path = value("DATA SOURCE");
    if (path.isEmpty())
        path = value("DBQ");
    if (path.isEmpty())
        path = value("DATABASE");
    if (path.isEmpty())
        path = value("SOURCEDB");
    const QString properties = value("EXTENDED PROPERTIES");
    bool header = headerFromProperties(properties);
    // The driver the string names says what a folder's tables are.
    SourceKind folderKind = SourceKind::Unknown;
    if (lower.contains(QLatin1String("vfpoledb")) || lower.contains(QLatin1String("visual foxpro")) ||
        properties.startsWith(QLatin1String("dbase"), Qt::CaseInsensitive))
        folderKind = SourceKind::DBase;
    else if (lower.contains(QLatin1String("microsoft text driver")) ||
             properties.startsWith(QLatin1String("text"), Qt::CaseInsensitive))
        folderKind = SourceKind::Text;
    if (folderKind != SourceKind::Unknown) {
        while (path.size() > 1 && (path.endsWith(u'\\') || path.endsWith(u'/')))
            path.chop(1);
    }
    if (path.isEmpty()) {
        d->error = QStringLiteral("La cadena de conexion no indica el archivo de origen.");
        return false;
    }
    return openFile(path, header, folderKind);
}

QStringList SourceDatabase::tables() const
{
    QStringList out;
    switch (d->kind) {
    case SourceKind::SQLite:
        return d->sqliteSource->tables();
    case SourceKind::Odbc:
        return d->odbc->tables();
    case SourceKind::Excel97:
    case SourceKind::ExcelXml:
        for (const SheetInfo& s : d->workbook->sheets()) {
            bool plain = true;
            for (QChar c : s.name)
                plain = plain && (c.isLetterOrNumber() || c == u'_');
            out << (plain ? s.name + u'$' : u'\'' + s.name + QStringLiteral("$'"));
        }
        return out;
    case SourceKind::Access:
        for (const SheetInfo& s : d->workbook->sheets())
            out << s.name;
        return out;
    case SourceKind::Text:
        for (QString f : d->folderFiles({QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("tab"),
                                         QStringLiteral("asc")}))
            out << f.replace(u'.', u'#');
        return out;
    case SourceKind::DBase:
        for (const QString& f : d->folderFiles({QStringLiteral("dbf")}))
            out << QFileInfo(f).completeBaseName();
        return out;
    case SourceKind::Unknown:
        break;
    }
    return out;
}

bool SourceDatabase::openOdbc(const QString& connectionString)
{
    d->reset();
    d->error.clear();
    auto source = std::make_unique<OdbcSource>();
    if (!source->open(connectionString, &d->error))
        return false;
    d->odbc = std::move(source);
    d->kind = SourceKind::Odbc;
    return true;
}

bool SourceDatabase::rewrite(const QString& statement, QString* sql)
{
    if (d->odbc) {
        *sql = statement; // the driver speaks its own SQL
        return true;
    }
    RewrittenStatement r;
    if (!d->rewritten(statement, &r))
        return false;
    *sql = r.sql;
    return true;
}

bool SourceDatabase::forEachRow(const QString& statement,
                                const std::function<void(const QStringList&)>& columns,
                                const std::function<bool(const std::vector<QVariant>&)>& row)
{
    d->forms.clear();
    d->rowForms.clear();
    d->rowForm = nullptr;
    d->stepping = nullptr;
    d->typedCells.clear();
    d->rowNumberColumn = -1;
    d->rowNumbers = nullptr;
    if (d->odbc) {
        return d->odbc->forEachRow(
            statement,
            [&](const QStringList& names) {
                d->forms.push_back(Impl::Form{d->odbc->decimalMarks(), {}, {}, {}, {}});
                d->rowForm = &d->forms.front();
                if (columns)
                    columns(names);
            },
            row, &d->error);
    }
    RewrittenStatement rewritten;
    if (!d->rewritten(statement, &rewritten))
        return false;
    const auto prepare = [&](const QString& sql, Statement& st) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(d->db, utf8.constData(), -1, &st.stmt, nullptr) != SQLITE_OK) {
            d->error = preparedStatementError(statement, QString::fromUtf8(sqlite3_errmsg(d->db)));
            return false;
        }
        return true;
    };
    Statement st;
    if (!prepare(rewritten.sql, st))
        return false;
    if (!sqlite3_stmt_readonly(st.stmt)) {
        d->error = sourceStatementError(statement, QStringLiteral("la sentencia modificaria el origen"));
        return false;
    }
    // The result columns, then the hidden ones of the cells the statement computes with.
    const int n = sqlite3_column_count(st.stmt) - rewritten.hiddenColumns;
    const auto coreOf = [&](std::size_t core) {
        return core < rewritten.cores.size() ? &rewritten.cores[core] : nullptr;
    };
    // Each column's text cells are read with the mark of the table column they come from. The
    // SELECTs of a UNION may read tables of other marks (a ";" file and a "," file): then each
    // row says which SELECT it comes from, in a last column of its own.
    d->forms.push_back(d->statementForm(st.stmt, n, coreOf(0), rewritten.rowMarks));
    bool tagged = false;
    if (rewritten.cores.size() > 1) {
        std::vector<std::size_t> form(rewritten.cores.size(), 0);
        for (std::size_t k = 0; k < rewritten.cores.size(); ++k) {
            const StatementCore& core = rewritten.cores[k];
            Statement alone;
            const QByteArray utf8 = rewritten.sql.mid(core.begin, core.end - core.begin).toUtf8();
            if (sqlite3_prepare_v2(d->db, utf8.constData(), -1, &alone.stmt, nullptr) != SQLITE_OK)
                continue; // (read with the first SELECT's marks)
            const Impl::Form readings = d->statementForm(alone.stmt, n, coreOf(k), rewritten.rowMarks);
            const auto same = std::find(d->forms.begin(), d->forms.end(), readings);
            form[k] = std::size_t(same - d->forms.begin());
            if (same == d->forms.end())
                d->forms.push_back(readings);
        }
        if (d->forms.size() > 1) {
            QString sql = rewritten.sql;
            for (std::size_t k = rewritten.cores.size(); k-- > 0;)
                sql.insert(rewritten.cores[k].columnsEnd,
                           QStringLiteral(" , %1 AS corvina_forma_origen ").arg(form[k]));
            Statement withForm;
            if (!prepare(sql, withForm))
                return false;
            std::swap(st.stmt, withForm.stmt);
            tagged = true;
        }
    }
    QStringList names;
    for (int c = 0; c < n; ++c)
        names << QString::fromUtf8(sqlite3_column_name(st.stmt, c));
    d->rowForm = &d->forms.front();
    if (columns)
        columns(names);
    // Only this program writes the tables of a loaded source: an empty blob in them is a formula
    // whose workbook keeps no value, another an error cell.
    const bool loaded = !d->sqliteSource;
    std::vector<QVariant> values(n);
    d->typedCells.assign(size_t(n), 0);
    if (const auto rows = d->rowsInFile.find(rewritten.rowTable);
        rewritten.rowNumber >= 0 && rows != d->rowsInFile.end()) {
        d->rowNumberColumn = n + rewritten.rowNumber;
        d->rowNumbers = &rows->second;
    }
    const std::size_t forms = d->forms.size();
    d->stepping = st.stmt;
    // A statement that sorts or groups a large table works a while before its first row: the
    // progress hears it meanwhile, and its false stops the statement.
    struct Stop {
        const ProgressSink& progress;
        bool stopped = false;
    } stop{d->progress};
    if (d->progress)
        sqlite3_progress_handler(
            d->db, 100000,
            [](void* p) {
                auto* s = static_cast<Stop*>(p);
                s->stopped = s->stopped || !s->progress(0, 0);
                return s->stopped ? 1 : 0;
            },
            &stop);
    const auto stepped = qScopeGuard([&] {
        d->stepping = nullptr;
        sqlite3_progress_handler(d->db, 0, nullptr, nullptr);
    });
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            d->error = stop.stopped
                           ? QStringLiteral("Se dejo de leer el origen a pedido del usuario.")
                           : preparedStatementError(statement, QString::fromUtf8(sqlite3_errmsg(d->db)));
            return false;
        }
        std::size_t form = 0;
        if (tagged) {
            const auto k = std::size_t(sqlite3_column_int64(st.stmt, n + rewritten.hiddenColumns));
            form = k < forms ? k : 0;
        }
        d->rowForm = d->formOfRow(d->forms[form], form, st.stmt);
        const std::vector<QChar>& typed = d->rowForm->typed;
        for (int c = 0; c < n; ++c) {
            d->typedCells[size_t(c)] = 0;
            switch (sqlite3_column_type(st.stmt, c)) {
            case SQLITE_INTEGER:
                values[c] = static_cast<qint64>(sqlite3_column_int64(st.stmt, c));
                break;
            case SQLITE_FLOAT:
                values[c] = sqlite3_column_double(st.stmt, c);
                break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, c));
                const int bytes = sqlite3_column_bytes(st.stmt, c);
                // A cell of a column the text driver typed as numbers is that number; the text the
                // file wrote stays at hand ("007" for 7).
                if (const QChar mark = size_t(c) < typed.size() ? typed[size_t(c)] : QChar();
                    !mark.isNull()) {
                    if (const auto number =
                            typedTextNumber(QByteArrayView(text, bytes), mark == QLatin1Char(','))) {
                        if (const std::optional<qint64> whole = wholeNumber(*number))
                            values[c] = *whole;
                        else
                            values[c] = *number;
                        d->typedCells[size_t(c)] = 1;
                        break;
                    }
                }
                // The row's strings are reused from row to row when the caller kept no copy.
                assignUtf8(values[c], text, bytes);
                break;
            }
            case SQLITE_BLOB:
                if (loaded && sqlite3_column_bytes(st.stmt, c) == 0)
                    values[c] = QVariant::fromValue(FormulaWithoutValue{});
                else if (loaded)
                    values[c] =
                        errorCell(QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st.stmt, c)),
                                                    sqlite3_column_bytes(st.stmt, c)));
                else
                    values[c] = QByteArray(static_cast<const char*>(sqlite3_column_blob(st.stmt, c)),
                                           sqlite3_column_bytes(st.stmt, c));
                break;
            default:
                values[c] = QVariant();
            }
        }
        // A value computed with a cell that holds no number (or chosen by a condition that compares
        // one as a number) is that cell's text, as a cell no text stands for: the row is rejected
        // with it, not read as Null or 0 ("Precio no numerico: consultar"), nor taken for a code,
        // a description or a category's name.
        for (int c = 0; c < n && size_t(c) < rewritten.noNumber.size(); ++c) {
            const int hidden = rewritten.noNumber[size_t(c)];
            if (hidden >= 0 && sqlite3_column_type(st.stmt, n + hidden) == SQLITE_TEXT)
                values[c] = errorCell(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, n + hidden)),
                                      sqlite3_column_bytes(st.stmt, n + hidden)),
                    true);
        }
        // A value made of an error cell that shows its text (trimmed, joined, chosen) is that error:
        // a code is never its text. One that shows none (a length, the other choice of an IIf) is
        // the value the statement made.
        for (int c = 0; c < n && size_t(c) < rewritten.errorCells.size(); ++c) {
            const int hidden = rewritten.errorCells[size_t(c)];
            if (hidden < 0 || sqlite3_column_type(st.stmt, n + hidden) != SQLITE_BLOB)
                continue;
            const QString errors =
                QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st.stmt, n + hidden)),
                                  sqlite3_column_bytes(st.stmt, n + hidden));
            const QString value = values[c].toString();
            for (const QString& error : errors.split(u'\n')) {
                if (value.contains(error)) {
                    values[c] = errorCell(error);
                    break;
                }
            }
        }
        if (!row(values))
            break;
    }
    return true;
}

bool SourceDatabase::query(const QString& statement, SourceResult* result)
{
    SourceResult collected;
    const bool ok = forEachRow(
        statement, [&](const QStringList& names) { collected.columns = names; },
        [&](const std::vector<QVariant>& values) {
            collected.rows.push_back(values);
            return true;
        });
    *result = ok ? std::move(collected) : SourceResult{};
    return ok;
}

} // namespace corvina::sources
