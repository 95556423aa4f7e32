#pragma once
// What an .xls workbook's records declare, read by the program itself before the reader process
// is given the workbook stream: the stream taken out of its compound file (the BIFF8 "Workbook"
// stream, else the Excel 5 "Book" one), decrypted when it opens with the format's default password
// (XlsDecryption), and every record of it walked as the reader process's decoder walks it
// (BiffRecords.h). The check decodes no cell; it fails closed: a record that
// leaves its stream or its sheet, a text that leaves its records, a sheet whose records are not
// found is damage, said in Spanish.

#include <QByteArray>
#include <QString>
#include <cstdint>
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
    // Why the file cannot be read (a clause that follows "el archivo esta danado: "); empty when
    // it can.
    QString damage;
    // The workbook is encrypted with a password of its own (or in a way the program does not know).
    bool password = false;
    // The sheets in the workbook's order.
    std::vector<SheetVisibility> sheets;
    // For each sheet (as `sheets`), the most its cells reach: the farthest row and column of the
    // records that hold a value (an empty text included), never a declared area.
    struct Area {
        std::int64_t rows = 0;
        std::int64_t columns = 0;
    };
    std::vector<Area> areas;
    // The workbook stream whose records were checked (decrypted), for the reader process.
    QByteArray stream;
};

// The stream, sheets, areas and the checks above of an .xls file.
WorkbookDeclarations readWorkbookDeclarations(const unsigned char* data, std::int64_t size);

// The same checks of a workbook stream already out of its file.
WorkbookDeclarations checkWorkbookStream(const QByteArray& stream);

// The sheets of an .xls file and their visibility; empty when the file is no workbook that can be
// read.
std::vector<SheetVisibility> readSheetVisibility(const unsigned char* data, std::int64_t size);

} // namespace corvina::sources
