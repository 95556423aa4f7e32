// corvina-xls-reader: reads an .xls workbook with libfreexl in a process of its own, under the
// memory and answer-size limits the program gives it, and writes every cell into the answer file
// the program created (platform/sources/XlsReplyFormat.h). The program itself never calls the
// library on a file: a damaged or crafted workbook can crash the library, make it read outside its
// buffers or take all the memory there is, and here that ends this process only.
//
//   corvina-xls-reader WORKBOOK ANSWER MEMORY_BYTES ANSWER_BYTES

#include "platform/sources/XlsReplyFormat.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define CORVINA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVINA_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using namespace corvina::sources::xlsreply;

static_assert(kExitOutOfMemory == 4, "OutOfMemory.c ends the process with this status");

// The answer, written through one buffer; a write that fails ends the process with what it means.
class Answer {
public:
    explicit Answer(int fd) : m_fd(fd) { m_buffer.reserve(kBufferBytes); }

    void bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const char*>(data);
        if (m_buffer.size() + size > kBufferBytes)
            flush();
        if (size > kBufferBytes) {
            writeAll(p, size);
            return;
        }
        m_buffer.insert(m_buffer.end(), p, p + size);
    }
    void u8(unsigned char v) { bytes(&v, 1); }
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }
    void u64(std::uint64_t v) { little(v, 8); }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        little(bits, 8);
    }
    void cell(Tag tag, unsigned int row, unsigned short column)
    {
        u8(tag);
        u32(row);
        u16(column);
    }
    void flush()
    {
        writeAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kBufferBytes = 1 << 20;

    void little(std::uint64_t v, int size)
    {
        unsigned char b[8];
        for (int i = 0; i < size; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        bytes(b, static_cast<std::size_t>(size));
    }
    void writeAll(const char* p, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, p, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(errno == EFBIG ? kExitAnswerTooLarge : kExitCannotWrite);
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    int m_fd;
    std::vector<char> m_buffer;
};

std::uint64_t argumentBytes(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    return errno == 0 && end && *end == '\0' ? v : 0;
}

void limit(int resource, std::uint64_t bytes)
{
    if (bytes == 0)
        return;
    const rlimit r{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    ::setrlimit(resource, &r);
}

void refused(Answer& answer, int code)
{
    answer.u8(kRefused);
    answer.u32(static_cast<std::uint32_t>(code));
    answer.bytes(kEnd, sizeof kEnd);
    answer.flush();
    ::_exit(kExitRefused);
}

// Every cell of every sheet, in order.
void writeCells(Answer& answer, const void* book, unsigned int sheets)
{
    // A shared text goes into the answer once, however many cells show it: the library hands
    // every cell the same string of its table.
    std::unordered_map<const char*, std::uint32_t> shared;
    std::uint64_t total = 0;
    for (unsigned int s = 0; s < sheets; ++s) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_select_active_worksheet(book, static_cast<unsigned short>(s));
        freexl_worksheet_dimensions(book, &rows, &columns);
        answer.u8(kSheetCells);
        answer.u16(static_cast<std::uint16_t>(s));
        std::uint32_t count = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(book, r, c, &value) != FREEXL_OK)
                    continue;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    answer.cell(kInteger, r, c);
                    answer.u32(static_cast<std::uint32_t>(value.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    answer.cell(kNumber, r, c);
                    answer.f64(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT: {
                    const char* text = value.value.text_value;
                    const std::size_t size = text ? std::strlen(text) : 0;
                    if (size == 0)
                        continue; // an empty text is an empty cell
                    answer.cell(kText, r, c);
                    answer.u32(static_cast<std::uint32_t>(size));
                    answer.bytes(text, size);
                    break;
                }
                case FREEXL_CELL_SST_TEXT: {
                    const char* text = value.value.text_value;
                    const std::size_t size = text ? std::strlen(text) : 0;
                    if (size == 0)
                        continue;
                    auto [it, added] = shared.try_emplace(text, static_cast<std::uint32_t>(shared.size()));
                    if (added) {
                        answer.u8(kSharedText);
                        answer.u32(static_cast<std::uint32_t>(size));
                        answer.bytes(text, size);
                    }
                    answer.cell(kShared, r, c);
                    answer.u32(it->second);
                    break;
                }
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    const char* text = value.value.text_value;
                    const std::size_t size = text ? std::strlen(text) : 0;
                    if (size == 0 || size > 255)
                        continue;
                    answer.cell(value.type == FREEXL_CELL_DATE       ? kDate
                                : value.type == FREEXL_CELL_DATETIME ? kDateTime
                                                                     : kTime,
                                r, c);
                    answer.u8(static_cast<unsigned char>(size));
                    answer.bytes(text, size);
                    break;
                }
                default:
                    continue;
                }
                ++count;
            }
        }
        answer.u8(kSheetEnd);
        answer.u32(count);
        total += count;
    }
    answer.u8(kFinish);
    answer.u32(static_cast<std::uint32_t>(shared.size()));
    answer.u64(total);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != kArguments)
        return kExitUsage;
    // No core file of a crash; the limits hold before the workbook is touched. A write past the
    // answer's limit fails (EFBIG) instead of ending the process unexplained.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#if !defined(CORVINA_ADDRESS_SANITIZER)
    // (Under the address sanitizer, which reserves terabytes of address space, the sanitizer's own
    // allocator bounds the memory.)
    limit(RLIMIT_AS, argumentBytes(argv[3]));
#endif
    limit(RLIMIT_FSIZE, argumentBytes(argv[4]));
    std::signal(SIGXFSZ, SIG_IGN);

    // The program created the answer file: it is opened, never made here.
    const int fd = ::open(argv[2], O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return kExitCannotWrite;
    Answer answer(fd);
    answer.bytes(kStart, sizeof kStart);

    const void* book = nullptr;
    const int rc = freexl_open(argv[1], &book);
    if (rc == FREEXL_INSUFFICIENT_MEMORY)
        return kExitOutOfMemory;
    if (rc != FREEXL_OK || !book)
        refused(answer, rc != FREEXL_OK ? rc : kRecordFault);
    unsigned int sheets = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets > 0xFFFF)
        refused(answer, kRecordFault);
    answer.u8(kRead);
    answer.u16(static_cast<std::uint16_t>(sheets));
    for (unsigned int s = 0; s < sheets; ++s) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(book, static_cast<unsigned short>(s), &name) != FREEXL_OK || !name)
            name = "";
        const std::size_t size = std::min<std::size_t>(std::strlen(name), 0xFFFF);
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_select_active_worksheet(book, static_cast<unsigned short>(s));
        freexl_worksheet_dimensions(book, &rows, &columns);
        answer.u16(static_cast<std::uint16_t>(size));
        answer.bytes(name, size);
        answer.u32(rows);
        answer.u16(columns);
    }
    writeCells(answer, book, sheets);
    answer.bytes(kEnd, sizeof kEnd);
    answer.flush();
    if (::close(fd) != 0)
        return kExitCannotWrite;
    // (The workbook's memory goes with the process.)
    return kExitRead;
}
