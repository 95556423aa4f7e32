#include "platform/sources/SqliteSourceReader.h"

#include "platform/sources/SourceText.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace corvina::sources {

void refuseDoubleQuotedStrings(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

SqliteSourceReader::SqliteSourceReader(QString path) : m_path(std::move(path)) {}

SqliteSourceReader::~SqliteSourceReader()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool SqliteSourceReader::open(QString* error)
{
    const QFileInfo info(m_path);
    const std::optional<QByteArray> probe = readFileHead(m_path, 16, error);
    if (!probe)
        return false;
    const QByteArray& head = *probe;
    if (head != QByteArray("SQLite format 3\0", 16)) {
        *error = QStringLiteral("El archivo %1 no es una base de datos SQLite.").arg(info.fileName());
        return false;
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error =
            QStringLiteral("No se puede abrir la base SQLite %1: %2.")
                .arg(info.fileName(), QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
        return false;
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    refuseDoubleQuotedStrings(m_db);
    sqlite3_busy_timeout(m_db, 1000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(stmt) != SQLITE_ROW) {
        *error = QStringLiteral("No se puede leer la base SQLite %1: %2.")
                     .arg(info.fileName(), QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    return true;
}

QStringList SqliteSourceReader::tables() const
{
    QStringList out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE "
                           "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

} // namespace corvina::sources
