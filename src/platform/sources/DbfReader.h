#pragma once
// dBase III/IV and FoxPro tables (.dbf) with their memo files (.dbt, .fpt). Deleted records are
// skipped, as the drivers did with DELETED=YES. Texts are read in the code page the table's
// language mark names; when it names none, in UTF-8 if they are UTF-8 and hold a character past
// ASCII, else in the page of a DOS program (IBM 850 or 437) or of Windows (1252) in which they read
// as the language's letters rather than symbols, and the notes say which. A table cut short, or
// whose header counts more records than it holds, is read up to its last whole record and says so
// in its notes. One sheet, named after the file's base name.

#include "platform/sources/SourceText.h"
#include "platform/sources/SourceTypes.h"

#include <QFile>
#include <optional>

namespace corvina::sources {

class DbfReader : public SheetSource {
public:
    explicit DbfReader(QString path);
    bool open(QString* error);

    // The code page a table's language mark (byte 29 of its header) names, as dBase and FoxPro
    // write it; nullopt for a mark of no page the program knows. 0 (no mark) is Windows-1252 for
    // the drivers; open() reads such a table by its texts.
    static std::optional<int> codePageOfMark(unsigned char mark);

    std::vector<SheetInfo> sheets() const override;
    bool readSheet(int index, const RowSink& sink, QString* error) override;
    int fileRow(int) const override { return int(m_recordNumber); }

    // The field names, in order (the first row the reader hands over holds them too).
    QStringList fieldNames() const;

private:
    struct Field {
        QString name;
        char type = 'C';
        int offset = 0;
        int length = 0;
        int decimals = 0;
    };
    QString readMemo(quint64 block, QString* error);
    QByteArray memoBytes(quint64 block, QString* error);
    // What the table's texts (character fields and memos) hold: ASCII alone, valid UTF-8 with
    // characters past ASCII, or bytes that are no UTF-8; for the last, the page their letters read
    // in, and for the notes a text that reads otherwise in the page the choice is shown against.
    enum class TextBytes { Ascii, Utf8, Other };
    struct TextReading {
        TextBytes bytes = TextBytes::Ascii;
        int page = 1252;
        int nextPage = 850;
        QByteArray sample;
        bool decided = true; // the texts told the page (else the drivers' page, Windows-1252)
        // UTF-8 texts of which some end in the middle of a character (a field cut to its width):
        // how many, and the first one's field and record.
        int cutTexts = 0;
        QString firstCut;
    };
    TextReading textBytes();
    QString decode(const char* data, qsizetype size) const;

    QString m_path;
    QFile m_file;
    QFile m_memo;
    bool m_hasMemoFile = false;
    bool m_foxMemo = false;
    quint32 m_memoBlockSize = 512;
    qint64 m_memoBytesRead = 0; // memo text read by this reading, against its budget
    quint32 m_records = 0;      // as the header counts them
    quint32 m_wholeRecords = 0; // as many of them as the file holds whole
    quint16 m_headerSize = 0;
    quint16 m_recordSize = 0;
    quint32 m_recordNumber = 0; // of the record being handed over (1 the first, deleted ones counted)
    CodePageText m_text{1252};
    std::vector<Field> m_fields;
};

} // namespace corvina::sources
