#pragma once
// Connection strings as the program writes them, mapped to a backend.
//   "Provider=SQLite;Data Source=<file>"         embedded SQLite family database (translated dialect)
//   "PROVIDER=SQLOLEDB;Server=h[\inst][,port|:port];Database=..;UId=..;Pwd=.."
//                                                 SQL Server through FreeTDS ODBC, every value brace-quoted
//   "DSN=..;..." / "Driver={..};..." / "Provider=MSDASQL;..."   any ODBC source, as given (native dialect)
//   Oracle ("OraOLEDB"), Access/Excel ("Microsoft.Jet", "Microsoft.ACE"), FoxPro ("vfpoledb")
//                                                 refused with a Spanish error: not available here
// Keys are found without regard to case; a value may be quoted with "..." or {...}.

#include "platform/ado/Error.h"

#include <QString>
#include <map>
#include <optional>

namespace ado {

enum class BackendKind { Sqlite, Odbc };

struct ConnectionSpec {
    BackendKind kind = BackendKind::Sqlite;
    QString sqlitePath; // Sqlite: the file (":memory:" allowed)
    bool sqliteReadOnly = false;
    QString odbcString;     // Odbc: the string handed to SQLDriverConnect
    bool sqlServer = false; // Odbc: the peer is SQL Server
    QString database;       // the default database, when named
    QString original;       // as given
};

// Splits "k=v;k2=v2" into keys (upper-cased) and values, honouring quotes.
std::map<QString, QString> parseConnectionAttributes(const QString& text);

// Quotes a value for an ODBC connection string: {value} with "}" doubled.
QString quoteOdbcValue(const QString& value);

// Maps a connection string to a backend; on refusal adds one Spanish error and returns nullopt.
std::optional<ConnectionSpec> parseConnectionString(const QString& text, ErrorList& errors);

} // namespace ado
