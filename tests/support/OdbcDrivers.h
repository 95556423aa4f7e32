#pragma once
// ODBC drivers of the tests, named by the path of their library so that nothing has to be
// registered with the driver manager (no root needed).

#include <QFileInfo>
#include <QString>

namespace corvina::test {

// The SQLite ODBC driver (Debian's libsqliteodbc); empty when it is not installed.
inline QString sqliteOdbcDriver()
{
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                               "/usr/lib/odbc", "/usr/lib64", "/usr/lib"}) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/libsqlite3odbc.so");
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace corvina::test
