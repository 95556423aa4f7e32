#pragma once
// The family database: the one SQL Server DDL script of the tables and views the program
// reads and writes, the demo data, and the demo supplier-list files. The same script builds
// the embedded SQLite database (through the SQL Server translator) and runs as it stands on
// a real SQL Server.

#include <QString>
#include <QStringList>

#include <vector>

namespace ado {
class Connection;
}

namespace corvina {

// The schema script: SQL Server DDL, batches separated by "GO" lines.
QString familySchemaScript();

// The demo rows (SQL Server INSERTs, "GO"-separated). The demo supplier list points at the
// demo source files in `demoFolder` (an absolute folder; the current folder when empty).
QString demoDataScript(const QString& demoFolder = QString());

// Creates a new SQLite family database file at `path` ("Provider=SQLite;Data Source=<path>")
// from the schema and, when asked, the demo rows, whose supplier list then reads the demo
// files in the database's own folder (put them there with installDemoFiles).
// Refuses an existing file. On any error: false, a Spanish message in `error`, and no file
// left behind.
bool createFamilyDatabase(const QString& path, bool withDemoData, QString* error = nullptr);

// The indexes the embedded database holds beyond the script's, so that what a run asks once per
// row or per commit seeks: by a trimmed code, by the number a code stands for (expressions that
// SQL Server's DDL cannot declare), and by columns that databases made by earlier versions have no
// index on. createFamilyDatabase makes them; this makes those an existing embedded database
// lacks, on the tables it has (each once: nothing when all are there). Any other database is left
// as it is. False when one could not be made (a read-only file, a full disk): the statements then
// read the tables as before. The connection's errors list is left as it was.
bool ensureEmbeddedIndexes(ado::Connection& connection);

// The record of changes of the embedded database: any writer's commit (this program's runs, the
// family's other programs, the sqlite3 shell with the program's extension loaded) notes there, by
// triggers, the rows it gave a run's read-ahead something new to know: an article code inserted or
// given by a change of code (kind "A"), and an article code that got a sale price-list row, by an
// insert or by a change of the row's article or list type (kind "V"). Whatever the rows' IDs. Rows
// deleted need no note: what a run keeps of them only holds more codes than there are, which costs
// it a statement that changes nothing. Its order numbers follow one another; it keeps its latest
// kChangeRecordKept notes at least (and fewer than a thousand more), so a reader that finds the last
// note it knew gone reads again what it needs.
inline constexpr const char* kChangeRecordTable = "CORVINA_CAMBIOS";
inline constexpr long long kChangeRecordKept = 50000;
//
// Beside the notes, the record keeps every article's, price-list row's and draft price's version
// (kVersionTable, one row per row written since: Fila = the row's ID * 4 + its kind), raised by every
// insert or update of any writer to the counter's number then (kVersionCounterTable, one row:
// Ultima, and Desde, when the versions began). A reception's writes get numbers of their own (see
// SnapshotPrecios), so that a row still holding one of them was written last by that reception,
// whatever its values.
inline constexpr const char* kVersionTable = "CORVINA_VERSIONES";
inline constexpr const char* kVersionCounterTable = "CORVINA_VERSION";
enum class KindOfVersionedRow : int { Articulo = 1, Precio = 2, Borrador = 3 };
// The counter, whenever it is made (a new database, or one that lost it), starts above every version
// the database holds (in the versions' table and in any of the program's own tables with a Version
// column): no number it gives was given before. Whoever made it (an earlier version makes it again at
// 1), each opening by ensureChangeRecord raises it above every version a reception's stretch or an
// undo took and every gap's number, where it is not.
//
// When the version triggers have to be made again on a database that had them (versions are
// recorded but a trigger is missing), writes made meanwhile on the tables they watch got no version;
// when the versions' table has to be made again, every row's version was lost. The record of such
// gaps (kVersionGapTable, one row each: Version, the counter's number when they came back, its key,
// FechaHora, and Tablas, the tables whose triggers lapsed, comma-separated, or kVersionTable when the
// versions were lost) tells a reception's undo that a row of those tables holding the reception's
// version (or none) may have been written by someone else since, when the gap came after the
// reception's versions. Tablas is Null in the records of an earlier version (they have no such
// column until an opening adds it): such a gap covers every table. The counter's Desde then moves to
// the gap's end: the versions tell every write from there on.
inline constexpr const char* kVersionGapTable = "CORVINA_VERSIONES_HUECOS";
inline constexpr const char* kVersionGapTablesColumn = "Tablas";
// A counter another program made again below the versions in use (an earlier version makes it at 1)
// gives numbers that were given before: until an opening raises it, a write of another program may
// take the very number a row held before a reception, and two copies holding one number no longer
// tell that nothing wrote the row between them. Each raise is noted (kVersionRepeatTable, one row
// each: Version, the counter's number once raised, its key; Hasta, the counter's number before the
// raise, up to which every number may have been given twice; FechaHora). Two copies with one number
// up to Hasta, one taken before the raise's number and one after, tell nothing of the writes between.
inline constexpr const char* kVersionRepeatTable = "CORVINA_VERSIONES_REPETIDAS";
// Makes the record and its triggers where an embedded database lacks them (each once), noting a gap
// as above, raises the counter above the versions in use, and raises the database's lowest program
// version to this program's (see raiseMinimumProgramVersion). True when all are there after it: only
// then does the record tell every change. Any other database: false, and left as it is. The
// connection's errors list is left as it was.
bool ensureChangeRecord(ado::Connection& connection);
// The record's triggers as ensureChangeRecord makes them: each one's name, its text as the catalog
// keeps it, and the table it needs (empty: one every family database has).
struct ChangeRecordTrigger {
    QString name;
    QString sql;
    QString table;
};
std::vector<ChangeRecordTrigger> changeRecordTriggers();

// The same versions on SQL Server, as its own batch (not run here: no server is reached by this
// program's tests): the tables, and one trigger a table for inserts and updates that gives the rows
// the statement wrote the version of the writer's session (SESSION_CONTEXT 'CorvinaVersion', set by
// a reception for its connection) or, for any other writer, a number of the counter's own.
QString sqlServerVersionsScript();

// --- The lowest program version --------------------------------------------------------------
// The database records the lowest version of this program that may run lists and undo receptions
// on it (kProgramVersionTable, one row: VersionMinima, "major.minor.patch"): an older program's undo
// would write over later receptions, and its runs are recorded without the versions their undo
// relies on. Reading and signing in are every version's.
inline constexpr const char* kProgramVersionTable = "CORVINA_PROGRAMA";
// This program's version, as it was built.
QString builtProgramVersion();
// Compares two versions number by number ("0.10.0" is above "0.9.1"; a missing part counts as 0, a
// part that is no number as 0): negative, 0 or positive as a is below, equal to or above b.
int compareProgramVersions(const QString& a, const QString& b);
// The SQL Server batch that makes the table when it is missing (it runs translated on the embedded
// database).
QString programVersionTableScript();
// The lowest version the database asks for, in `version` ("" when it records none). False when it
// could not be read (the connection's errors list is left as it was).
bool readMinimumProgramVersion(ado::Connection& connection, QString& version);
// Makes the table where it is missing and raises the recorded version to `version` when it is lower
// (never lowers it). False when it could not (a read-only database). The errors list is left as it
// was.
bool raiseMinimumProgramVersion(ado::Connection& connection, const QString& version = builtProgramVersion());
// What an older program says when it refuses to run lists or undo receptions.
QString programTooOldMessage(const QString& required, const QString& own = builtProgramVersion());

// The number an article code stands for as the embedded database's number indexes hold it (the
// code trimmed, all digits, not beginning with "0"; Null otherwise) over the code column `column`:
// the highest of them, asked in this form, is one seek.
QString embeddedArticleNumber(const QString& column);

// Copies the demo source files (a .csv and the same list as .xlsx) into `targetFolder`,
// creating it when needed. A file of the same name already there is left as it is.
bool installDemoFiles(const QString& targetFolder, QString* error = nullptr);

// Names of the demo source files that installDemoFiles copies.
QStringList demoFileNames();

} // namespace corvina
