#pragma once
// Delimited text files (csv, txt): separator sniffed among ";", "," and TAB unless Excel's "sep=x"
// first line or the folder's schema.ini says otherwise; UTF-8 (with or without BOM), UTF-16 with
// its BOM, else Windows-1252, unless schema.ini names the character set; quoted fields may hold
// separators, doubled quotes and line breaks. schema.ini's section for the file is read as the
// text driver read it: ColNameHeader, Format (CSVDelimited, TabDelimited, Delimited(x),
// FixedLength), CharacterSet (ANSI, OEM, a code page, Unicode), DecimalSymbol and ColN (name, type,
// Width); what it does not understand is said in the notes. A record with data past the header's
// fields is no row (the notes name its line); empty fields past them are dropped; a line of blanks
// and a final DOS end-of-file byte are no rows. One sheet, named after the file.

#include "platform/sources/SourceText.h"
#include "platform/sources/SourceTypes.h"

#include <QDateTime>
#include <QStringList>

namespace corvina::sources {

// The fields of one record as views (valid only during the call), whether each was quoted and the
// 1-based line where the record starts; returning false stops.
using DelimitedRecord =
    std::function<bool(const std::vector<QStringView>& fields, const std::vector<bool>& quoted, int line)>;

using DelimitedUtf8Record =
    std::function<bool(const std::vector<QByteArrayView>& fields, const std::vector<bool>& quoted, int line)>;

// Splits delimited text into records without copying the fields. Fails (Spanish message) on a
// field longer than maxFieldChars or an unterminated quote.
bool parseDelimitedViews(QStringView text, QChar separator, qint64 maxFieldChars,
                         const DelimitedRecord& record, QString* error);
// The same over UTF-8 text, the field limit in bytes.
bool parseDelimitedUtf8(QByteArrayView text, char separator, qint64 maxFieldBytes,
                        const DelimitedUtf8Record& record, QString* error);

// Splits delimited text into records. The callback gets the fields, whether each was quoted and
// the 1-based line where the record starts; returning false stops. Fails (Spanish message) on a
// field longer than maxFieldChars or an unterminated quote.
bool parseDelimited(
    QStringView text, QChar separator, qint64 maxFieldChars,
    const std::function<bool(const QStringList& fields, const std::vector<bool>& quoted, int line)>& record,
    QString* error);

// The separator that splits the first lines most evenly among ';', TAB and ','.
QChar sniffSeparator(QStringView text);

class DelimitedTextReader : public SheetSource {
public:
    explicit DelimitedTextReader(QString path);
    // The file is read this many bytes at a time (tests make it small, so that records, quoted
    // fields and characters cross the blocks' ends).
    void setBlockBytes(qsizetype bytes);
    bool open(QString* error);

    std::vector<SheetInfo> sheets() const override;
    bool readSheet(int index, const RowSink& sink, QString* error) override;
    bool hasTextRows() const override { return true; }
    bool readTextRows(int index, const TextRowSink& sink, QString* error) override;
    bool cellsAreText() const override { return true; }
    bool decimalComma() const override { return m_decimalComma; }
    QChar usualDecimalMark() const override { return m_decimalComma ? QLatin1Char(',') : QLatin1Char('.'); }
    bool decimalMarkDeclared() const override { return m_decimalMarkDeclared; }
    bool firstRowIsHeader() const override { return m_header; }
    std::vector<DeclaredColumn> declaredColumns() const override { return m_declared; }
    int fileRow(int) const override { return m_recordNumber; }

    QChar separator() const { return QLatin1Char(m_separator); }

private:
    // How the file's bytes become UTF-8: as they stand, UTF-8 whose faults read as the
    // replacement character, Windows-1252 converted, or another code page (UTF-16 among them).
    enum class Encoding { Utf8, Utf8Replacing, Windows1252, CodePage };

    // Hands every record of the file over, read block by block: memory holds a block and the
    // record that crosses its end, whatever the file's size. The records with data past the
    // header's fields go, as notes, to `rejected` (when given) and not to `record`.
    bool forEachRecord(const DelimitedUtf8Record& record, QString* error,
                       std::vector<SourceNote>* rejected = nullptr);
    // The lines of a FixedLength file cut into fields by the declared widths (in characters).
    bool splitFixed(QByteArrayView text, bool last, qsizetype* consumed, int* line,
                    const DelimitedUtf8Record& record, QString* error);
    QString changedFileMessage() const;

    QString m_path;
    qsizetype m_blockBytes = 1024 * 1024;
    Encoding m_encoding = Encoding::Utf8;
    int m_codePage = 1252; // of Encoding::CodePage
    qint64 m_skip = 0;     // the BOM and Excel's "sep=" line
    int m_firstLine = 1;   // the line the records start on
    // The record being handed over, as a spreadsheet opening the file numbers its rows: blank
    // records and those with data past the header's fields count (1 the first, after "sep=").
    int m_recordNumber = 0;
    qint64 m_size = 0;
    qint64 m_end = 0; // where the text ends: a final DOS end-of-file byte is none of it
    QDateTime m_modified;
    char m_separator = ',';
    bool m_header = true;
    bool m_decimalComma = false;
    bool m_decimalMarkDeclared = false; // by the folder's schema.ini
    std::vector<DeclaredColumn> m_declared;
    std::vector<int> m_widths; // FixedLength: each column's width in characters
};

} // namespace corvina::sources
