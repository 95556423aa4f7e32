// Client-side recordsets on the SQLite backend: moving, reading fields, and writing edits back
// to the table by key, by identity or by the whole original row.

#include "platform/ado/Connection.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ado;

namespace {

// Each fixture test opens a fresh SQLite file, builds its tables through executeNative, and then
// drives a Recordset by opening, moving, assigning and updating. Results are checked twice: on the
// recordset's own cursor and fields, and through separate counting queries that show what reached
// the table. Recordsets report failures into the error list of the connection they were opened on,
// so a test that expects an error clears or counts that list at the right moment. Two tests stand
// outside the fixture: one runs on a database whose tables already exist, the other feeds a
// recordset from a hand-built ResultSet with no connection.
std::string describe(const ErrorList& errors)
{
    return errors.descriptions().toStdString();
}

class RecordsetTest : public ::testing::Test {
protected:
    // Declared before the connection because members are destroyed in reverse order: the
    // connection goes first, and only then is the directory holding its file removed.
    QTemporaryDir dir;
    Connection c;
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // connection that did not open.
        ASSERT_TRUE(
            c.open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("rs.db"))))
            << describe(c.errors());
    }
    // Table set-up in plain SQLite, so these tests do not lean on the translator.
    void native(const QString& sql, const std::vector<Value>& params = {})
    {
        // The assertion below returns from this helper only. The calling test is marked as failed
        // but carries on with its next line.
        const BatchResult r = c.executeNative(sql, params);
        ASSERT_EQ(r.failedStatements, 0) << sql.toStdString() << ": " << describe(c.errors());
    }
    long count(const QString& sql, const std::vector<Value>& params = {})
    {
        // Gives the first cell of the first row, whatever the query selects. A query that returned
        // no rows gives -1, so a failed query cannot pass for a count of 0.
        const BatchResult r = c.executeNative(sql, params);
        return r.rows && !r.rows->rows.empty() ? static_cast<long>(r.rows->rows[0][0].toInt64()) : -1;
    }
};

} // namespace

TEST_F(RecordsetTest, MovesThroughRowsWithAdoBofEofAndPositions)
{
    native(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, nombre varchar(10));"
                          "INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')"));
    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT id, nombre FROM t ORDER BY id"), c));
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_FALSE(rs.bof());
    // Positions count from 1, so the first of the three rows is 1 and the last is 3.
    EXPECT_EQ(rs.absolutePosition(), 1);
    // The column was created as nombre; names match without regard to case.
    EXPECT_EQ(rs.value("NOMBRE").toString(), QStringLiteral("a"));
    rs.moveLast();
    EXPECT_EQ(rs.absolutePosition(), 3);
    // Stepping past row 3 leaves the cursor after the last row, where the position is no row
    // number but ADO's end marker, -3.
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.absolutePosition(), -3);
    EXPECT_TRUE(rs.field("nombre").isNull()); // no current row
    rs.moveNext();                            // stays at EOF
    EXPECT_TRUE(rs.eof());
    rs.moveFirst();
    // Stepping back from row 1 lands before the first row, where the position is ADO's other
    // marker, -2.
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.absolutePosition(), -2);
    // A direct jump works from the before-first position too. Position 2 is the row with id 2,
    // while field indexes count from 0.
    rs.setAbsolutePosition(2);
    EXPECT_EQ(rs.value(0).toInt64(), 2);
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("Id")), 0);
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("otro")), -1);
    // An unknown name gives -1 from fieldIndex but throws from field, so code unsure of a column
    // must ask for the index first.
    EXPECT_THROW(rs.field(QStringLiteral("otro")), std::out_of_range);

    Recordset empty;
    ASSERT_TRUE(empty.open(QStringLiteral("SELECT id FROM t WHERE id > 10"), c));
    // With no rows both ends hold at once, yet the recordset is open: it reports 0 records and
    // still knows its one column.
    EXPECT_TRUE(empty.bof() && empty.eof());
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(empty.fieldCount(), 1);

    rs.close();
    // Closed reads as -1, which keeps it apart from an open recordset with no rows, whose count is
    // 0.
    EXPECT_EQ(rs.recordCount(), -1);
    EXPECT_EQ(rs.state(), adStateClosed);
}

TEST_F(RecordsetTest, TakenRowHandsOverItsValuesAndReadsAsNullsAfter)
{
    native(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, nombre varchar(10));"
                          "INSERT INTO t VALUES (1,'a'),(2,'b')"));
    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT id, nombre FROM t ORDER BY id"), c));
    // takeRow moves the values out of the current row without moving the cursor or removing the
    // row, which is why the reads below give nulls rather than row 2.
    const std::vector<Value> first = rs.takeRow();
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(first[0].toInt64(), 1);
    EXPECT_EQ(first[1].toString(), QStringLiteral("a"));
    EXPECT_TRUE(rs.value(0).isNull());
    EXPECT_TRUE(rs.field(1).isNull());
    rs.moveNext();
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("b"));
    // The value was read just before and is still there to be taken: reading leaves the row
    // intact, taking empties it.
    EXPECT_EQ(rs.takeRow()[1].toString(), QStringLiteral("b"));
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.takeRow().empty()); // no current row
    // Taken rows still count, so loops that rely on positions or on the record count are not
    // disturbed.
    EXPECT_EQ(rs.recordCount(), 2);
}

TEST_F(RecordsetTest, AddNewReadsBackTheIdentityAndTheDefaults)
{
    native(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, nombre varchar(10), "
                          "alta datetime DEFAULT '2020-01-02 03:04:05', estado int DEFAULT 7)"));
    // This row uses up identity 1, so the new row must get 2. A recordset that merely numbered its
    // own rows would answer 1 and fail below.
    native(QStringLiteral("INSERT INTO t (nombre) VALUES ('previo')"));
    Recordset rs;
    // The false condition returns the columns without any rows, which is enough for addNew to work
    // on.
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM t WHERE 1 = 0"), c));
    ASSERT_TRUE(rs.addNew());
    // The recordset had no rows; the pending new row becomes the current one, so it is no longer
    // at the end.
    EXPECT_FALSE(rs.eof());
    rs.setValue(QStringLiteral("nombre"), QStringLiteral("nuevo"));
    ASSERT_TRUE(rs.update()) << describe(c.errors());
    // Only nombre was assigned. The identity 2, the estado 7 and the alta date were produced by
    // the table, so update must have read the stored row back.
    EXPECT_EQ(rs.value("id").toInt64(), 2);
    EXPECT_EQ(rs.value("estado").toInt64(), 7);
    EXPECT_EQ(rs.value("alta").toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    // The saved row has joined the recordset as its first and only record, although the query's
    // own condition would never select it.
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.absolutePosition(), 1);
}

TEST_F(RecordsetTest, FailedUpdateKeepsTheEditAndReportsTheError)
{
    native(QStringLiteral("CREATE TABLE t (clave varchar(10) PRIMARY KEY, valor varchar(10))"));
    native(QStringLiteral("INSERT INTO t VALUES ('A', 'uno')"));
    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM t"), c));
    ASSERT_TRUE(rs.addNew());
    // Key 'A' already exists, so the insert breaks the primary key.
    rs.setValue(QStringLiteral("clave"), QStringLiteral("A"));
    EXPECT_FALSE(rs.update());
    ASSERT_EQ(c.errors().count(), 1);
    // 2627 is SQL Server's number for a violated key. Callers see that number although the backend
    // here is SQLite.
    EXPECT_EQ(c.errors().first().nativeError, 2627);
    // The pending row survives the failure with its values, so a caller can correct the key and
    // call update again, or give up with cancelUpdate.
    EXPECT_EQ(rs.editMode(), adEditAdd);
    EXPECT_EQ(rs.value("clave").toString(), QStringLiteral("A"));

    // Cancelling drops the pending row and returns to the stored one: one record remains, and its
    // valor is 'uno' again.
    rs.cancelUpdate();
    EXPECT_EQ(rs.editMode(), adEditNone);
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value("valor").toString(), QStringLiteral("uno"));
}

TEST_F(RecordsetTest, EditOfATableWithoutKeyWritesOneRowEvenAmongIdenticalOnes)
{
    // No primary key and no identity, so a row can be told apart only by its original values.
    native(QStringLiteral(
        "CREATE TABLE t (grupo varchar(10), clave varchar(10), valor varchar(10), nota text)"));
    native(QStringLiteral(
        "INSERT INTO t VALUES ('G', 'A', 'uno', 'x'), ('G', 'B', 'dos', 'y'), ('G', 'B', 'dos', 'y')"));

    Recordset single;
    ASSERT_TRUE(single.open(QStringLiteral("SELECT * FROM t WHERE clave = 'A'"), c));
    // Assigning a field starts the edit by itself; no separate call comes first.
    single.setValue(QStringLiteral("valor"), QStringLiteral("UNO"));
    ASSERT_TRUE(single.update()) << describe(c.errors());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t WHERE valor = 'UNO'")), 1);

    // Two identical rows: the one written is one of them, never both.
    Recordset twins;
    ASSERT_TRUE(twins.open(QStringLiteral("SELECT * FROM t WHERE clave = 'B'"), c));
    twins.setValue(QStringLiteral("valor"), QStringLiteral("tres"));
    ASSERT_TRUE(twins.update()) << describe(c.errors());
    // Two rows held 'dos' and one remains. A plain UPDATE matching on the old values would have
    // changed both and left 0.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t WHERE valor = 'dos'")), 1);
    // The current row now holds 'tres', so the delete has to look for the values just written.
    // Searching with those read at open would remove the untouched twin instead.
    EXPECT_TRUE(twins.deleteCurrent()) << describe(c.errors());
    // Three rows minus one leaves two: the 'UNO' row and the twin that still holds 'dos'.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t WHERE valor = 'dos'")), 1);
    EXPECT_TRUE(c.errors().empty());
}

TEST_F(RecordsetTest, EditFindsTheRowByItsKeyEvenWhenOtherColumnsChangedMeanwhile)
{
    native(QStringLiteral("CREATE TABLE t (clave varchar(10) PRIMARY KEY, valor varchar(10), contador int)"));
    native(QStringLiteral("INSERT INTO t VALUES ('A', 'uno', 1), ('B', 'dos', 2)"));
    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM t ORDER BY clave"), c));
    // Changes the row behind the recordset, which still holds contador 1. Matching on the whole
    // original row would now find nothing.
    native(QStringLiteral("UPDATE t SET contador = 5 WHERE clave = 'A'"));
    rs.setValue(QStringLiteral("valor"), QStringLiteral("nuevo"));
    rs.moveNext(); // a move writes the pending edit
    EXPECT_EQ(rs.editMode(), adEditNone);
    // Both conditions matter: 'nuevo' shows that the row was found by its key, and 5 shows that
    // the update did not write the stale contador 1 back.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t WHERE valor = 'nuevo' AND contador = 5")), 1);

    // The move left the cursor on row B. Deleting this last row leaves the recordset at its end.
    ASSERT_TRUE(rs.deleteCurrent()) << describe(c.errors());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t")), 1);

    // The row went away behind the recordset's back: the edit reports it instead of succeeding.
    rs.moveFirst();
    native(QStringLiteral("DELETE FROM t"));
    rs.setValue(QStringLiteral("valor"), QStringLiteral("otro"));
    // The statement itself is valid but touches no row, and update must treat that as a failure
    // with one error.
    EXPECT_FALSE(rs.update());
    EXPECT_EQ(c.errors().count(), 1);
}

TEST_F(RecordsetTest, AssignedValuesTakeTheFieldType)
{
    native(QStringLiteral(
        "CREATE TABLE t (id int PRIMARY KEY, activo bit, importe money, cantidad int, alta datetime)"));
    native(QStringLiteral("INSERT INTO t VALUES (1, 1, 0, 0, NULL)"));
    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM t"), c));
    rs.setValue(QStringLiteral("activo"), QStringLiteral("False"));
    // Money keeps four decimals: 12.34565 times 10000 is 123456.5, and 123456 is expected below.
    // Rounding the half upwards would give 123457.
    rs.setValue(QStringLiteral("importe"), QStringLiteral("12.34565"));
    rs.setValue(QStringLiteral("cantidad"), QStringLiteral("7"));
    rs.setValue(QStringLiteral("alta"), QStringLiteral("2024-02-29 08:00:00"));
    EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
    // A refused assignment adds an error at once, without waiting for update, and leaves the
    // earlier pending value in place.
    rs.setValue(QStringLiteral("cantidad"), QStringLiteral("siete")); // refused, keeps 7
    EXPECT_EQ(c.errors().count(), 1);
    // Drops the expected refusal, so the message of a failing update would not carry it.
    c.errors().clear();
    ASSERT_TRUE(rs.update()) << describe(c.errors());

    // A second recordset reads the table itself, so these checks do not rest on values held in
    // memory by the edited one.
    Recordset again;
    ASSERT_TRUE(again.open(QStringLiteral("SELECT * FROM t"), c));
    EXPECT_EQ(again.value("activo"), Value(false));
    EXPECT_EQ(again.value("importe"), Value(CurrencyRaw{123456}));
    EXPECT_EQ(again.value("cantidad").toInt64(), 7);
    EXPECT_EQ(again.value("alta").toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 0)));
}

TEST_F(RecordsetTest, RowsFromSeveralTablesCannotBeEdited)
{
    native(QStringLiteral(
        "CREATE TABLE a (id int PRIMARY KEY, x int); CREATE TABLE b (id int PRIMARY KEY, y int);"
        "INSERT INTO a VALUES (1, 1); INSERT INTO b VALUES (1, 2)"));
    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT a.x, b.y FROM a INNER JOIN b ON b.id = a.id"), c));
    // The assignment is accepted; the refusal comes from update, since the row's columns belong to
    // two tables.
    rs.setValue(QStringLiteral("x"), Value(5));
    EXPECT_FALSE(rs.update());
    ASSERT_EQ(c.errors().count(), 1);
    // Here count returns the value of x, not a number of rows: 1 is the original value, and 5
    // would mean that the edit had been written.
    EXPECT_EQ(count(QStringLiteral("SELECT x FROM a")), 1);
}

// Every run of a kept statement hands its recordset the same column list: what one run finds
// (an expression typed by its values, a table changed since) must not show in an earlier one.
TEST_F(RecordsetTest, EachRecordsetKeepsTheColumnsItWasOpenedWith)
{
    Recordset number, text, again;
    // The same text runs three times and only the parameter changes: a number, a text, then a
    // number again. The checks wait until all three are open, when a shared column list would show
    // the last type everywhere.
    ASSERT_TRUE(number.open(QStringLiteral("SELECT ? AS x"), c, {Value(7)}));
    ASSERT_TRUE(text.open(QStringLiteral("SELECT ? AS x"), c, {Value(QStringLiteral("abc"))}));
    ASSERT_TRUE(again.open(QStringLiteral("SELECT ? AS x"), c, {Value(8)}));
    EXPECT_EQ(number.columns()[0].type, adInteger);
    EXPECT_EQ(text.columns()[0].type, adVarChar);
    // The size comes from the value: 'abc' has three characters.
    EXPECT_EQ(text.columns()[0].definedSize, 3);
    EXPECT_EQ(again.columns()[0].type, adInteger);

    native(QStringLiteral(
        "CREATE TABLE t (id int PRIMARY KEY, nombre varchar(10)); INSERT INTO t VALUES (1,'a')"));
    Recordset before, after;
    ASSERT_TRUE(before.open(QStringLiteral("SELECT * FROM t WHERE id = ?"), c, {Value(1)}));
    native(QStringLiteral("ALTER TABLE t ADD COLUMN extra int"));
    ASSERT_TRUE(after.open(QStringLiteral("SELECT * FROM t WHERE id = ?"), c, {Value(1)}));
    // The star is expanded anew after the ALTER, so the later recordset has three columns while
    // the earlier one keeps its two.
    EXPECT_EQ(before.fieldCount(), 2);
    EXPECT_EQ(after.fieldCount(), 3);

    // A result that changes its columns changes its own copy only.
    ResultSet first;
    ColumnInfo column;
    column.name = QStringLiteral("A");
    first.setColumns({column});
    // Copying may share the column list, so the edit below must split it off: three holders exist
    // by then, and only the one edited may read 'B'.
    ResultSet second = first;
    Recordset wrapped;
    wrapped.openFromResult(first, nullptr);
    second.editColumns()[0].name = QStringLiteral("B");
    EXPECT_EQ(first.columns()[0].name, QStringLiteral("A"));
    EXPECT_EQ(wrapped.columns()[0].name, QStringLiteral("A"));
    EXPECT_EQ(second.columns()[0].name, QStringLiteral("B"));
}

TEST(RecordsetOnFamilySchema, SettingsRowAndFailedStatementRowAreWrittenThroughRecordsets)
{
    // The helper supplies a database in which TA_CONFIGURACION and AUX_ERR already exist. Unlike
    // the fixture tests, the recordsets here also send SQL Server syntax, such as table hints and
    // TOP, through the connection.
    corvina::test::TestDatabase db;
    Connection& c = db.connection();
    db.exec(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, PoliticaNegocio) VALUES "
                       "('DATOS', 'PIVA', '21', 0), ('OTRO', 'PIVA', '10.5', 0), ('OTRO', 'PIVA', '27', 0)"));

    // A settings write: the key in mixed case finds the row; the table has no key of its own.
    Recordset cfg;
    ASSERT_TRUE(
        cfg.open(QStringLiteral(
                     "SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'Piva' AND GRUPO = 'otro'"),
                 c))
        << describe(c.errors());
    // 'Piva' and 'otro' match the two rows stored as 'PIVA' and 'OTRO'; the 'DATOS' row stays out.
    ASSERT_EQ(cfg.recordCount(), 2);
    cfg.setValue(QStringLiteral("VALOR"), QStringLiteral("11"));
    cfg.setValue(QStringLiteral("PoliticaNegocio"), QStringLiteral("False"));
    ASSERT_TRUE(cfg.update()) << describe(c.errors());
    // Both rows of the result share GRUPO and CLAVE, so only the other original values single out
    // the current one. The '27' row must keep its value.
    EXPECT_EQ(db.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("VALOR = '11'")), 1);
    EXPECT_EQ(db.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("VALOR IN ('21', '27')")), 2);
    ASSERT_TRUE(cfg.deleteCurrent()) << describe(c.errors());
    EXPECT_EQ(db.count(QStringLiteral("TA_CONFIGURACION")), 2);

    // A failed-statement row: the identity comes back after AddNew.
    Recordset aux;
    ASSERT_TRUE(aux.open(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), c))
        << describe(c.errors());
    ASSERT_TRUE(aux.addNew());
    aux.setValue(QStringLiteral("Proceso"), QStringLiteral("corvina"));
    aux.setValue(QStringLiteral("Error"), Value(2627));
    aux.setValue(QStringLiteral("sql"), QStringLiteral("INSERT INTO X VALUES ('it''s')"));
    ASSERT_TRUE(aux.update()) << describe(c.errors());
    // The identity was not assigned, so a positive ID can only have come back from the table.
    EXPECT_GT(aux.value("ID").toInt64(), 0);
    EXPECT_EQ(db.count(QStringLiteral("AUX_ERR"), QStringLiteral("Error = 2627")), 1);
    EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
}

TEST_F(RecordsetTest, NumericFieldsTakeOnlyTextsTheDecimalReaderReads)
{
    native(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, cantidad int, precio float)"));
    native(QStringLiteral("INSERT INTO t VALUES (1, 0, 0)"));
    struct Case {
        const char* text;
        bool taken;
    };
    // Blanks around the number and an exponent are accepted, even for the int column, where "1e2"
    // is 100. The words nan and inf, which C's own number parser takes, are refused, and so is a
    // decimal comma.
    const Case cases[] = {{" 12 ", true}, {"1e2", true}, {"nan", false}, {"inf", false}, {"12,5", false}};
    for (const Case& k : cases) {
        for (const char* campo : {"cantidad", "precio"}) {
            // A new recordset for each pair of text and column, so no pending edit carries over
            // into the next case.
            Recordset rs;
            ASSERT_TRUE(rs.open(QStringLiteral("SELECT * FROM t"), c));
            c.errors().clear();
            rs.setValue(QString::fromLatin1(campo), QString::fromLatin1(k.text));
            // An empty error list means the text was taken, so it must equal the flag of the case.
            EXPECT_EQ(c.errors().empty(), k.taken) << campo << " " << k.text;
            rs.cancelUpdate();
        }
    }
}

TEST(RecordsetFields, LookUpByNameFindsWhatAComparisonWithoutRegardToCaseFinds)
{
    // Plain ASCII names are looked up by a hash; the answer must be the first column that Qt's
    // comparison without regard to case finds, non-ASCII names (some fold to ASCII) included.
    const std::vector<std::vector<QString>> shapes = {
        {"IdArticulo", "PRECIO", "Descripcion", "idarticulo", "P", "Precio1", ""},
        {"Codigo", QString::fromUtf8("Año"), QString::fromUtf8("\u212A"), "S", QString::fromUtf8("\u017Fx")},
    };
    // Covers the edges of the lookup: surrounding blanks, empty and blank names, names one letter
    // short or long, and letters outside ASCII. The Kelvin sign folds to k and the long s to s, so
    // "k" and "sx" must find columns whose names are not ASCII.
    const QStringList wanted = {"idarticulo",
                                " IDARTICULO ",
                                "precio",
                                "Precio1",
                                "precio2",
                                "p",
                                "",
                                "  ",
                                "x",
                                "codigo",
                                QString::fromUtf8("AÑO"),
                                "k",
                                "K",
                                "sx",
                                "SX",
                                QString::fromUtf8("\u212A"),
                                "IdArticul",
                                "IdArticuloo"};
    for (const auto& names : shapes) {
        ado::ResultSet result;
        for (const QString& n : names) {
            ado::ColumnInfo c;
            c.name = n;
            result.editColumns().push_back(c);
        }
        ado::Recordset rs;
        rs.openFromResult(result, nullptr);
        for (const QString& w : wanted) {
            int expected = -1;
            // The reference answer is a plain scan that stops at the first match: "idarticulo"
            // gives 0, not the duplicate at 3, and "p" gives 4. A name in no column keeps -1.
            for (std::size_t i = 0; i < names.size() && expected < 0; ++i) {
                // Only the wanted name is trimmed. Two blanks therefore become an empty name,
                // which finds the unnamed column at 6 in the first shape and nothing in the
                // second.
                if (names[i].compare(w.trimmed(), Qt::CaseInsensitive) == 0)
                    expected = static_cast<int>(i);
            }
            EXPECT_EQ(rs.fieldIndex(w), expected)
                << w.toStdString() << " among " << names.front().toStdString();
        }
    }
}
