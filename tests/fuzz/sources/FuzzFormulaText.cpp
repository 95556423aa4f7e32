// libFuzzer target: a formula as an .xlsx workbook writes it, through the reading of what it can
// give. Any text gives an answer, in time and within its depth; the answer never says Shared, and a
// text of a formula's tokens gives the same answer twice.
#include "platform/sources/reader_process/FormulaTokens.h"

#include <cstddef>
#include <cstdint>

using namespace corvina::sources::xlsdecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const FormulaGives gives = formulaTextGives(text, size);
    if (gives == FormulaGives::Shared || formulaTextGives(text, size) != gives)
        __builtin_trap();
    // The same bytes as the tokens of a BIFF8 and a BIFF5 formula.
    formulaGives(data, size, true);
    formulaGives(data, size, false);
    return 0;
}
