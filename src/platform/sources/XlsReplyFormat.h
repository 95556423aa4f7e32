#pragma once
// The answer of the workbook reader process (corvina-xls-reader) to the program: the cells of an
// .xls workbook's stream as Excel shows them, written into a file the program created, in a form
// the program parses strictly. Plain C++ (the reader process links no Qt). Little-endian.
//
//   "CVXLS001"
//   'R'                                   read; then every sheet, then the cells of each
//     u16 sheets
//     sheets x { u16 name bytes, name (UTF-8), u32 rows, u16 columns }
//     sheets x { 'B' u16 sheet, cells in row order then column order, 'E' u32 cells of the sheet }
//     'Z' u32 shared texts, u64 cells
//   or 'F' i32 code                       the reader refused the workbook: kRecordFault
//   "CVXLSFIN"
//
// A cell is u32 row, u16 column after its tag, then: 'i' i32; 'n' f64; 't' u32 bytes, UTF-8 (a text
// of its own); 's' u32 shared text, defined before by 'T' u32 bytes, UTF-8 (the shared texts are
// numbered from 0 in the order they are defined); 'd' date, 'm' date and time, 'h' time of day or
// duration: u8 bytes, ASCII ("2024-03-15", "2024-03-15 10:30:00", "10:30:00", "-60:30:00");
// 'b' boolean: u8 0 or 1; 'e' error: u8, its code in the workbook, any byte (errorText in
// BiffRecords.h);
// 'f' a formula whose workbook keeps no result for it (nothing follows).
// A sheet's rows and columns reach to its last cell that holds a value.

#include <cstdint>

namespace corvina::sources::xlsreply {

inline constexpr char kStart[8] = {'C', 'V', 'X', 'L', 'S', '0', '0', '1'};
inline constexpr char kEnd[8] = {'C', 'V', 'X', 'L', 'S', 'F', 'I', 'N'};

enum Tag : unsigned char {
    kRead = 'R',
    kRefused = 'F',
    kSheetCells = 'B',
    kSheetEnd = 'E',
    kFinish = 'Z',
    kInteger = 'i',
    kNumber = 'n',
    kText = 't',
    kShared = 's',
    kSharedText = 'T',
    kDate = 'd',
    kDateTime = 'm',
    kTime = 'h',
    kBoolean = 'b',
    kError = 'e',
    kFormulaWithoutValue = 'f',
};

// The reader's exit status.
enum Exit : int {
    kExitRead = 0,
    kExitUsage = 2,
    kExitRefused = 3,        // the reader refused the workbook (the answer holds its code)
    kExitOutOfMemory = 4,    // past its memory limit
    kExitAnswerTooLarge = 5, // the answer grew past its limit
    kExitCannotWrite = 6,    // the answer file could not be written
};

// The code of a refusal: a record of the workbook is one the reader cannot read (a record cut
// short, a text that leaves its records, a code page it cannot convert).
inline constexpr int kRecordFault = 1;

// Its arguments: the workbook stream (as the program took it out of the file), the answer file,
// the memory it may take and the bytes it may write.
inline constexpr int kArguments = 5;

} // namespace corvina::sources::xlsreply
