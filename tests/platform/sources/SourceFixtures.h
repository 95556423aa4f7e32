#pragma once
// The source files of the reader tests, written once per test program by make_fixtures.py with
// Debian's Python (its xlwt, openpyxl and dbf packages).

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

#include "platform/sources/SourceDatabase.h"
#include "support/PrintTo.h"

namespace corvina::sources::test {

inline const QString& fixtureFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(CORVINA_SOURCE_FIXTURES_SCRIPT), dir->path()});
        python.waitForFinished(120000);
        if (python.exitCode() != 0)
            ADD_FAILURE() << "make_fixtures.py: " << python.readAllStandardError().toStdString();
        path = dir->path();
    }
    return path;
}

inline QString fixture(const QString& name)
{
    return fixtureFolder() + u'/' + name;
}

// The SQLite ODBC driver's library (Debian's libsqliteodbc), named by path so that nothing has to
// be registered with the driver manager; empty when it is not installed.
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

// A cell as the tests compare it: <null>, 12, 10.5, text.
inline QString cellText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Rows joined by "|", for compact expectations.
inline QStringList rowsOf(const SourceResult& r)
{
    QStringList out;
    for (const auto& row : r.rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << cellText(v);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace corvina::sources::test
