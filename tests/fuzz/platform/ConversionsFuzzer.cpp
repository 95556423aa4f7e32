// Number and text conversions: the input is read as amounts, numbers, codes, SQL literals and as
// the decimals setting that formats amounts.

#include "fuzz/platform/FuzzInput.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Money.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    const QString text = fuzz::text(data, size);
    // Each conversion may refuse its input through the program's error protocol (an overflow is
    // error 6, as the original's conversions raise it); anything else is a finding.
    auto refused = [](auto&& convert) {
        try {
            convert();
        } catch (const NumberedError&) {
        }
    };
    refused([&] { Val(text); });
    refused([&] { Money::parse(text); });
    refused([&] { ado::decimal::parseInvariant(text); });
    refused([&] {
        if (const auto d = ado::decimal::parseFlexible(text)) {
            ado::decimal::toScaled(*d, 4);
            ado::decimal::toDouble(*d);
        }
    });
    refused([&] { FmtCodigo(text, 25); });
    refused([&] { FmtMoneda(text, 2, true, 20); });
    refused([&] { SQLValue(TextoAMoneda(text), QStringLiteral("N")); });
    refused([&] {
        FijarCantidadDecimales(text);
        FmtMoneda(Money::fromInt(1234), ModoDecimales::Configurado, true);
    });
    FijarCantidadDecimales(QStringLiteral("2"));
    return 0;
}
