// The loadable extension lets the standard sqlite3 shell read a family database: its text columns
// carry a collation only the program (or the extension) registers.

#include "support/TestDatabase.h"
#include "support/Waiting.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Runs the sqlite3 shell on the database with the given commands, one argument each.
QString shell(const QString& database, const QStringList& commands, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-batch"), database} + commands);
    p.waitForFinished(corvina::test::kGenerousWaitMs);
    *exitCode = p.exitCode();
    QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

TEST(SqliteExtension, ShellOpensAFamilyDatabaseAndQueriesTextColumns)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    corvina::test::TestDatabase db(true);
    db.connection().close();
    const QString load = QStringLiteral(".load ") + QStringLiteral(CORVINA_SQLITE_EXT);
    int exitCode = 0;
    // Without the extension the shell cannot compare a text column.
    const QString without =
        shell(db.path(), {QStringLiteral("SELECT COUNT(*) FROM v_ta_Unidad WHERE DESCRIPCION = 'caja';")},
              &exitCode);
    EXPECT_TRUE(without.contains(QStringLiteral("no such collation sequence"))) << without.toStdString();

    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT COUNT(*) FROM v_ta_Unidad WHERE DESCRIPCION = 'caja  ';", "1"},
        {"SELECT IdUnidad || '|' FROM v_ta_Unidad WHERE DESCRIPCION = 'Kilogramo';", "   2|"},
        {"SELECT idfamilia FROM SS_V_TA_FAMILIAS WHERE descripcion LIKE 'manual%' ORDER BY 1;", "0101"},
        {"SELECT sqlserver_len(DESCRIPCION), charindex('g', DESCRIPCION) FROM v_ta_Unidad WHERE IdUnidad = ' "
         "  2';",
         "9|5"},
    };
    for (const Case& c : cases) {
        const QString out = shell(db.path(), {load, QString::fromUtf8(c.sql)}, &exitCode);
        EXPECT_EQ(exitCode, 0) << c.sql;
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.sql;
    }
}

} // namespace
