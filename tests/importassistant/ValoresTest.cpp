/*
 * Feeds tables of texts and amounts to the assistant's conversion functions and compares the
 * result with the expected figure or text. The price tests cover the same reading from two sides:
 * the strict one tells a price from a text that is none, the lenient one answers 0 for the latter.
 * The rest checks the arithmetic done on a price once read, cascaded discounts and rounding up to
 * a step, and the cleaning of supplier account lists and supplier codes before they are compared
 * or put into SQL.
 */
#include "importassistant/ContextoProveedor.h"
#include "importassistant/ModAsistenteFactura.h"
#include "importassistant/ValorPrecio.h"

#include "platform/koranet/Regional.h"
#include "support/PrintTo.h"
#include "support/TextosNumero.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvina::test {
namespace {

using namespace importassistant;

TEST(ValoresAsistente, PriceTextsAreReadWhicheverSeparatorIsDecimal)
{
    struct Caso {
        const char* texto;
        const char* esperado;
    };
    const Caso casos[] = {{"(1.234,56)", "-1234.56"},
                          {"1.234", "1.234"},
                          {"12abc", "0"},
                          {"1,234.56", "1234.56"},
                          {"1.234,56", "1234.56"},
                          {"1.234.567,89", "1234567.89"},
                          {"1.234.567", "1234567"},
                          {"-1.234,50", "-1234.5"},
                          {"(5)", "-5"},
                          {"1 234,5", "1234.5"},
                          {"$ 12", "12"},
                          {"2.50%", "2.5"},
                          {"1,5", "1.5"},
                          {"-", "0"},
                          {"", "0"},
                          {"   ", "0"},
                          {"12\u00a0345,5", "12345.5"}};
    // The regional separator must not change the reading.
    for (const QLocale& regional :
         {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::English)}) {
        // A new guard is made on each turn of the outer loop, so the whole table runs once under
        // each regional setting.
        Regional::ScopedLocale fijo{regional};
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.texto);
            EXPECT_EQ(ValorPrecio(QString::fromUtf8(c.texto)).toString(), QLatin1String(c.esperado));
        }
    }
}

// The assistant's prices and the document reader's figures follow the program's one reading:
// a text with misplaced separators is no price, never 152024 for "1.5.2024". Blanks separate
// groups of three as "." and "," do.
TEST(ValoresAsistente, PricesAndFiguresTakeGroupSeparatorsOnlyBetweenGroupsOfThree)
{
    // A null valor marks a text that must be refused. "0" could not stand for that, because zero
    // is also a price that can be read.
    struct Caso {
        const char* texto;
        const char* valor;
    };
    std::vector<Caso> casos{{"1 234,5", "1234.5"},
                            {"$ 1 234 567", "1234567"},
                            {"12 3", nullptr},
                            {"1 2345,5", nullptr},
                            {"1 234.567.890", nullptr},
                            // Thin and narrow no-break spaces separate groups as a blank does.
                            {"1\u2009234,50", "1234.5"},
                            {"1\u202f234,50", "1234.5"},
                            {"1\u2009234\u2009567", "1234567"},
                            {"12\u20093", nullptr},
                            // "$" and "%" only as the first or last sign of the text.
                            {"$ 1.234,50", "1234.5"},
                            {"10%", "10"},
                            {"12$34", nullptr},
                            {"1%5", nullptr},
                            {"$1$2$3", nullptr},
                            {"$", nullptr},
                            {"%%5", nullptr}};
    // The shared table is appended to the local cases, so a text added there is checked against
    // both readers here too.
    for (const TextoNumero& c : kTextosNumero)
        casos.push_back({c.texto, c.valor});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const LecturaPrecio leido = LeerPrecio(QString::fromUtf8(c.texto));
        if (c.valor) {
            EXPECT_EQ(leido.estado, EstadoPrecio::Leido);
            EXPECT_EQ(leido.valor.toString(), QLatin1String(c.valor));
            EXPECT_DOUBLE_EQ(ValorNumerico(QString::fromUtf8(c.texto)),
                             QString::fromLatin1(c.valor).toDouble());
        } else {
            // The two readers report a refusal differently: LeerPrecio by its state, ValorNumerico
            // by plain 0. A caller of ValorNumerico therefore cannot tell a bad text from a real
            // zero.
            EXPECT_EQ(leido.estado, EstadoPrecio::NoEsImporte);
            EXPECT_EQ(ValorNumerico(QString::fromUtf8(c.texto)), 0);
        }
    }
}

// Unlike ValorPrecio, which gives 0 for "12abc", this reading accepts trailing words: "10.5 kg"
// gives 10.5. A text that starts with no number gives 0.
TEST(ValoresAsistente, NumericValueTakesTheLeadingNumber)
{
    struct Caso {
        const char* texto;
        double esperado;
    };
    const Caso casos[] = {{"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"12,5", 12.5}, {"$1 500", 1500},
                          {"15%", 15},           {"sin numero", 0},     {"", 0},        {"-120", -120},
                          {"10.5 kg", 10.5}};
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(ValorNumerico(QString::fromUtf8(c.texto)), c.esperado) << c.texto;
    EXPECT_EQ(ExtraerDigitos(QStringLiteral("ABC-123")), QStringLiteral("123"));
}

TEST(ValoresAsistente, DiscountsCascadeInOrder)
{
    // Each discount applies to what the one before left: 100 less 10 % is 90, and 90 less 5 % is
    // 85.5, not the 85 of a joint 15 %. The tolerance absorbs the error of binary fractions.
    EXPECT_NEAR(AplicarDescuentos(100, 10, 5, 0), 85.5, 1e-9);
    EXPECT_NEAR(AplicarDescuentos(100, 10, 5, 2), 100 * 0.9 * 0.95 * 0.98, 1e-9);
    // A negative discount is ignored like a zero one, so -5 does not raise the price to 105.
    EXPECT_DOUBLE_EQ(AplicarDescuentos(100, 0, -5, 0), 100);
}

TEST(ValoresAsistente, PriceIsRoundedUpToTheStep)
{
    // 103.2 is 20.64 steps of 5, so it goes up to 21 steps, 105. A step of 0 leaves the price as
    // it is, and 15 with step 0.1 must stay 15 although 0.1 has no exact binary form.
    struct Caso {
        const char* precio;
        double paso;
        const char* esperado;
    };
    // 10.375 with step 0.375 is no multiple (27.67 steps): it goes up like any other price.
    const Caso casos[] = {{"103.2", 5, "105"},     {"105", 5, "105"},         {"7.3", 0.5, "7.5"},
                          {"10.2", 0.375, "10.5"}, {"10.375", 0.375, "10.5"}, {"10.5", 0.375, "10.5"},
                          {"12.34", 0, "12.34"},   {"15", 0.1, "15"}};
    for (const Caso& c : casos)
        EXPECT_EQ(RedondearPrecio(*Money::parse(QLatin1String(c.precio)), c.paso).toString(),
                  QLatin1String(c.esperado))
            << c.precio << " / " << c.paso;
}

TEST(ContextoProveedor, AssociatedAccountsAreNormalised)
{
    // Blanks are trimmed, the empty entry is dropped, 100 goes because it is the supplier itself,
    // and the second 200 is a duplicate. What remains keeps its order.
    EXPECT_EQ(NormalizarAsociados(QStringLiteral(" 200 ,,100,200, 300"), QStringLiteral("100")),
              QStringLiteral("200,300"));
    EXPECT_EQ(NormalizarAsociados(QStringLiteral("100"), QStringLiteral("100")), QString());
    // Duplicates are compared without regard to case, and the first spelling stays.
    EXPECT_EQ(NormalizarAsociados(QStringLiteral("abc,ABC"), QStringLiteral("1")), QStringLiteral("abc"));
    EXPECT_EQ(TextoProveedoresAsociados(QStringLiteral("200,300")),
              QStringLiteral(" - Comparte codigos con: 200,300"));
    EXPECT_EQ(TextoProveedoresAsociados(QString()), QString());
    EXPECT_EQ(ListaCuentasProveedor(QString(), QString()), QString());
    // The result is a list of quoted SQL literals, which is why the quote inside O'Hara has to
    // come out doubled.
    EXPECT_EQ(ListaCuentasProveedor(QStringLiteral("100"), QStringLiteral("200")),
              QStringLiteral("'100','200'"));
    EXPECT_EQ(ListaCuentasProveedor(QStringLiteral("O'Hara"), QString()), QStringLiteral("'O''Hara'"));
    // Blanks, hyphens, slashes, dots and backslashes are dropped and letters go to upper case, so
    // differently written codes compare equal. The underscore is part of the code and stays.
    EXPECT_EQ(NormalizarCodigoProv(QStringLiteral(" ab-12 / 3.4\\x ")), QStringLiteral("AB1234X"));
    EXPECT_EQ(NormalizarCodigoProv(QStringLiteral("a_b")), QStringLiteral("A_B"));
}

} // namespace
} // namespace corvina::test
