#include "platform/sources/XlsDeclarations.h"

#include "platform/sources/CompoundFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace corvina::sources {

namespace {

// The records the library reads (BIFF5 and BIFF8).
enum Record : std::uint16_t {
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kXf = 0x00E0,
    kSharedStrings = 0x00FC,
    kLabelShared = 0x00FD,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// Past these the library stops reading without a word (a record longer than its buffer), or
// fails (a record of the mini stream), or reads outside its own tables (cell formats).
constexpr std::uint16_t kMaxRecordBytes = 8224;
constexpr std::uint16_t kMaxMiniRecordBytes = 8191;
constexpr std::size_t kMaxCellFormats = 8192;
constexpr std::size_t kMaxDateFormats = 2048;
// The last day of 9999 as the library counts days, from 1900-01-01 or from 1904-01-02.
constexpr std::int64_t kLastDay1900 = 2958465;
constexpr std::int64_t kLastDay1904 = 2957003;

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

double f64(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The days the library counts for a date cell of this value: floor(value) as a C int, which
// takes what lies outside an int for its least value (no days).
std::int64_t dayCount(double value)
{
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int64_t>(std::floor(value));
}

// An RK value as the library decodes it: an integer, or a number.
struct RkValue {
    bool integer = false;
    std::int64_t whole = 0;
    double number = 0;
};

RkValue decodeRk(const unsigned char* p)
{
    const std::uint32_t raw = u32(p);
    RkValue v;
    if ((raw & 0x02) != 0) {
        const auto value = static_cast<std::int32_t>(raw) >> 2;
        if ((raw & 0x01) == 0) {
            v.integer = true;
            v.whole = value;
        } else {
            v.number = value / 100.0;
        }
        return v;
    }
    const std::uint64_t bits = std::uint64_t(raw & 0xFFFFFFFC) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    v.number = (raw & 0x01) ? d / 100.0 : d;
    return v;
}

// The library's reading of a number format: a date, a date and time, a time or none, by the
// letters it holds.
enum class FormatKind { None, Date, DateTime, Time };

FormatKind formatKind(const QString& format)
{
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (const QChar c : format) {
        switch (c.unicode()) {
        case 'Y':
        case 'y':
            ++y;
            break;
        case 'M':
        case 'm':
            ++m;
            break;
        case 'D':
        case 'd':
            ++d;
            break;
        case 'H':
        case 'h':
            ++h;
            break;
        case 'S':
        case 's':
            ++s;
            break;
        default:
            break;
        }
    }
    if (y && m && d && h)
        return FormatKind::DateTime;
    if ((y && m) || (m && d))
        return FormatKind::Date;
    if ((h && m) || (m && s))
        return FormatKind::Time;
    return FormatKind::None;
}

// The code pages the library converts from (anything else makes it refuse the workbook), and
// their names for decoding an Excel 5 sheet name.
std::optional<QString> codePageName(std::uint16_t page)
{
    static const std::uint16_t known[] = {367,  437,  720,  737,  775,   850,   852,  855,  857,  858,
                                          860,  861,  862,  863,  864,   865,   866,  869,  874,  932,
                                          936,  949,  950,  1200, 1250,  1251,  1252, 1253, 1254, 1255,
                                          1256, 1257, 1258, 1361, 10000, 32768, 32769};
    if (std::find(std::begin(known), std::end(known), page) == std::end(known))
        return std::nullopt;
    switch (page) {
    case 367:
        return QStringLiteral("US-ASCII");
    case 1200:
        return QStringLiteral("UTF-16LE");
    case 10000:
    case 32768:
        return QStringLiteral("macintosh");
    case 32769:
        return QStringLiteral("windows-1252");
    default:
        return page >= 1250 && page <= 1258 ? QStringLiteral("windows-%1").arg(page)
                                            : QStringLiteral("cp%1").arg(page);
    }
}

// The characters of a BIFF8 text in a record: `chars` characters after an option byte at `at`
// (and the rich-text and extended fields it announces); nullopt when they leave the record.
std::optional<QString> unicodeText(const unsigned char* r, qsizetype length, qsizetype at, int chars)
{
    if (at >= length)
        return std::nullopt;
    const unsigned char options = r[at];
    qsizetype start = at + 1 + ((options & 0x08) ? 2 : 0) + ((options & 0x04) ? 4 : 0);
    const int width = (options & 0x01) ? 2 : 1;
    if (start + qsizetype(chars) * width > length)
        return std::nullopt;
    QString text;
    text.reserve(chars);
    for (int i = 0; i < chars; ++i)
        text += width == 2 ? QChar(u16(r + start + 2 * i)) : QChar(char16_t(r[start + i]));
    return text;
}

// The shared strings (SST and its CONTINUE records, as pieces of record bodies): the first whose
// characters cross more than one record boundary, and its length. A string starting in a record
// of its own carries no option byte there; characters going on into the next record start it
// with one (whether they are one or two bytes wide). Rich text runs and extended data go on
// without one.
void findLongSharedText(const std::vector<QByteArrayView>& pieces, WorkbookDeclarations* out)
{
    if (pieces.empty() || pieces.front().size() < 8)
        return;
    const auto* first = reinterpret_cast<const unsigned char*>(pieces.front().data());
    const std::uint32_t declared = u32(first + 4);
    out->sharedTexts = declared;
    std::size_t piece = 0;
    qsizetype at = 8;
    auto bytes = [&] { return reinterpret_cast<const unsigned char*>(pieces[piece].data()); };
    auto left = [&] { return pieces[piece].size() - at; };
    // Moves to the next piece; false at the end of the table.
    auto next = [&] {
        if (++piece >= pieces.size())
            return false;
        at = 0;
        return true;
    };
    for (std::uint32_t k = 0; k < declared; ++k) {
        if (left() == 0 && !next())
            return;
        if (left() < 3)
            return;
        const int chars = u16(bytes() + at);
        const unsigned char options = bytes()[at + 2];
        at += 3;
        std::int64_t extra = 0;
        if (options & 0x08) {
            if (left() < 2)
                return;
            extra += 4 * std::int64_t(u16(bytes() + at));
            at += 2;
        }
        if (options & 0x04) {
            if (left() < 4)
                return;
            extra += u32(bytes() + at);
            at += 4;
        }
        int width = (options & 0x01) ? 2 : 1;
        int remaining = chars;
        int boundaries = 0;
        for (;;) {
            const int here = static_cast<int>(std::min<qsizetype>(remaining, left() / width));
            at += qsizetype(here) * width;
            remaining -= here;
            if (remaining == 0)
                break;
            if (!next() || left() < 1)
                return;
            ++boundaries;
            width = (bytes()[at] & 0x01) ? 2 : 1;
            ++at;
        }
        if (boundaries > 1) {
            out->longText = k;
            out->longTextChars = chars;
            return;
        }
        while (extra > 0) {
            const qsizetype skip = static_cast<qsizetype>(std::min<std::int64_t>(extra, left()));
            at += skip;
            extra -= skip;
            if (extra > 0 && !next())
                return;
        }
    }
}

// What the walk knows of one sheet.
struct SheetCells {
    bool substream = false; // its BOF was found
    bool ended = false;     // and its EOF
    bool dimensions = false;
    std::int64_t declaredRows = 0;
    std::int64_t declaredColumns = 0;
    std::int64_t rowsAt = -1; // stream offsets of the DIMENSIONS counts
    std::int64_t columnsAt = -1;
    bool cells = false;
    std::int64_t lastRow = -1;
    std::int64_t lastColumn = -1;      // of every cell, the runs of a MULRK included
    std::int64_t lastFirstColumn = -1; // of the first cell of each record (what the library counts)
};

class Walk {
public:
    Walk(const CompoundFile::Stream& stream, WorkbookDeclarations* out) : m_stream(stream), m_out(out) {}

    void run();

private:
    bool damaged(const QString& why)
    {
        m_out->damage = why;
        return false;
    }
    QString sheetName(int sheet) const { return m_out->sheets[static_cast<std::size_t>(sheet)].name; }
    bool record(std::uint16_t type, const unsigned char* r, qsizetype length, qsizetype at);
    bool boundSheet(const unsigned char* r, qsizetype length);
    bool format(const unsigned char* r, qsizetype length);
    bool cell(std::uint16_t type, const unsigned char* r, qsizetype length);
    bool dimensions(const unsigned char* r, qsizetype length, qsizetype at);
    void sharedStrings(const unsigned char* r, qsizetype length, qsizetype at);
    void checkDate(std::uint16_t xf, bool integer, std::int64_t whole, double number, int row, int column);
    bool finish();

    const CompoundFile::Stream& m_stream;
    WorkbookDeclarations* m_out;
    const unsigned char* m_bytes = nullptr;
    qsizetype m_size = 0;
    bool m_biff8 = true;
    int m_sheet = -1; // the sheet of the substream being read (-1: the globals, or none)
    std::vector<SheetCells> m_cells;
    std::uint16_t m_codePage = 1252;
    bool m_date1904 = false;
    std::vector<std::uint16_t> m_cellFormats;                        // XF -> number format
    std::vector<std::pair<std::uint16_t, FormatKind>> m_dateFormats; // as the library keeps them
    bool m_sharedSeen = false;
};

void Walk::run()
{
    m_bytes = reinterpret_cast<const unsigned char*>(m_stream.bytes.constData());
    m_size = m_stream.bytes.size();
    enum class State { First, InSubstream, Between } state = State::First;
    qsizetype pos = 0;
    // Records in order, as far as the library reads them: it stops without a word at a record of
    // type and length 0, at one longer than its buffer and at one that runs past the stream.
    for (;;) {
        if (pos + 4 > m_size)
            break;
        const std::uint16_t type = u16(m_bytes + pos);
        const std::uint16_t length = u16(m_bytes + pos + 2);
        if (type == 0 && length == 0)
            break;
        const bool whole = pos + 4 + length <= m_size;
        if (m_stream.inMiniStream && (length > kMaxMiniRecordBytes || !whole)) {
            damaged(QStringLiteral("un registro del libro sale de su flujo de datos"));
            return;
        }
        if (length > kMaxRecordBytes || !whole)
            break;
        const unsigned char* r = m_bytes + pos + 4;
        const qsizetype at = pos;
        pos += 4 + length;
        if (state == State::First) {
            if (type != kBof || length < 4) {
                damaged(QStringLiteral("no empieza con el registro de inicio de un libro"));
                return;
            }
            const std::uint16_t version = u16(r);
            if (version != 0x0600 && version != 0x0500) {
                damaged(QStringLiteral("no es un libro de Excel 97-2003 ni de Excel 5"));
                return;
            }
            m_biff8 = version == 0x0600;
            state = State::InSubstream;
            continue;
        }
        if (state == State::Between) {
            // After an end the library takes nothing but the start of another sheet.
            if (type != kBof) {
                damaged(QStringLiteral("tiene registros fuera de sus hojas"));
                return;
            }
            state = State::InSubstream;
            // A sheet's substream is the one its BOUNDSHEET record points at (the first sheet that
            // points there, among those listed so far).
            m_sheet = -1;
            for (std::size_t i = 0; i < m_out->sheets.size(); ++i) {
                if (m_out->sheets[i].offset == static_cast<std::uint32_t>(at)) {
                    m_sheet = static_cast<int>(i);
                    m_cells[i].substream = true;
                    break;
                }
            }
            continue;
        }
        if (type == kEof) {
            if (m_sheet >= 0)
                m_cells[static_cast<std::size_t>(m_sheet)].ended = true;
            state = State::Between;
            continue;
        }
        if (!record(type, r, length, at))
            return;
    }
    if (state != State::Between) {
        damaged(m_sheet >= 0
                    ? QStringLiteral("el libro termina antes del fin de la hoja %1").arg(sheetName(m_sheet))
                    : QStringLiteral("el libro termina antes del fin de sus registros"));
        return;
    }
    finish();
}

bool Walk::record(std::uint16_t type, const unsigned char* r, qsizetype length, qsizetype at)
{
    switch (type) {
    case kFilePass:
        m_out->password = true;
        return false;
    case kCodePage:
        if (length < 2)
            return damaged(QStringLiteral("su registro de pagina de codigos esta incompleto"));
        m_codePage = u16(r);
        if (!codePageName(m_codePage))
            return damaged(
                QStringLiteral("usa la pagina de codigos %1, que el lector no conoce").arg(m_codePage));
        return true;
    case kDateMode:
        if (length < 2)
            return damaged(QStringLiteral("su registro de fechas esta incompleto"));
        m_date1904 = u16(r) != 0;
        return true;
    case kBoundSheet:
        return boundSheet(r, length);
    case kSharedStrings:
        if (m_sharedSeen)
            return damaged(QStringLiteral("tiene dos tablas de textos compartidos"));
        m_sharedSeen = true;
        sharedStrings(r, length, at);
        return true;
    case kFormat:
        return format(r, length);
    case kXf:
        if (length < 4)
            return damaged(QStringLiteral("un formato de celda esta incompleto"));
        if (m_cellFormats.size() >= kMaxCellFormats)
            return damaged(QStringLiteral("tiene mas de %1 formatos de celda").arg(kMaxCellFormats));
        m_cellFormats.push_back(u16(r + 2));
        return true;
    case kDimensions:
        return dimensions(r, length, at);
    case kNumber:
    case kRk:
    case kMulRk:
    case kLabel:
    case kLabelShared:
    case kBoolErr:
        return cell(type, r, length);
    default:
        return true;
    }
}

bool Walk::boundSheet(const unsigned char* r, qsizetype length)
{
    const qsizetype nameAt = m_biff8 ? 8 : 7;
    if (length < nameAt)
        return damaged(QStringLiteral("el registro de una hoja esta incompleto"));
    const int chars = r[6];
    if (chars == 0)
        return damaged(QStringLiteral("una hoja no tiene nombre"));
    SheetVisibility sheet;
    sheet.offset = u32(r);
    sheet.visibility = r[4] & 0x03;
    sheet.type = r[5];
    if (m_biff8) {
        const bool wide = r[7] != 0;
        if (nameAt + qsizetype(chars) * (wide ? 2 : 1) > length)
            return damaged(QStringLiteral("el nombre de una hoja sale de su registro"));
        for (int i = 0; i < chars; ++i)
            sheet.name += wide ? QChar(u16(r + nameAt + 2 * i)) : QChar(char16_t(r[nameAt + i]));
        if (!sheet.name.isValidUtf16())
            return damaged(QStringLiteral("el nombre de una hoja esta danado"));
    } else {
        if (nameAt + chars > length)
            return damaged(QStringLiteral("el nombre de una hoja sale de su registro"));
        QStringDecoder decoder(
            codePageName(m_codePage).value_or(QStringLiteral("windows-1252")).toLatin1().constData());
        if (!decoder.isValid())
            decoder = QStringDecoder("windows-1252");
        sheet.name = decoder(QByteArrayView(reinterpret_cast<const char*>(r + nameAt), chars));
    }
    if (m_out->sheets.size() >= 65535)
        return damaged(QStringLiteral("tiene mas hojas de las que puede leer el lector"));
    m_out->sheets.push_back(sheet);
    m_cells.emplace_back();
    return true;
}

bool Walk::format(const unsigned char* r, qsizetype length)
{
    if (length < 4)
        return damaged(QStringLiteral("un formato de numero esta incompleto"));
    const std::uint16_t index = u16(r);
    QString text;
    if (m_biff8) {
        const int chars = u16(r + 2);
        if (chars == 0)
            return damaged(QStringLiteral("un formato de numero esta vacio"));
        const std::optional<QString> decoded = unicodeText(r, length, 4, chars);
        if (!decoded)
            return damaged(QStringLiteral("un formato de numero sale de su registro"));
        text = *decoded;
    } else {
        // (The library takes an Excel 5 format from its length byte on.)
        const int bytes = r[3];
        if (3 + bytes > length)
            return damaged(QStringLiteral("un formato de numero sale de su registro"));
        text = QString::fromLatin1(reinterpret_cast<const char*>(r + 3), bytes);
    }
    const FormatKind kind = formatKind(text);
    if (kind != FormatKind::None && m_dateFormats.size() < kMaxDateFormats)
        m_dateFormats.emplace_back(index, kind);
    return true;
}

void Walk::checkDate(std::uint16_t xf, bool integer, std::int64_t whole, double number, int row, int column)
{
    if (m_out->lateDateSheet >= 0 || xf >= m_cellFormats.size())
        return;
    const std::uint16_t format = m_cellFormats[xf];
    FormatKind kind = FormatKind::None;
    if (format >= 14 && format <= 17)
        kind = FormatKind::Date;
    else if (format == 22)
        kind = FormatKind::DateTime;
    else if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47))
        kind = FormatKind::Time;
    else {
        for (const auto& [index, k] : m_dateFormats) {
            if (index == format) {
                kind = k;
                break;
            }
        }
    }
    if (kind != FormatKind::Date && kind != FormatKind::DateTime)
        return;
    const std::int64_t days = integer ? whole : dayCount(number);
    if (days <= (m_date1904 ? kLastDay1904 : kLastDay1900))
        return;
    m_out->lateDateSheet = m_sheet;
    m_out->lateDateRow = row;
    m_out->lateDateColumn = column;
    m_out->lateDateDays = days;
}

bool Walk::cell(std::uint16_t type, const unsigned char* r, qsizetype length)
{
    if (m_sheet < 0)
        return damaged(QStringLiteral("tiene celdas fuera de sus hojas"));
    SheetCells& sheet = m_cells[static_cast<std::size_t>(m_sheet)];
    static const std::pair<std::uint16_t, qsizetype> minimum[] = {
        {kNumber, 14}, {kRk, 10}, {kMulRk, 4}, {kLabel, 8}, {kLabelShared, 10}, {kBoolErr, 7}};
    for (const auto& [t, bytes] : minimum) {
        if (t == type && length < bytes)
            return damaged(QStringLiteral("una celda de la hoja %1 esta incompleta").arg(sheetName(m_sheet)));
    }
    const int row = u16(r);
    const int column = u16(r + 2);
    int cells = 1;
    switch (type) {
    case kNumber:
        checkDate(u16(r + 4), false, 0, f64(r + 6), row, column);
        break;
    case kRk: {
        const RkValue v = decodeRk(r + 6);
        checkDate(u16(r + 4), v.integer, v.whole, v.number, row, column);
        break;
    }
    case kMulRk:
        // The library reads a value for every 6 bytes that end before the record's last 2.
        cells = length > 10 ? static_cast<int>((length - 11) / 6 + 1) : 0;
        for (int k = 0; k < cells; ++k) {
            const RkValue v = decodeRk(r + 4 + 6 * k + 2);
            checkDate(u16(r + 4 + 6 * k), v.integer, v.whole, v.number, row, column + k);
        }
        if (column + cells - 1 > 0xFFFF)
            return damaged(QStringLiteral("una fila de celdas de la hoja %1 pasa de la ultima columna")
                               .arg(sheetName(m_sheet)));
        break;
    case kLabel: {
        const int chars = u16(r + 6);
        const bool fits = m_biff8 ? unicodeText(r, length, 8, chars).has_value() : 8 + chars <= length;
        if (!fits)
            return damaged(QStringLiteral("el texto de una celda de la hoja %1 sale de su registro")
                               .arg(sheetName(m_sheet)));
        break;
    }
    case kLabelShared:
        if (m_out->longText >= 0 && m_out->longTextSheet < 0 &&
            u32(r + 6) == static_cast<std::uint32_t>(m_out->longText)) {
            m_out->longTextSheet = m_sheet;
            m_out->longTextRow = row;
            m_out->longTextColumn = column;
        }
        break;
    default:
        break;
    }
    if (cells == 0)
        return true;
    sheet.cells = true;
    sheet.lastRow = std::max<std::int64_t>(sheet.lastRow, row);
    sheet.lastFirstColumn = std::max<std::int64_t>(sheet.lastFirstColumn, column);
    sheet.lastColumn = std::max<std::int64_t>(sheet.lastColumn, column + cells - 1);
    return true;
}

bool Walk::dimensions(const unsigned char* r, qsizetype length, qsizetype at)
{
    // In the globals the library has no sheet to give it to, and leaves it.
    if (m_sheet < 0)
        return true;
    SheetCells& sheet = m_cells[static_cast<std::size_t>(m_sheet)];
    if (length < (m_biff8 ? 14 : 10))
        return damaged(QStringLiteral("el registro de dimensiones de la hoja %1 esta incompleto")
                           .arg(sheetName(m_sheet)));
    if (sheet.dimensions)
        return damaged(
            QStringLiteral("la hoja %1 tiene dos registros de dimensiones").arg(sheetName(m_sheet)));
    // The library sets aside the cells it meets before a sheet's dimensions.
    if (sheet.cells)
        return damaged(QStringLiteral("la hoja %1 tiene celdas antes de su registro de dimensiones")
                           .arg(sheetName(m_sheet)));
    sheet.dimensions = true;
    if (m_biff8) {
        sheet.declaredRows = u32(r + 4);
        sheet.declaredColumns = u16(r + 10);
        sheet.rowsAt = at + 4 + 4;
        sheet.columnsAt = at + 4 + 10;
    } else {
        sheet.declaredRows = u16(r + 2);
        sheet.declaredColumns = u16(r + 6);
        sheet.rowsAt = at + 4 + 2;
        sheet.columnsAt = at + 4 + 6;
    }
    return true;
}

void Walk::sharedStrings(const unsigned char* r, qsizetype length, qsizetype at)
{
    if (!m_biff8)
        return;
    std::vector<QByteArrayView> pieces{QByteArrayView(reinterpret_cast<const char*>(r), length)};
    for (qsizetype q = at + 4 + length; q + 4 <= m_size && u16(m_bytes + q) == kContinue;) {
        const std::uint16_t more = u16(m_bytes + q + 2);
        if (q + 4 + more > m_size)
            break;
        pieces.emplace_back(reinterpret_cast<const char*>(m_bytes + q + 4), more);
        q += 4 + more;
    }
    findLongSharedText(pieces, m_out);
}

bool Walk::finish()
{
    const int fieldBytes = m_biff8 ? 4 : 2;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const SheetCells& sheet = m_cells[i];
        const QString& name = m_out->sheets[i].name;
        // A sheet whose substream the library does not find is read as empty.
        if (!sheet.substream || !sheet.ended)
            return damaged(QStringLiteral("no se encuentra la hoja %1 dentro del libro").arg(name));
        WorkbookDeclarations::Area area;
        if (sheet.dimensions) {
            area.rows = std::max(sheet.declaredRows, sheet.lastRow + 1);
            area.columns = std::max(sheet.declaredColumns, sheet.lastColumn + 1);
            const std::int64_t maxRows = m_biff8 ? 0xFFFFFFFFLL : 0xFFFF;
            if (area.rows > maxRows || area.columns > 0xFFFF)
                return damaged(QStringLiteral("la hoja %1 tiene celdas fuera de las filas o columnas que el "
                                              "lector admite")
                                   .arg(name));
            // The cells some writers leave past the declared area: the library is given an area
            // that holds them (otherwise it refuses the whole workbook).
            auto patch = [&](std::int64_t at, std::int64_t value, int bytes) {
                for (int b = 0; b < bytes; ++b)
                    m_out->patches.emplace_back(m_stream.fileOffset(at + b), char((value >> (8 * b)) & 0xFF));
            };
            if (area.rows != sheet.declaredRows)
                patch(sheet.rowsAt, area.rows, fieldBytes);
            if (area.columns != sheet.declaredColumns)
                patch(sheet.columnsAt, area.columns, 2);
        } else {
            // As the library sizes a sheet without dimensions: up to the last row and the last
            // first column of its records (a run of cells past that makes it refuse the workbook).
            if (sheet.lastColumn > sheet.lastFirstColumn)
                return damaged(QStringLiteral("la hoja %1 no declara sus dimensiones y tiene filas de celdas "
                                              "que el lector no puede ubicar")
                                   .arg(name));
            area.declared = false;
            area.rows = std::max<std::int64_t>(0, sheet.lastRow) + 1;
            area.columns = std::max<std::int64_t>(0, sheet.lastFirstColumn) + 1;
            if (area.columns > 0xFFFF)
                return damaged(QStringLiteral("la hoja %1 tiene celdas fuera de las columnas que el lector "
                                              "admite")
                                   .arg(name));
        }
        m_out->areas.push_back(area);
    }
    return true;
}

} // namespace

WorkbookDeclarations readWorkbookDeclarations(const unsigned char* data, std::int64_t size)
{
    WorkbookDeclarations out;
    CompoundFile file;
    QString why;
    if (!file.open(data, size, &why)) {
        out.damage = why;
        return out;
    }
    const int workbook = file.workbookEntry();
    if (workbook < 0) {
        out.damage = QStringLiteral("no tiene el flujo del libro (Workbook)");
        return out;
    }
    CompoundFile::Stream stream;
    if (!file.readWorkbookStream(workbook, &stream, &why)) {
        out.damage = why;
        return out;
    }
    out.streamBytes = stream.bytes.size();
    Walk(stream, &out).run();
    if (!out.damage.isEmpty() || out.password) {
        out.areas.clear();
        out.patches.clear();
    }
    return out;
}

std::vector<SheetVisibility> readSheetVisibility(const unsigned char* data, std::int64_t size)
{
    WorkbookDeclarations declared = readWorkbookDeclarations(data, size);
    if (!declared.damage.isEmpty() || declared.password)
        return {};
    return std::move(declared.sheets);
}

} // namespace corvina::sources
