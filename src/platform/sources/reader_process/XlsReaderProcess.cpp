// corvina-xls-reader: decodes an .xls workbook's stream in a process of its own, under the memory
// and answer-size limits the program gives it, and writes every cell into the answer file the
// program created (platform/sources/XlsReplyFormat.h). The program itself only checks the
// workbook's records: a crafted workbook that makes the decoder misbehave or take all the
// memory there is ends this process only.
//
//   corvina-xls-reader STREAM ANSWER MEMORY_BYTES ANSWER_BYTES

#include "platform/sources/XlsReplyFormat.h"
#include "platform/sources/reader_process/XlsDecoder.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
class Answer : public corvina::sources::xlsdecoder::AnswerOutput {
public:
    explicit Answer(int fd) : m_fd(fd) { m_buffer.reserve(kBufferBytes); }

    void write(const void* data, std::size_t size) override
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
    void flush()
    {
        writeAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kBufferBytes = 1 << 20;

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

// The whole stream; false when it cannot be read.
bool readStream(const char* path, std::vector<unsigned char>* bytes)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && info.st_size >= 0;
    if (ok)
        bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok && done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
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

    std::vector<unsigned char> stream;
    if (!readStream(argv[1], &stream))
        return kExitUsage;
    const bool read = corvina::sources::xlsdecoder::decodeWorkbook(stream.data(), stream.size(), answer);
    answer.flush();
    if (!read)
        return kExitRefused;
    if (::close(fd) != 0)
        return kExitCannotWrite;
    // (The workbook's memory goes with the process.)
    return kExitRead;
}
