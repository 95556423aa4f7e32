// What a statement gives on the embedded database must be what the server gives: dates, text
// comparison on expressions, fixed-length text, numbers, the constructs the program writes, and
// the server's errors where the server fails. Through the real connection, translator and backend.

#include "platform/ado/Connection.h"
#include "platform/ado/SqliteHandle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ado;

namespace {

// Sends SQL Server statements through a Connection opened on a SQLite file and compares the rows,
// or the native error number, with what SQL Server gives. Three helpers carry the tests: run for
// statements that must succeed, rows for a result flattened to text, and failure for the error
// number of a statement. They share the one connection and its error list, which each helper
// clears before executing. Most tests walk a table of cases over data inserted at their start, so
// the expected values depend on those rows and on the order of the statements. One test also opens
// the same file directly, to see the stored values and the triggers.
class SqlServerSemantics : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Connection c;
    void SetUp() override
    {
        // The file name matters beyond this line: the test on added and dropped columns builds the
        // same path to open the file a second time.
        ASSERT_TRUE(
            c.open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("f.db"))))
            << c.errors().descriptions().toStdString();
    }
    void run(const QString& sql)
    {
        // Clearing first means that an error found afterwards belongs to this statement and not to
        // an earlier one that was expected to fail.
        c.errors().clear();
        c.execute(sql);
        ASSERT_TRUE(c.errors().empty())
            << sql.toStdString() << ": " << c.errors().descriptions().toStdString();
    }
    // The rows of a query as "a|b" lines, or "ERROR <native>: <description>".
    QStringList rows(const QString& sql)
    {
        c.errors().clear();
        auto rs = c.execute(sql);
        if (!c.errors().empty()) {
            // Only the first error is shown, as a single line, so a failing query can be compared
            // like any other result.
            const Error& e = c.errors().item(0);
            return {QStringLiteral("ERROR %1: %2").arg(e.nativeError).arg(e.description)};
        }
        QStringList out;
        // A statement without a result set, such as an UPDATE, leaves the list empty; the isOpen
        // test keeps the loop away from a closed recordset.
        while (rs->isOpen() && !rs->eof()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const Value v = rs->value(i);
                // NULL is spelled out to keep it apart from empty text, which gives an empty cell:
                // "0007||NULL" holds one of each.
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            out << cells.join(u'|');
            rs->moveNext();
        }
        return out;
    }
    // The native error number of a statement that must fail, 0 when it did not.
    long failure(const QString& sql)
    {
        c.errors().clear();
        c.execute(sql);
        // Returning 0 for success lets a comparison with the expected number also catch a
        // statement that wrongly went through.
        return c.errors().empty() ? 0 : c.errors().item(0).nativeError;
    }
};

TEST_F(SqlServerSemantics, TextHoldingANulCharacterEndsThereInsteadOfLoopingForever)
{
    // The NUL stands alone, at the end of a statement, and between two statements. The text stops
    // there, so what follows it is no statement and counts as no failure.
    for (const QString& sql : {QString(QChar(0)), QStringLiteral("SELECT 1 ") + QChar(0),
                               QStringLiteral("SELECT 1;") + QChar(0) + QStringLiteral("SELECT 2")}) {
        c.errors().clear();
        const BatchResult r = c.executeNative(sql);
        EXPECT_EQ(r.failedStatements, 0);
        EXPECT_TRUE(c.errors().empty());
    }
}

// Codigo is fixed-length so that padding shows, Importe and Tasa carry different decimal rules,
// and the identity gives the tests a stable order to read rows in.
const char* const kTables = R"sql(
CREATE TABLE MOV (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, Fecha datetime NULL, Codigo char(4) NULL,
  Nombre varchar(30) NULL, Importe money NULL, Cantidad int NULL, Tasa decimal(18,4) NULL)
)sql";

TEST_F(SqlServerSemantics, DateLiteralsInEveryNeutralFormAreThatDate)
{
    run(kTables);
    // Stored through each form, the same three dates come back in one stored form.
    run("INSERT INTO MOV (Codigo, Fecha) VALUES ('a', '20240315'), ('b', '2024-03-15T10:30:00'), "
        "('c', '20240331 23:59:59'), ('d', '2024-03-31'), ('e', '2024-04-01 00:00:00')");
    run("INSERT MOV (Codigo, Fecha) SELECT 'f', '2024-03-16'");
    // Row e was inserted in the long form and is rewritten in the compact one; the listing below
    // must show the same date for it.
    run("UPDATE MOV SET Fecha = '20240401' WHERE Codigo = 'e'");
    // Style 120 turns each stored value into one text form. The rows come in ID order, so the
    // updated e is still fifth and f, inserted by the SELECT, is last.
    EXPECT_EQ(rows("SELECT CONVERT(varchar(19), Fecha, 120) FROM MOV ORDER BY ID"),
              (QStringList{"2024-03-15 00:00:00", "2024-03-15 10:30:00", "2024-03-31 23:59:59",
                           "2024-03-31 00:00:00", "2024-04-01 00:00:00", "2024-03-16 00:00:00"}));
    // Each condition is paired with the codes it must select. Row c falls on 31 March at 23:59:59,
    // so <= '2024-03-31', which means midnight, leaves it out and gives a,b,d,f.
    struct Case {
        const char* where;
        const char* codes;
    } cases[] = {
        {"Fecha = '20240315'", "a"},
        {"Fecha = '2024-03-15'", "a"},
        {"'2024-03-15' = Fecha", "a"},
        {"Fecha >= '2024-03-15' AND Fecha < '2024-03-16'", "a,b"},
        {"Fecha BETWEEN '20240331' AND '2024-03-31T23:59:59'", "c,d"},
        {"Fecha <= '2024-03-31'", "a,b,d,f"},
        {"Fecha > '20240331 12:00:00'", "c,e"},
        {"MOV.Fecha = '2024-04-01T00:00:00'", "e"},
    };
    // The loop variable hides the connection member c inside this loop; rows still uses the
    // member.
    for (const Case& c : cases) {
        QStringList codes;
        // Codigo is char(4) and reads back padded, so the blanks are trimmed before the codes are
        // joined.
        for (const QString& r :
             rows(QStringLiteral("SELECT Codigo FROM MOV WHERE %1 ORDER BY ID").arg(c.where)))
            codes << r.trimmed();
        EXPECT_EQ(codes.join(u','), QString::fromLatin1(c.codes)) << c.where;
    }
}

TEST_F(SqlServerSemantics, TextThatIsNotADateFailsWithTheConversionError)
{
    run(kTables);
    run("INSERT INTO MOV (Codigo, Fecha) VALUES ('a', '20240315')");
    // The numbers tell the failures apart: 241 is text that is no date, 242 a date outside the
    // range of datetime, which starts in 1753, 517 a DATEADD result past its end, and 8115 an
    // amount too large for an int. '03/15/2024' fails because dates are read day first and there
    // is no month 15.
    struct Case {
        const char* sql;
        long native;
    } cases[] = {
        {"INSERT INTO MOV (Codigo, Fecha) VALUES ('b', '03/15/2024')", 241},
        {"INSERT INTO MOV (Codigo, Fecha) SELECT 'b', 'mañana'", 241},
        {"UPDATE MOV SET Fecha = '2024-02-30'", 241},
        {"UPDATE MOV SET Fecha = Codigo + 'x'", 241},
        {"SELECT Codigo FROM MOV WHERE Fecha > 'ayer'", 241},
        {"INSERT INTO MOV (Codigo, Fecha) VALUES ('b', '17000101')", 242},
        {"SELECT DATEADD(day, 3000000, Fecha) FROM MOV", 517},
        {"SELECT DATEADD(hour, 9999999999, Fecha) FROM MOV", 8115},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(QString::fromUtf8(c.sql)), c.native) << c.sql;
    // Nothing of the failed writes stayed.
    EXPECT_EQ(rows("SELECT COUNT(*), MIN(CONVERT(varchar(10), Fecha, 120)) FROM MOV"),
              QStringList{"1|2024-03-15"});
    // A parameter holding a date in any neutral form is stored as that date too.
    c.errors().clear();
    // The text goes in as a parameter, so no literal in the statement can be rewritten in advance;
    // the conversion has to happen to the value itself.
    c.execute(QStringLiteral("INSERT INTO MOV (Codigo, Fecha) VALUES ('p', ?)"), nullptr,
              {Value(QStringLiteral("20240102"))});
    EXPECT_EQ(rows("SELECT CONVERT(varchar(19), Fecha, 120) FROM MOV WHERE Codigo = 'p'"),
              QStringList{"2024-01-02 00:00:00"});
}

TEST_F(SqlServerSemantics, IsDateTellsDatesFromOtherText)
{
    // With the day first, '15/03/2024' is a date and '03/15/2024' is not. 30 February and empty
    // text give 0 as well.
    struct Case {
        const char* text;
        const char* isDate;
    } cases[] = {
        {"20240315", "1"},       {"2024-03-15", "1"}, {"2024-03-15T10:20:30", "1"},
        {"20240315 10:20", "1"}, {"20240230", "0"},   {"15/03/2024", "1"},
        {"03/15/2024", "0"},     {"hola", "0"},       {"", "0"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rows(QStringLiteral("SELECT ISDATE('%1')").arg(QString::fromLatin1(k.text))),
                  QStringList{QString::fromLatin1(k.isDate)})
            << k.text;
}

TEST_F(SqlServerSemantics, ExpressionsOverTextCompareAsTheCollation)
{
    run(kTables);
    // Three spellings of caja, one with trailing blanks, and a lower-case apple that a byte-wise
    // sort would put after Banana and Bolsa.
    run("INSERT INTO MOV (Nombre) VALUES ('Caja'), ('CAJA  '), ('caja'), ('Bolsa'), ('apple'), ('Banana')");
    // The three spellings of caja count as one value: IN finds 3 + 1 = 4 rows, NOT IN leaves 2,
    // and DISTINCT gives caja, bolsa, apple and banana. The UNION adds 'CAJA' without adding a
    // row, and the largest group has 3.
    struct Case {
        const char* sql;
        QStringList expected;
    } cases[] = {
        {"SELECT COUNT(*) FROM MOV WHERE LTRIM(RTRIM(Nombre)) IN ('caja', 'bolsa')", {"4"}},
        {"SELECT COUNT(*) FROM MOV WHERE UPPER(Nombre) NOT IN ('caja', 'bolsa')", {"2"}},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT LTRIM(Nombre) AS n FROM MOV) z", {"4"}},
        {"SELECT COUNT(DISTINCT LTRIM(Nombre)) FROM MOV", {"4"}},
        {"SELECT COUNT(*) FROM (SELECT LTRIM(Nombre) AS n FROM MOV UNION SELECT 'CAJA') z", {"4"}},
        {"SELECT TOP 3 LTRIM(Nombre) FROM MOV WHERE Nombre NOT LIKE 'c%' ORDER BY LTRIM(Nombre)",
         {"apple", "Banana", "Bolsa"}},
        {"SELECT TOP 1 COUNT(*) FROM MOV GROUP BY RTRIM(Nombre) ORDER BY COUNT(*) DESC", {"3"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rows(QString::fromUtf8(k.sql)), k.expected) << k.sql;
    // A distinct expression keeps the column name it had.
    auto rs = c.execute(QStringLiteral("SELECT DISTINCT LTRIM(Nombre) FROM MOV"));
    // Making DISTINCT follow the collation must not show in the name the caller reads.
    EXPECT_EQ(rs->field(0).name, QStringLiteral("LTRIM(Nombre)"));
}

TEST_F(SqlServerSemantics, ColumnWithItsOwnCollationKeepsItAgainstLiterals)
{
    // The AI in the collation's name means accent-insensitive, a rule the column must keep when it
    // is compared with a plain literal.
    run("CREATE TABLE #tTemp ([Descripcion] [nvarchar] (100) COLLATE Latin1_General_CI_AI NOT NULL)");
    run("INSERT INTO #tTemp (Descripcion) VALUES ('Descripción')");
    // The stored text has an accented ó and the literal has none, besides the difference in case.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM #tTemp WHERE Descripcion = 'DESCRIPCION'"), QStringList{"1"});
    // The column's rule also holds with the literal on the left, and a trailing blank in the
    // literal makes no difference.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM #tTemp WHERE 'descripcion ' = Descripcion"), QStringList{"1"});
}

TEST_F(SqlServerSemantics, FixedLengthTextIsReadConcatenatedAndMeasuredPadded)
{
    run(kTables);
    run("INSERT INTO MOV (Codigo) VALUES ('AB')");
    // No value is supplied for the placeholder, so the row gets NULL; the update below finds it by
    // that and fills it from a parameter.
    run("INSERT INTO MOV (Codigo) VALUES (?)");
    c.errors().clear();
    c.execute(QStringLiteral("UPDATE MOV SET Codigo = ? WHERE Codigo IS NULL"), nullptr,
              {Value(QStringLiteral("7"))});
    // 'AB' in a char(4) reads as 'AB  ': DATALENGTH counts 4, LEN ignores trailing blanks and
    // gives 2, and the substring from position 3 is the two blanks. In the expected text, one of
    // two adjacent bars was added by the query and the other separates the cells.
    EXPECT_EQ(
        rows("SELECT Codigo + '|', DATALENGTH(Codigo), LEN(Codigo), SUBSTRING(Codigo, 3, 2) + '|' FROM MOV "
             "ORDER BY ID"),
        (QStringList{"AB  ||4|2|  |", "7   ||4|1|  |"}));
    // Comparison ignores case and the padding, yet the value returned is still padded.
    EXPECT_EQ(rows("SELECT Codigo FROM MOV WHERE Codigo = 'ab'"), QStringList{"AB  "});
    // A temporary table keeps its columns the same way, and takes its triggers with it when dropped.
    for (int round = 0; round < 2; ++round) {
        run("CREATE TABLE #Fijos (c char(3) NULL, f datetime NULL)");
        run("INSERT INTO #Fijos (c, f) VALUES ('x', '20240102')");
        EXPECT_EQ(rows("SELECT c + '|', CONVERT(varchar(19), f, 120) FROM #Fijos"),
                  QStringList{"x  ||2024-01-02 00:00:00"});
        // A failed conversion on update gives the same 241 as in a permanent table.
        EXPECT_EQ(failure("UPDATE #Fijos SET f = 'nunca'"), 241);
        run("DROP TABLE #Fijos");
    }
}

// Plain SQLite on the same file: the values as stored, and the fix triggers a table has.
QStringList sqliteRows(const QString& path, const QString& sql)
{
    // Opens its own handle on the file and releases it on return, so it sees what is stored,
    // without the translation that the fixture's connection applies.
    const SqliteDatabase db = openSqliteDatabase(path.toUtf8());
    const SqliteStatement st = prepareSqlite(db.get(), sql.toUtf8());
    if (!st)
        return {QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db.get()))};
    QStringList out;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        QStringList cells;
        // For a NULL, sqlite3_column_text returns a null pointer, which fromUtf8 turns into an
        // empty cell; rows would write NULL instead.
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i)));
        out << cells.join(u'|');
    }
    return out;
}

TEST_F(SqlServerSemantics, FixedColumnsStayFixedWhenColumnsAreAddedOrDropped)
{
    // Tables made by this build, and by earlier builds (one trigger pair per column), whose first
    // ALTER adds or drops a column: afterwards each has this build's pair only, and every fixed
    // column, old or added, is still padded / stored as a date on insert and on update.
    const QString path = dir.filePath(QStringLiteral("f.db"));
    // The two loops give four combinations. Either ALTER may be the first to meet the older
    // triggers, so both orders are needed.
    for (const bool earlierBuild : {false, true}) {
        for (const bool addFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "earlier build " << earlierBuild << ", add first " << addFirst);
            run("CREATE TABLE T (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, c char(3) NULL, f datetime NULL, "
                "x char(2) NULL, n varchar(5) NULL)");
            if (earlierBuild) {
                // The connection is closed while the triggers are changed through plain SQLite,
                // and opened again once the table looks like an earlier build's.
                c.close();
                // Removes the single pair made by CREATE TABLE, so that only the pairs per column
                // written below remain.
                QStringList script{"DROP TRIGGER \"TR_FIXROW_T_INS\"", "DROP TRIGGER \"TR_FIXROW_T_UPD\""};
                // For each fixed column: its name, the condition under which the stored value
                // needs fixing, and the expression that fixes it. The varchar column n is left
                // out, as it is not fixed.
                for (const auto& [col, when, fixed] :
                     {std::tuple{"c", "length(NEW.c) < 3", "sqlserver_char(NEW.c, 3)"},
                      std::tuple{"x", "length(NEW.x) < 2", "sqlserver_char(NEW.x, 2)"},
                      std::tuple{"f", "NEW.f IS NOT sqlserver_datetime(NEW.f)",
                                 "sqlserver_datetime(NEW.f)"}}) {
                    for (const char* event : {"INSERT", "UPDATE"})
                        script << QStringLiteral(
                                      "CREATE TRIGGER \"TR_FIX_T_%1_%2\" AFTER %3 ON T FOR EACH ROW "
                                      "WHEN %4 BEGIN UPDATE T SET %1 = %5 WHERE rowid = NEW.rowid; END")
                                      .arg(QLatin1String(col),
                                           QLatin1String(event).left(3) == u"INS" ? QStringLiteral("INS")
                                                                                  : QStringLiteral("UPD"),
                                           QLatin1String(event) == u"INSERT"
                                               ? QStringLiteral("INSERT")
                                               : QStringLiteral("UPDATE OF ") + QLatin1String(col),
                                           QLatin1String(when), QLatin1String(fixed));
                }
                // A trigger statement returns no rows, so anything in the list is the error line
                // of a failed prepare.
                for (const QString& sql : script)
                    ASSERT_EQ(sqliteRows(path, sql), QStringList()) << sql.toStdString();
                ASSERT_TRUE(c.open(QStringLiteral("Provider=SQLite;Data Source=") + path));
            }
            // This row exists before either ALTER. It becomes ID 1 and must survive both with its
            // values.
            run("INSERT INTO T (c, f, x, n) VALUES ('a', '20240315', 'b', 'n')");
            if (addFirst) {
                run("ALTER TABLE T ADD d char(4) NULL, e datetime NULL");
                run("ALTER TABLE T DROP COLUMN x");
            } else {
                run("ALTER TABLE T DROP COLUMN x");
                run("ALTER TABLE T ADD d char(4) NULL, e datetime NULL");
            }
            // A trigger per column left over from the earlier build would appear here as an extra
            // name.
            EXPECT_EQ(sqliteRows(path, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
                      (QStringList{"TR_FIXROW_T_INS", "TR_FIXROW_T_UPD"}));
            // Row 2 tests the insert trigger on old and added columns together; the update of row
            // 1 below does the same for the update trigger.
            run("INSERT INTO T (c, f, n, d, e) VALUES ('b', '20240316', 'm', 'd', '20240315')");
            run("UPDATE T SET c = 'z', d = 'y', e = '20240318' WHERE ID = 1");
            run("UPDATE T SET f = '20240318' WHERE ID = 2");
            // The brackets make the padding visible: c is filled to three characters and d, added
            // later, to four, while n stays as written.
            EXPECT_EQ(sqliteRows(path, "SELECT '[' || c || ']', '[' || d || ']', n FROM T ORDER BY ID"),
                      (QStringList{"[z  ]|[y   ]|n", "[b  ]|[d   ]|m"}));
            // Dates as the column kept since the table was made stores them, not the text written.
            EXPECT_EQ(sqliteRows(path, "SELECT a.e = b.f, b.e = a.f, a.f <> '20240315', a.e <> '20240318' "
                                       "FROM T a JOIN T b ON a.ID = 1 AND b.ID = 2"),
                      QStringList{"1|1|1|1"});
            // The next combination creates T again, so the table must go.
            run("DROP TABLE T");
        }
    }
}

TEST_F(SqlServerSemantics, NumbersFollowTheServersTypes)
{
    run(kTables);
    run("INSERT INTO MOV (Codigo, Importe, Cantidad, Tasa, Fecha) VALUES ('7', 1500, 1, 2.5, '20240315'), "
        "('x', 10.25, 2, 1, '2024-03-05 13:05:00')");
    // Integer division drops the fraction (7 / 2 is 3), but money keeps it (1500 / 1000 is 1.5).
    // Converted to text, money shows two decimals and a decimal(18,4) four. The average of the
    // ints 1 and 2 is 1, that of the two amounts (1500 + 10.25) / 2 = 755.125.
    struct Case {
        const char* sql;
        QStringList expected;
    } cases[] = {
        {"SELECT '5' + 1", {"6"}},
        {"SELECT 1 + '5' + 2", {"8"}},
        {"SELECT 'a' + 'b'", {"ab"}},
        {"SELECT Codigo + 1 FROM MOV WHERE ID = 1", {"8"}},
        {"SELECT Importe / 1000 FROM MOV WHERE ID = 1", {"1.5"}},
        {"SELECT 3000 / Importe FROM MOV WHERE ID = 1", {"2"}},
        {"SELECT Cantidad / 2, 7 / 2 FROM MOV WHERE ID = 1", {"0|3"}},
        {"SELECT CONVERT(varchar, Importe), CAST(Importe AS varchar(20)) FROM MOV ORDER BY ID",
         {"1500.00|1500.00", "10.25|10.25"}},
        {"SELECT CONVERT(varchar(30), Tasa) FROM MOV WHERE ID = 1", {"2.5000"}},
        {"SELECT CONVERT(varchar, Fecha) FROM MOV ORDER BY ID",
         {"Mar 15 2024 12:00AM", "Mar  5 2024  1:05PM"}},
        {"SELECT AVG(Cantidad), AVG(Importe) FROM MOV", {"1|755.125"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rows(QString::fromUtf8(k.sql)), k.expected) << k.sql;
    EXPECT_EQ(failure("SELECT 'abc' + 1"), 245);
    // Codigo '7' in row 1 converts, as a case above shows; 'x' in row 2 makes the whole query
    // fail.
    EXPECT_EQ(failure("SELECT Codigo + 1 FROM MOV"), 245);
}

TEST_F(SqlServerSemantics, PlainConstructsOnceRefusedNowRun)
{
    run(kTables);
    run("INSERT INTO MOV (Nombre, Cantidad) VALUES ('caja', 1), ('cajón', 2), ('bolsa', 3)");
    // The week difference counts the Sundays crossed: 2 to 3 March 2024 goes from Saturday to
    // Sunday and gives 1, while 3 to 9 March stays within one week and gives 0. REPLICATE gives
    // empty text for 0 and NULL for -1. In the UNION, each TOP limits its own branch, so two rows
    // come back.
    struct Case {
        const char* sql;
        QStringList expected;
    } cases[] = {
        {"SELECT COUNT(*) FROM sys.tables WHERE name = 'mov' AND SCHEMA_ID = SCHEMA_ID('dbo')", {"1"}},
        {"SELECT COUNT(*) FROM sys.tables t WHERE t.name = 'NADA'", {"0"}},
        {"SELECT DATEDIFF(week, '20240302', '20240303'), DATEDIFF(wk, '2024-03-03', '2024-03-09')", {"1|0"}},
        {"SELECT REPLICATE('0', 3) + '7', REPLICATE('ab', 0), REPLICATE('x', -1)", {"0007||NULL"}},
        {"SELECT TOP 1 Nombre FROM MOV WHERE Cantidad > 1 UNION ALL SELECT TOP 1 Nombre FROM MOV ORDER BY 1",
         {"caja", QString::fromUtf8("cajón")}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rows(QString::fromUtf8(k.sql)), k.expected) << k.sql;
    // MOV exists, so the condition is false and the CREATE must not run; if it did, it would fail
    // on the existing table.
    run("IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = 'MOV' AND schema_id = SCHEMA_ID('dbo')) "
        "CREATE TABLE MOV (a int)");
    long affected = 0;
    c.errors().clear();
    // Two names match the pattern, 'caja' and 'cajón', so only the TOP (1) keeps the count at 1.
    c.execute(QStringLiteral("UPDATE TOP (1) MOV SET Nombre = 'x' WHERE Nombre LIKE 'caj%'"), &affected);
    EXPECT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MOV WHERE Nombre = 'x'"), QStringList{"1"});
}

} // namespace

TEST_F(SqlServerSemantics, StatementsOfTheProgramGiveTheServersRows)
{
    run("CREATE TABLE H (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, FechaHora datetime NULL, Fecha datetime "
        "NULL, Hora varchar(8) NULL, PERIODO varchar(10) NULL, Costo money NULL, ActualizaCosto int NULL)");
    // The view has no column types of its own, so the date and money rules must be traced back to
    // H for the cases that read through it.
    run("CREATE VIEW VH AS SELECT ID, FechaHora, Costo FROM H");
    // A regional date is read day first everywhere: stored, compared (also through a view) and cast.
    run("INSERT INTO H (FechaHora, Fecha, Hora, PERIODO, Costo, ActualizaCosto) VALUES "
        "('15/03/2024 10:30:00', '20240315', '10:30', ' 1 ', 1600.5, 1), "
        "('16/03/2024', '20240316', '08:00:05', '2', 3, 2)");
    // The expected text joins rows with semicolons and cells with bars, and is empty for no rows.
    // PERIODO holds ' 1 ' and '2', ActualizaCosto 1 and 2, and Hora '10:30' and '08:00:05', so
    // comparing Hora with an int fails on '10:30'. For ActualizaCosto - 1 = '', the empty text
    // reads as 0 and 1 - 1 matches ID 1. The integer averages near the end are (2 + 3) / 2 and (1
    // + 3) / 2, both 2.
    struct Case {
        const char* sql;
        const char* rows;
    } cases[] = {
        {"SELECT CONVERT(varchar(19), FechaHora, 120) FROM H ORDER BY ID",
         "2024-03-15 10:30:00;2024-03-16 00:00:00"},
        {"SELECT COUNT(*) FROM H WHERE FechaHora >= '15/03/2024 00:00:00'", "2"},
        {"SELECT COUNT(*) FROM H WHERE FechaHora >= '16/03/2024 00:00:00'", "1"},
        {"SELECT COUNT(*) FROM VH WHERE FechaHora >= '16/03/2024 00:00:00'", "1"},
        {"SELECT COUNT(*) FROM VH WHERE FechaHora < '2/1/2025'", "2"},
        {"SELECT CONVERT(varchar(19), CAST('15/03/2024' AS DATETIME), 120)", "2024-03-15 00:00:00"},
        // A cast of text reads every form a literal may take.
        {"SELECT CONVERT(varchar(19), CAST(CONVERT(VARCHAR(10), Fecha, 112) + ' ' + Hora AS DATETIME), 120) "
         "FROM H ORDER BY ID",
         "2024-03-15 10:30:00;2024-03-16 08:00:05"},
        {"SELECT CONVERT(varchar(10), CAST(Hora AS DATE), 120) FROM H WHERE ID = 2",
         "ERROR 241: Conversion failed when converting date and/or time from character string."},
        // Money through a view keeps its two decimals.
        {"SELECT CONVERT(NVARCHAR, Costo) FROM VH ORDER BY ID", "1600.50;3.00"},
        // Text compared with a number is read as a number; text that is none fails with 245.
        {"SELECT COUNT(*) FROM H WHERE RTRIM(LTRIM(PERIODO)) = 1", "1"},
        {"SELECT COUNT(*) FROM H WHERE PERIODO = 2", "1"},
        {"SELECT COUNT(*) FROM H WHERE Hora = 1",
         "ERROR 245: Conversion failed when converting the varchar value '10:30' to data type int."},
        // The same on either side, in an IN list and in BETWEEN; a text item of a numeric
        // column's IN list or BETWEEN is read as that column's type ('' is 0 for an int).
        {"SELECT ID FROM H WHERE 1 = RTRIM(PERIODO)", "1"},
        {"SELECT ID FROM H WHERE 10 > PERIODO ORDER BY ID", "1;2"},
        {"SELECT ID FROM H WHERE PERIODO + '' = 1", "1"},
        {"SELECT ID FROM H WHERE PERIODO IN (1, 3)", "1"},
        {"SELECT ID FROM H WHERE RTRIM(PERIODO) NOT IN (1, 3)", "2"},
        {"SELECT ID FROM H WHERE 1 IN (PERIODO, 5)", "1"},
        {"SELECT ID FROM H WHERE PERIODO BETWEEN 0 AND 10 ORDER BY ID", "1;2"},
        {"SELECT ID FROM H WHERE PERIODO NOT BETWEEN 2 AND 10", "1"},
        {"SELECT ID FROM H WHERE 1 BETWEEN RTRIM(PERIODO) AND 3", "1"},
        {"SELECT ID FROM H WHERE PERIODO = 1.5", ""},
        {"SELECT ID FROM H WHERE ActualizaCosto + 0 = '2'", "2"},
        {"SELECT ID FROM H WHERE LEN(Hora) = '8'", "2"},
        {"SELECT COUNT(*) FROM H HAVING COUNT(*) > ' 1'", "2"},
        {"SELECT ID FROM H WHERE ActualizaCosto - 1 = ''", "1"},
        {"SELECT ID FROM H WHERE Costo IN ('3', ' 7.5')", "2"},
        {"SELECT ID FROM H WHERE ActualizaCosto * 1 BETWEEN ' 2' AND '5'", "2"},
        {"SELECT ID FROM H WHERE 1 = Hora",
         "ERROR 245: Conversion failed when converting the varchar value '10:30' to data type int."},
        {"SELECT ID FROM H WHERE Hora IN (1, 2)",
         "ERROR 245: Conversion failed when converting the varchar value '10:30' to data type int."},
        {"SELECT ID FROM H WHERE Hora BETWEEN 1 AND 5",
         "ERROR 245: Conversion failed when converting the varchar value '10:30' to data type int."},
        {"SELECT ID FROM H WHERE 5 BETWEEN 1 AND Hora",
         "ERROR 245: Conversion failed when converting the varchar value '10:30' to data type int."},
        {"SELECT ID FROM H WHERE ActualizaCosto = 'x'",
         "ERROR 245: Conversion failed when converting the varchar value 'x' to data type int."},
        {"SELECT ID FROM H WHERE ActualizaCosto IN (1, 'x')",
         "ERROR 245: Conversion failed when converting the varchar value 'x' to data type int."},
        {"SELECT ID FROM H WHERE PERIODO = 99999999999", ""},
        {"SELECT ID FROM H WHERE PERIODO = 1e0", "1"},
        {"SELECT ID FROM H WHERE ActualizaCosto = '99999999999'",
         "ERROR 248: The conversion of the varchar value '99999999999' overflowed an int column."},
        {"SELECT ID FROM H WHERE Costo = 'x'",
         "ERROR 235: Cannot convert a char value to money. The char value has incorrect syntax."},
        {"SELECT ID FROM H WHERE Hora = 2.5", "ERROR 8114: Error converting data type varchar to numeric."},
        // An assignment is no comparison: the column takes the number.
        {"UPDATE H SET PERIODO = 2, Hora = Hora WHERE ID = 2", ""},
        // The average of integer arithmetic is an integer.
        {"SELECT AVG(ActualizaCosto + 1), AVG(ActualizaCosto * 2 - 1), AVG(ActualizaCosto + 0.5) FROM H",
         "2|2|2"},
    };
    // The cases share one table and run in order, so the UPDATE near the end changes PERIODO for
    // what follows it.
    for (const Case& k : cases)
        EXPECT_EQ(rows(QString::fromUtf8(k.sql)).join(u';'), QString::fromUtf8(k.rows)) << k.sql;

    // SET NOCOUNT ON: the session reports no rows affected (-1) until it is set OFF.
    long filas = 0;
    // The option and the update travel in one batch, so it must take effect between two statements
    // of the same call.
    c.execute(QStringLiteral("SET NOCOUNT ON; UPDATE H SET PERIODO = '3'"), &filas);
    EXPECT_EQ(filas, -1);
    c.execute(QStringLiteral("UPDATE H SET PERIODO = '4'"), &filas);
    EXPECT_EQ(filas, -1) << "the option lasts for the session";
    // No semicolon separates the two statements; they must still be split, with the option off
    // before the update is counted. Both rows of H are changed, hence 2.
    c.execute(QStringLiteral("SET NOCOUNT OFF UPDATE H SET PERIODO = '5'"), &filas);
    EXPECT_EQ(filas, 2);
    // Confirms in the table itself that the update reached both rows, apart from the count it
    // reported.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM H WHERE PERIODO = '5'"), QStringList{"2"});
}
