// Number and text conversions: the input is read as amounts, numbers, codes, SQL literals and as
// the decimals setting that formats amounts.

#include "FuzzInput.h"
#include "platform/koranet/DecimalText.h"
#include "platform/koranet/Formato.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Money.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    const QString text = fuzz::text(data, size);
    Val(text);
    const Money amount = TextoAMoneda(text);
    Money::parse(text);
    detail::parseInvariant(text);
    if (const auto d = detail::parseFlexible(text)) {
        detail::toScaled(*d, 4);
        detail::toDouble(*d);
    }
    FmtCodigo(text, 25);
    SQLValue(amount, QStringLiteral("N"));
    try {
        FmtMoneda(text, 2, true, 20);
        FijarCantidadDecimales(text);
        FmtMoneda(amount, ModoDecimales::Configurado, true);
    } catch (const NumberedError&) {
        // refused settings are reported, as the program does
    }
    FijarCantidadDecimales(QStringLiteral("2"));
    return 0;
}
