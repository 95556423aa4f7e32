// Workbooks encrypted with the format's default password, as LibreOffice saves a workbook whose
// structure is protected (RC4), and as this corpus' script encrypts LibreOffice's and ssconvert's
// workbooks with the methods no program here writes (RC4 CryptoAPI, XOR obfuscation in Excel 97
// and Excel 5/95 workbooks; checked there against msoffcrypto-tool and LibreOffice's reading).
// Remade by make_xls_corpus.py.
#include "platform/sources/XlsDecryption.h"
#include "platform/sources/CompoundFile.h"

#include <QFile>
#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace corvina::sources;

namespace {

QByteArray workbookStream(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    const QByteArray data = file.readAll();
    CompoundFile container;
    QString damage;
    CompoundFile::Stream stream;
    if (!container.open(reinterpret_cast<const unsigned char*>(data.constData()), data.size(), &damage) ||
        !container.readWorkbookStream(container.workbookEntry(), &stream, &damage)) {
        ADD_FAILURE() << path.toStdString() << ": " << damage.toStdString();
        return {};
    }
    return QByteArray(stream.bytes.constData(), stream.bytes.size()); // its own copy of the bytes
}

QString corpus(const QString& name)
{
    return QStringLiteral(CORVINA_SOURCE_TEST_DATA "/xls/") + name;
}
QString encryptedOnly(const QString& name)
{
    return QStringLiteral(CORVINA_SOURCE_TEST_DATA "/xls_cifrados/") + name;
}

std::uint16_t u16(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t u32(const QByteArray& b, qsizetype at)
{
    return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

// What the records of a plain stream say, read as simply as the format allows (short texts in one
// record): the sheets' names and whether each one's position points at a BOF, and the texts of
// the shared-string table (Excel 97) or of the LABEL cells (Excel 5/95).
struct Reading {
    QStringList sheets;
    bool sheetsStartAtBof = true;
    QStringList texts;
    int eofs = 0;
    bool whole = true; // the records run exactly to the stream's end
};

// A text of `chars` characters at `at`, cut where the stream ends: read before the decryption, a
// text's length is noise and may run past it.
QString text(const QByteArray& b, qsizetype at, int chars, bool wide)
{
    QString out;
    const int width = wide ? 2 : 1;
    for (int i = 0; i < chars && at + qsizetype(i + 1) * width <= b.size(); ++i)
        out += QChar(wide ? u16(b, at + 2 * i) : static_cast<unsigned char>(b[at + i]));
    return out;
}

Reading read(const QByteArray& s)
{
    Reading r;
    const bool biff8 = u16(s, 4) == 0x0600;
    qsizetype at = 0;
    while (at + 4 <= s.size()) {
        const std::uint16_t type = u16(s, at);
        const qsizetype size = u16(s, at + 2);
        const qsizetype data = at + 4;
        if (data + size > s.size())
            break;
        if (type == 0x0085) { // BOUNDSHEET
            const std::uint32_t position = u32(s, data);
            r.sheetsStartAtBof =
                r.sheetsStartAtBof && position + 4 <= std::uint32_t(s.size()) && u16(s, position) == 0x0809;
            const int chars = static_cast<unsigned char>(s[data + 6]);
            r.sheets << (biff8 ? text(s, data + 8, chars, s[data + 7] & 1) : text(s, data + 7, chars, false));
        } else if (type == 0x00FC) { // SST
            const std::uint32_t count = u32(s, data + 4);
            qsizetype p = data + 8;
            for (std::uint32_t i = 0; i < count && p + 3 <= data + size; ++i) {
                const int chars = u16(s, p);
                const bool wide = s[p + 2] & 1;
                r.texts << text(s, p + 3, chars, wide);
                p += 3 + chars * (wide ? 2 : 1);
            }
        } else if (type == 0x0204 && !biff8) { // LABEL
            r.texts << text(s, data + 8, u16(s, data + 6), false);
        } else if (type == 0x000A) {
            ++r.eofs;
        }
        at = data + size;
    }
    r.whole = at == s.size();
    return r;
}

const QStringList kSheets{QStringLiteral("Precios"), QStringLiteral("Notas")};
const QStringList kTexts{
    QStringLiteral("CODIGO"), QStringLiteral("PRECIO"),           QStringLiteral("A001"),
    QStringLiteral("A002"),   QStringLiteral("Texto compartido"), QStringLiteral("Precios sin IVA")};

TEST(XlsDecryption, WorkbooksSavedWithTheDefaultPasswordDecryptToTheirRecords)
{
    const struct {
        QString path;
        const char* method;
    } cases[] = {
        {corpus(QStringLiteral("protegida_rc4.xls")), "RC4 (LibreOffice, structure protected)"},
        {corpus(QStringLiteral("protegida_cryptoapi.xls")), "RC4 CryptoAPI, 128 bits"},
        {encryptedOnly(QStringLiteral("protegida_cryptoapi40.xls")), "RC4 CryptoAPI, 40 bits"},
        {corpus(QStringLiteral("protegida_xor.xls")), "XOR, Excel 97"},
        {corpus(QStringLiteral("protegida_xor_biff5.xls")), "XOR, Excel 5/95"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        QByteArray stream = workbookStream(c.path);
        ASSERT_FALSE(stream.isEmpty());
        const Reading before = read(stream);
        EXPECT_TRUE(before.sheetsStartAtBof) << "where the sheets start stays in the clear";
        EXPECT_FALSE(before.texts.contains(QStringLiteral("Texto compartido")));

        ASSERT_EQ(decryptWorkbookStream(stream), WorkbookProtection::DefaultPassword);
        const Reading after = read(stream);
        EXPECT_EQ(after.sheets, kSheets);
        EXPECT_TRUE(after.sheetsStartAtBof);
        for (const QString& t : kTexts)
            EXPECT_TRUE(after.texts.contains(t))
                << t.toStdString() << " in " << after.texts.join(u'|').toStdString();
        EXPECT_EQ(after.eofs, 3) << "the globals and two sheets";
        EXPECT_TRUE(after.whole);
    }
}

TEST(XlsDecryption, WorkbooksThatNeedAPasswordOfTheirOwnOrAnUnknownMethodStayAsTheyCame)
{
    const struct {
        QString path;
        WorkbookProtection expected;
        const char* what;
    } cases[] = {
        {encryptedOnly(QStringLiteral("clave_rc4.xls")), WorkbookProtection::Password,
         "RC4 with a password (LibreOffice)"},
        {encryptedOnly(QStringLiteral("clave_cryptoapi.xls")), WorkbookProtection::Password,
         "RC4 CryptoAPI with a password"},
        {encryptedOnly(QStringLiteral("clave_xor.xls")), WorkbookProtection::Password, "XOR with a password"},
        {corpus(QStringLiteral("sin_proteger.xls")), WorkbookProtection::None, "no encryption"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray stream = workbookStream(c.path);
        ASSERT_FALSE(stream.isEmpty());
        const QByteArray original = stream;
        EXPECT_EQ(decryptWorkbookStream(stream), c.expected);
        EXPECT_EQ(stream, original);
    }

    // A CryptoAPI header that names AES (0x660E) where RC4 stands: a method this reader does not
    // know, and no garbage either.
    QByteArray stream = workbookStream(corpus(QStringLiteral("protegida_cryptoapi.xls")));
    ASSERT_EQ(u16(stream, 4 + 16), 0x002F);
    const qsizetype cipher = 4 + 16 + 4 + 2 + 4 + 4 + 4 + 8;
    ASSERT_EQ(u32(stream, cipher), 0x6801u);
    stream[cipher] = '\x0E';
    stream[cipher + 1] = '\x66';
    const QByteArray original = stream;
    EXPECT_EQ(decryptWorkbookStream(stream), WorkbookProtection::Unsupported);
    EXPECT_EQ(stream, original);
}

TEST(XlsDecryption, AStreamCutShortDecryptsWhatItHoldsAndReadsNothingPastIt)
{
    // A damaged file is the caller's to refuse; here nothing may read or write past the bytes.
    QByteArray whole = workbookStream(corpus(QStringLiteral("protegida_rc4.xls")));
    ASSERT_GT(whole.size(), 1500);
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + 1500);
    EXPECT_EQ(decryptWorkbookStream(cut), WorkbookProtection::DefaultPassword);
    ASSERT_EQ(decryptWorkbookStream(whole), WorkbookProtection::DefaultPassword);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(cut.data()), static_cast<qsizetype>(cut.size())),
              whole.left(1500));
    // A FILEPASS whose record runs past the end is no encryption it can read.
    std::vector<unsigned char> header(whole.begin(), whole.begin() + 4 + 16 + 4 + 10);
    EXPECT_EQ(decryptWorkbookStream(header), WorkbookProtection::Unsupported);
}

} // namespace
