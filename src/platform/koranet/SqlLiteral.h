#pragma once
// Literals for SQL statements built as text, and the classes of ADO field types that decide
// how a value is written.

#include "platform/ado/Value.h"
#include "platform/koranet/Money.h"

#include <QString>

namespace corvina {

// The literal of a value. This is the one place where apostrophes inside a text are doubled:
// callers pass the text as the user typed or stored it and never double apostrophes first
// (text doubled twice would be stored with two apostrophes). `tipo` (compared without regard
// to case):
//  "@"  an amount: Null is 0; the value read as an amount (TextoAMoneda of its text), written
//       with "." and no group separators, at most four decimals, never quoted ("1234.5").
//       Error 6 for an amount out of range.
//  "'"  quoted: Null gives NULL; apostrophes inside are doubled; a date value is written as
//       an unambiguous literal of the main connection's dialect (SQL Server
//       'yyyy-mm-ddThh:mm:ss', SQLite 'yyyy-mm-dd hh:mm:ss'); anything else its TextoCampo.
//  other: Null gives NULL; otherwise the value's text unquoted and unchanged.
QString SQLValue(const ado::Value& valor, const QString& tipo);
QString SQLValue(const Money& valor, const QString& tipo);
// The same operation under its second name.
QString SQLValue2(const ado::Value& valor, const QString& tipo);

// Classes of ADO DataTypeEnum codes; they do not overlap.
bool adodate(int qtype);     // 7, 64, 133, 134, 135, 137
bool ADOText(int qtype);     // 8, 129, 130, 200, 201, 202, 203
bool ADONumeric(int qtype);  // 2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131 (not currency)
bool ADOCurrency(int qtype); // 6
bool ADOBoolean(int qtype);  // 11
// "'" for the date and character classes, "" otherwise.
QString ADOComilla(int qtype);

// Provider names of the original connection strings.
QString pJETOLEDB40(); // "Microsoft.Jet.OLEDB.4.0"
QString pJETOLEDB35(); // "Microsoft.Jet.OLEDB.3.51"
QString pSQLOLEDB();   // "SQLOLEDB"

} // namespace corvina
