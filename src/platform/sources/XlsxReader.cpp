#include "platform/sources/XlsxReader.h"

#include "platform/sources/SourceText.h"
#include "platform/sources/XmlEventParser.h"
#include "platform/sources/reader_process/FormulaTokens.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <zip.h>

namespace corvina::sources {

namespace {

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

// The longest tag or CDATA section of a sheet or the shared strings past the cell limit.
constexpr std::int64_t kTokenSlack = 64 * 1024;

// The text of the parts whose elements alone matter.
void noText(void*, const char*, int) {}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// The UTF-16 unit of an "_xHHHH_" escape at text[i], or -1 when none starts there.
int escapedUnit(QByteArrayView text, qsizetype i)
{
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    int unit = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int h = hexDigit(text[k]);
        if (h < 0)
            return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

void appendUtf8(QByteArray& out, char32_t u)
{
    char bytes[4];
    int n = 0;
    if (u < 0x80) {
        bytes[n++] = static_cast<char>(u);
    } else if (u < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (u >> 6));
        bytes[n++] = static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (u >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (u >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (u & 0x3F));
    }
    out.append(bytes, n);
}

// A workbook's text with its "_xHHHH_" escapes decoded, as the format writes the characters XML
// cannot hold (a carriage return, a control character) and, as "_x005F_", the "_" that starts a
// text that would read as an escape. Two escapes may write a character past U+FFFF; a surrogate
// alone, and the NUL, read as the replacement character. Text without "_x" is left as it is.
void decodeEscapes(QByteArray& text)
{
    qsizetype i = text.indexOf("_x");
    if (i < 0)
        return;
    QByteArray out;
    out.reserve(text.size());
    out.append(text.constData(), i);
    const QByteArrayView in(text);
    while (i < in.size()) {
        const int unit = escapedUnit(in, i);
        if (unit < 0) {
            const qsizetype next = text.indexOf("_x", i + 1);
            const qsizetype end = next < 0 ? in.size() : next;
            out.append(in.data() + i, end - i);
            i = end;
            continue;
        }
        i += 7;
        char32_t u = char32_t(unit);
        if (QChar::isHighSurrogate(u)) {
            const int low = escapedUnit(in, i);
            if (low >= 0 && QChar::isLowSurrogate(char32_t(low))) {
                u = QChar::surrogateToUcs4(char16_t(u), char16_t(low));
                i += 7;
            }
        }
        appendUtf8(out, QChar::isSurrogate(u) || u == 0 ? char32_t(QChar::ReplacementCharacter) : u);
    }
    text = std::move(out);
}

// The local part of an element or attribute name ("x:c" -> "c").
const char* localName(const char* name)
{
    const char* local = name;
    for (const char* p = name; *p; ++p) {
        if (*p == ':')
            local = p + 1;
    }
    return local;
}

// Whether two names are the same (a short inline loop: these run for every cell of a sheet).
inline bool sameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return false;
        if (*a == 0)
            return true;
    }
}

const char* attribute(const char** atts, const char* wanted)
{
    for (int i = 0; atts[i]; i += 2) {
        if (std::strcmp(localName(atts[i]), wanted) == 0)
            return atts[i + 1];
    }
    return nullptr;
}

// Built-in number formats that show a date or a time.
bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A custom format code shows a date when, outside quotes, brackets and escapes, it has a date or
// time letter.
bool isDateFormatCode(const QString& code)
{
    bool inQuote = false;
    bool inBracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inQuote) {
            inQuote = c != u'"';
            continue;
        }
        if (inBracket) {
            inBracket = c != u']';
            continue;
        }
        if (c == u'"')
            inQuote = true;
        else if (c == u'[')
            inBracket = true;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++i;
        else if (c == u';')
            break; // the first section decides
        else {
            const char16_t l = c.toLower().unicode();
            if (l == u'y' || l == u'd' || l == u'm' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

// The workbook's shared strings as UTF-8, one after another: a string costs its bytes and an
// offset, where a QString in a list cost its header, its UTF-16 and the list's entry (five times
// as much for the short texts of a price list, whose every code and description is one).
class SharedStrings {
public:
    qsizetype size() const { return static_cast<qsizetype>(m_ends.size()); }
    QByteArrayView at(qsizetype i) const
    {
        const quint32 start = i == 0 ? 0 : m_ends[size_t(i) - 1];
        return QByteArrayView(m_text.constData() + start, m_ends[size_t(i)] - start);
    }
    void append(QByteArrayView s)
    {
        m_text.append(s);
        m_ends.push_back(static_cast<quint32>(m_text.size()));
    }
    void clear()
    {
        m_text.clear();
        m_ends.clear();
    }

private:
    QByteArray m_text;
    std::vector<quint32> m_ends; // (the budget keeps the text far below 4 GB)
};

} // namespace

struct XlsxReader::Impl {
    QString path;
    ZipHandle zip;
    struct Sheet {
        SheetInfo info;
        QString part;
    };
    std::vector<Sheet> sheets;
    SharedStrings sharedStrings;
    std::vector<bool> dateStyles; // by cellXfs index
    bool date1904 = false;
    // The writer asks that every formula be computed on opening (xlsxwriter and openpyxl do): what
    // it stored in their place is the value their author gave them, or a placeholder (nothing, 0).
    bool fullCalcOnLoad = false;
    // Whether the workbook's formulas hold their results: one of them stores a value. Known once
    // a sheet read shows one, or a look at every sheet was needed.
    std::optional<bool> formulasKeepResults;
    bool sharedStringsLoaded = false;
    ReadLimits limits;
    ProgressSink progress;

    QString fileName() const { return QFileInfo(path).fileName(); }

    QString damaged(const QString& detail) const
    {
        return QStringLiteral("El libro %1 esta danado o no es un archivo .xlsx valido (%2).")
            .arg(fileName(), detail);
    }

    // Inflates one part piece by piece into `chunk`, checking the size limits.
    bool streamPart(const QString& name, const std::function<bool(char*, int, bool last)>& chunk,
                    QString* error, bool required = true)
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip.get(), n.constData(), ZIP_FL_NOCASE, &st) != 0) {
            if (required)
                *error = damaged(QStringLiteral("falta la parte %1").arg(name));
            return !required;
        }
        const auto declared = static_cast<std::int64_t>(st.size);
        const auto stored = static_cast<std::int64_t>(st.comp_size);
        auto bomb = [&]() {
            *error =
                QStringLiteral("El libro %1 no se puede leer: la parte %2 se expande mas alla del limite "
                               "permitido (posible bomba de descompresion).")
                    .arg(fileName(), name);
            return false;
        };
        if (declared > limits.maxPartBytes || (declared > limits.compressedRatioFloor && stored > 0 &&
                                               declared / stored > limits.maxCompressionRatio))
            return bomb();
        ZipFileHandle file(zip_fopen_index(zip.get(), st.index, 0));
        if (!file) {
            *error = damaged(QString::fromUtf8(zip_strerror(zip.get())));
            return false;
        }
        std::vector<char> buffer(256 * 1024);
        std::int64_t total = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
            if (got < 0) {
                *error = damaged(QString::fromUtf8(zip_file_strerror(file.get())));
                return false;
            }
            total += got;
            if (total > limits.maxPartBytes || total > declared ||
                (total > limits.compressedRatioFloor && stored > 0 &&
                 total / stored > limits.maxCompressionRatio))
                return bomb();
            if (progress && declared > 0 && !progress(total, declared))
                return false;
            if (!chunk(buffer.data(), static_cast<int>(got), got == 0))
                return false;
            if (got == 0)
                break;
        }
        return true;
    }

    // Parses one of the small parts (relationships, workbook, styles) with the sheets' parser,
    // under the same bounds of depth and size; the handlers get `user`.
    bool parsePart(const QString& name, void* user, XmlEventParser::StartHandler start,
                   XmlEventParser::EndHandler end, QString* error, bool required = true)
    {
        XmlEventParser parser(user, start, end, noText, limits.maxCellBytes + kTokenSlack);
        bool parsedOk = true;
        const bool ok = streamPart(
            name,
            [&](char* data, int size, bool last) {
                if (!parser.parse(data, size, last)) {
                    parsedOk = false;
                    *error = damaged(QStringLiteral("XML invalido en %1, posicion %2: %3")
                                         .arg(name)
                                         .arg(parser.errorOffset())
                                         .arg(parser.errorText()));
                    return false;
                }
                return true;
            },
            error, required);
        return ok && parsedOk;
    }

    QString resolveTarget(const QString& base, const QString& target) const
    {
        if (target.startsWith(u'/'))
            return target.mid(1);
        QStringList parts = base.split(u'/');
        parts.removeLast();
        for (const QString& p : target.split(u'/')) {
            if (p == QLatin1String(".."))
                parts.isEmpty() ? void() : parts.removeLast();
            else if (p != QLatin1String("."))
                parts.append(p);
        }
        return parts.join(u'/');
    }

    bool loadSharedStrings(QString* error);
    bool anyFormulaStoresValue();
};

namespace {

// --- small parts: relationships, workbook, styles, shared strings -------------------------------

struct RelsState {
    std::vector<std::pair<QString, QString>> rels; // id, target
    QString officeDocument;
};

void relsStart(void* user, const char* name, const char** atts)
{
    auto* s = static_cast<RelsState*>(user);
    if (std::strcmp(localName(name), "Relationship") != 0)
        return;
    const char* id = attribute(atts, "Id");
    const char* target = attribute(atts, "Target");
    const char* type = attribute(atts, "Type");
    if (!id || !target)
        return;
    s->rels.emplace_back(QString::fromUtf8(id), QString::fromUtf8(target));
    const size_t typeLength = type ? std::strlen(type) : 0;
    if (typeLength >= 15 && std::strcmp(type + typeLength - 15, "/officeDocument") == 0)
        s->officeDocument = QString::fromUtf8(target);
}

void noEnd(void*, const char*) {}

struct WorkbookState {
    struct Entry {
        QString name, rid;
        bool hidden;
    };
    std::vector<Entry> sheets;
    bool date1904 = false;
    bool fullCalcOnLoad = false;
};

void workbookStart(void* user, const char* name, const char** atts)
{
    auto* s = static_cast<WorkbookState*>(user);
    const char* local = localName(name);
    if (std::strcmp(local, "sheet") == 0) {
        const char* n = attribute(atts, "name");
        const char* state = attribute(atts, "state");
        const char* rid = attribute(atts, "id");
        if (n && rid)
            s->sheets.push_back(
                {QString::fromUtf8(n), QString::fromUtf8(rid), state && std::strcmp(state, "visible") != 0});
    } else if (std::strcmp(local, "workbookPr") == 0) {
        const char* d = attribute(atts, "date1904");
        s->date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
    } else if (std::strcmp(local, "calcPr") == 0) {
        const char* full = attribute(atts, "fullCalcOnLoad");
        s->fullCalcOnLoad = full && (std::strcmp(full, "1") == 0 || std::strcmp(full, "true") == 0);
    }
}

struct StylesState {
    std::vector<std::pair<int, QString>> customFormats;
    std::vector<int> xfFormats;
    int depthInCellXfs = 0;
};

void stylesStart(void* user, const char* name, const char** atts)
{
    auto* s = static_cast<StylesState*>(user);
    const char* local = localName(name);
    if (std::strcmp(local, "numFmt") == 0) {
        const char* id = attribute(atts, "numFmtId");
        const char* code = attribute(atts, "formatCode");
        if (id && code)
            s->customFormats.emplace_back(std::atoi(id), QString::fromUtf8(code));
    } else if (std::strcmp(local, "cellXfs") == 0) {
        s->depthInCellXfs = 1;
    } else if (s->depthInCellXfs && std::strcmp(local, "xf") == 0) {
        const char* id = attribute(atts, "numFmtId");
        s->xfFormats.push_back(id ? std::atoi(id) : 0);
    }
}

void stylesEnd(void* user, const char* name)
{
    auto* s = static_cast<StylesState*>(user);
    if (std::strcmp(localName(name), "cellXfs") == 0)
        s->depthInCellXfs = 0;
}

struct SharedStringsState {
    SharedStrings* out = nullptr;
    QByteArray current;
    bool inT = false;
    int phonetic = 0;
    std::int64_t maxCell = 0;
    std::int64_t totalBytes = 0; // the strings as held: two bytes a character and each one's cost
    std::int64_t maxTotalBytes = 0;
    QString error;
    bool stop = false;
    XmlEventParser* parser = nullptr;
};

void sstStart(void* user, const char* name, const char**)
{
    auto* s = static_cast<SharedStringsState*>(user);
    const char* local = localName(name);
    if (sameName(local, "si"))
        s->current.clear();
    else if (sameName(local, "rPh"))
        ++s->phonetic;
    else if (sameName(local, "t"))
        s->inT = s->phonetic == 0;
}

void sstEnd(void* user, const char* name)
{
    auto* s = static_cast<SharedStringsState*>(user);
    const char* local = localName(name);
    if (sameName(local, "si")) {
        if (s->stop)
            return;
        decodeEscapes(s->current);
        s->out->append(s->current);
        // Counted as the string it becomes: two bytes a character and its own cost.
        qsizetype units = s->current.size();
        if (std::any_of(s->current.cbegin(), s->current.cend(), [](char c) { return (c & 0x80) != 0; }))
            units = QString::fromUtf8(s->current).size();
        s->totalBytes += 2 * units + 32;
        if (s->totalBytes > s->maxTotalBytes) {
            s->error =
                QStringLiteral("Los textos compartidos del libro superan el limite de %1 MB en memoria.")
                    .arg(s->maxTotalBytes / (1024 * 1024));
            s->stop = true;
            s->parser->stop();
        }
    } else if (sameName(local, "rPh"))
        --s->phonetic;
    else if (sameName(local, "t"))
        s->inT = false;
}

void sstText(void* user, const char* text, int len)
{
    auto* s = static_cast<SharedStringsState*>(user);
    if (!s->inT || s->stop)
        return;
    s->current.append(text, len);
    if (s->current.size() > s->maxCell) {
        s->error = QStringLiteral("Un texto del libro supera el tamano maximo de %1 MB por celda.")
                       .arg(s->maxCell / (1024 * 1024));
        s->stop = true;
        s->parser->stop();
    }
}

// --- the sheet ---------------------------------------------------------------------------------

struct SheetState {
    const XlsxReader* owner = nullptr;
    const SharedStrings* sharedStrings = nullptr;
    const std::vector<bool>* dateStyles = nullptr;
    bool date1904 = false;
    bool fullCalcOnLoad = false;
    std::int64_t maxCell = 0;
    const RowSink* sink = nullptr;
    XmlEventParser* parser = nullptr;

    // The row's cells; they stay from row to row so that their strings are reused. written[c]
    // is rowMark when this row has set cells[c].
    std::vector<QVariant> cells;
    std::vector<unsigned> written;
    unsigned rowMark = 0;
    int rowWidth = 0;
    int rowNumber = 0;
    bool inRow = false;
    // current cell
    int column = -1;
    char type = 'n'; // s shared, i inline, f formula text, b, e, d, n
    int style = 0;
    QByteArray value;
    bool formula = false;  // the cell holds a formula
    bool hasValue = false; // the cell has a <v> (maybe empty)
    bool inFormula = false;
    QByteArray formulaText;
    int sharedIndex = -1; // <f t="shared" si="...">
    bool inValue = false;
    // What the expression of each shared group can give, by its index (from the group's first
    // cell).
    std::unordered_map<int, xlsdecoder::FormulaReading> sharedGives;
    // In a workbook marked fullCalcOnLoad, the array formulas not ended yet, whose cells after the
    // first hold no <f>, by their first column. Arrays do not overlap: of those a row crosses, one
    // starts at a column; one that ended above is let go when a cell meets it (rows come in order).
    // At most one a column, whatever the number of arrays.
    struct ArrayArea {
        int firstRow, lastRow, lastColumn;
    };
    std::map<int, ArrayArea> arrays;
    // Whether the workbook's formulas hold their results (a formula of it stores a value), told
    // once a formula that stores one is read, else found by a look at every sheet when a cell
    // needs it; null until then.
    std::optional<bool>* keepsResults = nullptr;
    std::function<bool()> lookForResults;
    bool inInline = false;
    int phonetic = 0;
    bool stop = false;
    QString error;

    // The current cell's place in the row.
    QVariant& cell()
    {
        if (static_cast<int>(cells.size()) <= column) {
            cells.resize(column + 1);
            written.resize(column + 1, 0);
        }
        rowWidth = std::max(rowWidth, column + 1);
        written[column] = rowMark;
        return cells[column];
    }

    void fail(const QString& message)
    {
        if (!stop) {
            error = message;
            stop = true;
            parser->stop();
        }
    }
};

QVariant serialToDate(double serial, bool date1904)
{
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0)
        return serial;
    double days = std::floor(serial);
    const double fraction = serial - days;
    // To the second, as the cell shows it: a date's time within half a second of midnight is the
    // next day's 00:00:00; a time of no date stays 23:59:59.
    qint64 seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        if (days >= 1) {
            days += 1;
            seconds = 0;
        } else {
            seconds = 86399;
        }
    }
    const QDate date = epoch.addDays(static_cast<qint64>(days));
    if (seconds == 0)
        return date;
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)), Qt::UTC);
}

// "B12" into column 1 and row 12, without building a string per cell.
bool parseCellReferenceBytes(const char* ref, int* column, int* row)
{
    int col = 0;
    int letters = 0;
    const char* p = ref;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        if (++letters > 3)
            return false;
        col = col * 26 + ((*p & 0xDF) - 'A' + 1);
    }
    if (letters == 0)
        return false;
    int r = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 7)
            return false;
        r = r * 10 + (*p - '0');
    }
    if (*p != 0 || digits == 0 || r < 1 || r > 1048576)
        return false;
    *column = col - 1;
    *row = r;
    return true;
}

// The blanks QByteArray::trimmed() takes away.
bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether the current cell holds a formula: its own <f>, or a place of an array formula after
// its first cell.
bool holdsFormula(SheetState* s)
{
    if (s->formula)
        return true;
    if (s->arrays.empty())
        return false;
    // The array that starts at the nearest column at or before the cell's, past those that ended
    // above (a few steps over arrays a hand-made file places below their formula).
    auto at = s->arrays.upper_bound(s->column);
    for (int steps = 0; at != s->arrays.begin() && steps < 64; ++steps) {
        --at;
        const SheetState::ArrayArea& area = at->second;
        if (area.lastRow < s->rowNumber) {
            at = s->arrays.erase(at);
            continue;
        }
        if (area.firstRow <= s->rowNumber)
            return s->column <= area.lastColumn;
    }
    return false;
}

// The kinds of value the current cell's formula can give (its group's expression, for a shared
// formula's cell after the first; anything for an array's cell after the first).
unsigned formulaKinds(const SheetState* s)
{
    // (A group's first cell has just read its expression.)
    if (s->sharedIndex >= 0) {
        const auto group = s->sharedGives.find(s->sharedIndex);
        if (group != s->sharedGives.end())
            return group->second.kinds;
    }
    if (!s->formulaText.trimmed().isEmpty())
        return xlsdecoder::readFormulaText(s->formulaText.constData(),
                                           static_cast<std::size_t>(s->formulaText.size()))
            .kinds;
    return xlsdecoder::kGivesAnything;
}

// Whether the workbook's formulas hold their results.
bool keepsResults(SheetState* s)
{
    if (!s->keepsResults->has_value())
        *s->keepsResults = s->lookForResults();
    return **s->keepsResults;
}

// Whether a value a workbook marked fullCalcOnLoad stores for a formula is the placeholder of a
// writer that computed nothing: nothing (openpyxl), or the number 0 (xlsxwriter, where its author
// gave no value). A text, a logical value, an error or another number is the value the writer put.
bool placeholderValue(char type, const char* begin, const char* end)
{
    if (begin == end)
        return true;
    if (type != 'n')
        return false;
    double d = 1;
    const auto [last, ec] = std::from_chars(begin, end, d);
    return ec == std::errc() && last == end && d == 0;
}

void finishCell(SheetState* s)
{
    if (s->column < 0)
        return;
    QVariant v;
    const char t = s->type;
    const bool formula = holdsFormula(s);
    // The value without surrounding blanks, without copying it.
    const char* begin = s->value.constData();
    const char* end = begin + s->value.size();
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (formula) {
        const unsigned kinds = formulaKinds(s);
        if (begin == end) {
            // No value: the empty text where the workbook's formulas hold their results and the
            // expression can give it (gnumeric writes no value for it, typed or not; LibreOffice
            // and Excel an empty one), as Excel and LibreOffice show it; else no result (a library
            // wrote the formula and computed nothing). An expression that can give nothing else
            // (="") is the empty text in any workbook.
            const bool empty = kinds == xlsdecoder::kGivesEmptyText ||
                               ((kinds & xlsdecoder::kGivesEmptyText) && !s->fullCalcOnLoad &&
                                ((t == 'f' && s->hasValue) || keepsResults(s)));
            if (!empty)
                s->cell() = QVariant::fromValue(FormulaWithoutValue{});
            return;
        }
        if (s->fullCalcOnLoad && placeholderValue(t, begin, end)) {
            // The writer asks that every formula be computed on opening, and stored 0 in its place.
            s->cell() = QVariant::fromValue(FormulaWithoutValue{});
            return;
        }
        // A value of a kind the expression cannot give (a number for "V-"&A1) is no result; an
        // error may come of any.
        const unsigned kind = t == 'f' || t == 's' || t == 'i' ? unsigned(xlsdecoder::kGivesText)
                                                               : unsigned(xlsdecoder::kGivesNumber);
        if (t != 'e' && !(kinds & kind)) {
            s->cell() = QVariant::fromValue(FormulaWithoutValue{});
            return;
        }
        if (!s->keepsResults->has_value())
            *s->keepsResults = true;
    }
    if (t == 's') {
        int idx = -1;
        const char* digits = begin < end && *begin == '+' ? begin + 1 : begin;
        const auto [last, ec] = std::from_chars(digits, end, idx);
        if (ec == std::errc() && last == end && idx >= 0 && idx < s->sharedStrings->size()) {
            const QByteArrayView text = s->sharedStrings->at(idx);
            return assignUtf8(s->cell(), text.data(), text.size());
        }
        if (begin != end)
            return s->fail(
                QStringLiteral("El libro esta danado: la celda de la fila %1 usa un texto compartido "
                               "inexistente.")
                    .arg(s->rowNumber));
    } else if (t == 'i' || t == 'f') {
        // Into the string the column's cell held in the last row, when no one kept it.
        decodeEscapes(s->value);
        return assignUtf8(s->cell(), s->value.constData(), s->value.size());
    } else if (t == 'b') {
        v = s->value.trimmed() == "1";
    } else if (t == 'e') {
        // "#N/A", "#DIV/0!" ...: an error cell, as the .xls reader gives it (one without its text
        // stays the empty text it was).
        const QString text = QString::fromUtf8(begin, end - begin);
        v = text.isEmpty() ? QVariant(text) : errorCell(text);
    } else if (t == 'd') {
        const QString iso = QString::fromUtf8(s->value.trimmed());
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
        if (dt.isValid())
            v = dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        else if (!iso.isEmpty())
            v = iso;
    } else if (!s->value.isEmpty()) {
        // (A number of more digits than a double holds is the double, as a spreadsheet keeps it: a
        // code of it is refused where the run reads it.)
        const bool isDate =
            s->style >= 0 && s->style < static_cast<int>(s->dateStyles->size()) && (*s->dateStyles)[s->style];
        double d = 0;
        const auto [last, ec] = std::from_chars(begin, end, d);
        if (ec == std::errc::result_out_of_range && last == end) {
            // Past the range of a double (as a library writes the largest one, rounded up): the
            // cell keeps the number as written, which no amount reads; a number too small to hold
            // is 0.
            const double rounded = std::strtod(std::string(begin, end).c_str(), nullptr);
            if (std::isinf(rounded))
                return assignUtf8(s->cell(), begin, end - begin);
            d = rounded;
        } else if (ec != std::errc() || last != end) {
            return s->fail(
                QStringLiteral("El libro esta danado: la celda de la fila %1 tiene un numero invalido.")
                    .arg(s->rowNumber));
        }
        if (isDate)
            v = serialToDate(d, s->date1904);
        else if (const std::optional<qint64> whole = wholeNumber(d))
            v = *whole;
        else
            v = d;
    }
    if (v.isValid())
        s->cell() = std::move(v);
}

void sheetStart(void* user, const char* name, const char** atts)
{
    auto* s = static_cast<SheetState*>(user);
    if (s->stop)
        return;
    const char* local = localName(name);
    if (local[0] == 'c' && local[1] == 0) {
        // One pass over the cell's attributes (this runs for every cell of the sheet).
        const char* r = nullptr;
        const char* t = nullptr;
        const char* st = nullptr;
        for (int i = 0; atts[i]; i += 2) {
            const char* a = atts[i];
            if (a[0] != 0 && a[1] == 0) {
                if (a[0] == 'r')
                    r = atts[i + 1];
                else if (a[0] == 't')
                    t = atts[i + 1];
                else if (a[0] == 's')
                    st = atts[i + 1];
            }
        }
        int col = s->column + 1, row = s->rowNumber;
        if (r && !parseCellReferenceBytes(r, &col, &row))
            return s->fail(QStringLiteral("El libro esta danado: referencia de celda invalida \"%1\".")
                               .arg(QString::fromLatin1(r).left(20)));
        if (col > 16383)
            return s->fail(QStringLiteral("El libro esta danado: columna fuera de rango."));
        s->column = col;
        s->type = !t                         ? 'n'
                  : sameName(t, "s")         ? 's'
                  : sameName(t, "str")       ? 'f'
                  : sameName(t, "inlineStr") ? 'i'
                                             : t[0];
        s->style = st ? std::atoi(st) : 0;
        s->formula = false;
        s->hasValue = false;
        s->sharedIndex = -1;
        s->formulaText.resize(0);
        s->value.resize(0); // keeps its capacity
    } else if (sameName(local, "f")) {
        s->formula = true;
        s->inFormula = true;
        const char* t = attribute(atts, "t");
        const char* si = attribute(atts, "si");
        const char* ref = attribute(atts, "ref");
        if (t && sameName(t, "shared") && si)
            s->sharedIndex = std::atoi(si);
        if (t && sameName(t, "array") && ref && s->fullCalcOnLoad) {
            const char* colon = std::strchr(ref, ':');
            const std::string first = colon ? std::string(ref, colon) : std::string(ref);
            const char* last = colon ? colon + 1 : ref;
            int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
            if (parseCellReferenceBytes(first.c_str(), &firstColumn, &firstRow) &&
                parseCellReferenceBytes(last, &lastColumn, &lastRow) && lastColumn >= firstColumn &&
                lastRow >= firstRow)
                s->arrays[firstColumn] = {firstRow, lastRow, lastColumn};
        }
    } else if (sameName(local, "v")) {
        s->inValue = true;
        s->hasValue = true;
    } else if (sameName(local, "is")) {
        s->inInline = true;
    } else if (sameName(local, "rPh")) {
        ++s->phonetic;
    } else if (sameName(local, "t") && s->inInline && s->phonetic == 0) {
        s->inValue = true;
    } else if (sameName(local, "row")) {
        const char* r = attribute(atts, "r");
        int number = s->rowNumber + 1;
        // (A row may come after rows of higher numbers: it is placed by its number.)
        if (r) {
            number = std::atoi(r);
            if (number < 1 || number > 1048576)
                return s->fail(
                    QStringLiteral("El libro esta danado: la fila \"%1\" tiene un numero invalido.")
                        .arg(QString::fromLatin1(r).left(20)));
        }
        s->rowNumber = number;
        s->rowWidth = 0;
        ++s->rowMark;
        s->column = -1;
        s->inRow = true;
    }
}

void sheetEnd(void* user, const char* name)
{
    auto* s = static_cast<SheetState*>(user);
    if (s->stop)
        return;
    const char* local = localName(name);
    if (sameName(local, "v") || sameName(local, "t")) {
        s->inValue = false;
    } else if (sameName(local, "f")) {
        s->inFormula = false;
        // The first cell of a shared group holds the group's expression.
        if (s->sharedIndex >= 0 && !s->formulaText.trimmed().isEmpty())
            s->sharedGives[s->sharedIndex] = xlsdecoder::readFormulaText(
                s->formulaText.constData(), static_cast<std::size_t>(s->formulaText.size()));
    } else if (sameName(local, "is")) {
        s->inInline = false;
    } else if (sameName(local, "rPh")) {
        --s->phonetic;
    } else if (sameName(local, "c")) {
        finishCell(s);
    } else if (sameName(local, "row")) {
        s->inRow = false;
        // Cells kept from the last row that this row does not have are emptied.
        s->cells.resize(s->rowWidth);
        bool any = false;
        for (int c = 0; c < s->rowWidth; ++c) {
            if (s->written[c] != s->rowMark)
                s->cells[c] = QVariant();
            any = any || !s->cells[c].isNull();
        }
        if (any && !(*s->sink)(s->rowNumber, s->cells)) {
            s->stop = true;
            s->parser->stop();
        }
    }
}

void sheetText(void* user, const char* text, int len)
{
    auto* s = static_cast<SheetState*>(user);
    if (s->stop)
        return;
    if (s->inFormula) {
        s->formulaText.append(text, len);
        if (s->formulaText.size() > s->maxCell)
            s->fail(QStringLiteral("La formula de la fila %1 supera el tamano maximo de %2 MB.")
                        .arg(s->rowNumber)
                        .arg(s->maxCell / (1024 * 1024)));
        return;
    }
    if (!s->inValue)
        return;
    s->value.append(text, len);
    if (s->value.size() > s->maxCell)
        s->fail(QStringLiteral("La celda de la fila %1 supera el tamano maximo de %2 MB.")
                    .arg(s->rowNumber)
                    .arg(s->maxCell / (1024 * 1024)));
}

// The look at a sheet for a formula that stores a value.
struct StoredValueScan {
    bool formula = false;
    bool inValue = false;
    bool found = false;
    XmlEventParser* parser = nullptr;
};

void scanStart(void* user, const char* name, const char**)
{
    auto* s = static_cast<StoredValueScan*>(user);
    const char* local = localName(name);
    if (sameName(local, "c"))
        s->formula = false;
    else if (sameName(local, "f"))
        s->formula = true;
    else if (sameName(local, "v"))
        s->inValue = s->formula;
}

void scanEnd(void* user, const char* name)
{
    auto* s = static_cast<StoredValueScan*>(user);
    if (sameName(localName(name), "v"))
        s->inValue = false;
}

void scanText(void* user, const char* text, int len)
{
    auto* s = static_cast<StoredValueScan*>(user);
    if (!s->inValue || s->found)
        return;
    for (int i = 0; i < len; ++i) {
        if (!isBlank(text[i])) {
            s->found = true;
            s->parser->stop();
            return;
        }
    }
}

} // namespace

bool XlsxReader::Impl::anyFormulaStoresValue()
{
    // (Not part of the reading the progress shows.)
    const ProgressSink shown = std::exchange(progress, ProgressSink());
    bool found = false;
    for (const Sheet& sheet : sheets) {
        StoredValueScan scan;
        XmlEventParser parser(&scan, scanStart, scanEnd, scanText, limits.maxCellBytes + kTokenSlack);
        scan.parser = &parser;
        QString error;
        // (A part that cannot be read says nothing here; its own reading says why.)
        streamPart(
            sheet.part, [&](char* data, int size, bool last) { return parser.parse(data, size, last); },
            &error);
        if (scan.found) {
            found = true;
            break;
        }
    }
    progress = shown;
    return found;
}

bool XlsxReader::Impl::loadSharedStrings(QString* error)
{
    if (sharedStringsLoaded)
        return true;
    sharedStrings.clear(); // what a failed reading kept
    SharedStringsState st;
    st.out = &sharedStrings;
    st.maxCell = limits.maxCellBytes;
    st.maxTotalBytes = limits.maxSharedStringsBytes;
    // The workbook's relationships name the part; nearly every writer uses this one.
    XmlEventParser parser(&st, sstStart, sstEnd, sstText, limits.maxCellBytes + kTokenSlack);
    st.parser = &parser;
    bool parsedOk = true;
    const bool ok = streamPart(
        QStringLiteral("xl/sharedStrings.xml"),
        [&](char* data, int size, bool last) {
            if (!parser.parse(data, size, last)) {
                parsedOk = false;
                if (!st.stop)
                    *error = damaged(QStringLiteral("XML invalido en los textos compartidos"));
                return false;
            }
            return true;
        },
        error, false);
    if (st.stop) {
        *error = st.error;
        return false;
    }
    if (!ok || !parsedOk)
        return false;
    sharedStringsLoaded = true;
    return true;
}

XlsxReader::XlsxReader(QString path) : d(std::make_unique<Impl>())
{
    d->path = std::move(path);
}

XlsxReader::~XlsxReader() = default;

bool XlsxReader::open(QString* error)
{
    const QFileInfo info(d->path);
    if (!info.exists() || !info.isFile()) {
        *error = missingFileMessage(d->path);
        return false;
    }
    if (!info.isReadable()) {
        *error = QStringLiteral("No se puede leer el archivo %1: no tiene permiso de lectura.").arg(d->path);
        return false;
    }
    int zerr = 0;
    d->zip.reset(zip_open(QFile::encodeName(d->path).constData(), ZIP_RDONLY, &zerr));
    if (!d->zip) {
        if (zerr == ZIP_ER_OPEN || zerr == ZIP_ER_READ)
            *error = unreadableFileMessage(d->path);
        else
            *error = d->damaged(QStringLiteral("no es un archivo zip completo"));
        return false;
    }
    d->limits = m_limits;
    RelsState rootRels;
    QString workbook = QStringLiteral("xl/workbook.xml");
    if (!d->parsePart(QStringLiteral("_rels/.rels"), &rootRels, relsStart, noEnd, error, false))
        return false;
    if (!rootRels.officeDocument.isEmpty())
        workbook = d->resolveTarget(QString(), rootRels.officeDocument);
    WorkbookState wb;
    if (!d->parsePart(workbook, &wb, workbookStart, noEnd, error))
        return false;
    d->date1904 = wb.date1904;
    d->fullCalcOnLoad = wb.fullCalcOnLoad;
    const QString relsName = workbook.section(u'/', 0, -2) + QStringLiteral("/_rels/") +
                             workbook.section(u'/', -1) + QStringLiteral(".rels");
    RelsState rels;
    if (!d->parsePart(relsName, &rels, relsStart, noEnd, error))
        return false;
    for (const auto& entry : wb.sheets) {
        QString target;
        for (const auto& [id, t] : rels.rels) {
            if (id == entry.rid)
                target = t;
        }
        if (target.isEmpty())
            continue; // a chart sheet or a dangling entry: no table
        d->sheets.push_back({SheetInfo{entry.name, entry.hidden}, d->resolveTarget(workbook, target)});
    }
    StylesState styles;
    if (!d->parsePart(QStringLiteral("xl/styles.xml"), &styles, stylesStart, stylesEnd, error, false))
        return false;
    for (int fmt : styles.xfFormats) {
        bool date = isBuiltinDateFormat(fmt);
        for (const auto& [id, code] : styles.customFormats) {
            if (id == fmt)
                date = isDateFormatCode(code);
        }
        d->dateStyles.push_back(date);
    }
    return true;
}

std::vector<SheetInfo> XlsxReader::sheets() const
{
    std::vector<SheetInfo> out;
    for (const auto& s : d->sheets)
        out.push_back(s.info);
    return out;
}

bool XlsxReader::readSheet(int index, const RowSink& sink, QString* error)
{
    if (index < 0 || index >= static_cast<int>(d->sheets.size())) {
        *error = QStringLiteral("La hoja pedida no existe en el libro %1.").arg(d->fileName());
        return false;
    }
    d->limits = m_limits;
    d->progress = m_progress;
    if (!d->loadSharedStrings(error))
        return false;
    SheetState st;
    st.sharedStrings = &d->sharedStrings;
    st.dateStyles = &d->dateStyles;
    st.date1904 = d->date1904;
    st.fullCalcOnLoad = d->fullCalcOnLoad;
    st.keepsResults = &d->formulasKeepResults;
    st.lookForResults = [this] { return d->anyFormulaStoresValue(); };
    st.maxCell = m_limits.maxCellBytes;
    st.sink = &sink;
    XmlEventParser parser(&st, sheetStart, sheetEnd, sheetText, m_limits.maxCellBytes + kTokenSlack);
    st.parser = &parser;
    bool parsedOk = true;
    const QString part = d->sheets[index].part;
    const bool ok = d->streamPart(
        part,
        [&](char* data, int size, bool last) {
            if (!parser.parse(data, size, last)) {
                if (!st.stop) {
                    parsedOk = false;
                    *error = d->damaged(QStringLiteral("XML invalido en la hoja %1, posicion %2: %3")
                                            .arg(d->sheets[index].info.name)
                                            .arg(parser.errorOffset())
                                            .arg(parser.errorText()));
                }
                return false;
            }
            return !st.stop;
        },
        error);
    if (st.stop) {
        if (!st.error.isEmpty()) {
            *error = QStringLiteral("Hoja %1: %2").arg(d->sheets[index].info.name, st.error);
            return false;
        }
        return true; // the sink asked to stop
    }
    return ok && parsedOk;
}

} // namespace corvina::sources
