// Both backends describe a SQL Server column alike: the SQLite backend from its declared type,
// the ODBC backend from the driver's SQL type.

#include "platform/ado/SqlServerTypes.h"
#include "platform/ado/OdbcBackend.h"
#include "platform/ado/SqliteBackend.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

using namespace ado;

namespace {

// Both paths must reach one answer for each row: the SQLite side parses the declared text, while
// the ODBC side gets a bare name plus the driver's numbers. float shows why they are not copied
// through: it arrives with a column size of 53 and must report precision 15 and size 8.
TEST(SqlServerTypes, BothBackendsReportTheSameAdoTypeSizeAndPrecision)
{
    struct Case {
        const char* declared;
        int sqlType;
        long columnSize;
        int digits;
        DataType type;
        long size;
        int precision;
        int scale;
    } cases[] = {
        {"smallint", SQL_SMALLINT, 5, 0, adSmallInt, 2, 5, 0},
        {"int", SQL_INTEGER, 10, 0, adInteger, 4, 10, 0},
        {"bigint", SQL_BIGINT, 19, 0, adBigInt, 8, 19, 0},
        {"tinyint", SQL_TINYINT, 3, 0, adUnsignedTinyInt, 1, 3, 0},
        {"float", SQL_DOUBLE, 53, 0, adDouble, 8, 15, 0},
        {"float", SQL_FLOAT, 53, 0, adDouble, 8, 15, 0},
        {"real", SQL_REAL, 24, 0, adSingle, 4, 7, 0},
        {"money", SQL_DECIMAL, 19, 4, adCurrency, 8, 19, 4},
        {"smallmoney", SQL_DECIMAL, 10, 4, adCurrency, 8, 10, 4},
        {"decimal(18,4)", SQL_DECIMAL, 18, 4, adNumeric, 19, 18, 4},
    };
    for (const Case& k : cases) {
        // float has two rows, so the SQL type is part of the trace to tell them apart.
        SCOPED_TRACE(std::string(k.declared) + " / " + std::to_string(k.sqlType));
        const ColumnInfo sqlite = columnInfoFromDeclaredType(QString::fromLatin1(k.declared));
        QString name = QString::fromLatin1(k.declared);
        // Length and digits are separate arguments on the ODBC side, so the name is cut at the
        // parenthesis: decimal(18,4) becomes decimal, and int stays whole.
        name = name.left(name.indexOf(u'(') < 0 ? name.size() : name.indexOf(u'('));
        const ColumnInfo odbc = columnInfoFromOdbcType(k.sqlType, name, k.columnSize, k.digits);
        for (const ColumnInfo& c : {sqlite, odbc}) {
            // money and decimal(18,4) both come in as SQL_DECIMAL, so the ODBC side needs the name
            // to tell adCurrency from adNumeric.
            EXPECT_EQ(c.type, k.type);
            EXPECT_EQ(c.definedSize, k.size);
            EXPECT_EQ(c.precision, k.precision);
            EXPECT_EQ(c.numericScale, k.scale);
        }
    }
}

TEST(SqlServerTypes, NamesAreFoundWhateverTheirSpelling)
{
    // This check is fatal because the next line dereferences the pointer.
    ASSERT_NE(findSqlServerType(QStringLiteral("[NVarChar](50)")), nullptr);
    EXPECT_EQ(findSqlServerType(QStringLiteral("[NVarChar](50)"))->adoType, adVarWChar);
    EXPECT_EQ(findSqlServerType(QStringLiteral("xml")), nullptr);
}

} // namespace
