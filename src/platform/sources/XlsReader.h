#pragma once
// Excel 97-2003 and Excel 5/95 workbooks (.xls, BIFF8 and BIFF5). The program takes the workbook
// stream out of the file and checks its records (XlsDeclarations); a process of its own
// (corvina-xls-reader) then decodes a private copy of that stream, under a memory limit, an
// answer-size limit and one time limit for the whole read, and hands every cell back, as Excel
// shows it, in an answer the program parses strictly (XlsReply). The program's own process decodes
// no cell: a crafted workbook that makes the decoder misbehave or take all the memory there is
// ends that process only.

#include "platform/sources/SourceTypes.h"
#include "platform/sources/XlsDeclarations.h"
#include "platform/sources/XlsReaderProgram.h"
#include "platform/sources/XlsReply.h"

#include <QFile>
#include <memory>

namespace corvina::sources {

class XlsReader : public SheetSource {
public:
    explicit XlsReader(QString path);
    ~XlsReader() override;
    // Checks the workbook's records: a damaged, encrypted or too large workbook is refused here,
    // with a Spanish message. Its sheets are known after this.
    bool open(QString* error);

    std::vector<SheetInfo> sheets() const override;
    // The first sheet read has the reader process read the whole workbook; every sheet then comes
    // from its answer. A workbook refused there stays refused, with the same message.
    bool readSheet(int index, const RowSink& sink, QString* error) override;

private:
    // The whole file (a workbook is never larger than a few hundred MB).
    bool readBytes(QByteArray* bytes, QString* error) const;
    // The checks of open() on the file's bytes: the declarations, or false and the message.
    bool check(const unsigned char* data, std::int64_t size, WorkbookDeclarations* declared,
               QString* error) const;
    // The whole workbook read once by the reader process (readWorkbook keeps the outcome).
    bool readWorkbook(QString* error);
    bool runReader(QString* error);
    // "No se puede leer la planilla <name>: <clause>."
    QString refusal(const QString& clause) const;

    QString m_path;
    std::vector<SheetInfo> m_sheets;
    bool m_read = false;
    QString m_failure;                   // why the reader process could not read the workbook, once it tried
    bool m_readStopped = false;          // the last read was stopped through the progress
    std::unique_ptr<QFile> m_answerFile; // the answer, mapped (its file is already removed)
    XlsReply m_reply;
};

} // namespace corvina::sources
