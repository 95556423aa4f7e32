#include "platform/sources/DbfReader.h"

#include "platform/sources/SourceText.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace corvina::sources {

namespace {

quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint16 le16(const unsigned char* p)
{
    return quint16(p[0] | (p[1] << 8));
}
quint32 be32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The memo file beside the table, whatever the case of its name.
QString findBeside(const QFileInfo& table, const QStringList& extensions)
{
    const QDir dir = table.dir();
    const QString base = table.completeBaseName();
    for (const QString& entry : dir.entryList(QDir::Files)) {
        const QFileInfo e(entry);
        if (e.completeBaseName().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& ext : extensions) {
            if (e.suffix().compare(ext, Qt::CaseInsensitive) == 0)
                return dir.filePath(entry);
        }
    }
    return {};
}

constexpr quint32 kMaxMemoBytes = 64 * 1024 * 1024;

// The bytes of a text that are whole UTF-8 when its end (its blanks aside) cuts a character: the
// size up to that character; -1 when the text is no such UTF-8.
qsizetype utf8BeforeCut(const char* data, qsizetype size)
{
    qsizetype end = size;
    while (end > 0 && (data[end - 1] == ' ' || data[end - 1] == '\0'))
        --end;
    if (end == 0 || (static_cast<unsigned char>(data[end - 1]) & 0x80) == 0)
        return -1;
    // The last lead byte, at most three continuation bytes before the end.
    qsizetype lead = end;
    while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(data[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return -1;
    --lead;
    const auto first = static_cast<unsigned char>(data[lead]);
    const qsizetype needs = (first & 0xE0) == 0xC0   ? 2
                            : (first & 0xF0) == 0xE0 ? 3
                            : (first & 0xF8) == 0xF0 ? 4
                                                     : 0;
    if (needs == 0 || end - lead >= needs)
        return -1;
    return isValidUtf8(data, lead) ? lead : -1;
}

// The pages a table with no mark was likely written in: a DOS program's (850 on a Spanish or Latin
// American machine, 437 on an American one) or a Windows program's. Listed in the order a tie goes.
constexpr int kGuessedPages[] = {1252, 850, 437};
constexpr std::size_t kGuessed = std::size(kGuessedPages);

QString pageName(int page)
{
    return page == 1252 ? QStringLiteral("Windows-1252") : QStringLiteral("IBM %1").arg(page);
}

// Which page reads a table's bytes past ASCII as the language's letters rather than as symbols.
// Each such byte votes for every page by what it reads as there, where it stands. A letter of
// Spanish inside a word counts most, more when its case is that of the letters beside it ("CAÑO"),
// nothing when its case clashes with them ("CAÑOáPVC", "CafÚ"); another Latin letter counts less.
// "¿" and "¡" count where a word begins, Windows' curly quotes beside a word. Signs are judged
// where they stand: a technical sign beside a digit ("90°", "±5%", "2×4"), a superscript after
// a unit ("m³") and a micro sign after a number or before a unit ("10µF", "µm") count for the page
// that reads them (the micro sign more than a capital letter in a word, "10ÁF"), and a letter
// standing there ("90ø", "ñ5%", "2ž4", "mü"), or twice in a row ("ÍÍÍ", a DOS box line read in
// Windows-1252), counts against its page; a box line counts for the DOS pages, and a box sign
// where a sign stands ("90░", the "90°" of Windows-1252) against them. Other signs that Windows
// texts and price lists write (º, ½, €, dashes, a hard space, a diameter's Ø out of a word) count
// nothing; any other sign, a letter no Spanish text writes (ý, ß ...), a Greek letter or a byte the
// page has no character for counts against, more inside a word ("CA¥O").
class PageVotes {
public:
    PageVotes()
    {
        for (std::size_t p = 0; p < kGuessed; ++p) {
            const CodePageText page(kGuessedPages[p]);
            for (int b = 0x80; b < 0x100; ++b) {
                const char byte = static_cast<char>(b);
                m_kinds[p][std::size_t(b - 0x80)] = kindOf(page.decode(&byte, 1).at(0));
            }
        }
    }

    // One text on its own (a field, a memo).
    void add(const char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (b < 0x80)
                continue;
            const Around around{i > 1 ? data[i - 2] : ' ', i > 0 ? data[i - 1] : ' ',
                                i + 1 < size ? data[i + 1] : ' ', i + 2 < size ? data[i + 2] : ' '};
            const bool twice = static_cast<unsigned char>(around.before) == b ||
                               static_cast<unsigned char>(around.after) == b;
            for (std::size_t p = 0; p < kGuessed; ++p)
                m_votes[p] += vote(m_kinds[p][b - 0x80], around, twice);
            ++m_bytes;
        }
    }

    // Enough bytes have voted: more would not change the choice of a real table.
    bool enough() const { return m_bytes >= 20000; }

    // Whether the texts tell the page: a DOS page has more votes than the drivers' page,
    // Windows-1252 (which a tie goes to), or Windows-1252 more than every DOS page. (The DOS pages
    // read Spanish alike: a tie of theirs decides for DOS.)
    bool decided() const
    {
        const qint64 dos = *std::max_element(m_votes.begin() + 1, m_votes.end());
        return m_votes[0] != dos;
    }

    // The pages, best first.
    std::array<int, kGuessed> ranking() const
    {
        std::array<std::size_t, kGuessed> order{};
        for (std::size_t p = 0; p < kGuessed; ++p)
            order[p] = p;
        std::stable_sort(order.begin(), order.end(),
                         [this](std::size_t a, std::size_t b) { return m_votes[a] > m_votes[b]; });
        std::array<int, kGuessed> pages{};
        for (std::size_t p = 0; p < kGuessed; ++p)
            pages[p] = kGuessedPages[order[p]];
        return pages;
    }

private:
    enum Kind : std::uint8_t {
        SpanishUpper,
        SpanishLower,
        LatinUpper,
        LatinLower,
        WordMark,
        Quote,
        Diameter,
        UmlautLower, // ü, Ü: Spanish only before e or i ("pingüino")
        UmlautUpper,
        Technical,   // °, ±, ×: a sign beside a digit
        Superscript, // ², ³, ¹: a sign after a unit or a digit
        Box,         // a box-drawing line or block, as DOS screens and reports draw them
        Micro,       // µ: a sign after a number or before a unit
        Neutral,
        Sign
    };

    static Kind kindOf(QChar c)
    {
        static const QString kSpanish = QStringLiteral("ñáéíóúÑÁÉÍÓÚ");
        static const QString kNeutral = QStringLiteral("ºª½¼¾·´€…–—•™®©\u00A0");
        static const QString kQuotes = QStringLiteral("“”‘’");
        // Letters no Spanish text writes, where a DOS page has "°" or "²" ("Nø", "mmý").
        static const QString kForeign = QStringLiteral("ýÿþðæßÝÞÐÆ");
        if (kSpanish.contains(c))
            return c.isUpper() ? SpanishUpper : SpanishLower;
        if (c == u'ü' || c == u'Ü')
            return c == u'Ü' ? UmlautUpper : UmlautLower;
        if (c == u'°' || c == u'±' || c == u'×')
            return Technical;
        if (c == u'²' || c == u'³' || c == u'¹')
            return Superscript;
        if (c == u'µ')
            return Micro;
        if (c.unicode() >= 0x2500 && c.unicode() <= 0x259F)
            return Box;
        if (c == u'Ø' || c == u'ø')
            return Diameter;
        if ((c.isUpper() || c.isLower()) && c.script() == QChar::Script_Latin && !kForeign.contains(c))
            return c.isUpper() ? LatinUpper : LatinLower;
        if (c == u'¿' || c == u'¡')
            return WordMark;
        if (kQuotes.contains(c))
            return Quote;
        if (kNeutral.contains(c))
            return Neutral;
        return Sign;
    }

    static bool upper(char c) { return c >= 'A' && c <= 'Z'; }
    static bool lower(char c) { return c >= 'a' && c <= 'z'; }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // A letter, or a byte past ASCII (a letter of the page, likely).
    static bool letterish(char c) { return upper(c) || lower(c) || (c & 0x80) != 0; }

    // The bytes beside one: two before it and two after it.
    struct Around {
        char beforeBefore, before, after, afterAfter;
    };

    // `twice`: the byte stands beside the same byte.
    static int vote(Kind kind, const Around& around, bool twice)
    {
        const char before = around.before;
        const char after = around.after;
        const bool inWord = letterish(before) || letterish(after);
        const bool besideDigit = digit(before) || digit(after);
        switch (kind) {
        case UmlautLower:
        case UmlautUpper: {
            // "güe", "GÜI"; at a word's end ("mü", where "m³" is) it is no letter of the language.
            if (letterish(before) && !letterish(after))
                return -2;
            const bool spanish = after == 'e' || after == 'i' || after == 'E' || after == 'I';
            const bool isUpper = kind == UmlautUpper;
            kind = spanish ? (isUpper ? SpanishUpper : SpanishLower) : (isUpper ? LatinUpper : LatinLower);
            [[fallthrough]];
        }
        case SpanishUpper:
        case LatinUpper:
        case SpanishLower:
        case LatinLower: {
            // A letter twice in a row, or where a sign stands ("90ø", "ñ5%", "2ž4").
            if (twice || (besideDigit && !(upper(before) || lower(before) || upper(after) || lower(after))))
                return -2;
            const bool spanish = kind == SpanishUpper || kind == SpanishLower;
            if (!inWord)
                return spanish ? 1 : 0;
            const bool isUpper = kind == SpanishUpper || kind == LatinUpper;
            const bool clash = isUpper ? lower(before) : upper(before) && upper(after);
            if (clash)
                return 0;
            // (A capital that begins a word agrees with the small letters after it: "Ñandú".)
            const bool agrees = isUpper
                                    ? upper(before) || upper(after) || (!letterish(before) && lower(after))
                                    : lower(before) || lower(after);
            return (spanish ? 3 : 1) + (agrees ? 1 : 0);
        }
        case WordMark:
            return !letterish(before) && letterish(after) ? 3 : -2;
        case Quote: // hugs a word
            return inWord ? 3 : 0;
        case Diameter: // "Ø 20", but no letter of a word, nor a sign after a number ("90ø")
            return inWord || digit(before) ? -2 : 0;
        case Technical: // "90°", "±5%", "2×4"
            return besideDigit ? 2 : 0;
        case Superscript: // "m³", "10²"
            return (letterish(before) || digit(before)) && !letterish(after) ? 2 : 0;
        case Box: // a line of them ("════"); none where a sign stands ("90░" is Windows' "90°")
            return twice ? 2 : besideDigit ? -2 : 0;
        case Micro: { // "10µF", "10 µF", "25µ", "µm": a capital in a word counts 4
            static constexpr char kUnits[] = "FfmgsAVHlLW";
            const bool afterNumber = digit(before) || (before == ' ' && digit(around.beforeBefore));
            const bool beforeUnit = after != 0 && std::strchr(kUnits, after) && !letterish(around.afterAfter);
            if (afterNumber || (!letterish(before) && beforeUnit))
                return 5;
            break;
        }
        case Neutral:
            return 0;
        case Sign:
            break;
        }
        return inWord ? -2 : -1;
    }

    std::array<std::array<Kind, 128>, kGuessed> m_kinds{};
    std::array<qint64, kGuessed> m_votes{};
    qint64 m_bytes = 0;
};

} // namespace

DbfReader::DbfReader(QString path) : m_path(std::move(path)) {}

std::optional<int> DbfReader::codePageOfMark(unsigned char mark)
{
    // The language drivers of dBase IV and Visual FoxPro: the DOS marks name the OEM pages, the
    // Windows marks the ANSI ones.
    static const struct {
        unsigned char mark;
        int page;
    } kMarks[] = {
        {0x00, 1252}, {0x01, 437}, {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},
        {0x0A, 850},  {0x0B, 437}, {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},  {0x11, 437},
        {0x12, 850},  {0x13, 932}, {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},  {0x18, 437},
        {0x19, 437},  {0x1A, 850}, {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},  {0x22, 852},
        {0x23, 852},  {0x24, 860}, {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},  {0x4D, 936},
        {0x4E, 949},  {0x4F, 950}, {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252}, {0x64, 852},
        {0x65, 866},  {0x66, 865}, {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x6C, 863},  {0x78, 950},
        {0x79, 949},  {0x7A, 936}, {0x7B, 932},  {0x7C, 874},  {0x7D, 1255},  {0x7E, 1256}, {0x86, 737},
        {0x87, 852},  {0x88, 857}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253}, {0xCC, 1257},
    };
    for (const auto& m : kMarks) {
        if (m.mark == mark)
            return m.page;
    }
    return std::nullopt;
}

QString DbfReader::decode(const char* data, qsizetype size) const
{
    // (A UTF-8 text cut in the middle of a character ends before it.)
    if (m_text.page() == 65001) {
        if (const qsizetype whole = utf8BeforeCut(data, size); whole >= 0)
            return m_text.decode(data, whole);
    }
    return m_text.decode(data, size);
}

bool DbfReader::open(QString* error)
{
    const QFileInfo info(m_path);
    const QString name = info.fileName();
    if (!info.exists() || !info.isFile()) {
        *error = missingFileMessage(m_path);
        return false;
    }
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = unreadableFileMessage(m_path);
        return false;
    }
    const QByteArray head = m_file.read(32);
    auto bad = [&](const QString& why) {
        *error = QStringLiteral("El archivo %1 no es una tabla dBase/FoxPro valida (%2).").arg(name, why);
        return false;
    };
    if (head.size() < 32)
        return bad(QStringLiteral("encabezado incompleto"));
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    const unsigned char version = h[0];
    static const unsigned char known[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43,
                                          0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xE5, 0xF5, 0xFB};
    if (std::memchr(known, version, sizeof known) == nullptr)
        return bad(QStringLiteral("version %1 desconocida").arg(version, 2, 16, QLatin1Char('0')));
    m_records = le32(h + 4);
    m_headerSize = le16(h + 8);
    m_recordSize = le16(h + 10);
    m_notes.clear();
    const unsigned char mark = h[29];
    if (m_headerSize < 33 || m_recordSize < 1 || m_headerSize > m_file.size())
        return bad(QStringLiteral("tamanos de encabezado o de registro inconsistentes"));
    // A table cut short (a copy that did not end, a disk that filled) or whose header counts more
    // records than it holds: the whole records it holds are read, and the notes say so.
    m_wholeRecords =
        static_cast<quint32>(std::min<qint64>(m_records, (m_file.size() - m_headerSize) / m_recordSize));
    if (m_wholeRecords < m_records)
        m_notes.push_back({SourceNote::Kind::MissingRecords, 0,
                           QStringLiteral("El encabezado de la tabla %1 anuncia %2 registros y el archivo "
                                          "tiene %3 completos: se leyeron esos %3.")
                               .arg(name)
                               .arg(m_records)
                               .arg(m_wholeRecords)});
    const QByteArray descriptors = m_file.read(m_headerSize - 32);
    const auto* d = reinterpret_cast<const unsigned char*>(descriptors.constData());
    int offset = 1;
    bool needsMemo = false;
    for (qsizetype pos = 0; pos + 32 <= descriptors.size() && d[pos] != 0x0D; pos += 32) {
        Field f;
        const char* raw = reinterpret_cast<const char*>(d + pos);
        f.name = QString::fromLatin1(raw, static_cast<qsizetype>(strnlen(raw, 11))).trimmed();
        f.type = static_cast<char>(d[pos + 11]);
        f.length = d[pos + 16];
        f.decimals = d[pos + 17];
        if (f.type == 'C' && version != 0x30 && version != 0x31 && version != 0x32)
            f.length += d[pos + 17] << 8; // long character fields of dBase/Clipper
        f.offset = offset;
        offset += f.length;
        if (f.type == 'M' || ((f.type == 'G' || f.type == 'B') && f.length == 10))
            needsMemo = true;
        if (f.type == '0')
            continue; // the hidden null-flags field of Visual FoxPro
        if (f.name.isEmpty())
            f.name = QStringLiteral("F%1").arg(m_fields.size() + 1);
        m_fields.push_back(f);
    }
    if (m_fields.empty())
        return bad(QStringLiteral("no tiene campos"));
    if (offset > m_recordSize)
        return bad(QStringLiteral("los campos no caben en el registro"));
    if (needsMemo) {
        const QString memo = findBeside(info, {QStringLiteral("fpt"), QStringLiteral("dbt")});
        if (!memo.isEmpty()) {
            m_memo.setFileName(memo);
            if (m_memo.open(QIODevice::ReadOnly)) {
                m_hasMemoFile = true;
                m_foxMemo = memo.endsWith(QLatin1String("fpt"), Qt::CaseInsensitive);
                const QByteArray mh = m_memo.read(512);
                const auto* m = reinterpret_cast<const unsigned char*>(mh.constData());
                if (mh.size() >= 22) {
                    if (m_foxMemo)
                        m_memoBlockSize = quint32(m[6] << 8 | m[7]);
                    else if (version != 0x83)
                        m_memoBlockSize = le16(m + 20); // dBase IV
                    else
                        m_memoBlockSize = 512;
                }
                if (m_memoBlockSize == 0)
                    m_memoBlockSize = m_foxMemo ? 64 : 512;
            }
        }
    }
    // A table whose mark names no code page (LibreOffice's dBase export writes none, whatever
    // character set it is given, nor do many DOS programs) is read in UTF-8 when its texts are
    // UTF-8 and hold a character past ASCII, else in the page their letters read in; the notes
    // say which where it matters, with a text as it reads there and as it would read in the next
    // best page.
    const std::optional<int> page = mark == 0 ? std::nullopt : codePageOfMark(mark);
    if (page) {
        m_text = CodePageText(*page);
        return true;
    }
    const TextReading texts = textBytes();
    const bool utf8 = texts.bytes == TextBytes::Utf8;
    m_text = CodePageText(utf8 ? 65001 : texts.page);
    QString reading = utf8                 ? QStringLiteral("UTF-8, que es lo que son")
                      : texts.page == 1252 ? pageName(texts.page)
                                           : pageName(texts.page) + QStringLiteral(" (DOS)");
    if (utf8 && texts.cutTexts > 0)
        reading += texts.cutTexts == 1
                       ? QStringLiteral(" (%1 termina en medio de un caracter, que se lee cortado)")
                             .arg(texts.firstCut)
                       : QStringLiteral(" (%1 y %2 textos mas terminan en medio de un caracter, que se "
                                        "leen cortados)")
                             .arg(texts.firstCut)
                             .arg(texts.cutTexts - 1);
    if (!utf8 && !texts.sample.isEmpty()) {
        const auto read = [&](int p) {
            return CodePageText(p).decode(texts.sample.constData(), texts.sample.size());
        };
        reading += QStringLiteral(", en la que dicen \"%1\" (en %2 dirian \"%3\")")
                       .arg(read(texts.page), pageName(texts.nextPage), read(texts.nextPage));
    }
    if (!utf8 && !texts.decided)
        reading += QStringLiteral("; sus letras y signos no deciden la pagina, y se leen como los leen los "
                                  "controladores de dBase");
    if (mark != 0)
        m_notes.push_back(
            {SourceNote::Kind::Reading, 0,
             QStringLiteral("La tabla %1 marca su pagina de codigos con 0x%2, que el programa no "
                            "conoce: sus textos se leen en %3.")
                 .arg(name)
                 .arg(mark, 2, 16, QLatin1Char('0'))
                 .arg(reading)});
    else if (texts.bytes != TextBytes::Ascii)
        m_notes.push_back({SourceNote::Kind::Reading, 0,
                           QStringLiteral("La tabla %1 no dice en que pagina de codigos estan escritos sus "
                                          "textos: se leen en %2.")
                               .arg(name, reading)});
    return true;
}

DbfReader::TextReading DbfReader::textBytes()
{
    // Every text of the table: its character fields, and its memos. (A memo that cannot be read
    // stops the look at the memos; the reading of the rows says why.) Texts that are no UTF-8 are
    // looked at until enough of their bytes have voted for a page.
    TextReading found;
    bool memos = true;
    PageVotes votes;
    std::vector<QByteArray> samples; // the first fields past ASCII, trimmed
    // Whether a cut text holds a whole character past ASCII before its cut: UTF-8 then, as a text
    // that is all UTF-8 says (a text of a code page seldom reads as UTF-8 past one letter).
    bool wholeBeforeCut = false;
    // `where` names the text for the notes ("el campo X del registro N"), asked only for the first
    // cut one.
    const auto look = [&](const char* data, qsizetype size, const auto& where) {
        const bool ascii = std::all_of(data, data + size, [](char c) { return (c & 0x80) == 0; });
        if (ascii)
            return true;
        if (!votes.enough())
            votes.add(data, size);
        if (found.bytes != TextBytes::Other) {
            if (isValidUtf8(data, size)) {
                found.bytes = TextBytes::Utf8;
            } else if (const qsizetype whole = utf8BeforeCut(data, size); whole >= 0) {
                // A UTF-8 text cut to its field's width in the middle of a character.
                if (found.cutTexts++ == 0)
                    found.firstCut = where();
                wholeBeforeCut =
                    wholeBeforeCut || std::any_of(data, data + whole, [](char c) { return (c & 0x80) != 0; });
            } else {
                found.bytes = TextBytes::Other;
            }
        }
        return found.bytes != TextBytes::Other || !votes.enough();
    };
    if (!m_file.seek(m_headerSize))
        return found;
    bool more = true;
    for (quint32 r = 0; r < m_wholeRecords && more; ++r) {
        const QByteArray record = m_file.read(m_recordSize);
        if (record.size() < m_recordSize || record.at(0) == '\x1A')
            break;
        if (record.at(0) == '*')
            continue;
        for (const Field& f : m_fields) {
            const char* raw = record.constData() + f.offset;
            if (f.type == 'C' || f.type == 'V') {
                if (samples.size() < 16 &&
                    std::any_of(raw, raw + f.length, [](char c) { return (c & 0x80) != 0; }))
                    samples.push_back(QByteArray(raw, f.length).trimmed());
                more = look(raw, f.length, [&] {
                    return QStringLiteral("el campo %1 del registro %2").arg(f.name).arg(r + 1);
                });
            } else if (f.type == 'M' && memos) {
                const quint64 block = f.length == 4 ? le32(reinterpret_cast<const unsigned char*>(raw))
                                                    : QByteArray(raw, f.length).trimmed().toULongLong();
                QString error;
                const QByteArray memo = memoBytes(block, &error);
                memos = error.isEmpty();
                if (memos)
                    more = look(memo.constData(), memo.size(), [&] {
                        return QStringLiteral("el memo %1 del registro %2").arg(f.name).arg(r + 1);
                    });
            }
            if (!more)
                break;
        }
    }
    m_memoBytesRead = 0;
    // (Cut texts alone are no sign of UTF-8: their last byte may be a letter of a code page; unless
    // one holds a whole character past ASCII before its cut, "PIÑ" of a "PIÑÓN" cut in its "Ó".)
    if (found.bytes == TextBytes::Ascii && found.cutTexts > 0)
        found.bytes = wholeBeforeCut ? TextBytes::Utf8 : TextBytes::Other;
    if (found.bytes != TextBytes::Other)
        return found;
    found.cutTexts = 0;
    found.firstCut.clear();
    const auto ranking = votes.ranking();
    found.page = ranking[0];
    found.decided = votes.decided();
    // The choice is shown against the drivers' reading, Windows-1252; a Windows table against the
    // DOS page next best. A text that reads otherwise there shows it.
    found.nextPage = found.page != 1252 ? 1252 : ranking[1];
    const CodePageText chosen(found.page);
    const CodePageText other(found.nextPage);
    for (const QByteArray& sample : samples) {
        if (chosen.decode(sample.constData(), sample.size()) !=
            other.decode(sample.constData(), sample.size())) {
            found.sample = sample.left(40);
            break;
        }
    }
    return found;
}

QString DbfReader::readMemo(quint64 block, QString* error)
{
    const QByteArray bytes = memoBytes(block, error);
    return bytes.isNull() ? QString() : decode(bytes.constData(), bytes.size());
}

QByteArray DbfReader::memoBytes(quint64 block, QString* error)
{
    if (block == 0 || !m_hasMemoFile)
        return {};
    // A block number is checked against the file before it becomes an offset: a number near
    // 2^64 would overflow the product and land anywhere, the header included.
    const auto fileSize = static_cast<quint64>(m_memo.size());
    if (block > fileSize / m_memoBlockSize || block * m_memoBlockSize >= fileSize ||
        !m_memo.seek(qint64(block * m_memoBlockSize))) {
        *error = QStringLiteral("El archivo de memos de %1 esta danado.").arg(QFileInfo(m_path).fileName());
        return {};
    }
    const qint64 pos = qint64(block * m_memoBlockSize);
    // Every record may name the same large block: the memo text of one file has a budget.
    const auto budget = [&](qint64 bytes) {
        m_memoBytesRead += bytes;
        if (m_memoBytesRead <= m_limits.maxMemoTotalBytes)
            return true;
        *error = QStringLiteral("Los memos de %1 superan el total admitido de %2 MB por archivo.")
                     .arg(QFileInfo(m_path).fileName())
                     .arg(m_limits.maxMemoTotalBytes / (1024 * 1024));
        return false;
    };
    const QByteArray head = m_memo.read(8);
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (m_foxMemo) {
        if (head.size() < 8)
            return {};
        const quint32 length = be32(h + 4);
        if (length > kMaxMemoBytes) {
            *error =
                QStringLiteral("Un memo de %1 supera el tamano maximo.").arg(QFileInfo(m_path).fileName());
            return {};
        }
        if (!budget(std::min<qint64>(length, m_memo.size() - pos)))
            return {};
        const QByteArray data = m_memo.read(length);
        return be32(h) == 1 ? data : QByteArray();
    }
    if (head.size() >= 8 && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
        const quint32 length = le32(h + 4);
        if (length < 8 || length > kMaxMemoBytes)
            return {};
        if (!budget(std::min<qint64>(length - 8, m_memo.size() - pos)))
            return {};
        return m_memo.read(length - 8);
    }
    // dBase III: text up to the 0x1A terminator.
    m_memo.seek(pos);
    QByteArray data;
    while (data.size() < qsizetype(kMaxMemoBytes)) {
        const QByteArray chunk = m_memo.read(512);
        if (chunk.isEmpty())
            break;
        const qsizetype end = chunk.indexOf('\x1A');
        if (end >= 0) {
            data += chunk.left(end);
            break;
        }
        data += chunk;
    }
    if (!budget(data.size()))
        return {};
    return data;
}

std::vector<SheetInfo> DbfReader::sheets() const
{
    return {SheetInfo{QFileInfo(m_path).completeBaseName(), false}};
}

QStringList DbfReader::fieldNames() const
{
    QStringList names;
    for (const Field& f : m_fields)
        names << f.name;
    return names;
}

bool DbfReader::readSheet(int index, const RowSink& sink, QString* error)
{
    if (index != 0 || !m_file.isOpen()) {
        *error = QStringLiteral("La tabla %1 tiene una sola hoja.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    m_memoBytesRead = 0;
    std::vector<QVariant> cells;
    for (const Field& f : m_fields)
        cells.emplace_back(f.name);
    m_recordNumber = 0;
    if (!sink(1, cells))
        return true;
    if (!m_file.seek(m_headerSize)) {
        *error = QStringLiteral("No se puede leer la tabla %1.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    int rowNumber = 1;
    for (quint32 r = 0; r < m_wholeRecords; ++r) {
        const QByteArray record = m_file.read(m_recordSize);
        if (record.size() < m_recordSize) {
            *error =
                QStringLiteral("La tabla %1 cambio mientras se leia; vuelva a intentarlo cuando nadie la "
                               "este escribiendo.")
                    .arg(QFileInfo(m_path).fileName());
            return false;
        }
        if (record.at(0) == '*')
            continue;
        if (record.at(0) == '\x1A')
            break;
        const auto* rec = reinterpret_cast<const unsigned char*>(record.constData());
        cells.assign(m_fields.size(), QVariant());
        for (size_t k = 0; k < m_fields.size(); ++k) {
            const Field& f = m_fields[k];
            const char* raw = record.constData() + f.offset;
            const unsigned char* u = rec + f.offset;
            // (Made for the fields that read it: not the character fields, most of a table.)
            const auto text = [&] { return QByteArray(raw, f.length).trimmed(); };
            QVariant v;
            switch (f.type) {
            case 'C':
            case 'V': {
                QString s = decode(raw, f.length);
                while (!s.isEmpty() && (s.back() == u' ' || s.back() == QChar(0)))
                    s.chop(1);
                if (!s.isEmpty())
                    v = s;
                break;
            }
            case 'N':
            case 'F': {
                bool ok = false;
                const QByteArray digits = text();
                if (f.decimals == 0) {
                    const qint64 n = digits.toLongLong(&ok);
                    if (ok)
                        v = n;
                }
                if (!ok) {
                    const double x = digits.toDouble(&ok);
                    if (ok)
                        v = x;
                }
                break;
            }
            case 'D':
                if (const QByteArray digits = text(); digits.size() == 8) {
                    const QDate date =
                        QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"));
                    if (date.isValid())
                        v = date;
                }
                break;
            case 'L':
                if (const QByteArray mark = text(); !mark.isEmpty() && mark != "?")
                    v = QByteArrayLiteral("TtYy").contains(mark.at(0));
                break;
            case 'I':
                if (f.length == 4)
                    v = static_cast<qint64>(static_cast<qint32>(le32(u)));
                break;
            case 'Y':
                if (f.length == 8) {
                    qint64 n = 0;
                    std::memcpy(&n, u, 8);
                    v = double(n) / 10000.0;
                }
                break;
            case 'B':
                if (f.length == 8) {
                    double x = 0;
                    std::memcpy(&x, u, 8);
                    v = x;
                    break;
                }
                [[fallthrough]];
            case 'M':
            case 'G': {
                quint64 block = 0;
                if (f.length == 4)
                    block = le32(u);
                else
                    block = text().toULongLong();
                if (f.type == 'M') {
                    const QString memo = readMemo(block, error);
                    if (!error->isEmpty())
                        return false;
                    if (!memo.isEmpty())
                        v = memo;
                }
                break;
            }
            case 'T':
                if (f.length == 8) {
                    const quint32 julian = le32(u);
                    const quint32 ms = le32(u + 4);
                    if (julian > 0)
                        v = QDateTime(QDate::fromJulianDay(julian), QTime(0, 0).addMSecs(int(ms % 86400000)),
                                      Qt::UTC);
                }
                break;
            default:
                if (const QByteArray other = text(); !other.isEmpty())
                    v = decode(other.constData(), other.size());
            }
            cells[k] = std::move(v);
        }
        ++rowNumber;
        if (m_progress && r % 4096 == 0 && !m_progress(r, m_wholeRecords))
            return true;
        m_recordNumber = r + 1;
        if (!sink(rowNumber, cells))
            return true;
    }
    return true;
}

} // namespace corvina::sources
