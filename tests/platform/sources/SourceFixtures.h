#pragma once
// The source files of the reader tests, written once per test program by make_fixtures.py with
// Debian's Python (its xlwt, openpyxl and dbf packages).

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

#include "platform/sources/SourceDatabase.h"
#include "support/OdbcDrivers.h"
#include "support/PrintTo.h"

namespace corvina::sources::test {

using corvina::test::sqliteOdbcDriver;

inline const QString& fixtureFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(CORVINA_SOURCE_FIXTURES_SCRIPT), dir->path()});
        // Seconds of work on an idle machine, minutes on a loaded one where every test program
        // writes its own set: only CTest's per-test time-out bounds it.
        if (!python.waitForFinished(-1))
            ADD_FAILURE() << "make_fixtures.py did not finish: " << python.errorString().toStdString();
        else if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            ADD_FAILURE() << "make_fixtures.py: " << python.readAllStandardError().toStdString();
        path = dir->path();
    }
    return path;
}

inline QString fixture(const QString& name)
{
    return fixtureFolder() + u'/' + name;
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
