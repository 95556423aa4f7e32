// The connection contract every backend keeps. Statements are SQL Server text where the
// connection speaks SQL Server (a server, or the family SQLite database that translates it) and
// SQLite text on a raw SQLite source reached through ODBC.

#include "platform/ado/ContractFixture.h"

#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QDateTime>
#include <functional>
#include <set>

using namespace ado;

namespace {

// Gives a std::string because GoogleTest messages can stream that directly.
std::string describe(const ErrorList& errors)
{
    return errors.descriptions().toStdString();
}

// Drops the table if an earlier run left it (a server keeps it), then creates it.
::testing::AssertionResult createTable(Connection& c, const QString& name, const QString& sqlServerColumns,
                                       const QString& sqliteColumns)
{
    // The drop fails when the table does not exist yet. Its error is cleared because a later
    // success leaves the list as it was, and the check after CREATE would then blame the wrong
    // statement.
    c.execute(QStringLiteral("DROP TABLE ") + name);
    c.errors().clear();
    const QString columns = c.dialect() == Dialect::Native ? sqliteColumns : sqlServerColumns;
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns));
    if (!c.errors().empty())
        return ::testing::AssertionFailure()
               << "CREATE TABLE " << name.toStdString() << ": " << describe(c.errors());
    return ::testing::AssertionSuccess();
}

// Returns the first column of the first row, or -1 when the statement gave no rows or no open
// recordset. No COUNT(*) can equal -1, so a failed query cannot pass for a count.
long scalar(Connection& c, const QString& sql)
{
    auto rs = c.execute(sql);
    if (!rs->isOpen() || rs->eof())
        return -1;
    return static_cast<long>(rs->value(0).toInt64());
}

// CT_ITEMS: an int key and a text of at most 10 characters.
::testing::AssertionResult createItems(Connection& c)
{
    // SQLite does not enforce the length in varchar(10), so its version adds a CHECK. The key is
    // declared "int" on purpose: as INTEGER PRIMARY KEY, SQLite would fill in a NULL key instead
    // of refusing it, and the test expecting error 515 depends on the refusal.
    return createTable(c, QStringLiteral("CT_ITEMS"),
                       QStringLiteral("ID int NOT NULL PRIMARY KEY, NOMBRE varchar(10) NULL"),
                       QStringLiteral("ID int NOT NULL PRIMARY KEY, NOMBRE varchar(10) NULL "
                                      "CONSTRAINT CK_LEN_CT_ITEMS_NOMBRE CHECK (length(NOMBRE) <= 10)"));
}

} // namespace

// This has to be a macro: GTEST_SKIP and ASSERT_TRUE return from the function they stand in, and
// in a helper they would end just the helper while the test went on. It expands to two statements,
// so it needs a braced block around it.
#define OPEN_CONTRACT_CONNECTION(c)                                                                          \
    if (connectionString().isEmpty())                                                                        \
        GTEST_SKIP() << "no connection string for this backend";                                             \
    ASSERT_TRUE((c).open(connectionString())) << describe((c).errors())

TEST_P(ConnectionContract, BatchGoesOnAfterAFailingStatementAndReportsItsNativeNumber)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createItems(c));
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, 'uno')"));
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());

    long affected = 0;
    // The middle statement repeats key 1. The ones before and after it must still take effect, so
    // a batch is neither stopped nor undone by one failure.
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (2, 'dos');\n"
                             "INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, 'repetido');\n"
                             "INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (3, 'tres')"),
              &affected);

    ASSERT_EQ(c.errors().count(), 1) << describe(c.errors());
    // 2627 is SQL Server's number for a broken primary key or unique constraint. The SQLite
    // backends must report it as well, so that callers can test one number.
    EXPECT_EQ(c.errors().first().nativeError, 2627);
    EXPECT_FALSE(c.errors().connectionLost());
    // The failed insert adds nothing to the total: 1 + 0 + 1 = 2.
    EXPECT_EQ(affected, 2);
    c.errors().clear();
    // Row 1 from before the batch plus rows 2 and 3 from it.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM CT_ITEMS")), 3);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM CT_ITEMS WHERE NOMBRE = 'repetido'")), 0);
}

TEST_P(ConnectionContract, RowsAffectedAddsUpTheChangingStatements)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createItems(c));
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, 'a');\n"
                             "INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (2, 'b');\n"
                             "INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (3, 'c')"));
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());

    long affected = 0;
    c.execute(QStringLiteral("UPDATE CT_ITEMS SET NOMBRE = 'x' WHERE ID IN (1, 2);\n"
                             "DELETE FROM CT_ITEMS WHERE ID = 3"),
              &affected);
    // Two rows updated plus one deleted.
    EXPECT_EQ(affected, 3);
    c.execute(QStringLiteral("UPDATE CT_ITEMS SET NOMBRE = 'y' WHERE ID = 99"), &affected);
    // The count is overwritten by each execute, not added to: the 3 from the previous batch
    // becomes 0. Matching no row is not an error.
    EXPECT_EQ(affected, 0);
    EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
}

TEST_P(ConnectionContract, ParametersBindInOrderAcrossTheStatementsOfABatch)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createItems(c));
    Command cmd(c, QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (?, ?);\n"
                                  "INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (?, ?)"));
    // Placeholders are filled in order through the whole batch, so 7 and "it's" go to the first
    // insert, 8 and NULL to the second. A default Value() stands for NULL, and a bound apostrophe
    // needs no doubling.
    cmd.addParameter(7).addParameter(QStringLiteral("it's")).addParameter(8).addParameter(Value());
    long affected = 0;
    cmd.execute(&affected);
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    EXPECT_EQ(affected, 2);

    Recordset rs;
    ASSERT_TRUE(
        rs.open(QStringLiteral("SELECT ID, NOMBRE FROM CT_ITEMS WHERE ID >= ? ORDER BY ID"), c, {Value(7)}));
    ASSERT_EQ(rs.recordCount(), 2);
    // Column names are matched without regard to case: the select says NOMBRE.
    EXPECT_EQ(rs.value("nombre"), Value(QStringLiteral("it's")));
    rs.moveNext();
    EXPECT_EQ(rs.value("ID").toInt64(), 8);
    EXPECT_TRUE(rs.field("NOMBRE").isNull());
}

TEST_P(ConnectionContract, OverLongTextIsRefusedWithTruncationNumber8152)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createItems(c));

    // Ten characters is exactly the limit and must pass. The eleventh, in the next insert, makes
    // the whole statement fail with 8152 instead of storing a shortened text.
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, '0123456789')"));
    EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (2, '0123456789X')"));
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().nativeError, 8152);
    c.errors().clear();
    c.execute(QStringLiteral("UPDATE CT_ITEMS SET NOMBRE = '0123456789X' WHERE ID = 1"));
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().nativeError, 8152);
    c.errors().clear();
    // Row 1 still holds its ten characters, so the refused update changed nothing, and the refused
    // insert left no row.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM CT_ITEMS WHERE NOMBRE = '0123456789'")), 1);
}

TEST_P(ConnectionContract, ErrorsListIsReplacedByTheNextFailureAndLeftBySuccess)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createItems(c));
    // The first row goes in, the second repeats its key (2627) and the third has a NULL key (515).
    // Failures within one batch pile up in statement order.
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, 'a');\n"
                             "INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, 'b');\n"
                             "INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (NULL, 'c')"));
    ASSERT_EQ(c.errors().count(), 2) << describe(c.errors());
    EXPECT_EQ(c.errors().item(0).nativeError, 2627);
    EXPECT_EQ(c.errors().item(1).nativeError, 515);
    for (const Error& e : c.errors()) {
        // An SQLSTATE is five characters long by definition.
        EXPECT_EQ(e.sqlState.size(), 5);
        EXPECT_NE(e.number, 0);
        EXPECT_FALSE(e.description.isEmpty());
    }

    // Each step: what it does, and the native numbers the list holds afterwards.
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<long> natives;
    };
    // Declared outside the steps, so the recordset stays open while the later ones run.
    Recordset rs;
    // The steps build on each other: each starts from the error list the previous one left, so
    // their order matters. The first two expect the pair 2627 and 515 from the batch above. The
    // last commits with no transaction begun, a failure with native number 0.
    const std::vector<Step> steps = {
        {"a statement that succeeds leaves the list",
         [&] { c.execute(QStringLiteral("SELECT COUNT(*) FROM CT_ITEMS")); },
         {2627, 515}},
        {"a recordset opened without error leaves it",
         [&] { rs.open(QStringLiteral("SELECT * FROM CT_ITEMS"), c); },
         {2627, 515}},
        {"a failing statement replaces it",
         [&] { c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, 'd')")); },
         {2627}},
        {"a failing recordset open replaces it",
         [&] {
             Recordset other;
             // 208 is SQL Server's number for an object name that does not exist.
             other.open(QStringLiteral("SELECT * FROM CT_NO_EXISTE"), c);
         },
         {208}},
        {"a failing commit replaces it", [&] { c.commitTrans(); }, {0}},
    };
    for (const Step& step : steps) {
        step.run();
        std::vector<long> natives;
        for (const Error& e : c.errors())
            natives.push_back(e.nativeError);
        EXPECT_EQ(natives, step.natives) << step.what << ": " << describe(c.errors());
    }
    c.errors().clear();
    EXPECT_TRUE(c.errors().empty());
}

TEST_P(ConnectionContract, RecordsetOverAKeylessTableWritesTheRowItReadByItsIdentity)
{
    // Checked before a connection is opened, so this backend is skipped whether or not it has a
    // connection string.
    if (std::string(GetParam().name) == "SqlServer")
        GTEST_SKIP() << "SQL Server keeps no row identity for clients";
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createTable(
        c, QStringLiteral("CT_SUELTA"),
        QStringLiteral("GRUPO varchar(10) NULL, CLAVE varchar(10) NULL, VALOR varchar(10) NULL"),
        QStringLiteral("GRUPO varchar(10) NULL, CLAVE varchar(10) NULL, VALOR varchar(10) NULL")));
    // The last two rows are equal in every column, so a WHERE built from their values could not
    // tell them apart.
    c.execute(QStringLiteral("INSERT INTO CT_SUELTA (GRUPO, CLAVE, VALOR) VALUES ('G', 'A', 'uno');\n"
                             "INSERT INTO CT_SUELTA (GRUPO, CLAVE, VALOR) VALUES ('G', 'B', 'dos');\n"
                             "INSERT INTO CT_SUELTA (GRUPO, CLAVE, VALOR) VALUES ('G', 'B', 'dos')"));
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    // Reads the table afresh instead of trusting the recordset under test. A multiset is used
    // because the select promises no order, while repeated values still have to be counted.
    const auto valores = [&c] {
        std::multiset<QString> out;
        auto all = c.execute(QStringLiteral("SELECT VALOR FROM CT_SUELTA"));
        for (; all->isOpen() && !all->eof(); all->moveNext())
            out.insert(all->value(0).toString());
        return out;
    };

    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT GRUPO, CLAVE, VALOR FROM CT_SUELTA WHERE CLAVE = 'B'"), c));
    ASSERT_EQ(rs.recordCount(), 2);
    // The first of two identical rows: only that one changes, and it stays the row's own.
    rs.setValue(QStringLiteral("VALOR"), QStringLiteral("tres"));
    ASSERT_TRUE(rs.update()) << describe(c.errors());
    // An update matching by value would have changed both twins and given "uno", "tres", "tres".
    EXPECT_EQ(valores(), (std::multiset<QString>{"uno", "dos", "tres"}));
    // A second write to the same row, whose stored values are no longer those first read. It must
    // still find that row and leave its former twin at "dos".
    rs.setValue(QStringLiteral("VALOR"), QStringLiteral("cuatro"));
    ASSERT_TRUE(rs.update()) << describe(c.errors());
    EXPECT_EQ(valores(), (std::multiset<QString>{"uno", "dos", "cuatro"}));
    // The second: the row still holding what was read.
    rs.moveNext();
    rs.setValue(QStringLiteral("VALOR"), QStringLiteral("cinco"));
    ASSERT_TRUE(rs.update()) << describe(c.errors());
    EXPECT_EQ(valores(), (std::multiset<QString>{"uno", "cuatro", "cinco"}));
    // Deletes the row just written as "cinco"; the other rows stay.
    ASSERT_TRUE(rs.deleteCurrent()) << describe(c.errors());
    EXPECT_EQ(valores(), (std::multiset<QString>{"uno", "cuatro"}));
    // A row added through the recordset is its own as well.
    ASSERT_TRUE(rs.addNew());
    rs.setValue(QStringLiteral("CLAVE"), QStringLiteral("B"));
    // "cuatro" repeats the VALOR of a row already there. The next update, made without reopening
    // the recordset, must change the added row and not that one.
    rs.setValue(QStringLiteral("VALOR"), QStringLiteral("cuatro"));
    ASSERT_TRUE(rs.update()) << describe(c.errors());
    rs.setValue(QStringLiteral("VALOR"), QStringLiteral("seis"));
    ASSERT_TRUE(rs.update()) << describe(c.errors());
    EXPECT_EQ(valores(), (std::multiset<QString>{"uno", "cuatro", "seis"}));
    EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
}

TEST_P(ConnectionContract, RecordsetReportsAdoTypesAndDefinedSizes)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    // Both dialects get the same column text, so the types and sizes reported have to follow from
    // these declarations on either side.
    const QString columns =
        QStringLiteral("C_VARCHAR varchar(50) NULL, C_CHAR char(4) NULL, C_INT int NULL, "
                       "C_SMALL smallint NULL, C_FLOAT float NULL, C_FECHA datetime NULL");
    ASSERT_TRUE(createTable(c, QStringLiteral("CT_TYPES"), columns, columns));
    c.execute(QStringLiteral("INSERT INTO CT_TYPES (C_VARCHAR, C_CHAR, C_INT, C_SMALL, C_FLOAT, C_FECHA) "
                             "VALUES ('texto', 'AB', 42, 7, 2.5, '2024-03-05 10:20:30')"));
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());

    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM CT_TYPES"), c)) << describe(c.errors());
    struct Expected {
        const char* name;
        DataType type;
        long definedSize;
    };
    const Expected expected[] = {
        {"C_VARCHAR", adVarChar, 50}, {"C_CHAR", adChar, 4},    {"C_INT", adInteger, 4},
        {"C_SMALL", adSmallInt, 2},   {"C_FLOAT", adDouble, 8}, {"C_FECHA", adDBTimeStamp, 16},
    };
    ASSERT_EQ(rs.fieldCount(), 6);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const Field f = rs.field(QString::fromLatin1(e.name));
        EXPECT_EQ(f.type, e.type);
        // Sizes are compared for the two character types alone; for the other columns the test
        // checks the type.
        if (e.type == adVarChar || e.type == adChar) {
            EXPECT_EQ(f.definedSize, e.definedSize);
        }
    }
    EXPECT_EQ(rs.value("C_INT").toInt64(), 42);
    EXPECT_DOUBLE_EQ(rs.value("C_FLOAT").toDouble(), 2.5);
    EXPECT_EQ(rs.value("C_FECHA").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    EXPECT_EQ(rs.value("C_VARCHAR").toString(), QStringLiteral("texto"));
}

TEST_P(ConnectionContract, UpdatableRecordsetWritesAddsAndDeletesRows)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(
        createTable(c, QStringLiteral("CT_EDIT"),
                    QStringLiteral("ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, CLAVE varchar(20) NOT NULL, "
                                   "VALOR varchar(50) NULL"),
                    QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, CLAVE varchar(20) NOT NULL, "
                                   "VALOR varchar(50) NULL")));
    // This row takes the first generated ID, so a new row's ID must be above 1, and it is the one
    // left over when the test ends.
    c.execute(QStringLiteral("INSERT INTO CT_EDIT (CLAVE, VALOR) VALUES ('OTRA', 'queda')"));
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());

    {
        // Each stage has its own block and recordset, so the next stage reads what was stored and
        // not what an earlier recordset remembers.
        Recordset rs;
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM CT_EDIT WHERE CLAVE = 'NUEVA'"), c));
        // A recordset with no rows is at both ends at once, and it can still take a new row.
        ASSERT_TRUE(rs.eof() && rs.bof());
        ASSERT_TRUE(rs.addNew());
        rs.setValue(QStringLiteral("CLAVE"), QStringLiteral("NUEVA"));
        rs.setValue(QStringLiteral("valor"), QStringLiteral("primero"));
        ASSERT_TRUE(rs.update()) << describe(c.errors());
        EXPECT_EQ(rs.editMode(), adEditNone);
        // ID was not set by the test. update() must bring back the key the database generated, and
        // the query below confirms that it belongs to the stored row.
        const long id = static_cast<long>(rs.value("ID").toInt64());
        EXPECT_GT(id, 1);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT ID FROM CT_EDIT WHERE CLAVE = 'NUEVA'")), id);
    }
    {
        Recordset rs;
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM CT_EDIT WHERE CLAVE = 'NUEVA'"), c));
        ASSERT_FALSE(rs.eof());
        rs.setValue(QStringLiteral("VALOR"), QStringLiteral("segundo"));
        // Setting a value on an existing row starts the edit by itself; there is no separate call
        // for it.
        EXPECT_EQ(rs.editMode(), adEditInProgress);
        ASSERT_TRUE(rs.update()) << describe(c.errors());
    }
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM CT_EDIT WHERE VALOR = 'segundo'")), 1);
    {
        Recordset rs;
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM CT_EDIT WHERE CLAVE = 'NUEVA'"), c));
        ASSERT_TRUE(rs.deleteCurrent()) << describe(c.errors());
        // The deleted row was the sole match, so the recordset is left at its end.
        EXPECT_TRUE(rs.eof());
    }
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM CT_EDIT")), 1);
    EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
}

TEST_P(ConnectionContract, RollbackUndoesTheWholeNestAndCommitCountsLevels)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createItems(c));

    ASSERT_TRUE(c.beginTrans());
    ASSERT_TRUE(c.beginTrans());
    EXPECT_EQ(c.transactionLevel(), 2);
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (1, 'a')"));
    // One rollback ends both levels, taking the count from 2 straight to 0, so no second rollback
    // is due for the outer beginTrans().
    ASSERT_TRUE(c.rollbackTrans());
    EXPECT_EQ(c.transactionLevel(), 0);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM CT_ITEMS")), 0);

    ASSERT_TRUE(c.beginTrans());
    ASSERT_TRUE(c.beginTrans());
    c.execute(QStringLiteral("INSERT INTO CT_ITEMS (ID, NOMBRE) VALUES (2, 'b')"));
    // A commit, unlike a rollback, closes one level: 2 to 1, then 1 to 0.
    ASSERT_TRUE(c.commitTrans());
    ASSERT_TRUE(c.commitTrans());
    EXPECT_FALSE(c.commitTrans()); // nothing left to commit
    ASSERT_EQ(c.errors().count(), 1);
    c.errors().clear();
    c.close();

    // A fresh connection shows that the commit reached the database. It finds one row, ID 2,
    // because ID 1 went with the rollback.
    Connection again;
    ASSERT_TRUE(again.open(connectionString())) << describe(again.errors());
    EXPECT_EQ(scalar(again, QStringLiteral("SELECT COUNT(*) FROM CT_ITEMS")), 1);
}

TEST_P(ConnectionContract, SchemaReadsListTablesColumnsAndKey)
{
    Connection c;
    OPEN_CONTRACT_CONNECTION(c);
    ASSERT_TRUE(createItems(c));

    bool found = false;
    // Backends may report names in different case, so the comparison ignores it.
    for (const TableInfo& t : c.schemaTables())
        found = found || t.name.compare(QLatin1String("ct_items"), Qt::CaseInsensitive) == 0;
    EXPECT_TRUE(found);

    std::set<QString> names;
    for (const ColumnInfo& col : c.schemaColumns(QStringLiteral("CT_ITEMS")))
        names.insert(col.name.toUpper());
    // Comparing whole sets also catches a column that should not be listed, and leaves the order
    // of columns open.
    EXPECT_EQ(names, (std::set<QString>{QStringLiteral("ID"), QStringLiteral("NOMBRE")}));
    const std::vector<QString> key = c.primaryKey(QStringLiteral("CT_ITEMS"));
    // An assertion and not an expectation, because key[0] is read next and must exist.
    ASSERT_EQ(key.size(), 1u);
    EXPECT_EQ(key[0].toUpper(), QStringLiteral("ID"));
    EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
}
