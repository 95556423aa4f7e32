#include "platform/sources/SourceFixtures.h"

#include "platform/sources/DbfReader.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/XlsxReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

SourceResult run(SourceDatabase& db, const QString& sql)
{
    SourceResult r;
    EXPECT_TRUE(db.query(sql, &r)) << db.lastError().toStdString();
    return r;
}

class ExcelSource : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.openFile(fixture(QString::fromLatin1(GetParam())))) << db.lastError().toStdString();
    }
    SourceDatabase db;
};

TEST_P(ExcelSource, SheetReadsWithHeaderNamesTypesAndDates)
{
    const SourceResult r = run(db, QStringLiteral("SELECT * FROM [Hoja1$]"));
    EXPECT_EQ(r.columns, (QStringList{"CODIGO", "DESC", "MARCA", "PRECIO", "RUBRO", "ALTA", "OBS"}));
    EXPECT_EQ(rowsOf(r), (QStringList{
                             "A001|Tornillo|Acme|10.5|Ferreteria|2024-03-15 00:00:00|n",
                             "A002|Tuerca|<null>|3|Ferreteria|<null>|<null>",
                             "A003|Arandela|Acme|0|Ferreteria|<null>|<null>",
                             "A004|Piñón|Núñez|1250.75|Repuestos|<null>|007",
                         }));
}

TEST_P(ExcelSource, NumericColumnComparesAsNumberAndTextIgnoresCase)
{
    const SourceResult r = run(
        db,
        QStringLiteral("SELECT CODIGO FROM [Hoja1$] WHERE PRECIO > 5 AND MARCA = 'ACME' OR PRECIO > 1000"));
    EXPECT_EQ(rowsOf(r), (QStringList{"A001", "A004"}));
}

TEST_P(ExcelSource, HeaderNoGivesFNamesAndTheFirstRowAsData)
{
    SourceDatabase noHeader;
    ASSERT_TRUE(noHeader.openFile(fixture(QString::fromLatin1(GetParam())), false));
    const SourceResult r = run(noHeader, QStringLiteral("SELECT F1, F4 FROM [Hoja1$]"));
    EXPECT_EQ(rowsOf(r).first(), QStringLiteral("CODIGO|PRECIO"));
    // The header text mixed into the number column turns the column into text.
    EXPECT_EQ(rowsOf(r).at(1), QStringLiteral("A001|10.5"));
}

TEST_P(ExcelSource, RangeTableTakesItsOwnHeaderAndColumns)
{
    const SourceResult r = run(db, QStringLiteral("SELECT * FROM [Hoja1$A1:C3]"));
    EXPECT_EQ(r.columns, (QStringList{"CODIGO", "DESC", "MARCA"}));
    EXPECT_EQ(rowsOf(r), (QStringList{"A001|Tornillo|Acme", "A002|Tuerca|<null>"}));
    // Columns of the range past the used ones are F-named; rows past the data are not rows.
    const SourceResult wide = run(db, QStringLiteral("SELECT * FROM [Hoja1$A1:I100]"));
    EXPECT_EQ(wide.columns.mid(7), (QStringList{"F8", "F9"}));
    EXPECT_EQ(wide.rows.size(), 4u);
}

TEST_P(ExcelSource, SheetNamesAsTheDriverListedThem)
{
    const QStringList tables = db.tables();
    EXPECT_TRUE(tables.contains(QStringLiteral("Hoja1$")));
    EXPECT_TRUE(tables.contains(QStringLiteral("'Lista 1$'")));
    EXPECT_TRUE(tables.contains(QStringLiteral("Oculta$"))); // hidden sheets are tables too
    EXPECT_TRUE(tables.contains(QStringLiteral("Vacia$")));
}

TEST_P(ExcelSource, SheetWithABlankStartsAtItsUsedRange)
{
    for (const char* sql : {"SELECT * FROM [Lista 1$]", "SELECT * FROM ['Lista 1$']"}) {
        const SourceResult r = run(db, QString::fromLatin1(sql));
        EXPECT_EQ(r.columns, (QStringList{"CODIGO", "PRECIO"})) << sql;
        EXPECT_EQ(rowsOf(r), (QStringList{"B1|5"})) << sql;
    }
}

TEST_P(ExcelSource, EmptySheetIsATableWithoutRows)
{
    const SourceResult r = run(db, QStringLiteral("SELECT * FROM [Vacia$]"));
    EXPECT_EQ(r.columns, (QStringList{"F1"}));
    EXPECT_TRUE(r.rows.empty());
}

TEST_P(ExcelSource, MissingSheetIsRefusedByName)
{
    SourceResult r;
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM [Nada$]"), &r));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("Nada$"))) << db.lastError().toStdString();
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("Sentencia: SELECT * FROM [Nada$]")));
}

TEST_P(ExcelSource, FieldTheSourceDoesNotHaveIsAnErrorNeverItsName)
{
    // SQLite's compatibility rule would read the unknown "RUBRO2" as the text 'RUBRO2' in every row.
    for (const char* sql : {"SELECT CODIGO, [RUBRO2] as ART_RUBRO FROM [Hoja1$]",
                            "SELECT [CODIGO] as C FROM [Hoja1$] WHERE [RUBRO2] = 'x'"}) {
        SourceResult r;
        EXPECT_FALSE(db.query(QString::fromLatin1(sql), &r)) << sql;
        EXPECT_TRUE(r.rows.empty());
        EXPECT_TRUE(db.lastError().startsWith(QStringLiteral("El campo RUBRO2 no existe en el origen")))
            << db.lastError().toStdString();
    }
    // A double-quoted text stays a text, as Jet reads it.
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT \"fijo\" as T FROM [Hoja1$] WHERE CODIGO = 'A001'"))),
              QStringList{QStringLiteral("fijo")});
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ExcelSource, ::testing::Values("lista.xls", "lista.xlsx"));

TEST(XlsxSource, HiddenSheetIsMarkedAndAMixedColumnKeepsItsNumbers)
{
    XlsxReader reader(fixture(QStringLiteral("lista.xlsx")));
    QString error;
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();
    bool hidden = false;
    for (const SheetInfo& s : reader.sheets())
        hidden = hidden || (s.name == QLatin1String("Oculta") && s.hidden);
    EXPECT_TRUE(hidden);

    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("lista.xlsx"))));
    const SourceResult r = run(db, QStringLiteral("SELECT COD, PRECIO, typeof(PRECIO) FROM [Mixta$]"));
    EXPECT_EQ(rowsOf(r), (QStringList{"1|10|integer", "2|sin precio|text"}));
}

TEST(XlsxSource, LoadingReportsProgressUpToTheSheetSize)
{
    SourceDatabase db;
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    db.setProgress([&](std::int64_t done, std::int64_t total) {
        seen.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("lista.xlsx"))));
    SourceResult r;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &r));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, seen.back().second);
    EXPECT_GT(seen.back().second, 0);
}

TEST(XlsxSource, InlineStringsErrorsFormulaTextsBooleansAndInteriorEmptyRows)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("inline.xlsx")))) << db.lastError().toStdString();
    const SourceResult r = run(db, QStringLiteral("SELECT NOMBRE, VALOR FROM [Hoja1$]"));
    EXPECT_EQ(rowsOf(r), (QStringList{"Uno y dos|#N/A", "<null>|<null>", "calc|1"}));
}

// Rows a hand edit left out of order go to their place (a row written twice takes the cells of
// both); texts decode the format's "_xHHHH_" escapes; a number past the range of a double keeps its
// text, one too small to hold is 0.
TEST(XlsxSource, RowsOutOfOrderGoToTheirPlaceAndOddCellsReadAlone)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("raras/desordenada.xlsx"))))
        << db.lastError().toStdString();
    const SourceResult r = run(db, QStringLiteral("SELECT COD, TEXTO, NUMERO, F4 FROM [Hoja1$]"));
    EXPECT_EQ(rowsOf(r),
              (QStringList{"B|con\nsalto|<null>|<null>", QStringLiteral("C|\ufffd sola|7|8"),
                           "<null>|<null>|<null>|<null>", QStringLiteral("E|\U0001F600 y _x0041_|0|<null>"),
                           "F|a_x00|-1e400|<null>"}));

    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("raras/desde_abajo.xlsx")), false));
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT F1 FROM [Hoja1$]"))),
              (QStringList{"uno", "dos", "tres"}));

    // A row above the header that comes after it cannot be placed: the header would be another.
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("raras/sobre_titulos.xlsx"))));
    SourceResult refused;
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &refused));
    EXPECT_TRUE(
        db.lastError().contains(QStringLiteral("la fila 1 esta escrita en el libro despues de su fila 2 de "
                                               "titulos")))
        << db.lastError().toStdString();
}

// Every part of a workbook is parsed under the sheets' bounds: a part nested past their depth is
// refused at once, whichever it is.
TEST(XlsxSource, EveryPartIsParsedWithinTheSheetsDepth)
{
    for (const char* name : {"raras/anidado_rels.xlsx", "raras/anidado_libro.xlsx",
                             "raras/anidado_relaciones.xlsx", "raras/anidado_estilos.xlsx"}) {
        XlsxReader reader(fixture(QString::fromLatin1(name)));
        QString error;
        EXPECT_FALSE(reader.open(&error)) << name;
        EXPECT_TRUE(error.contains(QStringLiteral("elementos anidados demasiado hondo")))
            << name << ": " << error.toStdString();
    }
}

TEST(XlsxSource, EveryRowGoesInInOrderWhenTheTableWidensWhileLoading)
{
    // Rows go in several to a statement: a batch cut by the widening and the last partial one
    // must both arrive.
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("largo.xlsx")))) << db.lastError().toStdString();
    const SourceResult r = run(db, QStringLiteral("SELECT * FROM [Hoja1$]"));
    EXPECT_EQ(r.columns, (QStringList{"N", "DOBLE", "F3"}));
    ASSERT_EQ(r.rows.size(), 37u);
    for (int i = 1; i <= 37; ++i) {
        const QString third = i >= 20 ? QStringLiteral("x%1").arg(i) : QStringLiteral("<null>");
        EXPECT_EQ(rowsOf(r).at(i - 1), QStringLiteral("%1|%2|%3").arg(i).arg(2 * i).arg(third));
    }
}

TEST(TextSource, SemicolonFileInWindows1252WithDecimalCommas)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("puntoycoma.csv")))) << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT * FROM [puntoycoma.csv]"))),
              (QStringList{"P1|Piñón de acero|1234.5", "P2|Cañería|12.5", "P3|Caño; largo|7"}));
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT CODIGO FROM puntoycoma#csv WHERE PRECIO > 10"))),
              (QStringList{"P1", "P2"}));
}

TEST(TextSource, CommaFileWithBomQuotedLineBreaksAndEmptyLastField)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("coma.csv"))));
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT CODIGO, DESCRIPCION, PRECIO FROM [coma.csv]"))),
              (QStringList{"C1|Dos\nlíneas|10.25", "C2|con \"comillas\"|<null>"}));
}

TEST(TextSource, TabSeparatedAndSchemaIniSettingsAreHonoured)
{
    SourceDatabase tab;
    ASSERT_TRUE(tab.openFile(fixture(QStringLiteral("tabulado.txt"))));
    EXPECT_EQ(rowsOf(run(tab, QStringLiteral("SELECT NOMBRE, CANT * 2 FROM [tabulado.txt]"))),
              (QStringList{"Uno|6", "Dos|8"}));

    SourceDatabase ini;
    ASSERT_TRUE(ini.openFile(fixture(QStringLiteral("con_schema/lista.txt"))));
    const SourceResult r = run(ini, QStringLiteral("SELECT * FROM [lista.txt]"));
    EXPECT_EQ(r.columns, (QStringList{"F1", "F2", "F3"}));
    EXPECT_EQ(rowsOf(r), (QStringList{"A1|Ñandú|5", "A2|Oso|6"}));
}

TEST(TextSource, FolderConnectionStringOffersItsFiles)
{
    SourceDatabase db;
    ASSERT_TRUE(
        db.openConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                               "Properties=\"text;HDR=Yes;FMT=Delimited;"
                                               "CharacterSet=ANSI\"")
                                    .arg(fixtureFolder())))
        << db.lastError().toStdString();
    EXPECT_TRUE(db.tables().contains(QStringLiteral("puntoycoma#csv")));
    EXPECT_EQ(run(db, QStringLiteral("SELECT * FROM [tabulado.txt]")).rows.size(), 2u);
}

TEST(DBaseSource, MemoFieldsTypesAndDeletedRowsSkipped)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("dbf/articulos.dbf")))) << db.lastError().toStdString();
    const SourceResult r = run(
        db, QStringLiteral("SELECT CODIGO, DESCRIP, PRECIO, CANT, ALTA, substr(NOTAS,1,11), length(NOTAS), "
                           "ACTIVO FROM articulos"));
    EXPECT_EQ(rowsOf(r), (QStringList{"D1|Piñón|12.5|3|2024-01-02 00:00:00|Memo largo |220|1",
                                      "D3|Tuerca|0.75|10|<null>|<null>|<null>|0"}));
    SourceDatabase viaString;
    ASSERT_TRUE(viaString.openConnectionString(
        QStringLiteral("Provider=vfpoledb.1;Data Source=%1/;Collating Sequence=general")
            .arg(fixture("dbf"))));
    EXPECT_EQ(viaString.tables(), (QStringList{"articulos"}));
    EXPECT_EQ(rowsOf(run(viaString, QStringLiteral("SELECT CODIGO + \" \" + DESCRIP AS D FROM articulos"))),
              (QStringList{"D1 Piñón", "D3 Tuerca"}));
}

TEST(SqliteSource, QueriedReadOnlyWithTheListsJoins)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openConnectionString(
        QStringLiteral(
            "DRIVER=SQLite3 ODBC Driver;Database=%1;LongNames=0;Timeout=1000;NoTXN=0;SyncPragma=NORMAL;"
            "StepAPI=0;")
            .arg(fixture("precios.db"))))
        << db.lastError().toStdString();
    EXPECT_EQ(db.tables(), (QStringList{"precios"}));
    EXPECT_EQ(
        rowsOf(run(db, QStringLiteral("Select [DESC] & ' ' & [MARCA] as D from [precios] WHERE PRECIO > 0"))),
        (QStringList{"Uno M"}));
    SourceResult r;
    EXPECT_FALSE(db.query(QStringLiteral("DELETE FROM precios"), &r));
    EXPECT_FALSE(db.query(QStringLiteral("SELECT [RUBRO] as R FROM [precios]"), &r));
    EXPECT_TRUE(db.lastError().startsWith(QStringLiteral("El campo RUBRO no existe en el origen")))
        << db.lastError().toStdString();
}

struct BadInput {
    const char* file;
    const char* expected;
};

class BadSource : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadSource, GivesAClearSpanishError)
{
    const BadInput& bad = GetParam();
    SourceDatabase db;
    const QString path = fixture(QString::fromLatin1(bad.file));
    QString error;
    if (db.openFile(path)) {
        SourceResult r;
        const QString table = QFileInfo(path).suffix() == QLatin1String("csv") ? QFileInfo(path).fileName()
                                                                               : QStringLiteral("Hoja1$");
        EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM [%1]").arg(table), &r));
        EXPECT_TRUE(r.rows.empty());
    }
    error = db.lastError();
    EXPECT_TRUE(error.contains(QString::fromUtf8(bad.expected))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSource,
    ::testing::Values(
        BadInput{"malos/truncado.xlsx", "danado"}, BadInput{"malos/bomba.xlsx", "bomba"},
        BadInput{"malos/pagina.xls", "HTML"},
        BadInput{"malos/registro_largo.csv", "El registro de la linea 2 tiene comillas sin cerrar"},
        BadInput{"malos/lejanas.xls",
                 "la hoja S4 ocupa 65536 filas por 256 columnas y con las hojas anteriores "
                 "el libro ocupa 67108864 celdas, mas de las 50331648"},
        BadInput{"malos/demasiado_ancha.xlsx", "2001 columnas y el origen admite como maximo 2000"},
        BadInput{"malos/dispersa.xlsx", "1048575 filas por 1000 columnas"},
        BadInput{"memos/desbordado.dbf", "memos de desbordado.dbf esta danado"},
        BadInput{"no_existe.xlsx", "No existe"}, BadInput{"no_existe.csv", "No existe"},
        BadInput{"lista.pdf", "Archivo no reconocido"}));

// Written here, not with the other files: every test program writes its own set of those, and a
// cell past the limit is megabytes.
TEST(BadSourceFile, CellPastTheSizeLimitIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("celda_enorme.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("A;B\n1;");
        f.write(QByteArray(ReadLimits{}.maxCellBytes + 1, 'x'));
        f.write("\n");
    }
    SourceDatabase db;
    SourceResult r;
    EXPECT_FALSE(db.openFile(path) && db.query(QStringLiteral("SELECT * FROM [celda_enorme.csv]"), &r));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("tamano maximo"))) << db.lastError().toStdString();
}

TEST(BadSourceFile, WorkbookThatCrashesTheXlsLibraryIsRefusedWithoutCrashing)
{
    // Found by the fuzz target: libfreexl reads out of bounds on this file.
    SourceDatabase db;
    EXPECT_FALSE(db.openFile(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/planilla_que_rompe_freexl.xls")));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("esta danado"))) << db.lastError().toStdString();
}

TEST(BadSourceFile, UnreadableFileIsReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    SourceDatabase db;
    EXPECT_FALSE(db.openFile(fixture(QStringLiteral("malos/sin_permiso.csv"))));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("No se puede leer"))) << db.lastError().toStdString();
}

TEST(BadSourceFile, ZipBombIsCaughtWhileInflatingEvenWhenItsSizeLies)
{
    // With the declared-size check out of the way the running count must still stop it.
    SourceDatabase db;
    ReadLimits limits;
    limits.maxCompressionRatio = 1 << 30;
    limits.maxPartBytes = 64 * 1024 * 1024;
    db.setLimits(limits);
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("malos/bomba.xlsx"))));
    SourceResult r;
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &r));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("bomba"))) << db.lastError().toStdString();
}

TEST(WideSource, TableHasEveryColumnOfTheWidestSheetNamedInPlace)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("ancha.xlsx")))) << db.lastError().toStdString();
    const SourceResult r = run(db, QStringLiteral("SELECT * FROM [Hoja1$]"));
    ASSERT_EQ(r.columns.size(), 1000);
    EXPECT_EQ(r.columns.first(), QStringLiteral("CODIGO"));
    EXPECT_EQ(r.columns.at(1), QStringLiteral("F2"));
    EXPECT_EQ(r.columns.last(), QStringLiteral("ULTIMA"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(cellText(r.rows[0].front()) + cellText(r.rows[0][500]) + cellText(r.rows[0].back()),
              QStringLiteral("a<null>z"));
}

TEST(WideSource, TableThatWidensToBothSidesKeepsEveryCellInItsPlace)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("creciente.xlsx")))) << db.lastError().toStdString();
    const SourceResult r = run(db, QStringLiteral("SELECT * FROM [Hoja1$]"));
    ASSERT_EQ(r.columns.size(), 40);
    EXPECT_EQ(r.columns.mid(0, 5), (QStringList{"F1", "F2", "X", "Y", "F5"}));
    EXPECT_EQ(r.columns.last(), QStringLiteral("F40"));
    ASSERT_EQ(r.rows.size(), 4u);
    const auto row = [&](size_t i, int from, int to) {
        QStringList cells;
        for (int c = from; c < to; ++c)
            cells << cellText(r.rows[i][c]);
        return cells.join(u'|');
    };
    EXPECT_EQ(row(0, 0, 5), QStringLiteral("<null>|<null>|c2|d2|<null>"));
    EXPECT_EQ(row(1, 0, 3), QStringLiteral("<null>|b3|<null>"));
    EXPECT_EQ(row(2, 6, 9), QStringLiteral("v4_6|v4_7|<null>"));
    EXPECT_EQ(row(3, 0, 1) + row(3, 39, 40), QStringLiteral("v5_0v5_39"));
}

// Delimited text as wide as the database allows goes in; one column more is refused on the
// header row, before any row is read.
TEST(WideSource, TextAsWideAsTheDatabaseAllowsAndNoWider)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, int fields) {
        QStringList header, values;
        for (int i = 1; i <= fields; ++i) {
            header << QStringLiteral("C%1").arg(i);
            values << QString::number(i);
        }
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((header.join(u';') + u'\n' + values.join(u';') + u'\n' + values.join(u';') + u'\n').toUtf8());
        return dir.filePath(name);
    };
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(write(QStringLiteral("ancho.csv"), 2000))) << db.lastError().toStdString();
    const SourceResult r = run(db, QStringLiteral("SELECT C1, C2000, C1999 + 1 FROM [ancho.csv]"));
    EXPECT_EQ(rowsOf(r), (QStringList{"1|2000|2000", "1|2000|2000"}));
    EXPECT_FALSE(db.openFile(write(QStringLiteral("mas_ancho.csv"), 2001)));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("2001 columnas"))) << db.lastError().toStdString();
}

// Cells far apart span every row and column between them: the table's cells have a budget,
// checked before the empty rows go in.
TEST(SparseSource, CellsOfTheTableHaveABudget)
{
    for (const std::int64_t budget : {std::int64_t(1000), std::int64_t(999)}) {
        SourceDatabase db;
        ReadLimits limits;
        limits.maxTableCells = budget;
        db.setLimits(limits);
        ASSERT_TRUE(db.openFile(fixture(QStringLiteral("ancha.xlsx"))));
        SourceResult r;
        EXPECT_EQ(db.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &r), budget == 1000);
        if (budget == 999) {
            EXPECT_TRUE(
                db.lastError().contains(QStringLiteral("1 filas por 1000 columnas, mas de las 999 celdas")))
                << db.lastError().toStdString();
        }
    }
}

// The tables one source loads share one budget of cells, and of memory: many sheets each within
// the table's budget do not add up to more than the source may take.
TEST(SparseSource, TheTablesOfOneSourceShareOneBudget)
{
    SourceDatabase db;
    ReadLimits limits;
    limits.maxTableCells = 1000;
    limits.maxSourceCells = 1500;
    db.setLimits(limits);
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("ancha.xlsx"))));
    SourceResult r;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &r)) << db.lastError().toStdString();
    // The same cells again as another table (a range of the sheet): past the source's budget.
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM [Hoja1$A1:ALL2]"), &r));
    EXPECT_TRUE(db.lastError().contains(
        QStringLiteral("con las 1000 celdas de las hojas ya cargadas del origen, supera las 1500 celdas")))
        << db.lastError().toStdString();
    // On its own the range fits.
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("ancha.xlsx"))));
    EXPECT_TRUE(db.query(QStringLiteral("SELECT * FROM [Hoja1$A1:ALL2]"), &r))
        << db.lastError().toStdString();

    // A few cells spanning a million rows, within every cell budget: the memory stops it.
    limits.maxTableCells = limits.maxSourceCells = std::int64_t(4) * 1024 * 1024 * 1024;
    limits.maxSourceMemoryBytes = 1024 * 1024;
    db.setLimits(limits);
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("malos/dispersa.xlsx"))));
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &r));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("supera los 1 MB de memoria que se pueden usar")))
        << db.lastError().toStdString();
}

// A table's language mark names its code page; a mark of no page the program knows reads by its
// texts (Windows-1252, for these), and the notes say so.
TEST(DBaseSource, AMarkOfNoKnownCodePageReadsAsWindows1252AndSaysSo)
{
    EXPECT_EQ(DbfReader::codePageOfMark(0x02), 850);
    EXPECT_EQ(DbfReader::codePageOfMark(0x01), 437);
    EXPECT_EQ(DbfReader::codePageOfMark(0x00), 1252);
    EXPECT_EQ(DbfReader::codePageOfMark(0xC9), 1251);
    EXPECT_EQ(DbfReader::codePageOfMark(0x68), std::nullopt); // Kamenicky: no codec knows it
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("articulos.dbf"));
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("dbf/articulos.dbf")), path));
    QFile::copy(fixture(QStringLiteral("dbf/articulos.fpt")), dir.filePath(QStringLiteral("articulos.fpt")));
    QFile::copy(fixture(QStringLiteral("dbf/articulos.dbt")), dir.filePath(QStringLiteral("articulos.dbt")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(29) && file.write("\x68", 1) == 1);
    file.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(path)) << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT DESCRIP FROM articulos"))),
              (QStringList{"Piñón", "Tuerca"}));
    ASSERT_EQ(db.notes().size(), 1u);
    EXPECT_EQ(db.notes().front().kind, SourceNote::Kind::Reading);
    EXPECT_TRUE(db.notes().front().text.contains(QStringLiteral("0x68")))
        << db.notes().front().text.toStdString();
}

TEST(DBaseSource, MemoTextOfAFileHasABudget)
{
    // Twenty records naming the same memo of 256 KB: 5 MB in all.
    const QString path = fixture(QStringLiteral("memos/repetido.dbf"));
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(path)) << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT count(*), min(length(NOTAS)) FROM repetido"))),
              QStringList{"20|262144"});
    ReadLimits limits;
    limits.maxMemoTotalBytes = 1024 * 1024;
    db.setLimits(limits);
    EXPECT_FALSE(db.openFile(path));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("superan el total admitido de 1 MB")))
        << db.lastError().toStdString();
}

TEST(XlsxSource, SharedStringsHaveABudgetInMemory)
{
    // 20,000 strings of 40 characters: a little over 2 MB as held.
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("compartidos.xlsx"))));
    EXPECT_EQ(run(db, QStringLiteral("SELECT * FROM [Hoja1$]")).columns,
              QStringList{QStringLiteral("s").repeated(39) + u'0'});
    ReadLimits limits;
    limits.maxSharedStringsBytes = 2 * 1024 * 1024;
    db.setLimits(limits);
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("compartidos.xlsx"))));
    SourceResult r;
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &r));
    EXPECT_TRUE(
        db.lastError().contains(QStringLiteral("textos compartidos del libro superan el limite de 2 MB")))
        << db.lastError().toStdString();
}

TEST(TextSource, RightCountsCharactersFromTheEnd)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("puntoycoma.csv"))));
    const SourceResult r =
        run(db, QStringLiteral("SELECT Right(DESCRIPCION, 12), '<' & Right(DESCRIPCION, 0) & '>', "
                               "Right(DESCRIPCION, 99), IsNull(Right(Null, 2)), Right(CODIGO, -1) & '|' "
                               "FROM [puntoycoma.csv] WHERE CODIGO = 'P1'"));
    EXPECT_EQ(rowsOf(r), QStringList{QStringLiteral("ñón de acero|<>|Piñón de acero|1||")});
}

} // namespace

TEST(LargeSource, LoadedIntoATemporaryFileReadsAsInMemory)
{
    // Past the size limit the tables go to a temporary file with a small cache: the same tables,
    // types, joins and sorts, and a statement over more rows than the cache holds.
    QTemporaryDir dir;
    const QString many = dir.filePath(QStringLiteral("muchas.csv"));
    QFile f(many);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;DESCRIPCION;PRECIO\n");
    for (int k = 0; k < 20000; ++k)
        f.write(QStringLiteral("C%1;Descripción larga del artículo número %1;%2,5\n")
                    .arg(k)
                    .arg(k % 97)
                    .toUtf8());
    f.close();
    const std::pair<QString, QString> cases[] = {
        {fixture(QStringLiteral("puntoycoma.csv")), QStringLiteral("SELECT * FROM [puntoycoma.csv]")},
        {fixture(QStringLiteral("coma.csv")), QStringLiteral("SELECT * FROM [coma.csv]")},
        {fixture(QStringLiteral("lista.xlsx")), QStringLiteral("SELECT * FROM [Hoja1$] ORDER BY PRECIO")},
        {fixture(QStringLiteral("lista.xls")), QStringLiteral("SELECT * FROM [Hoja1$]")},
        {fixture(QStringLiteral("dbf/articulos.dbf")), QStringLiteral("SELECT * FROM articulos")},
        {many, QStringLiteral("SELECT PRECIO, COUNT(*), MIN(CODIGO), SUM(PRECIO) FROM [muchas.csv] GROUP BY "
                              "PRECIO ORDER BY DESCRIPCION DESC")},
    };
    for (const auto& [path, sql] : cases) {
        SourceDatabase memory;
        ASSERT_TRUE(memory.openFile(path)) << memory.lastError().toStdString();
        const SourceResult expected = run(memory, sql);
        ASSERT_FALSE(expected.rows.empty()) << path.toStdString();
        SourceDatabase scratch;
        ReadLimits limits;
        limits.memorySourceBytes = 0;
        limits.scratchCacheBytes = 0; // the smallest cache
        scratch.setLimits(limits);
        ASSERT_TRUE(scratch.openFile(path)) << scratch.lastError().toStdString();
        const SourceResult got = run(scratch, sql);
        EXPECT_EQ(got.columns, expected.columns) << path.toStdString();
        EXPECT_EQ(rowsOf(got), rowsOf(expected)) << path.toStdString();
    }
}

// A workbook's price column of number cells beside a text ("consultar"), as LibreOffice writes it:
// each number stays the number LibreOffice reads (data/xls and data/celdas, its reading beside).
TEST(SourceCells, ANumberCellStaysItsNumberInAColumnThatAlsoHoldsText)
{
    for (const QString& path : {QStringLiteral(CORVINA_SOURCE_TEST_DATA "/xls/precios_mixtos_lo.xls"),
                                QStringLiteral(CORVINA_SOURCE_TEST_DATA "/celdas/precios_mixtos_lo.xlsx")}) {
        SCOPED_TRACE(path.toStdString());
        QFile lectura(path.left(path.lastIndexOf(u'.')) + QStringLiteral(".libreoffice.tsv"));
        ASSERT_TRUE(lectura.open(QIODevice::ReadOnly));
        QStringList libreOffice;
        for (const QString& linea : QString::fromUtf8(lectura.readAll()).split(u'\n'))
            if (linea.startsWith(QStringLiteral("Hoja1\tC")) && !linea.endsWith(QStringLiteral("PRECIO")))
                libreOffice << linea.section(u'\t', 2);
        ASSERT_EQ(libreOffice, (QStringList{"1.234", "0.125", "12.375", "1234.5", "consultar"}));
        SourceDatabase db;
        ASSERT_TRUE(db.openConnectionString(
            QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel 12.0 "
                           "Xml;HDR=Yes;IMEX=1;MaxScanRows=0';")
                .arg(path)))
            << db.lastError().toStdString();
        const SourceResult r = run(db, QStringLiteral("SELECT PRECIO, typeof(PRECIO) FROM [Hoja1$]"));
        ASSERT_EQ(r.rows.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(cellText(r.rows[i][0]), libreOffice[qsizetype(i)]) << i;
            EXPECT_EQ(r.rows[i][1].toString(), i < 4 ? QStringLiteral("real") : QStringLiteral("text")) << i;
        }
    }
}

// A text file's column is typed as numbers only when each of its cells is a number in the file's
// form strictly: codes written with a "." in a ";" file stay the texts they are.
TEST(SourceCells, ATextColumnIsTypedOnlyInItsFilesFormAndNoCodeChanges)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("codigos.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;PRECIO;OTRO\n10.10;1.234;12.50\n10.20;5;1.5\n105.30;12,50;7\n");
    f.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(f.fileName())) << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(run(db, QStringLiteral("SELECT CODIGO, typeof(CODIGO), PRECIO, typeof(PRECIO), OTRO, "
                                            "typeof(OTRO) FROM [codigos.csv]"))),
              (QStringList{"10.10|text|1234|integer|12.50|text", "10.20|text|5|integer|1.5|text",
                           "105.30|text|12.5|real|7|text"}));
}

// A statement computes with the numbers its cells mean in their column's mark (a division as the
// drivers divided, never whole), and a cell that holds none gives its text where a value is
// computed with it, as a cell no text stands for (never 0 nor its leading digits, nor a code);
// a column the text driver typed as numbers is typed as it typed it, and the text each cell wrote
// stays at hand; a code of more digits than a double holds stays the text.
TEST(SourceCells, AStatementComputesWithTheNumbersItsCellsMeanAndTypedCellsKeepTheirText)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("lista.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;PRECIO;MIXTO\n007;1.234;1.234,50\n7;2.500;consultar\n9007199254740993;5;12,5\n");
    f.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(f.fileName())) << db.lastError().toStdString();
    QStringList filas, escritos;
    ASSERT_TRUE(
        db.forEachRow(QStringLiteral("SELECT CODIGO, PRECIO, MIXTO * 2, CStr(MIXTO), PRECIO & '', "
                                     "[PRECIO] / 1000 FROM [lista.csv] WHERE MIXTO > 100 OR PRECIO > 1"),
                      {},
                      [&](const std::vector<QVariant>& fila) {
                          QStringList celdas;
                          for (const QVariant& v : fila)
                              celdas << v.toString() + u':' + QString::fromLatin1(v.typeName());
                          filas << celdas.join(u'|');
                          escritos << db.rowWrittenText(0) + u'|' + db.rowWrittenText(1);
                          return true;
                      }))
        << db.lastError().toStdString();
    EXPECT_EQ(
        filas,
        (QStringList{"7:qlonglong|1234:qlonglong|2469:double|1.234,50:QString|1234:QString|1.234:double",
                     "7:qlonglong|2500:qlonglong|consultar:corvina::sources::ErrorCell|consultar:QString|"
                     "2500:QString|2.5:double",
                     "9007199254740993:QString|5:qlonglong|25:double|12,5:QString|5:QString|0.005:double"}));
    EXPECT_EQ(escritos, (QStringList{"007|1.234", "7|2.500", "|5"}));
    // Compared with a number, a cell that holds none is Null: "consultar" is never above 100.
    SourceResult r;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT CODIGO FROM [lista.csv] WHERE MIXTO > 100"), &r));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toLongLong(), 7);
}

// Each column of a statement reads its text cells with one mark: its file's schema.ini's, else the
// other one than the file's usual one where its cells that show it are at least as many as those
// it would change, else the usual one (a "," file writes "."; others ","). The SELECTs of a UNION
// over files of other marks keep each theirs, row by row.
// The text driver's numeric functions convert and round as it does: halves to even, and a value
// past its type's range stops the statement naming it.
TEST(SourceCells, TheDriversNumericFunctionsConvertAndRoundAsItDoes)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("lista.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("P;Q\n2,5;-2,5\n1.234,5;0,125\n40.000;1e3\n");
    f.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(f.fileName())) << db.lastError().toStdString();
    QStringList filas;
    ASSERT_TRUE(db.forEachRow(
        QStringLiteral(
            "SELECT CLng(P), CInt(Q), Round(P), Round(Q, 2), CCur(P / 3), CSng(P / 3), Int(Q), Fix(Q), "
            "Sgn(Q), CByte(Q * 2 + 5) FROM [lista.csv] WHERE P < 10000"),
        {},
        [&](const std::vector<QVariant>& fila) {
            QStringList celdas;
            for (const QVariant& v : fila)
                celdas << v.toString();
            filas << celdas.join(u'|');
            return true;
        }))
        << db.lastError().toStdString();
    EXPECT_EQ(filas, (QStringList{"2|-2|2|-2.5|0.8333|0.8333333134651184|-3|-2|-1|0",
                                  "1234|0|1234|0.12|411.5|411.5|0|0|1|5"}));
    SourceResult r;
    EXPECT_FALSE(db.query(QStringLiteral("SELECT CInt(P) FROM [lista.csv]"), &r));
    EXPECT_TRUE(
        db.lastError().contains(QStringLiteral("CINT: el valor 40000 no cabe en un entero (desborde)")))
        << db.lastError().toStdString();
}

// A column that schema.ini declares Double, with no DecimalSymbol, has one reading: its cells typed
// as numbers read with the mark its cells show, the one its note names (the list's preview shows
// what the run reads).
TEST(SourceCells, AColumnSchemaIniDeclaresANumberIsTypedWithTheMarkItReadsWith)
{
    QTemporaryDir dir;
    const auto escribir = [&](const QString& nombre, const QByteArray& texto) {
        QFile f(dir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    };
    escribir(QStringLiteral("lista.csv"), "CODIGO;PRECIO\r\nA;12.50\r\nB;3.75\r\nC;1.234\r\nD;2.500\r\n");
    escribir(QStringLiteral("schema.ini"), "[lista.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCol1="
                                           "CODIGO Text\r\nCol2=PRECIO Double\r\n");
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(dir.filePath(QStringLiteral("lista.csv")))) << db.lastError().toStdString();
    QStringList precios;
    QChar marca;
    QString nota;
    ASSERT_TRUE(db.forEachRow(QStringLiteral("SELECT * FROM [lista.csv]"), {},
                              [&](const std::vector<QVariant>& fila) {
                                  precios
                                      << fila[1].toString() + u':' + QString::fromLatin1(fila[1].typeName());
                                  marca = db.rowDecimalMarks()[1];
                                  nota = db.rowMarkNotes()[1];
                                  return true;
                              }))
        << db.lastError().toStdString();
    EXPECT_EQ(precios, (QStringList{"12.5:double", "3.75:double", "1.234:double", "2.5:double"}));
    EXPECT_EQ(marca, QLatin1Char('.'));
    EXPECT_TRUE(nota.contains(QStringLiteral("se lee con \".\" como separador decimal")))
        << nota.toStdString();
}

// The note of a column read with a mark other than its source's usual one counts the cells that
// show it and those it changes, in words that agree with each count.
TEST(SourceCells, TheNoteOfAnUnusualMarkCountsTheCellsInWordsThatAgree)
{
    const struct {
        const char* precios;
        const char* nota;
    } casos[] = {
        {"12.5;3",
         "1 de sus celdas solo es importe asi (como \"12.5\") y ninguna cambia de valor con ese separador."},
        {"12.5;1.250",
         "1 de sus celdas solo es importe asi (como \"12.5\") y no es menos que la 1 que cambia de "
         "valor con ese separador (como \"1.250\")."},
        {"12.5;0.75;1.250",
         "2 de sus celdas solo son importes asi (como \"12.5\") y son al menos tantas como la 1 "
         "que cambia de valor con ese separador (como \"1.250\")."},
        {"12.5;0.75;1.250;2.500",
         "2 de sus celdas solo son importes asi (como \"12.5\") y son al menos tantas "
         "como las 2 que cambian de valor con ese separador (como \"1.250\")."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.precios);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("lista.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CODIGO;PRECIO\r\n");
        for (const QByteArray& precio : QByteArray(caso.precios).split(';'))
            f.write("A;" + precio + "\r\n");
        f.close();
        SourceDatabase db;
        ASSERT_TRUE(db.openFile(f.fileName())) << db.lastError().toStdString();
        QString nota;
        ASSERT_TRUE(db.forEachRow(QStringLiteral("SELECT * FROM [lista.csv]"), {},
                                  [&](const std::vector<QVariant>&) {
                                      nota = db.rowMarkNotes()[1];
                                      return true;
                                  }))
            << db.lastError().toStdString();
        EXPECT_EQ(nota, QStringLiteral(
                            "La columna PRECIO de lista.csv se lee con \".\" como separador decimal y no "
                            "con \",\", el habitual del origen: ") +
                            QString::fromUtf8(caso.nota));
    }
}

TEST(SourceCells, EachColumnHasTheDecimalMarkOfItsOwnCells)
{
    QTemporaryDir dir;
    const auto escribir = [&](const QString& nombre, const QByteArray& texto) {
        QFile f(dir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    };
    escribir(QStringLiteral("tab.txt"),
             "COD\tPRECIO\tMIXTO\tNADA\nT1\t12.5\t12,50\t1.234\nT2\t0.75\t12.50\tx\n"
             "T3\t1.250\t1.234\t5\n");
    escribir(QStringLiteral("a.csv"), "COD;PRECIO\nA1;1.234\nA2;consultar\n");
    escribir(QStringLiteral("b.csv"), "COD,PRECIO\nB1,12.50\nB2,3.5\n");
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(dir.path())) << db.lastError().toStdString();
    const auto marcas = [&](const QString& sql) {
        QStringList filas;
        EXPECT_TRUE(db.forEachRow(sql, {}, [&](const std::vector<QVariant>& fila) {
            QString texto = fila[0].toString() + u':';
            for (const QChar m : db.rowDecimalMarks())
                texto += m;
            filas << texto;
            return true;
        })) << db.lastError().toStdString();
        return filas;
    };
    // (An expression of one column reads with that column's mark.)
    EXPECT_EQ(marcas(QStringLiteral("SELECT COD, PRECIO, MIXTO, NADA, PRECIO & 'x' FROM [tab.txt]")),
              (QStringList{"T1:,.,,.", "T2:,.,,.", "T3:,.,,."}));
    EXPECT_EQ(
        marcas(QStringLiteral("SELECT COD, PRECIO FROM [a.csv] UNION ALL SELECT COD, PRECIO FROM [b.csv] "
                              "ORDER BY 1 DESC")),
        (QStringList{"B2:..", "B1:..", "A2:,,", "A1:,,"}));
    // SELECTs of one mark need no more than the statement's own columns.
    EXPECT_EQ(marcas(QStringLiteral("SELECT COD, PRECIO FROM [a.csv] UNION SELECT 'Z', '1' FROM [a.csv]")),
              (QStringList{"A1:,,", "A2:,,", "Z:,,"}));

    // A schema.ini that names the mark holds for every column of its file.
    escribir(QStringLiteral("schema.ini"), "[tab.txt]\nFormat=TabDelimited\nDecimalSymbol=,\n");
    SourceDatabase declarado;
    ASSERT_TRUE(declarado.openFile(dir.filePath(QStringLiteral("tab.txt"))))
        << declarado.lastError().toStdString();
    QString vistas;
    ASSERT_TRUE(declarado.forEachRow(QStringLiteral("SELECT PRECIO, MIXTO FROM [tab.txt]"), {},
                                     [&](const std::vector<QVariant>&) {
                                         for (const QChar m : declarado.rowDecimalMarks())
                                             vistas += m;
                                         return false;
                                     }));
    EXPECT_EQ(vistas, QStringLiteral(",,"));
}

// A formula whose workbook keeps no result (xlwt computes nothing) reaches the statement's rows as
// a cell of its own kind: not empty, not a value.
TEST(SourceCells, AFormulaWithoutItsValueIsNeitherEmptyNorAValue)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/celdas/formulas_xlwt.xls")))
        << db.lastError().toStdString();
    const SourceResult r = run(
        db, QStringLiteral("SELECT CODIGO, PRECIO, [PRECIO] & '' FROM [Hoja1$] WHERE PRECIO IS NOT NULL"));
    ASSERT_EQ(r.rows.size(), 3u);
    for (const auto& fila : r.rows) {
        EXPECT_TRUE(isFormulaWithoutValue(fila[1])) << fila[0].toString().toStdString();
        EXPECT_EQ(fila[2].toString(), QString());
    }
}

// An error value ("#N/A", "#REF!") reaches the statement's rows as an error cell, in .xlsx and .xls
// alike, also where the statement makes a value of it that shows it (a code trimmed or joined is
// never the text "#N/A"); where the statement compares it, it is its text, as it always was, and a
// value made of it that shows no error (a length, the other choice of an IIf) is that value.
TEST(SourceCells, AnErrorValueIsAnErrorCellWhereverAValueShowsIt)
{
    for (const char* file : {"xlsx_errores_codigo_lo/lista.xlsx", "xls_errores_codigo_lo/lista.xls"}) {
        SCOPED_TRACE(file);
        SourceDatabase db;
        ASSERT_TRUE(
            db.openFile(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/escritores/") + QLatin1String(file)))
            << db.lastError().toStdString();
        const SourceResult r =
            run(db, QStringLiteral("SELECT CODIGO, Trim(CODIGO), CODIGO & 'x', "
                                   "IIf(CODIGO IS NULL, '-', CODIGO), Len(CODIGO), PRECIO * 2, "
                                   "IIf(CODIGO = '#N/A', 'SIN-' & DESCRIPCION, CODIGO) "
                                   "FROM [Hoja1$] WHERE CODIGO <> '#REF!' ORDER BY PRECIO"));
        ASSERT_EQ(r.rows.size(), 6u);
        for (std::size_t k = 0; k < 2; ++k) {
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_EQ(errorCellText(r.rows[k][c]), QStringLiteral("#N/A")) << k << ", " << c;
            EXPECT_EQ(r.rows[k][4].toInt(), 4);
            EXPECT_EQ(r.rows[k][5].toDouble(), k == 0 ? 21.0 : 23.0);
        }
        EXPECT_EQ(r.rows[0][6], QVariant(QStringLiteral("SIN-Codigo no disponible")));
        // A value made of two error cells is the one it shows.
        const SourceResult dos =
            run(db, QStringLiteral("SELECT IIf(a.PRECIO > 0, b.DESCRIPCION, a.CODIGO) & '', a.CODIGO & "
                                   "b.DESCRIPCION FROM [Hoja1$] a, [Hoja1$] b WHERE a.CODIGO = '#REF!' "
                                   "AND b.DESCRIPCION = '#DIV/0!'"));
        ASSERT_EQ(dos.rows.size(), 1u);
        EXPECT_EQ(errorCellText(dos.rows[0][0]), QStringLiteral("#DIV/0!"));
        EXPECT_EQ(errorCellText(dos.rows[0][1]), QStringLiteral("#REF!"));
        EXPECT_EQ(r.rows[2][0], QVariant(QStringLiteral("E-004")));
        EXPECT_EQ(r.rows[2][2], QVariant(QStringLiteral("E-004x")));
        EXPECT_EQ(r.rows[2][4].toInt(), 5);
        // (An aggregate takes its cells as they were: a count counts errors too.)
        const SourceResult comparadas = run(
            db, QStringLiteral("SELECT COUNT(CODIGO), Min(Len(CODIGO)) FROM [Hoja1$] WHERE CODIGO = '#N/A' "
                               "AND CODIGO LIKE '#%' AND Trim(CODIGO) & '' = '#N/A'"));
        EXPECT_EQ(rowsOf(comparadas), QStringList{QStringLiteral("2|4")});
    }
}
