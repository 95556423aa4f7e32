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
    int visibility = 0;       // 0 visible, 1 hidden, 2 very hidden
    int type = 0;             // 0 worksheet, 2 chart, 6 Visual Basic module
    std::uint32_t offset = 0; // where the sheet's substream starts in the workbook stream
};

// The BOUNDSHEET records of an .xls file's workbook stream ("Workbook", or "Book" of Excel 5),
// in their order; empty when the file is no readable workbook.
std::vector<SheetVisibility> readSheetVisibility(const unsigned char* data, std::int64_t size);

// What the records of an .xls workbook declare, read before the workbook library is asked to
// open it: that library takes room for every cell of every sheet's declared area as it opens the
// file, and cannot read a shared text that goes on through more than two records.
struct WorkbookDeclarations {
    // A DIMENSIONS record: the sheet whose substream holds it (an index into `sheets`; -1 before
    // the first) and its rows and columns counted from A1, as the library takes room for them.
    struct Area {
        int sheet = -1;
        std::int64_t rows = 0;
        std::int64_t columns = 0;
    };
    std::vector<SheetVisibility> sheets;
    std::vector<Area> areas;
    // The first shared text whose characters go on through more than two records (-1 when
    // none), its length, and the first cell that shows it (sheet -1 when none does).
    std::int64_t longText = -1;
    int longTextChars = 0;
    int longTextSheet = -1;
    int longTextRow = 0;
    int longTextColumn = 0;
};

// Every sheet, DIMENSIONS record and the longest texts of an .xls file's workbook stream; empty
// when the file is no readable workbook.
WorkbookDeclarations readWorkbookDeclarations(const unsigned char* data, std::int64_t size);

} // namespace corvina::sources
