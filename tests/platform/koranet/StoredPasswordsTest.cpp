/*
 * Checks that stored passwords survive a round trip, that the key file gets owner-only
 * permissions, and that values which cannot be read give an empty text and a log line. The fixture
 * points the program-wide key file and error log at a temporary folder, so each test starts
 * without a key and the program's own files are not touched.
 */
#include "platform/koranet/KoraUtil.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvina;

namespace {

// Sets both paths before each test and clears them after it. The folder is a member, so it is
// deleted only after TearDown has released the paths.
class Claves : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        FijarArchivoClaveParaPruebas(dir.filePath(QStringLiteral("clave.key")));
        RutaLogErrores(dir.filePath(QStringLiteral("BXERR.LOG")));
    }
    void TearDown() override
    {
        FijarArchivoClaveParaPruebas(QString());
        RutaLogErrores(QString());
    }
    QString log() const
    {
        QFile f(dir.filePath(QStringLiteral("BXERR.LOG")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Claves, RoundTripUsesOnlyTheStorableAlphabet)
{
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_.:-]+$"));
    for (const QString& secret :
         {QStringLiteral("clave"), QStringLiteral("con,coma y blanco"), QStringLiteral("ñandú"),
          QString(300, QLatin1Char('x')), QStringLiteral("\"=;|'")}) {
        const QString stored = EncriptarClave(secret);
        EXPECT_TRUE(alphabet.match(stored).hasMatch()) << stored.toStdString();
        EXPECT_FALSE(stored.contains(secret));
        EXPECT_EQ(DesencriptarClave(stored), secret);
    }
    EXPECT_EQ(EncriptarClave(QString()), QString());
    EXPECT_EQ(DesencriptarClave(QString()), QString());
    // A fresh nonce each time: equal secrets do not give equal stored forms.
    EXPECT_NE(EncriptarClave(QStringLiteral("clave")), EncriptarClave(QStringLiteral("clave")));
}

TEST_F(Claves, KeyFileIsUserOnly)
{
    // The folder starts empty, so this call is what brings the key file into being.
    EncriptarClave(QStringLiteral("x"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("clave.key"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Claves, TamperedForeignOrOldValuesGiveEmptyAndALogLine)
{
    const QString stored = EncriptarClave(QStringLiteral("secreto"));
    QString tampered = stored;
    const int last = tampered.size() - 5;
    // Swaps one character near the end for another that is certain to differ yet still belongs to
    // the stored alphabet, so the refusal cannot come from a bad character.
    tampered[last] = tampered[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(DesencriptarClave(tampered), QString());
    EXPECT_EQ(DesencriptarClave(QStringLiteral("Zx19Qp")), QString()); // the family's old encoding
    EXPECT_EQ(DesencriptarClave(QStringLiteral("k1:!!")), QString());

    QTemporaryDir other;
    // Points to a folder with no key of its own, so the untouched stored value meets a different
    // key. The log path stays as it was.
    FijarArchivoClaveParaPruebas(other.filePath(QStringLiteral("clave.key")));
    EXPECT_EQ(DesencriptarClave(stored), QString());

    const QString lines = log();
    // One mention for each refused value: the altered one, the old encoding, the malformed one and
    // the one under another key.
    EXPECT_EQ(lines.count(QStringLiteral("DesencriptarClave")), 4);
    EXPECT_FALSE(lines.contains(QStringLiteral("secreto")));
}
