#pragma once
// The decoder of the reader process: every cell of a BIFF5 or BIFF8 workbook stream as Excel
// shows it, written as the reader's answer (platform/sources/XlsReplyFormat.h). Plain C++: it
// runs in the reader process, under that process's limits, on the stream the program checked.

#include <cstddef>
#include <cstdint>

namespace corvina::sources::xlsdecoder {

// Where the answer goes.
class AnswerOutput {
public:
    virtual ~AnswerOutput() = default;
    virtual void write(const void* data, std::size_t size) = 0;
};

// Writes the whole answer for the stream, from its start to its end: the workbook read, or its
// refusal (a record the decoder cannot read); false after a refusal.
bool decodeWorkbook(const unsigned char* stream, std::size_t size, AnswerOutput& out);

// The text shown for a value shown as a date (yyyy-mm-dd), a date and time (yyyy-mm-dd hh:mm:ss),
// a time of day (hh:mm:ss) or a duration ([-]h:mm:ss), the last two with the decimals of a second
// their format shows; empty when the value is no date Excel has (before its first day or after
// 9999-12-31). Seconds are cut to what the format shows, as LibreOffice shows them (a date and
// time that would round up to midnight shows the next day). `kind` is one of biff::FormatKind.
// Dates come with the tag the answer gives them.
struct DateText {
    char tag = 0; // 0: no date; else xlsreply's kDate, kDateTime, kTime or kText (a day Excel has
                  // and the calendar has not: 1900-02-29)
    char text[40] = {};
    std::size_t size = 0;
};
DateText dateText(double value, int kind, bool date1904, int secondDecimals = 0);

} // namespace corvina::sources::xlsdecoder
