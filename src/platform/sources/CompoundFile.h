#pragma once
// A small reader of OLE2 compound files (the container of .xls workbooks): the header, the FAT
// with its DIFAT, the directory, and the workbook stream. Built for hostile input and failing
// closed: every offset is checked against the file, and whatever cannot be read as the format says
// (a FAT list with gaps, a directory name longer than its field, a chain that ends early, loops or
// goes on past the stream's size) is damage, with a Spanish reason.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace corvina::sources {

class CompoundFile {
public:
    // `data` stays the caller's and must outlive the object. False when it is no compound file or
    // its header, FAT or directory cannot be read as the format says; `damage` then says
    // why.
    bool open(const unsigned char* data, std::int64_t size, QString* damage = nullptr);

    // The directory entry of the workbook stream: the stream named exactly "Workbook" (Excel
    // 97-2003), else "Book" (Excel 5); -1 when there is none.
    int workbookEntry() const;
    // The declared size of a stream.
    std::int64_t streamSize(int entry) const;

    // A stream's bytes, and where each of its bytes lies in the file.
    struct Stream {
        QByteArray bytes;
        std::vector<std::int64_t> pieces; // the file offset of each piece of 2^pieceShift bytes
        int pieceShift = 9;
        std::int64_t fileOffset(std::int64_t at) const
        {
            return pieces[static_cast<std::size_t>(at >> pieceShift)] +
                   (at & ((std::int64_t(1) << pieceShift) - 1));
        }
        bool inMiniStream = false;
    };
    // The workbook stream whole; false (and why in `damage`) when its
    // chain does not hold exactly its declared size. (Its bytes may point into the file's data.)
    bool readWorkbookStream(int entry, Stream* stream, QString* damage) const;

private:
    struct Entry {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t start = 0;
        std::int64_t size = 0;
    };

    // The next sector of a regular chain; kNoSector when the FAT has no entry for it.
    std::uint32_t fatEntry(std::uint32_t sector) const;
    std::uint32_t miniFatEntry(std::uint32_t sector) const;
    // A regular chain of exactly `count` sectors ending there; false (and why) otherwise.
    bool exactChain(std::uint32_t start, std::int64_t count, std::vector<std::uint32_t>* out,
                    QString* damage) const;
    const unsigned char* sector(std::uint32_t index) const;
    std::int64_t sectorOffset(std::uint32_t index) const;

    const unsigned char* m_data = nullptr;
    std::int64_t m_size = 0;
    int m_sectorShift = 9;
    int m_miniShift = 6;
    std::uint32_t m_sectorCount = 0; // whole sectors held by the file after the header
    std::uint32_t m_miniCutoff = 0;  // 0 when the file has no mini FAT
    std::uint32_t m_miniFatStart = 0;
    std::uint32_t m_miniFatCount = 0;
    std::vector<std::uint32_t> m_fatSectors;
    std::vector<Entry> m_entries; // the whole directory
};

} // namespace corvina::sources
