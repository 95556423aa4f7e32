/*
 * Recognises connection strings that name an ODBC source, rebuilds them for the driver manager and
 * runs the list's query through ado::Connection. OdbcSource::open() must succeed before tables()
 * or forEachRow() is of use. It keeps the string's passwords so that lastDriverError() can blank
 * them out of driver messages. forEachRow() scans the complete result for decimal marks, announces
 * the columns, then converts and delivers row after row.
 */
#include "platform/sources/OdbcSource.h"

#include "platform/ado/DecimalText.h"
#include "platform/ado/SqlText.h"
#include "platform/koranet/Regional.h"
#include "platform/sources/SourceStatementRewriter.h"

#include <QRegularExpression>
#include <map>

namespace corvina::sources {

namespace {

// Drivers and providers of the file forms, which the source database reads itself.
constexpr const char* kFileProviders[] = {"microsoft.jet.oledb", "microsoft.ace.oledb", "vfpoledb"};
constexpr const char* kFileDrivers[] = {
    "microsoft text driver",  "microsoft excel driver",         "microsoft access driver",
    "microsoft dbase driver", "microsoft visual foxpro driver", "sqlite3 odbc driver",
};

// Only the beginning has to match, so "microsoft text driver" also covers "Microsoft Text Driver
// (*.txt; *.csv)".
bool startsWithAny(const QString& text, const auto& prefixes)
{
    for (const char* p : prefixes) {
        if (text.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A missing attribute and an empty one both come back empty. The lookup is exact, so keys are
// passed in upper case.
QString value(const std::map<QString, QString>& attributes, const char* key)
{
    const auto it = attributes.find(QString::fromLatin1(key));
    return it == attributes.end() ? QString() : it->second;
}

bool needsBraces(const QString& v)
{
    return v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed();
}

// A cell as the file sources give it.
QVariant cellOf(const ado::Value& v)
{
    // Currency is held in ten-thousandths: raw 120000 becomes the integer 12, while raw 125000
    // leaves a remainder of 5000 and becomes the double 12.5.
    return std::visit(
        [](const auto& x) -> QVariant {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ado::Null>)
                return QVariant();
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return QVariant::fromValue<qint64>(x);
            else if constexpr (std::is_same_v<T, ado::CurrencyRaw>)
                return x.raw % 10000 == 0 ? QVariant::fromValue<qint64>(x.raw / 10000)
                                          : QVariant(static_cast<double>(x.raw) / 10000.0);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return QVariant(ado::canonicalDateTimeText(x));
            else if constexpr (std::is_same_v<T, bool>)
                return QVariant::fromValue<qint64>(x ? 1 : 0);
            else
                return QVariant(x);
        },
        v.storage());
}

} // namespace

// The provider decides first. Only without one, or with MSDASQL, which merely wraps an ODBC
// driver, do the DSN and driver attributes count.
bool isOdbcConnectionString(const QString& connectionString)
{
    const auto attributes = ado::parseConnectionAttributes(connectionString);
    const QString provider = value(attributes, "PROVIDER").trimmed();
    if (!provider.isEmpty()) {
        if (startsWithAny(provider, kFileProviders) ||
            provider.startsWith(QLatin1String("sqlite"), Qt::CaseInsensitive))
            return false;
        if (!provider.startsWith(QLatin1String("msdasql"), Qt::CaseInsensitive))
            return true; // a server provider: the data-access layer takes it or refuses it by name
    }
    // Presence is enough here, and it outranks DRIVER: a string with a DSN is ODBC even if it also
    // names a file driver.
    if (attributes.count(QStringLiteral("DSN")) || attributes.count(QStringLiteral("FILEDSN")))
        return true;
    const QString driver = value(attributes, "DRIVER").trimmed();
    // With no provider, DSN or driver, as in a bare "Data Source=..." string, the answer is false
    // and the file readers get it.
    return !driver.isEmpty() && !startsWithAny(driver, kFileDrivers);
}

QString odbcDriverString(const QString& connectionString)
{
    const auto attributes = ado::parseConnectionAttributes(connectionString);
    const QString provider = value(attributes, "PROVIDER").trimmed();
    if (!provider.isEmpty() && !provider.startsWith(QLatin1String("msdasql"), Qt::CaseInsensitive))
        return connectionString; // the data-access layer quotes every value of these itself
    QStringList parts;
    // The driver or data source name first, as drivers expect it.
    for (const char* lead : {"DRIVER", "DSN", "FILEDSN"}) {
        const auto it = attributes.find(QString::fromLatin1(lead));
        if (it == attributes.end())
            continue;
        // A driver's name is always quoted; a data source name only when its characters call for
        // it, so SERVER1 stays bare and "a;b" does not.
        const bool braces = it->first == QLatin1String("DRIVER") || needsBraces(it->second);
        parts << it->first + u'=' + (braces ? ado::quoteOdbcValue(it->second) : it->second);
    }
    // The remaining attributes follow in the map's key order, not the order written. The skipped
    // keys were placed above, or, for PROVIDER, mean nothing to the driver manager.
    for (const auto& [key, v] : attributes) {
        if (key == QLatin1String("PROVIDER") || key == QLatin1String("DRIVER") ||
            key == QLatin1String("DSN") || key == QLatin1String("FILEDSN"))
            continue;
        parts << key + u'=' + (needsBraces(v) ? ado::quoteOdbcValue(v) : v);
    }
    return parts.join(u';');
}

bool OdbcSource::open(const QString& connectionString, QString* error)
{
    close();
    // Secrets are collected before connecting because a failed connection already needs them for
    // its message. Those of an earlier source must not linger.
    m_secrets.clear();
    const auto attributes = ado::parseConnectionAttributes(connectionString);
    for (const char* key : {"PWD", "PASSWORD"}) {
        const QString secret = value(attributes, key);
        // An empty secret is left out: as a search text it would match at every position of a
        // message.
        if (!secret.isEmpty())
            m_secrets << secret;
    }
    if (!m_connection.open(odbcDriverString(connectionString))) {
        *error =
            QStringLiteral("No se puede conectar con el origen de datos ODBC: %1").arg(lastDriverError());
        return false;
    }
    return true;
}

void OdbcSource::close()
{
    if (m_connection.isOpen())
        m_connection.close();
}

QStringList OdbcSource::tables()
{
    QStringList out;
    for (const ado::TableInfo& t : m_connection.schemaTables())
        out << t.name;
    return out;
}

bool OdbcSource::forEachRow(const QString& statement, const std::function<void(const QStringList&)>& columns,
                            const std::function<bool(const std::vector<QVariant>&)>& row, QString* error)
{
    // The list's statement reads the supplier's data; it never changes it.
    static const QRegularExpression reads(QStringLiteral("^\\s*(\\(\\s*)*(select|with)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList parts = ado::splitSqliteBatch(statement);
    // Blank pieces go before the count, so that empty text around a single query does not make it
    // look like several statements.
    parts.removeIf([](const QString& s) { return s.trimmed().isEmpty(); });
    if (parts.size() != 1 || !reads.match(parts.first()).hasMatch()) {
        *error =
            sourceStatementError(statement, QStringLiteral("el origen ODBC solo admite una consulta SELECT"));
        return false;
    }
    // lastDriverError() reports the first entry of this list, so an older failure left in it would
    // be shown as this statement's.
    m_connection.errors().clear();
    const ado::BatchResult result = m_connection.executeNative(parts.first());
    if (result.failedStatements > 0) {
        *error = sourceStatementError(statement, lastDriverError());
        return false;
    }
    QStringList names;
    if (result.rows) {
        for (const ado::ColumnInfo& c : result.rows->columns())
            names << c.name;
    }
    // The rows are all here: each column's text cells say its mark before the first is read.
    std::vector<ado::decimal::ColumnDecimalMark> shown(size_t(names.size()));
    // Only cells stored as text say anything about a decimal mark; numbers, dates and Null are
    // passed over.
    if (result.rows) {
        for (const std::vector<ado::Value>& r : result.rows->rows) {
            for (size_t c = 0; c < shown.size() && c < r.size(); ++c) {
                if (const QString* text = std::get_if<QString>(&r[c].storage()))
                    shown[c].add(*text);
            }
        }
    }
    // The marks must be complete before the columns callback runs, since
    // SourceDatabase::forEachRow() copies decimalMarks() inside it.
    m_decimalMarks.assign(shown.size(), QChar());
    for (size_t c = 0; c < shown.size(); ++c)
        m_decimalMarks[c] = shown[c].mark(Regional::decimalSeparator());
    if (columns)
        columns(names);
    // A statement that yields no result set still succeeds: the callback has received an empty
    // list of names and no row follows.
    if (!result.rows)
        return true;
    // One vector serves all rows, so a callback that keeps a row must copy it.
    std::vector<QVariant> values(names.size());
    for (const std::vector<ado::Value>& r : result.rows->rows) {
        for (size_t c = 0; c < values.size() && c < r.size(); ++c)
            values[c] = cellOf(r[c]);
        // A false from the callback ends the reading early but is no failure: the method still
        // returns true and leaves the error untouched.
        if (!row(values))
            break;
    }
    return true;
}

QString OdbcSource::lastDriverError() const
{
    const ado::ErrorList& errors = m_connection.errors();
    QString text =
        errors.empty() ? QStringLiteral("el controlador no dio el motivo") : errors.first().description;
    // Replacement happens on a copy of the description, so the connection's own error list keeps
    // its original text.
    for (const QString& secret : m_secrets)
        text.replace(secret, QStringLiteral("****"));
    return text;
}

} // namespace corvina::sources
