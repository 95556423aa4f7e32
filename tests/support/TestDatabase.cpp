/*
 * Gives each test a SQLite file of its own in a temporary folder, either copied from a family
 * database built earlier in the process or created empty and filled by a script. exec(), count()
 * and lines() share one connection that opens on first use, while the native variants open a
 * separate one per call and run SQLite text. Problems are reported as non-fatal test failures, so
 * a test carries on after them. ShortServerNames turns a database path into a short relative name
 * by changing the process's working folder.
 */
#include "support/TestDatabase.h"

#include "platform/schema/FamilySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>

namespace corvina::test {

namespace {

// One built database per kind and test process; every TestDatabase copies it, which is much
// faster than running the whole schema script for each test.
struct Template {
    // Owns the folder that holds `path`; the file is deleted with it, so both stay together in the
    // map entry.
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    QString error;
};

// A failed build is stored too, so later tests get its error at once instead of building again.
// The returned reference stays valid as entries are added, because std::map does not move its
// elements.
const Template& templateDatabase(bool withDemoData)
{
    static std::map<bool, Template> templates;
    auto found = templates.find(withDemoData);
    if (found != templates.end())
        return found->second;

    Template t;
    t.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvina-schema-XXXXXX"));
    if (!t.dir->isValid()) {
        t.error = QStringLiteral("no temporary folder for the template database");
    } else {
        t.path = t.dir->filePath(withDemoData ? QStringLiteral("demo.db") : QStringLiteral("familia.db"));
        QString error;
        if (!createFamilyDatabase(t.path, withDemoData, &error)) {
            t.error = error;
            // An empty path is how the TestDatabase constructor recognises a failed build.
            t.path.clear();
        }
    }
    return templates.emplace(withDemoData, std::move(t)).first->second;
}

// Makes a SQL string literal by doubling the quotes inside: /tmp/d'or becomes '/tmp/d''or'. The
// parameter is taken by value because replace() changes it in place.
QString sqlText(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

// A failed step reports itself and returns, leaving an object whose later calls may fail in turn.
// The demo adjustments come last because exec() opens the copied file.
TestDatabase::TestDatabase(bool withDemoData)
    : m_dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvina-test-XXXXXX")))
{
    if (!m_dir->isValid()) {
        ADD_FAILURE() << "TestDatabase: cannot create a temporary folder";
        return;
    }
    m_path = m_dir->filePath(QStringLiteral("familia.db"));
    const Template& source = templateDatabase(withDemoData);
    if (source.path.isEmpty()) {
        ADD_FAILURE() << "TestDatabase: the family schema did not build: " << source.error.toStdString();
        return;
    }
    if (!QFile::copy(source.path, m_path)) {
        ADD_FAILURE() << "TestDatabase: cannot copy the template database";
        return;
    }
    // QFile::copy() carries over the permissions of the source, so the copy is explicitly made
    // writable for its owner.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);

    if (withDemoData) {
        // The demo list reads its source files from the database's folder: give this copy
        // its own files and point the list at them.
        QString error;
        if (!installDemoFiles(folder(), &error))
            ADD_FAILURE() << "TestDatabase: " << error.toStdString();
        const QString from = QFileInfo(source.path).absolutePath();
        const QString to = folder();
        // Each marker appears twice and is filled in both places, so the two columns swap the
        // template's folder for this one, for example /tmp/corvina-schema-Ab12Cd for
        // /tmp/corvina-test-Ef34Gh.
        exec(QStringLiteral(
                 "UPDATE V_TA_TREVALO SET Tabla = REPLACE(Tabla, %1, %2), odbc = REPLACE(odbc, %1, %2)")
                 .arg(sqlText(from), sqlText(to)));
    }
}

TestDatabase::TestDatabase(const OwnTables& tables)
    : m_dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvina-test-XXXXXX")))
{
    if (!m_dir->isValid()) {
        ADD_FAILURE() << "TestDatabase: cannot create a temporary folder";
        return;
    }
    m_path = m_dir->filePath(QStringLiteral("datos.db"));
    // Opened even when there is no script, so a database that cannot be opened is reported here
    // and not at its first use.
    ado::Connection c;
    if (!c.open(connectionString())) {
        ADD_FAILURE() << "TestDatabase: cannot create " << m_path.toStdString() << ": "
                      << c.errors().descriptions().toStdString();
        return;
    }
    if (!tables.sqliteScript.isEmpty())
        execNative(tables.sqliteScript);
}

TestDatabase::~TestDatabase()
{
    // The destructor body runs before the members are destroyed, so the connection has let go of
    // the file by the time m_dir deletes the folder.
    if (m_connection)
        m_connection->close();
}

QString TestDatabase::path() const
{
    return m_path;
}

QString TestDatabase::folder() const
{
    return m_dir->path();
}

QString TestDatabase::connectionString() const
{
    return QStringLiteral("Provider=SQLite;Data Source=") + m_path;
}

// Opens on first use, and again if the test closed the connection in between. When opening fails,
// the caller still gets a reference, but to a connection that is not open.
ado::Connection& TestDatabase::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<ado::Connection>();
    if (!m_connection->isOpen() && !m_connection->open(connectionString())) {
        ADD_FAILURE() << "TestDatabase: cannot open " << m_path.toStdString() << ": "
                      << m_connection->errors().descriptions().toStdString();
        m_connection->errors().clear();
    }
    return *m_connection;
}

void TestDatabase::exec(const QString& sqlServerText)
{
    ado::Connection& c = connection();
    // Errors left by an earlier statement would otherwise be blamed on this one; they are cleared
    // again after a report for the same reason.
    c.errors().clear();
    c.execute(sqlServerText);
    if (!c.errors().empty()) {
        ADD_FAILURE() << "TestDatabase::exec failed: " << c.errors().descriptions().toStdString()
                      << "\nin: " << sqlServerText.toStdString();
        c.errors().clear();
    }
}

// `where` is the bare condition without the keyword, and a blank one counts the whole table.
// Failure gives -1, which no real count can be.
long TestDatabase::count(const QString& table, const QString& where)
{
    ado::Connection& c = connection();
    c.errors().clear();
    QString sql = QStringLiteral("SELECT COUNT(*) AS N FROM ") + table;
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    auto rs = c.execute(sql);
    if (!c.errors().empty() || !rs || rs->state() != ado::adStateOpen || rs->eof()) {
        ADD_FAILURE() << "TestDatabase::count failed: " << c.errors().descriptions().toStdString()
                      << "\nin: " << sql.toStdString();
        c.errors().clear();
        return -1;
    }
    return static_cast<long>(rs->field(0).value.toInt64());
}

// Turns each row into its values joined by bars, so a row of 7, null and Ana reads 7|NULL|Ana. A
// failed query returns an empty list, as does one without rows, but the failure is also reported.
QStringList TestDatabase::lines(const QString& sqlServerText)
{
    ado::Connection& c = connection();
    c.errors().clear();
    QStringList lines;
    auto rs = c.execute(sqlServerText);
    if (!c.errors().empty() || !rs || rs->state() != ado::adStateOpen) {
        ADD_FAILURE() << "TestDatabase::lines failed: " << c.errors().descriptions().toStdString()
                      << "\nin: " << sqlServerText.toStdString();
        c.errors().clear();
        return lines;
    }
    for (; !rs->eof(); rs->moveNext()) {
        QStringList values;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const ado::Value v = rs->field(i).value;
            values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace corvina::test

namespace corvina::test {

// Uses its own short-lived connection, so it leaves the shared one and its error list alone and
// can be const. If opening fails, the text is not run.
void TestDatabase::execNative(const QString& sqliteText) const
{
    ado::Connection c;
    if (!c.open(connectionString()) || c.executeNative(sqliteText).failedStatements > 0 ||
        !c.errors().empty())
        ADD_FAILURE() << "TestDatabase::execNative failed: " << c.errors().descriptions().toStdString()
                      << "\nin: " << sqliteText.toStdString();
}

long TestDatabase::countNative(const QString& table, const QString& where) const
{
    ado::Connection c;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    if (!c.open(connectionString())) {
        ADD_FAILURE() << "TestDatabase::countNative: " << c.errors().descriptions().toStdString();
        return -1;
    }
    const ado::BatchResult r = c.executeNative(sql);
    // The result may carry no row set at all, so that is tested before looking for the first row.
    if (!r.rows || r.rows->rows.empty()) {
        ADD_FAILURE() << "TestDatabase::countNative failed: " << c.errors().descriptions().toStdString()
                      << "\nin: " << sql.toStdString();
        return -1;
    }
    return static_cast<long>(r.rows->rows.front().front().toInt64());
}

// The working folder belongs to the whole process, so other relative paths also resolve against
// the temporary folder while the object lives.
ShortServerNames::ShortServerNames() : m_previousFolder(QDir::currentPath())
{
    if (!QDir::setCurrent(QDir::tempPath()))
        ADD_FAILURE() << "ShortServerNames: cannot enter the temporary folder";
}

ShortServerNames::~ShortServerNames()
{
    QDir::setCurrent(m_previousFolder);
}

// For /tmp/corvina-test-Ab12Cd/familia.db, with /tmp as the working folder, this gives
// sqlite:corvina-test-Ab12Cd/familia.db. The name is relative, so it has to be used before the
// destructor restores the previous folder.
QString ShortServerNames::operator()(const TestDatabase& database) const
{
    return QStringLiteral("sqlite:") + QDir::current().relativeFilePath(database.path());
}

} // namespace corvina::test
