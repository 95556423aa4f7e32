// A list whose connection string names an ODBC data source, through the SQLite ODBC driver, named
// by the path of its library so that nothing has to be registered with the driver manager.

#include "platform/sources/OdbcSource.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

// The rows are chosen for the queries below: S2 has a price of 0, so PRECIO > 0 drops it, and a
// Null CANT. The view is there to show that the catalogue lists views beside tables.
void writeDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE precios (CODIGO TEXT, PRECIO REAL, CANT INTEGER);"
                           "INSERT INTO precios VALUES ('S1', 2.5, 3), ('S2', 0, NULL), ('S3', 10, 1);"
                           "CREATE VIEW caros AS SELECT * FROM precios WHERE PRECIO > 5;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

class OdbcSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver = sqliteOdbcDriver();
        // GTEST_SKIP returns from SetUp and the test body does not run, so the tests of this
        // fixture can count on a driver and a written database.
        if (driver.isEmpty())
            GTEST_SKIP() << "the SQLite ODBC driver (Debian package libsqliteodbc) is not installed";
        path = dir.filePath(QStringLiteral("origen.db"));
        writeDatabase(path);
    }
    // The path quoted the OLE DB way, which the driver itself would not understand.
    QString connection(const QString& lead = QString()) const
    {
        // The lead goes in front as it is, so it must bring its own ";". Both values are given to
        // one arg() call, which fills them in a single pass and leaves any "%2" inside the
        // driver's path alone.
        return lead +
               QStringLiteral("DRIVER={%1};Database=\"%2\";UID=lector;PWD=secreto123").arg(driver, path);
    }
    QTemporaryDir dir;
    QString driver;
    QString path;
};

TEST(OdbcConnectionString, FileFormsStayWithTheFileReadersAndEveryOtherGoesToOdbc)
{
    // The driver weighs more than the provider: MSDASQL with a DSN goes to ODBC, but MSDASQL with
    // the Excel driver stays with the file readers. The SQLite driver given by its usual name is a
    // file form too, which is why the fixture names it by its library path.
    const struct {
        const char* text;
        bool odbc;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/l.xls;Extended Properties='Excel 8.0;HDR=Yes';",
         false},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/l.xlsx;", false},
        {"Driver={Microsoft Excel Driver (*.xls)};DriverId=790;Dbq=/d/l.xls;DefaultDir=/d;", false},
        {"DRIVER={Microsoft Text Driver (*.txt; *.csv)};DBQ=/d;", false},
        {"Provider=vfpoledb.1;Data Source=/d/;Collating Sequence=general", false},
        {"Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=/d/;", false},
        {"DRIVER=SQLite3 ODBC Driver;Database=/d/p.db;LongNames=0;", false},
        {"Data Source=/d/l.xls", false},
        {"DSN=Proveedor;UID=u;PWD=p", true},
        {"DRIVER={PostgreSQL Unicode};SERVER=10.0.0.1;DATABASE=precios", true},
        {"Provider=MSDASQL;DSN=Proveedor", true},
        {"Provider=MSDASQL;Driver={Microsoft Excel Driver (*.xls)};Dbq=/d/l.xls", false},
        {"Provider=SQLOLEDB;Server=srv;Database=precios", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOdbcConnectionString(QString::fromLatin1(c.text)), c.odbc) << c.text;
}

// Provider is left out of what the driver manager gets, and a quoted value comes out in braces, so
// the DSN written inside the password stays part of the password.
TEST(OdbcConnectionString, QuotedValuesReachTheDriverAsOneValueEach)
{
    // A value quoted the OLE DB way would be split by the driver manager at its ";".
    EXPECT_EQ(odbcDriverString(QStringLiteral("Provider=MSDASQL;DSN=Lista;PWD=\"a;DSN=otra\";UID=u")),
              QStringLiteral("DSN=Lista;PWD={a;DSN=otra};UID=u"));
    // A value already in braces passes unchanged, with its "}}" still doubled, since that is how a
    // "}" is written inside braces.
    EXPECT_EQ(odbcDriverString(QStringLiteral("Driver={Mi Driver};PWD={x}}y}")),
              QStringLiteral("DRIVER={Mi Driver};PWD={x}}y}"));
}

TEST_F(OdbcSourceTest, TablesComeFromTheCatalogueAndTheStatementRunsAsWritten)
{
    // The same string must work bare and behind the MSDASQL provider, with the same tables and
    // rows.
    for (const QString& lead : {QString(), QStringLiteral("Provider=MSDASQL;")}) {
        SCOPED_TRACE(lead.toStdString());
        SourceDatabase db;
        ASSERT_TRUE(db.openConnectionString(connection(lead))) << db.lastError().toStdString();
        // Shows that the ODBC path was taken, and not the reader that opens SQLite files directly.
        EXPECT_EQ(db.kind(), SourceKind::Odbc);
        EXPECT_TRUE(db.isOpen());
        const QStringList tables = db.tables();
        EXPECT_TRUE(tables.contains(QStringLiteral("precios"))) << tables.join(u',').toStdString();
        EXPECT_TRUE(tables.contains(QStringLiteral("caros")));

        SourceResult r;
        // "&" is the driver's own operator here (bitwise in SQLite), not Jet's text join.
        ASSERT_TRUE(db.query(QStringLiteral("SELECT CODIGO, PRECIO, CANT, 6 & 3 AS Y FROM precios "
                                            "WHERE PRECIO > 0 ORDER BY CODIGO"),
                             &r))
            << db.lastError().toStdString();
        EXPECT_EQ(r.columns, (QStringList{"CODIGO", "PRECIO", "CANT", "Y"}));
        // 6 & 3 is 110 and 011 in binary, which gives 010, or 2; a text join would have given 63.
        EXPECT_EQ(rowsOf(r), (QStringList{"S1|2.5|3|2", "S3|10|1|2"}));
    }
}

TEST_F(OdbcSourceTest, PreviewStopsWhenTheReaderHasEnough)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openConnectionString(connection())) << db.lastError().toStdString();
    QStringList columns;
    int rows = 0;
    ASSERT_TRUE(db.forEachRow(
        QStringLiteral("SELECT * FROM [precios]"), [&](const QStringList& c) { columns = c; },
        [&](const std::vector<QVariant>& row) {
            // No price in the table is Null, and the 0 of S2 must not arrive as one.
            EXPECT_FALSE(row.at(1).isNull());
            // The first row gives 1 < 2 and goes on; the second gives false and ends the reading
            // before S3. Stopping this way is no failure: forEachRow still returns true.
            return ++rows < 2;
        }));
    EXPECT_EQ(columns, (QStringList{"CODIGO", "PRECIO", "CANT"}));
    EXPECT_EQ(rows, 2);
}

TEST_F(OdbcSourceTest, StatementsThatWouldChangeTheSourceOrFailAreRefusedByName)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openConnectionString(connection())) << db.lastError().toStdString();
    // A plain write, a write behind a harmless SELECT, and a read of a table that does not exist.
    for (const char* sql : {"DELETE FROM precios", "SELECT 1; DELETE FROM precios", "SELECT * FROM nada"}) {
        SourceResult r;
        EXPECT_FALSE(db.query(QString::fromLatin1(sql), &r)) << sql;
        EXPECT_TRUE(r.rows.empty());
        EXPECT_TRUE(db.lastError().contains(QString::fromLatin1(sql))) << db.lastError().toStdString();
    }
    SourceResult r;
    // The count of 3 shows that neither DELETE reached the table, and that the connection still
    // works after the refusals.
    ASSERT_TRUE(db.query(QStringLiteral("SELECT COUNT(*) FROM precios"), &r));
    EXPECT_EQ(rowsOf(r), QStringList{QStringLiteral("3")});
}

TEST_F(OdbcSourceTest, FailingConnectionGivesASpanishMessageWithoutThePassword)
{
    // SQLite would create a missing file but not a missing folder, so the path needs an absent
    // folder for the connection to fail.
    const QString missingFolder = dir.filePath(QStringLiteral("no/existe/base.db"));
    // Three different failures: a data source nobody registered, a driver library that cannot be
    // loaded, and a working driver that cannot open its database.
    for (const QString& text :
         {QStringLiteral("DSN=CorvinaNoExiste;UID=u;PWD=secreto123"),
          QStringLiteral("DRIVER={/no/existe/libnada.so};Database=x;PWD=secreto123"),
          QStringLiteral("DRIVER={%1};Database=%2;PWD=secreto123").arg(driver, missingFolder)}) {
        SourceDatabase db;
        EXPECT_FALSE(db.openConnectionString(text)) << text.toStdString();
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(
            db.lastError().startsWith(QStringLiteral("No se puede conectar con el origen de datos ODBC")))
            << db.lastError().toStdString();
        EXPECT_FALSE(db.lastError().contains(QStringLiteral("secreto123")));
        // Asking a source that did not open for its tables gives an empty list.
        EXPECT_TRUE(db.tables().isEmpty());
    }
}

} // namespace
