// libFuzzer target: a formula as an .xlsx workbook writes it, through the reading of what it can
// give. Any text gives an answer, in time and within its depth; the answer never says Shared, a
// text of a formula's tokens gives the same answer twice, and the kinds it gives agree with
// whether it may give the empty text.
#include "platform/sources/reader_process/FormulaTokens.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

using namespace corvina::sources::xlsdecoder;

namespace {

void check(const FormulaReading& reading)
{
    if (reading.kinds & ~unsigned(kGivesAnything))
        __builtin_trap();
    if (reading.gives == FormulaGives::NoEmptyText && (reading.kinds & kGivesEmptyText))
        __builtin_trap();
    if (reading.gives == FormulaGives::MaybeEmptyText && !(reading.kinds & kGivesEmptyText))
        __builtin_trap();
    if ((reading.gives == FormulaGives::Unknown || reading.gives == FormulaGives::Shared) &&
        reading.kinds != kGivesAnything)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const FormulaGives gives = formulaTextGives(text, size);
    if (gives == FormulaGives::Shared || formulaTextGives(text, size) != gives)
        __builtin_trap();
    const FormulaReading reading = readFormulaText(text, size);
    if (reading.gives != gives)
        __builtin_trap();
    check(reading);
    // The same bytes as the tokens of a BIFF8 and a BIFF5 formula.
    for (const bool biff8 : {true, false}) {
        const FormulaReading tokens = readFormula(data, size, biff8);
        if (tokens.gives != formulaGives(data, size, biff8))
            __builtin_trap();
        check(tokens);
    }
    return 0;
}
