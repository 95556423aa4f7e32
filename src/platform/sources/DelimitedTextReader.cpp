#include "platform/sources/DelimitedTextReader.h"

#include "platform/sources/SourceText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace corvina::sources {

namespace {

constexpr qint64 kMaxTextFileBytes = qint64(1) << 31;

// The section of the folder's schema.ini that names the file, as the text driver read it: what
// it understood, and the lines it did not (for the notes).
struct SchemaIniSection {
    bool found = false;
    enum class Format { Sniffed, Delimited, FixedLength };
    Format format = Format::Sniffed;
    char separator = ',';
    std::optional<int> codePage; // 65001 for UTF-8, 1200 for the driver's "Unicode"
    std::optional<bool> header;
    QString decimalSymbol;
    std::vector<DeclaredColumn> columns; // by place
    std::vector<int> widths;             // by place; 0 where a column gives none
    QStringList ignored;                 // what it did not understand, each with what is read instead
};

// The code page of OEM text: the DOS page of the Spanish-speaking Windows the lists come from.
constexpr int kOemCodePage = 850;

// "Col3=PRECIO Double", "Col1=\"Cod art\" Text Width 10": the name, the type words and the width.
void readColumn(int number, const QString& line, const QString& value, SchemaIniSection* section)
{
    QString rest = value.trimmed();
    DeclaredColumn column;
    if (rest.startsWith(u'"')) {
        const qsizetype close = rest.indexOf(u'"', 1);
        column.name = rest.mid(1, close < 0 ? -1 : close - 1);
        rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
    } else {
        const qsizetype blank = rest.indexOf(u' ');
        column.name = rest.left(blank < 0 ? rest.size() : blank);
        rest = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
    }
    int width = 0;
    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
    static const char* const kTextTypes[] = {"Text", "Char", "Memo", "LongChar"};
    static const char* const kNumberTypes[] = {"Byte",   "Short",  "Long",  "Integer", "Currency",
                                               "Single", "Double", "Float", "Decimal", "Numeric"};
    auto isOneOf = [](const QString& word, const auto& names) {
        return std::any_of(std::begin(names), std::end(names), [&](const char* name) {
            return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        });
    };
    for (qsizetype k = 0; k < words.size(); ++k) {
        const QString& word = words[k];
        if (word.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 && k + 1 < words.size()) {
            bool ok = false;
            width = words[++k].toInt(&ok);
            if (!ok || width < 1 || width > 65535) {
                section->ignored << QStringLiteral("\"%1\" (el ancho no es un numero valido)").arg(line);
                width = 0;
            }
        } else if (isOneOf(word, kTextTypes)) {
            column.type = DeclaredColumn::Type::Text;
        } else if (isOneOf(word, kNumberTypes)) {
            column.type = DeclaredColumn::Type::Number;
        } else {
            section->ignored << QStringLiteral("\"%1\" (el tipo %2 no se convierte: la columna se lee como "
                                               "sus celdas)")
                                    .arg(line, word);
        }
    }
    const auto place = static_cast<size_t>(number - 1);
    if (section->columns.size() <= place) {
        section->columns.resize(place + 1);
        section->widths.resize(place + 1, 0);
    }
    section->columns[place] = column;
    section->widths[place] = width;
}

SchemaIniSection readSchemaIni(const QFileInfo& file)
{
    SchemaIniSection section;
    const QDir dir = file.dir();
    QString iniPath;
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(QLatin1String("schema.ini"), Qt::CaseInsensitive) == 0)
            iniPath = dir.filePath(entry);
    }
    if (iniPath.isEmpty())
        return section;
    QFile ini(iniPath);
    if (!ini.open(QIODevice::ReadOnly) || ini.size() > 1024 * 1024)
        return section;
    const QByteArray bytes = ini.readAll();
    // Notepad saves it in the system's code page, in UTF-8 (with or without a byte-order mark) or
    // in UTF-16 ("Unicode", with its mark).
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE)(QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE)(QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    else
        text = isValidUtf8(bytes.constData(), bytes.size()) ? QString::fromUtf8(bytes)
                                                            : decodeWindows1252(bytes);
    // Of two sections that name the file (their names differ only in case), the text driver read
    // the first.
    bool inSection = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const bool names =
                line.mid(1, line.size() - 2).trimmed().compare(file.fileName(), Qt::CaseInsensitive) == 0;
            if (names && section.found)
                section.ignored << QStringLiteral(
                                       "\"%1\" (una segunda seccion del archivo: se usa la primera)")
                                       .arg(line);
            inSection = names && !section.found;
            section.found = section.found || inSection;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            section.ignored << QStringLiteral("\"%1\"").arg(line);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        auto is = [&](const char* name) {
            return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        auto ignore = [&](const QString& instead) {
            section.ignored << QStringLiteral("\"%1\" (%2)").arg(line, instead);
        };
        if (is("Format")) {
            if (value.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0) {
                section.format = SchemaIniSection::Format::Delimited;
                section.separator = '\t';
            } else if (value.compare(QLatin1String("CSVDelimited"), Qt::CaseInsensitive) == 0) {
                section.format = SchemaIniSection::Format::Delimited;
                section.separator = ',';
            } else if (value.compare(QLatin1String("FixedLength"), Qt::CaseInsensitive) == 0) {
                section.format = SchemaIniSection::Format::FixedLength;
            } else if (value.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) &&
                       value.size() == 12 && value.endsWith(u')') && value.at(10).unicode() < 0x80 &&
                       value.at(10) != u'"' && value.at(10) != u'\n' && value.at(10) != u'\r') {
                section.format = SchemaIniSection::Format::Delimited;
                section.separator = static_cast<char>(value.at(10).unicode());
            } else {
                ignore(QStringLiteral("el separador se deduce del archivo"));
            }
        } else if (is("CharacterSet")) {
            bool number = false;
            const int page = value.toInt(&number);
            if (value.compare(QLatin1String("ANSI"), Qt::CaseInsensitive) == 0)
                section.codePage = 1252;
            else if (value.compare(QLatin1String("OEM"), Qt::CaseInsensitive) == 0)
                section.codePage = kOemCodePage;
            else if (value.compare(QLatin1String("Unicode"), Qt::CaseInsensitive) == 0)
                section.codePage = 1200;
            else if (value.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
                     value.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
                section.codePage = 65001;
            else if (number && codePageName(page))
                section.codePage = page;
            else
                ignore(QStringLiteral("la codificacion se deduce del archivo"));
        } else if (is("ColNameHeader")) {
            if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                section.header = true;
            else if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                section.header = false;
            else
                ignore(QStringLiteral("la primera linea se toma como titulos"));
        } else if (is("DecimalSymbol")) {
            if (value == QLatin1String(",") || value == QLatin1String("."))
                section.decimalSymbol = value;
            else
                ignore(QStringLiteral("el separador decimal se deduce de las celdas"));
        } else if (is("MaxScanRows")) {
            // Every row of the file is looked at to type its columns, whatever it says.
        } else if (is("TextDelimiter")) {
            if (value != QLatin1String("\""))
                ignore(QStringLiteral("los textos se delimitan con comillas dobles"));
        } else if (key.startsWith(QLatin1String("Col"), Qt::CaseInsensitive) && key.size() > 3) {
            bool ok = false;
            const int number = key.mid(3).toInt(&ok);
            if (ok && number >= 1 && number <= 4096)
                readColumn(number, line, value, &section);
            else
                ignore(QStringLiteral("no es una columna valida"));
        } else {
            ignore(QStringLiteral("el programa no lo usa"));
        }
    }
    return section;
}

} // namespace

namespace {

// A field's place: in the text being split, or in the scratch buffer of unescaped fields.
struct Span {
    qsizetype start;
    qsizetype size;
    bool inScratch;
};

// What one record may hold, checked while it is split (so that a record without end is refused
// as soon as it passes the budget, not when it ends): its fields (the header's count once it is
// known; the record callback may lower it while the split runs) and its bytes.
//
// With `beyond` set, the fields past maxFields are no failure: empty ones (or of blanks alone) are
// dropped (a row that ends in a separator its header does not end in), and a record that holds
// data in one is handed to `beyond` (its line, and the 1-based number of its first such field)
// instead of `record`.
struct RecordBudget {
    qsizetype maxFields = std::numeric_limits<qsizetype>::max();
    qint64 maxBytes = std::numeric_limits<qint64>::max();
    std::function<bool(int line, qsizetype field)> beyond;
};

// Where the split of one part of a text ended, so that the next part goes on from there: the
// records before `consumed` were handed over; the one from there on (starting at `recordLine`)
// keeps the fields split so far, with their text spans counted from `consumed`, and the next
// part splits on from `resume` (counted from `consumed` too) at `line`. Every byte is then split
// once, however many parts a record crosses. `stopped` when the callback asked to stop; `over`
// when a record passed its budget.
template <typename Buffer> struct SplitState {
    enum class Over { None, Fields, Bytes };
    int line = 1;
    int recordLine = 1;
    qsizetype consumed = 0;
    qsizetype resume = 0;
    qsizetype plainScanned = 0; // a plain field cut by the part's end holds no separator up to here
    std::vector<Span> spans;
    std::vector<bool> quoted;
    Buffer scratch;
    qsizetype fields = 0;     // the record's fields split so far, those past the budget included
    qsizetype dataBeyond = 0; // the first field past the budget that holds data (1-based), or 0
    int records = 0;          // ended so far, blank ones and those past the budget included
    bool stopped = false;
    Over over = Over::None;
};

// Splits text (UTF-16, or UTF-8 bytes: every character that matters is ASCII) into records,
// handing the fields over as views of the text; a quoted field with doubled quotes or text after
// its closing quote is unescaped into a scratch buffer. Spans stay offsets until the record ends,
// since the scratch buffer may grow meanwhile.
template <typename Char, typename View, typename Buffer>
bool splitRecords(View text, Char sep, qint64 maxFieldChars,
                  const std::function<bool(const std::vector<View>&, const std::vector<bool>&, int)>& record,
                  QString* error, SplitState<Buffer>* part = nullptr, bool last = true,
                  const RecordBudget& budget = RecordBudget())
{
    SplitState<Buffer> whole;
    SplitState<Buffer>& state = part ? *part : whole;
    std::vector<Span>& spans = state.spans;
    std::vector<bool>& quoted = state.quoted;
    Buffer& scratch = state.scratch;
    std::vector<View> fields;
    int line = state.line;
    int recordLine = state.recordLine;
    qsizetype recordStart = 0;
    qsizetype i = state.resume;
    qsizetype plainScanned = state.plainScanned;
    state.plainScanned = 0;
    const qsizetype n = text.size();
    // Where the field being split starts, for the end of a part that cuts it.
    qsizetype fieldStart = i;
    int fieldLine = line;
    qsizetype fieldScratch = scratch.size();
    auto over = [&](typename SplitState<Buffer>::Over what) {
        state.over = what;
        state.recordLine = recordLine;
        *error = what == SplitState<Buffer>::Over::Fields
                     ? QStringLiteral("El registro de la linea %1 tiene mas de %2 campos.")
                           .arg(recordLine)
                           .arg(budget.maxFields)
                     : QStringLiteral("El registro de la linea %1 supera el tamano maximo de %2 MB.")
                           .arg(recordLine)
                           .arg(budget.maxBytes / (1024 * 1024));
        return false;
    };
    // The end of a part (not the last) cuts the record: the fields before the one it cuts wait in
    // the state, and that one is split again from its start with the next part. A record cut
    // between its last field and its line break is split again whole (once per record).
    // (`end`: where the record's bytes end so far; a line break that the part's end cuts is none
    // of them.)
    auto cut = [&](bool wholeRecord = false, qsizetype end = -1) {
        if ((end < 0 ? n : end) - recordStart > budget.maxBytes)
            return over(SplitState<Buffer>::Over::Bytes);
        state.consumed = recordStart;
        state.recordLine = recordLine;
        if (wholeRecord) {
            spans.clear();
            quoted.clear();
            state.fields = 0;
            state.dataBeyond = 0;
            scratch.resize(0);
            state.resume = 0;
            state.line = recordLine;
            return true;
        }
        scratch.resize(fieldScratch);
        for (Span& s : spans) {
            if (!s.inScratch)
                s.start -= recordStart;
        }
        state.resume = fieldStart - recordStart;
        state.line = fieldLine;
        return true;
    };
    const Char* data = reinterpret_cast<const Char*>(text.data());
    auto tooLong = [&]() {
        *error = QStringLiteral("El campo %1 del registro de la linea %2 supera el tamano maximo de %3 MB.")
                     .arg(spans.size() + 1)
                     .arg(recordLine)
                     .arg(maxFieldChars / (1024 * 1024));
        return false;
    };
    auto plainEnd = [&](qsizetype i) {
        while (i < n) {
            const Char c = data[i];
            if (c == sep || c == Char('\r') || c == Char('\n'))
                break;
            ++i;
        }
        return i;
    };
    // A field split whole: kept, or past the budget dropped (and the record marked when it holds
    // data); false when the budget fails the record.
    auto keep = [&](const Span& span, bool fieldQuoted) {
        ++state.fields;
        if (qsizetype(spans.size()) < budget.maxFields) {
            spans.push_back(span);
            quoted.push_back(fieldQuoted);
            return true;
        }
        if (!budget.beyond)
            return false;
        // (Blanks alone are no data.)
        const View field = (span.inScratch ? View(scratch) : text).sliced(span.start, span.size);
        if (state.dataBeyond == 0 &&
            std::any_of(field.begin(), field.end(), [](auto c) { return c != ' ' && c != '\t'; }))
            state.dataBeyond = state.fields;
        if (span.inScratch)
            scratch.resize(span.start);
        return true;
    };
    // A record of one unquoted field of blanks (a line of spaces) is no record.
    auto blankRecord = [&]() {
        if (spans.size() != 1 || quoted.front() || state.dataBeyond != 0)
            return false;
        const View field =
            (spans.front().inScratch ? View(scratch) : text).sliced(spans.front().start, spans.front().size);
        for (auto c : field) {
            if (c != ' ' && c != '\t')
                return false;
        }
        return true;
    };
    // Hands the record over; false when the callback asked to stop.
    auto handOver = [&]() {
        ++state.records;
        const bool blank = blankRecord();
        const qsizetype beyond = state.dataBeyond;
        state.fields = 0;
        state.dataBeyond = 0;
        if (beyond != 0) {
            if (!budget.beyond(recordLine, beyond)) {
                state.stopped = true;
                return false;
            }
        } else if (!blank) {
            fields.resize(spans.size());
            const View unescaped(scratch);
            for (size_t k = 0; k < spans.size(); ++k) {
                const Span& sp = spans[k];
                fields[k] = (sp.inScratch ? unescaped : text).sliced(sp.start, sp.size);
            }
            if (!record(fields, quoted, recordLine)) {
                state.stopped = true;
                return false;
            }
        }
        spans.clear();
        quoted.clear();
        scratch.resize(0);
        return true;
    };
    // The last part may begin where the one before ended right after a separator.
    if (last && i >= n && !spans.empty()) {
        if (!keep(Span{0, 0, false}, false))
            return over(SplitState<Buffer>::Over::Fields);
        handOver();
        return true;
    }
    while (i < n) {
        // One field: quoted (doubled quotes inside, separators and line breaks allowed) or plain.
        bool fieldQuoted = false;
        Span span{0, 0, false};
        fieldStart = i;
        fieldLine = line;
        fieldScratch = scratch.size();
        if (data[i] == Char('"')) {
            fieldQuoted = true;
            ++i;
            qsizetype start = i;
            bool escaped = false;
            for (;;) {
                if (i >= n) {
                    if (!last)
                        return cut();
                    *error = QStringLiteral("El registro de la linea %1 tiene comillas sin cerrar.")
                                 .arg(recordLine);
                    return false;
                }
                const Char c = data[i];
                if (c == Char('"')) {
                    if (!last && i + 1 >= n)
                        return cut(); // a doubled quote or the closing one
                    if (i + 1 < n && data[i + 1] == Char('"')) {
                        scratch.append(text.sliced(start, i - start + 1)); // keeps one quote
                        escaped = true;
                        i += 2;
                        start = i;
                        continue;
                    }
                    const qsizetype close = i;
                    // Text after the closing quote, up to the separator, belongs to the field.
                    const qsizetype rest = i + 1;
                    i = plainEnd(rest);
                    if (escaped || i > rest) {
                        scratch.append(text.sliced(start, close - start));
                        scratch.append(text.sliced(rest, i - rest));
                        span = Span{fieldScratch, scratch.size() - fieldScratch, true};
                    } else {
                        span = Span{start, close - start, false};
                    }
                    break;
                }
                if (c == Char('\n'))
                    ++line;
                ++i;
                if (i - start + (scratch.size() - fieldScratch) > maxFieldChars)
                    return tooLong();
            }
        } else {
            const qsizetype start = i;
            i = plainEnd(std::max(i, plainScanned));
            span = Span{start, i - start, false};
        }
        plainScanned = 0;
        if (span.size > maxFieldChars)
            return tooLong();
        if (!last && i >= n) {
            if (!cut())
                return false;
            if (!fieldQuoted)
                state.plainScanned = n - recordStart;
            return true;
        }
        if (!keep(span, fieldQuoted))
            return over(SplitState<Buffer>::Over::Fields);
        if (i - recordStart > budget.maxBytes)
            return over(SplitState<Buffer>::Over::Bytes);
        if (i < n && data[i] == sep) {
            ++i;
            if (i == n) {
                if (!last) {
                    fieldStart = i;
                    fieldLine = line;
                    fieldScratch = scratch.size();
                    return cut();
                }
                if (!keep(Span{0, 0, false}, false))
                    return over(SplitState<Buffer>::Over::Fields);
            } else {
                continue;
            }
        }
        // End of the record (line break or end of text).
        if (i < n && data[i] == Char('\r')) {
            if (!last && i + 1 >= n)
                return cut(true, i); // CR LF or a CR alone
            ++i;
        }
        if (i < n && data[i] == Char('\n'))
            ++i;
        if (!handOver())
            return true;
        ++line;
        recordLine = line;
        recordStart = i;
    }
    if (!spans.empty()) {
        // A part that added nothing after a separator the part before ended with: still cut there.
        fieldStart = i;
        fieldLine = line;
        fieldScratch = scratch.size();
        return cut();
    }
    state.consumed = n;
    state.line = line;
    state.recordLine = line;
    state.resume = 0;
    return true;
}

// The separator that splits the first lines most evenly among ';', TAB and ','; the text may come
// in parts.
class Sniffer {
public:
    template <typename Char> void feed(const Char* text, qsizetype size)
    {
        for (qsizetype i = 0; i < size && m_lines < 20; ++i) {
            const Char c = text[i];
            if (c == Char('"'))
                m_inQuotes = !m_inQuotes;
            else if (!m_inQuotes && c == Char('\n'))
                ++m_lines;
            else if (!m_inQuotes) {
                for (int k = 0; k < 3; ++k) {
                    if (c == Char(kCandidates[k]))
                        ++m_counts[k][m_lines];
                }
            }
        }
    }

    bool done() const { return m_lines >= 20; }

    char separator() const
    {
        const int used = std::max(1, std::min(m_lines, 20));
        int best = -1;
        int bestScore = 0;
        for (int k = 0; k < 3; ++k) {
            const int first = m_counts[k][0];
            if (first == 0)
                continue;
            bool even = true;
            for (int l = 1; l < used; ++l)
                even = even && m_counts[k][l] == first;
            const int score = first + (even ? 1000 : 0);
            if (score > bestScore) {
                bestScore = score;
                best = k;
            }
        }
        return best < 0 ? ',' : kCandidates[best];
    }

private:
    static constexpr char kCandidates[3] = {';', '\t', ','};
    int m_lines = 0;
    int m_counts[3][20] = {};
    bool m_inQuotes = false;
};

// The length of the part of a block before the UTF-8 sequence that the block's end may cut
// (from its last byte that is not a continuation byte): valid UTF-8 on both sides of such a
// point is valid UTF-8 together, and a fault on either side is a fault of the whole.
qsizetype utf8Prefix(const char* data, qsizetype size)
{
    for (qsizetype i = size; i > 0 && i > size - 4; --i) {
        if ((static_cast<unsigned char>(data[i - 1]) & 0xC0) != 0x80)
            return i - 1;
    }
    return size;
}

} // namespace

bool parseDelimitedViews(QStringView text, QChar separator, qint64 maxFieldChars,
                         const DelimitedRecord& record, QString* error)
{
    return splitRecords<char16_t, QStringView, QString>(text, separator.unicode(), maxFieldChars, record,
                                                        error);
}

bool parseDelimitedUtf8(QByteArrayView text, char separator, qint64 maxFieldBytes,
                        const DelimitedUtf8Record& record, QString* error)
{
    return splitRecords<char, QByteArrayView, QByteArray>(text, separator, maxFieldBytes, record, error);
}

bool parseDelimited(QStringView text, QChar separator, qint64 maxFieldChars,
                    const std::function<bool(const QStringList&, const std::vector<bool>&, int)>& record,
                    QString* error)
{
    QStringList strings;
    return parseDelimitedViews(
        text, separator, maxFieldChars,
        [&](const std::vector<QStringView>& fields, const std::vector<bool>& quoted, int line) {
            strings.clear();
            strings.reserve(static_cast<qsizetype>(fields.size()));
            for (QStringView f : fields)
                strings.append(f.toString());
            return record(strings, quoted, line);
        },
        error);
}

QChar sniffSeparator(QStringView text)
{
    Sniffer sniffer;
    sniffer.feed(reinterpret_cast<const char16_t*>(text.data()), text.size());
    return QLatin1Char(sniffer.separator());
}

DelimitedTextReader::DelimitedTextReader(QString path) : m_path(std::move(path)) {}

void DelimitedTextReader::setBlockBytes(qsizetype bytes)
{
    m_blockBytes = std::max<qsizetype>(1, bytes);
}

namespace {

// Excel's first line "sep=;" (the separator, then the line's end): the separator and the line's
// length in characters with its line break; nullopt when the text does not start with one.
std::optional<std::pair<char, qsizetype>> separatorLine(QByteArrayView utf8)
{
    if (utf8.size() < 5 || QByteArrayView(utf8.data(), 4).compare("sep=", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const char sep = utf8[4];
    if (static_cast<unsigned char>(sep) >= 0x80 || sep == '"' || sep == '\r' || sep == '\n')
        return std::nullopt;
    qsizetype end = 5;
    if (end < utf8.size() && utf8[end] == '\r')
        ++end;
    if (end < utf8.size() && utf8[end] == '\n')
        ++end;
    if (end == 5 && end < utf8.size())
        return std::nullopt; // more on the line: a first field that happens to start so
    return std::make_pair(sep, end);
}

} // namespace

bool DelimitedTextReader::open(QString* error)
{
    const QFileInfo info(m_path);
    if (!info.exists() || !info.isFile()) {
        *error = QStringLiteral("No existe el archivo %1.").arg(m_path);
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("No se puede leer el archivo %1: %2.").arg(m_path, file.errorString());
        return false;
    }
    if (file.size() > kMaxTextFileBytes) {
        *error = QStringLiteral("El archivo %1 es demasiado grande para leerlo como texto.").arg(m_path);
        return false;
    }
    m_size = file.size();
    m_modified = info.lastModified();
    m_notes.clear();
    // The file is read in blocks (not mapped: a file cut short or a network share gone while it is
    // read would kill the program), never whole: one pass now finds its encoding, whether it holds
    // a NUL and its separator; each reading of its rows converts and splits it block by block.
    const SchemaIniSection ini = readSchemaIni(info);
    for (const QString& line : ini.ignored)
        m_notes.push_back(
            {SourceNote::Kind::IgnoredSetting, 0,
             QStringLiteral("El schema.ini de la carpeta dice para %1 %2.").arg(info.fileName(), line)});
    const QByteArray head = file.peek(4);
    const bool bom = head.startsWith("\xEF\xBB\xBF");
    // A byte-order mark says the encoding whatever schema.ini says.
    std::optional<int> page = ini.codePage;
    m_skip = 0;
    if (bom) {
        page = 65001;
        m_skip = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        page = 1200;
        m_skip = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        page = 1201;
        m_skip = 2;
    }
    const bool utf16 = page == 1200 || page == 1201;
    // (The BOM is valid UTF-8 and plain ASCII decides the separator: the raw bytes tell both, in
    // every page but UTF-16's, whose text is converted for it.)
    // The block follows the bytes past the last whole character of the one before (at most 4),
    // validated with it. One buffer serves every block: fresh memory for each costs page faults.
    QByteArray block(m_blockBytes + 4, Qt::Uninitialized);
    QByteArray converted;
    std::optional<CodePageText> wide;
    if (utf16)
        wide.emplace(*page);
    QByteArray start; // the text's first bytes as UTF-8, for Excel's "sep=" line
    qsizetype carried = 0;
    bool valid = true;
    bool nul = false;
    Sniffer sniffer;
    qint64 total = 0;
    char lastByte = 0;
    for (;;) {
        const qint64 got = file.read(block.data() + carried, m_blockBytes);
        if (got < 0) {
            *error = unreadableFileMessage(m_path);
            return false;
        }
        const char* fresh = block.constData() + carried;
        // (The BOM is no text.)
        const qsizetype skipped = total < m_skip ? qsizetype(std::min<qint64>(m_skip - total, got)) : 0;
        total += got;
        if (got > 0)
            lastByte = fresh[got - 1];
        if (utf16) {
            converted.resize(3 * got + 4);
            converted.truncate(wide->toUtf8(fresh + skipped, got - skipped, converted.data(), got == 0));
            if (start.size() < 16)
                start += converted.left(16);
            if (!sniffer.done())
                sniffer.feed(converted.constData(), converted.size());
            if (got == 0)
                break;
            continue;
        }
        nul = nul || std::memchr(fresh, 0, size_t(got)) != nullptr;
        if (start.size() < 16)
            start += QByteArray(fresh + skipped, got - skipped).left(16);
        if (!sniffer.done())
            sniffer.feed(fresh + skipped, got - skipped);
        if (valid) {
            const qsizetype size = carried + got;
            const qsizetype whole = got == 0 ? size : utf8Prefix(block.constData(), size);
            valid = isValidUtf8(block.constData(), whole);
            carried = size - whole;
            std::memmove(block.data(), block.constData() + whole, size_t(carried));
        }
        if (got == 0)
            break;
    }
    if (total != m_size) {
        *error = changedFileMessage();
        return false;
    }
    if (page == 65001)
        // Bytes that are not UTF-8 read as the replacement character, as the decoder gives them.
        m_encoding = valid ? Encoding::Utf8 : Encoding::Utf8Replacing;
    else if (page == 1252)
        m_encoding = Encoding::Windows1252;
    else if (page)
        m_encoding = Encoding::CodePage;
    else
        m_encoding = valid ? Encoding::Utf8 : Encoding::Windows1252;
    m_codePage = page.value_or(1252);
    if (nul) {
        *error = QStringLiteral("El archivo %1 no es un archivo de texto delimitado.").arg(m_path);
        return false;
    }
    // DOS ended a text with the byte 0x1A: it is no text.
    m_end = !utf16 && m_size > m_skip && lastByte == '\x1A' ? m_size - 1 : m_size;
    m_firstLine = 1;
    const std::optional<std::pair<char, qsizetype>> sepLine = separatorLine(start);
    if (sepLine) {
        m_skip += utf16 ? 2 * sepLine->second : sepLine->second;
        m_firstLine = 2;
    }
    m_widths.clear();
    if (ini.format == SchemaIniSection::Format::Delimited)
        m_separator = ini.separator;
    else if (sepLine)
        m_separator = sepLine->first;
    else
        m_separator = sniffer.separator();
    if (ini.format == SchemaIniSection::Format::FixedLength) {
        for (size_t k = 0; k < ini.widths.size(); ++k) {
            if (ini.widths[k] == 0) {
                *error =
                    QStringLiteral("El schema.ini de la carpeta declara %1 de ancho fijo y no da el ancho "
                                   "(Width) de su columna %2.")
                        .arg(info.fileName())
                        .arg(k + 1);
                return false;
            }
        }
        if (ini.widths.empty()) {
            *error =
                QStringLiteral("El schema.ini de la carpeta declara %1 de ancho fijo y no da sus columnas "
                               "(Col1, Col2, ... con su ancho).")
                    .arg(info.fileName());
            return false;
        }
        m_widths = ini.widths;
    }
    m_declared = ini.columns;
    m_header = ini.header.value_or(true);
    // The regional decimal symbol of the lists' users is ","; a file separated by "," cannot use
    // it unquoted, so such files write "." (schema.ini may say which).
    m_decimalMarkDeclared = !ini.decimalSymbol.isEmpty();
    if (m_decimalMarkDeclared)
        m_decimalComma = ini.decimalSymbol == QLatin1String(",");
    else
        m_decimalComma = !m_widths.empty() || m_separator != ',';
    return true;
}

QString DelimitedTextReader::changedFileMessage() const
{
    return QStringLiteral("El archivo %1 cambio mientras se leia; vuelva a intentarlo cuando nadie lo este "
                          "escribiendo.")
        .arg(m_path);
}

bool DelimitedTextReader::splitFixed(QByteArrayView text, bool last, qsizetype* consumed, int* line,
                                     const DelimitedUtf8Record& record, QString* error)
{
    std::vector<QByteArrayView> fields(m_widths.size());
    const std::vector<bool> quoted(m_widths.size(), false);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype newline = text.indexOf('\n', at);
        if (newline < 0 && !last)
            break;
        const qsizetype next = newline < 0 ? text.size() : newline + 1;
        qsizetype end = newline < 0 ? text.size() : newline;
        if (end > at && text[end - 1] == '\r')
            --end;
        if (end - at > std::max<std::int64_t>(m_limits.maxCellBytes, m_limits.maxRecordBytes)) {
            *error = QStringLiteral("La linea %1 del archivo %2 supera el tamano maximo de %3 MB.")
                         .arg(*line)
                         .arg(QFileInfo(m_path).fileName())
                         .arg(m_limits.maxRecordBytes / (1024 * 1024));
            return false;
        }
        // Each field is its width of characters (UTF-8 continuation bytes are no characters), its
        // blanks around taken away; a short line leaves the last fields empty.
        qsizetype p = at;
        bool any = false;
        for (size_t k = 0; k < m_widths.size(); ++k) {
            const qsizetype from = p;
            for (int c = 0; c < m_widths[k] && p < end; ++c) {
                ++p;
                while (p < end && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80)
                    ++p;
            }
            qsizetype a = from;
            qsizetype b = p;
            while (a < b && blank(text[a]))
                ++a;
            while (b > a && blank(text[b - 1]))
                --b;
            fields[k] = text.sliced(a, b - a);
            any = any || b > a;
        }
        if (any && !record(fields, quoted, *line)) {
            *consumed = -1; // the callback asked to stop
            return true;
        }
        ++*line;
        at = next;
    }
    if (!last && at == 0 &&
        text.size() > std::max<std::int64_t>(m_limits.maxCellBytes, m_limits.maxRecordBytes)) {
        *error = QStringLiteral("La linea %1 del archivo %2 supera el tamano maximo de %3 MB.")
                     .arg(*line)
                     .arg(QFileInfo(m_path).fileName())
                     .arg(m_limits.maxRecordBytes / (1024 * 1024));
        return false;
    }
    *consumed = at;
    return true;
}

bool DelimitedTextReader::forEachRecord(const DelimitedUtf8Record& record, QString* error,
                                        std::vector<SourceNote>* rejected)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = unreadableFileMessage(m_path);
        return false;
    }
    // The rows are read again on each pass: a file rewritten since it was opened would mix two
    // files (and the columns found to be numbers on one pass would not be on the next).
    if (file.size() != m_size || QFileInfo(m_path).lastModified() != m_modified || !file.seek(m_skip)) {
        *error = changedFileMessage();
        return false;
    }
    // One buffer holds the UTF-8 not yet split (the record the last block's end cut) and takes
    // the next block after it; it grows only for a record longer than a block.
    QByteArray text(m_blockBytes * (m_encoding == Encoding::Utf8 ? 1 : 3) + 64, Qt::Uninitialized);
    qsizetype used = 0;
    auto room = [&](qsizetype bytes) {
        if (text.size() < used + bytes)
            text.resize(std::max(used + bytes, text.size() * 2));
        return text.data() + used;
    };
    QByteArray block;
    QByteArray raw; // bytes held back until they end in a whole character (replacing decoder)
    if (m_encoding != Encoding::Utf8)
        block.resize(m_blockBytes);
    std::optional<CodePageText> page;
    if (m_encoding == Encoding::CodePage)
        page.emplace(m_codePage);
    // No record has more fields than the first (the header, or the first row without one) or
    // than schema.ini declares, and until the first is known none more than a table could take;
    // nor more bytes than the budget. Past the first, fields beyond the header's are dropped when
    // empty, and a record that holds data in one is no row.
    const QString fileName = QFileInfo(m_path).fileName();
    RecordBudget budget;
    budget.maxFields = static_cast<qsizetype>(std::max<std::int64_t>(1, m_limits.maxRecordFields));
    budget.maxBytes = std::max<std::int64_t>(m_limits.maxCellBytes, m_limits.maxRecordBytes);
    bool first = true;
    SplitState<QByteArray> state;
    const DelimitedUtf8Record counted = [&](const std::vector<QByteArrayView>& fields,
                                            const std::vector<bool>& quoted, int line) {
        // (A fixed-width file's records are its lines.)
        m_recordNumber = m_widths.empty() ? state.records : line - m_firstLine + 1;
        if (first) {
            first = false;
            budget.maxFields = std::max(static_cast<qsizetype>(fields.size()), qsizetype(m_declared.size()));
            budget.beyond = [&](int recordLine, qsizetype field) {
                if (rejected)
                    rejected->push_back(
                        {SourceNote::Kind::RejectedRecord, recordLine,
                         QStringLiteral(
                             "La linea %1 del archivo %2 tiene datos en el campo %3, mas alla de los "
                             "%4 del encabezado; revise los separadores o las comillas de esa linea.")
                             .arg(recordLine)
                             .arg(fileName)
                             .arg(field)
                             .arg(budget.maxFields)});
                return true;
            };
        }
        return record(fields, quoted, line);
    };
    state.line = state.recordLine = m_firstLine;
    int fixedLine = m_firstLine;
    auto overBudget = [&]() {
        if (state.over == SplitState<QByteArray>::Over::Bytes)
            *error =
                QStringLiteral("El registro de la linea %1 del archivo %2 supera el tamano maximo de %3 MB; "
                               "revise las comillas y los saltos de linea del archivo.")
                    .arg(state.recordLine)
                    .arg(fileName)
                    .arg(budget.maxBytes / (1024 * 1024));
        else
            *error = QStringLiteral("La linea %1 del archivo %2 tiene mas de %3 campos, mas de los que puede "
                                    "tener una tabla; revise los separadores de ese archivo.")
                         .arg(state.recordLine)
                         .arg(fileName)
                         .arg(budget.maxFields);
        return false;
    };
    qint64 total = m_skip;
    for (;;) {
        // (A final DOS end-of-file byte is left out of the text, and checked as read below.)
        const qint64 wanted = std::min<qint64>(m_blockBytes, m_end - total);
        const qint64 got = wanted <= 0                    ? 0
                           : m_encoding == Encoding::Utf8 ? file.read(room(wanted), wanted)
                                                          : file.read(block.data(), wanted);
        if (got < 0) {
            *error = unreadableFileMessage(m_path);
            return false;
        }
        total += got;
        const bool last = got == 0;
        if (last && total != m_end) {
            *error = changedFileMessage();
            return false;
        }
        switch (m_encoding) {
        case Encoding::Utf8:
            used += got;
            break;
        case Encoding::Windows1252:
            used += windows1252ToUtf8(block.constData(), got, room(3 * got));
            break;
        case Encoding::CodePage:
            used += page->toUtf8(block.constData(), got, room(3 * got + 4), last);
            break;
        case Encoding::Utf8Replacing: {
            // Each block is decoded up to the character its end may cut (at most 3 bytes wait for
            // the next one): every fault then reads as the same replacement characters wherever
            // the blocks end, and a U+FEFF is a character like any other (the file's own BOM was
            // skipped), never dropped for starting a piece.
            raw.append(block.constData(), got);
            const qsizetype whole = last ? raw.size() : utf8Prefix(raw.constData(), raw.size());
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            const QByteArray utf8 = QString(decoder(QByteArrayView(raw.constData(), whole))).toUtf8();
            std::memcpy(room(utf8.size()), utf8.constData(), size_t(utf8.size()));
            used += utf8.size();
            raw.remove(0, whole);
            break;
        }
        }
        qsizetype consumed = 0;
        if (!m_widths.empty()) {
            if (!splitFixed(QByteArrayView(text.constData(), used), last, &consumed, &fixedLine, counted,
                            error))
                return false;
            if (last || consumed < 0)
                return true;
        } else {
            if (!splitRecords<char, QByteArrayView, QByteArray>(QByteArrayView(text.constData(), used),
                                                                m_separator, m_limits.maxCellBytes, counted,
                                                                error, &state, last, budget))
                return state.over == SplitState<QByteArray>::Over::None ? false : overBudget();
            if (state.stopped || last)
                return true;
            consumed = state.consumed;
        }
        // (A record longer than a block stays where it is: it is not moved again for each block.)
        if (consumed > 0) {
            used -= consumed;
            std::memmove(text.data(), text.constData() + consumed, size_t(used));
        }
    }
}

std::vector<SheetInfo> DelimitedTextReader::sheets() const
{
    return {SheetInfo{QFileInfo(m_path).fileName(), false}};
}

bool DelimitedTextReader::readSheet(int index, const RowSink& sink, QString* error)
{
    // The cells are filled row after row in place, so that their strings are reused.
    std::vector<QVariant> cells;
    return readTextRows(
        index,
        [&](int rowNumber, const std::vector<QByteArrayView>& fields) {
            cells.resize(fields.size());
            for (size_t k = 0; k < fields.size(); ++k) {
                if (fields[k].isEmpty())
                    cells[k] = QVariant();
                else
                    assignUtf8(cells[k], fields[k].data(), fields[k].size());
            }
            return sink(rowNumber, cells);
        },
        error);
}

bool DelimitedTextReader::readTextRows(int index, const TextRowSink& sink, QString* error)
{
    if (index != 0) {
        *error = QStringLiteral("El archivo de texto tiene una sola tabla.");
        return false;
    }
    // (The records with data past the header's fields are no rows: the notes name them.)
    int rowNumber = 0;
    std::erase_if(m_notes, [](const SourceNote& n) { return n.kind == SourceNote::Kind::RejectedRecord; });
    return forEachRecord(
        [&](const std::vector<QByteArrayView>& fields, const std::vector<bool>&, int) {
            ++rowNumber;
            if (m_progress && rowNumber % 4096 == 0 && !m_progress(rowNumber, 0))
                return false;
            return sink(rowNumber, fields);
        },
        error, &m_notes);
}

} // namespace corvina::sources
