/*
 * Checks how a scale label's barcode is cut into article code, sign, quantity and price, and how
 * the quantity is then adjusted to the article's unit. The layout, its decimals and the kilogram
 * unit are globals, so a test sets what it needs and the fixture empties them afterwards.
 * PrepararCodigoBalanza reports through reference arguments, which are filled beforehand with
 * recognisable values; AjustarCantidadBalanza is tested apart, on quantities set by the test.
 */
#include "masterdata/CodigoBalanza.h"

#include "common/CfgMasUsadas.h"
#include "platform/koranet/NumberedError.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

class CodigoBalanzaTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        gFormatoCodigoBalanza.clear();
        gDecimalesCodigoBalanza.clear();
        gUnidadKG.clear();
    }
};

struct Etiqueta {
    const char* plantilla;
    const char* decimales;
    const char* codigo;
    const char* codigoFinal;
    double cantidad; // Cantidad starts at 9 to show what a layout leaves alone
    double precio;   // Precio starts at 5
    // Expected flag after the call. The input flag is true in each case, so a false here was set
    // by the call.
    bool decodificar;
    int signo;
};

TEST_F(CodigoBalanzaTest, LabelLayoutsCutTheCodeAndReadTheAmount)
{
    // Take 2CCCCCTTTTTT0 with 2 decimals and 2123451234560: the C places give 12345 and the T
    // places 123456, which two decimals turn into the price 1234.56, with quantity 1. P places
    // count thousandths, so 001250 gives 1.25; Q places count pieces, so 00003 gives 3. A leading
    // minus is removed and makes the amounts negative.
    const std::vector<Etiqueta> casos{
        // No layout: only the shape test and the sign.
        {"", "", "-2123451234560", "2123451234560", 9, 5, true, -1},
        {"", "", "7791234567890", "7791234567890", 9, 5, false, 1},
        {"", "", "12.345", "12.345", 9, 5, false, 1},
        {"", "", "ABCDEFGHIJKL", "ABCDEFGHIJKL", 9, 5, true, 1},
        {"", "", "12345", "12345", 9, 5, false, 1},
        // Priced labels.
        {"2CCCCCTTTTTT0", "2", "2123451234560", "12345", 1, 1234.56, true, 1},
        {"2CCCCCTTTTTT0", "2", "-2123451234560", "12345", -1, -1234.56, true, -1},
        {"2cccccTTTTTT0", "", "123451234560", "12345", 1, 123456, true, 1},
        {"CCCCCTTTTTT", "1", "123451234560", "12345", 1, 12345.6, true, 1},
        {"CCCCCCTTTTT", "2", "2123456019900", "123456", 1, 19.9, true, 1},
        {"CCCC0TTTTTT", "2", "2123401234560", "1234", 1, 5, true, 1},
        // Weighed and counted labels.
        {"0CCCCCPPPPPP", "", "0123450012507", "12345", 1.25, 5, true, 1},
        {"CCCCCCQQQQQ", "0", "-001234000030", "001234", -3, 5, true, -1},
        {"CCCCC0PPPPP", "", "2123450012507", "12345", 9, 5, true, 1},
        {"00CCCCPPPPP", "", "2001234012507", "1234", 1.25, 5, true, 1},
        {"7CCCPPPPPP", "", "7712001250000", "7712001250000", 9, 5, false, 1},
    };
    for (const Etiqueta& c : casos) {
        SCOPED_TRACE(std::string(c.plantilla) + " " + c.codigo);
        gFormatoCodigoBalanza = QString::fromLatin1(c.plantilla);
        gDecimalesCodigoBalanza = QString::fromLatin1(c.decimales);
        QString codigo = QString::fromLatin1(c.codigo);
        bool decodificar = true;
        int inicio = 0;
        int signo = 1;
        double cantidad = 9;
        Money precio = Money::fromInt(5);
        PrepararCodigoBalanza(codigo, decodificar, inicio, signo, cantidad, precio);
        EXPECT_EQ(codigo, QString::fromLatin1(c.codigoFinal));
        EXPECT_DOUBLE_EQ(cantidad, c.cantidad);
        EXPECT_EQ(precio, Money::fromDouble(c.precio));
        EXPECT_EQ(decodificar, c.decodificar);
        EXPECT_EQ(signo, c.signo);
    }
}

// One variable runs through the first calls, so their order matters: 1.25 stays for the kilogram
// article, becomes 1.25 x 1000 = 1250 for UN, and stays 1250 when the flag is false.
TEST_F(CodigoBalanzaTest, WeightBecomesGramsForArticlesNotSoldByTheKilogram)
{
    gUnidadKG = QStringLiteral("KG");
    gFormatoCodigoBalanza = QStringLiteral("0CCCCCPPPPPP");
    double cantidad = 1.25;
    // Trailing blanks in the article's unit must not stop it from matching the configured KG.
    AjustarCantidadBalanza(true, 1, QStringLiteral("KG  "), cantidad);
    EXPECT_DOUBLE_EQ(cantidad, 1.25);
    AjustarCantidadBalanza(true, 1, QStringLiteral("UN"), cantidad);
    EXPECT_DOUBLE_EQ(cantidad, 1250);
    AjustarCantidadBalanza(false, 1, QStringLiteral("UN"), cantidad);
    EXPECT_DOUBLE_EQ(cantidad, 1250);

    gFormatoCodigoBalanza = QStringLiteral("0CCCCCQQQQQ");
    // With this layout the 1250 carried over is replaced by the sign itself, -1, whereas the next
    // layout leaves 7 as it is.
    AjustarCantidadBalanza(true, -1, QString(), cantidad);
    EXPECT_DOUBLE_EQ(cantidad, -1);
    gFormatoCodigoBalanza = QStringLiteral("CCCCCCQQQQQ");
    cantidad = 7;
    AjustarCantidadBalanza(true, 1, QString(), cantidad);
    EXPECT_DOUBLE_EQ(cantidad, 7);
}

TEST_F(CodigoBalanzaTest, DecimalsBeyondFourEndTheLookupWithADivisionByZero)
{
    gFormatoCodigoBalanza = QStringLiteral("2CCCCCTTTTTT0");
    gDecimalesCodigoBalanza = QStringLiteral("5");
    QString codigo = QStringLiteral("2123451234560");
    bool decodificar = true;
    int inicio = 0;
    int signo = 1;
    double cantidad = 0;
    Money precio;
    try {
        PrepararCodigoBalanza(codigo, decodificar, inicio, signo, cantidad, precio);
        // FAIL returns from the test, so reaching this line means that the call raised nothing.
        FAIL() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::DivisionByZero);
    }
}

} // namespace
} // namespace corvina::test
