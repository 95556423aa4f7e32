/*
 * Checks the digit widths and end positions of the six account levels as computed from settings
 * rows, and the text form of a voucher number. The level functions leave their results in globals,
 * which the test reads after each reload.
 */
#include "masterdata/BaseMaestros.h"

#include "masterdata/NivelesCuentas.h"

namespace corvina::test {
namespace {

class NivelesCuentasTest : public BaseMaestros {};

TEST_F(NivelesCuentasTest, LevelWidthsAndTheirEndPositions)
{
    struct Caso {
        const char* nombre;
        QStringList valores; // levels 1..6; null: no setting
        std::array<int, 6> digitos;
        int total;
        std::array<int, 6> posiciones;
    };
    // A position is the previous rounded position plus the unrounded width, rounded half to even:
    // 2.5 gives 2, then 2 + 2.5 = 4.5 gives 4. After 3, 3 + 2.5 = 5.5 gives 6, while the total
    // adds the rounded widths, 3 + 2 = 5.
    const std::vector<Caso> casos{
        {"no settings", {}, {0, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0}},
        {"whole widths", {"2", "2", "2", "2", "3", "0"}, {2, 2, 2, 2, 3, 0}, 11, {2, 4, 6, 8, 11, 11}},
        {"number followed by text", {"3 digitos", "x"}, {3, 0, 0, 0, 0, 0}, 3, {3, 3, 3, 3, 3, 3}},
        {"halves to even, positions rounded after adding",
         {"2.5", "2.5"},
         {2, 2, 0, 0, 0, 0},
         4,
         {2, 4, 4, 4, 4, 4}},
        {"a half after an odd position", {"3", "2.5"}, {3, 2, 0, 0, 0, 0}, 5, {3, 6, 6, 6, 6, 6}},
    };
    const char* claves[] = {"DIGITOS_CAPITULO", "DIGITOS_SUBCAPITULO", "DIGITOS_RUBRO",
                            "DIGITOS_SUBRUBRO", "DIGITOS_CUENTA",      "DIGITOS_SUBCUENTA"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        for (int i = 0; i < c.valores.size(); ++i)
            fila(QString::fromLatin1(claves[i]), c.valores.at(i));
        // The globals still hold the previous case's values, so both loads are repeated after the
        // settings change.
        CargarDigitosNiveles();
        CargarPosicionesNiveles();
        for (int nivel = 1; nivel <= 6; ++nivel) {
            // The globals are indexed from 1, the expected arrays from 0.
            EXPECT_EQ(DigitosNivel[nivel], c.digitos[nivel - 1]) << "level " << nivel;
            EXPECT_EQ(PosicionNivel[nivel], c.posiciones[nivel - 1]) << "level " << nivel;
        }
        EXPECT_EQ(DigitosTotal, c.total);
        EXPECT_EQ(PosicionTotal, c.posiciones[5]);
    }
}

TEST_F(NivelesCuentasTest, VoucherNumberText)
{
    // The first part is padded to four digits and the number to eight. A longer first part is kept
    // whole, and empty or non-numeric text counts as zero.
    EXPECT_EQ(FormatoNroComprobante(QStringLiteral("1"), QStringLiteral("123"), QStringLiteral("A")),
              QStringLiteral("0001-00000123A"));
    EXPECT_EQ(FormatoNroComprobante(QStringLiteral("12345"), QStringLiteral("1"), QStringLiteral("B")),
              QStringLiteral("12345-00000001B"));
    EXPECT_EQ(FormatoNroComprobante(QString(), QStringLiteral("x"), QStringLiteral("C")),
              QStringLiteral("0000-00000000C"));
}

} // namespace
} // namespace corvina::test
