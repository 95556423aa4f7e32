// The connection contract on the ODBC backend, through the SQLite ODBC driver ("SQLite3" in the
// driver manager's list). That driver opens its own SQLite, without the family collation.

#include "platform/ado/ContractFixture.h"

namespace {

QString sqliteOdbcConnectionString(const QString& path)
{
    return QStringLiteral("Driver=SQLite3;Database=") + path;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Odbc, ConnectionContract,
                         ::testing::Values(ContractBackend{"OdbcSqlite", sqliteOdbcConnectionString, false}),
                         [](const ::testing::TestParamInfo<ContractBackend>& info) {
                             return std::string(info.param.name);
                         });
