/*
 * Keeps the facts of each SQL Server type name in one constant table and finds a row by comparing
 * names, after the asked name is stripped of case, quoting and length. The spans and pointers
 * handed out refer to that static table, so they stay valid for the whole run and are not to be
 * freed.
 */
#include "platform/ado/SqlServerTypes.h"

#include <array>

namespace ado {

namespace {

// Names must stay in lower case, since the lookup lowers the asked name and then compares exactly.
// The array's size must match the rows: a larger one would leave trailing rows with a null name.
constexpr std::array<SqlServerType, 27> kTypes{{
    {"bigint", adBigInt, 8, 19, 0, TypeFamily::Integer},
    {"int", adInteger, 4, 10, 0, TypeFamily::Integer},
    {"integer", adInteger, 4, 10, 0, TypeFamily::Integer},
    {"smallint", adSmallInt, 2, 5, 0, TypeFamily::Integer},
    {"tinyint", adUnsignedTinyInt, 1, 3, 0, TypeFamily::Integer},
    {"bit", adBoolean, 2, 0, 0, TypeFamily::Bit},
    {"decimal", adNumeric, 19, 18, 0, TypeFamily::Decimal},
    {"numeric", adNumeric, 19, 18, 0, TypeFamily::Decimal},
    {"money", adCurrency, 8, 19, 4, TypeFamily::Money},
    {"smallmoney", adCurrency, 8, 10, 4, TypeFamily::Money},
    {"float", adDouble, 8, 15, 0, TypeFamily::Float},
    {"real", adSingle, 4, 7, 0, TypeFamily::Float},
    {"datetime", adDBTimeStamp, 16, 23, 3, TypeFamily::DateTime},
    {"datetime2", adDBTimeStamp, 16, 23, 3, TypeFamily::DateTime},
    {"smalldatetime", adDBTimeStamp, 16, 23, 3, TypeFamily::DateTime},
    {"date", adDBTimeStamp, 16, 23, 3, TypeFamily::DateTime},
    {"time", adDBTime, 16, 0, 0, TypeFamily::Time},
    {"char", adChar, 1, 0, 0, TypeFamily::FixedText},
    {"nchar", adWChar, 1, 0, 0, TypeFamily::FixedText},
    {"varchar", adVarChar, 8000, 0, 0, TypeFamily::Text},
    {"nvarchar", adVarWChar, 4000, 0, 0, TypeFamily::Text},
    {"text", adLongVarChar, 2147483647, 0, 0, TypeFamily::Text},
    {"ntext", adLongVarWChar, 1073741823, 0, 0, TypeFamily::Text},
    {"binary", adBinary, 1, 0, 0, TypeFamily::Binary},
    {"varbinary", adVarBinary, 8000, 0, 0, TypeFamily::Binary},
    {"image", adLongVarBinary, 2147483647, 0, 0, TypeFamily::Binary},
    {"uniqueidentifier", adGUID, 16, 0, 0, TypeFamily::Guid},
}};

} // namespace

std::span<const SqlServerType> sqlServerTypes()
{
    return kTypes;
}

const SqlServerType* findSqlServerType(QString name)
{
    // [NVARCHAR](50) is lowered, loses its brackets and is cut at the parenthesis, which gives
    // nvarchar. The second trim serves decimal (10, 2), where the cut leaves a blank. A declared
    // length or precision is dropped, so the row found holds the table's figures, not the declared
    // ones.
    name = name.trimmed().toLower();
    name.remove(u'[').remove(u']').remove(u'"');
    if (const qsizetype open = name.indexOf(u'('); open >= 0)
        name = name.left(open);
    name = name.trimmed();
    for (const SqlServerType& t : kTypes) {
        if (name == QLatin1String(t.name))
            return &t;
    }
    return nullptr;
}

} // namespace ado
