#pragma once
// Delimited text files (csv, txt): separator sniffed among ";", "," and TAB unless the folder's
// schema.ini says otherwise; Windows-1252 or UTF-8 (with or without BOM); quoted fields may hold
// separators, doubled quotes and line breaks. One sheet, named after the file.

#include "platform/sources/SourceTypes.h"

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
    bool open(QString* error);

    std::vector<SheetInfo> sheets() const override;
    bool readSheet(int index, const RowSink& sink, QString* error) override;
    bool hasTextRows() const override { return true; }
    bool readTextRows(int index, const TextRowSink& sink, QString* error) override;
    bool cellsAreText() const override { return true; }
    bool decimalComma() const override { return m_decimalComma; }
    bool firstRowIsHeader() const override { return m_header; }
    std::vector<bool> numericColumns(bool header) override;

    QChar separator() const { return QLatin1Char(m_separator); }

private:
    QString m_path;
    // The text as UTF-8: the file's bytes when they are UTF-8 already, else converted.
    QByteArray m_text;
    char m_separator = ',';
    bool m_header = true;
    bool m_decimalComma = false;
};

} // namespace corvina::sources
