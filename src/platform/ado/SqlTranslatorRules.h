/*
 * Holds two constant tables that describe how SQL Server's SQL is turned into SQLite's: a
 * catalogue of the translator's rules, and the functions whose translation is just a new name. The
 * tables are tied by text alone: a function's entry repeats the name of the rule that covers it,
 * so renaming a rule means changing both, and the compiler notices no mismatch. Nothing runs here
 * and nothing is modified at run time; both tables are compile-time data shared by whichever
 * sources include the header.
 */
#pragma once
// The translator's rules, by name. Each rule is pinned by at least one golden case in
// tests/platform/ado/SqlTranslatorTest.cpp, which checks that none is left without one.

#include <array>

namespace ado {

// Both members are const char*, filled by position: swapping them in an entry still compiles. They
// point at string literals, which live as long as the program, so copying a rule copies two
// pointers and nobody frees them.
struct TranslatorRule {
    // Acts as the rule's key, compared as text by whoever looks it up, so it has to be unique in
    // the table and spelled the same wherever it is repeated, as "date-function" is in four
    // entries of kRenamedFunctions.
    const char* name;
    // Longer summaries are adjacent literals that the compiler joins with nothing between them, so
    // each piece but the last ends in its own blank.
    const char* summary;
};

// The size is written out and must follow the entries. One entry too many fails to compile, but
// one too few compiles and leaves a last rule whose name and summary are null, which breaks code
// that reads them as text. Adding a rule therefore means raising 46 to 47 as well.
inline constexpr std::array<TranslatorRule, 46> kTranslatorRules{{
    {"split", "statements end at \";\", a GO line or the keyword that starts the next statement"},
    {"if-exists", "IF [NOT] EXISTS (query) stmt [ELSE stmt] becomes an IF step"},
    {"if-block", "IF ... BEGIN ... END: one test governs the whole block"},
    {"if-expression", "IF <condition> is tested as SELECT 1 WHERE <condition>"},
    {"transaction", "BEGIN TRAN[SACTION], COMMIT, ROLLBACK [TRAN[SACTION]]"},
    {"session-option", "SET ANSI_* / QUOTED_IDENTIFIER ... run nothing; SET NOCOUNT ON/OFF switches the "
                       "session's rows-affected count"},
    {"text-number-comparison",
     "text meeting a number in a comparison, IN or BETWEEN (either side) is read as "
     "the number's type (245 when it is none)"},
    {"trigger-switch", "ALTER TABLE ... ENABLE/DISABLE TRIGGER runs nothing"},
    {"owner", "dbo. and db.dbo. prefixes are dropped"},
    {"table-hint", "WITH (NOLOCK), WITH(NOEXPAND), (NOLOCK) are dropped"},
    {"temp-table", "#name becomes temp.\"#name\" on this connection"},
    {"top", "TOP n becomes LIMIT n at the end of the same SELECT; TOP 100 PERCENT is dropped"},
    {"delete-from", "DELETE t WHERE gets FROM"},
    {"update-qualified-set", "UPDATE t SET t.c = ... loses the target's qualifier"},
    {"insert-into", "INSERT t VALUES gets INTO"},
    {"isnull", "ISNULL(a, b) becomes ifnull(a, b)"},
    {"getdate", "GETDATE() becomes datetime('now','localtime')"},
    {"len", "LEN(x) becomes sqlserver_len(x): trailing blanks not counted"},
    {"left", "LEFT(x, n) becomes substr(x, 1, n)"},
    {"right", "RIGHT(x, n) becomes sqlserver_right(x, n)"},
    {"charindex", "CHARINDEX is the registered charindex (compares as the collation)"},
    {"convert-text",
     "CONVERT/CAST to text: strftime for date styles, else CAST AS TEXT cut to the length (30 by default)"},
    {"convert-number", "CONVERT/CAST to decimal rounds to the scale; int types become INTEGER"},
    {"convert-date", "CONVERT(datetime, 'literal', style) becomes the stored date text"},
    {"date-function", "DATEADD, DATEDIFF, YEAR, MONTH, DAY, DATALENGTH are registered functions"},
    {"identity", "SCOPE_IDENTITY() and @@IDENTITY become last_insert_rowid()"},
    {"object-id", "OBJECT_ID(name[, type]) is the registered object_id (looks in the catalog)"},
    {"text-plus", "+ between operands one of which is known text becomes ||"},
    {"literal-collation", "string literals get COLLATE SQLSERVER_CI, N'..' loses its N"},
    {"date-literal", "'yyyy-mm-ddThh:mm:ss' and 'yyyymmdd hh:mm:ss' literals become the stored form"},
    {"group-by-collation", "GROUP BY expressions get COLLATE SQLSERVER_CI"},
    {"create-table",
     "CREATE TABLE: declared types kept, IDENTITY, keys, defaults, collation and length checks"},
    {"ddl-other",
     "CREATE [UNIQUE] INDEX, CREATE VIEW, DROP TABLE/VIEW/INDEX [IF EXISTS], ALTER TABLE ADD/DROP COLUMN"},
    {"update-top",
     "UPDATE TOP (n) t SET ... WHERE c becomes ... WHERE rowid IN (SELECT rowid FROM t WHERE c LIMIT n)"},
    {"top-in-union", "an arm of UNION/EXCEPT/INTERSECT with TOP becomes SELECT * FROM (arm LIMIT n)"},
    {"sys-tables", "sys.tables is the catalog of tables (name, schema_id, object_id); SCHEMA_ID('dbo') is 1"},
    {"item-collation",
     "text expressions on the left of IN, in a DISTINCT or UNION select list, in ORDER BY and in "
     "COUNT(DISTINCT) get COLLATE SQLSERVER_CI (a distinct item keeps its name)"},
    {"server-functions", "REPLICATE, ISDATE and the week part of DATEADD/DATEDIFF are registered functions"},
    {"fixed-columns",
     "char(n) columns are kept padded to n and datetime columns in the stored form by triggers; a text "
     "that is not a date fails with error 241"},
    // The rules below read the database's column types (TranslatorContext::columnFacts); they are
    // pinned through a real connection in SqlServerSemanticsTest.cpp.
    {"column-date-literal",
     "a literal compared with, assigned or inserted into a datetime column becomes the stored date "
     "(or sqlserver_datetime(text), error 241)"},
    {"own-collation", "a literal compared with a column of another declared collation gets none"},
    {"text-number", "text + number reads the text as a number (sqlserver_number, error 245)"},
    {"decimal-division", "/ beside a money or decimal column divides as decimals"},
    {"avg-integer", "AVG of an integer column or of integer arithmetic is cut to an integer"},
    {"convert-by-type",
     "CONVERT/CAST to text without a style: money with two decimals, decimal(p,s) with s, a datetime "
     "as 'Mar 15 2024 12:00AM'"},
    {"refuse", "anything no rule knows refuses the whole batch"},
}};

// SQL Server functions that keep their arguments and change only their name, each with the rule
// that covers it (the other functions have code of their own in SqlTranslatorFunctions.cpp).
struct RenamedFunction {
    // A name taken from a batch as written, such as len, has to be folded to upper case, or
    // compared without regard to case, before it can match.
    const char* sqlServer; // upper case
    // Several functions may share one rule: ASCII, UNICODE, ISDATE and REPLICATE all give
    // "server-functions".
    const char* rule;      // a name of kTranslatorRules
    // Need not be unique: ASCII and UNICODE both become unicode.
    const char* sqlite;    // the function SQLite calls (built in, or registered by SqliteFunctions)
    // Both bounds are inclusive and count the arguments as written. CHARINDEX has 2 and 3, so its
    // start position is optional; SCOPE_IDENTITY has 0 and 0, so it takes none.
    int minArgs;
    int maxArgs;
    // The kind of value matters to rules such as text-plus, where + becomes || only beside known
    // text: REPLICATE('0', 3) + x has a text operand, LEN(x) + 1 has none from LEN. ISNULL has no
    // fixed kind, so ISNULL(name, '') counts as text because '' is.
    enum Result { Number, Text, AsArguments } result; // AsArguments: text when an argument is text
};

// The length is deduced, so unlike the rules above an entry is added without touching a count.
// Only functions whose arguments pass through unchanged and in order belong here: LEFT(x, n) does
// not, since it becomes substr(x, 1, n) with an argument added.
inline constexpr RenamedFunction kRenamedFunctions[] = {
    {"ISNULL", "isnull", "ifnull", 2, 2, RenamedFunction::AsArguments},
    {"LEN", "len", "sqlserver_len", 1, 1, RenamedFunction::Number},
    {"CHARINDEX", "charindex", "charindex", 2, 3, RenamedFunction::Number},
    {"RIGHT", "right", "sqlserver_right", 2, 2, RenamedFunction::Text},
    {"ASCII", "server-functions", "unicode", 1, 1, RenamedFunction::Number},
    {"UNICODE", "server-functions", "unicode", 1, 1, RenamedFunction::Number},
    {"DATALENGTH", "date-function", "datalength", 1, 1, RenamedFunction::Number},
    {"YEAR", "date-function", "year", 1, 1, RenamedFunction::Number},
    {"MONTH", "date-function", "month", 1, 1, RenamedFunction::Number},
    {"DAY", "date-function", "day", 1, 1, RenamedFunction::Number},
    {"OBJECT_ID", "object-id", "object_id", 1, 2, RenamedFunction::Number},
    {"SCOPE_IDENTITY", "identity", "last_insert_rowid", 0, 0, RenamedFunction::Number},
    {"ISDATE", "server-functions", "isdate", 1, 1, RenamedFunction::Number},
    {"REPLICATE", "server-functions", "replicate", 2, 2, RenamedFunction::Text},
};

} // namespace ado
