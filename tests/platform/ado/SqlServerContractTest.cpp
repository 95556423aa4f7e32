// The connection contract on a real SQL Server, only when CORVINA_TEST_SQLSERVER holds a
// connection string ("PROVIDER=SQLOLEDB;Server=...;Database=...;UId=...;Pwd=..."); skipped otherwise.

#include "platform/ado/Connection.h"
#include "platform/ado/ContractFixture.h"
#include "platform/ado/Recordset.h"

#include <QtGlobal>

INSTANTIATE_TEST_SUITE_P(
    SqlServer, ConnectionContract,
    ::testing::Values(ContractBackend{
        "SqlServer", [](const QString&) { return qEnvironmentVariable("CORVINA_TEST_SQLSERVER"); }, true}),
    [](const ::testing::TestParamInfo<ContractBackend>& info) { return std::string(info.param.name); });

// The main connection reads uncommitted rows, so its reads never wait behind the family's
// writers.
TEST(SqlServerSession, ReadUncommittedIsTheSessionsIsolationLevel)
{
    const QString cadena = qEnvironmentVariable("CORVINA_TEST_SQLSERVER");
    if (cadena.isEmpty())
        GTEST_SKIP() << "CORVINA_TEST_SQLSERVER names no server";
    ado::Connection c;
    ASSERT_TRUE(c.open(cadena)) << c.errors().descriptions().toStdString();
    ASSERT_TRUE(c.setIsolationLevel(256)) << c.errors().descriptions().toStdString();
    auto rs = c.execute(QStringLiteral(
        "SELECT transaction_isolation_level FROM sys.dm_exec_sessions WHERE session_id = @@SPID"));
    ASSERT_TRUE(rs->isOpen() && !rs->eof()) << c.errors().descriptions().toStdString();
    EXPECT_EQ(rs->value(0).toInt64(), 1);
}
