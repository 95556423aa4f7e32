#pragma once
// A small reader of OLE2 compound files (the container of .xls workbooks): the header, the FAT
// with its DIFAT, the directory, and one stream, from the regular sectors or from the mini stream.
// Built for hostile input: every offset is checked against the file, every chain stops at its
// length or when it loops, and nothing larger than the file (or the caller's limit) is read.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace corvina::sources {

class CompoundFile {
public:
    // `data` stays the caller's and must outlive the object. False when it is no compound file
    // or its header, FAT or directory cannot be read.
    bool open(const unsigned char* data, std::int64_t size);

    // The directory entry of the first stream with one of these names (without regard to case);
    // -1 when there is none.
    int findStream(const QStringList& names) const;
    // The declared size of a stream.
    std::int64_t streamSize(int entry) const;
    // The first `maxBytes` bytes of a stream (fewer when its chain ends early).
    QByteArray readStream(int entry, std::int64_t maxBytes) const;

private:
    struct Entry {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t start = 0;
        std::int64_t size = 0;
    };

    std::uint32_t fatEntry(std::uint32_t sector) const;
    std::uint32_t miniFatEntry(std::uint32_t sector) const;
    // The sectors of a regular chain, at most `limit` of them.
    std::vector<std::uint32_t> chain(std::uint32_t start, std::size_t limit) const;
    const unsigned char* sector(std::uint32_t index) const;

    const unsigned char* m_data = nullptr;
    std::int64_t m_size = 0;
    int m_sectorShift = 9;
    int m_miniShift = 6;
    std::uint32_t m_sectorCount = 0; // whole sectors held by the file after the header
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fatSectors;
    std::vector<std::uint32_t> m_miniFatSectors;
    std::vector<std::uint32_t> m_miniStreamSectors;
    std::vector<Entry> m_entries;
};

// A worksheet's visibility as the workbook's BOUNDSHEET records give it.
struct SheetVisibility {
    QString name;
    int visibility = 0; // 0 visible, 1 hidden, 2 very hidden
    int type = 0;       // 0 worksheet, 2 chart, 6 Visual Basic module
};

// The BOUNDSHEET records of an .xls file's workbook stream ("Workbook", or "Book" of Excel 5),
// in their order; empty when the file is no readable workbook.
std::vector<SheetVisibility> readSheetVisibility(const unsigned char* data, std::int64_t size);

} // namespace corvina::sources
