#pragma once
// The answer of the workbook reader process (XlsReplyFormat.h), parsed strictly before any of it
// is used: every tag known, every count checked, every text valid UTF-8 and within the cell limit,
// every cell inside its sheet's area and after the cell before it, every shared text defined
// before a cell shows it, and nothing past the end.

#include "platform/sources/SourceTypes.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace corvina::sources {

class XlsReply {
public:
    struct Sheet {
        QString name;
        std::int64_t rows = 0;
        std::int64_t columns = 0;
        qsizetype cellsAt = 0; // where its cells start in the answer
        std::uint32_t cells = 0;
    };

    // `answer` stays the caller's and must outlive the object. False with the fault (Spanish)
    // when the answer is not well formed.
    bool parse(QByteArrayView answer, std::int64_t maxCellBytes, QString* fault);

    // The reader refused the workbook, with this code (XlsReplyFormat.h).
    bool refused() const { return m_refused; }
    int refusalCode() const { return m_code; }
    const std::vector<Sheet>& sheets() const { return m_sheets; }

    // The rows of a sheet that hold a cell, in order: 1-based numbers, cells by column (dates as
    // QDate and QDateTime, times as text, whole numbers as qint64, errors as ErrorCell). Returning
    // false stops.
    void readSheet(int index, const RowSink& sink, const ProgressSink& progress = {}) const;

private:
    QByteArrayView m_answer;
    bool m_refused = false;
    int m_code = 0;
    std::vector<Sheet> m_sheets;
    std::vector<QByteArrayView> m_shared;
    // Each shared text decoded once, on first use: a text many cells show is one string.
    mutable std::vector<QString> m_sharedStrings;
};

} // namespace corvina::sources
