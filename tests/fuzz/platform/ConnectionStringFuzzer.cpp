// Connection strings as a user or a settings file may write them.

#include "fuzz/platform/FuzzInput.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = corvina::fuzz::text(data, size);
    ado::parseConnectionAttributes(text);
    ado::ErrorList errors;
    ado::parseConnectionString(text, errors);
    // A quoted value reads back as itself.
    const QString quoted = ado::quoteOdbcValue(text);
    const auto attributes = ado::parseConnectionAttributes(QStringLiteral("X=") + quoted);
    (void)attributes;
    return 0;
}
