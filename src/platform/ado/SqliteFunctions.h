#pragma once
// The SQL Server behaviour the family database needs from SQLite: the text collation, a LIKE
// with bracket classes, Unicode UPPER/LOWER and the functions the translator emits
// (sqlserver_len, charindex, sqlserver_right, object_id, year/month/day, dateadd, datediff,
// datalength). The SQLite backend registers them on every connection it opens.

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>

struct sqlite3;

namespace ado {

// The server's own texts for the errors the functions raise; the SQLite backend reports each
// with its native number (8115, 517, 241, 245, 248, 8114, 235).
inline constexpr const char* kArithmeticOverflowInt =
    "Arithmetic overflow error converting expression to data type int.";
inline constexpr const char* kDateTimeOverflow = "Adding a value to a 'datetime' column caused an overflow.";
inline constexpr const char* kDateConversionFailed =
    "Conversion failed when converting date and/or time from character string.";
inline constexpr const char* kDateOutOfRange =
    "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";
inline constexpr const char* kDateTimeNumberOverflow =
    "Arithmetic overflow error converting expression to data type datetime.";
inline constexpr const char* kNumberConversionFailedPrefix =
    "Conversion failed when converting the varchar value";
inline constexpr const char* kNumberOverflowPrefix = "The conversion of the varchar value";
inline constexpr const char* kNumericConversionFailedPrefix = "Error converting data type varchar to";
inline constexpr const char* kMoneyConversionFailed =
    "Cannot convert a char value to money. The char value has incorrect syntax.";

// corvina_code_number(code, skip, noLeadingZero): the whole number a code stands for, in either
// layout (the code without its leading and trailing blanks, less its first `skip` characters),
// when that part is 1 to kCodeNumberDigits ASCII digits; Null otherwise, and also when
// noLeadingZero is not 0 and the trimmed code begins with "0". The same number as the SQL Server
// expression the program writes for it (CodigoNuevo), worked out once per row without building
// any text.
inline constexpr const char* kCodeNumberFunction = "corvina_code_number";
inline constexpr std::size_t kCodeNumberDigits = 18;

// Registers the collations "SQLSERVER_CI" and "Latin1_General_CI_AI" and every function above.
void registerSqlServerFunctions(sqlite3* db);

// SQL Server's text comparison: case ignored (accented letters too), trailing blanks ignored,
// leading blanks significant. accentSensitive = false also treats "á" as "a".
int compareSqlServerText(QStringView a, QStringView b, bool accentSensitive = true);
// The text as that comparison tells texts apart: two texts compare equal exactly when their keys
// are equal (trailing blanks dropped, each character in its folded form, or its base letter's
// when accents are not significant). For keeping texts by what the database takes as one value.
QString sqlServerTextKey(QStringView text, bool accentSensitive = true);
// The same comparison of UTF-8 text, as the collations receive it.
int compareSqlServerUtf8(std::string_view a, std::string_view b, bool accentSensitive = true);

// SQL Server's LIKE: % _ [abc] [a-c] [^a], case ignored, accents significant; trailing blanks
// of the text are ignored, those of the pattern are not. An empty escape means none.
bool sqlServerLike(QStringView pattern, QStringView text, QChar escape = QChar());

// True when `text` (UTF-8, `bytes` long) is already in the stored form of a datetime and its range:
// "yyyy-mm-dd hh:mm:ss", or with ".fff" when fff is not 000, of a date and time that exist. Such a
// text converts to itself (sqlserver_datetime gives it back as it is).
bool isStoredDateTimeText(const unsigned char* text, int bytes);

} // namespace ado
