#include "platform/ado/SqliteBackend.h"

#include "platform/ado/DecimalText.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/LockWait.h"
#include "platform/ado/SqlServerTypes.h"
#include "platform/ado/SqlText.h"
#include "platform/ado/SqlTranslator.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/SqliteJournalVfs.h"
#include "platform/ado/SqliteTriggerStandIn.h"
#include "platform/ado/SqliteWriteTurns.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace ado {

namespace {

using DbHandle = SqliteDatabase;
using StmtHandle = SqliteStatement;

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

Error makeError(long number, const QString& sqlState, long nativeError, const QString& description)
{
    return ado::makeError(number, sqlState, nativeError, description, QStringLiteral("SQLite"));
}

Error lostConnectionError(const QString& detail = QString())
{
    QString text = QStringLiteral("Se perdió la conexión con la base de datos.");
    if (!detail.isEmpty())
        text += QLatin1Char(' ') + detail;
    // 11 is SQL Server's "general network error": callers reconnect on it.
    return makeError(kAdoFail, QStringLiteral("08S01"), 11, text);
}

Error closedError()
{
    return ado::closedError(QStringLiteral("SQLite"));
}

bool refuseClosed(ErrorList& errors)
{
    errors.add(closedError());
    return false;
}

Error timeoutError()
{
    return ado::timeoutError(QStringLiteral("SQLite"));
}

// How a column's values are read from the library, by the column's declared type.
enum class ValueKind { Natural, Text, Bool, Currency, DateTime, Blob };

ValueKind kindOf(DataType type)
{
    if (isTextType(type))
        return ValueKind::Text;
    switch (type) {
    case adBoolean:
        return ValueKind::Bool;
    case adCurrency:
        return ValueKind::Currency;
    case adDBTimeStamp:
    case adDate:
    case adDBDate:
        return ValueKind::DateTime;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return ValueKind::Blob;
    default:
        return ValueKind::Natural;
    }
}

Value naturalValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return Value();
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt, i);
        return Value(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, i)));
    }
    default:
        return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                       sqlite3_column_bytes(stmt, i)));
    }
}

Value readValue(sqlite3_stmt* stmt, int i, ValueKind kind)
{
    const int storage = sqlite3_column_type(stmt, i);
    if (storage == SQLITE_NULL)
        return Value();
    switch (kind) {
    case ValueKind::Natural:
        return naturalValue(stmt, i);
    case ValueKind::Text:
        if (storage == SQLITE_BLOB)
            return naturalValue(stmt, i);
        return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                       sqlite3_column_bytes(stmt, i)));
    case ValueKind::Bool:
        return Value(naturalValue(stmt, i).toBool());
    case ValueKind::Currency: {
        const Value v = naturalValue(stmt, i);
        if (v.isText() && !decimal::parseInvariant(v.toString().trimmed()))
            return v;
        return Value(v.toCurrency());
    }
    case ValueKind::DateTime: {
        const Value v = naturalValue(stmt, i);
        if (!v.isText())
            return v;
        const QDateTime d = parseIsoDateTime(v.toString());
        return d.isValid() ? Value(d) : v;
    }
    case ValueKind::Blob:
        if (storage == SQLITE_BLOB)
            return naturalValue(stmt, i);
        return Value(naturalValue(stmt, i).toBytes());
    }
    return naturalValue(stmt, i);
}

// The texts bound for one run of a statement, written as UTF-8 into one kept buffer that the
// statement reads in place (SQLITE_STATIC): no allocation and no copy per value. Plain ASCII
// texts go there (nearly all: codes, prices, dates); any other, or beyond the buffer's limit, is
// bound as a copy. What is bound in place stays valid until the statement's bindings are cleared
// or it is finalized, which follows every run before the next one fills the buffer again.
class BoundTexts {
public:
    void start(const std::vector<Value>& params, std::size_t first, int count)
    {
        qsizetype needed = 0;
        const std::size_t end = std::min(params.size(), first + static_cast<std::size_t>(std::max(count, 0)));
        for (std::size_t i = first; i < end; ++i) {
            const Value::Storage& s = params[i].storage();
            if (const auto* t = std::get_if<QString>(&s))
                needed += t->size() + 1;
            else if (std::holds_alternative<QDateTime>(s))
                needed += 24;
        }
        m_used = 0;
        m_room = needed <= kLimit ? needed : 0;
        if (m_buffer.size() < m_room)
            m_buffer.resize(m_room);
    }

    // Where `text` was written, with a NUL after it, or null when it goes as a copy (a NUL
    // inside goes as a copy too).
    const char* put(QStringView text)
    {
        const qsizetype n = text.size();
        if (n == 0)
            return "";
        if (n + 1 > m_room - m_used)
            return nullptr;
        char* out = m_buffer.data() + m_used;
        const char16_t* in = text.utf16();
        // Four UTF-16 units at a time: none beyond ASCII and none NUL, then their low bytes.
        qsizetype i = 0;
        for (; std::endian::native == std::endian::little && i + 4 <= n; i += 4) {
            std::uint64_t units = 0;
            std::memcpy(&units, in + i, sizeof units);
            constexpr std::uint64_t kOnes = 0x0001000100010001ull;
            if ((units & 0xff80ff80ff80ff80ull) != 0 || ((units - kOnes) & ~units & (kOnes << 15)) != 0)
                return nullptr;
            const auto bytes =
                static_cast<std::uint32_t>((units & 0xffu) | ((units >> 8) & 0xff00u) |
                                           ((units >> 16) & 0xff0000u) | ((units >> 24) & 0xff000000u));
            std::memcpy(out + i, &bytes, sizeof bytes);
        }
        for (; i < n; ++i) {
            if (in[i] >= 0x80 || in[i] == 0)
                return nullptr;
            out[i] = static_cast<char>(in[i]);
        }
        out[n] = '\0';
        m_used += n + 1;
        return out;
    }

private:
    static constexpr qsizetype kLimit = 64 * 1024;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    qsizetype m_room = 0;
};

void bindText(sqlite3_stmt* stmt, int index, const QString& text, BoundTexts& texts)
{
    if (const char* inPlace = texts.put(text)) {
        // Bound as NUL-terminated (length -1): the library then knows it is, and a function
        // that reads the text (length() and rtrim() in the length checks and fix-up triggers)
        // takes it in place instead of copying it to add the NUL.
        sqlite3_bind_text(stmt, index, inPlace, -1, SQLITE_STATIC);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void bindValue(sqlite3_stmt* stmt, int index, const Value& v, BoundTexts& texts)
{
    const Value::Storage& s = v.storage();
    if (std::holds_alternative<Null>(s)) {
        sqlite3_bind_null(stmt, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&s)) {
        sqlite3_bind_int64(stmt, index, *i);
    } else if (const auto* d = std::get_if<double>(&s)) {
        sqlite3_bind_double(stmt, index, *d);
    } else if (const auto* c = std::get_if<CurrencyRaw>(&s)) {
        if (c->raw % 10000 == 0)
            sqlite3_bind_int64(stmt, index, c->raw / 10000);
        else
            sqlite3_bind_double(stmt, index, static_cast<double>(c->raw) / 10000.0);
    } else if (const auto* t = std::get_if<QString>(&s)) {
        bindText(stmt, index, *t, texts);
    } else if (const auto* dt = std::get_if<QDateTime>(&s)) {
        const QString text = canonicalDateTimeText(*dt);
        if (text.isEmpty())
            sqlite3_bind_null(stmt, index);
        else
            bindText(stmt, index, text, texts);
    } else if (const auto* b = std::get_if<bool>(&s)) {
        sqlite3_bind_int(stmt, index, *b ? 1 : 0);
    } else if (const auto* bytes = std::get_if<QByteArray>(&s)) {
        sqlite3_bind_blob(stmt, index, bytes->constData(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
    }
}

bool changesRows(sqlite3_stmt* stmt)
{
    if (sqlite3_stmt_readonly(stmt))
        return false;
    const QString keyword = sqlFirstKeyword(fromUtf8(sqlite3_sql(stmt)));
    return keyword == QLatin1String("INSERT") || keyword == QLatin1String("UPDATE") ||
           keyword == QLatin1String("DELETE") || keyword == QLatin1String("REPLACE") ||
           keyword == QLatin1String("WITH");
}

// Types an expression column by the values it returned.
void typeByValues(ColumnInfo& column, std::vector<std::vector<Value>>& rows, int index)
{
    static const QRegularExpression dateText(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?$"));
    bool anyText = false, allDates = true, anyDouble = false, anyInteger = false, anyBlob = false;
    bool fitsInt32 = true, anyBool = false, anyCurrency = false;
    long longest = 0;
    for (const auto& row : rows) {
        const Value& v = row[static_cast<std::size_t>(index)];
        const Value::Storage& s = v.storage();
        if (v.isNull())
            continue;
        if (const auto* t = std::get_if<QString>(&s)) {
            anyText = true;
            longest = std::max<long>(longest, static_cast<long>(t->size()));
            if (!dateText.match(*t).hasMatch())
                allDates = false;
        } else if (const auto* i = std::get_if<std::int64_t>(&s)) {
            anyInteger = true;
            if (*i > INT_MAX || *i < INT_MIN)
                fitsInt32 = false;
        } else if (std::holds_alternative<double>(s)) {
            anyDouble = true;
        } else if (const auto* b = std::get_if<QByteArray>(&s)) {
            anyBlob = true;
            longest = std::max<long>(longest, static_cast<long>(b->size()));
        } else if (std::holds_alternative<bool>(s)) {
            anyBool = true;
        } else if (std::holds_alternative<CurrencyRaw>(s)) {
            anyCurrency = true;
        }
    }
    if (anyText && allDates && !anyInteger && !anyDouble && !anyBlob) {
        column.type = adDBTimeStamp;
        column.definedSize = 16;
        for (auto& row : rows) {
            Value& v = row[static_cast<std::size_t>(index)];
            if (v.isText())
                v = Value(parseIsoDateTime(v.toString()));
        }
    } else if (anyText) {
        column.type = adVarChar;
        column.definedSize = std::max<long>(1, longest);
    } else if (anyBlob) {
        column.type = adVarBinary;
        column.definedSize = std::max<long>(1, longest);
    } else if (anyCurrency) {
        column.type = adCurrency;
        column.definedSize = 8;
    } else if (anyDouble) {
        column.type = adDouble;
        column.definedSize = 8;
    } else if (anyBool && !anyInteger) {
        column.type = adBoolean;
        column.definedSize = 2;
    } else if (!fitsInt32) {
        column.type = adBigInt;
        column.definedSize = 8;
    } else {
        column.type = adInteger;
        column.definedSize = 4;
    }
}

// Preparing and finalizing a statement over tables with triggers allocates and frees some hundred
// kilobytes; glibc by default gives freed memory at the heap's top back to the system at once and
// asks for it again with the next statement (a brk call, page faults and a TLB flush every time).
// The process keeps up to a few megabytes of freed memory instead. Set once, for the process.
void keepFreedMemory()
{
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
        return true;
    }();
    (void)done;
#endif
}

// The library counts every allocation under a global lock for sqlite3_memory_used() and the
// soft heap limit, neither of which the program reads or sets. Turned off before the library
// starts (the first open, of any database, starts it), so it is set while the program loads.
const bool kMemoryStatisticsOff = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}();

} // namespace

ColumnInfo columnInfoFromDeclaredType(const QString& declaredType)
{
    ColumnInfo c;
    QString t = declaredType.trimmed().toLower();
    t.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    if (t.isEmpty()) {
        c.type = adEmpty;
        return c;
    }
    QStringList args;
    const int open = static_cast<int>(t.indexOf(QLatin1Char('(')));
    QString base = open >= 0 ? t.left(open) : t;
    if (open >= 0) {
        const int close = static_cast<int>(t.indexOf(QLatin1Char(')'), open));
        args = t.mid(open + 1, close < 0 ? -1 : close - open - 1).split(QLatin1Char(','));
        for (QString& a : args)
            a = a.trimmed();
    }
    base = base.simplified();
    const bool isMax = !args.isEmpty() && args[0] == QLatin1String("max");
    auto arg = [&](int i, long fallback) -> long {
        if (i >= args.size())
            return fallback;
        bool ok = false;
        const long v = args[i].toLong(&ok);
        return ok ? v : fallback;
    };
    auto set = [&](DataType type, long size, int precision = 0, int scale = 0) {
        c.type = type;
        c.definedSize = size;
        c.precision = precision;
        c.numericScale = scale;
    };
    // The SQL Server types, from the table both backends share; SQLite's own names below.
    if (const SqlServerType* known = findSqlServerType(base)) {
        const bool sized = known->family == TypeFamily::Text || known->family == TypeFamily::FixedText ||
                           known->family == TypeFamily::Binary;
        if (isMax) {
            known->adoType == adVarWChar    ? set(adLongVarWChar, 1073741823)
            : known->adoType == adVarBinary ? set(adLongVarBinary, 2147483647)
                                            : set(adLongVarChar, 2147483647);
        } else if (known->family == TypeFamily::Decimal) {
            set(known->adoType, known->definedSize, static_cast<int>(arg(0, known->precision)),
                static_cast<int>(arg(1, known->scale)));
        } else {
            set(known->adoType, sized ? arg(0, known->definedSize) : known->definedSize, known->precision,
                known->scale);
        }
    } else if (base == QLatin1String("character varying")) {
        isMax ? set(adLongVarChar, 2147483647) : set(adVarChar, arg(0, 8000));
    } else if (base == QLatin1String("national varchar") ||
               base == QLatin1String("national character varying")) {
        isMax ? set(adLongVarWChar, 1073741823) : set(adVarWChar, arg(0, 4000));
    } else if (base == QLatin1String("character")) {
        set(adChar, arg(0, 1));
    } else if (base == QLatin1String("national character")) {
        set(adWChar, arg(0, 1));
    } else if (base == QLatin1String("clob") || base == QLatin1String("longtext") ||
               base == QLatin1String("mediumtext")) {
        set(adLongVarChar, 2147483647);
    } else if (base == QLatin1String("mediumint")) {
        set(adInteger, 4, 10);
    } else if (base == QLatin1String("int8") || base == QLatin1String("unsigned big int")) {
        set(adBigInt, 8, 19);
    } else if (base == QLatin1String("boolean") || base == QLatin1String("bool")) {
        set(adBoolean, 2);
    } else if (base == QLatin1String("double") || base == QLatin1String("double precision")) {
        set(adDouble, 8, 15);
    } else if (base == QLatin1String("timestamp")) {
        set(adDBTimeStamp, 16, 23, 3);
    } else if (base == QLatin1String("blob")) {
        set(adLongVarBinary, 2147483647);
    } else if (base.contains(QLatin1String("int"))) {
        // SQLite's own affinity rules for other names.
        set(adInteger, 4, 10);
    } else if (base.contains(QLatin1String("char")) || base.contains(QLatin1String("clob")) ||
               base.contains(QLatin1String("text"))) {
        set(adVarChar, 8000);
    } else if (base.contains(QLatin1String("real")) || base.contains(QLatin1String("floa")) ||
               base.contains(QLatin1String("doub"))) {
        set(adDouble, 8, 15);
    } else {
        set(adNumeric, 19, 18, 0);
    }
    return c;
}

Error errorFromSqlite(int extendedCode, const QString& message, bool duringOpen)
{
    const int primary = extendedCode & 0xff;
    if (duringOpen) {
        return makeError(kAdoFail, QStringLiteral("08001"), 0,
                         QStringLiteral("No se puede abrir la base de datos: %1").arg(message));
    }
    switch (primary) {
    case SQLITE_CONSTRAINT:
        switch (extendedCode) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return makeError(
                kAdoIntegrity, QStringLiteral("23000"), 2627,
                QStringLiteral(
                    "Violation of PRIMARY KEY or UNIQUE constraint. Cannot insert duplicate key (%1).")
                    .arg(message));
        case SQLITE_CONSTRAINT_NOTNULL:
            return makeError(kAdoIntegrity, QStringLiteral("23000"), 515,
                             QStringLiteral("Cannot insert the value NULL into column (%1).").arg(message));
        case SQLITE_CONSTRAINT_CHECK:
            if (message.contains(QLatin1String(kDateCheckPrefix), Qt::CaseInsensitive))
                return makeError(kAdoConversion, QStringLiteral("22007"), 241,
                                 QString::fromLatin1(kDateConversionFailed));
            if (message.contains(QLatin1String(kLengthCheckPrefix), Qt::CaseInsensitive)) {
                return makeError(kAdoTruncation, QStringLiteral("22001"), 8152,
                                 QStringLiteral("String or binary data would be truncated."));
            }
            [[fallthrough]];
        default:
            return makeError(kAdoIntegrity, QStringLiteral("23000"), 547,
                             QStringLiteral("The statement conflicted with a constraint (%1).").arg(message));
        }
    case SQLITE_ERROR: {
        // The server's own errors the registered functions raise, by the text they start with.
        struct ServerError {
            const char* prefix;
            long number;
            const char* sqlState;
            long native;
        };
        static constexpr ServerError kServerErrors[] = {
            {kArithmeticOverflowInt, kAdoFail, "22003", 8115},
            {kDateTimeNumberOverflow, kAdoFail, "22003", 8115},
            {kDateOutOfRange, kAdoConversion, "22007", 242},
            {kDateTimeOverflow, kAdoFail, "22008", 517},
            {kDateConversionFailed, kAdoConversion, "22007", 241},
            {kNumberConversionFailedPrefix, kAdoConversion, "22018", 245},
            {kNumberOverflowPrefix, kAdoFail, "22003", 248},
            {kNumericConversionFailedPrefix, kAdoConversion, "22018", 8114},
            {kMoneyConversionFailed, kAdoConversion, "22018", 235},
        };
        for (const ServerError& e : kServerErrors) {
            if (message.startsWith(QLatin1String(e.prefix)))
                return makeError(e.number, QString::fromLatin1(e.sqlState), e.native, message);
        }
        if (message.startsWith(QLatin1String("no such table")))
            return makeError(kAdoUnknownObject, QStringLiteral("42S02"), 208,
                             QStringLiteral("Invalid object name (%1).").arg(message));
        if (message.startsWith(QLatin1String("no such column")))
            return makeError(kAdoSyntax, QStringLiteral("42S22"), 207,
                             QStringLiteral("Invalid column name (%1).").arg(message));
        if (message.startsWith(QLatin1String("no such function")))
            return makeError(kAdoSyntax, QStringLiteral("42000"), 195, message);
        if (message.contains(QLatin1String("already exists")))
            return makeError(kAdoSyntax, QStringLiteral("42S01"), 2714, message);
        if (message.contains(QLatin1String("syntax error")) ||
            message.contains(QLatin1String("incomplete input")) ||
            message.contains(QLatin1String("unrecognized token")))
            return makeError(kAdoSyntax, QStringLiteral("42000"), 102,
                             QStringLiteral("Incorrect syntax (%1).").arg(message));
        return makeError(kAdoSyntax, QStringLiteral("42000"), 0, message);
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Said in Spanish alone, and as it is: the statement waited its whole time-out for another
        // connection's lock and was not done (the library's "database is locked" says no more).
        return makeError(kAdoTimeout, QStringLiteral("HYT00"), 1205,
                         QStringLiteral("La base de datos siguió bloqueada por otra conexión hasta agotar el "
                                        "tiempo de espera: la operación no se hizo."));
    case SQLITE_INTERRUPT:
        return timeoutError();
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_MISUSE:
        return lostConnectionError(message);
    case SQLITE_READONLY:
        return makeError(kAdoFail, QStringLiteral("HY000"), 3906,
                         QStringLiteral("La base de datos es de solo lectura (%1).").arg(message));
    case SQLITE_MISMATCH:
        return makeError(kAdoConversion, QStringLiteral("22018"), 245, message);
    case SQLITE_FULL:
        return makeError(kAdoFail, QStringLiteral("HY000"), 1105, message);
    default:
        return makeError(kAdoFail, QStringLiteral("HY000"), 0, message);
    }
}

// The shape of a prepared statement's result: its columns as the recordset reports them, and how
// each column's values are read.
struct ResultShape {
    bool known = false;
    int reprepares = 0; // the library's re-prepare count the shape was read at
    SharedColumns columns;
    std::vector<ValueKind> kinds;
    std::vector<bool> byValues;
};

// A statement kept prepared for the next time its text comes: a text that holds one statement and
// changes no schema. Bindings are cleared and the statement reset after every use, so a kept one
// holds no lock and no transaction open.
// What the library named while preparing a statement: the tables it reads or writes and the
// columns it sets (for a stand-in for the connection's triggers).
struct StatementFacts {
    std::vector<QByteArray> tables;
    std::vector<SetColumn> sets;
    bool settles = false;  // a commit, a savepoint's beginning, release or rollback
    bool rollback = false; // the whole transaction undone
    bool begins = false;   // a transaction's beginning
};

struct CachedStatement {
    QString sql;
    SqliteStatement stmt;
    bool changesRows = false;
    StatementFacts facts;
    bool inUse = false;
    std::uint64_t lastUse = 0;
    ResultShape shape;
};

struct SqliteBackend::Impl {
    DbHandle db;
    bool hasDeadline = false;
    bool timedOut = false;
    long countedRows = 0; // the calls of corvina_counted_row in the batch running
    std::chrono::steady_clock::time_point deadline;

    // Statements prepared once and run again; a few dozen cover a run's repeated statements.
    static constexpr int kMaxCachedStatements = 64;
    QHash<QString, std::shared_ptr<CachedStatement>> statements;
    std::uint64_t useClock = 0;

    // What the database declares for one column (sqlite3_table_column_metadata), by UTF-8
    // "database\x1ftable\x1fcolumn" ("*" for "any database", as the translator asks).
    struct ColumnMeta {
        bool found = false;
        bool hasDeclared = false;
        QString declared;
        QString collation;
        bool notNull = false;
        bool primaryKey = false;
        bool autoIncrement = false;
        int keyColumns = -1; // the table's key columns; -1 until asked
        bool text = false;   // of a text type (when hasDeclared)
    };
    QHash<QByteArray, ColumnMeta> columnMeta;
    QByteArray metaKey;
    // The same for the translator's questions, by "table\x1fcolumn" as it asks them.
    QHash<QString, ColumnMeta> translatorMeta;
    QString translatorKey;
    // Declared type text -> ADO type and size: depends on the text alone, never on the schema.
    QHash<QString, ColumnInfo> declaredTypes;

    // The schema as this connection knows it: a number that changes with every change of the
    // schema this connection makes (DDL, ATTACH, a rollback) or that the library notices
    // (another connection's DDL: the library then prepares a statement anew, or fails a prepare
    // on its old copy of the schema and reads the schema again). Everything cached from the
    // schema (column facts, prepared statements, the connection's translations) is valid for one
    // generation only. The library's own copy of the schema changes at those same moments, so a
    // cached fact is never older than the one a fresh look-up would give. (Reading the schema
    // cookie before every statement would notice another connection's DDL sooner, but costs a
    // read transaction with its locks per statement.)
    std::uint64_t generation = 0;
    bool schemaChanging = false; // the authorizer saw the statement being prepared change the schema
    StatementFacts preparing;    // ... and what it reads, writes and sets
    // What does the triggers' work while the library runs none on this connection (nullptr: the
    // triggers run).
    std::shared_ptr<SqliteTriggerStandIn> standIn;
    bool definitionsOnly = true; // ... and only by creating, dropping or altering tables and the like

    // The wait for another connection's lock (LockWait.h): how long a statement may wait (none: no
    // limit), when the present wait began, and whether an observer saw it or gave it up.
    std::optional<std::chrono::milliseconds> busyLimit;
    std::chrono::steady_clock::time_point busySince;
    SqliteWriteTurns turns;
    bool waitObserved = false;
    bool waitGivenUp = false;
    bool inObserver = false;
    bool checkpointing = false; // copying the log back (onWalCommit): a lock held elsewhere ends the wait
    // The errors list of the operation under way (nullptr when it has none).
    ErrorList* operationErrors = nullptr;

    void setBusyLimit(int seconds)
    {
        if (seconds > 0)
            busyLimit = std::chrono::milliseconds(static_cast<std::int64_t>(seconds) * 1000);
        else
            busyLimit.reset();
    }

    // Asks the observer whether to wait on. Whatever it lets run on this connection meanwhile is
    // refused (Connection refuses a connection that waits); those refusals are for whoever asked,
    // so the waiting statement's errors list is as it was before.
    bool askObserver(LockWaitObserver& observer, std::chrono::milliseconds waited)
    {
        const std::optional<ErrorList> before =
            operationErrors ? std::optional<ErrorList>(*operationErrors) : std::nullopt;
        inObserver = true;
        const bool goOn = observer.waiting(waited);
        inObserver = false;
        if (before &&
            (operationErrors->mark() != before->mark() || operationErrors->count() != before->count()))
            operationErrors->restore(*before);
        return goOn;
    }

    // Called by the library while the database is locked by another connection; 0 ends the wait
    // (the statement then fails busy). With no observer it sleeps as the library's own time-out
    // does; with one it asks it every few milliseconds.
    static int onBusy(void* self, int count)
    {
        auto* d = static_cast<Impl*>(self);
        if (d->checkpointing)
            return 0;
        const auto now = std::chrono::steady_clock::now();
        if (count == 0)
            d->busySince = now;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - d->busySince);
        LockWaitObserver* observer = d->inObserver ? nullptr : lockWaitObserver();
        // A wait shown to the operator, who can give it up, lasts while the lock is held
        // (WaitWhileShown); its time is no part of the statement's own time to run.
        const bool shown = observer && waitsWhileShown() && observer->showsWaits();
        std::optional<std::chrono::milliseconds> limit = shown ? std::nullopt : d->busyLimit;
        struct DeadlineAfterWait {
            Impl* d;
            bool shown;
            std::chrono::steady_clock::time_point since;
            ~DeadlineAfterWait()
            {
                if (shown && d->hasDeadline)
                    d->deadline += std::chrono::steady_clock::now() - since;
            }
        } deadlineAfterWait{d, shown, now};
        // The thread's bound (an unattended run) is for one lock held too long: it caps this wait,
        // and only a wait that reaches it spends it. Waits that end with the lock taken, however
        // many, cost nothing.
        const std::optional<std::chrono::milliseconds> bound = lockWaitAllowanceLeft();
        if (bound)
            limit = std::min(limit.value_or(std::chrono::milliseconds::max()), *bound);
        if (limit && waited >= *limit) {
            if (bound && waited >= *bound)
                spendLockWaitAllowance();
            return 0;
        }
        const std::chrono::milliseconds remaining =
            limit ? *limit - waited : std::chrono::milliseconds::max();
        std::chrono::milliseconds pause;
        if (observer) {
            d->waitObserved = true;
            if (!d->askObserver(*observer, waited)) {
                d->waitGivenUp = true;
                countLockWaitGivenUp();
                return 0;
            }
            pause = std::chrono::milliseconds(10);
        } else {
            // Short pauses: the lock is free only for a moment between another program's stretches,
            // and that program lets this one go first only for a moment (SqliteWriteTurns).
            static constexpr int kPauses[] = {1, 1, 2, 2, 5};
            pause = std::chrono::milliseconds(kPauses[std::min(count, 4)]);
        }
        // Others see this connection wait while it sleeps, never after the wait (SqliteWriteTurns).
        d->turns.waiting(waited >= SqliteWriteTurns::kPatience);
        sqlite3_sleep(static_cast<int>(std::max<std::int64_t>(1, std::min(pause, remaining).count())));
        d->turns.waiting(false);
        return 1;
    }

    // After a commit, with the log's pages: from 10,000 pages (about 40 MB, instead of SQLite's
    // 1,000) the log is copied back into the database, so that a long run of short transactions
    // waits for a tenth of the copies and their disk syncs, and a page it changes again and again
    // is copied once per 10,000 pages. The copy takes the write lock and waits for no reader to be
    // left in the log, so the next writer starts the log again from its beginning: with SQLite's
    // own copy, which leaves both to chance, two programs that write by turns (each begins as
    // soon as the other commits) never let the log start again; it then grows without end and
    // every commit copies its pages, with their syncs. Any lock held elsewhere ends the attempt at
    // once (the copy then goes as far as it can without waiting), and the next commit tries again.
    // A log that grew past twice that size (another program's read transaction kept it from
    // starting again while runs wrote) is also cut back to nothing once no reader is left in it;
    // SQLite would otherwise keep the file at its largest size on disk for good.
    static int onWalCommit(void* self, sqlite3* db, const char* name, int pages)
    {
        if (pages < kPagesBeforeCopy)
            return SQLITE_OK;
        auto* d = static_cast<Impl*>(self);
        d->copyLogBack(db, name,
                       d->logOversized(db, name) ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_RESTART);
        return SQLITE_OK;
    }
    static constexpr int kPagesBeforeCopy = 10000;

    // The log's usual largest size, in bytes, for the database's pages (0: no log of its own on
    // disk, or not known): twice the pages after which a commit copies it back.
    std::int64_t logLimit = 0;

    // The copy of the log back into the database, with the write lock, waiting for no lock held
    // elsewhere.
    void copyLogBack(sqlite3* db, const char* name, int mode)
    {
        checkpointing = true;
        sqlite3_wal_checkpoint_v2(db, name, mode, nullptr, nullptr);
        checkpointing = false;
    }
    bool logOversized(sqlite3* db, const char* name) const
    {
        if (logLimit <= 0)
            return false;
        const char* file = sqlite3_db_filename(db, name);
        const char* log = file && *file ? sqlite3_filename_wal(file) : nullptr;
        return log && QFileInfo(QString::fromUtf8(log)).size() > logLimit;
    }
    // Before the connection closes: a log left oversized is cut back when no reader is in it now
    // (the last connection to close removes it anyway; this one may not be the last).
    void shrinkOversizedLog()
    {
        if (db && logLimit > 0 && sqlite3_get_autocommit(db.get()) && logOversized(db.get(), "main"))
            copyLogBack(db.get(), "main", SQLITE_CHECKPOINT_TRUNCATE);
    }

    // Before an operation: a new wait, not given up.
    void startOperation(ErrorList* errors)
    {
        waitGivenUp = false;
        operationErrors = errors;
    }
    // After it: the observer hears that its wait ended.
    void endOperation()
    {
        operationErrors = nullptr;
        if (!waitObserved)
            return;
        waitObserved = false;
        if (LockWaitObserver* observer = lockWaitObserver())
            observer->waitEnded();
    }
    struct Operation {
        Impl& d;
        Operation(Impl& impl, ErrorList* errors) : d(impl) { d.startOperation(errors); }
        ~Operation() { d.endOperation(); }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
    };

    static void onCountedRow(sqlite3_context* context, int, sqlite3_value** argv)
    {
        ++static_cast<Impl*>(sqlite3_user_data(context))->countedRows;
        sqlite3_result_value(context, argv[0]);
    }

    // Ends the transaction a statement on its own was given: committed when it went, undone when not
    // (as the statement alone would have been).
    void finishOwnTransaction(bool went, ErrorList& errors, BatchResult& result)
    {
        sqlite3* handle = db.get();
        if (sqlite3_get_autocommit(handle) != 0)
            return; // the library undid it already
        if (went && sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
            return;
        if (went) {
            errors.add(currentError(sqlite3_extended_errcode(handle)));
            ++result.failedStatements;
        }
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        if (standIn)
            standIn->forget();
    }

    // Another program changed the triggers since the stand-in read them: they run again here.
    void checkStandIn()
    {
        if (standIn->stillStandsIn(db.get()))
            return;
        standIn.reset();
        int enabled = 0;
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &enabled);
        sqlite3_preupdate_hook(db.get(), nullptr, nullptr);
        statements.clear();
        recentTaken = {};
    }

    static void onPreUpdate(void* self, sqlite3* db, int op, const char* database, const char* table,
                            sqlite3_int64 oldRowid, sqlite3_int64 newRowid)
    {
        if (const auto& standIn = static_cast<Impl*>(self)->standIn)
            standIn->rowWriting(db, op, database, table, oldRowid, newRowid);
    }

    static int onProgress(void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (d->hasDeadline && std::chrono::steady_clock::now() >= d->deadline) {
            d->timedOut = true;
            return 1;
        }
        return 0;
    }

    // Called by the library while it prepares a statement; allows everything, and notes what
    // changes the schema (or may put back an older one, as a rollback does).
    static int onAuthorize(void* self, int action, const char* arg1, const char* arg2, const char*,
                           const char*)
    {
        auto* d = static_cast<Impl*>(self);
        switch (action) {
        case SQLITE_READ:
        case SQLITE_INSERT:
        case SQLITE_DELETE:
        case SQLITE_UPDATE:
            if (arg1) {
                std::vector<QByteArray>& tables = d->preparing.tables;
                if (std::none_of(tables.begin(), tables.end(),
                                 [arg1](const QByteArray& t) { return qstricmp(t.constData(), arg1) == 0; }))
                    tables.emplace_back(arg1);
                if (action == SQLITE_UPDATE && arg2)
                    d->preparing.sets.push_back({QByteArray(arg1), QByteArray(arg2)});
            }
            break;
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_TEMP_TRIGGER:
        case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_VIEW:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_INDEX:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_TEMP_TRIGGER:
        case SQLITE_DROP_TEMP_VIEW:
        case SQLITE_DROP_TRIGGER:
        case SQLITE_DROP_VIEW:
        case SQLITE_ALTER_TABLE:
            d->schemaChanging = true;
            break;
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
        case SQLITE_CREATE_VTABLE:
        case SQLITE_DROP_VTABLE:
            d->schemaChanging = true;
            d->definitionsOnly = false;
            break;
        case SQLITE_PRAGMA:
            // A pragma that sets something (writable_schema among them); reading ones are safe.
            if (arg2) {
                d->schemaChanging = true;
                d->definitionsOnly = false;
            }
            break;
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            if (action == SQLITE_TRANSACTION && arg1 && qstricmp(arg1, "ROLLBACK") == 0)
                d->preparing.rollback = true;
            else if (action == SQLITE_TRANSACTION && arg1 && qstricmp(arg1, "BEGIN") == 0)
                d->preparing.begins = true;
            else if (action == SQLITE_SAVEPOINT || (arg1 && qstricmp(arg1, "COMMIT") == 0))
                d->preparing.settles = true;
            if (arg1 && qstricmp(arg1, "ROLLBACK") == 0) {
                d->schemaChanging = true;
                d->definitionsOnly = false;
            }
            break;
        default:
            break;
        }
        return SQLITE_OK;
    }

    // The schema cookie of each database of the connection, which the library moves on with every
    // change of that database's schema; nothing when one cannot be read.
    std::optional<std::vector<int>> schemaCookies()
    {
        std::vector<int> cookies;
        for (int i = 0; const char* name = sqlite3_db_name(db.get(), i); ++i) {
            QByteArray pragma("PRAGMA \"");
            pragma += QByteArray(name).replace('"', "\"\"");
            pragma += "\".schema_version";
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db.get(), pragma.constData(), -1, &raw, nullptr) != SQLITE_OK || !raw) {
                sqlite3_finalize(raw);
                return std::nullopt;
            }
            const StmtHandle stmt(raw);
            if (sqlite3_step(raw) != SQLITE_ROW)
                return std::nullopt;
            cookies.push_back(sqlite3_column_int(raw, 0));
        }
        return cookies;
    }

    // Forgets everything read from the schema.
    void schemaChanged()
    {
        ++generation;
        columnMeta.clear();
        translatorMeta.clear();
        statements.clear(); // one in use stays alive with its runner, and is finalized after it
        recentTaken = {};
    }

    // Hashes of the last texts run without being kept.
    std::array<std::size_t, 64> recentTexts{};
    std::size_t nextRecent = 0;

    bool seenBefore(const QString& sql)
    {
        const std::size_t hash = qHash(sql);
        if (std::find(recentTexts.begin(), recentTexts.end(), hash) != recentTexts.end())
            return true;
        recentTexts[nextRecent] = hash;
        nextRecent = (nextRecent + 1) % recentTexts.size();
        return false;
    }

    // The kept statements taken last, found by their text's storage: a statement run row after
    // row is most often the very same shared string, found without hashing its text. Only kept
    // statements are here: one dropped from the kept ones leaves this list with it.
    std::array<std::shared_ptr<CachedStatement>, 8> recentTaken{};
    std::size_t nextTaken = 0;

    std::shared_ptr<CachedStatement> takeCached(const QString& sql)
    {
        std::shared_ptr<CachedStatement> entry;
        for (const std::shared_ptr<CachedStatement>& recent : recentTaken)
            if (recent && sameTextStorage(sql, recent->sql)) {
                entry = recent;
                break;
            }
        if (!entry) {
            const auto it = statements.constFind(sql);
            if (it == statements.constEnd())
                return nullptr;
            entry = it.value();
            if (!entry->inUse && sameTextStorage(sql, entry->sql)) {
                recentTaken[nextTaken] = entry;
                nextTaken = (nextTaken + 1) % recentTaken.size();
            }
        }
        if (entry->inUse)
            return nullptr;
        entry->inUse = true;
        entry->lastUse = ++useClock;
        return entry;
    }

    void forgetKept(const std::shared_ptr<CachedStatement>& entry)
    {
        for (std::shared_ptr<CachedStatement>& recent : recentTaken)
            if (recent == entry)
                recent.reset();
    }

    void keep(const std::shared_ptr<CachedStatement>& entry)
    {
        if (statements.size() >= kMaxCachedStatements) {
            auto oldest = statements.end();
            for (auto it = statements.begin(); it != statements.end(); ++it) {
                if (!it.value()->inUse &&
                    (oldest == statements.end() || it.value()->lastUse < oldest.value()->lastUse))
                    oldest = it;
            }
            if (oldest == statements.end())
                return;
            forgetKept(oldest.value());
            statements.erase(oldest);
        }
        entry->lastUse = ++useClock;
        if (const auto it = statements.constFind(entry->sql); it != statements.constEnd())
            forgetKept(it.value());
        statements.insert(entry->sql, entry);
    }

    Error currentError(int rc) const
    {
        const int extended = db ? sqlite3_extended_errcode(db.get()) : rc;
        if (waitGivenUp && ((extended == SQLITE_OK ? rc : extended) & 0xff) == SQLITE_BUSY)
            return cancelledWaitError(QStringLiteral("SQLite"));
        return errorFromSqlite(extended == SQLITE_OK ? rc : extended,
                               fromUtf8(db ? sqlite3_errmsg(db.get()) : nullptr));
    }

    // Runs one statement with no parameters and no rows wanted.
    bool exec(const char* sql, ErrorList& errors)
    {
        if (!db) {
            errors.add(lostConnectionError());
            return false;
        }
        if (inObserver) {
            errors.add(connectionWaitingError(QStringLiteral("SQLite")));
            return false;
        }
        const Operation operation(*this, &errors);
        const bool inTransaction = sqlite3_get_autocommit(db.get()) == 0;
        // What the triggers would have written is written with the transaction.
        if (standIn && inTransaction && qstricmp(sql, "COMMIT") == 0) {
            const int owed = standIn->settle(db.get());
            if (owed != SQLITE_OK) {
                errors.add(currentError(owed));
                return false;
            }
        }
        const int rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr);
        if (standIn && rc == SQLITE_OK && !inTransaction && sqlite3_get_autocommit(db.get()) == 0)
            checkStandIn();
        // A rollback (asked for, or done by the library after a failure) may put back an older schema.
        if (qstricmp(sql, "ROLLBACK") == 0 ||
            (inTransaction && sqlite3_get_autocommit(db.get()) != 0 && rc != SQLITE_OK)) {
            schemaChanged();
            if (standIn)
                standIn->forget();
        }
        if (rc != SQLITE_OK) {
            errors.add(currentError(rc));
            return false;
        }
        return true;
    }

    const ColumnInfo& typeOf(const char* declared)
    {
        const QString text = fromUtf8(declared);
        auto it = declaredTypes.constFind(text);
        if (it == declaredTypes.constEnd()) {
            if (declaredTypes.size() > 1024)
                declaredTypes.clear();
            it = declaredTypes.insert(text, columnInfoFromDeclaredType(text));
        }
        return it.value();
    }

    ColumnMeta& metaOf(const char* database, const char* table, const char* column)
    {
        // The key is built in a kept buffer: a look-up allocates nothing, only a new entry does.
        metaKey.resize(0);
        metaKey.append(database ? database : "*").append('\x1f').append(table).append('\x1f').append(column);
        auto it = columnMeta.find(metaKey);
        if (it != columnMeta.end())
            return it.value();
        ColumnMeta m;
        const char* declared = nullptr;
        const char* collation = nullptr;
        int notNull = 0, primaryKey = 0, autoIncrement = 0;
        if (db && sqlite3_table_column_metadata(db.get(), database, table, column, &declared, &collation,
                                                &notNull, &primaryKey, &autoIncrement) == SQLITE_OK) {
            m.found = true;
            m.hasDeclared = declared != nullptr;
            m.declared = fromUtf8(declared);
            m.collation = fromUtf8(collation);
            m.notNull = notNull != 0;
            m.primaryKey = primaryKey != 0;
            m.autoIncrement = autoIncrement != 0;
            m.text = m.hasDeclared && kindOf(typeOf(declared).type) == ValueKind::Text;
        }
        return columnMeta.insert(QByteArray(metaKey.constData(), metaKey.size()), m).value();
    }

    const ColumnMeta& translatorMetaOf(const QString& table, const QString& column)
    {
        translatorKey.resize(0);
        translatorKey.append(table).append(QChar(0x1f)).append(column);
        auto it = translatorMeta.constFind(translatorKey);
        if (it == translatorMeta.constEnd()) {
            ColumnMeta m = metaOf(nullptr, table.toUtf8().constData(), column.toUtf8().constData());
            if (!m.found)
                m = viewColumnMeta(table, column);
            it = translatorMeta.insert(QString(translatorKey.constData(), translatorKey.size()), m);
        }
        return it.value();
    }

    // A view's column that is a column of a table stands for that column (its type and
    // collation), as the server reads it; an expression is unknown.
    ColumnMeta viewColumnMeta(const QString& view, const QString& column)
    {
        auto quoted = [](const QString& name) {
            return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                   QLatin1Char('"');
        };
        const QByteArray sql =
            (QStringLiteral("SELECT ") + quoted(column) + QStringLiteral(" FROM ") + quoted(view)).toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (!db || sqlite3_prepare_v2(db.get(), sql.constData(), -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return ColumnMeta();
        }
        StmtHandle stmt(raw);
        const char* table = sqlite3_column_table_name(raw, 0);
        const char* origin = sqlite3_column_origin_name(raw, 0);
        if (!table || !origin || QByteArray(table).compare(view.toUtf8(), Qt::CaseInsensitive) == 0)
            return ColumnMeta();
        return metaOf(sqlite3_column_database_name(raw, 0), table, origin);
    }

    void fillColumnMetadata(ColumnInfo& c, const char* database, const char* table, const char* column)
    {
        const ColumnMeta m = metaOf(database, table, column);
        if (!m.found)
            return;
        c.nullable = !m.notNull;
        c.isKey = m.primaryKey;
        // A single INTEGER PRIMARY KEY is the rowid: the database numbers it, as an identity.
        const bool integerKey =
            m.primaryKey && m.declared.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0;
        int keyColumns = m.keyColumns;
        if (integerKey && !m.autoIncrement && keyColumns < 0) {
            const std::uint64_t before = generation;
            keyColumns = keyColumnCount(database, table);
            if (generation == before)
                metaOf(database, table, column).keyColumns = keyColumns;
        }
        c.isIdentity = m.autoIncrement || (integerKey && keyColumns == 1);
    }

    int keyColumnCount(const char* database, const char* table)
    {
        sqlite3_stmt* raw = nullptr;
        const QByteArray sql =
            QByteArrayLiteral("SELECT count(*) FROM pragma_table_info(?1, ?2) WHERE pk > 0");
        if (sqlite3_prepare_v2(db.get(), sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
            return 0;
        StmtHandle stmt(raw);
        sqlite3_bind_text(raw, 1, table, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 2, database ? database : "main", -1, SQLITE_TRANSIENT);
        const int count = sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : 0;
        if (sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0) > 0)
            schemaChanged(); // the library found another connection's change on the way
        return count;
    }

    // The columns of a statement's result, read from the prepared statement (after its first
    // step, when the library has re-prepared it for a changed schema).
    void readShape(sqlite3_stmt* raw, ResultShape& shape)
    {
        const int columnCount = sqlite3_column_count(raw);
        std::vector<ColumnInfo> columns;
        shape.kinds.clear();
        shape.byValues.clear();
        columns.reserve(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i) {
            ColumnInfo c = typeOf(sqlite3_column_decltype(raw, i));
            shape.byValues.push_back(c.type == adEmpty);
            c.name = fromUtf8(sqlite3_column_name(raw, i));
            const char* table = sqlite3_column_table_name(raw, i);
            const char* origin = sqlite3_column_origin_name(raw, i);
            if (table && origin) {
                c.baseTable = fromUtf8(table);
                c.baseColumn = fromUtf8(origin);
                fillColumnMetadata(c, sqlite3_column_database_name(raw, i), table, origin);
            }
            shape.kinds.push_back(kindOf(c.type));
            columns.push_back(std::move(c));
        }
        // A new list: results of earlier runs keep the one they were given.
        shape.columns = std::make_shared<const std::vector<ColumnInfo>>(std::move(columns));
        shape.reprepares = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0);
        shape.known = true;
    }

    enum class StatementEnd { Next, StopBatch };

    // Runs do not nest (nothing a statement calls back runs another), so one buffer serves them.
    BoundTexts boundTexts;

    // Binds, steps and reads one prepared statement; adds its failure to `errors`.
    StatementEnd run(sqlite3_stmt* raw, ResultShape& shape, bool changes, const StatementFacts& facts,
                     const std::vector<Value>& params, std::size_t& nextParam, BatchResult& result,
                     long& changed, bool& anyChange, ErrorList& errors)
    {
        sqlite3* handle = db.get();
        if (!standIn)
            return runStatement(raw, shape, changes, params, nextParam, result, changed, anyChange, errors);
        // With a stand-in for the triggers: a statement that reads or writes where it owes finds that
        // written first; a write outside a transaction gets one of its own, so that the stand-in's
        // work is committed with it, as a trigger's would be.
        const auto owed = [this](const QByteArray& t) { return standIn->owedTo(t.constData()); };
        if ((facts.settles || std::any_of(facts.tables.begin(), facts.tables.end(), owed)) &&
            sqlite3_get_autocommit(handle) == 0) {
            const int rc = standIn->settle(handle);
            if (rc != SQLITE_OK) {
                errors.add(currentError(rc));
                ++result.failedStatements;
                return StatementEnd::Next;
            }
        }
        const bool ownTransaction = sqlite3_get_autocommit(handle) != 0 && changes;
        if (ownTransaction &&
            sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            errors.add(currentError(sqlite3_extended_errcode(handle)));
            ++result.failedStatements;
            return StatementEnd::Next;
        }
        if (ownTransaction)
            checkStandIn();
        if (!standIn) {
            const int failedBefore = result.failedStatements;
            const StatementEnd end =
                runStatement(raw, shape, changes, params, nextParam, result, changed, anyChange, errors);
            finishOwnTransaction(result.failedStatements == failedBefore, errors, result);
            return end;
        }
        standIn->statementStarting(facts.sets);
        const int failedBefore = result.failedStatements;
        const StatementEnd end =
            runStatement(raw, shape, changes, params, nextParam, result, changed, anyChange, errors);
        const bool done = result.failedStatements == failedBefore;
        int rc = standIn->statementEnded(handle, done);
        if (done && rc == SQLITE_OK && ownTransaction)
            rc = standIn->settle(handle);
        if (rc != SQLITE_OK) {
            errors.add(currentError(rc));
            ++result.failedStatements;
        }
        if (ownTransaction) {
            if (!done || rc != SQLITE_OK)
                standIn->forget();
            finishOwnTransaction(done && rc == SQLITE_OK, errors, result);
        } else if ((sqlite3_get_autocommit(handle) != 0 && !done) || (facts.rollback && done)) {
            standIn->forget(); // the transaction was undone
        } else if (facts.begins && done) {
            checkStandIn();
        }
        return end;
    }

    StatementEnd runStatement(sqlite3_stmt* raw, ResultShape& shape, bool changes,
                              const std::vector<Value>& params, std::size_t& nextParam, BatchResult& result,
                              long& changed, bool& anyChange, ErrorList& errors)
    {
        sqlite3* handle = db.get();
        const int parameterCount = sqlite3_bind_parameter_count(raw);
        boundTexts.start(params, nextParam, parameterCount);
        for (int i = 1; i <= parameterCount; ++i) {
            if (nextParam < params.size())
                bindValue(raw, i, params[nextParam], boundTexts);
            ++nextParam;
        }
        const bool inTransaction = sqlite3_get_autocommit(handle) == 0;
        const int reprepares = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0);
        int rc = sqlite3_step(raw);
        if (sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0) != reprepares) {
            // Another connection changed the schema: the library prepared the statement anew, and
            // what was read from the old schema goes.
            schemaChanged();
            shape.known = false;
        }
        const bool capture = (rc == SQLITE_ROW || rc == SQLITE_DONE) && sqlite3_column_count(raw) > 0 &&
                             !result.rows.has_value();
        ResultSet rows;
        if (capture) {
            if (!shape.known || shape.reprepares != sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0))
                readShape(raw, shape);
            rows.setColumns(shape.columns);
        }
        const std::size_t columnCount = shape.kinds.size();
        for (; rc == SQLITE_ROW; rc = sqlite3_step(raw)) {
            if (!capture)
                continue;
            std::vector<Value> row;
            row.reserve(columnCount);
            for (std::size_t i = 0; i < columnCount; ++i)
                row.push_back(readValue(raw, static_cast<int>(i), shape.kinds[i]));
            rows.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            const Error e = timedOut ? timeoutError() : currentError(rc);
            errors.add(e);
            ++result.failedStatements;
            if (inTransaction && sqlite3_get_autocommit(handle) != 0)
                schemaChanged(); // the library rolled the transaction back
            // A time-out ends the command, and a lost connection ends everything.
            if (timedOut || e.sqlState.startsWith(QLatin1String("08")))
                return StatementEnd::StopBatch;
            return StatementEnd::Next;
        }
        if (capture) {
            for (std::size_t i = 0; i < columnCount; ++i) {
                if (shape.byValues[i])
                    typeByValues(rows.editColumns()[i], rows.rows, static_cast<int>(i));
            }
            result.rows = std::move(rows);
        }
        if (changes) {
            changed += sqlite3_changes(handle);
            anyChange = true;
        }
        return StatementEnd::Next;
    }
};

namespace {

// The first column of the first row a statement gives, as text ("" when none).
QByteArray firstValueOf(sqlite3* db, const char* sql)
{
    QByteArray value;
    sqlite3_exec(
        db, sql,
        [](void* out, int columns, char** values, char**) {
            auto* first = static_cast<QByteArray*>(out);
            if (first->isNull() && columns > 0 && values[0])
                *first = values[0];
            return 0;
        },
        &value, nullptr);
    return value;
}

// The folder of a database file when this user cannot create files in it ("" otherwise, and for a
// database in memory or given as a URI).
QString readOnlyFolderOf(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")))
        return QString();
    const QString folder = QFileInfo(path).absolutePath();
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? QString() : folder;
}

} // namespace

SqliteBackend::SqliteBackend() : d(std::make_unique<Impl>()) {}
SqliteBackend::~SqliteBackend()
{
    close();
}

sqlite3* SqliteBackend::handle() const
{
    return d->db.get();
}

bool SqliteBackend::open(const ConnectionSpec& destination, int connectionTimeoutSeconds, ErrorList& errors)
{
    close();
    keepFreedMemory();
    const Impl::Operation operation(*d, &errors);
    const QByteArray path = destination.sqlitePath.toUtf8();
    // A connection is used by one thread at a time (a thread that needs the database opens its
    // own), so the library need not lock each call on it.
    const int flags =
        SQLITE_OPEN_NOMUTEX |
        (destination.sqliteReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &raw, flags, sqliteJournalVfsName());
    DbHandle db(raw);
    auto fail = [&](int code) {
        QString detail = db ? fromUtf8(sqlite3_errmsg(db.get())) : fromUtf8(sqlite3_errstr(code));
        // A file database keeps its write-ahead log and shared memory beside it: in a folder this user
        // cannot write, SQLite's own words ("attempt to write a readonly database") do not say where.
        const QString folder = readOnlyFolderOf(destination.sqlitePath);
        const int primary = code & 0xff;
        if ((primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) && !folder.isEmpty()) {
            const QString name = QFileInfo(destination.sqlitePath).fileName();
            detail = QStringLiteral("la carpeta %1 es de solo lectura para este usuario, y la base necesita "
                                    "crear en ella sus archivos %2-wal y %2-shm mientras esta abierta. De "
                                    "permiso de escritura en esa carpeta a este usuario (o a su grupo).")
                         .arg(folder, name);
        }
        errors.add(
            errorFromSqlite(code, QStringLiteral("\"%1\": %2").arg(destination.sqlitePath, detail), true));
        return false;
    };
    if (rc != SQLITE_OK)
        return fail(rc);
    sqlite3_extended_result_codes(db.get(), 1);
    d->setBusyLimit(connectionTimeoutSeconds);
    sqlite3_busy_handler(db.get(), &Impl::onBusy, d.get());
    // Reading the catalog tells a database from any other file before the connection counts as open.
    const int check = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK)
        return fail(sqlite3_extended_errcode(db.get()));
    if (!destination.sqliteReadOnly) {
        sqlite3_exec(db.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        // File databases use write-ahead logging with NORMAL syncing: a statement on its own then
        // costs microseconds instead of a disk sync (a commit stays durable against a program
        // crash; only a power loss may drop the last commits). WAL needs shared memory on the
        // same host, so a database on a network share should be opened by one machine only.
        const bool inMemory = destination.sqlitePath.isEmpty() ||
                              destination.sqlitePath == QLatin1String(":memory:") ||
                              destination.sqlitePath.startsWith(QLatin1String("file::memory:"));
        if (!inMemory) {
            const QByteArray mode = firstValueOf(db.get(), "PRAGMA journal_mode = WAL");
            // A database whose folder this user cannot write keeps its old journal and would fail at
            // its first write, in SQLite's words: the open says why now.
            if (mode.compare("wal", Qt::CaseInsensitive) != 0 &&
                !readOnlyFolderOf(destination.sqlitePath).isEmpty())
                return fail(SQLITE_READONLY);
            sqlite3_exec(db.get(), "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
            // The log is copied back into the database every 10,000 pages (onWalCommit).
            sqlite3_wal_hook(db.get(), &Impl::onWalCommit, d.get());
            // When this connection starts the log again, its next commit cuts a file that grew
            // past the usual size back to it.
            const qint64 pageSize = firstValueOf(db.get(), "PRAGMA page_size").toLongLong();
            if (mode.compare("wal", Qt::CaseInsensitive) == 0 && pageSize > 0) {
                // A frame is a page with its 24-byte header, after the log's 32-byte header.
                d->logLimit = 2LL * Impl::kPagesBeforeCopy * (pageSize + 24) + 32;
                sqlite3_exec(
                    db.get(),
                    QByteArray("PRAGMA journal_size_limit = " + QByteArray::number(d->logLimit)).constData(),
                    nullptr, nullptr, nullptr);
            }
        }
    }
    registerSqlServerFunctions(db.get());
    sqlite3_progress_handler(db.get(), 1000, &Impl::onProgress, d.get());
    sqlite3_set_authorizer(db.get(), &Impl::onAuthorize, d.get());
    // Not deterministic: the library calls it for every row, never once for the statement.
    sqlite3_create_function_v2(db.get(), kCountedRowFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, d.get(),
                               &Impl::onCountedRow, nullptr, nullptr, nullptr);
    if (!destination.sqliteReadOnly)
        if (const char* file = sqlite3_db_filename(db.get(), "main"))
            d->turns.setDatabase(QByteArray(file));
    d->db = std::move(db);
    d->schemaChanged();
    m_open = true;
    return true;
}

void SqliteBackend::close()
{
    // Every statement goes before its connection.
    d->statements.clear();
    d->shrinkOversizedLog();
    d->logLimit = 0;
    d->recentTaken = {};
    d->columnMeta.clear();
    d->standIn.reset();
    d->db.reset();
    d->turns.setDatabase(QByteArray());
    m_open = false;
}

BatchResult SqliteBackend::execute(const QString& sql, const std::vector<Value>& params,
                                   int commandTimeoutSeconds, ErrorList& errors)
{
    BatchResult result;
    if (!m_open) {
        errors.add(closedError());
        result.failedStatements = 1;
        return result;
    }
    if (!d->db) {
        errors.add(lostConnectionError());
        result.failedStatements = 1;
        return result;
    }
    if (d->inObserver) {
        errors.add(connectionWaitingError(QStringLiteral("SQLite")));
        result.failedStatements = 1;
        return result;
    }
    const Impl::Operation operation(*d, &errors);
    sqlite3* db = d->db.get();
    d->countedRows = 0;
    d->setBusyLimit(commandTimeoutSeconds);
    d->timedOut = false;
    d->hasDeadline = commandTimeoutSeconds > 0;
    d->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(commandTimeoutSeconds);
    struct DeadlineReset {
        Impl* d;
        ~DeadlineReset() { d->hasDeadline = false; }
    } deadlineReset{d.get()};

    std::size_t nextParam = 0;
    long changed = 0;
    bool anyChange = false;

    // A text run before that holds one statement runs its kept prepared statement.
    if (const std::shared_ptr<CachedStatement> cached = d->takeCached(sql)) {
        sqlite3_stmt* raw = cached->stmt.get();
        d->run(raw, cached->shape, cached->changesRows, cached->facts, params, nextParam, result, changed,
               anyChange, errors);
        sqlite3_reset(raw);
        sqlite3_clear_bindings(raw);
        cached->inUse = false;
        result.rowsAffected = anyChange ? changed : -1;
        result.countedRows = d->countedRows;
        return result;
    }

    const QByteArray utf8 = sql.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    bool first = true;

    while (p < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        d->schemaChanging = false;
        d->definitionsOnly = true;
        d->preparing = {};
        int rc = sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &raw, &tail);
        bool schemaChanging = d->schemaChanging;
        StatementFacts facts = std::move(d->preparing);
        // A definition that finds its table (or index, view, trigger) there already, as "CREATE ...
        // IF NOT EXISTS" does, leaves the schema as it was: what was read from it stays good. The
        // schema cookies tell; a rollback, an attachment or a pragma always counts as a change.
        std::optional<std::vector<int>> cookiesBefore;
        if (rc == SQLITE_OK && raw && schemaChanging && d->definitionsOnly)
            cookiesBefore = d->schemaCookies();
        const bool wholeText = first;
        first = false;
        if (rc != SQLITE_OK) {
            // A failed prepare reads the schema again when it finds its copy outdated.
            d->schemaChanged();
            const Error e = d->currentError(rc);
            errors.add(e);
            ++result.failedStatements;
            if (e.sqlState.startsWith(QLatin1String("08")))
                break;
            // On to the next statement, past this one's ";".
            const qsizetype length = end - p;
            p += std::min(sqlStatementEnd(QByteArrayView(p, length)) + 1, length);
            continue;
        }
        if (!raw) {
            // Blanks or comments only; the library stops at a NUL character, and so does the text.
            if (tail <= p)
                break;
            p = tail;
            continue;
        }
        p = tail;
        StmtHandle stmt(raw);
        const bool changes = changesRows(raw);

        // The one statement of a text, when it changes no schema, is kept for the next time: one
        // with parameters at once, one without when its text comes a second time (a text with its
        // values written in rarely does).
        Impl::StatementEnd next;
        if (wholeText && !schemaChanging && isBlankSql(QByteArrayView(p, end - p)) &&
            (sqlite3_bind_parameter_count(raw) > 0 || d->seenBefore(sql))) {
            auto entry = std::make_shared<CachedStatement>();
            entry->sql = ownedText(sql);
            entry->stmt = std::move(stmt);
            entry->changesRows = changes;
            entry->facts = std::move(facts);
            entry->inUse = true;
            d->keep(entry);
            next = d->run(raw, entry->shape, changes, entry->facts, params, nextParam, result, changed,
                          anyChange, errors);
            sqlite3_reset(raw);
            sqlite3_clear_bindings(raw);
            entry->inUse = false;
        } else {
            ResultShape shape;
            next = d->run(raw, shape, changes, facts, params, nextParam, result, changed, anyChange, errors);
        }
        if (schemaChanging && cookiesBefore && d->schemaCookies() == cookiesBefore)
            schemaChanging = false;
        if (schemaChanging)
            d->schemaChanged();
        if (next == Impl::StatementEnd::StopBatch)
            break;
    }
    result.rowsAffected = anyChange ? changed : -1;
    result.countedRows = d->countedRows;
    return result;
}

std::vector<TableInfo> SqliteBackend::tables(ErrorList& errors)
{
    std::vector<TableInfo> out;
    const BatchResult r = execute(
        QStringLiteral(
            "SELECT name, type, 'main' FROM main.sqlite_master WHERE type IN ('table','view') "
            "UNION ALL SELECT name, type, 'temp' FROM temp.sqlite_master WHERE type IN ('table','view') "
            "ORDER BY 1"),
        {}, 0, errors);
    if (!r.rows)
        return out;
    for (const auto& row : r.rows->rows) {
        TableInfo t;
        t.name = row[0].toString();
        t.type = t.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                     ? QStringLiteral("SYSTEM TABLE")
                     : row[1].toString().toUpper();
        t.schema = row[2].toString();
        out.push_back(t);
    }
    return out;
}

std::vector<ColumnInfo> SqliteBackend::columns(const QString& table, ErrorList& errors)
{
    std::vector<ColumnInfo> out;
    const BatchResult r = execute(
        QStringLiteral(
            "SELECT name, type, \"notnull\", pk, (SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0) "
            "FROM pragma_table_info(?) ORDER BY cid"),
        {Value(table), Value(table)}, 0, errors);
    if (!r.rows)
        return out;
    for (const auto& row : r.rows->rows) {
        ColumnInfo c = columnInfoFromDeclaredType(row[1].toString());
        if (c.type == adEmpty)
            c.type = adVariant;
        c.name = row[0].toString();
        c.nullable = row[2].toInt64() == 0;
        c.isKey = row[3].toInt64() > 0;
        // A single INTEGER PRIMARY KEY is the rowid: the database numbers it, as an identity.
        c.isIdentity =
            c.isKey && row[4].toInt64() == 1 &&
            row[1].toString().trimmed().compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0;
        c.baseTable = table;
        c.baseColumn = c.name;
        out.push_back(c);
    }
    return out;
}

std::vector<QString> SqliteBackend::primaryKey(const QString& table, ErrorList& errors)
{
    std::vector<QString> out;
    const BatchResult r =
        execute(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
                {Value(table)}, 0, errors);
    if (r.rows) {
        for (const auto& row : r.rows->rows)
            out.push_back(row[0].toString());
    }
    return out;
}

std::optional<std::int64_t> SqliteBackend::lastInsertId()
{
    if (!d->db)
        return std::nullopt;
    const sqlite3_int64 id = sqlite3_last_insert_rowid(d->db.get());
    if (id == 0)
        return std::nullopt;
    return static_cast<std::int64_t>(id);
}

bool SqliteBackend::beginTransaction(ErrorList& errors)
{
    // The program opens transactions to write. Taking the write lock at once makes a busy
    // database wait here, under the busy time-out, instead of failing a later statement of the
    // transaction that finds the database changed since its first read. Another program waiting
    // for the lock gets it first: a run that begins its stretches one after another would keep it.
    if (!m_open)
        return refuseClosed(errors);
    d->turns.letWaitersGoFirst();
    return d->exec("BEGIN IMMEDIATE", errors);
}

bool SqliteBackend::setTriggerStandIn(std::shared_ptr<SqliteTriggerStandIn> standIn, ErrorList& errors)
{
    if (!m_open || !d->db)
        return refuseClosed(errors);
    sqlite3* db = d->db.get();
    if (standIn && !sqlite3_compileoption_used("ENABLE_PREUPDATE_HOOK"))
        return false;
    // Leaving: what the stand-in owes is written with the transaction under way.
    if (!standIn && d->standIn && sqlite3_get_autocommit(db) == 0) {
        const int rc = d->standIn->settle(db);
        if (rc != SQLITE_OK) {
            errors.add(d->currentError(rc));
            return false;
        }
    }
    d->standIn = std::move(standIn);
    // The kept statements were told their tables with the triggers' statements inside them.
    d->statements.clear();
    d->recentTaken = {};
    int enabled = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, d->standIn ? 0 : 1, &enabled);
    sqlite3_preupdate_hook(db, d->standIn ? &Impl::onPreUpdate : nullptr, d.get());
    return enabled == (d->standIn ? 0 : 1);
}

std::optional<bool> SqliteBackend::transactionActive() const
{
    sqlite3* h = handle();
    if (!h)
        return std::nullopt;
    return sqlite3_get_autocommit(h) == 0;
}

bool SqliteBackend::commit(ErrorList& errors)
{
    return m_open ? d->exec("COMMIT", errors) : refuseClosed(errors);
}

bool SqliteBackend::rollback(ErrorList& errors)
{
    return m_open ? d->exec("ROLLBACK", errors) : refuseClosed(errors);
}

std::optional<bool> SqliteBackend::isTextColumn(const QString& table, const QString& column)
{
    if (!d->db || d->inObserver)
        return std::nullopt;
    const Impl::ColumnMeta& m = d->translatorMetaOf(table, column);
    if (!m.found || !m.hasDeclared)
        return std::nullopt;
    return m.text;
}

bool SqliteBackend::columnDeclaration(const QString& table, const QString& column, QString* declaredType,
                                      QString* collation)
{
    if (!d->db || d->inObserver)
        return false;
    const Impl::ColumnMeta& m = d->translatorMetaOf(table, column);
    if (!m.found)
        return false;
    *declaredType = m.declared;
    *collation = m.collation;
    return true;
}

std::optional<std::uint64_t> SqliteBackend::schemaGeneration()
{
    if (!m_open)
        return std::nullopt;
    return d->generation;
}

bool SqliteBackend::waitingForLock() const
{
    return d->inObserver;
}

std::unique_ptr<Backend> makeSqliteBackend()
{
    return std::make_unique<SqliteBackend>();
}

} // namespace ado
