#include "platform/sources/DelimitedTextReader.h"

#include "platform/sources/SourceText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>
#include <limits>

namespace corvina::sources {

namespace {

constexpr qint64 kMaxTextFileBytes = qint64(1) << 31;

struct SchemaIniSection {
    bool found = false;
    QString format;       // "Delimited(;)", "CSVDelimited", "TabDelimited"
    QString characterSet; // "ANSI", "OEM", "65001", "UTF-8", "Unicode"
    QString colNameHeader;
    QString decimalSymbol;
};

// The section of the folder's schema.ini that names the file, as the text driver read it.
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
    const QString text =
        isValidUtf8(bytes.constData(), bytes.size()) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    bool inSection = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection =
                line.mid(1, line.size() - 2).trimmed().compare(file.fileName(), Qt::CaseInsensitive) == 0;
            section.found = section.found || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Format"), Qt::CaseInsensitive) == 0)
            section.format = value;
        else if (key.compare(QLatin1String("CharacterSet"), Qt::CaseInsensitive) == 0)
            section.characterSet = value;
        else if (key.compare(QLatin1String("ColNameHeader"), Qt::CaseInsensitive) == 0)
            section.colNameHeader = value;
        else if (key.compare(QLatin1String("DecimalSymbol"), Qt::CaseInsensitive) == 0)
            section.decimalSymbol = value;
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
struct RecordBudget {
    qsizetype maxFields = std::numeric_limits<qsizetype>::max();
    qint64 maxBytes = std::numeric_limits<qint64>::max();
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
    // Hands the record over; false when the callback asked to stop.
    auto handOver = [&]() {
        const bool blank = spans.size() == 1 && spans.front().size == 0 && !quoted.front();
        if (!blank) {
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
        spans.push_back(Span{0, 0, false});
        quoted.push_back(false);
        if (qsizetype(spans.size()) > budget.maxFields)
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
        spans.push_back(span);
        quoted.push_back(fieldQuoted);
        if (qsizetype(spans.size()) > budget.maxFields)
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
                spans.push_back(Span{0, 0, false});
                quoted.push_back(false);
                if (qsizetype(spans.size()) > budget.maxFields)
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
    // The file is read in blocks (not mapped: a file cut short or a network share gone while it is
    // read would kill the program), never whole: one pass now finds its encoding, whether it holds
    // a NUL and its separator; each reading of its rows converts and splits it block by block.
    const SchemaIniSection ini = readSchemaIni(info);
    const QString charset = ini.characterSet.toUpper();
    const QByteArray head = file.peek(3);
    const bool bom = head == QByteArrayView("\xEF\xBB\xBF");
    const bool forcedUtf8 = charset == QLatin1String("65001") || charset == QLatin1String("UTF-8");
    // (The BOM is valid UTF-8 and plain ASCII decides the separator: the raw bytes tell both.)
    // The block follows the bytes past the last whole character of the one before (at most 4),
    // validated with it. One buffer serves every block: fresh memory for each costs page faults.
    QByteArray block(m_blockBytes + 4, Qt::Uninitialized);
    qsizetype carried = 0;
    bool valid = true;
    bool nul = false;
    Sniffer sniffer;
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(block.data() + carried, m_blockBytes);
        if (got < 0) {
            *error = unreadableFileMessage(m_path);
            return false;
        }
        total += got;
        const char* fresh = block.constData() + carried;
        nul = nul || std::memchr(fresh, 0, size_t(got)) != nullptr;
        if (!sniffer.done())
            sniffer.feed(fresh, got);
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
    m_skip = bom ? 3 : 0;
    if (bom || forcedUtf8)
        // Bytes that are not UTF-8 read as the replacement character, as the decoder gives them.
        m_encoding = valid ? Encoding::Utf8 : Encoding::Utf8Replacing;
    else if (charset != QLatin1String("ANSI") && valid)
        m_encoding = Encoding::Utf8;
    else
        m_encoding = Encoding::Windows1252;
    if (nul) {
        *error = QStringLiteral("El archivo %1 no es un archivo de texto delimitado.").arg(m_path);
        return false;
    }
    const QString format = ini.format.trimmed();
    if (format.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && format.endsWith(u')') &&
        format.size() == 12 && format.at(10).unicode() < 0x80)
        m_separator = static_cast<char>(format.at(10).unicode());
    else if (format.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0)
        m_separator = '\t';
    else if (format.compare(QLatin1String("CSVDelimited"), Qt::CaseInsensitive) == 0)
        m_separator = ',';
    else
        m_separator = sniffer.separator();
    m_header = ini.colNameHeader.isEmpty() ||
               ini.colNameHeader.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    // The regional decimal symbol of the lists' users is ","; a file separated by "," cannot use
    // it unquoted, so such files write "." (schema.ini may say which).
    m_decimalMarkDeclared =
        ini.decimalSymbol == QLatin1String(",") || ini.decimalSymbol == QLatin1String(".");
    if (m_decimalMarkDeclared)
        m_decimalComma = ini.decimalSymbol == QLatin1String(",");
    else
        m_decimalComma = m_separator != ',';
    return true;
}

QString DelimitedTextReader::changedFileMessage() const
{
    return QStringLiteral("El archivo %1 cambio mientras se leia; vuelva a intentarlo cuando nadie lo este "
                          "escribiendo.")
        .arg(m_path);
}

bool DelimitedTextReader::forEachRecord(const DelimitedUtf8Record& record, QString* error)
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
    // No record has more fields than the first (the header, or the first row without one), and
    // until it is known none more than a table could take; nor more bytes than the budget.
    RecordBudget budget;
    budget.maxFields = static_cast<qsizetype>(std::max<std::int64_t>(1, m_limits.maxRecordFields));
    budget.maxBytes = std::max<std::int64_t>(m_limits.maxCellBytes, m_limits.maxRecordBytes);
    bool first = true;
    const DelimitedUtf8Record counted = [&](const std::vector<QByteArrayView>& fields,
                                            const std::vector<bool>& quoted, int line) {
        if (first) {
            first = false;
            budget.maxFields = static_cast<qsizetype>(fields.size());
        }
        return record(fields, quoted, line);
    };
    const QString fileName = QFileInfo(m_path).fileName();
    SplitState<QByteArray> state;
    auto overBudget = [&]() {
        if (state.over == SplitState<QByteArray>::Over::Bytes)
            *error =
                QStringLiteral("El registro de la linea %1 del archivo %2 supera el tamano maximo de %3 MB; "
                               "revise las comillas y los saltos de linea del archivo.")
                    .arg(state.recordLine)
                    .arg(fileName)
                    .arg(budget.maxBytes / (1024 * 1024));
        else if (!first)
            *error = QStringLiteral("La linea %1 del archivo %2 tiene mas campos que los %3 del encabezado; "
                                    "revise los separadores o las comillas de esa linea.")
                         .arg(state.recordLine)
                         .arg(fileName)
                         .arg(budget.maxFields);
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
        const qint64 got = m_encoding == Encoding::Utf8 ? file.read(room(m_blockBytes), m_blockBytes)
                                                        : file.read(block.data(), m_blockBytes);
        if (got < 0) {
            *error = unreadableFileMessage(m_path);
            return false;
        }
        total += got;
        const bool last = got == 0;
        if (last && total != m_size) {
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
        if (!splitRecords<char, QByteArrayView, QByteArray>(QByteArrayView(text.constData(), used),
                                                            m_separator, m_limits.maxCellBytes, counted,
                                                            error, &state, last, budget))
            return state.over == SplitState<QByteArray>::Over::None ? false : overBudget();
        if (state.stopped || last)
            return true;
        // (A record longer than a block stays where it is: it is not moved again for each block.)
        if (state.consumed > 0) {
            used -= state.consumed;
            std::memmove(text.data(), text.constData() + state.consumed, size_t(used));
        }
    }
}

std::vector<bool> DelimitedTextReader::numericColumns(bool header)
{
    std::vector<bool> numeric;
    std::vector<bool> seen;
    bool first = true;
    QString ignored;
    forEachRecord(
        [&](const std::vector<QByteArrayView>& fields, const std::vector<bool>&, int) {
            if (first && header) {
                first = false;
                return true;
            }
            first = false;
            if (numeric.size() < size_t(fields.size())) {
                numeric.resize(fields.size(), true);
                seen.resize(fields.size(), false);
            }
            for (size_t k = 0; k < fields.size(); ++k) {
                if (fields[k].isEmpty() || !numeric[k])
                    continue;
                seen[k] = true;
                numeric[k] = parseTextNumber(fields[k], m_decimalComma).has_value();
            }
            return true;
        },
        &ignored);
    for (size_t k = 0; k < numeric.size(); ++k)
        numeric[k] = numeric[k] && seen[k];
    return numeric;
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
    // (forEachRecord refuses a row with more fields than the first.)
    int rowNumber = 0;
    const qint64 total = m_size;
    return forEachRecord(
        [&](const std::vector<QByteArrayView>& fields, const std::vector<bool>&, int) {
            ++rowNumber;
            if (m_progress && rowNumber % 4096 == 0)
                m_progress(rowNumber, total);
            return sink(rowNumber, fields);
        },
        error);
}

} // namespace corvina::sources
