/*
 * Turns the bytes the reader process wrote into sheets and rows of typed cells, in two passes over
 * the same buffer. parse() walks the whole answer once, checks it, and keeps where each sheet's
 * cells start and a view of each shared text, without building cell values. readSheet() then jumps
 * to one sheet and decodes it again, leaning on those checks instead of repeating them, so parse()
 * must have returned true first. Both passes must consume the same bytes for each tag, and the
 * caller's buffer must stay alive and unchanged between them.
 */
#include "platform/sources/XlsReply.h"

#include "platform/sources/BiffRecords.h"
#include "platform/sources/SourceText.h"
#include "platform/sources/XlsReplyFormat.h"

#include <QDate>
#include <QDateTime>
#include <cstring>

namespace corvina::sources {

namespace {

using namespace xlsreply;

// Reads the answer forward; any read past its end sets `bad` and gives zeros.
class Cursor {
public:
    Cursor(QByteArrayView bytes, qsizetype at = 0) : m_bytes(bytes), m_at(at) {}

    bool bad() const { return m_bad; }
    qsizetype at() const { return m_at; }
    bool atEnd() const { return m_at == m_bytes.size(); }

    QByteArrayView take(qsizetype n)
    {
        // Comparing with what is left, not adding n to the position, keeps a huge length from
        // overflowing. A failed take moves to the end, so atEnd() is true after it too and callers
        // must also ask bad().
        if (n < 0 || m_bytes.size() - m_at < n) {
            m_bad = true;
            m_at = m_bytes.size();
            return {};
        }
        const QByteArrayView v = m_bytes.sliced(m_at, n);
        m_at += n;
        return v;
    }
    std::uint64_t little(int n)
    {
        const QByteArrayView v = take(n);
        std::uint64_t value = 0;
        // The last byte is the highest: 2A 01 gives 0x01 first, then 0x012A, which is 298. After a
        // failed take the view is empty and the result is 0.
        for (qsizetype i = v.size() - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(v[i]);
        return value;
    }
    unsigned char u8() { return static_cast<unsigned char>(little(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
    std::uint64_t u64() { return little(8); }
    double f64()
    {
        const std::uint64_t bits = little(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_bad = false;
};

// Separates the tags that carry a row and a column from those that structure the answer. A new
// kind of cell needs a place here and a case in both switches, since their default branches read a
// one-byte length and a text.
bool isCellTag(unsigned char tag)
{
    switch (tag) {
    case kInteger:
    case kNumber:
    case kText:
    case kShared:
    case kDate:
    case kDateTime:
    case kTime:
    case kBoolean:
    case kError:
    case kFormulaWithoutValue:
        return true;
    default:
        return false;
    }
}

// A date, a date and time, or a time of day or duration, as the reader writes them.
QDate dateOf(QByteArrayView text)
{
    return text.size() == 10 ? QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"))
                             : QDate();
}

QDateTime dateTimeOf(QByteArrayView text)
{
    // 10 characters of date, a blank and 8 of time make 19; the size is checked first so that
    // text[10] and the slices stay inside the view.
    if (text.size() != 19 || text[10] != ' ')
        return QDateTime();
    const QDate date = dateOf(text.first(10));
    const QTime time = QTime::fromString(QString::fromLatin1(text.sliced(11)), QStringLiteral("HH:mm:ss"));
    // (Checked by its date and time: a local time a clock change skips is still the cell's.)
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

bool isTimeText(QByteArrayView text)
{
    // [-]h:mm:ss[.f[f[f]]]: hours of any length, minutes and seconds below 60.
    qsizetype i = !text.isEmpty() && text[0] == '-' ? 1 : 0;
    const qsizetype hours = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // At least one and at most ten hour digits, with six characters left for ":mm:ss"; that
    // minimum is what lets the fixed positions of `rest` be read below. For "-60:30:00" the hours
    // are "60" and the rest is ":30:00".
    if (i == hours || i - hours > 10 || text.size() - i < 6)
        return false;
    const QByteArrayView rest = text.sliced(i);
    auto digit = [&](qsizetype at) { return rest[at] >= '0' && rest[at] <= '9'; };
    auto twoDigits = [&](qsizetype at) { return rest[at] >= '0' && rest[at] <= '5' && digit(at + 1); };
    if (rest[0] != ':' || !twoDigits(1) || rest[3] != ':' || !twoDigits(4))
        return false;
    if (rest.size() == 6)
        return true;
    // One to three decimals make a rest of 8 to 10 characters; a size of 7 is a point with no
    // digit after it.
    if (rest.size() > 10 || rest[6] != '.' || rest.size() == 7)
        return false;
    for (qsizetype k = 7; k < rest.size(); ++k) {
        if (!digit(k))
            return false;
    }
    return true;
}

} // namespace

bool XlsReply::parse(QByteArrayView answer, std::int64_t maxCellBytes, QString* fault)
{
    // Only a view is kept. The rest is reset so that one object can parse another answer without
    // mixing in the previous one.
    m_answer = answer;
    m_refused = false;
    m_code = 0;
    m_sheets.clear();
    m_shared.clear();
    m_sharedStrings.clear();
    // Drops what was gathered so far, so after a fault sheets() is empty and readSheet() hands
    // over nothing. `fault` is written without a check and must not be null.
    auto bad = [&](const QString& why) {
        *fault = why;
        m_sheets.clear();
        m_shared.clear();
        return false;
    };
    Cursor in(answer);
    if (in.take(sizeof kStart) != QByteArrayView(kStart, sizeof kStart))
        return bad(QStringLiteral("no empieza como una respuesta del lector"));
    const unsigned char kind = in.u8();
    if (kind == kRefused) {
        // The cast restores the sign: four FF bytes are the code -1.
        m_code = static_cast<std::int32_t>(in.u32());
        if (in.take(sizeof kEnd) != QByteArrayView(kEnd, sizeof kEnd) || !in.atEnd())
            return bad(QStringLiteral("su rechazo esta incompleto"));
        m_refused = true;
        return true;
    }
    if (kind != kRead)
        return bad(QStringLiteral("no dice si leyo el libro"));
    const std::uint16_t sheets = in.u16();
    // Every sheet's name and size come before the first cell, so m_sheets is complete when the
    // next loop indexes it. If the answer runs out here, that loop is skipped and the final check
    // reports the fault.
    for (std::uint16_t s = 0; s < sheets && !in.bad(); ++s) {
        Sheet sheet;
        const QByteArrayView name = in.take(in.u16());
        if (!isValidUtf8(name.data(), name.size()))
            return bad(QStringLiteral("el nombre de la hoja %1 no es texto valido").arg(s + 1));
        sheet.name = QString::fromUtf8(name);
        sheet.rows = in.u32();
        sheet.columns = in.u16();
        m_sheets.push_back(sheet);
    }
    std::uint64_t total = 0;
    for (std::uint16_t s = 0; s < sheets && !in.bad(); ++s) {
        Sheet& sheet = m_sheets[s];
        if (in.u8() != kSheetCells || in.u16() != s)
            return bad(QStringLiteral("las celdas de la hoja %1 no estan en su lugar").arg(s + 1));
        sheet.cellsAt = in.at();
        std::uint32_t cells = 0;
        std::int64_t lastRow = -1, lastColumn = -1;
        for (;;) {
            const unsigned char tag = in.u8();
            // Past the end the tag reads as 0, which would be reported as an unknown type; leaving
            // here reports the count instead.
            if (in.bad())
                break;
            if (tag == kSheetEnd)
                break;
            if (tag == kSharedText) {
                const QByteArrayView text = in.take(in.u32());
                if (text.isEmpty() || text.size() > maxCellBytes || !isValidUtf8(text.data(), text.size()))
                    return bad(QStringLiteral("un texto compartido no es valido"));
                // The position in this list is the text's number, and it runs on from sheet to
                // sheet: a later sheet may show a text defined among the cells of an earlier one.
                // The entries are views into the answer, not copies.
                m_shared.push_back(text);
                continue;
            }
            if (!isCellTag(tag))
                return bad(QStringLiteral("tiene un dato de tipo desconocido en la hoja %1").arg(s + 1));
            const std::int64_t row = in.u32();
            const std::int64_t column = in.u16();
            // Places must strictly increase, which also rules out duplicates. After row 4, column
            // 2, the next cell may be (4, 3) or (5, 0), but not (4, 2) or (3, 9). The starting -1
            // lets (0, 0) through. readSheet() relies on this to index its row and to know when a
            // row is complete.
            if (row >= sheet.rows || column >= sheet.columns ||
                (row < lastRow || (row == lastRow && column <= lastColumn)))
                return bad(QStringLiteral("una celda de la hoja %1 esta fuera de su lugar").arg(s + 1));
            lastRow = row;
            lastColumn = column;
            switch (tag) {
            case kInteger:
                in.u32();
                break;
            case kNumber:
                in.f64();
                break;
            case kText: {
                const QByteArrayView text = in.take(in.u32());
                if (text.isEmpty() || text.size() > maxCellBytes || !isValidUtf8(text.data(), text.size()))
                    return bad(QStringLiteral("el texto de una celda de la hoja %1 no es valido").arg(s + 1));
                break;
            }
            case kShared:
                // Compared with the texts defined so far, so a cell cannot point ahead: after
                // three definitions only 0, 1 and 2 pass.
                if (in.u32() >= m_shared.size())
                    return bad(
                        QStringLiteral("una celda de la hoja %1 muestra un texto que no existe").arg(s + 1));
                break;
            case kBoolean:
                if (in.u8() > 1)
                    return bad(QStringLiteral("un valor logico de la hoja %1 no es valido").arg(s + 1));
                break;
            case kError:
                in.u8(); // (any code: errorText names every one)
                break;
            case kFormulaWithoutValue:
                break;
            default: {
                const QByteArrayView text = in.take(in.u8());
                // Three tags reach this branch, and the last arm is the time. Dates with a time
                // are tested for null, not for validity, because a local time skipped by a clock
                // change is not valid yet is accepted.
                const bool valid = tag == kDate       ? dateOf(text).isValid()
                                   : tag == kDateTime ? !dateTimeOf(text).isNull()
                                                      : isTimeText(text);
                if (!valid)
                    return bad(QStringLiteral("una fecha de la hoja %1 no es valida").arg(s + 1));
                break;
            }
            }
            ++cells;
        }
        if (in.bad() || in.u32() != cells)
            return bad(QStringLiteral("la cuenta de celdas de la hoja %1 no coincide").arg(s + 1));
        sheet.cells = cells;
        total += cells;
    }
    // The reads happen from left to right in the order of the bytes, so the conditions cannot be
    // rearranged. This also catches an answer cut right after an empty sheet's end tag, where the
    // missing count reads as 0 and matches.
    if (in.u8() != kFinish || in.u32() != m_shared.size() || in.u64() != total ||
        in.take(sizeof kEnd) != QByteArrayView(kEnd, sizeof kEnd) || in.bad() || !in.atEnd())
        return bad(QStringLiteral("esta incompleta o tiene datos de mas al final"));
    // One null string for each shared text; null marks it as not decoded yet.
    m_sharedStrings.assign(m_shared.size(), QString());
    return true;
}

void XlsReply::readSheet(int index, const RowSink& sink, const ProgressSink& progress) const
{
    if (index < 0 || index >= static_cast<int>(m_sheets.size()))
        return;
    const Sheet& sheet = m_sheets[static_cast<std::size_t>(index)];
    // The answer was checked whole by parse(): here it is only read.
    Cursor in(m_answer, sheet.cellsAt);
    // One vector as wide as the sheet serves every row, so the sink gets the same number of cells
    // each time, with invalid values where the row has none.
    std::vector<QVariant> cells(static_cast<std::size_t>(sheet.columns));
    std::int64_t row = -1;
    bool any = false;
    std::int64_t rowsHanded = 0;
    auto handOver = [&]() {
        // Nothing is pending before the first cell, when the row is still -1.
        if (!any)
            return true;
        // Progress is told at every 4096th row handed over, so a sheet with fewer such rows never
        // calls it. It gets the row's number in the sheet, not the count, and a false stops before
        // that row reaches the sink.
        if (progress && ++rowsHanded % 4096 == 0 && !progress(row + 1, sheet.rows))
            return false;
        const bool more = sink(static_cast<int>(row + 1), cells);
        std::fill(cells.begin(), cells.end(), QVariant());
        any = false;
        return more;
    };
    // Only cells advance k. Shared texts defined between them are skipped, as parse() has already
    // collected them, and the loop ends by count before the end tag is read.
    for (std::uint32_t k = 0; k < sheet.cells;) {
        const unsigned char tag = in.u8();
        if (tag == kSharedText) {
            in.take(in.u32());
            continue;
        }
        ++k;
        const std::int64_t r = in.u32();
        const std::uint16_t c = in.u16();
        // Cells come in row order, so a new row number means the previous row is complete.
        if (r != row) {
            if (!handOver())
                return;
            row = r;
        }
        QVariant& cell = cells[c];
        switch (tag) {
        case kInteger:
            // Through int32 first to keep the sign: FFFFFFFF becomes -1, not 4294967295.
            cell = static_cast<qint64>(static_cast<std::int32_t>(in.u32()));
            break;
        case kNumber: {
            const double d = in.f64();
            if (const std::optional<qint64> whole = wholeNumber(d))
                cell = *whole;
            else
                cell = d;
            break;
        }
        case kText: {
            const QByteArrayView text = in.take(in.u32());
            cell = QString::fromUtf8(text);
            break;
        }
        case kShared: {
            const std::uint32_t id = in.u32();
            QString& text = m_sharedStrings[id];
            // parse() refuses empty shared texts, so a decoded one is never null and is not
            // decoded twice. This fills a mutable member from a const method, so two threads must
            // not read sheets of one object at once.
            if (text.isNull())
                text = QString::fromUtf8(m_shared[id]);
            cell = text;
            break;
        }
        case kDate:
            cell = dateOf(in.take(in.u8()));
            break;
        case kDateTime:
            cell = dateTimeOf(in.take(in.u8()));
            break;
        case kBoolean:
            // (LibreOffice reads TRUE and FALSE as the numbers 1 and 0.)
            cell = static_cast<qint64>(in.u8());
            break;
        case kError:
            // An error cell with Excel's text for it.
            cell = errorCell(QString::fromLatin1(biff::errorText(in.u8())));
            break;
        case kFormulaWithoutValue:
            cell = QVariant::fromValue(FormulaWithoutValue{});
            break;
        // Only the time tag is left. It stays text because a duration such as "-60:30:00" does not
        // fit a QTime.
        default:
            cell = QString::fromLatin1(in.take(in.u8()));
            break;
        }
        any = true;
    }
    // No later cell announces the end of the last row, so it is handed over here; a sheet without
    // cells hands over nothing.
    handOver();
}

} // namespace corvina::sources
