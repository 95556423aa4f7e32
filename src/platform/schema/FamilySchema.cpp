#include "platform/schema/FamilySchema.h"

#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The resources live in this static library: registering them here also keeps the linker
// from dropping them. Q_INIT_RESOURCE must be called outside any namespace.
static void initSchemaResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(schema);
        return true;
    }();
    (void)done;
}

namespace corvina {

namespace {

const QString kResourceFolder = QStringLiteral(":/corvina/schema/");
// Stands for the demo files' folder inside the demo script.
const QString kDemoFolderMark = QStringLiteral("{CARPETA_DEMO}");

QString readResource(const QString& name)
{
    initSchemaResources();
    QFile file(kResourceFolder + name);
    const bool opened = file.open(QIODevice::ReadOnly);
    Q_ASSERT_X(opened, "FamilySchema", "embedded script missing");
    if (!opened)
        return QString();
    return QString::fromUtf8(file.readAll());
}

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// "Provider=SQLite;Data Source=<path>", the path quoted when it could end the attribute.
QString sqliteConnectionString(const QString& path)
{
    static const QString special = QStringLiteral(";{}\"'");
    bool needsQuotes = path.trimmed() != path;
    for (const QChar c : path)
        needsQuotes = needsQuotes || special.contains(c);
    return QStringLiteral("Provider=SQLite;Data Source=") + (needsQuotes ? ado::quoteOdbcValue(path) : path);
}

// The first reasons of a failed build: a broken script can fail in every later statement.
QString firstReasons(const ado::ErrorList& errors)
{
    constexpr int kShown = 5;
    QStringList lines;
    for (int i = 0; i < errors.count() && i < kShown; ++i)
        lines << errors.item(i).description;
    if (errors.count() > kShown)
        lines << QStringLiteral("(y %1 errores más)").arg(errors.count() - kShown);
    return lines.join(QLatin1Char('\n'));
}

void removeDatabaseFiles(const QString& path)
{
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

QString familySchemaScript()
{
    return readResource(QStringLiteral("schema.sql"));
}

QString demoDataScript(const QString& demoFolder)
{
    QString folder = demoFolder.isEmpty() ? QDir::currentPath() : QDir::cleanPath(demoFolder);
    // The folder ends up inside SQL string literals.
    folder.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString script = readResource(QStringLiteral("demo.sql"));
    script.replace(kDemoFolderMark, folder);
    return script;
}

QStringList demoFileNames()
{
    return {QStringLiteral("lista_demo.csv"), QStringLiteral("lista_demo.xlsx")};
}

bool createFamilyDatabase(const QString& path, bool withDemoData, QString* error)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty()) {
        setError(error, QStringLiteral("No se indicó el archivo de la base de datos."));
        return false;
    }
    if (info.exists()) {
        setError(error, QStringLiteral("Ya existe el archivo %1: no se crea la base de datos sobre él.")
                            .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
        return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        setError(error, QStringLiteral("No se pudo crear la carpeta %1.")
                            .arg(QDir::toNativeSeparators(info.absolutePath())));
        return false;
    }

    const QString absolutePath = info.absoluteFilePath();
    const auto fail = [&](const QString& reason) {
        setError(error, QStringLiteral("No se pudo crear la base de datos %1.\n%2")
                            .arg(QDir::toNativeSeparators(absolutePath), reason));
        return false;
    };

    {
        ado::Connection connection;
        if (!connection.open(sqliteConnectionString(absolutePath))) {
            const QString reason = firstReasons(connection.errors());
            connection.close();
            removeDatabaseFiles(absolutePath);
            return fail(reason);
        }
        // One transaction: a failure leaves nothing half built, and the file is written once.
        connection.beginTrans();
        connection.execute(familySchemaScript());
        if (connection.errors().empty() && withDemoData)
            connection.execute(demoDataScript(info.absolutePath()));
        if (connection.errors().empty())
            connection.commitTrans();
        if (!connection.errors().empty()) {
            const QString reason = firstReasons(connection.errors());
            if (connection.transactionLevel() > 0)
                connection.rollbackTrans();
            connection.close();
            removeDatabaseFiles(absolutePath);
            return fail(reason);
        }
        connection.close();
    }
    return true;
}

bool installDemoFiles(const QString& targetFolder, QString* error)
{
    initSchemaResources();
    if (targetFolder.trimmed().isEmpty()) {
        setError(error, QStringLiteral("No se indicó la carpeta de los archivos de ejemplo."));
        return false;
    }
    const QDir folder(targetFolder);
    if (!QDir().mkpath(folder.absolutePath())) {
        setError(error, QStringLiteral("No se pudo crear la carpeta %1.")
                            .arg(QDir::toNativeSeparators(folder.absolutePath())));
        return false;
    }
    for (const QString& name : demoFileNames()) {
        const QString target = folder.absoluteFilePath(name);
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(kResourceFolder + QStringLiteral("demo/") + name, target)) {
            setError(error, QStringLiteral("No se pudo copiar el archivo de ejemplo %1.")
                                .arg(QDir::toNativeSeparators(target)));
            return false;
        }
        // Copies out of the resources come read-only; the user may edit the demo list.
        QFile::setPermissions(target,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

} // namespace corvina
