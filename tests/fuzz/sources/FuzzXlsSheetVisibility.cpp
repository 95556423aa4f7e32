// libFuzzer target: the compound-file reader and the checks of an .xls workbook's records, on
// their own (fuzz_xls_reader takes the workbook through the source database and the reader
// process; fuzz_xls_decoder takes a workbook stream through the check and the decoder).
#include "platform/sources/CompoundFile.h"
#include "platform/sources/XlsDeclarations.h"

#include <cstddef>
#include <cstdint>

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const WorkbookDeclarations declared = readWorkbookDeclarations(data, static_cast<std::int64_t>(size));
    // A workbook read has an area for each of its sheets.
    if (declared.damage.isEmpty() && !declared.password && declared.areas.size() != declared.sheets.size())
        __builtin_trap();
    CompoundFile file;
    if (file.open(data, static_cast<std::int64_t>(size))) {
        CompoundFile::Stream stream;
        QString damage;
        if (file.readWorkbookStream(file.workbookEntry(), &stream, &damage)) {
            for (std::int64_t at = 0; at < stream.bytes.size(); at += 97) {
                const std::int64_t offset = stream.fileOffset(at);
                if (offset < 0 || offset >= static_cast<std::int64_t>(size) ||
                    data[offset] != static_cast<unsigned char>(stream.bytes.at(qsizetype(at))))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
