#pragma once
// The record layer of an Excel 5/95 (BIFF5) and 97-2003 (BIFF8) workbook stream, shared by the
// program's check of a workbook (XlsDeclarations) and the decoder of the reader process: records
// in order, a record's body with the CONTINUE records after it, and the texts that run through
// them. Plain C++ (the reader process links no Qt); every read is bounded by the stream, and what
// the format does not allow is a fault, never a guess.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvina::sources::biff {

enum Record : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kSaveRecalc = 0x005F,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRichString = 0x00D6,
    kXf = 0x00E0,
    kSharedStrings = 0x00FC,
    kLabelShared = 0x00FD,
    kRecalcId = 0x01C1,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kFormat = 0x041E,
    kSharedFormula = 0x04BC,
    kBof = 0x0809,
};

// The most a record's body holds (BIFF8; BIFF5 holds less).
inline constexpr std::uint16_t kMaxRecordBytes = 8224;
inline constexpr std::uint16_t kBiff8 = 0x0600;
inline constexpr std::uint16_t kBiff5 = 0x0500;
// BOUNDSHEET's sheet types that hold no cells of their own.
inline constexpr int kChartSheet = 2;
inline constexpr int kModuleSheet = 6;

inline std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline double f64(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// An RK value (RK and MULRK records): a number, stored as an integer or as the high bits of a
// double, perhaps times 100.
inline double rkValue(const unsigned char* p)
{
    const std::uint32_t raw = u32(p);
    double d;
    if (raw & 0x02) {
        d = static_cast<double>(static_cast<std::int32_t>(raw) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(raw & 0xFFFFFFFC) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return (raw & 0x01) ? d / 100.0 : d;
}

// The error codes of BOOLERR records and formula results, and their text, as Excel shows them
// (#GETTING_DATA: a value an external data source has not given yet).
struct ErrorCode {
    unsigned char code;
    const char* text;
};
inline constexpr ErrorCode kErrorCodes[] = {
    {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
    {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, "#GETTING_DATA"},
};
// The text of a code no writer should give: still an error, never a value, and never the whole
// workbook refused for it.
inline constexpr const char* kUnknownErrorText = "#ERROR?";

inline const char* errorText(unsigned char code)
{
    for (const ErrorCode& e : kErrorCodes) {
        if (e.code == code)
            return e.text;
    }
    return kUnknownErrorText;
}

struct RecordView {
    std::uint16_t type = 0;
    const unsigned char* body = nullptr;
    std::uint16_t length = 0;
    std::size_t at = 0; // where its header starts in the stream
};

// The records of a stream in order, from `at`.
class Records {
public:
    Records(const unsigned char* stream, std::size_t size, std::size_t at = 0)
        : m_stream(stream), m_size(size), m_at(at)
    {
    }
    enum Step { kNext, kEnd, kFault };
    // kEnd at the end of the stream or at the zeros some writers leave after the last record
    // (a record of type and length 0); kFault when a record runs past the stream or past the
    // most a record holds.
    Step next(RecordView* r)
    {
        if (m_at + 4 > m_size)
            return kEnd;
        const std::uint16_t type = u16(m_stream + m_at);
        const std::uint16_t length = u16(m_stream + m_at + 2);
        if (type == 0 && length == 0)
            return kEnd;
        if (length > kMaxRecordBytes || m_size - m_at - 4 < length)
            return kFault;
        *r = RecordView{type, m_stream + m_at + 4, length, m_at};
        m_at += 4 + std::size_t(length);
        return kNext;
    }
    // The type of the record that comes next; 0 when none does.
    std::uint16_t peek() const { return m_at + 4 <= m_size ? u16(m_stream + m_at) : 0; }
    std::size_t at() const { return m_at; }
    void moveTo(std::size_t at) { m_at = at; }

private:
    const unsigned char* m_stream;
    std::size_t m_size;
    std::size_t m_at;
};

// A record's body and the bodies of the CONTINUE records after it, read forward.
class Continued {
public:
    Continued(const unsigned char* stream, std::size_t size, const RecordView& r, std::size_t from = 0)
        : m_stream(stream), m_size(size), m_piece(r.body), m_length(r.length), m_pos(from),
          m_next(r.at + 4 + std::size_t(r.length))
    {
    }
    // Bytes that no CONTINUE record goes on from.
    Continued(const unsigned char* body, std::size_t length)
        : m_stream(body), m_size(length), m_piece(body), m_length(length), m_pos(0), m_next(length)
    {
    }
    std::size_t left() const { return m_length - m_pos; }
    const unsigned char* here() const { return m_piece + m_pos; }
    // The bytes of the current piece from here on, `n` of them; false when it holds fewer.
    const unsigned char* take(std::size_t n)
    {
        if (left() < n)
            return nullptr;
        const unsigned char* p = here();
        m_pos += n;
        return p;
    }
    // On to the next CONTINUE record; false when none follows (or it runs past the stream).
    bool nextPiece()
    {
        if (m_next + 4 > m_size || u16(m_stream + m_next) != kContinue)
            return false;
        const std::uint16_t length = u16(m_stream + m_next + 2);
        if (length > kMaxRecordBytes || m_size - m_next - 4 < length)
            return false;
        m_piece = m_stream + m_next + 4;
        m_length = length;
        m_pos = 0;
        m_next += 4 + std::size_t(length);
        return true;
    }
    // Skips bytes that may run on into the next pieces (rich-text runs, extended data).
    bool skip(std::uint64_t n)
    {
        for (;;) {
            const std::size_t here = static_cast<std::size_t>(n < left() ? n : left());
            m_pos += here;
            n -= here;
            if (n == 0)
                return true;
            if (!nextPiece())
                return false;
        }
    }
    // Where the records after the last piece read start.
    std::size_t end() const { return m_next; }

private:
    const unsigned char* m_stream;
    std::size_t m_size;
    const unsigned char* m_piece;
    std::size_t m_length;
    std::size_t m_pos;
    std::size_t m_next;
};

// A text of `chars` characters from here on. BIFF8: an option byte (two-byte characters, rich
// runs, extended data), its counts, the characters, which go on into the next CONTINUE record
// after an option byte of their own, then the runs and the extended data. BIFF5: `chars` bytes
// in the workbook's code page. `sink(bytes, count, wide)` is given the characters piece by piece;
// false when the text leaves its records.
template <class Sink> bool readText(Continued& in, std::uint32_t chars, bool biff8, Sink&& sink)
{
    if (!biff8) {
        while (chars > 0) {
            if (in.left() == 0 && !in.nextPiece())
                return false;
            const std::uint32_t here = static_cast<std::uint32_t>(chars < in.left() ? chars : in.left());
            sink(in.take(here), here, false);
            chars -= here;
        }
        return true;
    }
    const unsigned char* option = in.take(1);
    if (!option)
        return false;
    std::uint64_t after = 0;
    if (*option & 0x08) {
        const unsigned char* runs = in.take(2);
        if (!runs)
            return false;
        after += 4 * std::uint64_t(u16(runs));
    }
    if (*option & 0x04) {
        const unsigned char* extended = in.take(4);
        if (!extended)
            return false;
        after += u32(extended);
    }
    bool wide = (*option & 0x01) != 0;
    while (chars > 0) {
        const std::size_t width = wide ? 2 : 1;
        const std::uint32_t here =
            static_cast<std::uint32_t>(chars < in.left() / width ? chars : in.left() / width);
        if (here > 0) {
            sink(in.take(here * width), here, wide);
            chars -= here;
            continue;
        }
        // (Half a character left in a piece is a fault.)
        if (in.left() != 0 || !in.nextPiece())
            return false;
        const unsigned char* more = in.take(1);
        if (!more)
            return false;
        wide = (*more & 0x01) != 0;
    }
    return after == 0 || in.skip(after);
}

// The texts of a shared-strings table (SST and its CONTINUE records) one by one: `text(in, chars)`
// reads each one's characters after its count. False when the table is cut short or a text
// leaves it; a table may end, at a text's boundary, before the count it declares.
template <class Text> bool readSharedStrings(Continued& in, Text&& text)
{
    const unsigned char* counts = in.take(8);
    if (!counts)
        return false;
    const std::uint32_t declared = u32(counts + 4);
    for (std::uint32_t k = 0; k < declared; ++k) {
        if (in.left() == 0 && !in.nextPiece())
            return true;
        const unsigned char* chars = in.take(2);
        if (!chars || !text(in, u16(chars)))
            return false;
    }
    return true;
}

// The first section of a number format (up to the first ';' outside quotes and brackets) as the
// values it shows: none, a date, a time of day, a date and time, or a duration (an elapsed
// [h], [m] or [s] field); and the decimals it shows of the seconds ("ss.00": 2, at most 3).
enum class FormatKind { Number, Date, Time, DateTime, Duration };

template <class Char> FormatKind formatKind(const Char* text, std::size_t size, int* secondDecimals = nullptr)
{
    if (secondDecimals)
        *secondDecimals = 0;
    bool date = false, time = false, elapsed = false;
    bool lastWasHour = false; // an "m" after an hour is minutes
    auto lower = [](Char c) { return (c >= 'A' && c <= 'Z') ? Char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < size; ++i) {
        const Char c = lower(text[i]);
        if (c == '"') {
            while (++i < size && text[i] != '"') {
            }
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i;
            continue;
        }
        if (c == '[') {
            std::size_t j = i + 1;
            while (j < size && text[j] != ']')
                ++j;
            // [h], [hh], [mm], [ss]: elapsed time; anything else in brackets (colours, locales,
            // conditions) shows no value.
            bool onlyTime = j > i + 1;
            for (std::size_t k = i + 1; k < j; ++k) {
                const Char t = lower(text[k]);
                onlyTime = onlyTime && (t == 'h' || t == 'm' || t == 's');
            }
            if (onlyTime) {
                elapsed = true;
                lastWasHour = lower(text[i + 1]) == 'h';
            }
            i = j;
            continue;
        }
        if (c == ';')
            break;
        if (c == 'a') {
            // "AM/PM" and "A/P" belong to the hours.
            auto at = [&](const char* word) {
                std::size_t k = 0;
                for (; word[k] && i + k < size; ++k) {
                    if (lower(text[i + k]) != Char(word[k]))
                        return false;
                }
                return word[k] == 0;
            };
            if (at("am/pm") || at("a/p")) {
                time = true;
                i += at("am/pm") ? 4 : 2;
            }
            continue;
        }
        switch (c) {
        case 'y':
        case 'd':
            date = true;
            lastWasHour = false;
            break;
        case 'h':
            time = true;
            lastWasHour = true;
            break;
        case 's':
            time = true;
            lastWasHour = false;
            while (i + 1 < size && lower(text[i + 1]) == 's')
                ++i;
            if (i + 1 < size && text[i + 1] == '.') {
                int decimals = 0;
                while (i + 2 < size && text[i + 2] == '0') {
                    ++decimals;
                    ++i;
                }
                ++i;
                if (secondDecimals)
                    *secondDecimals = decimals < 3 ? decimals : 3;
            }
            break;
        case 'm':
            while (i + 1 < size && lower(text[i + 1]) == 'm')
                ++i;
            if (lastWasHour || elapsed) {
                time = true;
            } else {
                // A month unless an "s" follows before the next date letter.
                std::size_t k = i + 1;
                bool seconds = false;
                for (; k < size; ++k) {
                    const Char t = lower(text[k]);
                    if (t == 's') {
                        seconds = true;
                        break;
                    }
                    if (t == 'y' || t == 'd' || t == 'h' || t == 'm' || t == ';' || t == '"')
                        break;
                }
                if (seconds)
                    time = true;
                else
                    date = true;
            }
            lastWasHour = false;
            break;
        default:
            break;
        }
    }
    if (elapsed)
        return FormatKind::Duration;
    if (date && time)
        return FormatKind::DateTime;
    if (date)
        return FormatKind::Date;
    if (time)
        return FormatKind::Time;
    return FormatKind::Number;
}

// The built-in number formats that show dates and times (those a workbook uses without a FORMAT
// record of its own). (Format 47, "mm:ss.0", shows tenths of a second.)
inline FormatKind builtinFormatKind(std::uint16_t index)
{
    if ((index >= 14 && index <= 17) || (index >= 27 && index <= 31) || (index >= 34 && index <= 36) ||
        (index >= 50 && index <= 58))
        return FormatKind::Date;
    if ((index >= 18 && index <= 21) || index == 32 || index == 33 || index == 45 || index == 47)
        return FormatKind::Time;
    if (index == 22)
        return FormatKind::DateTime;
    if (index == 46)
        return FormatKind::Duration;
    return FormatKind::Number;
}

} // namespace corvina::sources::biff
