#pragma once
// dBase III/IV and FoxPro tables (.dbf) with their memo files (.dbt, .fpt). Deleted records are
// skipped, as the drivers did with DELETED=YES. One sheet, named after the file's base name.

#include "platform/sources/SourceTypes.h"

#include <QFile>

namespace corvina::sources {

class DbfReader : public SheetSource {
public:
    explicit DbfReader(QString path);
    bool open(QString* error);

    std::vector<SheetInfo> sheets() const override;
    bool readSheet(int index, const RowSink& sink, QString* error) override;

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
    QString decode(const char* data, qsizetype size) const;

    QString m_path;
    QFile m_file;
    QFile m_memo;
    bool m_hasMemoFile = false;
    bool m_foxMemo = false;
    quint32 m_memoBlockSize = 512;
    qint64 m_memoBytesRead = 0; // memo text read by this reading, against its budget
    quint32 m_records = 0;
    quint16 m_headerSize = 0;
    quint16 m_recordSize = 0;
    bool m_utf8 = false;
    std::vector<Field> m_fields;
};

} // namespace corvina::sources
