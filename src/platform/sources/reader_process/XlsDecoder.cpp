#include "platform/sources/reader_process/XlsDecoder.h"

#include "platform/sources/BiffRecords.h"
#include "platform/sources/XlsReplyFormat.h"
#include "platform/sources/reader_process/FormulaTokens.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include <iconv.h>

namespace corvina::sources::xlsdecoder {

namespace {

using namespace biff;
namespace reply = xlsreply;

// The day `days` after 1970-01-01 in the proleptic Gregorian calendar.
void civilDate(std::int64_t days, int* year, int* month, int* day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// Days from 1970-01-01 to 1899-12-30 and to 1904-01-01.
constexpr std::int64_t kEpoch1900 = -25569;
constexpr std::int64_t kEpoch1904 = -24107;

} // namespace

DateText dateText(double value, int kind, bool date1904, int secondDecimals)
{
    DateText out;
    const auto format = static_cast<FormatKind>(kind);
    if (!std::isfinite(value) || std::fabs(value) > 1e8)
        return out;
    constexpr std::int64_t kMicrosPerDay = std::int64_t(86400) * 1000000;
    // In microseconds: what a double holds of a time of day, beyond what any format shows.
    const std::int64_t micros = std::llround(value * 86400e6);
    const int decimals = std::clamp(secondDecimals, 0, 3);
    std::int64_t unit = 1000000;
    for (int d = 0; d < decimals; ++d)
        unit /= 10;
    // "hh:mm:ss" and the decimals shown.
    auto clock = [&](char* at, std::size_t room, std::int64_t shown, bool elapsed) {
        const std::int64_t seconds = shown / 1000000;
        int n = elapsed ? std::snprintf(at, room, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                                        static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60))
                        : std::snprintf(at, room, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                                        static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        if (decimals > 0)
            n += std::snprintf(at + n, room - static_cast<std::size_t>(n), ".%0*lld", decimals,
                               static_cast<long long>(shown % 1000000 / unit));
        return static_cast<std::size_t>(n);
    };
    if (format == FormatKind::Duration) {
        const std::int64_t magnitude = micros < 0 ? -micros : micros;
        const std::size_t sign = micros < 0 ? 1 : 0;
        if (sign)
            out.text[0] = '-';
        out.size = sign + clock(out.text + sign, sizeof out.text - sign, magnitude / unit * unit, true);
        out.tag = reply::kTime;
        return out;
    }
    if (micros < 0)
        return out;
    std::int64_t serialDay = micros / kMicrosPerDay;
    std::int64_t ofDay = micros % kMicrosPerDay;
    if (format == FormatKind::Time) {
        out.size = clock(out.text, sizeof out.text, ofDay / unit * unit, false);
        out.tag = reply::kTime;
        return out;
    }
    if (format == FormatKind::DateTime) {
        // The seconds shown are cut, unless rounding them reaches midnight: then the next day.
        if ((ofDay + unit / 2) / unit * unit >= kMicrosPerDay) {
            ++serialDay;
            ofDay = 0;
        }
        ofDay = ofDay / unit * unit;
    }
    int year = 1900, month = 2, day = 29;
    if (date1904) {
        civilDate(kEpoch1904 + serialDay, &year, &month, &day);
    } else if (serialDay == 0) {
        return out; // (Excel's "1900-01-00")
    } else if (serialDay != 60) {
        // Excel's 1900 calendar counts a 29 February 1900 that never was: the days before it are
        // one day later than the count from 1899-12-30 says.
        civilDate(kEpoch1900 + serialDay + (serialDay < 60 ? 1 : 0), &year, &month, &day);
    }
    if (year > 9999)
        return out;
    const bool fictitious = !date1904 && serialDay == 60;
    out.size = static_cast<std::size_t>(
        std::snprintf(out.text, sizeof out.text, "%04d-%02d-%02d", year, month, day));
    if (format == FormatKind::Date) {
        out.tag = fictitious ? reply::kText : reply::kDate;
        return out;
    }
    // (A date and time keeps whole seconds.)
    const int seconds = static_cast<int>(ofDay / 1000000);
    out.size += static_cast<std::size_t>(std::snprintf(out.text + out.size, sizeof out.text - out.size,
                                                       " %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                                                       seconds % 60));
    out.tag = fictitious ? reply::kText : reply::kDateTime;
    return out;
}

namespace {

// The answer, written little-endian.
class Writer {
public:
    explicit Writer(AnswerOutput& out) : m_out(out) {}
    void bytes(const void* data, std::size_t size) { m_out.write(data, size); }
    void u8(unsigned char v) { bytes(&v, 1); }
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }
    void u64(std::uint64_t v) { little(v, 8); }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        little(bits, 8);
    }
    void cell(char tag, std::uint32_t row, std::uint16_t column)
    {
        u8(static_cast<unsigned char>(tag));
        u32(row);
        u16(column);
    }

private:
    void little(std::uint64_t v, int size)
    {
        unsigned char b[8];
        for (int i = 0; i < size; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        bytes(b, static_cast<std::size_t>(size));
    }
    AnswerOutput& m_out;
};

// UTF-8 from a text's pieces: UTF-16 code units (two-byte characters, or one-byte ones that are
// their low byte), a lone surrogate written as U+FFFD.
class Utf8 {
public:
    explicit Utf8(std::string& out) : m_out(out) {}
    void operator()(const unsigned char* p, std::uint32_t count, bool wide)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            unit(wide ? u16(p + 2 * i) : p[i]);
    }
    void finish()
    {
        if (m_high)
            point(0xFFFD);
        m_high = 0;
    }

private:
    void unit(std::uint16_t u)
    {
        if (m_high) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                point(0x10000 + ((std::uint32_t(m_high) - 0xD800) << 10) + (u - 0xDC00));
                m_high = 0;
                return;
            }
            point(0xFFFD);
            m_high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            m_high = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            point(0xFFFD);
        else
            point(u);
    }
    void point(std::uint32_t c)
    {
        if (c < 0x80) {
            m_out += static_cast<char>(c);
        } else if (c < 0x800) {
            m_out += static_cast<char>(0xC0 | (c >> 6));
            m_out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            m_out += static_cast<char>(0xE0 | (c >> 12));
            m_out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            m_out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            m_out += static_cast<char>(0xF0 | (c >> 18));
            m_out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            m_out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            m_out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::string& m_out;
    std::uint16_t m_high = 0;
};

// Excel 5 texts are bytes in the workbook's code page, converted with the C library's iconv.
class CodePage {
public:
    ~CodePage()
    {
        if (m_open)
            iconv_close(m_iconv);
    }
    void set(std::uint16_t page) { m_page = page; }
    std::uint16_t page() const { return m_page; }
    // Appends `bytes` as UTF-8; false when the code page is one the C library does not convert.
    bool convert(const std::string& bytes, std::string& out)
    {
        if (!m_open && !open())
            return false;
        iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
        std::string buffer(bytes.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* to = buffer.data();
        std::size_t toLeft = buffer.size();
        while (inLeft > 0) {
            if (iconv(m_iconv, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG)
                return false;
            // A byte the code page has no character for, as Excel shows it: a question mark.
            ++in;
            --inLeft;
            if (toLeft == 0)
                return false;
            *to++ = '?';
            --toLeft;
        }
        out.append(buffer.data(), buffer.size() - toLeft);
        return true;
    }

private:
    bool open()
    {
        char name[16];
        switch (m_page) {
        case 367:
            std::strcpy(name, "ASCII");
            break;
        case 1200:
        case 32769:
            std::strcpy(name, "CP1252");
            break;
        case 1361:
            std::strcpy(name, "JOHAB");
            break;
        case 10000:
        case 32768:
            std::strcpy(name, "MACINTOSH");
            break;
        default:
            std::snprintf(name, sizeof name, "CP%u", static_cast<unsigned>(m_page));
            break;
        }
        m_iconv = iconv_open("UTF-8", name);
        m_open = m_iconv != reinterpret_cast<iconv_t>(-1);
        return m_open;
    }

    std::uint16_t m_page = 1252;
    iconv_t m_iconv{};
    bool m_open = false;
};

// A cell as the decoder keeps it until its sheet is written: 16 bytes, whatever it holds.
struct Cell {
    // EmptyResult: a formula whose stored result is the empty text, with what its expression can
    // give (FormulaGives) as its format and, when its expression is a group's, the group's first
    // cell (groupCell) as its value. WithoutValue: a formula the workbook holds no value of.
    enum Kind : std::uint8_t { Number, Text, Shared, Boolean, Error, EmptyResult, WithoutValue };
    std::uint32_t row = 0;
    std::uint16_t column = 0;
    Kind kind = Number;
    std::uint8_t format = 0; // a Number's FormatKind, and the decimals of a second in the high bits
    std::uint64_t value = 0; // a Number's bits; a Text's offset (32) and bytes (32) in its sheet's
                             // texts; a Shared text's number; a Boolean's or an Error's byte
};
static_assert(sizeof(Cell) == 16, "a cell takes 16 bytes");

struct Sheet {
    std::string name;
    std::uint32_t offset = 0;
    int type = 0;
    std::vector<Cell> cells;
    std::string texts;
    std::uint32_t rows = 0;
    std::uint16_t columns = 0;
};

class Decoder {
public:
    Decoder(const unsigned char* stream, std::size_t size) : m_stream(stream), m_size(size) {}
    bool run();
    void write(Writer& out);

private:
    bool globals(const RecordView& r);
    bool sheetRecord(Sheet& sheet, const RecordView& r, Records& records);
    // `cell`: a cell's text (or a formula's), not a name or a format.
    bool text(Continued& in, std::uint32_t chars, std::string& out, bool cell = false);
    bool smallText(const unsigned char* p, std::size_t length, std::size_t at, std::uint32_t chars,
                   std::string& out);
    bool sharedStrings(const RecordView& r);
    // The format kind of a cell's XF, and the decimals of a second it shows in the high bits.
    std::uint8_t formatOf(std::uint16_t xf) const;
    void number(Sheet& sheet, std::uint32_t row, std::uint16_t column, std::uint16_t xf, double value);
    void add(Sheet& sheet, Cell cell);
    bool textCell(Sheet& sheet, std::uint32_t row, std::uint16_t column, Continued& in, std::uint32_t chars);

    const unsigned char* m_stream;
    std::size_t m_size;
    bool m_biff8 = true;
    bool m_date1904 = false;
    CodePage m_codePage;
    std::vector<std::uint16_t> m_cellFormats;                  // XF -> number format
    std::unordered_map<std::uint16_t, std::uint8_t> m_formats; // FORMAT records, as formatOf()
    std::vector<Sheet> m_sheets;
    std::string m_shared; // the shared texts, one after another, in UTF-8
    std::vector<std::uint32_t> m_sharedEnds;
    bool m_sharedSeen = false;
    // Whether the workbook keeps its formulas' results, as its records say: a formula keeps a
    // result other than the empty text (a number, a text, a logical value, an error), or the
    // workbook names the calculation that computed them (RECALCID, which Excel 2000 and later and
    // LibreOffice write), or its sheets say that their writer computes them before it saves
    // (SAVERECALC 1 in every sheet that has one, as gnumeric, which writes no RECALCID, and Excel
    // write it). A library that computes nothing (xlwt) writes the empty text in place of every
    // result, names no calculation and writes SAVERECALC 0: its formulas have no value here,
    // whatever they could give.
    bool m_formulaResults = false;
    bool m_recalculated = false;
    bool m_savedComputed = false;   // a sheet's SAVERECALC said 1
    bool m_savedUncomputed = false; // a sheet's SAVERECALC said 0
    // The shared and array groups by their first cell, and what each group's expression can give,
    // in the stream's order (a few bytes each, as the cells).
    static std::uint64_t groupCell(std::size_t sheet, std::uint32_t row, std::uint16_t column)
    {
        return (std::uint64_t(sheet) << 48) | (std::uint64_t(row) << 16) | column;
    }
    std::vector<std::pair<std::uint64_t, FormulaReading>> m_groups;
    bool m_groupsInOrder = true; // as every writer writes them: by sheet, row and column
    void addGroup(std::uint64_t cell, FormulaReading reading);
    // The kinds of value a group's expression gives, of the groups read so far: kGivesAnything where the
    // group is not found.
    unsigned groupKinds(std::uint64_t cell) const;
    // What a formula that keeps the empty text can give (its group's, for a group's formula).
    FormulaGives emptyResultGives(const Cell& cell) const;
    // The kinds of value the formula of a FORMULA record (at its sheet, row and column) may give;
    // for a group's formula, the group's, its first cell's SHRFMLA or ARRAY record taken first
    // where it comes next.
    unsigned formulaKinds(Sheet& sheet, const RecordView& r, Records& records);
};

// An Excel 5 workbook that declares Unicode (code page 1200, as gnumeric writes one) holds a cell's
// text that is all ASCII in one byte a character and any other in UTF-16, its length in bytes,
// with nothing that says which. LibreOffice reads every one a byte a character. A text is read as
// UTF-16 only when its bytes can be no text of one byte a character: a zero byte or one past 0x7F
// (every accented Latin letter, Greek, Hebrew, kana, hangul and most kanji hold one), or, in the
// scripts whose UTF-16 holds neither (Cyrillic, Arabic, Thai), two characters or more whose every
// second byte is one and the same control byte (the script's high byte), which no one types. Any
// other text is ASCII as written, as LibreOffice shows it: a control byte in it is one of its
// characters ("x" and a vertical tab, as a soft line break leaves one; "A\x01B\x02"; also every
// second one a blank's control byte, "x\vy\v", or that of the Latin letters past Latin-1,
// "A\x01B\x01C\x01", since no text is written in those letters alone), and a text that could be
// either ("B0D0F0", or hiragana alone) stays ASCII, as a kanji text all of whose bytes are
// printable ASCII does. A text of one character of those scripts ("Я", "ก" in UTF-16: "/\x04",
// "\x01\x0e") reads as its two bytes, as LibreOffice shows it: nothing tells it from ASCII.
bool unicodeText(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() % 2 != 0)
        return false;
    bool notSingleByte = false;
    // Every character's high byte one control byte, as U+0100..U+1FFF of one script.
    const auto script = static_cast<unsigned char>(bytes[1]);
    bool oneScript = bytes.size() >= 4 && script > 0x02 && script < 0x20 &&
                     !(script >= '\t' && script <= '\r'); // (tab, line feed, vertical tab, form feed, return)
    bool highSurrogate = false;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        notSingleByte = notSingleByte || low == 0 || high == 0 || low >= 0x80 || high >= 0x80;
        oneScript = oneScript && high == script;
        // Well-formed UTF-16: each high surrogate followed by a low one.
        const unsigned unit = low | (unsigned(high) << 8);
        const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (isLow != highSurrogate)
            return false;
        highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
    }
    return !highSurrogate && (notSingleByte || oneScript);
}

bool Decoder::text(Continued& in, std::uint32_t chars, std::string& out, bool cell)
{
    if (m_biff8) {
        Utf8 utf8(out);
        const bool ok = readText(in, chars, true, utf8);
        utf8.finish();
        return ok;
    }
    std::string bytes;
    if (!readText(in, chars, false, [&](const unsigned char* p, std::uint32_t n, bool) {
            bytes.append(reinterpret_cast<const char*>(p), n);
        }))
        return false;
    if (cell && m_codePage.page() == 1200 && unicodeText(bytes)) {
        Utf8 utf8(out);
        utf8(reinterpret_cast<const unsigned char*>(bytes.data()),
             static_cast<std::uint32_t>(bytes.size() / 2), true);
        utf8.finish();
        return true;
    }
    return m_codePage.convert(bytes, out);
}

// A text held whole in one record's body, from `at`.
bool Decoder::smallText(const unsigned char* p, std::size_t length, std::size_t at, std::uint32_t chars,
                        std::string& out)
{
    if (at > length)
        return false;
    Continued in(p + at, length - at);
    return text(in, chars, out);
}

bool Decoder::sharedStrings(const RecordView& r)
{
    if (!m_biff8 || m_sharedSeen)
        return !m_sharedSeen;
    m_sharedSeen = true;
    Continued in(m_stream, m_size, r);
    return readSharedStrings(in, [&](Continued& from, std::uint32_t chars) {
        if (!text(from, chars, m_shared))
            return false;
        m_sharedEnds.push_back(static_cast<std::uint32_t>(m_shared.size()));
        return true;
    });
}

std::uint8_t Decoder::formatOf(std::uint16_t xf) const
{
    if (xf >= m_cellFormats.size())
        return static_cast<std::uint8_t>(FormatKind::Number);
    const std::uint16_t format = m_cellFormats[xf];
    const auto own = m_formats.find(format);
    if (own != m_formats.end())
        return own->second;
    return static_cast<std::uint8_t>(static_cast<int>(builtinFormatKind(format)) |
                                     (format == 47 ? 1 << 4 : 0));
}

void Decoder::add(Sheet& sheet, Cell cell)
{
    sheet.cells.push_back(cell);
}

void Decoder::number(Sheet& sheet, std::uint32_t row, std::uint16_t column, std::uint16_t xf, double value)
{
    Cell c{row, column, Cell::Number, formatOf(xf), 0};
    std::memcpy(&c.value, &value, sizeof value);
    add(sheet, c);
}

bool Decoder::textCell(Sheet& sheet, std::uint32_t row, std::uint16_t column, Continued& in,
                       std::uint32_t chars)
{
    const std::size_t start = sheet.texts.size();
    if (!text(in, chars, sheet.texts, true))
        return false;
    const std::size_t bytes = sheet.texts.size() - start;
    if (bytes == 0)
        return true; // an empty text is an empty cell
    if (start > 0xFFFFFFFFu)
        return false;
    add(sheet, Cell{row, column, Cell::Text, 0, (std::uint64_t(start) << 32) | bytes});
    return true;
}

bool Decoder::globals(const RecordView& r)
{
    const unsigned char* p = r.body;
    switch (r.type) {
    case kCodePage:
        if (r.length < 2)
            return false;
        m_codePage.set(u16(p));
        return true;
    case kDateMode:
        if (r.length < 2)
            return false;
        m_date1904 = u16(p) != 0;
        return true;
    case kXf:
        if (r.length < 4)
            return false;
        m_cellFormats.push_back(u16(p + 2));
        return true;
    case kFormat: {
        if (r.length < 3)
            return false;
        std::string code;
        const bool ok = m_biff8 ? r.length >= 4 && smallText(p, r.length, 4, u16(p + 2), code)
                                : smallText(p, r.length, 3, p[2], code);
        if (!ok)
            return false;
        int decimals = 0;
        const FormatKind kind = formatKind(code.data(), code.size(), &decimals);
        m_formats[u16(p)] = static_cast<std::uint8_t>(static_cast<int>(kind) | (decimals << 4));
        return true;
    }
    case kBoundSheet: {
        if (r.length < 7)
            return false;
        Sheet sheet;
        sheet.offset = u32(p);
        sheet.type = p[5];
        if (!smallText(p, r.length, 7, p[6], sheet.name))
            return false;
        m_sheets.push_back(std::move(sheet));
        return m_sheets.size() <= 0xFFFF;
    }
    case kSharedStrings:
        return sharedStrings(r);
    case kRecalcId:
        m_recalculated = true;
        return true;
    default:
        return true;
    }
}

bool Decoder::sheetRecord(Sheet& sheet, const RecordView& r, Records& records)
{
    const unsigned char* p = r.body;
    // The expression of a shared formula or an array, after the first formula of its group.
    if (r.type == kSharedFormula || r.type == kArray) {
        const std::size_t at = r.type == kSharedFormula ? 8 : 12;
        if (r.length >= at + 2) {
            const std::size_t size = u16(p + at);
            addGroup(groupCell(static_cast<std::size_t>(&sheet - m_sheets.data()), u16(p), p[4]),
                     r.length >= at + 2 + size ? readFormula(p + at + 2, size, m_biff8)
                                               : FormulaReading{FormulaGives::Unknown, kGivesAnything});
        }
        return true;
    }
    if (r.type == kSaveRecalc) {
        if (r.length >= 2)
            (u16(p) != 0 ? m_savedComputed : m_savedUncomputed) = true;
        return true;
    }
    static const std::pair<std::uint16_t, std::uint16_t> minimum[] = {
        {kNumber, 14},    {kRk, 10},          {kMulRk, 6},   {kLabel, 8},
        {kRichString, 8}, {kLabelShared, 10}, {kBoolErr, 8}, {kFormula, 20}};
    bool cell = false;
    for (const auto& [type, bytes] : minimum) {
        if (type == r.type) {
            if (r.length < bytes)
                return false;
            cell = true;
        }
    }
    if (!cell)
        return true;
    const std::uint32_t row = u16(p);
    const std::uint16_t column = u16(p + 2);
    if (column == 0xFFFF)
        return false;
    switch (r.type) {
    case kNumber:
        number(sheet, row, column, u16(p + 4), f64(p + 6));
        return true;
    case kRk:
        number(sheet, row, column, u16(p + 4), rkValue(p + 6));
        return true;
    case kMulRk: {
        const std::uint16_t last = u16(p + r.length - 2);
        if (last < column || last == 0xFFFF ||
            std::size_t(r.length) != 6 + 6 * std::size_t(last - column + 1))
            return false;
        for (std::uint16_t c = column; c <= last; ++c) {
            const unsigned char* at = p + 4 + 6 * std::size_t(c - column);
            number(sheet, row, c, u16(at), rkValue(at + 2));
        }
        return true;
    }
    case kLabel:
    case kRichString: {
        Continued in(m_stream, m_size, r, 8);
        return textCell(sheet, row, column, in, u16(p + 6));
    }
    case kLabelShared: {
        const std::uint32_t index = u32(p + 6);
        if (index >= m_sharedEnds.size())
            return false;
        const std::uint32_t start = index == 0 ? 0 : m_sharedEnds[index - 1];
        if (m_sharedEnds[index] > start)
            add(sheet, Cell{row, column, Cell::Shared, 0, index});
        return true;
    }
    case kBoolErr: {
        const unsigned char value = p[6];
        if (p[7] == 0) {
            if (value > 1)
                return false;
            add(sheet, Cell{row, column, Cell::Boolean, 0, value});
        } else {
            // (Any code: one the format does not name is still an error, never the workbook's.)
            if (p[7] != 1)
                return false;
            add(sheet, Cell{row, column, Cell::Error, 0, value});
        }
        return true;
    }
    case kFormula: {
        const unsigned char* result = p + 6;
        // A result of a kind the formula's expression cannot give (a number for "V-"&A1: LibreOffice's
        // .xls keeps 0 in place of every text result, and computes them again on opening) is no
        // result: no value.
        const bool numberResult = u16(result + 6) != 0xFFFF;
        if (numberResult || result[0] == 0 || result[0] == 1) {
            const unsigned kinds = formulaKinds(sheet, r, records);
            if (numberResult || result[0] == 1) {
                if (!(kinds & kGivesNumber)) {
                    add(sheet, Cell{row, column, Cell::WithoutValue, 0, 0});
                    return true;
                }
                m_formulaResults = true;
                if (numberResult)
                    number(sheet, row, column, u16(p + 4), f64(result));
                else
                    add(sheet, Cell{row, column, Cell::Boolean, 0, std::uint64_t(result[2] != 0)});
                return true;
            }
            // A text: the STRING record after it (after the shared formula, array or table the
            // cell belongs to) holds it.
            RecordView next;
            while (records.peek() == kSharedFormula || records.peek() == kArray || records.peek() == kTable) {
                if (records.next(&next) != Records::kNext || !sheetRecord(sheet, next, records))
                    return false;
            }
            // (A text result the workbook does not hold is no value.)
            if (records.peek() != kString) {
                add(sheet, Cell{row, column, Cell::WithoutValue, 0, 0});
                return true;
            }
            if (records.next(&next) != Records::kNext || next.length < 2)
                return false;
            Continued in(m_stream, m_size, next, 2);
            const std::size_t cells = sheet.cells.size();
            if (!textCell(sheet, row, column, in, u16(next.body)))
                return false;
            records.moveTo(in.end());
            if (sheet.cells.size() > cells && !(kinds & kGivesText))
                sheet.cells.back() = Cell{row, column, Cell::WithoutValue, 0, 0};
            else
                m_formulaResults = true;
            return true;
        }
        switch (result[0]) {
        case 2:
            m_formulaResults = true;
            add(sheet, Cell{row, column, Cell::Error, 0, result[2]});
            return true;
        case 3: {
            // The empty text: a formula's result, or what a library that computes nothing writes
            // in its place (see write()).
            const std::size_t size = u16(p + 20);
            const FormulaGives gives =
                r.length >= 22 + size ? formulaGives(p + 22, size, m_biff8) : FormulaGives::Unknown;
            const std::uint64_t group =
                gives == FormulaGives::Shared
                    ? groupCell(static_cast<std::size_t>(&sheet - m_sheets.data()), u16(p + 23), u16(p + 25))
                    : 0;
            add(sheet, Cell{row, column, Cell::EmptyResult, static_cast<std::uint8_t>(gives), group});
            return true;
        }
        default:
            // (A kind of result the format does not have: no value.)
            add(sheet, Cell{row, column, Cell::WithoutValue, 0, 0});
            return true;
        }
    }
    default:
        return true;
    }
}

FormulaGives Decoder::emptyResultGives(const Cell& cell) const
{
    const auto gives = static_cast<FormulaGives>(cell.format);
    if (gives != FormulaGives::Shared)
        return gives;
    const auto after = std::upper_bound(m_groups.begin(), m_groups.end(), cell.value,
                                        [](std::uint64_t first, const auto& g) { return first < g.first; });
    return after == m_groups.begin() || std::prev(after)->first != cell.value
               ? FormulaGives::Unknown
               : std::prev(after)->second.gives;
}

void Decoder::addGroup(std::uint64_t cell, FormulaReading reading)
{
    if (!m_groups.empty() && cell < m_groups.back().first)
        m_groupsInOrder = false;
    m_groups.emplace_back(cell, reading);
}

unsigned Decoder::groupKinds(std::uint64_t cell) const
{
    if (m_groupsInOrder) {
        // (Of two groups with one first cell, the later.)
        const auto after =
            std::upper_bound(m_groups.begin(), m_groups.end(), cell,
                             [](std::uint64_t first, const auto& g) { return first < g.first; });
        return after == m_groups.begin() || std::prev(after)->first != cell ? kGivesAnything
                                                                            : std::prev(after)->second.kinds;
    }
    // A stream whose groups come out of order: the latest ones, which a group's cells follow.
    constexpr std::size_t kLatest = 64;
    for (std::size_t i = m_groups.size(), seen = 0; i > 0 && seen < kLatest; --i, ++seen) {
        if (m_groups[i - 1].first == cell)
            return m_groups[i - 1].second.kinds;
    }
    return kGivesAnything;
}

unsigned Decoder::formulaKinds(Sheet& sheet, const RecordView& r, Records& records)
{
    const unsigned char* p = r.body;
    const std::size_t size = u16(p + 20);
    if (r.length < 22 + size)
        return kGivesAnything;
    const FormulaReading reading = readFormula(p + 22, size, m_biff8);
    if (reading.gives != FormulaGives::Shared)
        return reading.kinds;
    const std::size_t index = static_cast<std::size_t>(&sheet - m_sheets.data());
    const std::uint16_t row = u16(p + 23);
    const std::uint16_t column = u16(p + 25);
    // The group's first cell: its expression comes in the record after it.
    if (row == u16(p) && column == u16(p + 2) &&
        (records.peek() == kSharedFormula || records.peek() == kArray)) {
        RecordView group;
        if (records.next(&group) != Records::kNext || !sheetRecord(sheet, group, records))
            return kGivesAnything;
    }
    return groupKinds(groupCell(index, row, column));
}

bool Decoder::run()
{
    Records records(m_stream, m_size);
    RecordView r;
    if (records.next(&r) != Records::kNext || r.type != kBof || r.length < 4)
        return false;
    const std::uint16_t version = u16(r.body);
    if (version != kBiff8 && version != kBiff5)
        return false;
    m_biff8 = version == kBiff8;
    // The globals, up to their end.
    for (;;) {
        const Records::Step step = records.next(&r);
        if (step != Records::kNext)
            return false;
        if (r.type == kEof)
            break;
        if (r.type == kBof)
            return false;
        if (!globals(r))
            return false;
    }
    // Then the sheets' substreams, wherever they start; charts and other substreams nested in a
    // sheet are passed over.
    Sheet* sheet = nullptr;
    int depth = 0;
    for (;;) {
        const Records::Step step = records.next(&r);
        if (step == Records::kFault)
            return false;
        if (step == Records::kEnd)
            break;
        if (r.type == kBof) {
            if (depth++ == 0) {
                sheet = nullptr;
                for (Sheet& s : m_sheets) {
                    if (s.offset == r.at) {
                        sheet = &s;
                        break;
                    }
                }
            }
            continue;
        }
        if (depth == 0)
            return false;
        if (r.type == kEof) {
            --depth;
            continue;
        }
        if (depth == 1 && sheet && sheet->type != kChartSheet && sheet->type != kModuleSheet &&
            !sheetRecord(*sheet, r, records))
            return false;
    }
    return depth == 0;
}

void Decoder::write(Writer& out)
{
    // (Of two groups with one first cell, the later.)
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // In a workbook that keeps its formulas' results, a formula's empty text is its result, and an
    // empty cell as Excel and LibreOffice show it; unless its expression cannot give the empty
    // text (2*5, "V-"&"003"): then nothing computed it, and it has no value. In a workbook that keeps none,
    // no formula has a value.
    const bool keepsResults = m_formulaResults || m_recalculated || (m_savedComputed && !m_savedUncomputed);
    // Each sheet's cells in row order, then column order; of two cells in one place, the later.
    for (Sheet& sheet : m_sheets) {
        if (keepsResults)
            std::erase_if(sheet.cells, [this](const Cell& c) {
                return c.kind == Cell::EmptyResult && emptyResultGives(c) != FormulaGives::NoEmptyText;
            });
        auto before = [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        if (!std::is_sorted(sheet.cells.begin(), sheet.cells.end(), before))
            std::stable_sort(sheet.cells.begin(), sheet.cells.end(), before);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
            if (kept > 0 && !before(sheet.cells[kept - 1], sheet.cells[i]))
                sheet.cells[kept - 1] = sheet.cells[i];
            else
                sheet.cells[kept++] = sheet.cells[i];
        }
        sheet.cells.resize(kept);
        for (const Cell& c : sheet.cells) {
            sheet.rows = std::max(sheet.rows, c.row + 1);
            sheet.columns = std::max<std::uint16_t>(sheet.columns, static_cast<std::uint16_t>(c.column + 1));
        }
    }
    out.u8(reply::kRead);
    out.u16(static_cast<std::uint16_t>(m_sheets.size()));
    for (const Sheet& sheet : m_sheets) {
        const std::size_t size = std::min<std::size_t>(sheet.name.size(), 0xFFFF);
        out.u16(static_cast<std::uint16_t>(size));
        out.bytes(sheet.name.data(), size);
        out.u32(sheet.rows);
        out.u16(sheet.columns);
    }
    // A shared text goes into the answer once, however many cells show it.
    std::vector<std::uint32_t> answerNumber(m_sharedEnds.size(), 0xFFFFFFFFu);
    std::uint32_t shared = 0;
    std::uint64_t total = 0;
    for (std::size_t s = 0; s < m_sheets.size(); ++s) {
        const Sheet& sheet = m_sheets[s];
        out.u8(reply::kSheetCells);
        out.u16(static_cast<std::uint16_t>(s));
        std::uint32_t count = 0;
        for (const Cell& c : sheet.cells) {
            switch (c.kind) {
            case Cell::Number: {
                double value;
                std::memcpy(&value, &c.value, sizeof value);
                const int kind = c.format & 0x0F;
                const DateText date = kind == static_cast<int>(FormatKind::Number)
                                          ? DateText()
                                          : dateText(value, kind, m_date1904, c.format >> 4);
                if (date.tag == 0) {
                    out.cell(reply::kNumber, c.row, c.column);
                    out.f64(value);
                } else if (date.tag == reply::kText) {
                    out.cell(reply::kText, c.row, c.column);
                    out.u32(static_cast<std::uint32_t>(date.size));
                    out.bytes(date.text, date.size);
                } else {
                    out.cell(date.tag, c.row, c.column);
                    out.u8(static_cast<unsigned char>(date.size));
                    out.bytes(date.text, date.size);
                }
                break;
            }
            case Cell::Text:
                out.cell(reply::kText, c.row, c.column);
                out.u32(static_cast<std::uint32_t>(c.value & 0xFFFFFFFFu));
                out.bytes(sheet.texts.data() + (c.value >> 32),
                          static_cast<std::size_t>(c.value & 0xFFFFFFFFu));
                break;
            case Cell::Shared: {
                const auto index = static_cast<std::size_t>(c.value);
                if (answerNumber[index] == 0xFFFFFFFFu) {
                    const std::uint32_t start = index == 0 ? 0 : m_sharedEnds[index - 1];
                    out.u8(reply::kSharedText);
                    out.u32(m_sharedEnds[index] - start);
                    out.bytes(m_shared.data() + start, m_sharedEnds[index] - start);
                    answerNumber[index] = shared++;
                }
                out.cell(reply::kShared, c.row, c.column);
                out.u32(answerNumber[index]);
                break;
            }
            case Cell::Boolean:
                out.cell(reply::kBoolean, c.row, c.column);
                out.u8(static_cast<unsigned char>(c.value));
                break;
            case Cell::Error:
                out.cell(reply::kError, c.row, c.column);
                out.u8(static_cast<unsigned char>(c.value));
                break;
            case Cell::EmptyResult:
            case Cell::WithoutValue:
                out.cell(reply::kFormulaWithoutValue, c.row, c.column);
                break;
            }
            ++count;
        }
        out.u8(reply::kSheetEnd);
        out.u32(count);
        total += count;
    }
    out.u8(reply::kFinish);
    out.u32(shared);
    out.u64(total);
}

} // namespace

bool decodeWorkbook(const unsigned char* stream, std::size_t size, AnswerOutput& out)
{
    Writer writer(out);
    writer.bytes(reply::kStart, sizeof reply::kStart);
    Decoder decoder(stream, size);
    if (!decoder.run()) {
        writer.u8(reply::kRefused);
        writer.u32(static_cast<std::uint32_t>(reply::kRecordFault));
        writer.bytes(reply::kEnd, sizeof reply::kEnd);
        return false;
    }
    decoder.write(writer);
    writer.bytes(reply::kEnd, sizeof reply::kEnd);
    return true;
}

} // namespace corvina::sources::xlsdecoder
