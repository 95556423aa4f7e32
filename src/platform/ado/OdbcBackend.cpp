/*
 * Carries the data layer's statements, catalog queries and transactions over an ODBC connection,
 * and turns the driver's values, types and diagnostics into the layer's own. A successful open()
 * comes first: it connects, works out which kind of driver answers and settles the text mode, and
 * later calls branch on both. execute() starts one Watchdog for the batch and hands the text,
 * whole or split, to Impl::run(), which binds, executes and walks the results, while readResult()
 * describes the columns and reads the rows. Catalog queries reach readResult() through catalog().
 * Failures go to the caller's ErrorList.
 */
#include "platform/ado/OdbcBackend.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/DecimalText.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/SqlServerTypes.h"
#include "platform/ado/SqlText.h"
#include "platform/ado/SqliteBackend.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace ado {

// fromWide() reinterprets SQLWCHAR buffers as char16_t and toWide() copies UTF-16 units one for
// one. With a driver manager built for four-byte characters both would garble text, so the build
// stops instead.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 for SQLWCHAR");

namespace {

// Which peer is on the other side; decides batch splitting, text mode and identity reads.
enum class DriverKind { Generic, SqlServer, Sqlite };

using TextMode = OdbcBackend::TextMode;

// ---------------------------------------------------------------------------------------------
// Handles

class Handle {
public:
    // The type is kept because SQLFreeHandle must be given the same one that SQLAllocHandle got.
    // No ODBC handle exists until allocate() succeeds.
    explicit Handle(SQLSMALLINT type) : m_type(type) {}
    ~Handle() { reset(); }
    // The object owns its handle, and a copy would free the same handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Frees a handle still held before asking for a new one, so an object can be allocated again
    // without leaking. The parent is the environment for a connection, the connection for a
    // statement, and SQL_NULL_HANDLE for the environment itself.
    bool allocate(SQLHANDLE parent)
    {
        reset();
        return SQL_SUCCEEDED(SQLAllocHandle(m_type, parent, &m_handle));
    }
    void reset()
    {
        if (m_handle != SQL_NULL_HANDLE) {
            SQLFreeHandle(m_type, m_handle);
            // Clearing the member makes a second reset() do nothing, which matters because
            // OdbcBackend::close() resets the handles and their destructors do so again.
            m_handle = SQL_NULL_HANDLE;
        }
    }
    SQLHANDLE get() const { return m_handle; }
    SQLSMALLINT type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// ---------------------------------------------------------------------------------------------
// Text

std::vector<SQLWCHAR> toWide(const QString& text)
{
    std::vector<SQLWCHAR> out(text.utf16(), text.utf16() + text.size());
    // The closing zero lets callers pass SQL_NTS as the length. The vector is therefore one unit
    // longer than the text, and bindParameter() counts that unit in the buffer length but not in
    // the indicator.
    out.push_back(0);
    return out;
}

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Length of a terminated buffer, never past `capacity` units.
template <typename Char> qsizetype terminatedLength(const Char* buffer, qsizetype capacity)
{
    qsizetype n = 0;
    // The capacity is tested before the unit is read, so a buffer that the driver filled without a
    // terminator is not overrun.
    while (n < capacity && buffer[n] != 0)
        ++n;
    return n;
}

// Drivers put their names in front of messages ("[FreeTDS][SQL Server]..."); the server's own
// text is what the program shows and compares.
QString withoutVendorTags(const QString& message)
{
    // Takes off the run of bracketed tags at the start and nothing further on: "[FreeTDS][SQL
    // Server]Invalid object name '[x]'." becomes "Invalid object name '[x]'.". The expression is
    // static so that it is compiled once, not for each message.
    static const QRegularExpression tags(QStringLiteral("^(\\s*\\[[^\\]]*\\])+\\s*"));
    return QString(message).remove(tags).trimmed();
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

struct DiagRecord {
    QString state;
    long native = 0;
    QString message; // as the driver wrote it
};

// Collects the records that the last ODBC call left on the handle, in the driver's order. ODBC
// numbers them from 1, and the first number with no record ends the loop. The text mode decides
// between the wide and the narrow call, so it must be one the driver supports. A null handle gives
// an empty list.
std::vector<DiagRecord> readDiagnostics(SQLSMALLINT type, SQLHANDLE handle, TextMode mode)
{
    std::vector<DiagRecord> out;
    if (handle == SQL_NULL_HANDLE)
        return out;
    for (SQLSMALLINT i = 1; i < 1000; ++i) {
        DiagRecord r;
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc;
        if (mode == TextMode::Wide) {
            SQLWCHAR state[6] = {};
            std::vector<SQLWCHAR> text(1024);
            rc = SQLGetDiagRecW(type, handle, i, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
            // A message that did not fit is read again whole. The length excludes the terminator,
            // so 1500 units reported against the buffer of 1024 make it grow to 1501, and the same
            // record number is asked for once more.
            if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
                text.resize(static_cast<std::size_t>(length) + 1);
                rc = SQLGetDiagRecW(type, handle, i, state, &native, text.data(),
                                    static_cast<SQLSMALLINT>(text.size()), &length);
            }
            if (!SQL_SUCCEEDED(rc))
                break;
            // An SQL state is five characters; the sixth element of the array holds the
            // terminator.
            r.state = fromWide(state, terminatedLength(state, 5));
            r.message =
                fromWide(text.data(), terminatedLength(text.data(), static_cast<qsizetype>(text.size())));
        } else {
            SQLCHAR state[6] = {};
            std::vector<SQLCHAR> text(2048);
            rc = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                               static_cast<SQLSMALLINT>(text.size()), &length);
            if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
                text.resize(static_cast<std::size_t>(length) + 1);
                rc = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                                   static_cast<SQLSMALLINT>(text.size()), &length);
            }
            if (!SQL_SUCCEEDED(rc))
                break;
            r.state = QString::fromLatin1(reinterpret_cast<const char*>(state), terminatedLength(state, 5));
            r.message = QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                                          terminatedLength(text.data(), static_cast<qsizetype>(text.size())));
        }
        r.native = native;
        out.push_back(r);
    }
    return out;
}

// Exact states are tested before their class, and the order matters: 22001 is a truncation while
// 22003 falls through to conversion, and 42S02 is an unknown object while 42000 is a syntax error.
// A state that matches nothing, such as 08S01 or an empty one, gives kAdoFail.
long numberForState(const QString& state)
{
    if (state.startsWith(QLatin1String("23")))
        return kAdoIntegrity;
    if (state == QLatin1String("22001"))
        return kAdoTruncation;
    if (state.startsWith(QLatin1String("22")))
        return kAdoConversion;
    if (state == QLatin1String("42S02"))
        return kAdoUnknownObject;
    if (state.startsWith(QLatin1String("42")) || state == QLatin1String("37000"))
        return kAdoSyntax;
    if (state.startsWith(QLatin1String("HYT")))
        return kAdoTimeout;
    return kAdoFail;
}

// The SQLite ODBC driver reports SQLite's primary result code as the native error and its
// message as "[SQLite]<text> (<code>)". They read as the embedded backend's errors do, so the
// program sees the same SQL Server numbers (2627, 515, 8152, 208, ...) on both.
std::optional<Error> sqliteDriverError(const DiagRecord& r)
{
    // Records without this prefix, for instance those of the driver manager, or without a positive
    // native code are left to errorFromRecord(), which then goes by the SQL state.
    if (!r.message.startsWith(QLatin1String("[SQLite]")) || r.native <= 0)
        return std::nullopt;
    // Eight is the length of "[SQLite]". For example "[SQLite]UNIQUE constraint failed: T.A (19)"
    // becomes "UNIQUE constraint failed: T.A", since the suffix expression drops the code at the
    // end.
    QString text = r.message.mid(8).trimmed();
    static const QRegularExpression codeSuffix(QStringLiteral("\\s*\\(\\d+\\)$"));
    text.remove(codeSuffix);
    int code = static_cast<int>(r.native);
    // The primary code says that some constraint failed but not which one, so the wording of the
    // message picks the extended code. A text that fits none of the patterns keeps the plain
    // SQLITE_CONSTRAINT.
    if (code == SQLITE_CONSTRAINT) {
        if (text.startsWith(QLatin1String("UNIQUE")) || text.contains(QLatin1String("PRIMARY KEY")) ||
            text.contains(QLatin1String("not unique")))
            code = SQLITE_CONSTRAINT_UNIQUE;
        else if (text.startsWith(QLatin1String("NOT NULL")))
            code = SQLITE_CONSTRAINT_NOTNULL;
        else if (text.startsWith(QLatin1String("CHECK")))
            code = SQLITE_CONSTRAINT_CHECK;
        else if (text.startsWith(QLatin1String("FOREIGN KEY")))
            code = SQLITE_CONSTRAINT_FOREIGNKEY;
    }
    return errorFromSqlite(code, text);
}

// Tries the SQLite reading first when that driver is connected, and otherwise builds the error
// from the SQL state, with the vendor tags removed. The source is set afterwards in the SQLite
// case because errorFromSqlite() is not given one.
Error errorFromRecord(const DiagRecord& r, DriverKind kind, const QString& source)
{
    if (kind == DriverKind::Sqlite) {
        if (std::optional<Error> e = sqliteDriverError(r)) {
            e->source = source;
            return *e;
        }
    }
    return makeError(numberForState(r.state), r.state, r.native, withoutVendorTags(r.message), source);
}

// What the user reads first when a connection cannot be opened, and the SQL state it carries.
Error openFailure(const std::vector<DiagRecord>& records, const QString& source)
{
    // With no record at all an empty one stands in, and the last branch below then reports 08001
    // with the general text.
    const DiagRecord first = records.empty() ? DiagRecord{} : records.front();
    QString state = first.state;
    QString text;
    if (state == QLatin1String("IM002")) {
        text = QStringLiteral(
            "No se encontró el origen de datos ODBC ni un controlador predeterminado: revise el "
            "nombre del origen de datos (DSN) o del controlador en la cadena de conexión.");
    } else if (state == QLatin1String("IM003") || first.message.contains(QLatin1String("Can't open lib"))) {
        // A message with "Can't open lib" may arrive under another state, so the state is made
        // uniform here and callers can recognise a missing driver by IM003 alone.
        state = QStringLiteral("IM003");
        text =
            QStringLiteral("No se pudo cargar el controlador ODBC indicado en la cadena de conexión: no está "
                           "instalado o no se encuentra.");
    } else if (state == QLatin1String("28000")) {
        text = QStringLiteral("El servidor de base de datos rechazó el usuario o la contraseña.");
    } else if (state.startsWith(QLatin1String("HYT"))) {
        text = QStringLiteral("Se agotó el tiempo de espera al conectar con la base de datos.");
    } else {
        // The error must read as a failed connection to those who test the state. HY000 therefore
        // becomes 08001, while 08S01 or another IM state already says so and stays.
        if (!state.startsWith(QLatin1String("08")) && !state.startsWith(QLatin1String("IM")))
            state = QStringLiteral("08001");
        text = QStringLiteral("No se pudo conectar con la base de datos.");
    }
    // The first record's own words follow the general sentence in parentheses, and nothing is
    // appended when the driver gave none.
    const QString detail = withoutVendorTags(first.message);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return makeError(state.startsWith(QLatin1String("HYT")) ? kAdoTimeout : kAdoFail, state, first.native,
                     text, source);
}

// Judges a statement by its first keyword. WITH counts because it may head an INSERT, UPDATE or
// DELETE; when it heads a query the result has columns, and run() then takes the branch that reads
// rows instead of asking for a count.
bool changesRows(const QString& statement)
{
    const QString k = sqlFirstKeyword(statement);
    return k == QLatin1String("INSERT") || k == QLatin1String("UPDATE") || k == QLatin1String("DELETE") ||
           k == QLatin1String("REPLACE") || k == QLatin1String("WITH") || k == QLatin1String("MERGE");
}

// ---------------------------------------------------------------------------------------------
// Values

// Decimal text ("-12.34565") as currency, rounding halves to even at four decimals; nullopt when
// the text is not a number or does not fit.
std::optional<CurrencyRaw> currencyFromDecimalText(const QString& text)
{
    // Goes through exact decimal arithmetic, not double, so that no binary rounding gets in. The
    // result counts ten-thousandths: "12.5" gives raw 125000.
    const std::optional<decimal::Decimal> d = decimal::parseInvariant(text.trimmed());
    if (!d)
        return std::nullopt;
    const std::optional<std::int64_t> raw = decimal::toScaled(*d, 4);
    if (!raw)
        return std::nullopt;
    return CurrencyRaw{*raw};
}

// Writes the exact decimal form that bindParameter() sends. Raw -123456 gives "-12.3456", and raw
// 5 gives "0.0005" because the fraction is padded with zeros to four digits.
QString decimalTextFromCurrency(CurrencyRaw c)
{
    const bool negative = c.raw < 0;
    // The lowest 64-bit value has no positive counterpart, so negating it directly would overflow.
    // Adding one first, negating, and adding the one back as unsigned covers the whole range:
    // -123456 goes through 123455 to 123456.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(c.raw + 1)) + 1 : static_cast<std::uint64_t>(c.raw);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(static_cast<qulonglong>(magnitude % 10000), 4, 10, QLatin1Char('0'));
}

// How a column's values are fetched.
enum class Fetch { Text, Integer, Double, Bool, Numeric, Currency, DateTime, Time, Binary };

// Groups column types by the way readValue() obtains them. Character types, GUIDs and whatever
// else is not listed are read as text, which is also how columnInfoFromOdbcType() describes SQL
// types it does not know.
Fetch fetchFor(const ColumnInfo& c)
{
    switch (c.type) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBigInt:
        return Fetch::Integer;
    case adSingle:
    case adDouble:
        return Fetch::Double;
    case adBoolean:
        return Fetch::Bool;
    case adNumeric:
    case adDecimal:
        return Fetch::Numeric;
    case adCurrency:
        return Fetch::Currency;
    case adDBTimeStamp:
    case adDate:
    case adDBDate:
        return Fetch::DateTime;
    case adDBTime:
        return Fetch::Time;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return Fetch::Binary;
    default:
        return Fetch::Text;
    }
}

// Reads one column of the current row with SQLGetData, in chunks, so long text and bytes come
// whole. Returns false when the driver fails (its records are on the statement).
bool getChunked(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray& out, bool& isNull)
{
    out.clear();
    isNull = false;
    // For character types the driver writes a terminator inside the buffer, so each chunk can hold
    // that much less data: 16383 bytes of SQL_C_CHAR or 16382 of SQL_C_WCHAR. Binary data has none
    // and may fill all 16384.
    const int terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
    alignas(8) char buffer[16384];
    for (int guard = 0; guard < 1000000; ++guard) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, cType, buffer, sizeof buffer, &indicator);
        // Earlier calls have already delivered everything, so what has been gathered in out is the
        // complete value.
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return true;
        }
        const SQLLEN room = static_cast<SQLLEN>(sizeof buffer) - terminator;
        // The indicator tells how much was left before this call, so a figure above the room means
        // that more follows. A narrow text of 20000 bytes reports 20000 and yields up to 16383; if
        // that chunk was full, the next call reports 3617, which fits, and the value ends there.
        // SQL_NO_TOTAL means the driver does not know the length, so reading goes on.
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            // A filled chunk: its data ends at the terminator the driver wrote.
            qsizetype length = room;
            if (cType == SQL_C_CHAR)
                length = terminatedLength(buffer, room);
            else if (cType == SQL_C_WCHAR)
                length = 2 * terminatedLength(reinterpret_cast<const SQLWCHAR*>(buffer), room / 2);
            out.append(buffer, length);
            continue;
        }
        out.append(buffer, static_cast<qsizetype>(indicator));
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Parameters

struct BoundParameter {
    // SQLBindParameter stores pointers into this struct, and the driver reads through them when
    // the statement executes. The object must therefore stay alive and at the same address until
    // then. Each value uses the member that fits its type.
    QByteArray bytes;
    std::vector<SQLWCHAR> wide;
    SQL_TIMESTAMP_STRUCT timestamp = {};
    SQLBIGINT bigint = 0;
    SQLINTEGER integer = 0;
    double real = 0;
    unsigned char bit = 0;
    // Holds the byte length of text and bytes, or SQL_NULL_DATA for NULL. For plain numbers and
    // bits it stays 0, as ODBC ignores the length of fixed-size C types.
    SQLLEN indicator = 0;
};

// Chooses the C and SQL types from the kind of value held and copies the value into p before
// binding, so the driver never points into the caller's Value. The parameter number counts from 1.
// A storage kind with no branch of its own is bound as NULL at the end.
SQLRETURN bindParameter(SQLHSTMT stmt, SQLUSMALLINT number, const Value& value, BoundParameter& p,
                        TextMode mode)
{
    const Value::Storage& s = value.storage();
    auto bind = [&](SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER data,
                    SQLLEN bufferLength) {
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, size, digits, data,
                                bufferLength, &p.indicator);
    };
    // NULL needs some declared type, and varchar(1) is used. The address of p.bit merely fills the
    // data argument; with SQL_NULL_DATA in the indicator the driver does not read it.
    auto bindNull = [&]() {
        p.indicator = SQL_NULL_DATA;
        return bind(SQL_C_CHAR, SQL_VARCHAR, 1, 0, &p.bit, 0);
    };
    if (std::holds_alternative<Null>(s))
        return bindNull();
    if (const auto* i = std::get_if<std::int64_t>(&s)) {
        // Values in the 32-bit range go as INTEGER and the rest as BIGINT: 2147483647 is still
        // bound as an integer, 2147483648 no longer is.
        if (*i >= INT_MIN && *i <= INT_MAX) {
            p.integer = static_cast<SQLINTEGER>(*i);
            return bind(SQL_C_SLONG, SQL_INTEGER, 10, 0, &p.integer, 0);
        }
        p.bigint = *i;
        return bind(SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &p.bigint, 0);
    }
    if (const auto* d = std::get_if<double>(&s)) {
        p.real = *d;
        return bind(SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.real, 0);
    }
    if (const auto* c = std::get_if<CurrencyRaw>(&s)) {
        // As decimal text: exact, where a double would round.
        p.bytes = decimalTextFromCurrency(*c).toLatin1();
        p.indicator = p.bytes.size();
        return bind(SQL_C_CHAR, SQL_DECIMAL, 19, 4, p.bytes.data(), p.bytes.size() + 1);
    }
    if (const auto* t = std::get_if<QString>(&s)) {
        if (mode == TextMode::Wide) {
            p.wide = toWide(*t);
            // Lengths are in UTF-16 units here, but the indicator and the buffer length are in
            // bytes: five letters give an indicator of 10 and a buffer of 12 with the terminator.
            // Above 4000 units, the limit of a sized nvarchar, the long type is declared. The
            // column size is at least 1 because drivers may reject 0 for an empty string.
            const SQLULEN chars = static_cast<SQLULEN>(t->size());
            p.indicator = static_cast<SQLLEN>(chars * sizeof(SQLWCHAR));
            return bind(SQL_C_WCHAR, chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                        std::max<SQLULEN>(1, chars), 0, p.wide.data(),
                        static_cast<SQLLEN>(p.wide.size() * sizeof(SQLWCHAR)));
        }
        p.bytes = t->toUtf8();
        // In this mode the size is the number of UTF-8 bytes, so "ñ" counts as two, and the limit
        // for the sized type is 8000.
        const SQLULEN length = static_cast<SQLULEN>(p.bytes.size());
        p.indicator = static_cast<SQLLEN>(length);
        return bind(SQL_C_CHAR, length > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR, std::max<SQLULEN>(1, length),
                    0, p.bytes.data(), p.bytes.size() + 1);
    }
    if (const auto* dt = std::get_if<QDateTime>(&s)) {
        // An invalid date has no fields to send, so it becomes NULL.
        if (!dt->isValid())
            return bindNull();
        const QDate date = dt->date();
        const QTime time = dt->time();
        p.timestamp.year = static_cast<SQLSMALLINT>(date.year());
        p.timestamp.month = static_cast<SQLUSMALLINT>(date.month());
        p.timestamp.day = static_cast<SQLUSMALLINT>(date.day());
        p.timestamp.hour = static_cast<SQLUSMALLINT>(time.hour());
        p.timestamp.minute = static_cast<SQLUSMALLINT>(time.minute());
        p.timestamp.second = static_cast<SQLUSMALLINT>(time.second());
        // The fraction is counted in nanoseconds: 123 ms become 123000000. The 23 and 3 passed
        // below are the length of "yyyy-mm-dd hh:mm:ss.fff" and its decimals.
        p.timestamp.fraction = static_cast<SQLUINTEGER>(time.msec()) * 1000000u;
        p.indicator = sizeof(p.timestamp);
        return bind(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &p.timestamp, 0);
    }
    if (const auto* b = std::get_if<bool>(&s)) {
        p.bit = *b ? 1 : 0;
        return bind(SQL_C_BIT, SQL_BIT, 1, 0, &p.bit, 0);
    }
    if (const auto* bytes = std::get_if<QByteArray>(&s)) {
        p.bytes = *bytes;
        const SQLULEN length = static_cast<SQLULEN>(p.bytes.size());
        p.indicator = static_cast<SQLLEN>(length);
        return bind(SQL_C_BINARY, length > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY,
                    std::max<SQLULEN>(1, length), 0, p.bytes.data(), p.bytes.size());
    }
    return bindNull();
}

// ---------------------------------------------------------------------------------------------
// Command time-out

// Cancels the running statement from a second thread when the command's time is up: not every
// driver honours SQL_ATTR_QUERY_TIMEOUT (the SQLite driver only waits that long for locks).
class Watchdog {
public:
    // Zero or negative seconds mean no limit: no thread starts, active() is false and fired()
    // stays false.
    explicit Watchdog(int seconds)
    {
        if (seconds <= 0)
            return;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The thread starts in the body, after the deadline is set, because run() reads it at
        // once. By then the mutex and the flags, declared after m_thread, have been constructed as
        // well.
        m_thread = std::thread([this] { run(); });
    }
    ~Watchdog()
    {
        {
            // The flag changes under the mutex so that the waiting thread cannot test it, miss the
            // change and then sleep through the notification. The join that follows keeps the
            // members alive until run() has left them.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool active() const { return m_thread.joinable(); }
    // The statement to cancel at the deadline; SQL_NULL_HSTMT before the handle is freed.
    void watch(SQLHSTMT stmt)
    {
        // run() holds this mutex while it calls SQLCancel. Once watch(SQL_NULL_HSTMT) has
        // returned, no cancel on the former statement is in progress or can begin, and its handle
        // may be freed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stmt = stmt;
    }
    // Once set it stays set for the life of the object, so the remaining statements of a split
    // batch see that the time is gone.
    bool fired() const { return m_fired.load(); }
    // Whole seconds left, at least one (for SQL_ATTR_QUERY_TIMEOUT).
    SQLULEN secondsLeft() const
    {
        // Rounds up: 1500 ms left give (1500 + 999) / 1000 = 2 seconds. The floor of one matters
        // because ODBC takes 0 as no time-out at all. The deadline is meaningful when active() is
        // true.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_deadline - std::chrono::steady_clock::now());
        return static_cast<SQLULEN>(std::max<long long>(1, (left.count() + 999) / 1000));
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns true when the destructor asked the thread to stop, and false when the deadline
        // passed first.
        if (m_wake.wait_until(lock, m_deadline, [this] { return m_stop; }))
            return;
        // Set before the cancel, so that when the cancelled call fails on the other thread, run()
        // already finds fired() true and reports a time-out. It is also set when no statement is
        // being watched at that moment.
        m_fired = true;
        if (m_stmt != SQL_NULL_HSTMT)
            SQLCancel(m_stmt);
    }

    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

} // namespace

// -------------------------------------------------------------------------------------------------

ColumnInfo columnInfoFromOdbcType(int sqlType, const QString& typeName, long columnSize, int decimalDigits)
{
    // Works from the type name first and the SQL type second, for both result columns and catalog
    // rows, so the two describe a column by the same rules. The name is compared in lower case.
    ColumnInfo c;
    QString name = typeName.trimmed().toLower();
    // Drops a length or precision written into the name: "decimal(10,2)" is compared as "decimal".
    if (const qsizetype open = name.indexOf(QLatin1Char('(')); open >= 0)
        name = name.left(open).trimmed();
    auto set = [&](DataType type, long size, int precision = 0, int scale = 0) {
        c.type = type;
        c.definedSize = size;
        c.precision = precision;
        c.numericScale = scale;
    };
    // Numbers read as the shared table of SQL Server types says (type, size, precision, scale).
    auto setAs = [&](const char* typeName) {
        // The pointer is used without a test, so a name passed to setAs() must be present in the
        // shared table.
        const SqlServerType* t = findSqlServerType(QString::fromLatin1(typeName));
        set(t->adoType, t->definedSize, t->precision, t->scale);
    };
    // Negative sizes count as 0, which the code below takes as "no size given".
    const long size = std::max<long>(0, columnSize);
    // Type names decide where the SQL type does not tell: SQL Server's money travels as
    // decimal(19,4), and the SQLite driver describes money and decimal columns as text.
    if (name == QLatin1String("money") || name == QLatin1String("smallmoney")) {
        setAs(name == QLatin1String("money") ? "money" : "smallmoney");
        return c;
    }
    // The name is consulted for text types alone. A column the driver reports with a numeric SQL
    // type goes straight to the switch, whatever it is called.
    const bool textType = sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR ||
                          sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR || sqlType == SQL_WLONGVARCHAR;
    if (textType) {
        // The SQLite driver describes every declared text column as varchar; the name tells.
        if (name == QLatin1String("decimal") || name == QLatin1String("numeric")) {
            set(adNumeric, 19, static_cast<int>(size), std::max(0, decimalDigits));
            return c;
        }
        if (name == QLatin1String("char") || name == QLatin1String("character")) {
            set(adChar, std::max<long>(1, size));
            return c;
        }
        if (name == QLatin1String("nchar")) {
            set(adWChar, std::max<long>(1, size));
            return c;
        }
        // Without a size the column is left to the switch, which makes it one of the long text
        // types.
        if (name == QLatin1String("nvarchar") && size > 0) {
            set(adVarWChar, size);
            return c;
        }
        if (name == QLatin1String("ntext")) {
            set(adLongVarWChar, 1073741823);
            return c;
        }
    }
    // Sizes of wide types are in characters and those of narrow and binary types in bytes, hence
    // the two different maximums for long columns. Fixed-length types get a size of at least 1.
    switch (sqlType) {
    case SQL_CHAR:
        set(adChar, std::max<long>(1, size));
        break;
    case SQL_VARCHAR:
        // varchar(max) comes with no size.
        size > 0 ? set(adVarChar, size) : set(adLongVarChar, 2147483647);
        break;
    case SQL_LONGVARCHAR:
        set(adLongVarChar, 2147483647);
        break;
    case SQL_WCHAR:
        set(adWChar, std::max<long>(1, size));
        break;
    case SQL_WVARCHAR:
        // nvarchar(max) is reported without a size and becomes the long type, like varchar(max)
        // above.
        size > 0 ? set(adVarWChar, size) : set(adLongVarWChar, 1073741823);
        break;
    case SQL_WLONGVARCHAR:
        set(adLongVarWChar, 1073741823);
        break;
    case SQL_INTEGER:
        setAs("int");
        break;
    case SQL_SMALLINT:
        setAs("smallint");
        break;
    case SQL_TINYINT:
        setAs("tinyint");
        break;
    case SQL_BIGINT:
        setAs("bigint");
        break;
    case SQL_BIT:
        set(adBoolean, 2);
        break;
    case SQL_DECIMAL:
    // The column size that ODBC reports for these types is the precision, so decimal(10,2) gives
    // precision 10 and scale 2, with the defined size fixed at 19.
    case SQL_NUMERIC:
        set(adNumeric, 19, static_cast<int>(size), std::max(0, decimalDigits));
        break;
    case SQL_REAL:
        setAs("real");
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        setAs("float");
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
        set(adDBTimeStamp, 16);
        break;
    case SQL_TYPE_DATE:
        set(adDBDate, 6);
        break;
    case SQL_TYPE_TIME:
        set(adDBTime, 6);
        break;
    case SQL_GUID:
        set(adGUID, 16);
        break;
    case SQL_BINARY:
        set(adBinary, std::max<long>(1, size));
        break;
    case SQL_VARBINARY:
        size > 0 ? set(adVarBinary, size) : set(adLongVarBinary, 2147483647);
        break;
    case SQL_LONGVARBINARY:
        set(adLongVarBinary, 2147483647);
        break;
    default:
        // Anything else (datetimeoffset, xml, sql_variant, ...) is read as text.
        size > 0 && size < 8000 ? set(adVarWChar, size) : set(adLongVarWChar, 1073741823);
        break;
    }
    return c;
}

// -------------------------------------------------------------------------------------------------

struct OdbcBackend::Impl {
    // Declared before dbc on purpose: members are destroyed in reverse order, and ODBC wants the
    // connection handle freed before its environment.
    Handle env{SQL_HANDLE_ENV};
    Handle dbc{SQL_HANDLE_DBC};
    bool connected = false;
    // True from a successful beginTransaction() until endTransaction() or close(). close() reads
    // it to decide whether there is work to roll back.
    bool inTransaction = false;
    DriverKind kind = DriverKind::Generic;
    // Selects the wide or the narrow form of the ODBC calls and of the text buffers. Statement
    // text, parameters, column names and values must all follow the same mode.
    TextMode mode = TextMode::Utf8;
    QString driverName;
    QString database;
    // The driver's escape character for catalog patterns; while it is empty, escapePattern()
    // leaves names as they are.
    QString patternEscape;
    // Whether the connection string asked for SQL Server. dialect() answers by it even where the
    // driver itself was not recognised as one.
    bool sqlServerSpec = false;

    QString source() const { return driverName.isEmpty() ? QStringLiteral("ODBC") : driverName; }

    // False, with the error on the list, when the connection is closed.
    bool usable(ErrorList& errors) const
    {
        if (!connected)
            errors.add(closedError(source()));
        return connected;
    }

    // Adds the handle's records to `errors`; returns how many were added. Warnings (class 01)
    // are left out unless `withWarnings`: they are no failures.
    int collect(SQLSMALLINT type, SQLHANDLE handle, ErrorList& errors, bool withWarnings = false) const
    {
        int added = 0;
        // ODBC drops a handle's records at the next call on that handle, so collecting has to come
        // right after the call that failed.
        for (const DiagRecord& r : readDiagnostics(type, handle, mode)) {
            if (!withWarnings && r.state.startsWith(QLatin1String("01")))
                continue;
            errors.add(errorFromRecord(r, kind, source()));
            ++added;
        }
        return added;
    }

    // When a call failed with no record of its own, the failure still reaches the caller.
    void collectFailure(SQLSMALLINT type, SQLHANDLE handle, ErrorList& errors) const
    {
        // Records of class 01 are not counted by collect(). A failure that left nothing but
        // warnings therefore also gets the general error, and the list does not stay empty after a
        // failed call.
        if (collect(type, handle, errors) == 0)
            errors.add(makeError(kAdoFail, QStringLiteral("HY000"), 0,
                                 QStringLiteral("El controlador ODBC informó un error sin descripción."),
                                 source()));
    }

    bool allocateStatement(Handle& stmt, ErrorList& errors) const
    {
        if (!stmt.allocate(dbc.get())) {
            // A statement that could not be allocated has no handle to ask, so the records are on
            // its parent, the connection.
            collectFailure(SQL_HANDLE_DBC, dbc.get(), errors);
            return false;
        }
        return true;
    }

    QString textAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) const
    {
        if (mode == TextMode::Wide) {
            SQLWCHAR buffer[512] = {};
            SQLSMALLINT length = 0;
            // This function takes the buffer size in bytes even in its wide form, unlike
            // SQLDescribeColW in describe(), which takes characters. A failure gives an empty
            // string, which describe() reads as "not known".
            if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, column, field, buffer, sizeof buffer - sizeof(SQLWCHAR),
                                                &length, nullptr)))
                return {};
            return fromWide(buffer, terminatedLength(buffer, 511));
        }
        SQLCHAR buffer[1024] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLColAttribute(stmt, column, field, buffer, sizeof buffer - 1, &length, nullptr)))
            return {};
        return QString::fromUtf8(reinterpret_cast<const char*>(buffer), terminatedLength(buffer, 1023));
    }

    SQLLEN numericAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) const
    {
        SQLLEN value = 0;
        // A driver that does not know the attribute gives 0, so the column then simply does not
        // count as an identity.
        if (!SQL_SUCCEEDED(SQLColAttribute(stmt, column, field, nullptr, 0, nullptr, &value)))
            return 0;
        return value;
    }

    ColumnInfo describe(SQLHSTMT stmt, SQLUSMALLINT column) const
    {
        QString name;
        SQLSMALLINT sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN, length = 0;
        SQLULEN size = 0;
        if (mode == TextMode::Wide) {
            SQLWCHAR buffer[512] = {};
            // The size is given in characters here: 511 of the 512 in the buffer, so the last one
            // stays zero.
            SQLDescribeColW(stmt, column, buffer, 511, &length, &sqlType, &size, &digits, &nullable);
            name = fromWide(buffer, terminatedLength(buffer, 511));
        } else {
            SQLCHAR buffer[1024] = {};
            SQLDescribeCol(stmt, column, buffer, 1023, &length, &sqlType, &size, &digits, &nullable);
            name = QString::fromUtf8(reinterpret_cast<const char*>(buffer), terminatedLength(buffer, 1023));
        }
        const QString typeName = textAttribute(stmt, column, SQL_DESC_TYPE_NAME);
        // The size is an unsigned type that can be wider than long, as on 64-bit Windows. Capping
        // it first keeps a huge size from turning negative in the cast.
        ColumnInfo c = columnInfoFromOdbcType(sqlType, typeName,
                                              static_cast<long>(std::min<SQLULEN>(size, LONG_MAX)), digits);
        c.name = name;
        // SQL_NULLABLE_UNKNOWN counts as nullable; a column is taken as required when the driver
        // says so outright.
        c.nullable = nullable != SQL_NO_NULLS;
        c.baseTable = textAttribute(stmt, column, SQL_DESC_BASE_TABLE_NAME);
        c.baseColumn =
            c.baseTable.isEmpty() ? QString() : textAttribute(stmt, column, SQL_DESC_BASE_COLUMN_NAME);
        // The table and column of origin are given together or not at all, so no caller sees a
        // table without its column, as for a computed expression.
        if (c.baseColumn.isEmpty())
            c.baseTable.clear();
        c.isIdentity = numericAttribute(stmt, column, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
        if (!c.isIdentity && kind == DriverKind::Sqlite && !c.baseTable.isEmpty() &&
            typeName.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0) {
            // The driver flags only AUTOINCREMENT keys; a lone INTEGER PRIMARY KEY is the rowid,
            // numbered by the database all the same.
            ErrorList scratch;
            // Looks the key up on a second statement while stmt is still open. Its errors go to a
            // scratch list because the query itself has succeeded; if the lookup fails the key is
            // empty and the column is just not marked.
            const std::vector<QString> key = primaryKeyOf(c.baseTable, scratch);
            // The key must be this one column. In a composite key an INTEGER member is not the
            // rowid and is not numbered by the database.
            c.isIdentity = key.size() == 1 && key[0].compare(c.baseColumn, Qt::CaseInsensitive) == 0;
            c.isKey = c.isIdentity;
        }
        return c;
    }

    // One value of the current row.
    bool readValue(SQLHSTMT stmt, SQLUSMALLINT column, Fetch fetch, const ColumnInfo& info, Value& out) const
    {
        // Integers, doubles and bytes are fetched in binary form. The other kinds leave this
        // switch, are read as text in the connection's text mode, and are converted by the second
        // switch.
        switch (fetch) {
        case Fetch::Integer: {
            // Every integer width is read into 64 bits, so the driver does the widening and one
            // branch serves from tinyint to bigint.
            SQLBIGINT v = 0;
            SQLLEN indicator = 0;
            if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_SBIGINT, &v, 0, &indicator)))
                return false;
            // For NULL the driver leaves v untouched, so the indicator has to decide before the
            // value is used.
            out = indicator == SQL_NULL_DATA ? Value() : Value(static_cast<std::int64_t>(v));
            return true;
        }
        case Fetch::Double: {
            double v = 0;
            SQLLEN indicator = 0;
            if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_DOUBLE, &v, 0, &indicator)))
                return false;
            out = indicator == SQL_NULL_DATA ? Value() : Value(v);
            return true;
        }
        case Fetch::Binary: {
            QByteArray bytes;
            bool isNull = false;
            if (!getChunked(stmt, column, SQL_C_BINARY, bytes, isNull))
                return false;
            out = isNull ? Value() : Value(bytes);
            return true;
        }
        default:
            break;
        }
        QString text;
        {
            QByteArray raw;
            bool isNull = false;
            const SQLSMALLINT cType = mode == TextMode::Wide ? SQL_C_WCHAR : SQL_C_CHAR;
            if (!getChunked(stmt, column, cType, raw, isNull))
                return false;
            if (isNull) {
                out = Value();
                return true;
            }
            // The chunks were gathered as bytes, and two bytes make one UTF-16 unit. Converting
            // after all of them are joined also keeps a character split between two chunks whole.
            text = mode == TextMode::Wide
                       ? fromWide(reinterpret_cast<const SQLWCHAR*>(raw.constData()), raw.size() / 2)
                       : QString::fromUtf8(raw);
        }
        switch (fetch) {
        case Fetch::Bool:
            out = Value(Value(text).toBool());
            return true;
        case Fetch::Currency: {
            // If the text is no plain decimal or does not fit in the scaled 64-bit form, Value's
            // own conversion from text is used instead.
            const std::optional<CurrencyRaw> c = currencyFromDecimalText(text);
            out = Value(c ? *c : Value(text).toCurrency());
            return true;
        }
        case Fetch::Numeric: {
            const std::optional<decimal::Decimal> d = decimal::parseInvariant(text.trimmed());
            // Text that is not a number is kept as it stands, so the content is not lost. The
            // SQLite driver can bring this about, since a column declared decimal may hold any
            // text there.
            if (!d) {
                out = Value(text);
                return true;
            }
            // A whole number in a column without decimals comes back as an integer, so 42 in
            // numeric(10,0) keeps all its digits even where a double would not. With decimals, as
            // 42.50 in numeric(10,2), or beyond 64 bits, it becomes a double.
            if (info.numericScale == 0 && d->exponent >= 0) {
                if (const std::optional<std::int64_t> whole = decimal::toScaled(*d, 0)) {
                    out = Value(*whole);
                    return true;
                }
            }
            out = Value(decimal::toDouble(*d));
            return true;
        }
        case Fetch::DateTime: {
            const QDateTime d = parseIsoDateTime(text);
            // A text that does not parse as a date is handed on as text, not turned into NULL.
            out = d.isValid() ? Value(d) : Value(text);
            return true;
        }
        case Fetch::Time: {
            // A time of day reads as on day zero, as a Variant date held it.
            const QDateTime d = parseIsoDateTime(QStringLiteral("1899-12-30 ") + text.trimmed());
            out = d.isValid() ? Value(d) : Value(text);
            return true;
        }
        default:
            out = Value(text);
            return true;
        }
    }

    // Reads the statement's current result (columns and every row). On a failure the driver's
    // records go to `errors` and false comes back.
    bool readResult(SQLHSTMT stmt, SQLSMALLINT columnCount, ResultSet& result, ErrorList& errors,
                    const Watchdog* watchdog) const
    {
        std::vector<ColumnInfo> described;
        result.rows.clear();
        std::vector<Fetch> fetches;
        // ODBC counts columns from 1 and the vectors from 0. The description and the way of
        // fetching are worked out once here and then serve all the rows.
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columnCount); ++i) {
            described.push_back(describe(stmt, i));
            fetches.push_back(fetchFor(described.back()));
        }
        result.setColumns(std::move(described));
        // Taken after setColumns(), because the local vector has been moved from and the
        // descriptions now belong to the result.
        const std::vector<ColumnInfo>& columns = result.columns();
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA)
                return true;
            if (!SQL_SUCCEEDED(rc)) {
                // When the watchdog cancelled the statement, the driver's record of that cancel is
                // left out, and run() adds one time-out error in its place. Catalog queries pass
                // no watchdog, so their failures are reported as they come.
                if (!(watchdog && watchdog->fired()))
                    collectFailure(SQL_HANDLE_STMT, stmt, errors);
                return false;
            }
            std::vector<Value> row(static_cast<std::size_t>(columnCount));
            for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columnCount); ++i) {
                const std::size_t k = i - 1u;
                // The columns are read from left to right because many drivers allow SQLGetData in
                // ascending order only.
                if (!readValue(stmt, i, fetches[k], columns[k], row[k])) {
                    if (!(watchdog && watchdog->fired()))
                        collectFailure(SQL_HANDLE_STMT, stmt, errors);
                    return false;
                }
            }
            result.rows.push_back(std::move(row));
        }
    }

    // Runs one text (a whole batch, or one statement of a split batch) and walks all its results.
    // Returns false when the batch must stop (time-out, lost connection).
    bool run(const QString& text, const std::vector<Value>& params, bool countByKeyword, Watchdog& watchdog,
             BatchResult& result, long& changed, bool& anyChange, ErrorList& errors) const
    {
        if (watchdog.fired()) {
            // The command's time ran out between two statements of a split batch.
            errors.add(timeoutError(source()));
            ++result.failedStatements;
            return false;
        }
        Handle stmt(SQL_HANDLE_STMT);
        if (!allocateStatement(stmt, errors)) {
            ++result.failedStatements;
            // Counts as a failed statement, but a split batch goes on with the next one unless the
            // connection is gone.
            return !errors.connectionLost();
        }
        SQLHSTMT h = stmt.get();
        // A second limit beside the watchdog: it lets the driver or server end the statement by
        // itself. The result is not checked because the watchdog still acts where the driver
        // refuses the attribute.
        if (watchdog.active())
            SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(watchdog.secondsLeft()),
                           0);

        // A deque does not move its elements when it grows at the end. In a vector, a later
        // parameter could relocate the earlier ones and leave the driver with stale pointers.
        std::deque<BoundParameter> bound;
        for (std::size_t i = 0; i < params.size(); ++i) {
            bound.emplace_back();
            const SQLRETURN rc =
                bindParameter(h, static_cast<SQLUSMALLINT>(i + 1), params[i], bound.back(), mode);
            if (!SQL_SUCCEEDED(rc)) {
                collectFailure(SQL_HANDLE_STMT, h, errors);
                ++result.failedStatements;
                // True, although the statement did not run: only this statement has failed, and a
                // split batch continues with the following one.
                return true;
            }
        }

        // Declared after stmt and therefore destroyed before it, on every way out of the function.
        // The watchdog lets go of the handle first, and it is freed afterwards.
        struct Unwatch {
            Watchdog& w;
            ~Unwatch() { w.watch(SQL_NULL_HSTMT); }
        } unwatch{watchdog};
        watchdog.watch(h);

        // Marks where this call's errors begin, so that stopNow() does not react to an older
        // time-out or lost connection already on the caller's list.
        const int firstNew = errors.count();
        auto stopNow = [&]() {
            for (int i = firstNew; i < errors.count(); ++i) {
                // Class 08 is a connection fault and HYT a time-out; after either one the rest of
                // the batch is not tried. A 23000 from a duplicate key lets it go on.
                const QString& state = errors.item(i).sqlState;
                if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("HYT")))
                    return true;
            }
            return false;
        };
        auto timedOut = [&]() {
            // Returns false so that callers can write "return timedOut()", which records the
            // error, counts the failure and stops the batch in one step.
            errors.add(timeoutError(source()));
            ++result.failedStatements;
            return false;
        };

        SQLRETURN rc;
        if (mode == TextMode::Wide) {
            // The driver receives a non-const, zero-terminated buffer, so a local copy is passed.
            // Nothing needs it after the call returns.
            std::vector<SQLWCHAR> wide = toWide(text);
            rc = SQLExecDirectW(h, wide.data(), SQL_NTS);
        } else {
            QByteArray utf8 = text.toUtf8();
            rc = SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS);
        }
        // A statement reaching here runs on the server; its results come one by one.
        for (int guard = 0; guard < 100000; ++guard) {
            // Tested before rc, because a cancelled statement comes back as SQL_ERROR and would
            // otherwise be reported as a driver failure.
            if (watchdog.fired())
                return timedOut();
            if (rc == SQL_ERROR) {
                // The walk does not end here: a server may go on with the batch after a failing
                // statement, and SQLMoreResults below then reaches the results that follow.
                collectFailure(SQL_HANDLE_STMT, h, errors);
                ++result.failedStatements;
                if (stopNow())
                    return false;
            } else if (rc == SQL_NO_DATA) {
                // A searched UPDATE or DELETE that found no row.
                if (!countByKeyword || changesRows(text))
                    anyChange = true;
            } else if (SQL_SUCCEEDED(rc)) {
                // Errors can come as information on a batch that goes on.
                if (rc == SQL_SUCCESS_WITH_INFO && collect(SQL_HANDLE_STMT, h, errors) > 0) {
                    // A success whose records include one outside class 01 counts as a failed
                    // statement, yet its result is still read below.
                    ++result.failedStatements;
                    if (stopNow())
                        return false;
                }
                SQLSMALLINT columnCount = 0;
                SQLNumResultCols(h, &columnCount);
                if (columnCount > 0) {
                    // The first result set that is read whole is the one returned. Later ones are
                    // stepped over, but the walk goes on so that their errors and row counts are
                    // not lost.
                    if (!result.rows) {
                        ResultSet rows;
                        if (readResult(h, columnCount, rows, errors, &watchdog)) {
                            result.rows = std::move(rows);
                        } else {
                            // A row read that the deadline interrupted has added no error of its
                            // own, so the time-out is recorded here.
                            if (watchdog.fired())
                                return timedOut();
                            ++result.failedStatements;
                            if (stopNow())
                                return false;
                        }
                    }
                } else {
                    // A count of -1 means that the driver has none to give, so it must not be
                    // added to the total.
                    SQLLEN count = -1;
                    if (SQL_SUCCEEDED(SQLRowCount(h, &count)) && count >= 0 &&
                        (!countByKeyword || changesRows(text))) {
                        // Counts add up over the batch: an UPDATE of 3 rows and a DELETE of 2 make
                        // 5. With countByKeyword a CREATE TABLE between them adds nothing,
                        // whatever count the driver gives for it.
                        changed += static_cast<long>(count);
                        anyChange = true;
                    }
                }
            } else {
                // Return codes such as SQL_INVALID_HANDLE or SQL_NEED_DATA leave no result to
                // walk, so this text ends here.
                collectFailure(SQL_HANDLE_STMT, h, errors);
                ++result.failedStatements;
                return !stopNow();
            }
            // The answer is handled as the return code of the next round. SQL_NO_DATA has to be
            // caught right here, where it means that no results are left; at the top of the loop
            // it would be taken for a change that found no row.
            rc = SQLMoreResults(h);
            if (rc == SQL_NO_DATA)
                break;
        }
        // The deadline may pass during the last step, after the final check inside the loop. The
        // batch then counts as timed out as well.
        if (watchdog.fired())
            return timedOut();
        return true;
    }

    // Runs a catalog call on a fresh statement and reads its rows.
    template <typename Call> std::optional<ResultSet> catalog(ErrorList& errors, Call call) const
    {
        Handle stmt(SQL_HANDLE_STMT);
        if (!allocateStatement(stmt, errors))
            return std::nullopt;
        // The callable receives the raw statement and makes one catalog call on it. The statement
        // is new each time, so these queries do not disturb another one that is being read.
        if (!SQL_SUCCEEDED(call(stmt.get()))) {
            collectFailure(SQL_HANDLE_STMT, stmt.get(), errors);
            return std::nullopt;
        }
        SQLSMALLINT columnCount = 0;
        SQLNumResultCols(stmt.get(), &columnCount);
        ResultSet rows;
        // A result without columns is treated like a failure. An empty list is different: it comes
        // back as a ResultSet with no rows.
        if (columnCount <= 0 || !readResult(stmt.get(), columnCount, rows, errors, nullptr))
            return std::nullopt;
        return rows;
    }

    // "[dbo].[TABLA]" or "dbo.TABLA" as owner and name.
    static void splitName(const QString& table, QString& schema, QString& name)
    {
        QString t = table.trimmed();
        // Quotes and brackets go first, then the last dot divides the name: "[bd].[dbo].[TABLA]"
        // gives schema "dbo" and name "TABLA", and the database part is dropped. "TABLA" alone
        // leaves the schema empty.
        t.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
        const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
        schema = dot >= 0 ? t.left(dot).section(QLatin1Char('.'), -1) : QString();
        name = dot >= 0 ? t.mid(dot + 1) : t;
    }

    QString escapePattern(const QString& name) const
    {
        // Without an escape character the name is passed on as a pattern, and columns() relies on
        // its own comparison of table names to discard the extra matches.
        if (patternEscape.isEmpty())
            return name;
        QString out;
        for (const QChar c : name) {
            // With a backslash as the escape, "CT_ITEMS" becomes "CT\_ITEMS". An escape character
            // inside the name is itself escaped, so it too stands for itself.
            if (c == QLatin1Char('_') || c == QLatin1Char('%') || QString(c) == patternEscape)
                out += patternEscape;
            out += c;
        }
        return out;
    }

    // Calls a catalog function taking (catalog, schema, table[, column]) in the connection's text mode.
    SQLRETURN callNamed(SQLHSTMT stmt, const QString& schema, const QString& name, int which) const
    {
        // which: 0 = columns, 1 = primary keys
        if (mode == TextMode::Wide) {
            std::vector<SQLWCHAR> s = toWide(schema), n = toWide(name);
            // A null pointer means "in any schema". An empty string would ask ODBC for tables that
            // have no schema, and a plain table name would find nothing on a server.
            SQLWCHAR* sp = schema.isEmpty() ? nullptr : s.data();
            const SQLSMALLINT sl = schema.isEmpty() ? 0 : SQL_NTS;
            return which == 0 ? SQLColumnsW(stmt, nullptr, 0, sp, sl, n.data(), SQL_NTS, nullptr, 0)
                              : SQLPrimaryKeysW(stmt, nullptr, 0, sp, sl, n.data(), SQL_NTS);
        }
        QByteArray s = schema.toUtf8(), n = name.toUtf8();
        SQLCHAR* sp = schema.isEmpty() ? nullptr : reinterpret_cast<SQLCHAR*>(s.data());
        const SQLSMALLINT sl = schema.isEmpty() ? 0 : SQL_NTS;
        SQLCHAR* np = reinterpret_cast<SQLCHAR*>(n.data());
        return which == 0 ? SQLColumns(stmt, nullptr, 0, sp, sl, np, SQL_NTS, nullptr, 0)
                          : SQLPrimaryKeys(stmt, nullptr, 0, sp, sl, np, SQL_NTS);
    }

    // Returns the key's column names in key order, or an empty list both when the table has no key
    // and when the query failed; the error list tells the two apart. The name goes unescaped,
    // because SQLPrimaryKeys takes it literally and not as a pattern.
    std::vector<QString> primaryKeyOf(const QString& table, ErrorList& errors) const
    {
        std::vector<QString> out;
        QString schema, name;
        splitName(table, schema, name);
        const std::optional<ResultSet> rows =
            catalog(errors, [&](SQLHSTMT stmt) { return callNamed(stmt, schema, name, 1); });
        // Positions 3 and 4 are read below, the column name and its place in the key, so at least
        // five columns must be there.
        if (!rows || rows->columns().size() < 5)
            return out;
        std::vector<std::pair<std::int64_t, QString>> keyed;
        for (const auto& row : rows->rows)
            keyed.emplace_back(row[4].toInt64(), row[3].toString());
        // Puts the columns in the order the key declares, whatever order the driver listed them
        // in.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& k : keyed)
            out.push_back(k.second);
        return out;
    }

    // ODBC has no call to begin a transaction: with autocommit off, the next statement opens one,
    // and it lasts until SQLEndTran. Turning it on again makes each statement its own transaction.
    bool setAutocommit(bool on, ErrorList& errors) const
    {
        const SQLRETURN rc = SQLSetConnectAttr(
            dbc.get(), SQL_ATTR_AUTOCOMMIT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
            SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(rc)) {
            collectFailure(SQL_HANDLE_DBC, dbc.get(), errors);
            return false;
        }
        return true;
    }

    bool endTransaction(SQLSMALLINT completion, ErrorList& errors)
    {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc.get(), completion);
        const bool ok = SQL_SUCCEEDED(rc);
        if (!ok)
            collectFailure(SQL_HANDLE_DBC, dbc.get(), errors);
        // Back to one transaction per statement, whatever the outcome.
        setAutocommit(true, errors);
        inTransaction = false;
        // Reports the commit or rollback alone. Trouble in restoring autocommit shows up in errors
        // but does not change this result.
        return ok;
    }
};

OdbcBackend::OdbcBackend() : d(std::make_unique<Impl>()) {}

OdbcBackend::~OdbcBackend()
{
    // Dropping the backend with a transaction open therefore rolls it back before disconnecting.
    close();
}

Dialect OdbcBackend::dialect() const
{
    return d->kind == DriverKind::SqlServer || d->sqlServerSpec ? Dialect::SqlServer : Dialect::Native;
}

bool OdbcBackend::isOpen() const
{
    return d->connected;
}

QString OdbcBackend::driverName() const
{
    return d->driverName;
}

bool OdbcBackend::splitsBatches() const
{
    return d->kind == DriverKind::Sqlite;
}

OdbcBackend::TextMode OdbcBackend::textMode() const
{
    return d->mode;
}

void OdbcBackend::setTextMode(TextMode mode)
{
    // open() sets the mode itself, so a different one has to be chosen after opening, and it lasts
    // until the next open().
    d->mode = mode;
}

bool OdbcBackend::open(const ConnectionSpec& destination, int connectionTimeoutSeconds, ErrorList& errors)
{
    // Opening again first ends the earlier connection, rolling back its open transaction. The
    // fields set from the destination must come after this, since close() clears sqlServerSpec.
    close();
    d->sqlServerSpec = destination.sqlServer;
    d->database = destination.database;
    // A provisional mode for the connection call and its diagnostics. The final one is chosen at
    // the end, once the driver is known.
    d->mode = destination.sqlServer ? TextMode::Wide : TextMode::Utf8;
    const QString source = QStringLiteral("ODBC");

    // With no environment handle there is nothing to read diagnostics from, so the error is
    // written here in full.
    if (!d->env.allocate(SQL_NULL_HANDLE)) {
        errors.add(makeError(kAdoFail, QStringLiteral("HY001"), 0,
                             QStringLiteral("No se pudo iniciar el administrador de controladores ODBC."),
                             source));
        return false;
    }
    // The version has to be declared before a connection is allocated, or the driver manager
    // refuses the allocation. It also selects the ODBC 3 set of SQL states and date types used
    // above.
    SQLSetEnvAttr(d->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!d->dbc.allocate(d->env.get())) {
        errors.add(openFailure(readDiagnostics(SQL_HANDLE_ENV, d->env.get(), d->mode), source));
        d->env.reset();
        return false;
    }
    // The login time-out takes effect only if set before connecting. With zero or less the
    // driver's own default remains.
    if (connectionTimeoutSeconds > 0) {
        SQLSetConnectAttr(d->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connectionTimeoutSeconds)),
                          SQL_IS_UINTEGER);
    }

    SQLRETURN rc;
    if (d->mode == TextMode::Wide) {
        std::vector<SQLWCHAR> text = toWide(destination.odbcString);
        rc = SQLDriverConnectW(d->dbc.get(), nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT);
    } else {
        QByteArray text = destination.odbcString.toUtf8();
        rc = SQLDriverConnect(d->dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }
    if (!SQL_SUCCEEDED(rc)) {
        // A summary the user can read first, then every record as the driver gave it (the
        // connection string itself, which may hold a password, is never part of the text).
        const std::vector<DiagRecord> records = readDiagnostics(SQL_HANDLE_DBC, d->dbc.get(), d->mode);
        errors.add(openFailure(records, source));
        // The kind of driver is not known yet, so the records are read by their SQL state alone.
        for (const DiagRecord& r : records)
            errors.add(errorFromRecord(r, DriverKind::Generic, source));
        // The connection handle goes first, as an environment cannot be freed while it still has
        // one. Afterwards the object is as if open() had not been called.
        d->dbc.reset();
        d->env.reset();
        return false;
    }
    d->connected = true;

    SQLCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    // A driver that will not give its name leaves driverName empty, and source() then says "ODBC".
    // These questions use the narrow calls in either mode.
    if (SQL_SUCCEEDED(SQLGetInfo(d->dbc.get(), SQL_DRIVER_NAME, buffer, sizeof buffer - 1, &length)))
        d->driverName =
            QString::fromUtf8(reinterpret_cast<const char*>(buffer), terminatedLength(buffer, 255));
    SQLCHAR dbms[256] = {};
    QString dbmsName;
    if (SQL_SUCCEEDED(SQLGetInfo(d->dbc.get(), SQL_DBMS_NAME, dbms, sizeof dbms - 1, &length)))
        dbmsName = QString::fromUtf8(reinterpret_cast<const char*>(dbms), terminatedLength(dbms, 255));
    SQLCHAR escape[8] = {};
    if (SQL_SUCCEEDED(
            SQLGetInfo(d->dbc.get(), SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape - 1, &length)))
        d->patternEscape =
            QString::fromUtf8(reinterpret_cast<const char*>(escape), terminatedLength(escape, 7));

    const QString driver = d->driverName.toLower();
    // SQLite is tested first, so its driver is treated as SQLite even if the connection string
    // asked for SQL Server. After that, the request, a known driver name or the server's product
    // name is enough to choose SqlServer.
    if (driver.contains(QLatin1String("sqlite")))
        d->kind = DriverKind::Sqlite;
    else if (destination.sqlServer || driver.contains(QLatin1String("tdsodbc")) ||
             driver.contains(QLatin1String("msodbcsql")) ||
             dbmsName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        d->kind = DriverKind::SqlServer;
    else
        d->kind = DriverKind::Generic;
    // Servers hold text beyond any one code page: it travels as UTF-16 there. Other drivers take
    // UTF-8 through the narrow calls (the SQLite driver has no others).
    d->mode = d->kind == DriverKind::SqlServer ? TextMode::Wide : TextMode::Utf8;
    return true;
}

void OdbcBackend::close()
{
    // The handles exist without a connection when open() fails halfway, so the rollback and
    // disconnect are done just for a live one. On an object that was not opened, the resets below
    // do nothing.
    if (d->connected) {
        if (d->inTransaction) {
            // Whatever was not committed is undone, as when a server session ends.
            SQLEndTran(SQL_HANDLE_DBC, d->dbc.get(), SQL_ROLLBACK);
            d->inTransaction = false;
        }
        // Comes after the rollback, because ODBC refuses to disconnect while a transaction is
        // open.
        SQLDisconnect(d->dbc.get());
        d->connected = false;
    }
    d->dbc.reset();
    d->env.reset();
    // The mode and the database name are left as they were, so defaultDatabase() still answers
    // with the last known name after closing.
    d->kind = DriverKind::Generic;
    d->driverName.clear();
    d->sqlServerSpec = false;
}

BatchResult OdbcBackend::execute(const QString& sql, const std::vector<Value>& params,
                                 int commandTimeoutSeconds, ErrorList& errors)
{
    BatchResult result;
    if (!d->usable(errors)) {
        // On a closed connection the caller gets error 3709 in the list and one failed statement,
        // and nothing is sent.
        result.failedStatements = 1;
        return result;
    }
    // One watchdog covers the whole call, so the statements of a split batch share the time: with
    // 30 seconds, a first one that takes 20 leaves 10 for the rest.
    Watchdog watchdog(commandTimeoutSeconds);
    long changed = 0;
    // Tells "no rows changed" from "nothing that changes rows": an UPDATE that matches nothing
    // ends with 0, a lone SELECT with -1.
    bool anyChange = false;

    if (d->kind != DriverKind::Sqlite) {
        // The server runs the batch and goes on after a failing statement on its own.
        d->run(sql, params, false, watchdog, result, changed, anyChange, errors);
    } else {
        // Parameters are dealt out in order by the number of placeholders. With two in the first
        // statement and one in the second, values a, b, c go as a, b and then c. Placeholders
        // beyond the end of the list get NULL.
        std::size_t nextParam = 0;
        for (const QString& statement : splitSqliteBatch(sql)) {
            std::vector<Value> own;
            for (std::size_t i = sqlPlaceholderCount(statement); i > 0; --i, ++nextParam)
                own.push_back(nextParam < params.size() ? params[nextParam] : Value());
            // False means a time-out or a lost connection and ends the batch. Other failures are
            // counted in result and the loop goes on, as a server does with a batch.
            if (!d->run(statement, own, true, watchdog, result, changed, anyChange, errors))
                break;
        }
    }
    result.rowsAffected = anyChange ? changed : -1;
    return result;
}

std::vector<TableInfo> OdbcBackend::tables(ErrorList& errors)
{
    std::vector<TableInfo> out;
    if (!d->usable(errors))
        return out;
    const std::optional<ResultSet> rows = d->catalog(errors, [&](SQLHSTMT stmt) {
        if (d->mode == TextMode::Wide) {
            // The list of types lives inside the lambda, which is enough because the catalog call
            // reads it before returning.
            std::vector<SQLWCHAR> types = toWide(QStringLiteral("TABLE,VIEW"));
            return SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, types.data(), SQL_NTS);
        }
        SQLCHAR types[] = "TABLE,VIEW";
        return SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS);
    });
    // Schema, name and type are at positions 1 to 3, after the catalog, so four columns are the
    // least that can be read.
    if (!rows || rows->columns().size() < 4)
        return out;
    for (const auto& row : rows->rows) {
        TableInfo t;
        t.schema = row[1].toString();
        t.name = row[2].toString();
        t.type = row[3].toString().toUpper();
        // SQLite reserves this prefix for its own tables, such as sqlite_sequence, so they are
        // marked as system tables whatever type the driver gives them.
        if (d->kind == DriverKind::Sqlite && t.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            t.type = QStringLiteral("SYSTEM TABLE");
        out.push_back(t);
    }
    return out;
}

std::vector<ColumnInfo> OdbcBackend::columns(const QString& table, ErrorList& errors)
{
    std::vector<ColumnInfo> out;
    if (!d->usable(errors))
        return out;
    QString schema, name;
    Impl::splitName(table, schema, name);
    // Names are patterns to SQLColumns: "_" in "CT_ITEMS" would match any character.
    const std::optional<ResultSet> rows = d->catalog(errors, [&](SQLHSTMT stmt) {
        return d->callNamed(stmt, d->escapePattern(schema), d->escapePattern(name), 0);
    });
    // Position 10, the nullability, is the last one read below.
    if (!rows || rows->columns().size() < 11)
        return out;
    // Asked once, before the loop. If it fails, the columns are still returned, with none marked
    // as key, and the error is on the list.
    const std::vector<QString> key = d->primaryKeyOf(table, errors);
    for (const auto& row : rows->rows) {
        // A driver with no escape character may still return tables that merely fit the pattern,
        // as "CTXITEMS" does for "CT_ITEMS". The exact comparison, blind to case, drops them.
        if (row[2].toString().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString typeName = row[5].toString();
        // By position in the SQLColumns result: 4 is the SQL type, 5 its name, 6 the size and 8
        // the decimal digits.
        ColumnInfo c =
            columnInfoFromOdbcType(static_cast<int>(row[4].toInt64()), typeName,
                                   static_cast<long>(row[6].toInt64()), static_cast<int>(row[8].toInt64()));
        c.name = row[3].toString();
        c.nullable = row[10].toInt64() != SQL_NO_NULLS;
        c.baseTable = row[2].toString();
        c.baseColumn = c.name;
        c.isKey = std::any_of(key.begin(), key.end(),
                              [&](const QString& k) { return k.compare(c.name, Qt::CaseInsensitive) == 0; });
        // SQL Server names identity columns "int identity"; SQLite numbers a lone INTEGER key.
        c.isIdentity = typeName.contains(QLatin1String("identity"), Qt::CaseInsensitive) ||
                       (d->kind == DriverKind::Sqlite && c.isKey && key.size() == 1 &&
                        typeName.trimmed().compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0);
        out.push_back(c);
    }
    return out;
}

std::vector<QString> OdbcBackend::primaryKey(const QString& table, ErrorList& errors)
{
    if (!d->usable(errors))
        return {};
    return d->primaryKeyOf(table, errors);
}

std::optional<std::int64_t> OdbcBackend::lastInsertId()
{
    if (!d->connected)
        return std::nullopt;
    QString sql;
    if (d->kind == DriverKind::Sqlite)
        sql = QStringLiteral("SELECT last_insert_rowid()");
    else if (d->kind == DriverKind::SqlServer)
        // The session's last identity: SCOPE_IDENTITY() would be Null here, since the INSERT ran
        // in a batch (a scope) of its own.
        sql = QStringLiteral("SELECT @@IDENTITY");
    else
        return std::nullopt;
    // The caller has no error list here, so a failed query just gives nullopt. It runs through
    // execute() with a time-out of 0, which means without a watchdog.
    ErrorList scratch;
    const BatchResult r = execute(sql, {}, 0, scratch);
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return std::nullopt;
    const Value& v = r.rows->rows.front().front();
    // last_insert_rowid() gives 0 and @@IDENTITY gives NULL when the session has inserted nothing,
    // and both come back as nullopt.
    if (v.isNull() || v.toInt64() == 0)
        return std::nullopt;
    return v.toInt64();
}

bool OdbcBackend::beginTransaction(ErrorList& errors)
{
    if (!d->usable(errors))
        return false;
    if (!d->setAutocommit(false, errors))
        return false;
    // Set only after autocommit is off. If that step failed, close() has no transaction to roll
    // back.
    d->inTransaction = true;
    return true;
}

bool OdbcBackend::commit(ErrorList& errors)
{
    if (!d->usable(errors))
        return false;
    return d->endTransaction(SQL_COMMIT, errors);
}

bool OdbcBackend::rollback(ErrorList& errors)
{
    if (!d->usable(errors))
        return false;
    return d->endTransaction(SQL_ROLLBACK, errors);
}

QString OdbcBackend::defaultDatabase() const
{
    // The driver is asked first because a batch may have switched database with USE. The
    // remembered name serves when the connection is closed, the driver does not answer or the
    // answer is empty.
    if (d->connected) {
        SQLCHAR buffer[512] = {};
        SQLINTEGER length = 0;
        if (SQL_SUCCEEDED(SQLGetConnectAttr(d->dbc.get(), SQL_ATTR_CURRENT_CATALOG, buffer, sizeof buffer - 1,
                                            &length))) {
            const QString catalog =
                QString::fromUtf8(reinterpret_cast<const char*>(buffer), terminatedLength(buffer, 511));
            if (!catalog.isEmpty())
                return catalog;
        }
    }
    return d->database;
}

bool OdbcBackend::setDefaultDatabase(const QString& name, ErrorList& errors)
{
    if (!d->usable(errors))
        return false;
    // Only a server keeps several databases behind one connection; the SQLite driver and other
    // file sources have one, and nothing to switch.
    if (d->kind != DriverKind::SqlServer)
        return true;
    QByteArray bytes = name.trimmed().toUtf8();
    // The length is passed in bytes, so the driver does not depend on a terminator here.
    const SQLRETURN rc =
        SQLSetConnectAttr(d->dbc.get(), SQL_ATTR_CURRENT_CATALOG, reinterpret_cast<SQLCHAR*>(bytes.data()),
                          static_cast<SQLINTEGER>(bytes.size()));
    if (!SQL_SUCCEEDED(rc)) {
        d->collectFailure(SQL_HANDLE_DBC, d->dbc.get(), errors);
        return false;
    }
    // Recorded only after the driver accepted the change; a refused one leaves the earlier name in
    // place.
    d->database = name.trimmed();
    return true;
}

long OdbcBackend::odbcIsolation(long adoLevel)
{
    switch (adoLevel) {
    case 256: // adXactReadUncommitted (adXactBrowse)
        return SQL_TXN_READ_UNCOMMITTED;
    case 4096: // adXactReadCommitted (adXactCursorStability)
        return SQL_TXN_READ_COMMITTED;
    case 65536: // adXactRepeatableRead
        return SQL_TXN_REPEATABLE_READ;
    case 1048576: // adXactSerializable (adXactIsolated)
        return SQL_TXN_SERIALIZABLE;
    default:
        // None of the SQL_TXN values is 0, so 0 can stand for "no such level", and
        // setIsolationLevel() turns it into error 3001 without asking the driver.
        return 0;
    }
}

// The driver sets the session's level (on SQL Server, SET TRANSACTION ISOLATION LEVEL); a
// driver that does not offer the level refuses it with its own diagnostics.
bool OdbcBackend::setIsolationLevel(long adoLevel, ErrorList& errors)
{
    if (!d->usable(errors))
        return false;
    const long level = odbcIsolation(adoLevel);
    if (level == 0) {
        errors.add(layerError(3001, QStringLiteral("HY024"),
                              QStringLiteral("El nivel de aislamiento %1 no es válido.").arg(adoLevel)));
        return false;
    }
    const SQLRETURN rc =
        SQLSetConnectAttr(d->dbc.get(), SQL_ATTR_TXN_ISOLATION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(level)), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc)) {
        d->collectFailure(SQL_HANDLE_DBC, d->dbc.get(), errors);
        return false;
    }
    return true;
}

// The SQLite driver reaches SQLite's own rowid. SQL Server has no row identity a client may
// rely on (its physical locator %%physloc%% is undocumented and changes when a row moves); the
// equivalent there is "UPDATE TOP (1) ... WHERE <every value read>", which writes one of the rows
// that hold exactly what was read. Until that is tried against a server, a recordset over a
// keyless table on SQL Server finds the row by every value it read and refuses an update that
// would reach more than one row.
QString OdbcBackend::rowIdentityColumn() const
{
    return d->kind == DriverKind::Sqlite ? QStringLiteral("rowid") : QString();
}

std::unique_ptr<Backend> makeOdbcBackend()
{
    return std::make_unique<OdbcBackend>();
}

} // namespace ado
