/*
 * Turns XML that arrives in pieces into start, end and text callbacks, so the caller need not hold
 * the whole document. parse passes bytes to scan, which walks them token by token and hands tags
 * to startTag and endTag, references to reference, and plain runs and CDATA to text. A token cut
 * at the end of a piece waits in m_pending and is joined to the next piece, so pieces must come in
 * document order, the final one with last set. Names and attribute values are rewritten inside the
 * buffer, hence the writable data. After an error or a stop, parse returns false at once.
 */
#include "platform/sources/XmlEventParser.h"

#include "platform/sources/SourceText.h"

#include <algorithm>
#include <cstring>

namespace corvina::sources {

namespace {

// Bounds how many entries m_open can hold, whatever the document nests.
constexpr size_t kMaxDepth = 1000;
// Also sizes the fixed array in startTag that notes where names and values end: 2 * 256 + 1 = 513
// places.
constexpr size_t kMaxAttributes = 256;
constexpr qsizetype kMaxReference = 32; // "&#x0000000041;" may carry leading zeros

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// '<', '&' and quotes end a name as well, so a stray one is left for the caller's next check to
// refuse instead of becoming part of the name.
bool endsName(char c)
{
    return isBlank(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '&' || c == '"' || c == '\'';
}

// A control character XML does not allow.
bool isForbiddenControl(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// The UTF-8 of a code point that XML allows into out; its length, 0 when XML does not allow it.
int encodeChar(char32_t cp, char* out)
{
    // NUL, the surrogates D800 to DFFF, FFFE and FFFF fall outside these ranges, so "&#0;" ends up
    // as an unknown reference.
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!allowed)
        return 0;
    // Each form spends six bits per continuation byte. U+20AC takes the three-byte one: 0x20AC >>
    // 12 is 2, giving E2, the next six bits are 2, giving 82, and the last six are 0x2C, giving
    // AC.
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// The character a reference names ("amp", "#38", "#x26", without '&' and ';') as UTF-8 into out;
// its length, 0 when it is not a reference XML knows.
int decodeReference(const char* name, qsizetype size, char* out)
{
    // The length is compared first, so memcmp does not read past the name, which has no NUL at its
    // end.
    auto is = [&](const char* word) {
        return size == static_cast<qsizetype>(std::strlen(word)) && std::memcmp(name, word, size) == 0;
    };
    if (is("lt"))
        return encodeChar('<', out);
    if (is("gt"))
        return encodeChar('>', out);
    if (is("amp"))
        return encodeChar('&', out);
    if (is("quot"))
        return encodeChar('"', out);
    if (is("apos"))
        return encodeChar('\'', out);
    if (size < 2 || name[0] != '#')
        return 0;
    // Only a lower-case 'x' marks hex; in "#X41" the 'X' is then read as a decimal digit and
    // refused.
    const bool hex = name[1] == 'x';
    qsizetype i = hex ? 2 : 1;
    if (i == size)
        return 0;
    char32_t cp = 0;
    for (; i < size; ++i) {
        const char c = name[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        // Checked after every digit, so cp stays small enough that the next multiplication by 16
        // cannot overflow 32 bits, and leading zeros do no harm. "#38" goes 3, then 3 * 10 + 8 =
        // 38, which is '&'.
        if (cp > 0x10FFFF)
            return 0;
    }
    return encodeChar(cp, out);
}

bool startsWith(const char* data, qsizetype size, const char* prefix)
{
    const auto n = static_cast<qsizetype>(std::strlen(prefix));
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

// Whether the bytes so far could still become `prefix`.
bool couldStart(const char* data, qsizetype size, const char* prefix)
{
    // Strictly shorter than the prefix: once enough bytes are there, startsWith gives the answer.
    // No bytes at all count as a possible start.
    const auto n = static_cast<qsizetype>(std::strlen(prefix));
    return size < n && std::memcmp(data, prefix, size) == 0;
}

// The first place of `marker` in data[from, size), or -1.
qsizetype find(const char* data, qsizetype from, qsizetype size, const char* marker)
{
    // from must not exceed size, or the length would wrap round to a huge value. Callers in scan
    // search from just behind an opener they have already seen.
    const std::string_view haystack(data + from, static_cast<size_t>(size - from));
    const size_t at = haystack.find(marker);
    return at == std::string_view::npos ? -1 : from + static_cast<qsizetype>(at);
}

} // namespace

// user is handed back unchanged as the first argument of each handler. The handlers are called
// without a null check, so all three must be set. maxToken limits the bytes held in m_pending.
XmlEventParser::XmlEventParser(void* user, StartHandler start, EndHandler end, TextHandler text,
                               qint64 maxToken)
    : m_user(user), m_start(start), m_end(end), m_text(text), m_maxToken(maxToken)
{
}

// Returns false both for malformed input and when a handler has stopped the parse; only the first
// sets m_failed and an error text. Bytes in data may be overwritten, so the caller must not count
// on them afterwards.
bool XmlEventParser::parse(char* data, qsizetype size, bool last)
{
    if (m_failed || m_stopped)
        return false;
    qsizetype pos = 0;
    // A token cut at the end of the last piece is finished first: with the bytes up to the next
    // '>' (a tag cut in two), else with the whole piece, so that it is scanned again at most twice
    // a piece however long it grows.
    bool wholePiece = false;
    // At most two rounds. With <c r="A1 held and "><v>7</v> arriving, the first round takes two
    // bytes, up to the '>', which completes the tag; the rest is then scanned in place below. If
    // that '>' was inside quotes, or there was none, the token is still open and the second round
    // takes all that remains.
    while (!m_pending.empty()) {
        qsizetype take = size - pos;
        if (!wholePiece && take > 0) {
            if (const void* gt = std::memchr(data + pos, '>', static_cast<size_t>(take)))
                take = static_cast<const char*>(gt) - (data + pos) + 1;
        }
        wholePiece = true;
        m_pending.insert(m_pending.end(), data + pos, data + pos + take);
        pos += take;
        // Checked before scanning, so the held bytes and those just taken are counted together.
        if (static_cast<qint64>(m_pending.size()) > m_maxToken)
            return fail(0, QStringLiteral("un elemento supera el tamano maximo"));
        qsizetype used = 0;
        // The end of the document is only announced when the whole piece has been taken; after a
        // first round that stopped at a '>', more bytes still follow.
        const Scan r =
            scan(m_pending.data(), static_cast<qsizetype>(m_pending.size()), last && pos == size, &used);
        if (r == Scan::Failed)
            return false;
        // m_offset is the document position of the first byte scan is given, so it moves on by
        // exactly what was consumed. Error positions depend on it.
        m_offset += used;
        m_pending.erase(m_pending.begin(), m_pending.begin() + used);
        if (!m_pending.empty() && pos == size)
            return true;
    }
    // Runs for an empty last piece too, so that scan still sees the end of the document.
    if (pos < size || last) {
        qsizetype used = 0;
        const Scan r = scan(data + pos, size - pos, last, &used);
        if (r == Scan::Failed)
            return false;
        m_offset += used;
        if (used < size - pos) {
            // What scan left is the start of an unfinished token; it is kept because the caller
            // may reuse data after the call.
            m_pending.assign(data + pos + used, data + size);
            if (static_cast<qint64>(m_pending.size()) > m_maxToken)
                return fail(0, QStringLiteral("un elemento supera el tamano maximo"));
        }
    }
    // Catches what scan cannot see from single tokens: a document without any element, or one
    // whose elements are still open.
    if (last && (!m_rootSeen || !m_open.empty()))
        return fail(0, QStringLiteral("el documento termina sin cerrar sus elementos"));
    return true;
}

// at is an index into the buffer being scanned and becomes a document position by adding m_offset.
// Returns false so that callers can return the result directly.
bool XmlEventParser::fail(qsizetype at, const QString& why)
{
    m_failed = true;
    m_error = why;
    m_errorOffset = m_offset + at;
    return false;
}

// Splits the run at each CR, so one stretch of text may reach the handler in several calls:
// "a\r\nb" arrives as "a", "\n", "b". The handler has to join them itself. Returns false once a
// handler has stopped the parse.
bool XmlEventParser::text(const char* data, qsizetype size)
{
    // Line ends read as one line feed, as XML asks.
    const char* cr = static_cast<const char*>(std::memchr(data, '\r', static_cast<size_t>(size)));
    if (!cr) {
        m_text(m_user, data, static_cast<int>(size));
        return !m_stopped;
    }
    qsizetype start = 0;
    for (qsizetype i = cr - data; i < size; ++i) {
        if (data[i] != '\r')
            continue;
        if (i > start)
            m_text(m_user, data + start, static_cast<int>(i - start));
        if (!m_stopped)
            m_text(m_user, "\n", 1);
        if (m_stopped)
            return false;
        // The LF of a CR LF is skipped, as the CR already gave the line feed. A plain run with its
        // CR at the end of a piece is held back by scan, so that the LF can be seen here.
        if (i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (size > start)
        m_text(m_user, data + start, static_cast<int>(size - start));
    return !m_stopped;
}

// Decodes the value in place and returns its new length, or -1 when it is malformed. The write
// index w never passes the read index r: "a&amp;b" shrinks from 7 bytes to "a&b" and gives 3.
// Decoded characters are not read again, so "&amp;lt;" becomes "&lt;" and not "<".
qsizetype XmlEventParser::attributeValue(char* value, qsizetype size)
{
    qsizetype w = 0;
    for (qsizetype r = 0; r < size;) {
        const auto c = static_cast<unsigned char>(value[r]);
        if (c == '&') {
            const qsizetype limit = std::min(size, r + kMaxReference);
            const void* semi = std::memchr(value + r + 1, ';', static_cast<size_t>(limit - r - 1));
            if (!semi)
                return -1;
            const qsizetype end = static_cast<const char*>(semi) - value;
            char out[4];
            const int n = decodeReference(value + r + 1, end - r - 1, out);
            if (n == 0)
                return -1;
            std::memcpy(value + w, out, static_cast<size_t>(n)); // never longer than the reference
            w += n;
            r = end + 1;
        } else if (c == '\r') {
            // Literal line ends and tabs turn into blanks, CR LF into one. A reference such as
            // "&#10;" goes through the branch above and stays a real line feed.
            value[w++] = ' ';
            r += (r + 1 < size && value[r + 1] == '\n') ? 2 : 1;
        } else if (c == '\t' || c == '\n') {
            value[w++] = ' ';
            ++r;
        } else if (c == '<' || isForbiddenControl(c)) {
            return -1;
        } else {
            value[w++] = value[r++];
        }
    }
    return w;
}

// Done means the buffer was used up, Incomplete that a token is cut and starts at *used, Failed an
// error or a stop. Each token is read again from its first byte when more data comes, so nothing
// may be reported to a handler before the token is known to be whole.
XmlEventParser::Scan XmlEventParser::scan(char* buf, qsizetype size, bool last, qsizetype* used)
{
    qsizetype p = 0;
    // p still points at the start of the token here, so the caller keeps it from its '<' or '&'
    // on. In the last piece there is nothing to wait for and the cut becomes an error.
    auto incomplete = [&]() {
        *used = p;
        if (last) {
            fail(p, QStringLiteral("el documento termina a mitad de un elemento"));
            return Scan::Failed;
        }
        return Scan::Incomplete;
    };
    auto failed = [&](qsizetype at, const QString& why) {
        *used = p;
        fail(at, why);
        return Scan::Failed;
    };
    // A byte order mark is looked for once, at the very start. One or two of its bytes are not
    // enough to decide, so m_started stays false until more arrive.
    if (!m_started) {
        if (couldStart(buf, size, "\xEF\xBB\xBF") && !last)
            return incomplete();
        if (startsWith(buf, size, "\xEF\xBB\xBF"))
            p = 3;
        m_started = true;
    }
    while (p < size) {
        const char c = buf[p];
        if (c == '<') {
            if (p + 1 >= size)
                return incomplete();
            const char kind = buf[p + 1];
            if (kind == '/') {
                const void* gt = std::memchr(buf + p + 2, '>', static_cast<size_t>(size - p - 2));
                if (!gt)
                    return incomplete();
                const qsizetype close = static_cast<const char*>(gt) - buf;
                const Scan r = endTag(buf, p, close);
                if (r != Scan::Done) {
                    *used = p;
                    return r;
                }
                p = close + 1;
            } else if (kind == '?') {
                // Skipped without a callback. An encoding named in the XML declaration therefore
                // has no effect: text is checked as UTF-8 either way.
                const qsizetype end = find(buf, p + 2, size, "?>");
                if (end < 0)
                    return incomplete();
                p = end + 2;
            } else if (kind == '!') {
                if (startsWith(buf + p, size - p, "<!--")) {
                    // The search begins behind the opener, so in "<!-->" the dashes of the opener
                    // do not also close the comment.
                    const qsizetype end = find(buf, p + 4, size, "-->");
                    if (end < 0)
                        return incomplete();
                    p = end + 3;
                } else if (startsWith(buf + p, size - p, "<![CDATA[")) {
                    if (m_open.empty())
                        return failed(p, QStringLiteral("seccion CDATA fuera del elemento raiz"));
                    const qsizetype end = find(buf, p + 9, size, "]]>");
                    if (end < 0)
                        return incomplete();
                    const qsizetype start = p + 9;
                    // CDATA goes to text without looking for references, but it must pass the same
                    // control character and UTF-8 checks as plain text.
                    for (qsizetype k = start; k < end; ++k) {
                        if (isForbiddenControl(static_cast<unsigned char>(buf[k])))
                            return failed(k, QStringLiteral("caracter no permitido"));
                    }
                    if (!isValidUtf8(buf + start, end - start))
                        return failed(start, QStringLiteral("texto que no es UTF-8"));
                    p = end + 3;
                    if (end > start && !text(buf + start, end - start)) {
                        *used = p;
                        return Scan::Failed;
                    }
                } else if (couldStart(buf + p, size - p, "<!--") ||
                           couldStart(buf + p, size - p, "<![CDATA[")) {
                    return incomplete();
                } else {
                    return failed(p, QStringLiteral("declaracion no admitida"));
                }
            } else {
                // A start tag ends at the first '>' outside quotes.
                qsizetype q = p + 1;
                // In <c t="a>b"> the '>' at index 7 is inside quotes and is passed over; the tag
                // closes at index 10.
                char quote = 0;
                for (;; ++q) {
                    if (q >= size)
                        return incomplete();
                    const char ch = buf[q];
                    if (quote) {
                        if (ch == quote)
                            quote = 0;
                        else if (ch == '<')
                            return failed(q, QStringLiteral("'<' dentro de un atributo"));
                    } else if (ch == '"' || ch == '\'') {
                        quote = ch;
                    } else if (ch == '>') {
                        break;
                    }
                }
                const Scan r = startTag(buf, p, q);
                if (r != Scan::Done) {
                    *used = p;
                    return r;
                }
                p = q + 1;
            }
        } else if (c == '&') {
            qsizetype next = 0;
            const Scan r = reference(buf, p, size, &next);
            if (r == Scan::Incomplete)
                return incomplete();
            if (r == Scan::Failed) {
                *used = p;
                return r;
            }
            p = next;
        } else {
            qsizetype q = p;
            while (q < size) {
                const auto ch = static_cast<unsigned char>(buf[q]);
                if (ch == '<' || ch == '&')
                    break;
                if (isForbiddenControl(ch))
                    return failed(q, QStringLiteral("caracter no permitido"));
                ++q;
            }
            // end marks how much of the run can be delivered now; the bytes from end to q wait for
            // the next piece.
            qsizetype end = q;
            if (q == size && !last) {
                // A UTF-8 sequence or a CR LF may go on in the next piece.
                for (int back = 1; back <= 3 && q - back >= p; ++back) {
                    // Looks back over up to three bytes for the lead byte of a sequence. If "caf"
                    // is followed by a lone C3, "caf" is delivered and C3 waits. A two- or
                    // three-byte sequence that is already whole is held back as well, which only
                    // delays it.
                    const auto b = static_cast<unsigned char>(buf[q - back]);
                    if (b < 0x80)
                        break;
                    if (b >= 0xC0) {
                        end = q - back;
                        break;
                    }
                }
                // q is at least p + 1 here, because the first byte was neither '<' nor '&' and a
                // forbidden one has already failed, so q - 1 is a valid index.
                if (end == q && buf[q - 1] == '\r')
                    end = q - 1;
            }
            if (!isValidUtf8(buf + p, end - p))
                return failed(p, QStringLiteral("texto que no es UTF-8"));
            // Around the root element only blanks are accepted, and they are not reported.
            if (m_open.empty()) {
                for (qsizetype k = p; k < end; ++k) {
                    if (!isBlank(buf[k]))
                        return failed(k, QStringLiteral("texto fuera del elemento raiz"));
                }
            } else if (end > p && !text(buf + p, end - p)) {
                *used = end;
                return Scan::Failed;
            }
            p = end;
            if (end < q) {
                *used = p;
                return Scan::Incomplete;
            }
        }
    }
    *used = p;
    return Scan::Done;
}

// p is the index of '<' and close that of the '>' scan found outside quotes. The tag is checked
// completely before the start handler is called, so a malformed tag is not reported in part.
XmlEventParser::Scan XmlEventParser::startTag(char* buf, qsizetype p, qsizetype close)
{
    auto failed = [&](qsizetype at, const QString& why) {
        fail(at, why);
        return Scan::Failed;
    };
    if (m_rootClosed)
        return failed(p, QStringLiteral("contenido despues del elemento raiz"));
    if (m_open.size() >= kMaxDepth)
        return failed(p, QStringLiteral("elementos anidados demasiado hondo"));
    qsizetype i = p + 1;
    const qsizetype nameStart = i;
    while (i < close && !endsName(buf[i]))
        ++i;
    const qsizetype nameEnd = i;
    if (nameEnd == nameStart)
        return failed(p, QStringLiteral("elemento sin nombre"));
    // Where names and values end; written with NUL once the whole tag is read.
    qsizetype ends[2 * kMaxAttributes + 1];
    // The NULs have to wait because they land on bytes the loop still reads: in "<a/>" the name
    // ends on the '/', and overwriting it early would lose the mark of an empty element.
    size_t endCount = 0;
    ends[endCount++] = nameEnd;
    m_attributes.clear();
    bool empty = false;
    for (;;) {
        const qsizetype before = i;
        while (i < close && isBlank(buf[i]))
            ++i;
        if (i == close)
            break;
        if (buf[i] == '/') {
            if (i + 1 != close)
                return failed(i, QStringLiteral("'/' fuera de lugar"));
            empty = true;
            break;
        }
        // No blank was skipped since the last name or value, as in a="1"b="2". The '/' is tested
        // earlier, so "<a/>" needs no blank.
        if (i == before)
            return failed(i, QStringLiteral("faltan blancos entre atributos"));
        // m_attributes holds two entries per attribute; this check keeps endCount within the fixed
        // array.
        if (m_attributes.size() >= 2 * kMaxAttributes)
            return failed(i, QStringLiteral("demasiados atributos"));
        const qsizetype name = i;
        while (i < close && !endsName(buf[i]))
            ++i;
        const qsizetype nameStop = i;
        while (i < close && isBlank(buf[i]))
            ++i;
        if (nameStop == name || i == close || buf[i] != '=')
            return failed(i, QStringLiteral("atributo mal formado"));
        ++i;
        while (i < close && isBlank(buf[i]))
            ++i;
        if (i == close || (buf[i] != '"' && buf[i] != '\''))
            return failed(i, QStringLiteral("valor de atributo sin comillas"));
        const char quote = buf[i];
        const qsizetype value = i + 1;
        const void* endQuote = std::memchr(buf + value, quote, static_cast<size_t>(close - value));
        if (!endQuote)
            return failed(i, QStringLiteral("valor de atributo sin cerrar"));
        const qsizetype valueEnd = static_cast<const char*>(endQuote) - buf;
        if (!isValidUtf8(buf + value, valueEnd - value))
            return failed(value, QStringLiteral("texto que no es UTF-8"));
        const qsizetype length = attributeValue(buf + value, valueEnd - value);
        if (length < 0)
            return failed(value, QStringLiteral("valor de atributo invalido"));
        ends[endCount++] = nameStop;
        // The decoded value can only be as long as the original or shorter, so its NUL falls on
        // the closing quote at the latest.
        ends[endCount++] = value + length;
        m_attributes.push_back(buf + name);
        m_attributes.push_back(buf + value);
        // Goes on behind the original closing quote, not behind the shortened value, where old
        // bytes may remain.
        i = valueEnd + 1;
    }
    for (size_t k = 0; k < endCount; ++k)
        buf[ends[k]] = 0;
    // strcmp relies on the NULs written just above. Every pair of names is compared, which the
    // attribute limit keeps bounded.
    for (size_t a = 0; a < m_attributes.size(); a += 2) {
        for (size_t b = 0; b < a; b += 2) {
            if (std::strcmp(m_attributes[a], m_attributes[b]) == 0)
                return failed(p, QStringLiteral("atributo repetido"));
        }
    }
    // The handler finds the end of the list by this null: r="A1" t="s" arrives as r, A1, t, s,
    // nullptr.
    m_attributes.push_back(nullptr);
    const char* name = buf + nameStart;
    m_rootSeen = true;
    if (!empty)
        m_open.emplace_back(name, static_cast<size_t>(nameEnd - nameStart));
    // The name and attributes point into the current buffer, so a handler that needs them after it
    // returns must copy them.
    m_start(m_user, name, m_attributes.data());
    if (m_stopped)
        return Scan::Failed;
    // An empty element does not enter m_open; its end is reported right after its start. If
    // nothing else is open, it was the root itself, as in "<root/>".
    if (empty) {
        m_end(m_user, name);
        if (m_stopped)
            return Scan::Failed;
        m_rootClosed = m_open.empty();
    }
    return Scan::Done;
}

// Blanks are allowed between the name and the '>', as in "</c >", and nothing else. The name must
// equal the innermost open one, which enforces proper nesting.
XmlEventParser::Scan XmlEventParser::endTag(char* buf, qsizetype p, qsizetype close)
{
    qsizetype i = p + 2;
    const qsizetype nameStart = i;
    while (i < close && !endsName(buf[i]))
        ++i;
    const qsizetype nameEnd = i;
    while (i < close && isBlank(buf[i]))
        ++i;
    if (nameEnd == nameStart || i != close) {
        fail(p, QStringLiteral("etiqueta de cierre mal formada"));
        return Scan::Failed;
    }
    const auto length = static_cast<size_t>(nameEnd - nameStart);
    if (m_open.empty() || m_open.back().size() != length ||
        std::memcmp(m_open.back().data(), buf + nameStart, length) != 0) {
        fail(p, QStringLiteral("la etiqueta de cierre no corresponde a la abierta"));
        return Scan::Failed;
    }
    // Written only after the comparison; it may replace the '>' itself, which scan does not read
    // again because it goes on at close + 1.
    buf[nameEnd] = 0;
    m_open.pop_back();
    m_rootClosed = m_open.empty();
    m_end(m_user, buf + nameStart);
    return m_stopped ? Scan::Failed : Scan::Done;
}

// Handles one reference in element text and sets *next to the byte behind its ';'. It reports a
// cut reference as Incomplete and leaves it to scan to decide whether more data can come.
XmlEventParser::Scan XmlEventParser::reference(const char* buf, qsizetype p, qsizetype size, qsizetype* next)
{
    if (m_open.empty()) {
        fail(p, QStringLiteral("referencia fuera del elemento raiz"));
        return Scan::Failed;
    }
    const qsizetype limit = std::min(size, p + kMaxReference);
    const void* semi = std::memchr(buf + p + 1, ';', static_cast<size_t>(limit - p - 1));
    if (!semi) {
        // The buffer ended before the allowed length was used up, as with "&am", so the ';' may
        // still come. Otherwise 32 bytes have passed without one and waiting would not help.
        if (limit == size)
            return Scan::Incomplete;
        fail(p, QStringLiteral("referencia mal formada"));
        return Scan::Failed;
    }
    const qsizetype end = static_cast<const char*>(semi) - buf;
    char out[4];
    const int n = decodeReference(buf + p + 1, end - p - 1, out);
    if (n == 0) {
        fail(p, QStringLiteral("referencia desconocida"));
        return Scan::Failed;
    }
    // Goes straight to the handler and not through text, so "&#13;" stays a CR instead of becoming
    // a line feed. out lives only for this call.
    m_text(m_user, out, n);
    *next = end + 1;
    return m_stopped ? Scan::Failed : Scan::Done;
}

} // namespace corvina::sources
