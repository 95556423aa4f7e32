// The program's own reading of an .xls file before the reader process is given its workbook stream:
// the stream, the sectors it lies in, its records walked as the decoder walks them, the cells'
// reach. Whatever cannot be read so is damage.
#include "platform/sources/CompoundFile.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceFixtures.h"
#include "platform/sources/XlsDeclarations.h"
#include "platform/sources/XlsReader.h"
#include "support/XlsWorkbook.h"

#include <gtest/gtest.h>

using namespace corvina::sources;
using namespace corvina::sources::test;
namespace xls = corvina::test::xls;

namespace {

WorkbookDeclarations declarations(const QByteArray& file)
{
    return readWorkbookDeclarations(reinterpret_cast<const unsigned char*>(file.constData()), file.size());
}

QStringList sheetNames(const WorkbookDeclarations& d)
{
    QStringList names;
    for (const SheetVisibility& s : d.sheets)
        names << s.name;
    return names;
}

xls::Sheet smallSheet(const QString& name = QStringLiteral("Hoja1"))
{
    return xls::priceList(name, 2);
}

TEST(CompoundFile, ASmallWorkbookIsReadAlongItsChainInTheMiniStream)
{
    const QByteArray stream = xls::workbookStream({smallSheet()});
    ASSERT_LT(stream.size(), 4096);
    xls::Container mini;
    mini.inMiniStream = true;
    const WorkbookDeclarations inOrder = declarations(xls::compoundFile(stream, mini));
    EXPECT_TRUE(inOrder.damage.isEmpty()) << inOrder.damage.toStdString();
    EXPECT_EQ(sheetNames(inOrder), QStringList{QStringLiteral("Hoja1")});
    EXPECT_EQ(inOrder.stream, stream);

    // Chained out of order in the mini stream, it is read in its chain's order.
    mini.miniOutOfOrder = true;
    const WorkbookDeclarations outOfOrder = declarations(xls::compoundFile(stream, mini));
    EXPECT_TRUE(outOfOrder.damage.isEmpty()) << outOfOrder.damage.toStdString();
    EXPECT_EQ(outOfOrder.stream, stream);

    // Without a mini FAT even a small stream lies in regular sectors.
    xls::Container regular;
    regular.padTo4096 = false;
    const WorkbookDeclarations small = declarations(xls::compoundFile(stream, regular));
    EXPECT_TRUE(small.damage.isEmpty()) << small.damage.toStdString();
    EXPECT_EQ(small.areas.size(), 1u);
}

TEST(CompoundFile, ContainersWhoseStreamsCannotBeReadAsTheySayAreDamage)
{
    const std::vector<xls::Sheet> sheets{xls::priceList(QStringLiteral("Hoja1"), 300)};
    const QByteArray whole = xls::workbookFile(sheets);
    ASSERT_GT(whole.size(), 512 * 10);
    struct Case {
        const char* name;
        xls::Container container;
        const char* damage;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change, const char* damage) {
        xls::Container c;
        change(c);
        cases.push_back(Case{name, c, damage});
    };
    add(
        "cadena cortada", [](xls::Container& c) { c.chainSectors = 3; },
        "termina antes de su tamano declarado");
    add(
        "cadena ciclica", [](xls::Container& c) { c.chainLoops = true; }, "vuelve sobre si misma");
    add(
        "cadena de mas", [](xls::Container& c) { c.declaredSize = 4096; },
        "sigue despues de su tamano declarado");
    add(
        "sectores pequenos de 128", [](xls::Container& c) { c.miniShift = 7; },
        "sectores pequenos no es valido");
    add(
        "raiz de otro tipo", [](xls::Container& c) { c.rootType = 1; }, "no empieza por la entrada raiz");
    add(
        "nombre largo", [](xls::Container& c) { c.longName = 28672; }, "nombre de 28672 bytes");
    for (const Case& c : cases) {
        const WorkbookDeclarations d = declarations(xls::workbookFile(sheets, c.container));
        EXPECT_TRUE(d.damage.contains(QString::fromUtf8(c.damage)))
            << c.name << ": " << d.damage.toStdString();
        EXPECT_TRUE(d.areas.empty()) << c.name;
    }
    // Files cut short or pointing outside themselves end quickly, damaged.
    QByteArray directoryOutside = whole;
    xls::detail::put32(directoryOutside, 0x30, 5000);
    for (const QByteArray& file :
         {whole.left(600), whole.left(3000), directoryOutside, QByteArray(4096, char(0xD0))})
        EXPECT_FALSE(declarations(file).damage.isEmpty());
    EXPECT_TRUE(declarations(whole).damage.isEmpty()) << declarations(whole).damage.toStdString();
}

TEST(CompoundFile, AWorkbookWithBothStreamsIsReadFromItsExcel97Stream)
{
    // Saved for Excel 5 and for Excel 97-2003: "Book" (before it in the directory) and "Workbook".
    xls::Container c;
    c.bookBefore = xls::workbookStream({smallSheet(QStringLiteral("DeBook"))});
    const WorkbookDeclarations d =
        declarations(xls::workbookFile({smallSheet(QStringLiteral("DeWorkbook"))}, c));
    EXPECT_TRUE(d.damage.isEmpty()) << d.damage.toStdString();
    EXPECT_EQ(sheetNames(d), QStringList{QStringLiteral("DeWorkbook")});
}

TEST(XlsDeclarations, RecordsAreWalkedToTheEndAndEverySheetMustEndBeforeIt)
{
    const xls::Sheet list = xls::priceList(QStringLiteral("Hoja1"), 300);
    const QByteArray stream = xls::workbookStream({list});
    // The stream declared (and chained) shorter than its records: it ends in the middle of the sheet.
    xls::Container shortStream;
    shortStream.declaredSize = stream.size() / 2;
    shortStream.padTo4096 = false;
    shortStream.chainSectors = int((stream.size() / 2 + 511) / 512);
    // (The stream's bytes stay whole in the file: only its size and chain lie.)
    const QByteArray cut = xls::compoundFile(stream, shortStream);
    // A cell that shows a shared text the table does not hold.
    QByteArray missingText = xls::workbookStream({smallSheet()});
    {
        const qsizetype cell = missingText.indexOf(QByteArray("\xFD\x00\x0A\x00", 4));
        ASSERT_GT(cell, 0);
        xls::detail::put32(missingText, cell + 4 + 6, 9999);
    }
    QByteArray encrypted = xls::workbookStream({smallSheet()});
    encrypted.insert(20, QByteArray("\x2F\x00\x06\x00\x00\x00\x00\x00\x00\x00", 10));
    // (The sheet's offset moves with the insertion: it is refused before that matters.)
    const struct {
        const char* name;
        QByteArray file;
        const char* damage;
    } cases[] = {
        {"flujo corto", cut, "termina antes del fin de la hoja Hoja1"},
        {"texto compartido inexistente", xls::compoundFile(missingText),
         "una celda de la hoja Hoja1 muestra un texto que no existe"},
        {"hoja sin fin", xls::compoundFile(stream.left(stream.size() - 4)),
         "termina antes del fin de la hoja Hoja1"},
    };
    for (const auto& c : cases) {
        const WorkbookDeclarations d = declarations(c.file);
        EXPECT_TRUE(d.damage.contains(QString::fromUtf8(c.damage)))
            << c.name << ": " << d.damage.toStdString();
    }
    EXPECT_TRUE(declarations(xls::compoundFile(encrypted)).password);
}

TEST(XlsDeclarations, ASheetReachesItsFarthestCellWhateverItsDimensionsDeclare)
{
    const struct {
        const char* name;
        xls::Sheet sheet;
        std::int64_t rows;
        std::int64_t columns;
    } cases[] = {
        {"sin dimensiones", xls::farCells(QStringLiteral("Lejos"), xls::Sheet::None), 65536, 256},
        {"dimensiones vacias", xls::farCells(QStringLiteral("Lejos"), xls::Sheet::Empty), 65536, 256},
        {"una fila de menos",
         [] {
             xls::Sheet s = xls::priceList(QStringLiteral("Hoja1"), 5);
             s.dimensions = xls::Sheet::OneRowShort;
             return s;
         }(),
         6, 3},
    };
    for (const auto& c : cases) {
        const WorkbookDeclarations d = declarations(xls::workbookFile({c.sheet}));
        ASSERT_TRUE(d.damage.isEmpty()) << c.name << ": " << d.damage.toStdString();
        ASSERT_EQ(d.areas.size(), 1u) << c.name;
        EXPECT_EQ(d.areas[0].rows, c.rows) << c.name;
        EXPECT_EQ(d.areas[0].columns, c.columns) << c.name;
    }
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

TEST(XlsSource, TextsUpToTheLongestExcelHoldsAreReadWholeThroughTheirContinueRecords)
{
    // Texts that go on into one, two or four more records, one byte or two bytes wide.
    const struct {
        const char* file;
        QString text;
    } whole[] = {{"texto_16000.xls", QString(16000, u't')},
                 {"texto_8000_euros.xls", QString(8000, u'\u20AC')},
                 {"texto_20000.xls", QString(20000, u'x')},
                 {"texto_32767.xls", QString(32767, u'\u00F1')}};
    for (const auto& c : whole) {
        SourceDatabase db;
        ASSERT_TRUE(db.openFile(fixture(QString::fromLatin1(c.file)))) << db.lastError().toStdString();
        SourceResult r;
        ASSERT_TRUE(db.query(QStringLiteral("SELECT TEXTO FROM [S1$]"), &r)) << db.lastError().toStdString();
        ASSERT_EQ(r.rows.size(), 1u) << c.file;
        EXPECT_EQ(r.rows[0][0].toString(), c.text) << c.file;
    }
}

} // namespace
