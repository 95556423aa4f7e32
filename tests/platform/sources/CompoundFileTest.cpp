#include "platform/sources/CompoundFile.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceFixtures.h"
#include "platform/sources/XlsReader.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

void put16(QByteArray& b, qsizetype at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void put32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray record(std::uint16_t type, const QByteArray& body)
{
    QByteArray r(4, 0);
    put16(r, 0, type);
    put16(r, 2, static_cast<std::uint16_t>(body.size()));
    return r + body;
}

QByteArray boundSheet(const QString& name, int visibility, bool wide)
{
    QByteArray body(8, 0);
    body[4] = char(visibility);
    body[6] = char(name.size());
    body[7] = char(wide ? 1 : 0);
    for (QChar c : name) {
        body.append(char(c.unicode() & 0xFF));
        if (wide)
            body.append(char(c.unicode() >> 8));
    }
    return record(0x0085, body);
}

// A workbook stream small enough for the mini stream: BOF, two sheets, then another record.
QByteArray smallWorkbook()
{
    QByteArray bof(16, 0);
    put16(bof, 0, 0x0600);
    put16(bof, 2, 0x0005);
    return record(0x0809, bof) + boundSheet(QStringLiteral("Lista de precios"), 0, false) +
           boundSheet(QStringLiteral("Oc\u20AC"), 2, true) + record(0x008C, QByteArray(4, 0));
}

// A version 3 compound file: sector 0 FAT, 1 directory, 2 mini FAT, 3 the mini stream. The
// workbook takes mini sectors 0 and 2, chained out of order.
QByteArray compoundFile(const QByteArray& stream, bool loopingDirectory = false)
{
    QByteArray f(512 * 5, char(0));
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        f[i] = char(signature[i]);
    put16(f, 0x18, 0x3E);
    put16(f, 0x1A, 3);
    put16(f, 0x1C, 0xFFFE);
    put16(f, 0x1E, 9);
    put16(f, 0x20, 6);
    put32(f, 0x2C, 1);
    put32(f, 0x30, 1);
    put32(f, 0x38, 4096);
    put32(f, 0x3C, 2);
    put32(f, 0x40, 1);
    put32(f, 0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        put32(f, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    const int fat = 512, directory = 1024, miniFat = 1536, mini = 2048;
    for (int i = 0; i < 128; ++i)
        put32(f, fat + 4 * i, 0xFFFFFFFF);
    put32(f, fat + 0, 0xFFFFFFFD);
    put32(f, fat + 4, loopingDirectory ? 1 : 0xFFFFFFFE);
    put32(f, fat + 8, 0xFFFFFFFE);
    put32(f, fat + 12, 0xFFFFFFFE);
    auto entry = [&](int index, const QString& name, int type, std::uint32_t start, std::uint32_t size) {
        const int at = directory + 128 * index;
        for (int c = 0; c < name.size(); ++c)
            put16(f, at + 2 * c, name[c].unicode());
        put16(f, at + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
        f[at + 0x42] = char(type);
        put32(f, at + 0x74, start);
        put32(f, at + 0x78, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 3, 512);
    entry(1, QStringLiteral("Workbook"), 2, 0, static_cast<std::uint32_t>(stream.size()));
    for (int i = 0; i < 128; ++i)
        put32(f, miniFat + 4 * i, 0xFFFFFFFF);
    put32(f, miniFat + 0, 2);
    put32(f, miniFat + 8, 0xFFFFFFFE);
    f.replace(mini, std::min<qsizetype>(64, stream.size()), stream.left(64));
    if (stream.size() > 64)
        f.replace(mini + 128, stream.size() - 64, stream.mid(64, 64));
    return f;
}

std::vector<SheetVisibility> visibility(const QByteArray& file)
{
    return readSheetVisibility(reinterpret_cast<const unsigned char*>(file.constData()), file.size());
}

TEST(CompoundFile, SmallWorkbookIsReadFromTheMiniStreamFollowingItsChain)
{
    const QByteArray stream = smallWorkbook();
    ASSERT_GT(stream.size(), 64);
    ASSERT_LE(stream.size(), 128);
    const QByteArray file = compoundFile(stream);
    CompoundFile cf;
    ASSERT_TRUE(cf.open(reinterpret_cast<const unsigned char*>(file.constData()), file.size()));
    const int entry = cf.findStream({QStringLiteral("Book"), QStringLiteral("WORKBOOK")});
    ASSERT_GE(entry, 0);
    EXPECT_EQ(cf.readStream(entry, 1 << 20), stream);
    EXPECT_EQ(cf.readStream(entry, 10), stream.left(10));

    const auto sheets = visibility(file);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, QStringLiteral("Lista de precios"));
    EXPECT_EQ(sheets[0].visibility, 0);
    EXPECT_EQ(sheets[1].name, QStringLiteral("Oc\u20AC"));
    EXPECT_EQ(sheets[1].visibility, 2);
}

TEST(CompoundFile, DamagedFilesGiveNoSheetsAndEndQuickly)
{
    const QByteArray good = compoundFile(smallWorkbook());
    QByteArray badShift = good;
    put16(badShift, 0x1E, 30);
    QByteArray pastTheEnd = good;
    put32(pastTheEnd, 0x30, 5000); // directory beyond the file
    QByteArray hugeStream = good;
    put32(hugeStream, 1024 + 128 + 0x78, 0x7FFFFFFF);
    QByteArray badRecord = good;
    badRecord[2048 + 22] = char(0xFF); // a BOUNDSHEET longer than the stream
    for (const QByteArray& file :
         {good.left(600), badShift, pastTheEnd, QByteArray(4096, char(0xD0)), badRecord})
        EXPECT_TRUE(visibility(file).empty());
    // Chains that loop, and a huge declared size, read only what the file holds, and end.
    QByteArray miniLoop = good;
    put32(miniLoop, 1536 + 8, 0);
    for (const QByteArray& file : {hugeStream, compoundFile(smallWorkbook(), true), miniLoop})
        EXPECT_LE(visibility(file).size(), 2u);
}

TEST(XlsSource, HiddenAndVeryHiddenSheetsAreMarkedAndStayTables)
{
    XlsReader reader(fixture(QStringLiteral("ocultas.xls")));
    QString error;
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();
    QStringList marked;
    for (const SheetInfo& s : reader.sheets())
        marked << s.name + (s.hidden ? QStringLiteral(":oculta") : QString());
    EXPECT_EQ(marked,
              (QStringList{"Visible", "Oculta:oculta", "Muy oculta:oculta", "Precios \u20AC:oculta"}));

    XlsReader lista(fixture(QStringLiteral("lista.xls")));
    ASSERT_TRUE(lista.open(&error));
    for (const SheetInfo& s : lista.sheets())
        EXPECT_EQ(s.hidden, s.name == QLatin1String("Oculta")) << s.name.toStdString();

    // As the driver did, a hidden sheet is still offered and read.
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("ocultas.xls"))));
    EXPECT_TRUE(db.tables().contains(QStringLiteral("'Muy oculta$'")));
    SourceResult r;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT * FROM [Muy oculta$]"), &r)) << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(r), QStringList{QStringLiteral("2")});
}

TEST(XlsSource, TrialReadRunsUnderAMemoryLimitOfItsOwn)
{
    // One sheet of 65536 rows by 256 columns: the library takes 256 MB for its cells, within the
    // cell budget. With no memory beyond those cells the trial read fails for want of memory, and
    // says so, before the program takes that memory itself.
    ReadLimits limits;
    limits.maxSourceMemoryBytes = 0;
    XlsReader limited(fixture(QStringLiteral("lejana.xls")));
    limited.setLimits(limits);
    QString error;
    EXPECT_FALSE(limited.open(&error));
    EXPECT_TRUE(
        error.contains(QStringLiteral("No se puede leer la planilla lejana.xls: el lector de planillas "
                                      "Excel 97-2003 no puede abrirla con los 256 MB de memoria")))
        << error.toStdString();

    // An ordinary workbook gets through with little room.
    limits.maxSourceMemoryBytes = 64 * 1024 * 1024;
    XlsReader reader(fixture(QStringLiteral("lista.xls")));
    reader.setLimits(limits);
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();
    EXPECT_EQ(reader.sheets().size(), 4u);
}

TEST(XlsSource, TextsTheReaderTakesReadWholeAndLongerOnesAreRefusedByCell)
{
    // A text that goes on into one more record is read whole, one byte or two bytes wide.
    const struct {
        const char* file;
        QString text;
    } whole[] = {{"texto_16000.xls", QString(16000, u't')},
                 {"texto_8000_euros.xls", QString(8000, u'\u20AC')}};
    for (const auto& c : whole) {
        SourceDatabase db;
        ASSERT_TRUE(db.openFile(fixture(QString::fromLatin1(c.file)))) << db.lastError().toStdString();
        SourceResult r;
        ASSERT_TRUE(db.query(QStringLiteral("SELECT TEXTO FROM [S1$]"), &r)) << db.lastError().toStdString();
        ASSERT_EQ(r.rows.size(), 1u) << c.file;
        EXPECT_EQ(r.rows[0][0].toString(), c.text) << c.file;
    }
    // Into two more, the library reads none of the workbook: refused, never a workbook without sheets.
    SourceDatabase db;
    EXPECT_FALSE(db.openFile(fixture(QStringLiteral("malos/texto_largo.xls"))));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral(
        "No se puede leer la planilla texto_largo.xls: la celda de la fila 2, columna 1 de la hoja S1 tiene "
        "20000 caracteres y el lector de planillas Excel 97-2003 no lee textos tan largos")))
        << db.lastError().toStdString();
}

} // namespace
