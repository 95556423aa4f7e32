// What the ODBC backend does beyond the connection contract: opening failures read in Spanish
// with every driver record kept, login and query time-outs, text in both modes, the batch
// splitter for the SQLite driver, and the mapping of driver types to ADO types.

#include "platform/ado/OdbcBackend.h"
#include "platform/ado/Connection.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

using namespace ado;

namespace {

// Gives one line per record, as "[state native] description", so that a failed check shows the
// whole list and not just its first entry.
std::string describe(const ErrorList& errors)
{
    std::string text;
    for (const Error& e : errors)
        text += "[" + e.sqlState.toStdString() + " " + std::to_string(e.nativeError) + "] " +
                e.description.toStdString() + "\n";
    return text;
}

// The path goes in without quotes, so it must not hold a semicolon.
QString sqliteOdbc(const QString& path)
{
    return QStringLiteral("Driver=SQLite3;Database=") + path;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. A result of 0 means that listening failed, and the
    // caller has to check for it.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Read before close(), because a server that is not listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Builds a string in the driver's own keys, which names no Provider. The password is inserted as
// it is, without braces.
QString freeTds(quint16 port, const QString& password)
{
    return QStringLiteral("Driver=FreeTDS;Server=127.0.0.1;Port=%1;Database=CORVINA;UID=corvina;PWD=%2;"
                          "TDS_Version=7.4;ClientCharset=UTF-8")
        .arg(port)
        .arg(password);
}

// Gives each test an open connection to a new database file in a folder of its own. A failed open
// in SetUp ends the test before its body runs.
class OdbcSqlite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after the folder and so destroyed before it: the database file is closed by the
    // time the folder is removed.
    Connection c;
    void SetUp() override
    {
        ASSERT_TRUE(c.open(sqliteOdbc(dir.filePath(QStringLiteral("odbc.db"))))) << describe(c.errors());
    }
    // Null when the connection runs on some other kind of backend. The first test of the fixture
    // checks for that; the round-trip test uses the pointer directly.
    OdbcBackend* backend() { return dynamic_cast<OdbcBackend*>(c.backend()); }
};

} // namespace

TEST(OdbcOpen, UnknownSourcesAreRefusedInSpanishWithTheDriverRecordsKept)
{
    QTemporaryDir dir;
    struct Case {
        QString connection;
        const char* state;
        const char* lead;
    };
    // The failures come from three depths: a source name that is not configured, a driver that
    // cannot be loaded, and a loaded driver that cannot create its file because the folders
    // no/existe are missing.
    const Case cases[] = {
        {QStringLiteral("DSN=CorvinaNoExiste"), "IM002", "No se encontró el origen de datos ODBC"},
        {QStringLiteral("Driver=ControladorQueNoExiste;Database=x"), "IM003",
         "No se pudo cargar el controlador ODBC"},
        {sqliteOdbc(dir.filePath(QStringLiteral("no/existe/base.db"))), "08001",
         "No se pudo conectar con la base de datos"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.connection.toStdString());
        Connection c;
        EXPECT_FALSE(c.open(k.connection));
        EXPECT_FALSE(c.isOpen());
        // At least two entries: the Spanish summary that callers read first, then what the driver
        // said.
        ASSERT_GE(c.errors().count(), 2) << describe(c.errors());
        EXPECT_EQ(c.errors().first().sqlState, QLatin1String(k.state));
        // Only the start is compared, which leaves the rest of the description free to vary.
        EXPECT_TRUE(c.errors().first().description.startsWith(QString::fromUtf8(k.lead)))
            << describe(c.errors());
        EXPECT_NE(c.errors().first().number, 0);
        // The next entry is the driver's own record, as it gave it.
        EXPECT_FALSE(c.errors().item(1).description.isEmpty());
    }
}

TEST(OdbcOpen, UnreachableServerGivesEveryRecordWithClass08AndNoPassword)
{
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    // The driver's own string, and the program's SQLOLEDB form that the data layer maps to FreeTDS.
    const QString connections[] = {
        freeTds(port, QStringLiteral("ClaveSecreta1")),
        QStringLiteral(
            "PROVIDER=SQLOLEDB;Server=127.0.0.1:%1;Database =CORVINA;UId=corvina;Pwd=ClaveSecreta1")
            .arg(port),
    };
    for (const QString& connection : connections) {
        SCOPED_TRACE(connection.toStdString());
        Connection c;
        c.setConnectionTimeout(5);
        EXPECT_FALSE(c.open(connection));
        // FreeTDS reports the refused socket and the failed login as separate records.
        ASSERT_GE(c.errors().count(), 3) << describe(c.errors());
        // The first two characters of a SQLSTATE are its class, and 08 is the class of connection
        // errors.
        EXPECT_TRUE(c.errors().first().sqlState.startsWith(QLatin1String("08"))) << describe(c.errors());
        EXPECT_TRUE(c.errors().connectionLost());
        // Every record is searched, not just the summary, since a password could be repeated in
        // text that came from the driver.
        for (const Error& e : c.errors()) {
            EXPECT_EQ(e.sqlState.size(), 5);
            EXPECT_FALSE(e.description.isEmpty());
            EXPECT_FALSE(e.description.contains(QLatin1String("ClaveSecreta1")));
            EXPECT_FALSE(e.description.startsWith(QLatin1Char('['))); // vendor tags removed
        }
    }
}

TEST(OdbcOpen, SilentServerEndsAtTheConnectionTimeOut)
{
    // The kernel accepts the connection; nothing ever answers the login.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Connection c;
    // One second keeps the test short; with no answer to the login, this limit is what ends the
    // open.
    c.setConnectionTimeout(1);
    EXPECT_FALSE(c.open(freeTds(silent.serverPort(), QStringLiteral("x"))));
    ASSERT_FALSE(c.errors().empty());
    EXPECT_EQ(c.errors().first().sqlState, QStringLiteral("HYT00")) << describe(c.errors());
    EXPECT_TRUE(c.errors().first().description.startsWith(QStringLiteral("Se agotó el tiempo de espera")))
        << describe(c.errors());
    // A login time-out counts as a lost connection, although a query time-out carries the same
    // state HYT00 and does not. The state alone therefore cannot decide it.
    EXPECT_TRUE(c.errors().connectionLost()) << describe(c.errors());
}

TEST_F(OdbcSqlite, DriverIsRecognisedAndSpeaksItsOwnDialect)
{
    // Stops here on a null pointer, which the next lines would dereference.
    ASSERT_NE(backend(), nullptr);
    EXPECT_TRUE(backend()->driverName().contains(QLatin1String("sqlite"), Qt::CaseInsensitive));
    EXPECT_TRUE(backend()->splitsBatches());
    EXPECT_EQ(backend()->textMode(), OdbcBackend::TextMode::Utf8);
    EXPECT_EQ(c.dialect(), Dialect::Native);
}

TEST_F(OdbcSqlite, QueryTimeOutCancelsARunawayStatementAndEndsTheBatch)
{
    // The recursive query has no end of its own, so only this limit can stop it.
    c.setCommandTimeout(1);
    const BatchResult r = c.executeNative(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n; SELECT 1"));
    EXPECT_EQ(r.failedStatements, 1);
    // No rows at all shows that the SELECT 1 after the cancelled statement did not run: a time-out
    // ends the batch, whereas a plain statement error lets it go on.
    EXPECT_FALSE(r.rows.has_value());
    ASSERT_EQ(c.errors().count(), 1) << describe(c.errors());
    EXPECT_EQ(c.errors().first().sqlState, QStringLiteral("HYT00"));
    EXPECT_FALSE(c.errors().connectionLost());
    c.errors().clear();

    // The connection is still good for the next command.
    const BatchResult next = c.executeNative(QStringLiteral("SELECT 41 + 1"));
    ASSERT_TRUE(next.rows) << describe(c.errors());
    EXPECT_EQ(next.rows->rows.at(0).at(0).toInt64(), 42);
}

TEST_F(OdbcSqlite, ValuesRoundTripInBothTextModes)
{
    // Each round adds 4 UTF-16 units or 9 UTF-8 bytes, so with FIN the text has 48003 units or
    // 108003 bytes. It is meant to be far longer than one read, with characters split at the
    // edges.
    QString longText;
    for (int i = 0; i < 12000; ++i)
        longText += QStringLiteral("ñ€😀"); // multi-byte and surrogate pairs across every chunk edge
    longText += QStringLiteral("FIN");
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
    // 40006 bytes that begin with a zero, so a read that took them for zero-terminated text would
    // come back empty.
    const QByteArray bytes = QByteArray::fromHex("00ff10203040") + QByteArray(40000, '\x7f');

    // Both modes run on the same open connection and must give equal values back.
    for (const OdbcBackend::TextMode mode : {OdbcBackend::TextMode::Utf8, OdbcBackend::TextMode::Wide}) {
        SCOPED_TRACE(mode == OdbcBackend::TextMode::Wide ? "wide" : "utf8");
        backend()->setTextMode(mode);
        // The second pass finds the table that the first one left.
        c.executeNative(QStringLiteral("DROP TABLE IF EXISTS T_VALORES"));
        c.executeNative(
            QStringLiteral("CREATE TABLE T_VALORES (NOTA text, NOMBRE varchar(20), IMPORTE money, "
                           "FECHA datetime, ACTIVO bit, DATOS blob)"));
        // The values are bound by position, in the order of the columns. The currency is negative
        // and has fifteen digits, so a lost sign or a rounded last digit would show.
        const BatchResult ins =
            c.executeNative(QStringLiteral("INSERT INTO T_VALORES VALUES (?, ?, ?, ?, ?, ?)"),
                            {Value(longText), Value(QStringLiteral("Ñandú O'Brien")),
                             Value(CurrencyRaw{-922337203685477}), Value(when), Value(true), Value(bytes)});
        ASSERT_EQ(ins.failedStatements, 0) << describe(c.errors());
        EXPECT_EQ(ins.rowsAffected, 1);

        const BatchResult r = c.executeNative(
            QStringLiteral("SELECT NOTA, NOMBRE, IMPORTE, FECHA, ACTIVO, DATOS FROM T_VALORES"));
        ASSERT_TRUE(r.rows) << describe(c.errors());
        ASSERT_EQ(r.rows->rows.size(), 1u);
        const std::vector<Value>& row = r.rows->rows[0];
        // The length is checked first, so that a cut text is reported by its two sizes.
        EXPECT_EQ(row[0].toString().size(), longText.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print the long text.
        EXPECT_TRUE(row[0] == Value(longText));
        EXPECT_EQ(row[1], Value(QStringLiteral("Ñandú O'Brien")));
        // The type has to come from the declared name money, as the SQLite driver describes such a
        // column as a varchar.
        EXPECT_EQ(r.rows->columns()[2].type, adCurrency);
        EXPECT_EQ(row[2], Value(CurrencyRaw{-922337203685477}));
        EXPECT_EQ(r.rows->columns()[3].type, adDBTimeStamp);
        EXPECT_EQ(row[3].toDateTime(), when);
        EXPECT_EQ(row[4], Value(true));
        EXPECT_EQ(row[5].toBytes(), bytes);
        EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
    }
}

TEST_F(OdbcSqlite, BatchWithATriggerBodyRunsStatementByStatement)
{
    long affected = 0;
    // The parameters are shared out along the batch: the first insert takes 1 and the last takes
    // 2, even though the statement between them fails. The semicolons in the trigger body, in the
    // literal and in the comment must not end a statement.
    c.execute(QStringLiteral(
                  "CREATE TABLE T_A (ID int);\n"
                  "CREATE TABLE T_LOG (TEXTO varchar(30));\n"
                  "CREATE TRIGGER TR_A AFTER INSERT ON T_A BEGIN\n"
                  "  INSERT INTO T_LOG VALUES ('alta; ' || NEW.ID);\n"
                  "  INSERT INTO T_LOG VALUES ('fin');\n"
                  "END;\n"
                  "-- a comment; with a semicolon\n"
                  "INSERT INTO T_A VALUES (?); INSERT INTO NO_EXISTE VALUES (1); INSERT INTO T_A VALUES (?)"),
              &affected, {Value(1), Value(2)});
    // The missing table gives one error and the batch goes on to its last insert.
    ASSERT_EQ(c.errors().count(), 1) << describe(c.errors());
    EXPECT_EQ(c.errors().first().nativeError, 208);
    // One row from each insert that worked; the rows written by the trigger are not counted.
    EXPECT_EQ(affected, 2);
    c.errors().clear();
    const BatchResult r = c.executeNative(QStringLiteral("SELECT TEXTO FROM T_LOG ORDER BY rowid"));
    ASSERT_TRUE(r.rows) << describe(c.errors());
    // Two inserts fire the trigger twice and each firing writes two rows, so rows 0 and 2 hold the
    // alta texts.
    ASSERT_EQ(r.rows->rows.size(), 4u);
    EXPECT_EQ(r.rows->rows[0][0], Value(QStringLiteral("alta; 1")));
    EXPECT_EQ(r.rows->rows[2][0], Value(QStringLiteral("alta; 2")));
}

TEST(OdbcBatchSplit, EndsStatementsOnlyAtTopLevelSemicolons)
{
    struct Case {
        const char* sql;
        QStringList expected;
    };
    // Semicolons inside quotes, square brackets, comments or a trigger's BEGIN and END do not
    // split. Each comment becomes one blank, which is why three blanks stand before || in the
    // fifth case: the two around the comment and its own. Pieces are trimmed, and those left with
    // nothing are dropped, so blanks and a lone comment give an empty list.
    const Case cases[] = {
        {"SELECT 1; SELECT 2", {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {"SELECT 'a;b'; SELECT \"x;\" FROM [t;1]",
         {QStringLiteral("SELECT 'a;b'"), QStringLiteral("SELECT \"x;\" FROM [t;1]")}},
        {"SELECT 'it''s;'; SELECT 2;", {QStringLiteral("SELECT 'it''s;'"), QStringLiteral("SELECT 2")}},
        {"SELECT 1 -- no; split\n; /* nor; here */ SELECT 2",
         {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {"SELECT '--;' /* x; */ || 'a' -- y;\n FROM t", {QStringLiteral("SELECT '--;'   || 'a'  \n FROM t")}},
        {" ; ;\n -- only a comment;\n", {}},
        {"CREATE TRIGGER t AFTER INSERT ON a BEGIN INSERT INTO b VALUES (1); END; SELECT 1",
         {QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a BEGIN INSERT INTO b VALUES (1); END"),
          QStringLiteral("SELECT 1")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(splitSqliteBatch(QString::fromUtf8(k.sql)), k.expected);
    }
}

TEST(OdbcColumnTypes, DriverDescriptionsMapToAdoTypesAndSizes)
{
    struct Case {
        int sqlType;
        const char* typeName;
        // The size as the driver reports it: a length for text, but a count of digits for exact
        // numbers.
        long size;
        int digits;
        DataType type;
        // For text this follows the reported length, while numbers get a fixed width: an int of 10
        // digits gives 4, and a numeric gives 19 whether it has 15 digits or 10.
        long definedSize;
    };
    // The type name can overrule the SQL code: SQL_DECIMAL gives adCurrency when the name is
    // money, and SQL_VARCHAR gives adNumeric for decimal(10,2). A size of 0 marks a column without
    // a limit, which becomes a long type of 2147483647.
    const Case cases[] = {
        // As SQL Server describes its columns.
        {SQL_DECIMAL, "money", 19, 4, adCurrency, 8},
        {SQL_DECIMAL, "smallmoney", 10, 4, adCurrency, 8},
        {SQL_NUMERIC, "numeric", 15, 2, adNumeric, 19},
        {SQL_VARCHAR, "varchar", 50, 0, adVarChar, 50},
        {SQL_VARCHAR, "varchar", 0, 0, adLongVarChar, 2147483647}, // varchar(max)
        {SQL_CHAR, "char", 4, 0, adChar, 4},
        {SQL_WVARCHAR, "nvarchar", 30, 0, adVarWChar, 30},
        {SQL_WCHAR, "nchar", 2, 0, adWChar, 2},
        {SQL_WLONGVARCHAR, "ntext", 1073741823, 0, adLongVarWChar, 1073741823},
        {SQL_LONGVARCHAR, "text", 2147483647, 0, adLongVarChar, 2147483647},
        {SQL_INTEGER, "int identity", 10, 0, adInteger, 4},
        {SQL_SMALLINT, "smallint", 5, 0, adSmallInt, 2},
        {SQL_TINYINT, "tinyint", 3, 0, adUnsignedTinyInt, 1},
        {SQL_BIGINT, "bigint", 19, 0, adBigInt, 8},
        {SQL_BIT, "bit", 1, 0, adBoolean, 2},
        {SQL_FLOAT, "float", 53, 0, adDouble, 8},
        {SQL_REAL, "real", 24, 0, adSingle, 4},
        {SQL_TYPE_TIMESTAMP, "datetime", 23, 3, adDBTimeStamp, 16},
        {SQL_GUID, "uniqueidentifier", 36, 0, adGUID, 16},
        {SQL_VARBINARY, "varbinary", 0, 0, adLongVarBinary, 2147483647},
        // As the SQLite driver describes declared types it does not know.
        {SQL_VARCHAR, "money", 255, 0, adCurrency, 8},
        {SQL_VARCHAR, "decimal(10,2)", 10, 0, adNumeric, 19},
        {SQL_VARCHAR, "char", 4, 0, adChar, 4},
        {SQL_VARCHAR, "nvarchar", 5, 0, adVarWChar, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typeName);
        const ColumnInfo info =
            columnInfoFromOdbcType(k.sqlType, QString::fromLatin1(k.typeName), k.size, k.digits);
        EXPECT_EQ(info.type, k.type);
        EXPECT_EQ(info.definedSize, k.definedSize);
    }
    // The table checks only type and size, so precision and scale are tested here: 15 and 2 come
    // straight from the reported size and digits.
    const ColumnInfo numeric = columnInfoFromOdbcType(SQL_NUMERIC, QStringLiteral("numeric"), 15, 2);
    EXPECT_EQ(numeric.precision, 15);
    EXPECT_EQ(numeric.numericScale, 2);
}

// The calls the driver manager saw, from its trace: each SQLSetConnectAttr as
// "<attribute> <value>".
static QStringList atributosDeConexion(const QString& traza)
{
    // A file that cannot be opened gives a one-entry list, which fails the caller's comparison
    // with a readable text.
    QFile f(traza);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("sin traza")};
    QStringList salida;
    bool enSetConnectAttr = false;
    QString atributo;
    for (const QByteArray& linea : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(linea).trimmed();
        // A line starting with [ODBC] opens a new entry and names the source file of the call. The
        // lines after it belong to that call until the next such line.
        if (l.startsWith(QLatin1String("[ODBC]"))) {
            enSetConnectAttr = l.contains(QLatin1String("[SQLSetConnectAttr.c]"));
            continue;
        }
        // The two prefixes are 12 and 8 characters long, so "Attribute = SQL_ATTR_LOGIN_TIMEOUT"
        // followed by "Value = 0x7" gives "SQL_ATTR_LOGIN_TIMEOUT 0x7". A value is taken only once
        // its attribute is known.
        if (enSetConnectAttr && l.startsWith(QLatin1String("Attribute = ")))
            atributo = l.mid(12);
        else if (enSetConnectAttr && l.startsWith(QLatin1String("Value = ")) && !atributo.isEmpty())
            salida << atributo + QLatin1Char(' ') + l.mid(8);
        // Forgets the attribute at the end of a call, so that a later value cannot be paired with
        // it.
        if (l.startsWith(QLatin1String("Exit:")))
            atributo.clear();
    }
    return salida;
}

TEST(OdbcIsolation, ReadUncommittedIsSetOnTheConnectionAndAgainAfterAReconnection)
{
    // The driver manager writes every call it passes on into a trace file when its settings say
    // so: the system's drivers with tracing on, in a settings folder of the test's own.
    QFile sistema(QStringLiteral("/etc/odbcinst.ini"));
    if (!sistema.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no ODBC driver settings on this machine";
    QTemporaryDir ini;
    const QString traza = ini.filePath(QStringLiteral("traza.log"));
    QFile propio(ini.filePath(QStringLiteral("odbcinst.ini")));
    ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
    // The system's settings follow the tracing section, because this file replaces theirs and the
    // SQLite3 driver must still be found by name.
    propio.write("[ODBC]\nTrace=Yes\nTraceFile=" + traza.toUtf8() + "\n\n" + sistema.readAll());
    propio.close();
    const QByteArray anterior = qgetenv("ODBCSYSINI");
    // Must come before the first ODBC call of the process, as the settings are read only then.
    qputenv("ODBCSYSINI", ini.path().toUtf8());

    Connection c;
    // An unusual value that is easy to find in the trace, as 0x7.
    c.setConnectionTimeout(7);
    const QString cadena = sqliteOdbc(ini.filePath(QStringLiteral("t.db")));
    ASSERT_TRUE(c.open(cadena)) << describe(c.errors());
    EXPECT_EQ(c.isolationLevel(), 4096);
    EXPECT_TRUE(c.setIsolationLevel(256)) << describe(c.errors());
    EXPECT_EQ(c.isolationLevel(), 256);
    c.close();
    // The level is not set again after reopening: the connection has to remember 256 and apply it
    // by itself.
    ASSERT_TRUE(c.open(cadena)) << describe(c.errors());
    c.errors().clear();
    // A refused level must leave the current one in force and send nothing to the driver, or the
    // trace would hold a fifth entry.
    EXPECT_FALSE(c.setIsolationLevel(3)) << "no such level";
    EXPECT_EQ(c.isolationLevel(), 256);
    c.close();
    // A null array means that the variable was not set, which differs from set but empty, so it is
    // removed and not written back as an empty value.
    if (anterior.isNull())
        qunsetenv("ODBCSYSINI");
    else
        qputenv("ODBCSYSINI", anterior);

    // The driver manager reads its settings once per process: after an earlier ODBC test in the
    // same process it traces nothing (ctest runs every test in a process of its own).
    if (!QFile::exists(traza))
        GTEST_SKIP() << "the driver manager was set up before this test; run it on its own";
    // Each open sends the time-out first and the isolation level after it. ADO's 256 reaches the
    // driver as 0x1, its read uncommitted, and the initial 4096 causes no call.
    EXPECT_EQ(atributosDeConexion(traza),
              (QStringList{"SQL_ATTR_LOGIN_TIMEOUT 0x7", "SQL_ATTR_TXN_ISOLATION 0x1",
                           "SQL_ATTR_LOGIN_TIMEOUT 0x7", "SQL_ATTR_TXN_ISOLATION 0x1"}));
}
