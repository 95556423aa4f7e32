// The family database's collations and SQL Server functions as a loadable SQLite extension, so
// that the standard sqlite3 shell and other SQLite tools can read the database:
//   sqlite3 familia.db ".load /path/to/corvina_sqlite_ext" "SELECT ..."
// Built from the same code the program registers on its own connections.

#include "platform/ado/SqliteFunctions.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

namespace {

int initialize(sqlite3* db, char** errorMessage, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    (void)errorMessage;
    ado::registerSqlServerFunctions(db);
    return SQLITE_OK;
}

} // namespace

extern "C" {

// The entry point SQLite derives from the file name "corvina_sqlite_ext".
__attribute__((visibility("default"))) int sqlite3_corvinasqliteext_init(sqlite3* db, char** errorMessage,
                                                                         const sqlite3_api_routines* api)
{
    return initialize(db, errorMessage, api);
}

// The entry point SQLite tries when the file has been renamed.
__attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** errorMessage,
                                                                  const sqlite3_api_routines* api)
{
    return initialize(db, errorMessage, api);
}
}
