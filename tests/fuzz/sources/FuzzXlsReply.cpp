// libFuzzer target: the answer of the .xls reader process, parsed as the program parses it
// (the reader process is trusted no more than the file it read).
#include "platform/sources/XlsReply.h"

#include <cstddef>
#include <cstdint>

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XlsReply reply;
    QString fault;
    if (!reply.parse(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                     64 * 1024, &fault))
        return 0;
    for (int i = 0; i < static_cast<int>(reply.sheets().size()); ++i)
        reply.readSheet(i, [](int, const std::vector<QVariant>&) { return true; });
    return 0;
}
