/*
 * Follows a source file from its connection string to the fields offered for mapping: the strings
 * written for each kind of file, the tables found once one is open, the preview of a table and the
 * pick list. The string tests compare whole texts, so a lost space or a reordered property fails
 * them. Where a source must really open, the test does it through a SourceDatabase of its own, on
 * a fixture or on a file it has just written.
 */
#include "sync/window/ConexionOrigen.h"
#include "platform/sources/SourceFixtures.h"
#include "support/ScriptedDialogs.h"
#include "sync/window/CatalogoCampos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina;
using namespace corvina::sync;
using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

TEST(Rango, JoinsOnlyCellsLongerThanFourCharactersTogether)
{
    // A1 and B2 make four characters and give no range, while A1 and G100 make six and do. Length
    // is not the whole rule: A and G100 make five and still give nothing, yet AA100 with an empty
    // end gives "AA100:". Spaces around a cell are dropped.
    const struct {
        const char *desde, *hasta, *esperado;
    } casos[] = {{"A1", "G100", "A1:G100"},
                 {"A1", "B2", ""},
                 {"A", "G100", ""},
                 {"AA100", "", "AA100:"},
                 {" A1 ", " J100 ", "A1:J100"}};
    for (const auto& c : casos)
        EXPECT_EQ(Rango(c.desde, c.hasta), QString::fromLatin1(c.esperado)) << c.desde << " " << c.hasta;
}

TEST(CadenaConexion, ExcelStringsByExtension)
{
    // The extension passed in is trimmed, matched without regard to case, and decides over the
    // path: the next case gives xls for the same .xlsx file and gets Jet with Excel 8.0.
    EXPECT_EQ(
        CadenaConexionExcel("/d/l.xlsx", " XLSX ", "Yes"),
        QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/l.xlsx;Extended Properties='Excel "
                       "12.0 Xml;HDR=Yes;IMEX=1;MaxScanRows=0';"));
    EXPECT_EQ(
        CadenaConexionExcel("/d/l.xlsx", "xls", "No"),
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/l.xlsx;Extended Properties='Excel "
                       "8.0;HDR=No;IMEX=1;MaxScanRows=0';"));
}

TEST(CadenaConexion, OneOrTwoOptionsByFileKind)
{
    // A text source names the folder, not the file, as its Data Source. The header word has no
    // effect here: No is passed and the string still says HDR=Yes.
    EXPECT_EQ(cadenasConexion("/d/lista.CSV", "", "No").primera,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/d\";Extended "
                             "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\""));
    EXPECT_EQ(cadenasConexion("/d/p.db", "", "Yes").primera,
              QStringLiteral("DRIVER=SQLite3 ODBC Driver;Database=/d/p.db;LongNames=0;Timeout=1000;NoTXN=0;"
                             "SyncPragma=NORMAL;StepAPI=0;"));
    EXPECT_EQ(cadenasConexion("/d/a.mdb", "clave", "Yes").primera,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.mdb;Jet OLEDB:Database "
                             "Password=clave;"));
    const CadenasOrigen dbf = cadenasConexion("/d/art.dbf", "", "Yes");
    EXPECT_EQ(dbf.primera, QStringLiteral("Provider=vfpoledb.1;Data Source=/d/;Collating Sequence=general"));
    EXPECT_EQ(dbf.segunda,
              QStringLiteral("Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=/d/;"
                             "Exclusive=No;NULL=NO;DELETED=YES;BACKGROUNDFETCH=NO;"));
    EXPECT_TRUE(cadenasConexion("/d/lista.pdf", "", "Yes").primera.isEmpty());

    // "Buscar otra opcion de conexion" switches to the second option and back.
    const CadenasOrigen xls = cadenasConexion("/d/l.xls", "", "Yes");
    EXPECT_EQ(xls.segunda, QStringLiteral("Driver={Microsoft Excel Driver (*.xls)};DriverId=790;Dbq=/d/l.xls;"
                                          "DefaultDir=/d;"));
    // The current string is compared without regard to case, so the first option in capitals still
    // leads to the second.
    EXPECT_EQ(otraOpcion(xls.primera.toUpper(), xls), xls.segunda);
    EXPECT_EQ(otraOpcion(xls.segunda, xls), xls.primera);
}

TEST(CadenaConexion, EveryStringTheEditorWritesOpensItsSource)
{
    for (const char* file :
         {"lista.xls", "lista.xlsx", "puntoycoma.csv", "precios.db", "dbf/articulos.dbf"}) {
        const CadenasOrigen c = cadenasConexion(fixture(QString::fromLatin1(file)), QString(), "Yes");
        for (const QString& cadena : {c.primera, c.segunda}) {
            if (cadena.isEmpty())
                continue;
            SourceDatabase db;
            EXPECT_TRUE(db.openConnectionString(cadena)) << file << ": " << db.lastError().toStdString();
            // Opening is not enough: a string can open a folder and find nothing there, so at
            // least one table must be offered as well.
            EXPECT_FALSE(tablasOfrecidas(db, fixture(QString::fromLatin1(file))).isEmpty()) << file;
        }
    }
}

TEST(TablasOfrecidas, SheetsCsvFileAndDbfBaseName)
{
    SourceDatabase xls;
    ASSERT_TRUE(xls.openFile(fixture("lista.xls")));
    // Sheet names keep their closing $, and the one with a space comes in single quotes, which
    // sentenciaPrevia takes off again.
    EXPECT_EQ(tablasOfrecidas(xls, fixture("lista.xls")),
              (QStringList{"Hoja1$", "'Lista 1$'", "Oculta$", "Vacia$"}));
    SourceDatabase csv;
    ASSERT_TRUE(csv.openFile(fixture("puntoycoma.csv")));
    EXPECT_EQ(tablasOfrecidas(csv, fixture("puntoycoma.csv")), (QStringList{"puntoycoma.csv"}));
}

TEST(TablasOfrecidas, OdbcSourceOffersItsCatalogueAndPreviewsThroughTheDriver)
{
    const QString driver = sqliteOdbcDriver();
    if (driver.isEmpty())
        GTEST_SKIP() << "the SQLite ODBC driver (Debian package libsqliteodbc) is not installed";
    SourceDatabase db;
    ASSERT_TRUE(
        db.openConnectionString(QStringLiteral("DRIVER={%1};Database=%2").arg(driver, fixture("precios.db"))))
        << db.lastError().toStdString();
    // Whatever the path box holds, the tables are the data source's own.
    EXPECT_EQ(tablasOfrecidas(db, QStringLiteral("/d/lista.xls")), QStringList{QStringLiteral("precios")});
    SourceResult r;
    ASSERT_TRUE(lecturaPrevia(db, sentenciaPrevia(QStringLiteral("precios"), QString()), &r))
        << db.lastError().toStdString();
    EXPECT_EQ(r.columns, (QStringList{"CODIGO", "DESC", "MARCA", "PRECIO"}));
    // A null prints as <null>, which keeps the missing MARCA of S2 apart from an empty text.
    EXPECT_EQ(rowsOf(r), (QStringList{"S1|Uno|M|2.5", "S2|Dos|<null>|0"}));
}

TEST(LecturaPrevia, ReadsAtMost99RowsOfTheChosenTable)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("larga.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("COD;PRECIO\n");
    // 250 rows are well over the limit, so the 99 below comes from the cap and not from the end of
    // the file. Fields are parted by semicolons, which leaves the comma free as the decimal sign
    // in 1,5.
    for (int i = 0; i < 250; ++i)
        f.write(QByteArray("C") + QByteArray::number(i) + ";1,5\n");
    // Closing flushes what QFile still buffers; without it the source could read a shorter file.
    f.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(f.fileName()));
    SourceResult r;
    ASSERT_TRUE(lecturaPrevia(db, sentenciaPrevia("larga.csv", ""), &r)) << db.lastError().toStdString();
    EXPECT_EQ(r.rows.size(), 99u);
    // Outer spaces and quotes go, and the range follows the $ directly inside the brackets.
    EXPECT_EQ(sentenciaPrevia(" 'Lista 1$' ", "A1:J100"), QStringLiteral("SELECT * FROM [Lista 1$A1:J100]"));
}

TEST(CamposDelOrigen, PickListIsTheFieldsThenThePseudoSources)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture("tabulado.txt")));
    QStringList campos;
    ASSERT_TRUE(camposDelOrigen(db, "SELECT * FROM [tabulado.txt]", &campos));
    EXPECT_EQ(listaSeleccion(campos),
              (QStringList{"COD", "NOMBRE", "CANT", "* Numero automaticamente", "* Nombre del Proveedor",
                           "* Nombre de la Hoja o Tabla", "* Moneda PESOS", "* Moneda DOLARES", " "}));
    // The call succeeds and still leaves the list empty, so true does not mean that there are
    // fields. The three names from the earlier call are not kept.
    ASSERT_TRUE(camposDelOrigen(db, "SELECT * FROM [tabulado.txt] WHERE CANT > 100", &campos));
    EXPECT_TRUE(campos.isEmpty());
}

TEST(CatalogoCampos, ThirtyEightTargetsWithTheirDefaults)
{
    const auto& c = catalogoCampos();
    ASSERT_EQ(c.size(), 38u);
    // Positions are checked as well as contents, because a grid built from the catalogue takes its
    // order and may be read by index.
    EXPECT_EQ(c[0].origenPorDefecto, PseudoOrigen::NumeroAutomatico);
    EXPECT_EQ(c[5].alias, QStringLiteral("ART_PRESENTACION"));
    EXPECT_EQ(c[5].origenPorDefecto, PseudoOrigen::NombreProveedor);
    EXPECT_EQ(c[16].alias, QStringLiteral("ART_PRECIO8"));
    EXPECT_EQ(c[16].descripcion, QStringLiteral("Clase de Precio 8"));
    EXPECT_EQ(c[26].alias, QStringLiteral("ART_FAMILIA6"));
    EXPECT_EQ(c[37].alias, QStringLiteral("ART_IMPUESTOS"));
    int conDefecto = 0;
    for (const auto& campo : c)
        conDefecto += campo.origenPorDefecto.isEmpty() ? 0 : 1;
    EXPECT_EQ(conDefecto, 2);
}

TEST(CrearSchemaIni, WritesFiveLinesBesideTheFileOrRefusesABareName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CrearSchemaIni(dir.filePath("lista.txt")));
    QFile ini(dir.filePath("schema.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("[lista.txt]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n"
                                        "CharacterSet=ANSI\r\nMaxScanRows=0\r\n"));
    ScopedScriptedDialogs scripted;
    // The answer must be queued before the call that asks for it; the pending count of 0
    // afterwards proves that the message came up.
    scripted->expectMessage(AnswerOK, QStringLiteral("La ruta del archivo no es valida."));
    EXPECT_FALSE(CrearSchemaIni(QStringLiteral("lista.txt")));
    EXPECT_EQ(scripted->pending(), 0u);
}

} // namespace
