/*
 * Checks which document types count as CUIT and whether the last digit of a CUIT number is right.
 * Types are looked up in TA_TIPODOCUMENTO, so a test adds its rows through tipo before asking, and
 * only numbers of a CUIT type are then checked.
 */
#include "masterdata/BaseMaestros.h"

#include "masterdata/DocumentoCuit.h"

namespace corvina::test {
namespace {

class DocumentoCuitTest : public BaseMaestros {
protected:
    void tipo(const QString& codigo, const QString& descripcion)
    {
        base.exec(QStringLiteral("INSERT INTO TA_TIPODOCUMENTO (CODIGO, DESCRIPCION) VALUES (%1, %2)")
                      .arg(texto(codigo), texto(descripcion)));
    }
};

TEST_F(DocumentoCuitTest, DocumentTypesAreKnownByTheWrittenFormOfTheirDescription)
{
    EXPECT_EQ(CodigoTipoDocCuit(), QString());
    // Case, dots and outer blanks do not matter in a description, but a hyphen or slash does, so
    // 97 and 98 are not CUIT types. CUIL counts as one too. Of the two CUIT rows CodigoTipoDocCuit
    // returns 80, trimmed.
    tipo(QStringLiteral("  80"), QStringLiteral("c.u.i.t."));
    tipo(QStringLiteral("  81"), QStringLiteral("CUIT"));
    tipo(QStringLiteral("  86"), QStringLiteral(" cuil "));
    tipo(QStringLiteral("  96"), QStringLiteral("DNI"));
    tipo(QStringLiteral("  97"), QStringLiteral("CUIT-"));
    tipo(QStringLiteral("  98"), QStringLiteral("CUIT/CUIL"));
    EXPECT_EQ(CodigoTipoDocCuit(), QStringLiteral("80"));

    const std::vector<std::pair<QString, bool>> casos{
        {QStringLiteral("80"), true},
        {QStringLiteral(" 86 "), true},
        {QStringLiteral("96"), false},
        {QStringLiteral("97"), false},
        {QStringLiteral("98"), false},
        {QStringLiteral("55"), false},
        {QStringLiteral("x' OR '1'='1"), false},
    };
    for (const auto& [codigo, esCuit] : casos)
        EXPECT_EQ(EsTipoDocCuit(codigo), esCuit) << codigo.toStdString();
}

TEST_F(DocumentoCuitTest, CheckDigitOfCuitNumbers)
{
    tipo(QStringLiteral("  80"), QStringLiteral("CUIT"));
    tipo(QStringLiteral("  96"), QStringLiteral("DNI"));
    // The first ten digits are weighted 5, 4, 3, 2, 7, 6, 5, 4, 3, 2. For 20-12345678 the sum is
    // 148, which leaves 5 when divided by 11, and 11 - 5 gives the check digit 6. For 20-12345676
    // the sum is 144 and the value 10. The length limit of 13 applies to the trimmed text,
    // separators included.
    const std::vector<std::pair<QString, bool>> casos{
        {QStringLiteral("20-12345678-6"), true},   {QStringLiteral("20123456786"), true},
        {QStringLiteral("20.12345678.6"), true},   {QStringLiteral("20/12345678/6"), true},
        {QStringLiteral(" 20 12345678 6 "), true}, {QStringLiteral("20-12345678-5"), false},
        {QStringLiteral("23-00000000-0"), true}, // check value 11 asks for 0
        {QStringLiteral("20-12345670-0"), true},   {QStringLiteral("2012345678"), false}, // ten digits
        {QStringLiteral("20123456786123"), false}, // fourteen characters
        {QStringLiteral("201234567861"), true},    // a twelfth digit weighs 0
        {QStringLiteral("20123456786A"), true},    // a letter is skipped but counts in the length
        {QStringLiteral("2012345678612"), true},   {QString(), false},
    };
    for (const auto& [numero, valido] : casos)
        EXPECT_EQ(ValidarCuit(numero, QStringLiteral("80")), valido) << numero.toStdString();
    // A body whose check value is 10 is met by no digit.
    for (int d = 0; d <= 9; ++d)
        EXPECT_FALSE(ValidarCuit(QStringLiteral("20-12345676-%1").arg(d), QStringLiteral("80"))) << d;
    // Numbers of another type are not checked, so even an empty one or plain letters pass.
    EXPECT_TRUE(ValidarCuit(QString(), QStringLiteral("96")));
    EXPECT_TRUE(ValidarCuit(QStringLiteral("abc"), QStringLiteral("96")));
}

} // namespace
} // namespace corvina::test
