#pragma once
// The SQL Server data types the program declares and reads, with what ADO reports for each
// (type code, DefinedSize, precision, scale). Both backends and the translator read this one
// table, so a column reads the same through either backend.

#include "platform/ado/DataType.h"

#include <QString>
#include <span>

namespace ado {

enum class TypeFamily { Integer, Bit, Decimal, Money, Float, DateTime, Time, Text, FixedText, Binary, Guid };

struct SqlServerType {
    const char* name; // lower case, as declared: "smallint", "nvarchar"
    DataType adoType; // for text and binary: the sized form (varchar, not varchar(max))
    long definedSize; // bytes for numbers; for text and binary, the size when none is declared
    int precision;    // digits, as ADO's Precision
    int scale;        // ADO's NumericScale
    TypeFamily family;
};

std::span<const SqlServerType> sqlServerTypes();

// The row of a type name ("SMALLINT", "[nvarchar]"); nullptr for a name not in the table.
const SqlServerType* findSqlServerType(QString name);

} // namespace ado
