#pragma once
// What every source reader hands to the source database: sheets (a workbook's worksheets, or the
// one table of a text, dBase or Access file) read row by row, so that no reader has to hold a
// whole sheet in memory.

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvina::sources {

struct SheetInfo {
    QString name;
    bool hidden = false;
};

// A formula cell whose workbook keeps no result for it (a library wrote the formula and computed
// nothing; Excel and LibreOffice compute it on opening). The program computes no formula: such a
// cell is neither empty nor a value, and an amount that holds one rejects its row.
struct FormulaWithoutValue {
    bool operator==(const FormulaWithoutValue&) const { return true; }
};

// Whether a cell is a formula whose workbook keeps no result.
inline bool isFormulaWithoutValue(const QVariant& cell)
{
    return cell.metaType() == QMetaType::fromType<FormulaWithoutValue>();
}

// A cell holding one of the workbook's error values ("#N/A", "#DIV/0!", "#REF!" ...), a formula's
// result or a constant, with its text as Excel and LibreOffice show it. It is no text the supplier
// wrote: a code, bar code or description that holds one rejects its row, and an amount that holds
// one is no number. Taken as text (QVariant::toString: a preview, a report, a heading) it is its
// text. Made by errorCell() only, which teaches QVariant that conversion. A list's statement gives
// such a cell too for a value it computes with a cell that holds no number (`computed`): that
// cell's text ("consultar"), no error of a workbook.
struct ErrorCell {
    QString text;
    bool computed = false;
    bool operator==(const ErrorCell&) const = default;
};

inline QVariant errorCell(const QString& text, bool computed = false)
{
    static const bool converts =
        QMetaType::registerConverter<ErrorCell, QString>([](const ErrorCell& e) { return e.text; });
    (void)converts;
    return QVariant::fromValue(ErrorCell{text, computed});
}

// The error a cell holds; empty for a cell that holds none (an error always has its text).
inline QString errorCellText(const QVariant& cell)
{
    if (cell.metaType() != QMetaType::fromType<ErrorCell>())
        return QString();
    return static_cast<const ErrorCell*>(cell.constData())->text;
}

// Whether an error cell is a value a statement computed with a cell that holds no number.
inline bool isComputedErrorCell(const QVariant& cell)
{
    return cell.metaType() == QMetaType::fromType<ErrorCell>() &&
           static_cast<const ErrorCell*>(cell.constData())->computed;
}

// What a reader has to say of a table besides its rows. A record of a text file that is no row
// of the table (it holds data past the header's fields) and the records a dBase table's header
// promises and the file does not hold are the run's rejected rows; a setting the reader does not
// understand is said where the list is tested; how the reader read what the file does not say (the
// code page of a dBase table that names none) is said there and in the run's report, and rejects
// nothing. The text is Spanish and names the file.
struct SourceNote {
    enum class Kind { RejectedRecord, MissingRecords, IgnoredSetting, Reading };
    Kind kind = Kind::IgnoredSetting;
    int line = 0; // the file's line, for a rejected record
    QString text;
    bool operator==(const SourceNote&) const = default;
};

// A column a text file's schema.ini declares, by its place: its name (empty: the header's, else
// F1, F2, ...) and its type. A Text column keeps every cell as its text; a Number column takes as
// numbers the cells that read as numbers in the file's form (the others keep their text, so that
// an amount that is none is rejected with its value); the rest are typed by their cells.
struct DeclaredColumn {
    enum class Type { ByCells, Text, Number };
    QString name;
    Type type = Type::ByCells;
};

// One row: its 1-based number in the sheet and its cells by 0-based column. A cell is a null
// QVariant (empty), qint64 or double (number), QString (text), QDate/QDateTime (date), bool,
// FormulaWithoutValue or ErrorCell.
// Rows come in the order of their numbers, except from a workbook that writes them out of order:
// a row may then come after rows of higher numbers, and is placed by its number.
// Returning false stops the reading (the reader then reports no error of its own).
using RowSink = std::function<bool(int rowNumber, const std::vector<QVariant>& cells)>;

// One row of a text source as UTF-8 views of its cells (an empty view is an empty cell), valid
// only during the call.
using TextRowSink = std::function<bool(int rowNumber, const std::vector<QByteArrayView>& cells)>;

// Bytes (or rows) read so far and the total when known (0 when not). Returning false stops the
// reading, as a RowSink's false does; a source database then gives the load up as cancelled.
using ProgressSink = std::function<bool(std::int64_t done, std::int64_t total)>;

// Limits against hostile files: a single cell, the inflated size of one workbook part, and the
// totals below.
struct ReadLimits {
    std::int64_t maxCellBytes = 16 * 1024 * 1024;
    std::int64_t maxPartBytes = std::int64_t(2) * 1024 * 1024 * 1024;
    // A part that inflates more than this many times its stored size, past compressedRatioFloor
    // bytes, is refused as a zip bomb (real sheets stay well under 100 times).
    std::int64_t maxCompressionRatio = 500;
    std::int64_t compressedRatioFloor = 16 * 1024 * 1024;
    // One record of a text file, checked while it is read: its bytes, and its fields until the
    // first record gives their count (no table holds more columns than SQLite's largest limit).
    std::int64_t maxRecordBytes = 64 * 1024 * 1024;
    std::int64_t maxRecordFields = 32767;
    // The memo text read from one dBase file (records may all name the same large block).
    std::int64_t maxMemoTotalBytes = 128 * 1024 * 1024;
    // The shared strings of a workbook as held in memory (two bytes a character, and each
    // string's own cost), whatever the part's size on disk.
    std::int64_t maxSharedStringsBytes = 512 * 1024 * 1024;
    // The cells of one loaded table (rows times columns, empty ones included): a few cells far
    // apart span a table of every row and column between them.
    std::int64_t maxTableCells = 32 * 1024 * 1024;
    // The cells of every table one source loads together (the sheets of a workbook its
    // statements name), and the memory of the database that holds them when it is in memory.
    std::int64_t maxSourceCells = 48 * 1024 * 1024;
    std::int64_t maxSourceMemoryBytes = std::int64_t(1) * 1024 * 1024 * 1024;
    // A source file larger than this is loaded into a temporary file through a cache of
    // scratchCacheBytes, not into memory: memory then stays the same whatever the file's size.
    std::int64_t memorySourceBytes = 16 * 1024 * 1024;
    std::int64_t scratchCacheBytes = 16 * 1024 * 1024;
    // The whole read of an .xls workbook by the reader process, which is stopped there (a crafted
    // file must not hold a run for hours).
    std::int64_t workbookReadMs = 120 * 1000;
};

// A source of one or more sheets.
class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual std::vector<SheetInfo> sheets() const = 0;
    // Reads the sheet's rows in order; false with a Spanish message in *error on failure.
    virtual bool readSheet(int index, const RowSink& sink, QString* error) = 0;
    // Text sources hand every cell over as text; the source database then gives a column whose
    // every value reads as a number the number type, as the text driver did.
    virtual bool cellsAreText() const { return false; }
    // Text sources may hand their rows over as UTF-8 views of the text, which saves a string per
    // cell; the same rows readSheet gives, when hasTextRows().
    virtual bool hasTextRows() const { return false; }
    virtual bool readTextRows(int /*index*/, const TextRowSink& /*sink*/, QString* /*error*/)
    {
        return false;
    }
    virtual bool decimalComma() const { return false; }
    // The decimal mark the source's text cells are written with when their column shows none:
    // a text file's own (its schema.ini's, else its separator's convention); null for the regional
    // settings'. When declared (schema.ini), every column takes it whatever its cells show.
    virtual QChar usualDecimalMark() const { return QChar(); }
    virtual bool decimalMarkDeclared() const { return false; }
    // Whether the first row holds the column names (a text file's own setting; workbooks take the
    // connection's HDR).
    virtual bool firstRowIsHeader() const { return true; }
    // The columns a text file's schema.ini declares (none when it declares none).
    virtual std::vector<DeclaredColumn> declaredColumns() const { return {}; }
    // In a sink's call: the number its row has in the file as the file is opened to be read (a
    // sheet's own row; a text file's record, counting the blank ones and those that are no rows,
    // as a spreadsheet shows them; a dBase table's record number, counting the deleted ones); 0 for
    // a source whose tables show no row numbers (a database's table).
    virtual int fileRow(int rowNumber) const { return rowNumber; }
    // What the last opening and reading of the rows had to say besides the rows.
    const std::vector<SourceNote>& notes() const { return m_notes; }
    void setProgress(ProgressSink progress) { m_progress = std::move(progress); }
    void setLimits(const ReadLimits& limits) { m_limits = limits; }

protected:
    ProgressSink m_progress;
    ReadLimits m_limits;
    std::vector<SourceNote> m_notes;
};

} // namespace corvina::sources
