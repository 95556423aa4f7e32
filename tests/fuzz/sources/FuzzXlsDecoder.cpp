// libFuzzer target: a workbook stream through the program's check and the reader process's
// decoder, in one process. Whatever the decoder writes is an answer the program parses; a stream
// the check takes is one the decoder reads, within the areas the check found.
#include "platform/sources/XlsDeclarations.h"
#include "platform/sources/XlsReply.h"
#include "platform/sources/reader_process/XlsDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace corvina::sources;

namespace {

class Collected : public xlsdecoder::AnswerOutput {
public:
    void write(const void* data, std::size_t size) override
    {
        bytes.append(static_cast<const char*>(data), size);
    }
    std::string bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Collected answer;
    const bool read = xlsdecoder::decodeWorkbook(data, size, answer);
    XlsReply reply;
    QString fault;
    if (!reply.parse(QByteArrayView(answer.bytes.data(), static_cast<qsizetype>(answer.bytes.size())),
                     std::int64_t(1) << 30, &fault) ||
        reply.refused() == read)
        __builtin_trap();
    for (int i = 0; i < static_cast<int>(reply.sheets().size()); ++i)
        reply.readSheet(i, [](int, const std::vector<QVariant>&) { return true; });
    // The stream as the program hands it over (decrypted when it opens with the format's own
    // password): once checked, always decoded, within the check's areas.
    const WorkbookDeclarations declared = checkWorkbookStream(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!declared.damage.isEmpty() || declared.password)
        return 0;
    Collected checked;
    const auto* stream = reinterpret_cast<const unsigned char*>(declared.stream.constData());
    if (!xlsdecoder::decodeWorkbook(stream, static_cast<std::size_t>(declared.stream.size()), checked) ||
        !reply.parse(QByteArrayView(checked.bytes.data(), static_cast<qsizetype>(checked.bytes.size())),
                     std::int64_t(1) << 30, &fault) ||
        reply.sheets().size() != declared.areas.size())
        __builtin_trap();
    for (std::size_t i = 0; i < declared.areas.size(); ++i) {
        if (reply.sheets()[i].rows > declared.areas[i].rows ||
            reply.sheets()[i].columns > declared.areas[i].columns)
            __builtin_trap();
    }
    return 0;
}
