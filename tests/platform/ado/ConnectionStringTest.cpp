/*
 * Checks how an ADO connection string is split into attributes, turned into a choice of backend
 * with its own path or ODBC string, or refused. The parsing tests call the parser directly and
 * open nothing, while the last two go through Connection::open to see a refusal as a caller does.
 * A refused parse gives an empty result and leaves its reason in the ErrorList, so a destination
 * is asserted before it is dereferenced.
 */
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Connection.h"

#include <gtest/gtest.h>

using namespace ado;

TEST(ConnectionString, AttributesIgnoreKeyCaseAndHonourQuotes)
{
    // Blanks around keys and values are dropped, while quoted text is kept whole. In {a;b}}c} the
    // semicolon is data and the doubled brace stands for one, which gives a;b}c.
    const auto a = parseConnectionAttributes(
        QStringLiteral("provider=SQLOLEDB; Data Source = srv ;Database =db;Pwd={a;b}}c};UId=\"x;y\""));
    EXPECT_EQ(a.at(QStringLiteral("PROVIDER")), QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(a.at(QStringLiteral("DATA SOURCE")), QStringLiteral("srv"));
    EXPECT_EQ(a.at(QStringLiteral("DATABASE")), QStringLiteral("db"));
    EXPECT_EQ(a.at(QStringLiteral("PWD")), QStringLiteral("a;b}c"));
    EXPECT_EQ(a.at(QStringLiteral("UID")), QStringLiteral("x;y"));
    // Quoting is the reverse of the reading above: only the closing brace is doubled, since a
    // semicolon is already harmless inside braces.
    EXPECT_EQ(quoteOdbcValue(QStringLiteral("p}w;d")), QStringLiteral("{p}}w;d}"));
}

TEST(ConnectionString, SqliteFamilyDatabase)
{
    ErrorList errors;
    auto destination =
        parseConnectionString(QStringLiteral("Provider=SQLite;Data Source=/tmp/a b.db"), errors);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->kind, BackendKind::Sqlite);
    EXPECT_EQ(destination->sqlitePath, QStringLiteral("/tmp/a b.db"));
    EXPECT_FALSE(destination->sqliteReadOnly);
    destination =
        parseConnectionString(QStringLiteral("Provider=SQLite;Data Source=:memory:;Mode=Read"), errors);
    ASSERT_TRUE(destination);
    EXPECT_TRUE(destination->sqliteReadOnly);
    // Both parses share this list, so one check covers them.
    EXPECT_TRUE(errors.empty());
}

TEST(ConnectionString, SqlServerBecomesAFreeTdsStringWithEveryValueQuoted)
{
    struct Case {
        const char* text;
        const char* odbc;
    };
    // The whole string is compared, so the order of the keys counts too. A port after a comma or a
    // colon moves to PORT, but an instance name stays in SERVER. The password {a}};DRIVER=x} reads
    // as a};DRIVER=x and is braced again on the way out, so it cannot add a DRIVER key of its own.
    const Case cases[] = {
        {"PROVIDER=SQLOLEDB;Server=srv;Database =Familia;UId=sa;Pwd=x;Connect Timeout=5;",
         "DRIVER={FreeTDS};SERVER={srv};DATABASE={Familia};UID={sa};PWD={x};TDS_Version=7.4;ClientCharset="
         "UTF-8"},
        {"PROVIDER=SQLOLEDB;Server=srv\\KORANET;Database =F;UId=u;Pwd=;",
         "DRIVER={FreeTDS};SERVER={srv\\KORANET};DATABASE={F};UID={u};PWD={};TDS_Version=7.4;ClientCharset="
         "UTF-8"},
        {"PROVIDER=SQLOLEDB;Server=10.0.0.5,1433;Database =F;UId=u;Pwd=p",
         "DRIVER={FreeTDS};SERVER={10.0.0.5};PORT={1433};DATABASE={F};UID={u};PWD={p};TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"PROVIDER=SQLOLEDB;Server=srv:2000;Database =F;UId=u;Pwd={a}};DRIVER=x}",
         "DRIVER={FreeTDS};SERVER={srv};PORT={2000};DATABASE={F};UID={u};PWD={a}};DRIVER=x};TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"PROVIDER=SQLOLEDB;Server=pdv;Database =F;UId=u;Pwd=p;Encrypt=yes;",
         "DRIVER={FreeTDS};SERVER={pdv};DATABASE={F};UID={u};PWD={p};TDS_Version=7.4;ClientCharset=UTF-8;"
         "Encryption=require"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        ErrorList errors;
        const auto destination = parseConnectionString(QString::fromLatin1(k.text), errors);
        ASSERT_TRUE(destination) << errors.descriptions().toStdString();
        EXPECT_EQ(destination->kind, BackendKind::Odbc);
        EXPECT_TRUE(destination->sqlServer);
        EXPECT_EQ(destination->odbcString, QString::fromLatin1(k.odbc));
    }
    ErrorList errors;
    // 99999 is above 65535, the highest TCP port.
    EXPECT_FALSE(
        parseConnectionString(QStringLiteral("PROVIDER=SQLOLEDB;Server=srv,99999;Database =F"), errors));
    EXPECT_EQ(errors.count(), 1);
}

TEST(ConnectionString, OdbcSourcesPassAsGivenWithoutTheProvider)
{
    ErrorList errors;
    const auto destination =
        parseConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3};Database=/tmp/x.db"), errors);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->kind, BackendKind::Odbc);
    EXPECT_FALSE(destination->sqlServer);
    // Only the Provider pair is taken out; the rest keeps its order, spelling and braces.
    EXPECT_EQ(destination->odbcString, QStringLiteral("Driver={SQLite3};Database=/tmp/x.db"));
    EXPECT_TRUE(parseConnectionString(QStringLiteral("DSN=ventas"), errors));
}

TEST(ConnectionString, ProvidersMissingHereAreRefusedInSpanish)
{
    const char* refused[] = {
        "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.mdb",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=c:\\a.xlsx",
        "Provider=vfpoledb;Data Source=c:\\datos",
        "",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // A new connection for each text keeps the count of exactly one error free of earlier
        // refusals.
        Connection c;
        EXPECT_FALSE(c.open(QString::fromLatin1(text)));
        EXPECT_FALSE(c.isOpen());
        ASSERT_EQ(c.errors().count(), 1);
        EXPECT_FALSE(c.errors().connectionLost());
    }
    Connection c;
    c.open(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL"));
    EXPECT_TRUE(
        c.errors().first().description.contains(QStringLiteral("no está disponible en este sistema")));
}

TEST(ConnectionString, OpeningAnOpenConnectionIsRefusedWith3705)
{
    Connection c;
    ASSERT_TRUE(c.open(QStringLiteral("Provider=SQLite;Data Source=:memory:")));
    EXPECT_FALSE(c.open(QStringLiteral("Provider=SQLite;Data Source=:memory:")));
    ASSERT_EQ(c.errors().count(), 1);
    EXPECT_EQ(c.errors().first().number, 3705);
    // The refusal must leave the first connection usable; only close() makes way for another open.
    EXPECT_TRUE(c.isOpen());
    c.close();
    EXPECT_TRUE(c.open(QStringLiteral("Provider=SQLite;Data Source=:memory:")));
}
