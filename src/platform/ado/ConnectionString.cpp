/*
 * Turns the text of a connection string into a ConnectionSpec that names a backend and how to
 * reach it. The text is first cut into segments, each kept both decoded and as written, and the
 * provider then picks one of three routes: an SQLite file, an SQL Server string rebuilt from
 * decoded values, or an ODBC string passed on from the raw segments. A text that fits no route, or
 * lacks what its route needs, adds one error to the caller's list and yields nullopt. Nothing is
 * opened here and no state is kept between calls.
 */
#include "platform/ado/ConnectionString.h"

#include "platform/ado/ErrorNumbers.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

namespace ado {

namespace {

struct Attribute {
    QString key;   // upper-cased, trimmed
    QString value; // unquoted
    QString raw;   // the segment as written, without its ";"
};

// Splits "k=v;k2=v2" honouring values quoted with "...", '...' or {...} ("}}" inside braces is one "}").
std::vector<Attribute> splitAttributes(const QString& text)
{
    std::vector<Attribute> out;
    int i = 0;
    const int n = static_cast<int>(text.size());
    // Every pass stops at a ";" or at the end and steps over that ";", so even an empty segment
    // moves the scan forward.
    while (i < n) {
        const int segmentStart = i;
        // Key up to "=" or ";".
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        Attribute a;
        a.key = text.mid(segmentStart, i - segmentStart).trimmed().toUpper();
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && text[i] == QLatin1Char(' '))
                ++i;
            // A quote counts only as the value's first character after spaces; further in, as in
            // a"b, it is plain text.
            if (i < n && (text[i] == QLatin1Char('{') || text[i] == QLatin1Char('"') ||
                          text[i] == QLatin1Char('\''))) {
                const QChar open = text[i];
                const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
                ++i;
                QString value;
                while (i < n) {
                    if (text[i] == close) {
                        // A doubled closing mark stands for one, in all three styles: "a""b" gives
                        // a"b. A ";" inside the quotes is part of the value, and a quote left open
                        // takes the rest of the text.
                        if (i + 1 < n && text[i + 1] == close) {
                            value += close;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += text[i++];
                }
                a.value = value;
                // Text between the closing quote and the next ";" is left out of the value but
                // stays in raw.
                while (i < n && text[i] != QLatin1Char(';'))
                    ++i;
            } else {
                const int valueStart = i;
                while (i < n && text[i] != QLatin1Char(';'))
                    ++i;
                a.value = text.mid(valueStart, i - valueStart).trimmed();
            }
        }
        a.raw = text.mid(segmentStart, i - segmentStart);
        if (i < n && text[i] == QLatin1Char(';'))
            ++i;
        // Drops what a trailing ";" or ";;" leaves behind. A word without "=" is kept, with an
        // empty value.
        if (!a.key.isEmpty())
            out.push_back(a);
    }
    return out;
}

// The order of the keys decides, not their order in the text: with DATA SOURCE asked before
// DATABASE, "Database=a;Data Source=b" gives b. Of a repeated key the first one counts. Keys must
// be passed in upper case, since the comparison is exact.
QString find(const std::vector<Attribute>& attributes, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        for (const Attribute& a : attributes) {
            if (a.key == QLatin1String(key))
                return a.value;
        }
    }
    return {};
}

// Tells a key given with an empty value from an absent one, which find() returns alike as empty.
bool has(const std::vector<Attribute>& attributes, const char* key)
{
    for (const Attribute& a : attributes) {
        if (a.key == QLatin1String(key))
            return true;
    }
    return false;
}

// 3706: ADO's "provider cannot be found"; 3001 for arguments of the wrong form.
void refuse(ErrorList& errors, const QString& description, long number = 3706)
{
    errors.add(layerError(number, QStringLiteral("IM002"), description));
}

// Anything not listed, the empty value of an absent key included, counts as false. "-1" is how
// Visual Basic writes True as a number.
bool isTrue(const QString& value)
{
    const QString v = value.trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1") ||
           v == QLatin1String("-1") || v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
           v.compare(QLatin1String("si"), Qt::CaseInsensitive) == 0;
}

// "host", "host\instance", "host,port", "host:port".
bool splitServer(const QString& server, QString& host, QString& port)
{
    host = server.trimmed();
    port.clear();
    // The comma is looked for first, so "h\inst,1433" splits into h\inst and 1433. A colon is
    // tried only when there is neither a comma nor a backslash.
    int sep = static_cast<int>(host.lastIndexOf(QLatin1Char(',')));
    if (sep < 0 && !host.contains(QLatin1Char('\\')))
        sep = static_cast<int>(host.lastIndexOf(QLatin1Char(':')));
    if (sep >= 0) {
        port = host.mid(sep + 1).trimmed();
        host = host.left(sep).trimmed();
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        // Five digits at most keep toInt() from overflowing, and the second test rejects values
        // such as 70000. A separator with nothing after it fails too.
        if (!digits.match(port).hasMatch() || port.toInt() > 65535)
            return false;
    }
    return !host.isEmpty();
}

} // namespace

std::map<QString, QString> parseConnectionAttributes(const QString& text)
{
    std::map<QString, QString> out;
    for (const Attribute& a : splitAttributes(text)) {
        // Keeps the first of repeated keys, as find() does.
        if (out.find(a.key) == out.end())
            out[a.key] = a.value;
    }
    return out;
}

// a}b becomes {a}}b}, which splitAttributes() reads back as a}b.
QString quoteOdbcValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

std::optional<ConnectionSpec> parseConnectionString(const QString& text, ErrorList& errors)
{
    if (text.trimmed().isEmpty()) {
        refuse(errors, QStringLiteral("La cadena de conexión está vacía."), 3001);
        return std::nullopt;
    }
    const std::vector<Attribute> attributes = splitAttributes(text);
    const QString provider = find(attributes, {"PROVIDER"});
    const QString providerUpper = provider.toUpper();

    ConnectionSpec destination;
    destination.original = text;

    // Prefix tests let a versioned name such as "SQLOLEDB.1" match as well.
    if (providerUpper.startsWith(QLatin1String("SQLITE"))) {
        destination.kind = BackendKind::Sqlite;
        destination.sqlitePath = find(attributes, {"DATA SOURCE", "DATABASE"});
        if (destination.sqlitePath.isEmpty()) {
            refuse(errors,
                   QStringLiteral(
                       "La cadena de conexión no indica el archivo de la base de datos (Data Source)."),
                   3001);
            return std::nullopt;
        }
        const QString mode = find(attributes, {"MODE"}).toUpper();
        // Mode "Read" opens read-only, while "ReadWrite" does not, as it also contains WRITE.
        destination.sqliteReadOnly =
            isTrue(find(attributes, {"READ ONLY", "READONLY"})) ||
            (mode.contains(QLatin1String("READ")) && !mode.contains(QLatin1String("WRITE")));
        return destination;
    }

    if (providerUpper.startsWith(QLatin1String("SQLOLEDB")) ||
        providerUpper.startsWith(QLatin1String("SQLNCLI")) ||
        providerUpper.startsWith(QLatin1String("MSOLEDBSQL"))) {
        QString host, port;
        const QString server = find(attributes, {"SERVER", "DATA SOURCE", "ADDRESS", "ADDR"});
        if (!splitServer(server, host, port)) {
            refuse(errors, QStringLiteral("El nombre del servidor \"%1\" no es válido.").arg(server), 3001);
            return std::nullopt;
        }
        destination.kind = BackendKind::Odbc;
        destination.sqlServer = true;
        destination.database = find(attributes, {"DATABASE", "INITIAL CATALOG"});
        // Every value goes brace-quoted, so a typed value cannot add attributes.
        QString odbc = QStringLiteral("DRIVER={FreeTDS};SERVER=") + quoteOdbcValue(host);
        if (!port.isEmpty())
            odbc += QStringLiteral(";PORT=") + quoteOdbcValue(port);
        if (!destination.database.isEmpty())
            odbc += QStringLiteral(";DATABASE=") + quoteOdbcValue(destination.database);
        // Tested by presence, not by content: an empty password is still sent, as PWD={}, whereas
        // an empty port or database is left out.
        if (has(attributes, "UID") || has(attributes, "USER ID"))
            odbc += QStringLiteral(";UID=") + quoteOdbcValue(find(attributes, {"UID", "USER ID"}));
        if (has(attributes, "PWD") || has(attributes, "PASSWORD"))
            odbc += QStringLiteral(";PWD=") + quoteOdbcValue(find(attributes, {"PWD", "PASSWORD"}));
        odbc += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
        // "Encrypt=yes" asks the driver to refuse a link that is not encrypted.
        const QString cifrado = find(attributes, {"ENCRYPT"}).trimmed().toUpper();
        // With any other value, or no ENCRYPT key, nothing is added and the driver's own setting
        // applies.
        if (cifrado == QLatin1String("YES") || cifrado == QLatin1String("TRUE") ||
            cifrado == QLatin1String("MANDATORY") || cifrado == QLatin1String("STRICT"))
            odbc += QStringLiteral(";Encryption=require");
        destination.odbcString = odbc;
        return destination;
    }

    const bool odbcProvider = providerUpper.isEmpty() || providerUpper.startsWith(QLatin1String("MSDASQL"));
    if (odbcProvider && (has(attributes, "DSN") || has(attributes, "DRIVER") || has(attributes, "FILEDSN"))) {
        destination.kind = BackendKind::Odbc;
        QStringList parts;
        for (const Attribute& a : attributes) {
            // The raw segments keep their quoting and key case for the driver. PROVIDER only chose
            // the route, so "Provider=MSDASQL;DSN=x;UID=u" becomes "DSN=x;UID=u".
            if (a.key != QLatin1String("PROVIDER"))
                parts << a.raw.trimmed();
        }
        destination.odbcString = parts.join(QLatin1Char(';'));
        const QString driver = find(attributes, {"DRIVER"}).toUpper();
        // Judged by the driver's name alone, so a string that gives just a DSN leaves this false.
        destination.sqlServer =
            driver.contains(QLatin1String("FREETDS")) || driver.contains(QLatin1String("SQL SERVER"));
        destination.database = find(attributes, {"DATABASE", "INITIAL CATALOG"});
        return destination;
    }

    // Without a provider the text itself is incomplete, hence 3001; a provider that is named but
    // not served gets the default 3706.
    if (provider.isEmpty()) {
        refuse(errors, QStringLiteral("La cadena de conexión no indica el proveedor ni el origen de datos."),
               3001);
        return std::nullopt;
    }
    refuse(errors, QStringLiteral("El proveedor %1 no está disponible en este sistema.").arg(provider));
    return std::nullopt;
}

} // namespace ado
