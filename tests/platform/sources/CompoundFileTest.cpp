// The program's own reading of an .xls file before the workbook library (in its process) is given
// it: the stream the library chooses, the sectors it follows, the records where it stops, the areas
// it takes room for. Whatever the library would read otherwise than the file says is damage.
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

TEST(CompoundFile, ASmallWorkbookIsReadFromTheStartOfTheMiniStreamWhereTheLibraryReadsIt)
{
    const QByteArray stream = xls::workbookStream({smallSheet()});
    ASSERT_LT(stream.size(), 4096);
    xls::Container mini;
    mini.inMiniStream = true;
    const WorkbookDeclarations inOrder = declarations(xls::compoundFile(stream, mini));
    EXPECT_TRUE(inOrder.damage.isEmpty()) << inOrder.damage.toStdString();
    EXPECT_EQ(sheetNames(inOrder), QStringList{QStringLiteral("Hoja1")});

    // Chained out of order the stream is whole by its chain, but the library reads the mini
    // stream from its start: it would read other bytes.
    mini.miniOutOfOrder = true;
    EXPECT_TRUE(declarations(xls::compoundFile(stream, mini))
                    .damage.contains(QStringLiteral("no esta al principio")));

    // Without a mini FAT the library reads even a small stream from regular sectors: so it is read.
    xls::Container regular;
    regular.padTo4096 = false;
    const WorkbookDeclarations small = declarations(xls::compoundFile(stream, regular));
    EXPECT_TRUE(small.damage.isEmpty()) << small.damage.toStdString();
    EXPECT_EQ(small.areas.size(), 1u);
}

TEST(CompoundFile, ContainersTheLibraryWouldReadOtherwiseThanTheirStreamsSayAreDamage)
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

TEST(CompoundFile, TheWorkbookIsTheStreamTheLibraryChoosesBookBeforeWorkbookIncluded)
{
    // The library takes the first entry named "Workbook" or "Book" of the directory's first sector.
    xls::Container c;
    c.bookBefore = xls::workbookStream({smallSheet(QStringLiteral("DeBook"))});
    const WorkbookDeclarations d =
        declarations(xls::workbookFile({smallSheet(QStringLiteral("DeWorkbook"))}, c));
    EXPECT_TRUE(d.damage.isEmpty()) << d.damage.toStdString();
    EXPECT_EQ(sheetNames(d), QStringList{QStringLiteral("DeBook")});
}

TEST(XlsDeclarations, RecordsAreWalkedToWhereTheLibraryStopsAndEverySheetMustEndBeforeIt)
{
    const xls::Sheet list = xls::priceList(QStringLiteral("Hoja1"), 300);
    const QByteArray stream = xls::workbookStream({list});
    // The stream declared (and chained) shorter than its records: the library would stop without a
    // word in the middle of the sheet.
    xls::Container shortStream;
    shortStream.declaredSize = stream.size() / 2;
    shortStream.padTo4096 = false;
    shortStream.chainSectors = int((stream.size() / 2 + 511) / 512);
    // (The stream's bytes stay whole in the file: only its size and chain lie.)
    const QByteArray cut = xls::compoundFile(stream, shortStream);
    xls::Sheet emptyDimensions = list;
    emptyDimensions.dimensions = xls::Sheet::Empty;
    xls::Sheet cellBeforeDimensions = smallSheet();
    QByteArray beforeDimensions = xls::workbookStream({cellBeforeDimensions});
    {
        // A cell record moved before the sheet's DIMENSIONS record.
        const qsizetype dims = beforeDimensions.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
        const qsizetype cell = beforeDimensions.indexOf(QByteArray("\x03\x02\x0E\x00", 4));
        ASSERT_GT(dims, 0);
        ASSERT_GT(cell, dims);
        const QByteArray record = beforeDimensions.mid(cell, 18);
        beforeDimensions.remove(cell, 18);
        beforeDimensions.insert(dims, record);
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
        {"dimensiones vacias", xls::workbookFile({emptyDimensions}),
         "dimensiones de la hoja Hoja1 esta incompleto"},
        {"celda antes de las dimensiones", xls::compoundFile(beforeDimensions),
         "la hoja Hoja1 tiene celdas antes de su registro de dimensiones"},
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

TEST(XlsDeclarations, AreasAreThoseTheLibraryTakesCountedFromTheCellsWhereTheyPassTheDeclaredOnes)
{
    // No dimensions: the library sizes the sheet by its farthest cell.
    xls::Sheet far{QStringLiteral("Lejos"),
                   {xls::text(0, 0, QStringLiteral("A")), xls::number(65535, 255, 1)},
                   xls::Sheet::None};
    const WorkbookDeclarations undeclared = declarations(xls::workbookFile({far}));
    ASSERT_TRUE(undeclared.damage.isEmpty()) << undeclared.damage.toStdString();
    ASSERT_EQ(undeclared.areas.size(), 1u);
    EXPECT_EQ(undeclared.areas[0].rows, 65536);
    EXPECT_EQ(undeclared.areas[0].columns, 256);
    EXPECT_FALSE(undeclared.areas[0].declared);

    // A last row one past the declared area (as some writers leave it): the area grows to hold it,
    // and the bytes that give the library that area are those of the DIMENSIONS record's row count.
    xls::Sheet shortArea = xls::priceList(QStringLiteral("Hoja1"), 5);
    shortArea.dimensions = xls::Sheet::OneRowShort;
    const QByteArray file = xls::workbookFile({shortArea});
    const WorkbookDeclarations grown = declarations(file);
    ASSERT_TRUE(grown.damage.isEmpty()) << grown.damage.toStdString();
    EXPECT_EQ(grown.areas[0].rows, 6);
    EXPECT_EQ(grown.areas[0].columns, 3);
    ASSERT_EQ(grown.patches.size(), 4u);
    const qsizetype dimensions = file.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
    ASSERT_GT(dimensions, 0);
    EXPECT_EQ(grown.patches[0].first, dimensions + 4 + 4);
    EXPECT_EQ(grown.patches[0].second, char(6));
    EXPECT_EQ(file.at(qsizetype(grown.patches[0].first)), char(5));
}

TEST(XlsDeclarations, DatesPastTheYear9999AreFoundByTheFormatTheLibraryReadsThemWith)
{
    const auto lateDate = [](const xls::Cell& cell) {
        xls::Sheet s = smallSheet();
        s.cells.push_back(cell);
        return declarations(xls::workbookFile({s}));
    };
    const WorkbookDeclarations bomb = lateDate(xls::date(3, 1, 2147483647.0));
    EXPECT_EQ(bomb.lateDateSheet, 0);
    EXPECT_EQ(bomb.lateDateRow, 3);
    EXPECT_EQ(bomb.lateDateColumn, 1);
    EXPECT_EQ(bomb.lateDateDays, 2147483647);
    EXPECT_EQ(lateDate(xls::date(3, 1, 2958465)).lateDateSheet, -1);        // 31/12/9999
    EXPECT_EQ(lateDate(xls::date(3, 1, 3e10)).lateDateSheet, -1);           // past an int: no days counted
    EXPECT_EQ(lateDate(xls::number(3, 1, 2147483647.0)).lateDateSheet, -1); // a number, not a date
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
