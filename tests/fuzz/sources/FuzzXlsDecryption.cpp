// decryptWorkbookStream on any bytes taken for a workbook stream (the reader process hands it
// whatever a file holds). Nothing may be read or written outside the stream, and a stream that is
// not decrypted must come back exactly as it went in. Seeds: corpus/xls_decryption, the workbook
// streams of the encrypted test workbooks.
#include "platform/sources/XlsDecryption.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> stream(data, data + size);
    const auto protection = corvina::sources::decryptWorkbookStream(stream);
    if (protection != corvina::sources::WorkbookProtection::DefaultPassword &&
        !std::equal(stream.begin(), stream.end(), data))
        std::abort();
    return 0;
}
