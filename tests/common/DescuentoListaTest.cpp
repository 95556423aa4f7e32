/*
 * Runs a shared table of number texts through the list-discount reader and its refusal message,
 * each text once bare and once with "%" added. The table's own value for the text picks the
 * expected outcome: no number, 100 or more, or a discount.
 */
#include "common/DescuentoLista.h"

#include "support/TextosNumero.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

// The discount the list editor, the run and the price-import assistant read: a number below 100,
// with an optional "%"; anything else is refused with a message that says why.
TEST(DescuentoLista, OnlyANumberBelowAHundredIsADiscountAndTheMessageSaysWhy)
{
    for (const TextoNumero& c : kTextosNumero) {
        for (const QString& sufijo : {QString(), QStringLiteral("%")}) {
            const QString texto = QString::fromUtf8(c.texto) + sufijo;
            SCOPED_TRACE(texto.toStdString());
            const std::optional<Money> leido = LeerDescuentoLista(texto);
            const QString mensaje = MensajeDescuentoInvalido(QStringLiteral("Lista Sur"), texto);
            // A null valor marks a text that is no number. The value comes from the table and not
            // from texto, so the added "%" must leave the reading unchanged.
            const std::optional<Money> valor =
                c.valor ? Money::parse(QString::fromLatin1(c.valor)) : std::optional<Money>();
            if (!valor) {
                EXPECT_FALSE(leido);
                EXPECT_TRUE(mensaje.startsWith(QStringLiteral("El descuento de la lista 'Lista Sur' no es un "
                                                              "numero: '") +
                                               texto + QStringLiteral("'.")))
                    << mensaje.toStdString();
            } else if (*valor >= Money::fromInt(100)) {
                EXPECT_FALSE(leido);
                EXPECT_TRUE(mensaje.contains(QStringLiteral("el descuento debe ser menor que 100")))
                    << mensaje.toStdString();
                EXPECT_TRUE(mensaje.contains(texto)) << mensaje.toStdString();
            } else {
                EXPECT_EQ(leido, valor);
            }
        }
    }
    // An empty text is accepted and gives a default Money, unlike the empty optional of a refused
    // text.
    EXPECT_EQ(LeerDescuentoLista(QString()), Money());
    // The comma is read as the decimal mark; 99,9999 still passes, while 100 itself is refused.
    EXPECT_EQ(LeerDescuentoLista(QStringLiteral("99,9999")), Money::parse(QStringLiteral("99.9999")));
    EXPECT_FALSE(LeerDescuentoLista(QStringLiteral("100")));
    EXPECT_FALSE(LeerDescuentoLista(QStringLiteral("100 %")));
    // The limit holds only upwards: even below -100 the number is kept as written.
    EXPECT_EQ(LeerDescuentoLista(QStringLiteral("-150")), Money::fromInt(-150))
        << "a negative discount stays";
}

} // namespace
} // namespace corvina::test
