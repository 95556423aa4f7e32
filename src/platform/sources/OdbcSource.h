#pragma once
// A list's source that is an ODBC data source ("DSN=...", "DRIVER={...};SERVER=...",
// "Provider=MSDASQL;..."), not a file: opened through the data-access layer's ODBC backend, its
// tables read from the driver's catalogue, and the list's statement run there as it stands (the
// driver speaks its own SQL).

#include "platform/ado/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace corvina::sources {

// True when a connection string names an ODBC data source rather than one of the file forms
// that the list editor writes (Jet, ACE, Excel, Text, FoxPro, Access and SQLite-file strings).
bool isOdbcConnectionString(const QString& connectionString);

// The string handed to the driver manager: the attributes as the string gives them, without the
// OLE DB provider, each value that holds ";", braces or outer blanks brace-quoted, so that a value
// quoted in the stored string ("...", '...', {...}) stays one value and cannot add attributes.
QString odbcDriverString(const QString& connectionString);

class OdbcSource {
public:
    // False with a Spanish message that never holds the password.
    bool open(const QString& connectionString, QString* error);
    void close();

    // Every table and view of the driver's catalogue, as the driver names them.
    QStringList tables();

    // Runs one statement, as written; its rows as the file sources give them (numbers, text,
    // dates as "yyyy-MM-dd HH:mm:ss", Null as a null QVariant).
    bool forEachRow(const QString& statement, const std::function<void(const QStringList& columns)>& columns,
                    const std::function<bool(const std::vector<QVariant>& row)>& row, QString* error);
    // From the columns callback on: the decimal mark each column's text cells are read with, the
    // one its cells show (ado::decimal::ColumnDecimalMark), else the regional settings'.
    const std::vector<QChar>& decimalMarks() const { return m_decimalMarks; }

private:
    // The driver's description of the last failure, with every secret of the string blanked out.
    QString lastDriverError() const;

    ado::Connection m_connection;
    QStringList m_secrets;
    std::vector<QChar> m_decimalMarks;
};

} // namespace corvina::sources
