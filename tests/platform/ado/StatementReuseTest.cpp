// A statement run again reuses its translation and its prepared statement: what it returns must be
// what a fresh one returns, whatever changed in between (the schema, by this connection or another,
// a rollback; the parameters' values and types; a failure of the statement itself).

#include "platform/ado/Connection.h"
#include "platform/ado/ErrorNumbers.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ado;

namespace {

std::string describe(const ErrorList& errors)
{
    return errors.descriptions().toStdString();
}

class StatementReuse : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Connection c;
    QString connectionString() const
    {
        return QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("familia.db"));
    }
    void SetUp() override { ASSERT_TRUE(c.open(connectionString())) << describe(c.errors()); }
    void run(const QString& sql, Connection* on = nullptr)
    {
        Connection& k = on ? *on : c;
        k.errors().clear();
        k.execute(sql);
        ASSERT_TRUE(k.errors().empty()) << sql.toStdString() << ": " << describe(k.errors());
    }
    // The first row's first value of a query, as a Value.
    Value first(const QString& sql, const std::vector<Value>& params = {})
    {
        c.errors().clear();
        auto rs = c.execute(sql, nullptr, params);
        EXPECT_TRUE(c.errors().empty()) << sql.toStdString() << ": " << describe(c.errors());
        if (!rs->isOpen() || rs->eof())
            return Value();
        return rs->value(0);
    }
};

// "+" between two columns adds numbers and joins texts: the translation of the same text differs
// with the columns' declared types.
const QString kSum = QStringLiteral("SELECT X + Y AS S FROM TA_PAR");

} // namespace

TEST_F(StatementReuse, TableDroppedAndCreatedAgainBetweenTwoIdenticalStatementsIsTranslatedAfresh)
{
    run(QStringLiteral("CREATE TABLE TA_PAR (X int NULL, Y int NULL)"));
    run(QStringLiteral("INSERT INTO TA_PAR (X, Y) VALUES (1, 2)"));
    EXPECT_EQ(first(kSum).toInt64(), 3);
    EXPECT_EQ(first(kSum).toInt64(), 3);

    run(QStringLiteral("DROP TABLE TA_PAR"));
    run(QStringLiteral("CREATE TABLE TA_PAR (X varchar(5) NULL, Y varchar(5) NULL)"));
    run(QStringLiteral("INSERT INTO TA_PAR (X, Y) VALUES ('1', '2')"));
    EXPECT_EQ(first(kSum).toString(), QStringLiteral("12"));

    // A column added to the table shows in the next SELECT * of the same text.
    const QString all = QStringLiteral("SELECT * FROM TA_PAR");
    c.errors().clear();
    EXPECT_EQ(c.execute(all)->fieldCount(), 2);
    run(QStringLiteral("ALTER TABLE TA_PAR ADD Z int NULL"));
    auto rs = c.execute(all);
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    ASSERT_EQ(rs->fieldCount(), 3);
    EXPECT_EQ(rs->field(2).name, QStringLiteral("Z"));
}

TEST_F(StatementReuse, TempTableOfTheSameNameWithOtherTypesIsTranslatedAfresh)
{
    const QString sum = QStringLiteral("SELECT A + B FROM #T");
    run(QStringLiteral("CREATE TABLE #T (A varchar(5) NULL, B varchar(5) NULL)"));
    run(QStringLiteral("INSERT INTO #T (A, B) VALUES ('4', '5')"));
    EXPECT_EQ(first(sum).toString(), QStringLiteral("45"));
    EXPECT_EQ(first(sum).toString(), QStringLiteral("45"));

    run(QStringLiteral("DROP TABLE #T"));
    run(QStringLiteral("CREATE TABLE #T (A int NULL, B int NULL)"));
    run(QStringLiteral("INSERT INTO #T (A, B) VALUES (4, 5)"));
    EXPECT_EQ(first(sum).toInt64(), 9);

    // A batch that creates and drops its own table runs again as it ran the first time.
    run(QStringLiteral("DROP TABLE #T"));
    const QString batch = QStringLiteral("CREATE TABLE #U (A varchar(5) NULL, B varchar(5) NULL)\n"
                                         "INSERT INTO #U (A, B) VALUES ('6', '7')\n"
                                         "SELECT A + B FROM #U\n"
                                         "DROP TABLE #U");
    const Value once = first(batch);
    EXPECT_FALSE(once.isNull());
    EXPECT_EQ(first(batch), once);
}

TEST_F(StatementReuse, RollbackPutsBackTheSchemaTheNextStatementIsTranslatedFor)
{
    run(QStringLiteral("CREATE TABLE TA_PAR (X int NULL, Y int NULL)"));
    run(QStringLiteral("INSERT INTO TA_PAR (X, Y) VALUES (1, 2)"));
    EXPECT_EQ(first(kSum).toInt64(), 3);

    ASSERT_TRUE(c.beginTrans());
    run(QStringLiteral("DROP TABLE TA_PAR"));
    run(QStringLiteral("CREATE TABLE TA_PAR (X varchar(5) NULL, Y varchar(5) NULL)"));
    run(QStringLiteral("INSERT INTO TA_PAR (X, Y) VALUES ('1', '2')"));
    EXPECT_EQ(first(kSum).toString(), QStringLiteral("12"));
    ASSERT_TRUE(c.rollbackTrans());

    EXPECT_EQ(first(kSum).toInt64(), 3);
}

// "CREATE ... IF NOT EXISTS" of a table that is there changes nothing, and what was read from the
// schema (translations, prepared statements) stays: a run that makes sure of its work table at every
// stretch must not translate all its statements again each time. One that makes the table, or a
// rollback, still counts as a change.
TEST_F(StatementReuse, ADefinitionThatFindsItsTableThereKeepsWhatWasRead)
{
    run(QStringLiteral("CREATE TABLE TA_PAR (X int NULL, Y int NULL)"));
    run(QStringLiteral("INSERT INTO TA_PAR (X, Y) VALUES (1, 2)"));
    const auto generation = [this] { return c.backend()->schemaGeneration(); };
    const auto native = [this](const char* sql) {
        c.errors().clear();
        c.executeNative(QString::fromLatin1(sql));
        EXPECT_TRUE(c.errors().empty()) << sql << ": " << describe(c.errors());
    };
    const char* tabla = "CREATE TEMP TABLE IF NOT EXISTS \"#Trabajo\" (Codigo TEXT PRIMARY KEY, N INTEGER)";
    const char* indice = "CREATE INDEX IF NOT EXISTS IX_TA_PAR_X ON TA_PAR (X)";

    auto antes = generation();
    native(tabla);
    EXPECT_NE(generation(), antes) << "the table was made";
    native(indice);
    EXPECT_NE(generation(), antes) << "the index was made";

    EXPECT_EQ(first(kSum).toInt64(), 3);
    antes = generation();
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        native(tabla);
        native(indice);
        native("CREATE TABLE IF NOT EXISTS TA_PAR (X varchar(5) NULL)");
        native("DELETE FROM temp.\"#Trabajo\"");
        EXPECT_EQ(first(kSum).toInt64(), 3);
    }
    EXPECT_EQ(generation(), antes);

    // Inside a transaction as outside; a rollback still counts.
    ASSERT_TRUE(c.beginTrans());
    native(tabla);
    EXPECT_EQ(generation(), antes);
    ASSERT_TRUE(c.rollbackTrans());
    EXPECT_NE(generation(), antes);

    // A table dropped and made again by the same words is a change.
    antes = generation();
    native("DROP TABLE temp.\"#Trabajo\"");
    native(tabla);
    EXPECT_NE(generation(), antes);
    EXPECT_EQ(first(kSum).toInt64(), 3);
}

TEST_F(StatementReuse, SchemaChangedByAnotherConnectionIsSeenByTheNextStatement)
{
    run(QStringLiteral("CREATE TABLE TA_PAR (X int NULL, Y int NULL)"));
    run(QStringLiteral("INSERT INTO TA_PAR (X, Y) VALUES (1, 2)"));
    EXPECT_EQ(first(kSum).toInt64(), 3);
    EXPECT_EQ(first(kSum).toInt64(), 3);

    Connection other;
    ASSERT_TRUE(other.open(connectionString())) << describe(other.errors());
    run(QStringLiteral("DROP TABLE TA_PAR"), &other);
    run(QStringLiteral("CREATE TABLE TA_PAR (X varchar(5) NULL, Y varchar(5) NULL, Z int NULL)"), &other);
    run(QStringLiteral("INSERT INTO TA_PAR (X, Y, Z) VALUES ('1', '2', 3)"), &other);

    // Once a statement of this connection has met the new schema (the library reads the schema
    // again then), the kept translation goes, as a fresh one would read the new types.
    EXPECT_EQ(first(QStringLiteral("SELECT COUNT(*) FROM TA_PAR")).toInt64(), 1);
    EXPECT_EQ(first(kSum).toString(), QStringLiteral("12"));
    c.errors().clear();
    auto rs = c.execute(QStringLiteral("SELECT * FROM TA_PAR"));
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    EXPECT_EQ(rs->fieldCount(), 3);
}

TEST_F(StatementReuse, ParameterisedStatementRunAgainTakesEachRunsValuesAndTypes)
{
    run(QStringLiteral("CREATE TABLE TA_VAL (ID int NOT NULL PRIMARY KEY, TXT varchar(20) NULL, "
                       "IMP money NULL, FH datetime NULL)"));
    const QString insert = QStringLiteral("INSERT INTO TA_VAL (ID, TXT, IMP, FH) VALUES (?, ?, ?, ?)");
    const QDateTime day(QDate(2024, 2, 29), QTime(13, 45, 10));
    struct Case {
        std::vector<Value> params;
        std::int64_t id;
        QString text; // null = NULL
        double amount;
    };
    const std::vector<Case> cases = {
        {{Value(std::int64_t(1)), Value(QStringLiteral("uno")), Value(1.5), Value(day)},
         1,
         QStringLiteral("uno"),
         1.5},
        {{Value(QStringLiteral("2")), Value(), Value(std::int64_t(7)), Value()}, 2, QString(), 7},
        // Fewer values than placeholders: the rest are NULL, not the last run's.
        {{Value(std::int64_t(3))}, 3, QString(), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        long affected = 0;
        c.errors().clear();
        c.execute(insert, &affected, k.params);
        ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
        EXPECT_EQ(affected, 1);
    }
    const QString select = QStringLiteral("SELECT ID, TXT, IMP, FH FROM TA_VAL WHERE ID = ?");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        c.errors().clear();
        auto rs = c.execute(select, nullptr, {Value(k.id)});
        ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->value(0).toInt64(), k.id);
        EXPECT_EQ(rs->value(1).isNull(), k.text.isNull());
        EXPECT_EQ(rs->value(1).toString(), k.text);
        if (k.amount == 0)
            EXPECT_TRUE(rs->value(2).isNull());
        else
            EXPECT_DOUBLE_EQ(rs->value(2).toDouble(), k.amount);
        EXPECT_EQ(rs->value(3).isNull(), k.id != 1);
    }
    EXPECT_EQ(first(select, {Value(std::int64_t(1))}).toInt64(), 1);
    EXPECT_EQ(
        first(QStringLiteral("SELECT FH FROM TA_VAL WHERE ID = ?"), {Value(std::int64_t(1))}).toDateTime(),
        day);
    // A value that matches nothing gives no row, not the last run's.
    c.errors().clear();
    EXPECT_TRUE(c.execute(select, nullptr, {Value(std::int64_t(99))})->eof());
}

TEST_F(StatementReuse, TextsBoundTogetherKeepEachItsOwnBytes)
{
    // Plain ASCII texts are bound from one shared buffer, the rest as copies: mixed in one
    // statement, run twice with other lengths, each column must get its own text.
    run(QStringLiteral(
        "CREATE TABLE TA_TXT (ID int NOT NULL PRIMARY KEY, A nvarchar(max) NULL, "
        "B nvarchar(max) NULL, C nvarchar(max) NULL, D nvarchar(max) NULL, FH datetime NULL)"));
    const QString insert =
        QStringLiteral("INSERT INTO TA_TXT (ID, A, B, C, D, FH) VALUES (?, ?, ?, ?, ?, ?)");
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 20, 30, 50));
    const std::vector<std::vector<QString>> rows = {
        {QStringLiteral("ABC-001"), QString(""), QStringLiteral("Ñandú ☃"), QStringLiteral("x")},
        {QStringLiteral("a"), QString(70000, u'z'), QStringLiteral("corto"),
         QString::fromUtf8("con\0nul", 7)},
        {QString(""), QStringLiteral("b"), QString(65536, u'q'), QStringLiteral("ü")},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<Value> params{Value(static_cast<std::int64_t>(i))};
        for (const QString& t : rows[i])
            params.emplace_back(t);
        params.emplace_back(when);
        c.errors().clear();
        c.execute(insert, nullptr, params);
        ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        c.errors().clear();
        auto rs = c.execute(QStringLiteral("SELECT A, B, C, D, FH FROM TA_TXT WHERE ID = ? AND A = ?"),
                            nullptr, {Value(static_cast<std::int64_t>(i)), Value(rows[i][0])});
        ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
        ASSERT_FALSE(rs->eof());
        for (int col = 0; col < 4; ++col) {
            EXPECT_FALSE(rs->value(col).isNull()) << col;
            EXPECT_EQ(rs->value(col).toString(), rows[i][static_cast<std::size_t>(col)]) << col;
        }
        EXPECT_EQ(rs->value(4).toDateTime(), when);
    }
}

TEST_F(StatementReuse, TextsWithAByteBeyondAsciiOrANulAnywhereComeBackWhole)
{
    // Plain ASCII is checked and copied several units at a time: a unit past it (or a NUL) at any
    // place of a text of any length sends the whole text as a copy, and every text comes back as
    // it went, beside the plain ones bound with it.
    run(QStringLiteral("CREATE TABLE TA_UNO (ID int NOT NULL PRIMARY KEY, A nvarchar(max) NULL, "
                       "B nvarchar(max) NULL)"));
    const QString insert = QStringLiteral("INSERT INTO TA_UNO (ID, A, B) VALUES (?, ?, ?)");
    std::vector<QString> texts;
    for (int length = 1; length <= 11; ++length)
        for (int at = 0; at < length; ++at)
            for (const char16_t other : {u'\x7f', u'\x80', u'\xe9', u'\x100', u'\0', u'\x2603'}) {
                QString t;
                for (int i = 0; i < length; ++i)
                    t += QChar(static_cast<char16_t>(u'a' + i));
                t[at] = QChar(other);
                texts.push_back(t);
            }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        c.errors().clear();
        c.execute(
            insert, nullptr,
            {Value(static_cast<std::int64_t>(i)), Value(texts[i]), Value(QStringLiteral("ABCDEFGHIJ"))});
        ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    }
    c.errors().clear();
    auto rs = c.execute(QStringLiteral("SELECT ID, A, B FROM TA_UNO ORDER BY ID"));
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());
    for (std::size_t i = 0; i < texts.size(); ++i, rs->moveNext()) {
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->value(1).toString(), texts[i]) << i;
        EXPECT_EQ(rs->value(2).toString(), QStringLiteral("ABCDEFGHIJ")) << i;
    }
    EXPECT_TRUE(rs->eof());
}

TEST_F(StatementReuse, FailureOfAReusedStatementReplacesTheErrorsListAndSuccessLeavesIt)
{
    run(QStringLiteral("CREATE TABLE TA_KEY (ID int NOT NULL PRIMARY KEY, TXT varchar(3) NULL)"));
    const QString insert = QStringLiteral("INSERT INTO TA_KEY (ID, TXT) VALUES (?, ?)");
    long affected = 0;
    c.execute(insert, &affected, {Value(std::int64_t(1)), Value(QStringLiteral("a"))});
    ASSERT_TRUE(c.errors().empty()) << describe(c.errors());

    // The same statement fails: its entry replaces the list, and it changed no row.
    c.errors().add(layerError(1, QString(), QStringLiteral("anterior")));
    affected = 123;
    c.execute(insert, &affected, {Value(std::int64_t(1)), Value(QStringLiteral("b"))});
    ASSERT_EQ(c.errors().count(), 1) << describe(c.errors());
    EXPECT_EQ(c.errors().first().nativeError, 2627);

    // Too long a text: truncation, 8152.
    c.execute(insert, &affected, {Value(std::int64_t(2)), Value(QStringLiteral("largo"))});
    ASSERT_EQ(c.errors().count(), 1) << describe(c.errors());
    EXPECT_EQ(c.errors().first().nativeError, 8152);

    // It runs again after its failures, and a success leaves the list as it was.
    affected = 0;
    c.execute(insert, &affected, {Value(std::int64_t(2)), Value(QStringLiteral("ok"))});
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().nativeError, 8152);
    EXPECT_EQ(affected, 1);

    // Nothing of the reused statements is left holding the table: it can be dropped, and another
    // connection can write to the database.
    Connection other;
    ASSERT_TRUE(other.open(connectionString())) << describe(other.errors());
    run(QStringLiteral("INSERT INTO TA_KEY (ID, TXT) VALUES (3, 'c')"), &other);
    run(QStringLiteral("DROP TABLE TA_KEY"));
    c.errors().clear();
    c.execute(insert, &affected, {Value(std::int64_t(4)), Value(QStringLiteral("d"))});
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().nativeError, 208);
}

TEST_F(StatementReuse, TextRunAgainIsFoundByWhatItSaysNotByWhereItIsStored)
{
    // The same string run over and over is found by its storage; a string changed since (its
    // storage copied on change), raw data changed under its string, and more texts than the
    // connection remembers that way must each run what they say now.
    QString text = QString::fromLatin1("SELECT 10 AS V");
    EXPECT_EQ(first(text).toInt64(), 10);
    EXPECT_EQ(first(text).toInt64(), 10);
    text.replace(7, 2, QStringLiteral("20"));
    EXPECT_EQ(first(text).toInt64(), 20);

    char16_t raw[] = u"SELECT 30 AS V";
    const QString rawText = QString::fromRawData(reinterpret_cast<const QChar*>(raw), 14);
    EXPECT_EQ(first(rawText).toInt64(), 30);
    raw[7] = u'4';
    EXPECT_EQ(first(rawText).toInt64(), 40);

    // Raw data run often enough to be kept, then changed under its string, on the translated road
    // and on the native one. The caches find a text by its hash: one that kept the caller's
    // storage as its key would now read the new text there, and hand its old statement to the new
    // text whenever the two hashes meet, so many texts are tried.
    const auto native = [this](const QString& sql) {
        c.errors().clear();
        const BatchResult r = c.executeNative(sql);
        EXPECT_TRUE(c.errors().empty()) << sql.toStdString() << ": " << describe(c.errors());
        return r.rows && !r.rows->rows.empty() ? r.rows->rows.front().front().toInt64() : -1;
    };
    const auto translated = [this](const QString& sql) { return first(sql).toInt64(); };
    const std::function<std::int64_t(const QString&)> roads[] = {translated, native};
    // Every buffer outlives the connection's use of it.
    std::vector<std::u16string> buffers;
    buffers.reserve(2 * 1500);
    for (const auto& road : roads) {
        for (int n = 1000; n < 2500; ++n) {
            std::u16string& buffer =
                buffers.emplace_back(QStringLiteral("SELECT %1 AS V").arg(n).toStdU16String());
            const QString changing = QString::fromRawData(reinterpret_cast<const QChar*>(buffer.data()),
                                                          static_cast<qsizetype>(buffer.size()));
            ASSERT_EQ(road(changing), n);
            ASSERT_EQ(road(changing), n);
            buffer[7] = u'9';
            ASSERT_EQ(road(changing), 9000 + n % 1000) << "a statement kept for SELECT " << n;
        }
    }

    std::vector<QString> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back(QString::fromLatin1("SELECT %1 AS V").arg(100 + i));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            const int pick = round == 1 ? 19 - i : i;
            EXPECT_EQ(first(texts[static_cast<std::size_t>(pick)]).toInt64(), 100 + pick);
        }
}

TEST_F(StatementReuse, CountedRowsAreEachBatchsOwnAndOnlyTheProgramsStatementsCanCount)
{
    run(QStringLiteral("CREATE TABLE t (k TEXT, v INTEGER)"));
    run(QStringLiteral("INSERT INTO t VALUES ('a', 1), ('a', 2), ('b', 3), ('c', 4)"));
    const auto valor = [this](const QString& sql) {
        const BatchResult r = c.executeNative(sql);
        return r.rows && !r.rows->rows.empty() ? r.rows->rows.front().front() : Value();
    };
    // Rows of two kinds written by one statement; those of one kind counted. The same text runs
    // prepared, then kept, and counts afresh each time.
    const QString marcar =
        QStringLiteral("UPDATE t SET v = CASE WHEN k = 'a' THEN v + 1 ELSE %1(v) + 1 END WHERE k <> 'c'")
            .arg(QLatin1String(kCountedRowFunction));
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        c.errors().clear();
        const BatchResult r = c.executeNative(marcar);
        EXPECT_TRUE(c.errors().empty()) << describe(c.errors());
        EXPECT_EQ(r.rowsAffected, 3);
        EXPECT_EQ(r.countedRows, 1);
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT group_concat(v) FROM t")).toString(), QStringLiteral("3,4,5,4"));
    EXPECT_EQ(c.executeNative(QStringLiteral("UPDATE t SET v = v")).countedRows, 0);

    // A trigger or a view that calls it fails when it is used, and counts nothing.
    c.executeNative(QStringLiteral("CREATE TRIGGER contar AFTER INSERT ON t BEGIN SELECT %1(NEW.v); END")
                        .arg(QLatin1String(kCountedRowFunction)));
    c.errors().clear();
    const BatchResult insertado = c.executeNative(QStringLiteral("INSERT INTO t VALUES ('d', 5)"));
    EXPECT_FALSE(c.errors().empty());
    EXPECT_EQ(insertado.countedRows, 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM t")).toInt64(), 4);
    c.executeNative(QStringLiteral("CREATE VIEW contados AS SELECT %1(v) AS v FROM t")
                        .arg(QLatin1String(kCountedRowFunction)));
    c.errors().clear();
    const BatchResult leido = c.executeNative(QStringLiteral("SELECT * FROM contados"));
    EXPECT_FALSE(c.errors().empty());
    EXPECT_EQ(leido.countedRows, 0);
}
