#include "platform/sources/CompoundFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <climits>

namespace corvina::sources {

namespace {

constexpr std::uint32_t kLastRegularSector = 0xFFFFFFF9; // above: end of chain, free, FAT, DIFAT
constexpr std::size_t kHeaderFatEntries = 109;
constexpr std::size_t kMaxDirectoryEntries = 1 << 16;

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

bool CompoundFile::open(const unsigned char* data, std::int64_t size)
{
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    m_data = nullptr;
    m_entries.clear();
    m_fatSectors.clear();
    m_miniFatSectors.clear();
    m_miniStreamSectors.clear();
    if (!data || size < 512 || !std::equal(signature, signature + 8, data))
        return false;
    m_sectorShift = u16(data + 0x1E);
    m_miniShift = u16(data + 0x20);
    if ((m_sectorShift != 9 && m_sectorShift != 12) || m_miniShift != 6)
        return false;
    const std::int64_t sectors = (size >> m_sectorShift) - 1; // the header takes the first sector's room
    if (sectors <= 0)
        return false;
    m_data = data;
    m_size = size;
    m_sectorCount = static_cast<std::uint32_t>(std::min<std::int64_t>(sectors, kLastRegularSector));
    m_miniCutoff = u32(data + 0x38);

    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    const std::size_t fatCount = std::min<std::size_t>(u32(data + 0x2C), m_sectorCount);
    for (std::size_t i = 0; i < kHeaderFatEntries && m_fatSectors.size() < fatCount; ++i) {
        const std::uint32_t s = u32(data + 0x4C + 4 * i);
        if (s >= m_sectorCount)
            break;
        m_fatSectors.push_back(s);
    }
    const std::size_t perSector = (std::size_t(1) << m_sectorShift) / 4;
    std::uint32_t difat = u32(data + 0x44);
    for (std::uint32_t steps = 0;
         m_fatSectors.size() < fatCount && difat < m_sectorCount && steps < m_sectorCount; ++steps) {
        const unsigned char* p = sector(difat);
        for (std::size_t i = 0; i + 1 < perSector && m_fatSectors.size() < fatCount; ++i) {
            const std::uint32_t s = u32(p + 4 * i);
            if (s < m_sectorCount)
                m_fatSectors.push_back(s);
        }
        difat = u32(p + 4 * (perSector - 1));
    }
    if (m_fatSectors.empty())
        return false;

    // The directory: every entry, walked as a list (the tree's order does not matter here).
    const std::size_t entriesPerSector = (std::size_t(1) << m_sectorShift) / 128;
    for (const std::uint32_t s : chain(u32(data + 0x30), m_sectorCount)) {
        const unsigned char* p = sector(s);
        for (std::size_t i = 0; i < entriesPerSector && m_entries.size() < kMaxDirectoryEntries; ++i) {
            const unsigned char* e = p + 128 * i;
            Entry entry;
            const int nameBytes = std::min<int>(u16(e + 0x40), 64);
            for (int c = 0; c + 1 < nameBytes; c += 2) {
                const char16_t ch = u16(e + c);
                if (ch == 0)
                    break;
                entry.name += QChar(ch);
            }
            entry.type = e[0x42];
            entry.start = u32(e + 0x74);
            entry.size = u32(e + 0x78);
            if (m_sectorShift == 12)
                entry.size |= static_cast<std::int64_t>(u32(e + 0x7C) & 0x7FFFFFFF) << 32;
            entry.size = std::min(entry.size, m_size); // no stream holds more than the file
            m_entries.push_back(entry);
        }
    }
    if (m_entries.empty() || m_entries.front().type != 5)
        return false;

    // The mini stream lives in the root entry's chain; its FAT in a chain of its own.
    const std::int64_t sectorSize = std::int64_t(1) << m_sectorShift;
    const Entry& root = m_entries.front();
    m_miniStreamSectors = chain(root.start, static_cast<std::size_t>(std::min<std::int64_t>(
                                                (root.size + sectorSize - 1) / sectorSize, m_sectorCount)));
    m_miniFatSectors = chain(u32(data + 0x3C), std::min<std::size_t>(u32(data + 0x40), m_sectorCount));
    return true;
}

const unsigned char* CompoundFile::sector(std::uint32_t index) const
{
    // Callers check index < m_sectorCount, which keeps the whole sector inside the file.
    return m_data + ((std::int64_t(index) + 1) << m_sectorShift);
}

std::uint32_t CompoundFile::fatEntry(std::uint32_t s) const
{
    const std::size_t perSector = (std::size_t(1) << m_sectorShift) / 4;
    const std::size_t which = s / perSector;
    if (which >= m_fatSectors.size())
        return 0xFFFFFFFE;
    return u32(sector(m_fatSectors[which]) + 4 * (s % perSector));
}

std::uint32_t CompoundFile::miniFatEntry(std::uint32_t s) const
{
    const std::size_t perSector = (std::size_t(1) << m_sectorShift) / 4;
    const std::size_t which = s / perSector;
    if (which >= m_miniFatSectors.size())
        return 0xFFFFFFFE;
    return u32(sector(m_miniFatSectors[which]) + 4 * (s % perSector));
}

std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, std::size_t limit) const
{
    // A chain that loops stops at the limit, which is never more than the file's sectors.
    std::vector<std::uint32_t> out;
    limit = std::min<std::size_t>(limit, m_sectorCount);
    for (std::uint32_t s = start; s < m_sectorCount && out.size() < limit; s = fatEntry(s))
        out.push_back(s);
    return out;
}

int CompoundFile::findStream(const QStringList& names) const
{
    for (const QString& wanted : names) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].type == 2 && m_entries[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
    }
    return -1;
}

std::int64_t CompoundFile::streamSize(int entry) const
{
    return entry >= 0 && entry < static_cast<int>(m_entries.size()) ? m_entries[entry].size : 0;
}

QByteArray CompoundFile::readStream(int entry, std::int64_t maxBytes) const
{
    QByteArray out;
    if (!m_data || entry < 0 || entry >= static_cast<int>(m_entries.size()))
        return out;
    const Entry& e = m_entries[entry];
    const std::int64_t wanted = std::min({e.size, maxBytes, m_size});
    if (wanted <= 0)
        return out;
    out.reserve(static_cast<qsizetype>(wanted));
    const std::int64_t sectorSize = std::int64_t(1) << m_sectorShift;
    if (e.size < m_miniCutoff) {
        const std::int64_t miniSize = std::int64_t(1) << m_miniShift;
        const std::int64_t miniCount =
            static_cast<std::int64_t>(m_miniStreamSectors.size()) * (sectorSize / miniSize);
        std::int64_t steps = 0;
        for (std::uint32_t s = e.start; s < miniCount && out.size() < wanted && steps < miniCount;
             s = miniFatEntry(s), ++steps) {
            const std::int64_t offset = std::int64_t(s) << m_miniShift;
            const unsigned char* p =
                sector(m_miniStreamSectors[static_cast<std::size_t>(offset >> m_sectorShift)]) +
                (offset & (sectorSize - 1));
            out.append(reinterpret_cast<const char*>(p),
                       static_cast<qsizetype>(std::min<std::int64_t>(miniSize, wanted - out.size())));
        }
        return out;
    }
    const auto sectors = chain(e.start, static_cast<std::size_t>((wanted + sectorSize - 1) / sectorSize));
    for (const std::uint32_t s : sectors)
        out.append(reinterpret_cast<const char*>(sector(s)),
                   static_cast<qsizetype>(std::min<std::int64_t>(sectorSize, wanted - out.size())));
    return out;
}

namespace {

enum class Parse { Complete, NeedMore };

// Walks the records of the workbook globals up to the end of the BOUNDSHEET run.
Parse parseBoundSheets(const QByteArray& stream, bool biff8, std::vector<SheetVisibility>* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(stream.constData());
    const qsizetype n = stream.size();
    bool inRun = false;
    for (qsizetype pos = 0; pos + 4 <= n;) {
        const std::uint16_t type = u16(p + pos);
        const std::uint16_t length = u16(p + pos + 2);
        if (pos + 4 + length > n)
            return Parse::NeedMore;
        const unsigned char* r = p + pos + 4;
        pos += 4 + length;
        if (pos == 4 + length && type != 0x0809)
            return Parse::Complete; // no BOF: not a workbook stream
        if (type == 0x002F || type == 0x000A)
            return Parse::Complete; // encrypted from here on, or the end of the globals
        if (type != 0x0085) {
            if (inRun)
                return Parse::Complete;
            continue;
        }
        inRun = true;
        if (length < 7)
            continue;
        SheetVisibility sheet;
        sheet.visibility = r[4] & 0x03;
        sheet.type = r[5];
        sheet.offset = u32(r);
        const int count = r[6];
        if (biff8) {
            if (length < 8)
                continue;
            const bool wide = (r[7] & 0x01) != 0;
            if (8 + count * (wide ? 2 : 1) > length)
                continue;
            for (int i = 0; i < count; ++i)
                sheet.name += wide ? QChar(u16(r + 8 + 2 * i)) : QChar(char16_t(r[8 + i]));
        } else {
            if (7 + count > length)
                continue;
            QStringDecoder cp1252("Windows-1252");
            sheet.name = cp1252(QByteArrayView(reinterpret_cast<const char*>(r + 7), count));
        }
        out->push_back(sheet);
    }
    return Parse::NeedMore;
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

} // namespace

WorkbookDeclarations readWorkbookDeclarations(const unsigned char* data, std::int64_t size)
{
    WorkbookDeclarations out;
    CompoundFile file;
    if (!file.open(data, size))
        return out;
    const int workbook = file.findStream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (workbook < 0)
        return out;
    // The whole stream: its sheets' substreams follow the globals. (No stream holds more than the
    // file.)
    const QByteArray stream = file.readStream(workbook, file.streamSize(workbook));
    if (stream.size() < 8)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(stream.constData());
    const bool biff8 = u16(p + 4) == 0x0600;
    parseBoundSheets(stream, biff8, &out.sheets);
    // Which sheet a record belongs to: the last whose substream starts at or before it.
    std::vector<std::pair<std::uint32_t, int>> starts;
    for (std::size_t i = 0; i < out.sheets.size(); ++i)
        starts.emplace_back(out.sheets[i].offset, static_cast<int>(i));
    std::sort(starts.begin(), starts.end());
    auto sheetAt = [&](qsizetype pos) {
        const auto it = std::upper_bound(starts.begin(), starts.end(),
                                         std::make_pair(static_cast<std::uint32_t>(pos), INT_MAX));
        return it == starts.begin() ? -1 : std::prev(it)->second;
    };
    // Every record in order, whatever the substreams: the library reads them so too.
    const qsizetype n = stream.size();
    bool sharedSeen = false;
    for (qsizetype pos = 0; pos + 4 <= n;) {
        const std::uint16_t type = u16(p + pos);
        const std::uint16_t length = u16(p + pos + 2);
        if (pos + 4 + length > n)
            break;
        const unsigned char* r = p + pos + 4;
        if (type == 0x0200) {
            WorkbookDeclarations::Area area;
            area.sheet = sheetAt(pos);
            if (biff8 && length >= 14) {
                area.rows = u32(r + 4);
                area.columns = u16(r + 10);
            } else if (!biff8 && length >= 10) {
                area.rows = u16(r + 2);
                area.columns = u16(r + 6);
            }
            out.areas.push_back(area);
        } else if (type == 0x00FC && biff8 && !sharedSeen) {
            sharedSeen = true;
            std::vector<QByteArrayView> pieces{QByteArrayView(reinterpret_cast<const char*>(r), length)};
            for (qsizetype q = pos + 4 + length; q + 4 <= n && u16(p + q) == 0x003C;) {
                const std::uint16_t more = u16(p + q + 2);
                if (q + 4 + more > n)
                    break;
                pieces.emplace_back(reinterpret_cast<const char*>(p + q + 4), more);
                q += 4 + more;
            }
            findLongSharedText(pieces, &out);
        } else if (type == 0x00FD && out.longText >= 0 && out.longTextSheet < 0 && length >= 10 &&
                   u32(r + 6) == static_cast<std::uint32_t>(out.longText)) {
            out.longTextSheet = sheetAt(pos);
            out.longTextRow = u16(r);
            out.longTextColumn = u16(r + 2);
        }
        pos += 4 + length;
    }
    return out;
}

std::vector<SheetVisibility> readSheetVisibility(const unsigned char* data, std::int64_t size)
{
    std::vector<SheetVisibility> sheets;
    CompoundFile file;
    if (!file.open(data, size))
        return sheets;
    const int workbook = file.findStream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (workbook < 0)
        return sheets;
    // The BOUNDSHEET records sit near the start of the stream: read a little first.
    for (const std::int64_t limit : {std::int64_t(256 * 1024), file.streamSize(workbook)}) {
        const QByteArray stream = file.readStream(workbook, limit);
        if (stream.size() < 8)
            return sheets;
        const bool biff8 = u16(reinterpret_cast<const unsigned char*>(stream.constData()) + 4) == 0x0600;
        sheets.clear();
        if (parseBoundSheets(stream, biff8, &sheets) == Parse::Complete || stream.size() < limit)
            return sheets;
    }
    return sheets;
}

} // namespace corvina::sources
