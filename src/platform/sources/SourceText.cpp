/*
 * Turns the bytes of old and new text files into QString or UTF-8, and reads and writes the
 * numbers, codes and cell references found in such text. Single-byte pages go through a table
 * lookup, the other pages through Qt's codecs, and UTF-8 is decoded by hand so that a bad sequence
 * can be refused instead of replaced. Nearly everything here is a function without state;
 * CodePageText::toUtf8 is the exception, since it carries a cut character from one block to the
 * next, so one object must be fed one text's blocks in order. The number functions lean on
 * ado::decimal for strict or exact decimal reading, and numberAsText is the common form that
 * codeText and typedTextNumber build on.
 */
#include "platform/sources/SourceText.h"

#include "platform/ado/DecimalText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace corvina::sources {

namespace {
// Windows-1252 0x80..0x9F; the five undefined positions map to the C1 control of the same value.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

void adviseLargeBuffer(void* buffer, qsizetype bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    // Below 8 MiB (four large pages) no hint is given.
    if (bytes < qsizetype(4 * kLarge))
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    // The start is rounded up and the end down, so the hint covers only whole 2 MiB pages inside
    // the buffer and leaves neighbouring memory alone. A 9 MiB buffer starting at 3 MiB ends at 12
    // MiB, and the range advised is 4 to 12 MiB.
    const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = (start + static_cast<std::uintptr_t>(bytes)) & ~(kLarge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer);
    Q_UNUSED(bytes);
#endif
}

std::optional<QString> codePageName(int page)
{
    // The pages a Windows or DOS program wrote its files in.
    static const int kKnown[] = {437,  737,  775,  850,  852,  855,  857,  858,  860,   861,  862,  863,
                                 864,  865,  866,  869,  874,  932,  936,  949,  950,   1200, 1201, 1250,
                                 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000, 65001};
    if (std::find(std::begin(kKnown), std::end(kKnown), page) == std::end(kKnown))
        return std::nullopt;
    // Only these four need a name of their own; the rest are built from the number, 1252 as
    // "windows-1252" and 850 as "cp850".
    switch (page) {
    case 1200:
        return QStringLiteral("UTF-16LE");
    case 1201:
        return QStringLiteral("UTF-16BE");
    case 10000:
        return QStringLiteral("macintosh");
    case 65001:
        return QStringLiteral("UTF-8");
    default:
        return page >= 1250 && page <= 1258 ? QStringLiteral("windows-%1").arg(page)
                                            : QStringLiteral("cp%1").arg(page);
    }
}

namespace {

// Falls back to windows-1252 twice: for a page codePageName() does not know, and for a known page
// whose name Qt finds no codec for. The caller therefore gets a decoder in either case, and is not
// told which one it is.
QStringDecoder pageDecoder(int page, QStringDecoder::Flags flags)
{
    const QByteArray name = codePageName(page).value_or(QStringLiteral("windows-1252")).toLatin1();
    QStringDecoder decoder(name.constData(), flags);
    return decoder.isValid() ? std::move(decoder) : QStringDecoder("windows-1252", flags);
}

// UTF-16 into UTF-8 at `out`; the bytes written.
qsizetype utf16ToUtf8(QStringView text, char* out)
{
    qsizetype n = 0;
    // A high surrogate followed by its low half is joined, and the inner ++i consumes that half. A
    // surrogate alone becomes U+FFFD, so the output is valid UTF-8 whatever the input. `out` needs
    // three bytes for each UTF-16 unit; a pair takes four bytes for its two.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            u = QChar::surrogateToUcs4(char16_t(u), text[++i].unicode());
        else if (QChar::isSurrogate(u))
            u = 0xFFFD;
        if (u < 0x80) {
            out[n++] = static_cast<char>(u);
        } else if (u < 0x800) {
            out[n++] = static_cast<char>(0xC0 | (u >> 6));
            out[n++] = static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            // The euro sign, 0x20AC, becomes E2 82 AC: the top 4 bits, then 6, then 6.
            out[n++] = static_cast<char>(0xE0 | (u >> 12));
            out[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out[n++] = static_cast<char>(0xF0 | (u >> 18));
            out[n++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return n;
}

} // namespace

CodePageText::CodePageText(int page) : m_page(page)
{
    // This list has to agree with codePageName(): a page of several bytes a character added there
    // but not here would be decoded byte by byte through the table.
    static const int kMultiByte[] = {932, 936, 949, 950, 1200, 1201, 65001};
    m_singleByte = std::find(std::begin(kMultiByte), std::end(kMultiByte), page) == std::end(kMultiByte);
    if (m_singleByte) {
        // Stateless, so that no byte's result depends on the byte decoded before it.
        QStringDecoder decoder = pageDecoder(page, QStringDecoder::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString c = decoder(QByteArrayView(&byte, 1));
            // Each byte must give exactly one UTF-16 unit, because decode() sizes its result by
            // the byte count. A byte that decodes to nothing, or to more than one unit, is stored
            // as U+FFFD.
            m_table[size_t(b)] = c.size() == 1 ? c.at(0).unicode() : char16_t(0xFFFD);
        }
    } else {
        // Exists only for multi-byte pages and lives as long as the object, since it holds the
        // incomplete bytes between calls of toUtf8(). ConvertInitialBom keeps a leading byte order
        // mark as U+FEFF in the text instead of dropping it.
        m_stream =
            std::make_unique<QStringDecoder>(pageDecoder(page, QStringDecoder::Flag::ConvertInitialBom));
    }
}

QString CodePageText::decode(const char* data, qsizetype size) const
{
    // (UTF-8 without a decoder looked up by its name for every text: a table's fields are many.)
    if (m_page == 65001)
        return QString::fromUtf8(data, size);
    // A fresh decoder for each call, so pieces do not affect one another and a toUtf8() run in
    // progress on the same object is left undisturbed.
    if (!m_singleByte)
        return pageDecoder(m_page, QStringDecoder::Flag::Stateless |
                                       QStringDecoder::Flag::ConvertInitialBom)(QByteArrayView(data, size));
    QString out(size, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    // The unsigned cast keeps bytes from 0x80 up from turning into negative indexes where char is
    // signed.
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = m_table[static_cast<unsigned char>(data[i])];
    return out;
}

// The four spare bytes of `out` are for a character begun in the block before: a single byte that
// completes a four-byte UTF-8 character brings four bytes out.
qsizetype CodePageText::toUtf8(const char* data, qsizetype size, char* out, bool last)
{
    // No character spans two bytes here, so nothing is carried over and `last` plays no part. A
    // table entry is one 16-bit unit, hence three bytes at most.
    if (m_singleByte) {
        qsizetype n = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t u = m_table[static_cast<unsigned char>(data[i])];
            if (u < 0x80) {
                out[n++] = static_cast<char>(u);
            } else if (u < 0x800) {
                out[n++] = static_cast<char>(0xC0 | (u >> 6));
                out[n++] = static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out[n++] = static_cast<char>(0xE0 | (u >> 12));
                out[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                out[n++] = static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        return n;
    }
    // The codec keeps the bytes of a character the block cuts; a surrogate pair the block cuts
    // waits here for its second half.
    QString text = m_pendingHigh + (*m_stream)(QByteArrayView(data, size));
    // Cleared once it has been put before the new text, or the same half would be written again
    // with the next block.
    m_pendingHigh.clear();
    // With `last` set no second half can come, so a trailing high surrogate stays in the text and
    // utf16ToUtf8() writes it as U+FFFD.
    if (!last && !text.isEmpty() && text.back().isHighSurrogate()) {
        m_pendingHigh = text.back();
        text.chop(1);
    }
    return utf16ToUtf8(text, out);
}

QString decodeWindows1252(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    // Called before the loop, because the pages are faulted in by the first write to them.
    adviseLargeBuffer(out.data(), size * qsizetype(sizeof(QChar)));
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Outside 0x80..0x9F a Windows-1252 byte is its own code point: 0xE9 is U+00E9, while 0x80
        // goes through the table to U+20AC.
        dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray windows1252ToUtf8(const char* data, qsizetype size)
{
    // At most three bytes for each byte in (the euro sign and the other 0x80..0x9F letters).
    QByteArray out(size * 3, Qt::Uninitialized);
    adviseLargeBuffer(out.data(), out.size());
    // Cuts the worst-case size down to what was written: "5 €" is 3 bytes in, 9 reserved, 5 kept.
    out.truncate(windows1252ToUtf8(data, size, out.data()));
    return out;
}

qsizetype windows1252ToUtf8(const char* data, qsizetype size, char* dst)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        const char16_t u = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
        if (u < 0x80) {
            dst[n++] = static_cast<char>(u);
        } else if (u < 0x800) {
            dst[n++] = static_cast<char>(0xC0 | (u >> 6));
            dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            dst[n++] = static_cast<char>(0xE0 | (u >> 12));
            dst[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return n;
}

namespace {

// The code point of the multi-byte UTF-8 sequence at data[i] (lead byte >= 0x80) and its length;
// 0 when it is not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF are not).
int utf8Sequence(const char* data, qsizetype size, qsizetype i, char32_t* codePoint)
{
    const auto b = static_cast<unsigned char>(data[i]);
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the count of bytes that follow. A continuation byte
    // (0x80..0xBF) in this place, or 0xF8 and up, starts no sequence.
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        cp = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut by the end of the data counts as invalid, so callers must pass whole texts,
    // not blocks.
    if (i + extra >= size)
        return 0;
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(data[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds 6 bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Well-formed bits can still be a forbidden value: C0 80 spells 0 in two bytes (overlong), and
    // ED A0 80 spells the surrogate 0xD800. *codePoint is written only when every check passes.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *codePoint = cp;
    return extra + 1;
}

// Eight bytes at once are plain ASCII.
bool asciiBlock(const char* p)
{
    // memcpy reads the word from any address, aligned or not. The caller must make sure that 8
    // bytes remain.
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

} // namespace

bool isValidUtf8(const char* data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        // A block with one high byte is not skipped: the loop steps through it byte by byte,
        // trying a block again from each new position.
        if (i + 8 <= size && asciiBlock(data + i)) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(data[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int length = utf8Sequence(data, size, i, &cp);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Gives up at the first invalid sequence and drops what was decoded so far. A leading byte order
// mark is not skipped: it comes out as U+FEFF.
std::optional<QString> decodeUtf8Strict(const char* data, qsizetype size)
{
    // One unit per byte is always enough: "aé€" is 6 bytes and 3 units. So n never passes i, which
    // also keeps the sixteen-unit stores below inside the buffer whenever 16 input bytes remain.
    QString out(size, Qt::Uninitialized);
    adviseLargeBuffer(out.data(), size * qsizetype(sizeof(QChar)));
    // __restrict promises the compiler that source and target do not overlap, which holds because
    // `out` is newly allocated here.
    char16_t* __restrict dst = reinterpret_cast<char16_t*>(out.data());
    const auto* __restrict src = reinterpret_cast<const unsigned char*>(data);
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < size) {
#ifdef __SSE2__
        // Sixteen plain ASCII bytes at a time are widened to UTF-16 with zero high bytes.
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            if (_mm_movemask_epi8(bytes) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n + 8), _mm_unpackhi_epi8(bytes, zero));
            i += 16;
            n += 16;
        }
#endif
        // A run of plain ASCII, found eight bytes at a time, is widened in one loop.
        qsizetype run = i;
        // Ends at the first block holding a high byte; the loop after it takes that block's
        // leading ASCII bytes and the tail shorter than 8.
        while (run + 8 <= size && asciiBlock(data + run))
            run += 8;
        while (run < size && src[run] < 0x80)
            ++run;
        for (qsizetype k = i; k < run; ++k)
            dst[n + (k - i)] = src[k];
        n += run - i;
        i = run;
        if (i >= size)
            break;
        char32_t cp = 0;
        const int length = utf8Sequence(data, size, i, &cp);
        if (length == 0)
            return std::nullopt;
        // A code point past U+FFFF is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // whose upper 10 bits give D83D and lower 10 give DE00.
        if (cp >= 0x10000) {
            // Four bytes in, two UTF-16 units out: never more units than bytes.
            dst[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            dst[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            dst[n++] = static_cast<char16_t>(cp);
        }
        i += length;
    }
    out.truncate(n);
    return out;
}

namespace {

ado::decimal::NumberForm formOf(bool decimalComma)
{
    return ado::decimal::sourceForm(decimalComma ? QLatin1Char(',') : QLatin1Char('.'));
}

} // namespace

std::optional<double> parseTextNumber(QStringView text, bool decimalComma)
{
    // Trimmed before the length is checked, so blanks around do not count towards the 64
    // characters.
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    return ado::decimal::parseDouble(text, formOf(decimalComma));
}

std::optional<double> parseTextNumber(QByteArrayView utf8, bool decimalComma)
{
    // Plain ASCII (nearly every number) is read as it stands; other text goes through the
    // UTF-16 reading, whose blanks include the non-breaking space.
    const char* p = utf8.data();
    qsizetype size = utf8.size();
    // Strips the ASCII blanks: the space and 0x09 to 0x0D.
    while (size > 0 && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) {
        ++p;
        --size;
    }
    while (size > 0 && (p[size - 1] == ' ' || (p[size - 1] >= '\t' && p[size - 1] <= '\r')))
        --size;
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return parseTextNumber(QString::fromUtf8(p, size), decimalComma);
    }
    // Checked only now that the text is known to be ASCII and a byte is a character. Tested
    // earlier, it would refuse a short number padded with 40 non-breaking spaces, which are 80
    // bytes that the UTF-16 overload trims away.
    if (size == 0 || size > 64)
        return std::nullopt;
    return ado::decimal::parseDouble(QLatin1StringView(p, size), formOf(decimalComma));
}

// Numbers below 10^15 in size, and those with a fraction, are returned as read. A larger whole
// number is read a second time as an exact decimal and the two texts compared: "9007199254740993"
// becomes the double 9007199254740992, the texts differ, and the result is nullopt.
std::optional<double> typedTextNumber(QByteArrayView utf8, bool decimalComma)
{
    const std::optional<double> n = parseTextNumber(utf8, decimalComma);
    if (!n || std::fabs(*n) < 1e15 || *n != std::floor(*n))
        return n;
    // Past 15 digits a double may have rounded the number: it is taken only when it is exact.
    const auto exact = ado::decimal::parse(QString::fromUtf8(utf8).trimmed(), formOf(decimalComma));
    if (!exact || numberAsText(*n) != ado::decimal::toInvariantText(*exact))
        return std::nullopt;
    return n;
}

std::optional<double> leadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // False past the end of the text, so the loops below need no bounds check of their own.
    const auto digit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    const qsizetype begin = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Set by a digit on either side of the point, so ".5" is a number while "-" and "." are not.
    bool digits = false;
    while (digit(i)) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (digit(i)) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    // An exponent only where digits follow it ("3e" is 3).
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        // Looks ahead with k and moves i only once a digit is found, so in "3e+x" the number ends
        // before the "e".
        qsizetype k = i + 1;
        if (k < n && (text[k] == u'+' || text[k] == u'-'))
            ++k;
        if (digit(k)) {
            while (digit(k))
                ++k;
            i = k;
        }
    }
    // Only a comma with a digit right after it refuses the text: "12,5" gives nullopt, while "12,
    // 5" gives 12.
    if (i + 1 < n && text[i] == u',' && digit(i + 1))
        return std::nullopt;
    bool ok = false;
    const double value = text.mid(begin, i - begin).toString().toDouble(&ok);
    // An exponent too large for a double, as in "1e999", ends here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whole numbers below 9.0e18 go through qint64, whose limit is about 9.22e18; larger ones are
// printed with no decimals. A fraction is rounded to 15 significant digits, so 0.1 + 0.2 gives
// "0.3". Where that yields an exponent, as "1e-05" for 0.00001, the text is reread as an exact
// decimal and written out in full.
QString numberAsText(double value, QChar decimalMark)
{
    QString text;
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        text = QString::number(value, 'g', 15); // no code's, no price's
    else if (value == std::floor(value))
        text = std::fabs(value) < 9.0e18 ? QString::number(static_cast<qint64>(value))
                                         : QString::number(value, 'f', 0);
    else if (text = QString::number(value, 'g', 15); text.contains(u'e'))
        text = ado::decimal::toInvariantText(*ado::decimal::parseInvariant(text));
    // Done last, since the steps above work with "." throughout.
    if (decimalMark != QLatin1Char('.'))
        text.replace(u'.', decimalMark);
    return text;
}

QString codeText(const QVariant& cell)
{
    if (!cell.isValid() || cell.isNull())
        return QString();
    // A double that is whole loses its fraction here, so a cell of 1234.0 gives "1234". An
    // ErrorCell falls to the default and yields its text through the converter that errorCell()
    // registers.
    switch (cell.typeId()) {
    case QMetaType::Double:
        return numberAsText(cell.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(cell.toLongLong());
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return cell.toString();
    }
}

bool codeNumberLosesDigits(const QVariant& cell, const QString& written)
{
    const int type = cell.typeId();
    // Tests for null, not for empty: a written text that is "" still means the file's own text is
    // at hand.
    if (!written.isNull() ||
        (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int))
        return false;
    if (type != QMetaType::Double) {
        const qint64 n = cell.toLongLong();
        // Compared on both sides instead of by absolute value, because the lowest qint64 has no
        // positive counterpart.
        return n >= 1000000000000000LL || n <= -1000000000000000LL;
    }
    const double number = cell.toDouble();
    if (!std::isfinite(number))
        return false;
    // The digits of the shortest text that reads back as the number.
    char text[64];
    // Without a precision to_chars gives the fewest digits that read back as the same double: 12.5
    // is "1.25e+01", three digits.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
    if (ec != std::errc())
        return false;
    int digits = 0;
    // Stops at the "e" so that the exponent's digits are not counted.
    for (const char* c = text; c < end && *c != 'e'; ++c)
        digits += *c >= '0' && *c <= '9';
    // Both tests are needed: 0.30000000000000004 is small but has 17 digits, and 1e15 has one
    // digit but is too large.
    return digits > 15 || std::fabs(number) >= 1e15;
}

void assignUtf8(QVariant& cell, const char* data, qsizetype size)
{
    if (cell.typeId() == QMetaType::QString) {
        auto* text = static_cast<QString*>(cell.data());
        // Writing in place is allowed only when no other QString shares the buffer, or that copy
        // would change too, and when the text fits without a new allocation.
        if (text->isDetached() && text->capacity() >= size) {
            qsizetype i = 0;
            while (i + 8 <= size && asciiBlock(data + i))
                i += 8;
            while (i < size && static_cast<unsigned char>(data[i]) < 0x80)
                ++i;
            // The old text is overwritten only after all the bytes have proved to be ASCII, where
            // one byte is one unit; anything else is decoded by Qt into a new string.
            if (i == size) {
                text->resize(size);
                char16_t* out = reinterpret_cast<char16_t*>(text->data());
                for (qsizetype k = 0; k < size; ++k)
                    out[k] = static_cast<unsigned char>(data[k]);
            } else {
                *text = QString::fromUtf8(data, size);
            }
            return;
        }
    }
    cell = QString::fromUtf8(data, size);
}

std::optional<qint64> wholeNumber(double value)
{
    // The comparison is negated so that NaN, which compares false with everything, is refused as
    // well.
    if (!(std::fabs(value) < 9.0e15) || value != std::floor(value))
        return std::nullopt;
    return static_cast<qint64>(value);
}

QString numberText(double value)
{
    // Unlike numberAsText(), this may give an exponent: from 10^15 on the 15-digit form is used,
    // and 1e15 reads "1e+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

int columnIndexFromLetters(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int n = 0;
    for (QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return -1;
        // Base 26 without a zero, A being 1 and Z 26: "AB" is 1 * 26 + 2 = 28, index 27.
        // Lower-case letters count the same.
        n = n * 26 + (u - u'A' + 1);
    }
    return n - 1;
}

bool parseCellReference(QStringView ref, int* column, int* row)
{
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    // Needs both parts: "B" and "12" fail, and so does "$B$12", which does not begin with a
    // letter.
    if (i == 0 || i == ref.size())
        return false;
    // isLetter() also lets through letters outside A to Z; they are refused here with -1.
    const int col = columnIndexFromLetters(ref.left(i));
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // 1048576 is the last row of an .xlsx sheet. *column and *row are set only on success, so
    // "B12" gives 1 and 12 and a bad reference leaves them as they were.
    if (col < 0 || !ok || r < 1 || r > 1048576)
        return false;
    *column = col;
    *row = r;
    return true;
}

QString missingFileMessage(const QString& path)
{
    return QStringLiteral("No existe el archivo %1.").arg(path);
}

QString unreadableFileMessage(const QString& path)
{
    return QStringLiteral("No se puede leer el archivo %1: esta bloqueado o sin permiso de lectura.")
        .arg(path);
}

// `error` must point to a string, since both failures write to it; on success it is left alone.
std::optional<QByteArray> readFileHead(const QString& path, qint64 bytes, QString* error)
{
    const QFileInfo info(path);
    // A directory is reported as a missing file too.
    if (!info.exists() || !info.isFile()) {
        *error = missingFileMessage(path);
        return std::nullopt;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        *error = unreadableFileMessage(path);
        return std::nullopt;
    }
    // A file shorter than `bytes` gives what it has, and an empty one an empty array, not nullopt.
    return probe.read(bytes);
}

} // namespace corvina::sources
