// The SQL Server translator on any text: a translation or a refusal, never a crash, a hang or
// undefined behaviour.

#include "fuzz/platform/FuzzInput.h"
#include "platform/ado/SqlTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ado::Translation t = ado::translateSqlServerToSqlite(corvina::fuzz::text(data, size));
    if (t.ok != t.error.isEmpty())
        __builtin_trap(); // a refusal names its reason; a translation has none
    return 0;
}
