#include "platform/schema/FamilySchema.h"

#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/SqlTranslator.h"
#include "platform/ado/SqliteFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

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

// An index of the embedded database beyond the script's, in SQLite's own terms: its columns or
// expressions ("{colacion}" stands for the family collation, "{numero}" for the function of a
// code's number).
struct EmbeddedIndex {
    const char* name;
    const char* table;
    const char* columns;
};

constexpr EmbeddedIndex kEmbeddedIndexes[] = {
    // A supplier's code without its account: the run's look-up by code alone, and the associated
    // suppliers' accounts (any of them) with the code.
    {"IX_V_MA_ARTICULOS_CODIGOPROV", "V_MA_ARTICULOS", "CODIGOARTPROVEEDOR"},
    // The barcode as the look-up compares it, trimmed: both layouts of a code find it.
    {"IX_V_MA_ARTICULOS_BARRA", "V_MA_ARTICULOS", "ltrim(rtrim(CodigoBarra)) COLLATE {colacion}"},
    // A purchase list's row by the supplier's code (the update-only run with a purchase list).
    {"IX_V_MA_PRECIOS_LISTA_PROVEEDOR", "V_MA_PRECIOS", "IDLISTA, TIPOLISTA, IDARTICULOPROVEEDOR"},
    // The highest number a code stands for, in the articles and in every table that still names
    // articles (a new article's number never repeats one of them).
    {"IX_V_MA_ARTICULOS_NUMERO", "V_MA_ARTICULOS", "{numero}(IDARTICULO, 0, 1)"},
    {"IX_V_AV_AzeciosProvHis_NUMERO", "V_AV_AzeciosProvHis", "{numero}(IdArticulo, 0, 1)"},
    {"IX_V_AV_AzeciosHis_NUMERO", "V_AV_AzeciosHis", "{numero}(IDARTICULO, 0, 1)"},
    {"IX_V_AV_AzeciosSnapshot_NUMERO", "V_AV_AzeciosSnapshot", "{numero}(IdArticulo, 0, 1)"},
};

// The record's table and triggers, in SQLite's own terms ("{registro}" stands for the record's
// table, "{guardadas}" for how many notes it keeps; `tabla`, when given, is the table a trigger
// watches, and a database without it goes without that trigger). A trigger fires only on the columns
// it names, so a run's own updates of costs and prices never reach the notes' triggers. The
// comparisons are the columns' own (the family collation): a change of case or trailing blanks is no
// change, as the run's statements see it.
//
// The rows' versions: every insert or update of an article, a price-list row or a draft price, by
// whoever writes it, gives the row the version the counter holds then ("{versiones}" and
// "{version}" stand for the versions' table and the counter). A writer that marks its writes as its
// own (a reception, see SnapshotPrecios) moves the counter on before its first write and after its
// last one inside its transaction, so that the version it gives is its alone; every other write
// gets a number no reception holds, which still tells that the row changed since a reception left
// it.
struct ChangeRecordPart {
    const char* name;
    const char* sql;
    const char* tabla = nullptr;
};

constexpr ChangeRecordPart kChangeRecordParts[] = {
    // A new note's order number is the last one's plus 1: the oldest notes go, never the last.
    {"{registro}", "CREATE TABLE IF NOT EXISTS {registro} (Orden INTEGER PRIMARY KEY, Clase TEXT NOT NULL, "
                   "IdArticulo TEXT NOT NULL)"},
    {"TR_CAMBIOS_ARTICULO_ALTA", "AFTER INSERT ON V_MA_ARTICULOS BEGIN INSERT INTO {registro} (Clase, "
                                 "IdArticulo) VALUES ('A', new.IDARTICULO); END"},
    {"TR_CAMBIOS_ARTICULO_CODIGO",
     "AFTER UPDATE OF IDARTICULO ON V_MA_ARTICULOS WHEN old.IDARTICULO IS NOT new.IDARTICULO BEGIN INSERT "
     "INTO {registro} (Clase, IdArticulo) VALUES ('A', new.IDARTICULO); END"},
    {"TR_CAMBIOS_VENTA_ALTA", "AFTER INSERT ON V_MA_PRECIOS WHEN new.TIPOLISTA = 'V' BEGIN INSERT INTO "
                              "{registro} (Clase, IdArticulo) VALUES ('V', new.IDARTICULO); END"},
    {"TR_CAMBIOS_VENTA_CAMBIO",
     "AFTER UPDATE OF IDARTICULO, TIPOLISTA ON V_MA_PRECIOS WHEN new.TIPOLISTA = 'V' AND (old.IDARTICULO IS "
     "NOT new.IDARTICULO OR old.TIPOLISTA IS NOT new.TIPOLISTA) BEGIN INSERT INTO {registro} (Clase, "
     "IdArticulo) VALUES ('V', new.IDARTICULO); END"},
    // The oldest notes go, every thousand notes: the record stays within its size whoever writes.
    {"TR_CAMBIOS_LIMITE", "AFTER INSERT ON {registro} WHEN new.Orden % 1000 = 0 BEGIN DELETE FROM {registro} "
                          "WHERE Orden <= new.Orden - {guardadas}; END"},
    // The counter, one row, with the moment the versions began (what a reception made before then
    // left cannot be told from what others wrote since).
    {"{version}", "CREATE TABLE IF NOT EXISTS {version} (Clave INTEGER PRIMARY KEY CHECK (Clave = 1), Ultima "
                  "INTEGER NOT NULL, Desde TEXT NOT NULL); INSERT OR IGNORE INTO {version} (Clave, Ultima, "
                  "Desde) VALUES (1, {inicio}, {desde})"},
    // The gaps of the versions: when the triggers below, or the versions' table, had to be made again
    // on a database that kept versions (see kVersionGapTable). Before the versions' table: a gap is
    // noted before anything that ends it is made.
    {"{huecos}", "CREATE TABLE IF NOT EXISTS {huecos} (Version INTEGER PRIMARY KEY, FechaHora TEXT NOT NULL, "
                 "Tablas TEXT)"},
    // A row's version, by its table's kind and its ID (which no write changes and no other row
    // ever takes): Fila = ID * 4 + kind.
    {"{versiones}",
     "CREATE TABLE IF NOT EXISTS {versiones} (Fila INTEGER PRIMARY KEY, Version INTEGER NOT NULL)"},
    {"TR_CAMBIOS_VERSION_ARTICULO_ALTA", "AFTER INSERT ON V_MA_ARTICULOS BEGIN INSERT OR REPLACE INTO "
                                         "{versiones} (Fila, Version) SELECT new.ID * "
                                         "4 + 1, Ultima FROM {version}; END"},
    {"TR_CAMBIOS_VERSION_ARTICULO_CAMBIO", "AFTER UPDATE ON V_MA_ARTICULOS BEGIN INSERT OR REPLACE INTO "
                                           "{versiones} (Fila, Version) SELECT new.ID * "
                                           "4 + 1, Ultima FROM {version}; END"},
    {"TR_CAMBIOS_VERSION_PRECIO_ALTA", "AFTER INSERT ON V_MA_PRECIOS BEGIN INSERT OR REPLACE INTO "
                                       "{versiones} (Fila, Version) SELECT new.ID * 4 "
                                       "+ 2, Ultima FROM {version}; END"},
    {"TR_CAMBIOS_VERSION_PRECIO_CAMBIO", "AFTER UPDATE ON V_MA_PRECIOS BEGIN INSERT OR REPLACE INTO "
                                         "{versiones} (Fila, Version) SELECT new.ID * 4 "
                                         "+ 2, Ultima FROM {version}; END"},
    {"TR_CAMBIOS_VERSION_BORRADOR_ALTA",
     "AFTER INSERT ON V_MA_PRECIOS_BORRADOR BEGIN INSERT OR REPLACE INTO {versiones} (Fila, Version) SELECT "
     "new.ID * 4 + 3, Ultima FROM {version}; END",
     "v_ma_precios_borrador"},
    {"TR_CAMBIOS_VERSION_BORRADOR_CAMBIO",
     "AFTER UPDATE ON V_MA_PRECIOS_BORRADOR BEGIN INSERT OR REPLACE INTO {versiones} (Fila, Version) SELECT "
     "new.ID * 4 + 3, Ultima FROM {version}; END",
     "v_ma_precios_borrador"},
};

QString changeRecordText(const char* text)
{
    return QString::fromLatin1(text)
        .replace(QLatin1String("{registro}"), QLatin1String(kChangeRecordTable))
        .replace(QLatin1String("{versiones}"), QLatin1String(kVersionTable))
        .replace(QLatin1String("{huecos}"), QLatin1String(kVersionGapTable))
        .replace(QLatin1String("{version}"), QLatin1String(kVersionCounterTable))
        .replace(QLatin1String("{guardadas}"), QString::number(kChangeRecordKept));
}

// The first row of a native query's answer, its first value ("" or 0 when none).
ado::Value firstValue(ado::Connection& connection, const QString& sql, bool& read)
{
    const ado::BatchResult r = connection.executeNative(sql);
    read = r.failedStatements == 0 && r.rows;
    return read && !r.rows->rows.empty() && !r.rows->rows.front().empty() ? r.rows->rows.front().front()
                                                                          : ado::Value();
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The number a counter made now starts at: above every version the database holds, in the versions'
// table and in the program's own tables that keep versions (a reception's stretches, its copies,
// ...). 0 when they could not be read.
long long firstFreeVersion(ado::Connection& connection)
{
    bool read = false;
    const ado::BatchResult tables = connection.executeNative(QStringLiteral(
        "SELECT m.name FROM main.sqlite_master m, pragma_table_info(m.name) c WHERE m.type = 'table' AND "
        "lower(c.name) = 'version' AND (lower(m.name) LIKE 'corvina\\_%' ESCAPE '\\' OR lower(m.name) LIKE "
        "'v\\_av\\_azecios%' ESCAPE '\\')"));
    if (tables.failedStatements > 0 || !tables.rows)
        return 0;
    QStringList maxima{QStringLiteral("SELECT 0 AS v")};
    for (const std::vector<ado::Value>& row : tables.rows->rows)
        maxima << QStringLiteral("SELECT MAX(Version) FROM main.%1").arg(quotedName(row.at(0).toString()));
    const ado::Value highest = firstValue(
        connection, QStringLiteral("SELECT MAX(v) FROM (%1)").arg(maxima.join(QStringLiteral(" UNION ALL "))),
        read);
    return read ? highest.toInt64() + 1 : 0;
}

// The moment the versions began, for a counter made again where they were kept (a repair or a partial
// restore lost it; meanwhile every other program's write failed, so none escaped them): the latest
// gap's, which the counter took then, else the first stretch or undo that took a version (they began
// no later), else now, as for a counter made the first time.
QString versionsBegan(ado::Connection& connection, const QSet<QString>& present)
{
    // Each table only where it holds the moment (one a program of the family may have made without it).
    const auto conMomento = [&](const char* table) {
        bool read = false;
        return present.contains(QString::fromLatin1(table).toLower()) &&
               firstValue(connection,
                          QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE lower(name) = "
                                         "'fechahora'")
                              .arg(QLatin1String(table)),
                          read)
                       .toInt64() > 0 &&
               read;
    };
    const QString moment = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', %1)");
    QStringList earlier;
    if (conMomento(kVersionGapTable))
        earlier << QStringLiteral("(SELECT %1 FROM main.%2)")
                       .arg(moment.arg(QStringLiteral("MAX(FechaHora)")), QLatin1String(kVersionGapTable));
    QStringList first;
    for (const char* table : {"V_AV_AzeciosTramos", "V_AV_AzeciosVersionesAnulacion"})
        if (conMomento(table))
            first << QStringLiteral("SELECT MIN(FechaHora) AS f FROM main.%1").arg(QLatin1String(table));
    if (!first.isEmpty())
        earlier << QStringLiteral("(SELECT %1 FROM (%2))")
                       .arg(moment.arg(QStringLiteral("MIN(f)")), first.join(QStringLiteral(" UNION ALL ")));
    earlier << moment.arg(QStringLiteral("'now', 'localtime'"));
    return earlier.size() == 1 ? earlier.front()
                               : QStringLiteral("COALESCE(%1)").arg(earlier.join(QStringLiteral(", ")));
}

// Whether the database kept versions: a row's, or a reception's stretch (each read by its table's
// key, one seek).
bool keptVersions(ado::Connection& connection, const QSet<QString>& present)
{
    bool kept = false;
    const std::pair<QLatin1String, QLatin1String> tables[] = {
        {QLatin1String(kVersionTable), QLatin1String("Fila")},
        {QLatin1String("V_AV_AzeciosTramos"), QLatin1String("Version")}};
    for (const auto& [table, key] : tables) {
        if (!present.contains(QString(table).toLower()))
            continue;
        bool read = false;
        const ado::Value any = firstValue(
            connection, QStringLiteral("SELECT MAX(%1) IS NOT NULL FROM main.%2").arg(key, table), read);
        // A table that cannot be read is taken for one that holds rows: a gap too many only makes an
        // undo check more.
        kept = kept || !read || any.toInt64() != 0;
    }
    return kept;
}

// The tables whose rows have versions, by the part of their version triggers' names that tells
// them (TR_CAMBIOS_VERSION_<nombre>_ALTA and _CAMBIO), with their kind.
struct VersionedTable {
    const char* nombre;
    const char* tabla;
    KindOfVersionedRow clase;
};
constexpr VersionedTable kVersionedTables[] = {
    {"ARTICULO", "V_MA_ARTICULOS", KindOfVersionedRow::Articulo},
    {"PRECIO", "V_MA_PRECIOS", KindOfVersionedRow::Precio},
    {"BORRADOR", "V_MA_PRECIOS_BORRADOR", KindOfVersionedRow::Borrador}};

// The table a version trigger (by its name) watches; "" for any other part of the record.
QString versionedTableOf(const QString& part)
{
    for (const VersionedTable& t : kVersionedTables)
        if (part.startsWith(QStringLiteral("TR_CAMBIOS_VERSION_%1_").arg(QLatin1String(t.nombre))))
            return QLatin1String(t.tabla);
    return QString();
}

// A record of gaps made by an earlier version has no column naming the tables: its gaps are read as
// covering every table (Null), and the column is added for those noted from now on.
bool addGapTablesColumn(ado::Connection& connection)
{
    bool read = false;
    const ado::Value has = firstValue(
        connection,
        QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE lower(name) = lower('%2')")
            .arg(QLatin1String(kVersionGapTable), QLatin1String(kVersionGapTablesColumn)),
        read);
    if (!read)
        return false;
    return has.toInt64() != 0 ||
           connection
                   .executeNative(
                       QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2 TEXT")
                           .arg(QLatin1String(kVersionGapTable), QLatin1String(kVersionGapTablesColumn)))
                   .failedStatements == 0;
}

// Notes a gap of the versions on the tables `lapsed` (kVersionTable: every row's version was lost),
// ending at the counter's number now, which moves on past it. Two gaps noted at one number are one,
// on the tables of both. The versions tell every write again from now on only (the counter's Desde):
// what a reception left before cannot be told from what others wrote meanwhile.
bool noteGap(ado::Connection& connection, const QStringList& lapsed)
{
    const ado::BatchResult note = connection.executeNative(
        QStringLiteral(
            "INSERT INTO main.%1 (Version, FechaHora, %3) SELECT Ultima, strftime('%Y-%m-%d %H:%M:%S', "
            "'now', 'localtime'), ? FROM main.%2 WHERE Clave = 1 ON CONFLICT (Version) DO UPDATE SET "
            "FechaHora = excluded.FechaHora, %3 = CASE WHEN %3 IS NULL OR excluded.%3 IS NULL THEN "
            "NULL ELSE %3 || ',' || excluded.%3 END")
            .arg(QLatin1String(kVersionGapTable), QLatin1String(kVersionCounterTable),
                 QLatin1String(kVersionGapTablesColumn)),
        {ado::Value(lapsed.join(QLatin1Char(',')))});
    // Every write from now on gets a number above the gap's.
    const ado::BatchResult since = connection.executeNative(
        QStringLiteral("UPDATE main.%1 SET Ultima = Ultima + 1, Desde = strftime('%Y-%m-%d %H:%M:%S', 'now', "
                       "'localtime') WHERE Clave = 1")
            .arg(QLatin1String(kVersionCounterTable)));
    return note.failedStatements == 0 && note.rowsAffected == 1 && since.failedStatements == 0;
}

// The counter stands above every version a reception's stretch or an undo took, and no lower than
// any gap's number (each read by its table's key: one seek a table). Another program may have made
// it again below them (an earlier version makes it at 1): a stretch would then take a number in use,
// a write of another program a reception's, or a later reception a number before a gap it came after.
bool counterAboveVersionsInUse(ado::Connection& connection, const QSet<QString>& present)
{
    QStringList lowest;
    for (const char* table : {"V_AV_AzeciosTramos", "V_AV_AzeciosVersionesAnulacion", kVersionGapTable})
        if (present.contains(QString::fromLatin1(table).toLower()))
            lowest << QStringLiteral("SELECT MAX(Version)%2 AS v FROM main.%1")
                          .arg(QLatin1String(table),
                               qstrcmp(table, kVersionGapTable) == 0 ? QString() : QStringLiteral(" + 1"));
    if (lowest.isEmpty())
        return true;
    const QString least =
        QStringLiteral("(SELECT MAX(v) FROM (%1))").arg(lowest.join(QStringLiteral(" UNION ALL ")));
    const QString counter = QLatin1String(kVersionCounterTable);
    bool read = false;
    const ado::Value below =
        firstValue(connection,
                   QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.%1 WHERE Clave = 1 AND Ultima < %2)")
                       .arg(counter, least),
                   read);
    if (!read)
        return false;
    if (below.toInt64() == 0)
        return true;
    // The numbers it gave up to now may repeat ones given before (kVersionRepeatTable): noted before
    // the raise, so that a raise is never left unnoted (a note whose raise failed is noted again, at
    // the same number, by the next opening's).
    const QString repeated = QLatin1String(kVersionRepeatTable);
    // Raised only over what it holds when it is written: a reception's raise meanwhile stands.
    return connection
                   .executeNative(
                       QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (Version INTEGER PRIMARY "
                                      "KEY, Hasta INTEGER NOT NULL, FechaHora TEXT NOT NULL)")
                           .arg(repeated))
                   .failedStatements == 0 &&
           connection
                   .executeNative(
                       QStringLiteral("INSERT INTO main.%1 (Version, Hasta, FechaHora) SELECT %3, Ultima, "
                                      "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime') FROM main.%2 WHERE "
                                      "Clave = 1 AND "
                                      "Ultima < %3 ON CONFLICT (Version) DO UPDATE SET Hasta = MAX(Hasta, "
                                      "excluded.Hasta)")
                           .arg(repeated, counter, least))
                   .failedStatements == 0 &&
           connection
                   .executeNative(
                       QStringLiteral("UPDATE main.%1 SET Ultima = %2 WHERE Clave = 1 AND Ultima < %2")
                           .arg(counter, least))
                   .failedStatements == 0;
}

} // namespace

bool ensureChangeRecord(ado::Connection& connection)
{
    if (!connection.isOpen() || connection.dialect() != ado::Dialect::SqlServerOnSqlite)
        return false;
    const ado::ErrorList before = connection.errors();
    const ado::BatchResult catalog = connection.executeNative(QStringLiteral(
        "SELECT type, lower(name) FROM main.sqlite_master WHERE type IN ('table', 'trigger')"));
    if (catalog.failedStatements > 0 || !catalog.rows) {
        connection.errors().restore(before);
        return false;
    }
    QSet<QString> present;
    for (const std::vector<ado::Value>& row : catalog.rows->rows)
        present.insert(row.at(1).toString());
    const QString table = QLatin1String(kChangeRecordTable);
    // A database without the tables the triggers watch has nothing to note.
    if (!present.contains(QStringLiteral("v_ma_articulos")) ||
        !present.contains(QStringLiteral("v_ma_precios"))) {
        connection.errors().restore(before);
        return false;
    }
    const auto missing = [&](const ChangeRecordPart& part) {
        return !present.contains(changeRecordText(part.name).toLower()) &&
               (!part.tabla || present.contains(QLatin1String(part.tabla)));
    };
    // Version triggers made again where versions were kept: the writes made without them are a gap,
    // on the tables those triggers watch. The versions' table made again: every row's version was lost.
    QStringList lapsed;
    for (const ChangeRecordPart& part : kChangeRecordParts) {
        const QString watched = versionedTableOf(QLatin1String(part.name));
        if (!watched.isEmpty() && missing(part) && !lapsed.contains(watched))
            lapsed << watched;
    }
    if (!present.contains(QString::fromLatin1(kVersionTable).toLower()))
        lapsed = QStringList{QLatin1String(kVersionTable)};
    bool gap = !lapsed.isEmpty() && keptVersions(connection, present);
    bool made = true;
    if (present.contains(QString::fromLatin1(kVersionGapTable).toLower()) &&
        !addGapTablesColumn(connection)) {
        connection.errors().restore(before);
        return false;
    }
    for (const ChangeRecordPart& part : kChangeRecordParts) {
        if (!missing(part))
            continue;
        const QString name = changeRecordText(part.name);
        QString sql = changeRecordText(part.sql);
        if (name == QLatin1String(kVersionCounterTable)) {
            const long long first = firstFreeVersion(connection);
            made = made && first > 0;
            if (first <= 0)
                continue;
            sql.replace(QLatin1String("{inicio}"), QString::number(first))
                .replace(QLatin1String("{desde}"), versionsBegan(connection, present));
        }
        // The gap is noted before the versions' table or the first trigger comes back: were the note
        // to fail, they are not made, and the next opening tries again. Its number is the counter's
        // once it stands above every version in use: a counter another program made again below them
        // would put the gap before the receptions it came after.
        if (gap &&
            (name == QLatin1String(kVersionTable) || name.startsWith(QLatin1String("TR_CAMBIOS_VERSION_")))) {
            if (!counterAboveVersionsInUse(connection, present) || !noteGap(connection, lapsed)) {
                made = false;
                break;
            }
            gap = false;
        }
        if (!name.startsWith(QLatin1String("CORVINA_")))
            sql = QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 ").arg(name) + sql;
        const ado::BatchResult r = connection.executeNative(sql);
        made = made && r.failedStatements == 0;
    }
    // Whoever made the counter (an earlier version makes it again at 1), it stays above every version
    // in use.
    if (made)
        made = counterAboveVersionsInUse(connection, present);
    if (made)
        made = raiseMinimumProgramVersion(connection);
    connection.errors().restore(before);
    return made;
}

std::vector<ChangeRecordTrigger> changeRecordTriggers()
{
    std::vector<ChangeRecordTrigger> out;
    for (const ChangeRecordPart& part : kChangeRecordParts) {
        const QString name = changeRecordText(part.name);
        if (name.startsWith(QLatin1String("CORVINA_")))
            continue;
        out.push_back(
            {name, QStringLiteral("CREATE TRIGGER ") + name + QLatin1Char(' ') + changeRecordText(part.sql),
             part.tabla ? QString::fromLatin1(part.tabla) : QString()});
    }
    return out;
}

QString sqlServerVersionsScript()
{
    // A counter made again (the table was lost) starts above every version in use.
    QStringList lote{
        QStringLiteral(
            "IF OBJECT_ID('dbo.CORVINA_VERSION','U') IS NULL\r\nBEGIN\r\n CREATE TABLE dbo.CORVINA_VERSION "
            "(Clave INT NOT NULL CONSTRAINT PK_CORVINA_VERSION PRIMARY KEY CONSTRAINT "
            "CK_CORVINA_VERSION_Clave CHECK (Clave = 1), Ultima BIGINT NOT NULL, Desde DATETIME NOT "
            "NULL CONSTRAINT DF_CORVINA_VERSION_Desde DEFAULT (GETDATE()))\r\n INSERT INTO "
            "dbo.CORVINA_VERSION (Clave, Ultima) VALUES (1, 1)\r\n IF OBJECT_ID('dbo.CORVINA_VERSIONES','U') "
            "IS "
            "NOT NULL\r\n  EXEC('UPDATE dbo.CORVINA_VERSION SET Ultima = (SELECT ISNULL(MAX(Version), 0) + 1 "
            "FROM "
            "dbo.CORVINA_VERSIONES) WHERE Clave = 1')\r\nEND"),
        QStringLiteral(
            "IF OBJECT_ID('dbo.CORVINA_VERSIONES','U') IS NULL\r\n CREATE TABLE dbo.CORVINA_VERSIONES "
            "(Fila BIGINT NOT NULL CONSTRAINT PK_CORVINA_VERSIONES PRIMARY KEY, Version BIGINT NOT "
            "NULL)")};
    // A statement's rows take one version: the session's, or one new number for the statement.
    for (const VersionedTable& t : kVersionedTables)
        lote << QStringLiteral(
                    "CREATE OR ALTER TRIGGER dbo.TR_CAMBIOS_VERSION_%1 ON dbo.%2 AFTER INSERT, UPDATE "
                    "AS\r\nBEGIN\r\n SET NOCOUNT ON;\r\n IF NOT EXISTS (SELECT 1 FROM inserted) "
                    "RETURN;\r\n DECLARE @version BIGINT = CAST(SESSION_CONTEXT(N'CorvinaVersion') AS "
                    "BIGINT);\r\n IF @version IS NULL\r\n  UPDATE dbo.CORVINA_VERSION SET @version = "
                    "Ultima = Ultima + 1 WHERE Clave = 1;\r\n MERGE dbo.CORVINA_VERSIONES WITH "
                    "(HOLDLOCK) AS V USING (SELECT CAST(ID AS BIGINT) * 4 + %3 AS Fila FROM inserted) AS "
                    "I ON V.Fila = I.Fila WHEN MATCHED THEN UPDATE SET Version = @version WHEN NOT "
                    "MATCHED THEN INSERT (Fila, Version) VALUES (I.Fila, @version);\r\nEND")
                    .arg(QLatin1String(t.nombre), QLatin1String(t.tabla))
                    .arg(static_cast<int>(t.clase));
    return lote.join(QStringLiteral("\r\nGO\r\n"));
}

QString builtProgramVersion()
{
    return QStringLiteral(CORVINA_PROGRAM_VERSION);
}

int compareProgramVersions(const QString& a, const QString& b)
{
    const QStringList x = a.trimmed().split(QLatin1Char('.'));
    const QStringList y = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qulonglong p = i < x.size() ? x.at(i).trimmed().toULongLong() : 0;
        const qulonglong q = i < y.size() ? y.at(i).trimmed().toULongLong() : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

QString programVersionTableScript()
{
    return QStringLiteral(
               "CREATE TABLE %1 (Clave int NOT NULL, VersionMinima varchar(20) NOT NULL, FechaHora "
               "datetime NULL, CONSTRAINT PK_%1 PRIMARY KEY (Clave))")
        .arg(QLatin1String(kProgramVersionTable));
}

namespace {

// Whether the database has the table (the connection's own catalog, on every dialect).
bool hasProgramVersionTable(ado::Connection& connection, bool& read)
{
    const ado::ErrorMark mark = connection.errors().mark();
    bool has = false;
    for (const ado::TableInfo& t : connection.schemaTables())
        has = has || t.name.trimmed().compare(QLatin1String(kProgramVersionTable), Qt::CaseInsensitive) == 0;
    read = !connection.errors().addedSince(mark);
    return has;
}

} // namespace

bool readMinimumProgramVersion(ado::Connection& connection, QString& version)
{
    version.clear();
    if (!connection.isOpen())
        return false;
    const ado::ErrorList before = connection.errors();
    bool read = false;
    const bool has = hasProgramVersionTable(connection, read);
    if (read && has) {
        const ado::BatchResult r =
            connection.executeBatch(QStringLiteral("SELECT VersionMinima FROM %1 WHERE Clave = 1")
                                        .arg(QLatin1String(kProgramVersionTable)));
        read = r.failedStatements == 0 && r.rows;
        if (read && !r.rows->rows.empty() && !r.rows->rows.front().front().isNull())
            version = r.rows->rows.front().front().toString().trimmed();
    }
    connection.errors().restore(before);
    return read;
}

bool raiseMinimumProgramVersion(ado::Connection& connection, const QString& version)
{
    if (!connection.isOpen())
        return false;
    const ado::ErrorList before = connection.errors();
    bool read = false;
    bool done = false;
    if (!hasProgramVersionTable(connection, read) && read)
        read = connection.executeBatch(programVersionTableScript()).failedStatements == 0;
    QString recorded;
    if (read && readMinimumProgramVersion(connection, recorded)) {
        const QString table = QLatin1String(kProgramVersionTable);
        if (recorded.isEmpty())
            done = connection
                       .executeBatch(QStringLiteral("INSERT INTO %1 (Clave, VersionMinima, FechaHora) VALUES "
                                                    "(1, ?, GETDATE())")
                                         .arg(table),
                                     {ado::Value(version)})
                       .failedStatements == 0;
        else if (compareProgramVersions(recorded, version) < 0)
            // Only over the version read: another program's raise meanwhile is never lowered.
            done = connection
                       .executeBatch(QStringLiteral("UPDATE %1 SET VersionMinima = ?, FechaHora = GETDATE() "
                                                    "WHERE Clave = 1 AND VersionMinima = ?")
                                         .arg(table),
                                     {ado::Value(version), ado::Value(recorded)})
                       .failedStatements == 0;
        else
            done = true;
    }
    connection.errors().restore(before);
    return done;
}

QString programTooOldMessage(const QString& required, const QString& own)
{
    return QStringLiteral("Esta base de datos pide la version %1 de Corvina o una posterior para sincronizar "
                          "listas y anular recepciones, y este programa es la version %2: actualicelo en "
                          "esta computadora antes de sincronizar o anular. Las consultas siguen "
                          "disponibles.")
        .arg(required, own);
}

QString embeddedArticleNumber(const QString& column)
{
    return QStringLiteral("%1(%2, 0, 1)").arg(QLatin1String(ado::kCodeNumberFunction), column);
}

bool ensureEmbeddedIndexes(ado::Connection& connection)
{
    if (!connection.isOpen() || connection.dialect() != ado::Dialect::SqlServerOnSqlite)
        return true;
    const ado::ErrorList before = connection.errors();
    const ado::BatchResult catalog = connection.executeNative(
        QStringLiteral("SELECT type, lower(name) FROM main.sqlite_master WHERE type IN ('table', 'index')"));
    if (catalog.failedStatements > 0 || !catalog.rows) {
        connection.errors().restore(before);
        return false;
    }
    QSet<QString> tables;
    QSet<QString> indexes;
    for (const std::vector<ado::Value>& row : catalog.rows->rows)
        (row.at(0).toString() == QLatin1String("table") ? tables : indexes).insert(row.at(1).toString());
    bool made = true;
    for (const EmbeddedIndex& index : kEmbeddedIndexes) {
        const QString name = QLatin1String(index.name);
        const QString table = QLatin1String(index.table);
        if (!tables.contains(table.toLower()) || indexes.contains(name.toLower()))
            continue;
        const QString columns =
            QString::fromLatin1(index.columns)
                .replace(QLatin1String("{colacion}"), QLatin1String(ado::kSqlServerCollation))
                .replace(QLatin1String("{numero}"), QLatin1String(ado::kCodeNumberFunction));
        const ado::BatchResult r = connection.executeNative(
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, columns));
        made = made && r.failedStatements == 0;
    }
    connection.errors().restore(before);
    return made;
}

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
        if (connection.errors().empty() &&
            (!ensureEmbeddedIndexes(connection) || !ensureChangeRecord(connection)))
            connection.errors().add(ado::layerError(
                ado::kAdoFail, QStringLiteral("HY000"),
                QStringLiteral(
                    "No se pudieron crear los índices o el registro de cambios de la base de datos.")));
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
