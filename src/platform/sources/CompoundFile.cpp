/*
 * Finds and reads the workbook stream inside an Office compound file, a container laid out like a
 * small file system of sectors chained through an allocation table (the FAT). open() checks the
 * header, gathers the FAT's sectors and reads the directory into m_entries; workbookEntry() then
 * picks an entry, and readWorkbookStream() follows its chain and gives back the bytes with the
 * file offset of each piece. It all works on the caller's buffer through m_data, without a copy,
 * so that buffer must outlive the object's use. A stream whose chain loops, leaves the file or
 * does not match its declared size is refused with a reason, not read in part.
 */
#include "platform/sources/CompoundFile.h"

#include <algorithm>

namespace corvina::sources {

namespace {

constexpr std::uint32_t kLastRegularSector = 0xFFFFFFF9; // above: end of chain, free, FAT, DIFAT
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::size_t kHeaderFatEntries = 109;
constexpr int kMiniShift = 6;

// Puts the value together byte by byte, low byte first, so neither the machine's byte order nor
// the alignment of p matters.
std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p)
{
    // The casts come before the shifts: p[3] << 24 on a plain int could run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Gives false back so that a check can set its reason and return in one statement. `damage` may be
// null when the caller wants no reason.
bool fail(QString* damage, const QString& why)
{
    if (damage)
        *damage = why;
    return false;
}

} // namespace

// Must succeed before a stream can be read. It may be called again on the same object: what an
// earlier file left is dropped first.
bool CompoundFile::open(const unsigned char* data, std::int64_t size, QString* damage)
{
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    m_data = nullptr;
    m_entries.clear();
    m_fatSectors.clear();
    // The 512-byte minimum covers every header read below: the last FAT slot ends at 0x4C + 4 *
    // 109 = 512.
    if (!data || size < 512 || !std::equal(signature, signature + 8, data))
        return fail(damage, QStringLiteral("no es un archivo compuesto de Office"));
    // A shift, not a size: 9 means sectors of 512 bytes, 12 sectors of 4096.
    m_sectorShift = u16(data + 0x1E);
    if (m_sectorShift != 9 && m_sectorShift != 12)
        return fail(damage, QStringLiteral("el tamano de sus sectores no es valido"));
    m_miniShift = u16(data + 0x20);
    if (m_miniShift != kMiniShift)
        return fail(damage, QStringLiteral("el tamano de sus sectores pequenos no es valido"));
    // 5120 bytes in 512-byte sectors give 10 - 1 = 9 sectors, numbered 0 to 8. The shift drops a
    // partial sector at the end of the file, so no valid index reaches it.
    const std::int64_t sectors = (size >> m_sectorShift) - 1; // the header takes the first sector's room
    if (sectors <= 0)
        return fail(damage, QStringLiteral("es mas corto que su encabezado"));
    m_data = data;
    m_size = size;
    // The cap keeps the special markers out of the range of valid indexes, so each test of index
    // >= m_sectorCount also turns away kEndOfChain and kFreeSector.
    m_sectorCount = static_cast<std::uint32_t>(std::min<std::int64_t>(sectors, kLastRegularSector));
    // From here on m_data is set, so a failure has to go through this and not through fail()
    // alone: the null m_data is what tells the other methods that no file is open.
    auto damaged = [&](const QString& why) {
        m_data = nullptr;
        return fail(damage, why);
    };

    // The FAT's own sectors: every slot of the header but the unused
    // ones, then those of the DIFAT chain, block after block, as many blocks as the header says.
    for (std::size_t i = 0; i < kHeaderFatEntries; ++i) {
        const std::uint32_t s = u32(data + 0x4C + 4 * i);
        if (s == kFreeSector)
            continue;
        if (s >= m_sectorCount)
            return damaged(QStringLiteral("su tabla de sectores apunta fuera del archivo"));
        m_fatSectors.push_back(s);
    }
    // Four bytes an entry: 128 in a 512-byte sector, 1024 in a 4096-byte one.
    const std::size_t perSector = (std::size_t(1) << m_sectorShift) / 4;
    const std::uint32_t difatBlocks = u32(data + 0x48);
    if (difatBlocks > 0) {
        // With this bound and the count in the loop, a DIFAT chain that loops still ends, which is
        // why no set of visited blocks is kept here.
        if (difatBlocks > m_sectorCount)
            return damaged(QStringLiteral("su tabla de sectores declara mas bloques que los del archivo"));
        std::uint32_t next = u32(data + 0x44);
        std::uint32_t blocks = 0;
        for (bool end = false; !end && blocks < difatBlocks;) {
            if (next >= m_sectorCount)
                return damaged(QStringLiteral("su tabla de sectores apunta fuera del archivo"));
            const unsigned char* p = sector(next);
            ++blocks;
            for (std::size_t i = 0; i < perSector; ++i) {
                const std::uint32_t v = u32(p + 4 * i);
                if (v == kEndOfChain) {
                    end = true;
                    break;
                }
                // The last slot of a block links to the next block and is not a FAT sector: a
                // 512-byte block holds 127 FAT sectors and one link.
                if (i + 1 == perSector) {
                    next = v;
                } else if (v != kFreeSector) {
                    if (v >= m_sectorCount)
                        return damaged(QStringLiteral("su tabla de sectores apunta fuera del archivo"));
                    m_fatSectors.push_back(v);
                }
            }
        }
        // An end-of-chain mark stopped the loop before the declared number of blocks was read.
        if (blocks != difatBlocks)
            return damaged(QStringLiteral("su tabla de sectores tiene menos bloques que los que declara"));
    }
    if (m_fatSectors.empty())
        return damaged(QStringLiteral("no tiene tabla de sectores"));

    // A workbook lies in the mini stream only when the file has a mini FAT.
    m_miniFatStart = u32(data + 0x3C);
    m_miniFatCount = u32(data + 0x40);
    // A cutoff of 0 sends every stream to the regular FAT, since readWorkbookStream() has already
    // refused those under 8 bytes.
    m_miniCutoff = m_miniFatCount > 0 ? u32(data + 0x38) : 0;

    // The directory, sector after sector along its chain (a chain that loops or leaves the file
    // is damage). Unused entries are passed over whatever they hold.
    std::uint32_t directory = u32(data + 0x30);
    std::vector<bool> seen(m_sectorCount, false);
    const std::size_t entriesPerSector = (std::size_t(1) << m_sectorShift) / 128;
    do {
        if (directory >= m_sectorCount)
            return damaged(QStringLiteral("su directorio esta fuera del archivo"));
        if (seen[directory])
            return damaged(QStringLiteral("su directorio vuelve sobre si mismo"));
        seen[directory] = true;
        const unsigned char* p = sector(directory);
        for (std::size_t i = 0; i < entriesPerSector; ++i) {
            const unsigned char* e = p + 128 * i;
            Entry entry;
            entry.type = e[0x42];
            if (entry.type != 0) {
                const int nameBytes = u16(e + 0x40);
                if (nameBytes > 64)
                    return damaged(QStringLiteral("una entrada de su directorio dice tener un nombre de %1 "
                                                  "bytes, mas de los 64 que caben")
                                       .arg(nameBytes));
                // Names are UTF-16, two bytes a character, and the length is in bytes.
                if (nameBytes % 2 != 0)
                    return damaged(QStringLiteral("una entrada de su directorio tiene un nombre danado"));
                for (int c = 0; c + 1 < nameBytes; c += 2) {
                    const char16_t ch = u16(e + c);
                    if (ch == 0)
                        break;
                    entry.name += QChar(ch);
                }
                // Catches surrogates without their pair.
                if (!entry.name.isValidUtf16())
                    return damaged(QStringLiteral("una entrada de su directorio tiene un nombre danado"));
                entry.start = u32(e + 0x74);
                entry.size = u32(e + 0x78); // (version 3 files keep the size in the low 32 bits)
            }
            // Unused entries are kept too, so an index into m_entries is the entry's position in
            // the directory.
            m_entries.push_back(entry);
        }
        // When the FAT does not cover this sector, fatEntry() gives kFreeSector, and the range
        // check at the top of the loop reports it as damage.
        directory = fatEntry(directory);
    } while (directory != kEndOfChain);
    // front() exists: the loop has run at least once, and a sector holds at least 512 / 128 = 4
    // entries.
    if (m_entries.front().type != 5 || m_entries.front().name != QLatin1String("Root Entry"))
        return damaged(QStringLiteral("su directorio no empieza por la entrada raiz"));
    return true;
}

const unsigned char* CompoundFile::sector(std::uint32_t index) const
{
    // Callers check index < m_sectorCount, which keeps the whole sector inside the file.
    return m_data + sectorOffset(index);
}

std::int64_t CompoundFile::sectorOffset(std::uint32_t index) const
{
    // The + 1 steps over the header: with 512-byte sectors, sector 0 starts at byte 512.
    return (std::int64_t(index) + 1) << m_sectorShift;
}

// The sector that follows s in its chain, or a marker. With 512-byte sectors, s = 300 is slot 44
// of the third FAT sector (300 = 2 * 128 + 44). The m_fatSectors indexes were checked in open(),
// so sector() may be called on them directly.
std::uint32_t CompoundFile::fatEntry(std::uint32_t s) const
{
    const std::size_t perSector = (std::size_t(1) << m_sectorShift) / 4;
    const std::size_t which = s / perSector;
    if (which >= m_fatSectors.size())
        return kFreeSector;
    return u32(sector(m_fatSectors[which]) + 4 * (s % perSector));
}

// The mini sector that follows s. Each call walks the mini FAT from its start, so the cost grows
// with s; m_miniFatCount bounds the walk even if that chain loops.
std::uint32_t CompoundFile::miniFatEntry(std::uint32_t s) const
{
    // The mini FAT's own chain, followed in the regular FAT.
    const std::size_t perSector = (std::size_t(1) << m_sectorShift) / 4;
    std::size_t which = s / perSector;
    std::uint32_t at = m_miniFatStart;
    for (std::uint32_t k = 0; k < m_miniFatCount && at < m_sectorCount; ++k, at = fatEntry(at)) {
        // Counts down the mini FAT sectors to pass over: with 512-byte sectors, s = 200 skips one
        // and reads slot 72 of the second.
        if (which-- == 0)
            return u32(sector(at) + 4 * (s % perSector));
    }
    return kFreeSector;
}

// Appends the `count` sectors of a chain to `out`, which may hold a part of them when this fails.
// With a count of 0, `start` must itself be the end mark. Every index put in `out` is below
// m_sectorCount, so callers can pass it to sector() unchecked.
bool CompoundFile::exactChain(std::uint32_t start, std::int64_t count, std::vector<std::uint32_t>* out,
                              QString* damage) const
{
    // A chain that ends early would cut the workbook short without a word: it must hold exactly
    // the stream's declared size.
    std::vector<bool> seen(m_sectorCount, false);
    std::uint32_t s = start;
    for (std::int64_t k = 0; k < count; ++k) {
        if (s == kEndOfChain)
            return fail(damage, QStringLiteral("la cadena de sectores del libro termina antes de su tamano "
                                               "declarado"));
        if (s >= m_sectorCount)
            return fail(damage, QStringLiteral("la cadena de sectores del libro sale del archivo"));
        if (seen[s])
            return fail(damage, QStringLiteral("la cadena de sectores del libro vuelve sobre si misma"));
        seen[s] = true;
        out->push_back(s);
        s = fatEntry(s);
    }
    if (s != kEndOfChain)
        return fail(damage, QStringLiteral("la cadena de sectores del libro sigue despues de su tamano "
                                           "declarado"));
    return true;
}

// The names are the outer loop, so "Workbook" wins over "Book" wherever each stands in the
// directory. -1 when there is neither, or no open file.
int CompoundFile::workbookEntry() const
{
    if (!m_data)
        return -1;
    // A workbook saved for both Excel 97-2003 and Excel 5 holds both streams: the first is the
    // whole of it.
    for (const char* name : {"Workbook", "Book"}) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].type == 2 && m_entries[i].name == QLatin1String(name))
                return static_cast<int>(i);
        }
    }
    return -1;
}

// 0 for an index out of range, so the -1 of workbookEntry() can be passed straight in.
std::int64_t CompoundFile::streamSize(int entry) const
{
    return entry >= 0 && entry < static_cast<int>(m_entries.size()) ? m_entries[entry].size : 0;
}

bool CompoundFile::readWorkbookStream(int entry, Stream* stream, QString* damage) const
{
    *stream = Stream();
    if (!m_data || entry < 0 || entry >= static_cast<int>(m_entries.size()))
        return fail(damage, QStringLiteral("no tiene el flujo del libro"));
    const Entry& e = m_entries[entry];
    if (e.type != 2)
        return fail(damage, QStringLiteral("el flujo del libro no es un flujo de datos"));
    if (e.size < 8)
        return fail(damage, QStringLiteral("el flujo del libro esta vacio"));
    const std::int64_t sectorSize = std::int64_t(1) << m_sectorShift;
    // With pieceShift and pieces, a place p in the stream maps back to the file: pieces[p >>
    // pieceShift] plus the low pieceShift bits of p.
    stream->pieceShift = m_sectorShift;
    std::vector<std::uint32_t> chain;
    std::int64_t wanted = e.size;
    if (e.size <= m_miniCutoff) {
        // A small workbook lies in the mini stream (the root entry's stream), 64 bytes a sector
        // along its own chain in the mini FAT.
        const Entry& root = m_entries.front();
        std::vector<std::uint32_t> rootChain;
        // Rounded up to whole sectors: a mini stream of 5000 bytes needs 10 sectors of 512.
        if (!exactChain(root.start, (root.size + sectorSize - 1) / sectorSize, &rootChain, damage))
            return false;
        // Rounded down: only mini sectors that lie whole inside the root's stream count. An index
        // below this keeps the lookup in rootChain within its bounds.
        const std::int64_t held = root.size >> kMiniShift;
        const std::int64_t miniSectors = (e.size + (1 << kMiniShift) - 1) >> kMiniShift;
        std::vector<bool> seen(static_cast<std::size_t>(std::min<std::int64_t>(held, miniSectors * 64 + 64)),
                               false);
        stream->pieceShift = kMiniShift;
        stream->inMiniStream = true;
        std::uint32_t s = e.start;
        for (std::int64_t k = 0; k < miniSectors; ++k) {
            if (s >= seen.size())
                return fail(damage,
                            QStringLiteral("la cadena de sectores pequenos del libro sale de su flujo"));
            if (seen[s])
                return fail(damage, QStringLiteral("la cadena de sectores pequenos del libro vuelve sobre si "
                                                   "misma"));
            seen[s] = true;
            const std::int64_t at = std::int64_t(s) << kMiniShift;
            // Two steps from mini sector to file: with 512-byte sectors, s = 10 is byte 640 of the
            // mini stream, which is byte 128 of the sector in rootChain[1].
            stream->pieces.push_back(sectorOffset(rootChain[static_cast<std::size_t>(at >> m_sectorShift)]) +
                                     (at & (sectorSize - 1)));
            s = miniFatEntry(s);
        }
        if (s != kEndOfChain)
            return fail(damage, QStringLiteral("la cadena de sectores pequenos del libro no termina en su "
                                               "tamano declarado"));
        stream->bytes.reserve(static_cast<qsizetype>(wanted));
        for (const std::int64_t at : stream->pieces) {
            // The last piece gives only what is left: a stream of 100 bytes takes 64 and then 36.
            const std::int64_t take = std::min<std::int64_t>(std::int64_t(1) << kMiniShift, wanted);
            stream->bytes.append(reinterpret_cast<const char*>(m_data + at), static_cast<qsizetype>(take));
            wanted -= take;
        }
        return true;
    }
    if (!exactChain(e.start, (e.size + sectorSize - 1) / sectorSize, &chain, damage))
        return false;
    bool contiguous = true;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        stream->pieces.push_back(sectorOffset(chain[i]));
        contiguous = contiguous && (i == 0 || chain[i] == chain[i - 1] + 1);
    }
    // A stream in consecutive sectors (as writers lay most out) is read where it lies.
    if (contiguous) {
        // fromRawData() copies nothing: these bytes point into the buffer given to open() and are
        // valid only as long as it is. The other two paths give a copy of their own.
        stream->bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(sector(chain.front())),
                                                static_cast<qsizetype>(wanted));
        return true;
    }
    stream->bytes.reserve(static_cast<qsizetype>(wanted));
    for (const std::uint32_t s : chain) {
        const std::int64_t take = std::min(sectorSize, wanted);
        stream->bytes.append(reinterpret_cast<const char*>(sector(s)), static_cast<qsizetype>(take));
        wanted -= take;
        if (wanted == 0)
            break;
    }
    return true;
}

} // namespace corvina::sources
