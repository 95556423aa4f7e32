// The connection contract on a real SQL Server, only when CORVINA_TEST_SQLSERVER holds a
// connection string ("PROVIDER=SQLOLEDB;Server=...;Database=...;UId=...;Pwd=..."); skipped otherwise.

#include "platform/ado/ContractFixture.h"

#include <QtGlobal>

INSTANTIATE_TEST_SUITE_P(
    SqlServer, ConnectionContract,
    ::testing::Values(ContractBackend{
        "SqlServer", [](const QString&) { return qEnvironmentVariable("CORVINA_TEST_SQLSERVER"); }, true}),
    [](const ::testing::TestParamInfo<ContractBackend>& info) { return std::string(info.param.name); });
