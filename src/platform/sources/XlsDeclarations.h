#pragma once
// What an .xls workbook's records declare and hold, read by the program itself before the workbook
// library (which runs in a process of its own) is given the file. The library takes room for
// every cell of every sheet's area as it opens a file, takes the end of a sector chain or an odd
// record for the end of the workbook, loses the cells of a sheet that come before its dimensions,
// reads outside its buffers on some damaged files, counts dates day by day, and cannot read a
// shared text that goes on through more than two records. The check reads the file as the library
// will (the stream it chooses, the sectors it follows, the records where it stops) and fails
// closed: whatever it cannot read so is damage, said in Spanish.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvina::sources {

// A worksheet's visibility as the workbook's BOUNDSHEET records give it.
struct SheetVisibility {
    QString name;
    int visibility = 0;       // 0 visible, 1 hidden, 2 very hidden
    int type = 0;             // 0 worksheet, 2 chart, 6 Visual Basic module
    std::uint32_t offset = 0; // where the sheet's substream starts in the workbook stream
};

struct WorkbookDeclarations {
    // Why the file cannot be read whole as the library reads it (a clause that follows "el archivo
    // esta danado: "); empty when it can.
    QString damage;
    // The workbook is encrypted (its records after FILEPASS are no data the library can read).
    bool password = false;
    // The sheets as the library lists them, in its order.
    std::vector<SheetVisibility> sheets;
    // The area the library takes for each sheet (as `sheets`): its DIMENSIONS grown to the cells it
    // holds (some writers leave a cell past it), or when it has none, up to its farthest cell as
    // the library sizes it.
    struct Area {
        std::int64_t rows = 0;
        std::int64_t columns = 0;
        bool declared = true; // false: the sheet has no dimensions, its cells size it
    };
    std::vector<Area> areas;
    // The bytes of the file that give the library those grown areas: (file offset, byte).
    std::vector<std::pair<std::int64_t, char>> patches;
    // The size of the workbook stream, and the shared texts it declares.
    std::int64_t streamBytes = 0;
    std::int64_t sharedTexts = 0;
    // The first shared text whose characters go on through more than two records (-1 when none),
    // its length, and the first cell that shows it (sheet -1 when none does).
    std::int64_t longText = -1;
    int longTextChars = 0;
    int longTextSheet = -1;
    int longTextRow = 0;
    int longTextColumn = 0;
    // The first cell whose date lies past 31/12/9999 (sheet -1 when none): the library would count
    // its days one by one, seconds for each.
    int lateDateSheet = -1;
    int lateDateRow = 0;
    int lateDateColumn = 0;
    std::int64_t lateDateDays = 0;
};

// Every sheet, area and the checks above of an .xls file.
WorkbookDeclarations readWorkbookDeclarations(const unsigned char* data, std::int64_t size);

// The sheets of an .xls file and their visibility; empty when the file is no workbook the library
// reads whole.
std::vector<SheetVisibility> readSheetVisibility(const unsigned char* data, std::int64_t size);

} // namespace corvina::sources
