// The connection contract on the embedded SQLite backend, and what only that backend does:
// the family collation, the length checks' message, translation, lost and unreadable files.

#include "platform/ado/ContractFixture.h"

#include "platform/ado/Connection.h"
#include "platform/ado/SqlTranslator.h"
#include "platform/ado/SqliteBackend.h"
#include "platform/ado/SqliteHandle.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

using namespace ado;

namespace {

QString sqliteConnectionString(const QString& path)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + path;
}

std::string describe(const ErrorList& errors)
{
    return errors.descriptions().toStdString();
}

long scalar(Connection& c, const QString& sql)
{
    auto rs = c.execute(sql);
    if (!rs->isOpen() || rs->eof())
        return -1;
    return static_cast<long>(rs->value(0).toInt64());
}

class SqliteConnection : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Connection c;
    QString path() const { return dir.filePath(QStringLiteral("familia.db")); }
    void SetUp() override { ASSERT_TRUE(c.open(sqliteConnectionString(path()))) << describe(c.errors()); }
    void run(const QString& sql)
    {
        c.execute(sql);
        ASSERT_TRUE(c.errors().empty()) << sql.toStdString() << ": " << describe(c.errors());
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, ConnectionContract,
                         ::testing::Values(ContractBackend{"Sqlite", sqliteConnectionString, true}),
                         [](const ::testing::TestParamInfo<ContractBackend>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SqliteConnection, TextKeyMatchesRegardlessOfCaseAndTrailingBlanksButNotLeadingBlanks)
{
    // Declared as the family schema declares text columns; the backend registers the collation.
    ASSERT_EQ(c.executeNative(
                   QStringLiteral("CREATE TABLE TA_CODIGOS (CODIGO varchar(10) COLLATE SQLSERVER_CI NOT NULL "
                                  "PRIMARY KEY, NOMBRE varchar(30) COLLATE SQLSERVER_CI NULL)"))
                  .failedStatements,
              0)
        << describe(c.errors());
    run(QStringLiteral("INSERT INTO TA_CODIGOS (CODIGO, NOMBRE) VALUES ('ABC', 'Ñandú')"));
    struct Case {
        const char* literal;
        long expected;
    };
    const Case cases[] = {{"ABC", 1}, {"abc", 1}, {"Abc   ", 1}, {"  ABC", 0}, {"AB", 0}, {"ABD", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.literal);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_CODIGOS WHERE CODIGO = '%1'")
                                .arg(QString::fromUtf8(k.literal))),
                  k.expected);
    }
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_CODIGOS WHERE NOMBRE = 'ñANDÚ'")), 1);

    // The key is unique under the same comparison.
    c.execute(QStringLiteral("INSERT INTO TA_CODIGOS (CODIGO, NOMBRE) VALUES ('abc  ', 'otro')"));
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().nativeError, 2627);
}

TEST_F(SqliteConnection, LengthCheckFailureReadsAsSqlServerTruncation)
{
    ASSERT_EQ(
        c.executeNative(QStringLiteral("CREATE TABLE TA_CORTO (CODIGO char(4) NULL "
                                       "CONSTRAINT CK_LEN_TA_CORTO_CODIGO CHECK (length(CODIGO) <= 4))"))
            .failedStatements,
        0);
    c.execute(QStringLiteral("INSERT INTO TA_CORTO (CODIGO) VALUES ('12345')"));
    ASSERT_EQ(c.errors().count(), 1);
    const Error& e = c.errors().first();
    EXPECT_EQ(e.nativeError, 8152);
    EXPECT_EQ(e.description, QStringLiteral("String or binary data would be truncated."));
    EXPECT_EQ(e.sqlState, QStringLiteral("22001"));
}

TEST_F(SqliteConnection, RefusedTranslationRunsNothingOfTheBatch)
{
    run(QStringLiteral("CREATE TABLE TA_X (ID int NOT NULL PRIMARY KEY)"));
    const Translation t = translateSqlServerToSqlite(QStringLiteral("SELECT VAL('1')"));
    ASSERT_FALSE(t.ok) << "the translator is expected to refuse VAL()";

    long affected = 123;
    auto rs = c.execute(
        QStringLiteral("INSERT INTO TA_X (ID) VALUES (1)\nINSERT INTO TA_X (ID) VALUES (2)\nSELECT VAL('1')"),
        &affected);
    EXPECT_FALSE(rs->isOpen());
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_FALSE(c.errors().first().description.isEmpty());
    c.errors().clear();
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_X")), 0);
}

TEST_F(SqliteConnection, IfStepEvaluatesItsConditionOnceAndTakesParametersInTextOrder)
{
    run(QStringLiteral(
        "CREATE TABLE TA_CFG (CLAVE varchar(30) NOT NULL PRIMARY KEY, VALOR varchar(30) NULL)"));
    const QString sql = QStringLiteral("IF NOT EXISTS(SELECT 1 FROM TA_CFG WHERE CLAVE = ?) "
                                       "INSERT INTO TA_CFG (CLAVE, VALOR) VALUES (?, ?) "
                                       "ELSE UPDATE TA_CFG SET VALOR = ? WHERE CLAVE = ?");
    c.execute(sql, nullptr, {Value("K"), Value("K"), Value("nuevo"), Value("cambiado"), Value("K")});
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_CFG WHERE VALOR = 'nuevo'")), 1);

    long affected = 0;
    c.execute(sql, &affected, {Value("k"), Value("k"), Value("nuevo"), Value("cambiado"), Value("K")});
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_CFG")), 1);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_CFG WHERE VALOR = 'cambiado'")), 1);
}

TEST_F(SqliteConnection, FileOverwrittenUnderAnOpenConnectionReportsConnectionClass08)
{
    // Under write-ahead logging the connection reads its pages from the -wal file and its own
    // cache, so a file replaced behind it is only seen in the rollback-journal mode.
    c.executeNative(QStringLiteral("PRAGMA journal_mode = DELETE"));
    run(QStringLiteral("CREATE TABLE TA_X (ID int NOT NULL PRIMARY KEY)"));
    run(QStringLiteral("INSERT INTO TA_X (ID) VALUES (1)"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    file.write(QByteArray(static_cast<int>(size), 'x'));
    file.close();

    c.execute(QStringLiteral("SELECT * FROM TA_X"));
    ASSERT_FALSE(c.errors().empty());
    EXPECT_TRUE(c.errors().connectionLost()) << describe(c.errors());
}

TEST(SqliteOpen, UnreadableFilesAreRefusedWithState08001)
{
    QTemporaryDir dir;
    const QString notDatabase = dir.filePath(QStringLiteral("texto.db"));
    QFile file(notDatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QString paths[] = {notDatabase, dir.filePath(QStringLiteral("no/existe/base.db"))};
    for (const QString& p : paths) {
        SCOPED_TRACE(p.toStdString());
        Connection c;
        EXPECT_FALSE(c.open(sqliteConnectionString(p)));
        EXPECT_FALSE(c.isOpen());
        ASSERT_EQ(c.errors().count(), 1);
        EXPECT_EQ(c.errors().first().sqlState, QStringLiteral("08001"));
    }
}

TEST_F(SqliteConnection, ReadOnlyModeReadsButRefusesWrites)
{
    run(QStringLiteral("CREATE TABLE TA_X (ID int NOT NULL PRIMARY KEY)"));
    run(QStringLiteral("INSERT INTO TA_X (ID) VALUES (1)"));
    c.close();

    Connection ro;
    ASSERT_TRUE(ro.open(sqliteConnectionString(path()) + QStringLiteral(";Mode=Read")))
        << describe(ro.errors());
    EXPECT_EQ(scalar(ro, QStringLiteral("SELECT COUNT(*) FROM TA_X")), 1);
    ro.execute(QStringLiteral("INSERT INTO TA_X (ID) VALUES (2)"));
    ASSERT_EQ(ro.errors().count(), 1);
    EXPECT_EQ(ro.errors().first().nativeError, 3906);
}

TEST_F(SqliteConnection, CommandTimeOutStopsARunawayStatement)
{
    c.setCommandTimeout(1);
    const BatchResult r = c.executeNative(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n; SELECT 1"));
    EXPECT_EQ(r.failedStatements, 1);
    EXPECT_FALSE(r.rows.has_value()); // the batch ends at the time-out
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().sqlState, QStringLiteral("HYT00"));
    EXPECT_FALSE(c.errors().connectionLost());
}

TEST_F(SqliteConnection, FailingStatementInANativeBatchIsSkippedUpToItsEnd)
{
    // The middle statement cannot even be prepared; the one after it still runs, and a ";"
    // inside a literal of the failing statement does not end it early.
    const BatchResult r = c.executeNative(QStringLiteral("CREATE TABLE t (a int);\n"
                                                         "INSERT INTO nosuch VALUES ('x;y');\n"
                                                         "INSERT INTO t VALUES (1)"));
    EXPECT_EQ(r.failedStatements, 1);
    EXPECT_EQ(r.rowsAffected, 1);
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().nativeError, 208);
}

TEST_F(SqliteConnection, ValuesAreReadByDeclaredTypeAndExpressionsByValue)
{
    run(QStringLiteral("CREATE TABLE TA_T (IMPORTE money NULL, ACTIVO bit NULL, TASA decimal(10,2) NULL, "
                       "NOTA text NULL, CHICO tinyint NULL, GRANDE bigint NULL, NOMBRE nvarchar(20) NULL)"));
    const BatchResult ins =
        c.executeNative(QStringLiteral("INSERT INTO TA_T VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {Value(CurrencyRaw{123456}), Value(true), Value(10.5), Value("largo"), Value(3),
                         Value(std::int64_t{1} << 40), Value("n")});
    ASSERT_EQ(ins.failedStatements, 0) << describe(c.errors());

    Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT IMPORTE, ACTIVO, TASA, NOTA, CHICO, GRANDE, NOMBRE, "
                                       "COUNT(*) OVER () AS CUANTOS FROM TA_T"),
                        c))
        << describe(c.errors());
    EXPECT_EQ(rs.field("IMPORTE").type, adCurrency);
    EXPECT_EQ(rs.value("IMPORTE"), Value(CurrencyRaw{123456}));
    EXPECT_EQ(rs.field("ACTIVO").type, adBoolean);
    EXPECT_EQ(rs.value("ACTIVO"), Value(true));
    EXPECT_EQ(rs.field("TASA").type, adNumeric);
    EXPECT_EQ(rs.field("TASA").precision, 10);
    EXPECT_EQ(rs.field("TASA").numericScale, 2);
    EXPECT_EQ(rs.field("NOTA").type, adLongVarChar);
    EXPECT_EQ(rs.field("CHICO").type, adUnsignedTinyInt);
    EXPECT_EQ(rs.field("GRANDE").type, adBigInt);
    EXPECT_EQ(rs.field("NOMBRE").type, adVarWChar);
    EXPECT_EQ(rs.field("NOMBRE").definedSize, 20);
    EXPECT_EQ(rs.field("CUANTOS").type, adInteger);

    // A date computed by the database comes back as a date.
    const BatchResult now = c.executeNative(QStringLiteral("SELECT datetime('now') AS fecha"));
    ASSERT_TRUE(now.rows);
    EXPECT_EQ(now.rows->columns()[0].type, adDBTimeStamp);
    EXPECT_TRUE(now.rows->rows[0][0].toDateTime().isValid());
}

TEST(SqliteDeclaredTypes, MapToAdoTypesAndSizes)
{
    struct Case {
        const char* declared;
        DataType type;
        long size;
    };
    const Case cases[] = {
        {"varchar(50)", adVarChar, 50},
        {"VARCHAR (8)", adVarChar, 8},
        {"varchar(max)", adLongVarChar, 2147483647},
        {"char(4)", adChar, 4},
        {"nvarchar(25)", adVarWChar, 25},
        {"nchar(2)", adWChar, 2},
        {"text", adLongVarChar, 2147483647},
        {"int", adInteger, 4},
        {"INTEGER", adInteger, 4},
        {"smallint", adSmallInt, 2},
        {"tinyint", adUnsignedTinyInt, 1},
        {"bigint", adBigInt, 8},
        {"bit", adBoolean, 2},
        {"money", adCurrency, 8},
        {"smallmoney", adCurrency, 8},
        {"numeric(15,2)", adNumeric, 19},
        {"float", adDouble, 8},
        {"real", adSingle, 4},
        {"datetime", adDBTimeStamp, 16},
        {"smalldatetime", adDBTimeStamp, 16},
        {"date", adDBTimeStamp, 16},
        {"[nvarchar](100)", adVarWChar, 100},
        {"uniqueidentifier", adGUID, 16},
        {"varbinary(max)", adLongVarBinary, 2147483647},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.declared);
        const ColumnInfo info = columnInfoFromDeclaredType(QString::fromLatin1(k.declared));
        EXPECT_EQ(info.type, k.type);
        EXPECT_EQ(info.definedSize, k.size);
    }
    EXPECT_EQ(columnInfoFromDeclaredType(QString()).type, adEmpty);
}

// Inside a transaction a statement that fails at its last row is undone alone, whether the pages
// it changed were kept in memory (a few hundred kilobytes) or went on to a temporary file (a few
// megabytes, written over in pieces); a second failure in the same transaction, after the journal was used
// once, is undone as well, and what the transaction did before and after stays.
TEST_F(SqliteConnection, FailingStatementIsUndoneAloneWhateverTheSizeOfItsJournal)
{
    for (const long filas : {1000L, 15000L}) {
        SCOPED_TRACE(filas);
        run(QStringLiteral("DROP TABLE IF EXISTS TA_GRANDE"));
        ASSERT_EQ(
            c.executeNative(QStringLiteral("CREATE TABLE TA_GRANDE (ID INTEGER PRIMARY KEY, TEXTO TEXT, "
                                           "N INT CHECK (N < 1000000))"))
                .failedStatements,
            0)
            << describe(c.errors());
        ASSERT_EQ(c.executeNative(
                       QStringLiteral(
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO TA_GRANDE SELECT i, printf('%0200d', i), i FROM n")
                           .arg(filas))
                      .failedStatements,
                  0)
            << describe(c.errors());
        const QString suma = QStringLiteral("SELECT SUM(N) + SUM(LEN(TEXTO)) FROM TA_GRANDE");
        const long antes = scalar(c, suma);
        ASSERT_TRUE(c.beginTrans());
        run(QStringLiteral("UPDATE TA_GRANDE SET N = N + 1 WHERE ID <= 10"));
        const QString falla =
            QStringLiteral(
                "UPDATE TA_GRANDE SET TEXTO = TEXTO || 'x', N = CASE WHEN ID = %1 THEN 2000000 ELSE N END")
                .arg(filas);
        for (int vez = 0; vez < 2; ++vez) {
            c.executeNative(falla);
            ASSERT_EQ(c.errors().count(), 1);
            c.errors().clear();
            EXPECT_EQ(scalar(c, suma), antes + 10);
        }
        run(QStringLiteral("UPDATE TA_GRANDE SET N = N + 1 WHERE ID > %1").arg(filas - 5));
        ASSERT_TRUE(c.commitTrans()) << describe(c.errors());
        EXPECT_EQ(scalar(c, suma), antes + 15);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_GRANDE WHERE TEXTO LIKE '%x'")), 0);
        const BatchResult r = c.executeNative(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(r.rows && r.rows->rows.size() == 1) << describe(c.errors());
        EXPECT_EQ(r.rows->rows.front().front().toString(), QStringLiteral("ok"));
    }
}

// Two connections that write by turns, each beginning as soon as the other commits, as two runs
// side by side do: the log is copied back and starts again from its beginning, as with one writer,
// instead of growing with every stretch (each commit then copied its pages back, with its syncs).
// Small pages, so that the 10,000 pages after which the log is copied back are 5 MB.
// A database of 512-byte pages with one table TA_T (ID, DATOS) for the log's tests.
void baseDePaginasChicas(const QString& path)
{
    Connection c;
    ASSERT_TRUE(c.open(sqliteConnectionString(path))) << describe(c.errors());
    ASSERT_EQ(c.executeNative(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA page_size = 512; VACUUM; "
                                             "PRAGMA journal_mode = WAL; "
                                             "CREATE TABLE TA_T (ID INTEGER PRIMARY KEY, DATOS BLOB)"))
                  .failedStatements,
              0)
        << describe(c.errors());
    const BatchResult r = c.executeNative(QStringLiteral("PRAGMA page_size"));
    ASSERT_TRUE(r.rows && r.rows->rows.size() == 1) << describe(c.errors());
    ASSERT_EQ(r.rows->rows.front().front().toInt64(), 512);
}

TEST(SqliteLog, WritersTakingTurnsLetTheLogStartAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("turnos.db"));
    ASSERT_NO_FATAL_FAILURE(baseDePaginasChicas(path));
    constexpr int kPaginas = 10000;
    std::atomic<long> escritas{0}; // pages written by both, roughly
    std::atomic<long> mayorLog{0}; // the largest log seen, in pages
    std::atomic<int> fallas{0};
    const auto escritor = [&] {
        Connection c;
        if (!c.open(sqliteConnectionString(path))) {
            ++fallas;
            return;
        }
        while (escritas < 4L * kPaginas) {
            if (!c.beginTrans()) {
                ++fallas;
                return;
            }
            // About 40 pages a stretch: a few dozen rows of 400 bytes and their index pages.
            for (int i = 0; i < 40; ++i)
                c.executeNative(QStringLiteral("INSERT INTO TA_T (DATOS) VALUES (randomblob(400))"));
            if (!c.commitTrans() || c.errors().count() > 0) {
                ++fallas;
                return;
            }
            escritas += 40;
            const long log = QFileInfo(path + QStringLiteral("-wal")).size() / 512;
            for (long m = mayorLog; log > m && !mayorLog.compare_exchange_weak(m, log);) {
            }
        }
    };
    std::thread a(escritor), b(escritor);
    a.join();
    b.join();
    ASSERT_EQ(fallas, 0);
    // One stretch past the 10,000 pages, and a few more while the other writer was in the log.
    EXPECT_LT(mayorLog, 2 * kPaginas) << "paginas escritas: " << escritas;
}

// Another program holds a read transaction (the sqlite3 shell) while the program writes: the log
// cannot start again, and grows. Once that reader is gone the log returns to its usual size: at the
// program's next commit, or when the program closes its connection (another program still having
// the database open, so the last one to close is not this one).
TEST(SqliteLog, ALogThatAReaderMadeGrowReturnsToItsUsualSizeOnceTheReaderIsGone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lector.db"));
    ASSERT_NO_FATAL_FAILURE(baseDePaginasChicas(path));
    const QString log = path + QStringLiteral("-wal");
    // The log's size when a commit copies it back: 10,000 pages.
    constexpr qint64 kUsual = 10000 * 512;
    SqliteDatabase lector = openSqliteDatabase(QFile::encodeName(path));
    ASSERT_EQ(sqlite3_errcode(lector.get()), SQLITE_OK);
    Connection c;
    ASSERT_TRUE(c.open(sqliteConnectionString(path))) << describe(c.errors());
    long filas = 0;
    const auto escribir = [&](int veces) {
        ASSERT_TRUE(c.beginTrans()) << describe(c.errors());
        for (int i = 0; i < veces; ++i)
            c.executeNative(QStringLiteral("INSERT INTO TA_T (DATOS) VALUES (randomblob(400))"));
        ASSERT_TRUE(c.commitTrans()) << describe(c.errors());
        ASSERT_EQ(c.errors().count(), 0) << describe(c.errors());
        filas += veces;
    };
    for (const bool cerrar : {false, true}) {
        SCOPED_TRACE(cerrar ? "closing" : "committing");
        ASSERT_EQ(sqlite3_exec(lector.get(), "BEGIN; SELECT COUNT(*) FROM TA_T", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Stretches of about 40 pages, until the log is three times its usual size (the reader
        // keeps it from starting again: it never would without the reader).
        for (int tramo = 0; QFileInfo(log).size() <= 3 * kUsual; ++tramo) {
            ASSERT_LT(tramo, 3000) << "the log stayed at " << QFileInfo(log).size() << " bytes";
            ASSERT_NO_FATAL_FAILURE(escribir(40));
        }
        ASSERT_EQ(sqlite3_exec(lector.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        if (cerrar)
            c.close();
        else
            ASSERT_NO_FATAL_FAILURE(escribir(1));
        EXPECT_LT(QFileInfo(log).size(), kUsual);
        EXPECT_TRUE(QFileInfo::exists(log)) << "the reader still has the database open";
    }
    ASSERT_TRUE(c.open(sqliteConnectionString(path))) << describe(c.errors());
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM TA_T")), filas);
}
