// libFuzzer target: the compound-file reader and the sheet records of an .xls, on their own (the
// workbook's cells go through libfreexl in fuzz_xls_reader).
#include "platform/sources/CompoundFile.h"

#include <cstddef>
#include <cstdint>

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readSheetVisibility(data, static_cast<std::int64_t>(size));
    CompoundFile file;
    if (file.open(data, static_cast<std::int64_t>(size))) {
        const int entry = file.findStream({QStringLiteral("Workbook"), QStringLiteral("Book")});
        file.readStream(entry, 1 << 20);
    }
    return 0;
}
