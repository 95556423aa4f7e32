#pragma once

#include "common/ConfiguracionFixture.h"
#include "platform/koranet/Money.h"
#include "platform/koranet/ValueFormats.h"

namespace corvina::test {

// An amount written as the tables of expected totals write it ("1069.50").
inline Money m(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

// The family database with what every document total reads: amounts to two decimals, VAT at
// 21 and its surcharge at 10.5.
class BaseTotalesTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        FijarCantidadDecimales(QStringLiteral("2"));
        fila(QStringLiteral("PIVA"), QStringLiteral("21"));
        fila(QStringLiteral("PIVARec"), QStringLiteral("10.5"));
    }
};

} // namespace corvina::test
