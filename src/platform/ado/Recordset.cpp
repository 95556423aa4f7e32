/*
 * Holds a query's whole result in memory, steps a cursor over it, and writes edits back to the one
 * table its columns come from. Assignments go to an edit buffer; update() turns that buffer into
 * one INSERT or UPDATE and copies it into the rows only after the database has accepted it. Moving
 * the cursor or starting a new row saves a pending edit first, and does nothing more if that
 * fails. UPDATE and DELETE find their row by the values as they were read, so the stored rows must
 * stay untouched while an edit is pending. Failures with a connection are reported on its errors
 * list.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/Connection.h"
#include "platform/ado/DecimalText.h"
#include "platform/ado/ErrorNumbers.h"

#include <QStringList>
#include <cstdint>
#include <stdexcept>

namespace ado {

namespace {

constexpr long kNoCurrentRow = 3021;        // ADO: either BOF or EOF is True, or the row was deleted
constexpr long kNotUpdatable = 3251;        // ADO: the recordset does not support updating
constexpr long kRowNotFound = -2147217864;  // &H80040E38: row cannot be located for updating
constexpr long kTypeMismatch = -2147217887; // &H80040E21: multiple-step operation generated errors

// Adds one of the recordset's own errors to the connection's list; false, for the caller to return.
bool report(Connection* connection, long number, const QString& text)
{
    // Without a connection there is no list to write to: the text is dropped, but the caller still
    // gets false.
    if (connection)
        connection->errors().add(layerError(number, QString(), text));
    return false;
}

// One operation of the errors list (see Error.h), when the recordset has a connection.
class RecordsetOperation {
public:
    explicit RecordsetOperation(Connection* connection)
    {
        if (connection)
            m_operation.emplace(connection->errors());
    }

private:
    // Optional because ErrorList::Operation needs a list: with no connection it stays empty and
    // the guard does nothing. When filled, it lasts until the public method that declared it
    // returns.
    std::optional<ErrorList::Operation> m_operation;
};

bool isLongType(DataType t)
{
    return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary;
}

// Doubling "]" keeps a bracket inside a name from ending the quoted part early: a]b becomes
// [a]]b].
QString quoteName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1String("]"), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

// Leaves `out` as it was when the text is no number. Parsing is culture-invariant, so the result
// does not depend on the user's regional settings.
bool parseNumber(const QString& text, double& out)
{
    const std::optional<decimal::Decimal> d = decimal::parseInvariant(text.trimmed());
    if (!d)
        return false;
    out = decimal::toDouble(*d);
    return true;
}

// Converts a value assigned to a field to the field's type, as ADO does on assignment.
std::optional<Value> coerce(const Value& v, const ColumnInfo& column)
{
    if (v.isNull())
        return Value();
    const DataType t = column.type;
    if (isTextType(t))
        return v.isText() ? v : Value(v.toString());
    switch (t) {
    // Text is tried as a number first, then as an English or Spanish word, ignoring case and outer
    // blanks: "-1" and " Verdadero " give true, "0.0" and "falso" give false, and "yes" is
    // refused.
    case adBoolean: {
        if (!v.isText())
            return Value(v.toBool());
        const QString s = v.toString().trimmed().toLower();
        double number = 0;
        if (parseNumber(s, number))
            return Value(number != 0.0);
        if (s == QLatin1String("true") || s == QLatin1String("verdadero"))
            return Value(true);
        if (s == QLatin1String("false") || s == QLatin1String("falso"))
            return Value(false);
        return std::nullopt;
    }
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt: {
        // `number` is only a test that the text is numeric; the stored value comes from toInt64 on
        // the original value.
        double number = 0;
        if (v.isText() && !parseNumber(v.toString(), number))
            return std::nullopt;
        // Dates and byte arrays are refused here instead of being turned into some integer.
        if (std::holds_alternative<QDateTime>(v.storage()) || std::holds_alternative<QByteArray>(v.storage()))
            return std::nullopt;
        return Value(v.toInt64());
    }
    case adSingle:
    case adDouble:
    case adNumeric:
    case adDecimal: {
        double number = 0;
        if (v.isText() && !parseNumber(v.toString(), number))
            return std::nullopt;
        // A 64-bit integer is kept as it is, because a double holds whole numbers exactly only up
        // to 2^53: 9007199254740993 would come back as 9007199254740992.
        if (std::holds_alternative<std::int64_t>(v.storage()))
            return v;
        return Value(v.toDouble());
    }
    case adCurrency: {
        double number = 0;
        if (v.isText() && !parseNumber(v.toString(), number))
            return std::nullopt;
        return Value(v.toCurrency());
    }
    case adDate:
    case adDBDate:
    case adDBTimeStamp: {
        const QDateTime d = v.toDateTime();
        if (!d.isValid())
            return std::nullopt;
        return Value(d);
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return Value(v.toBytes());
    default:
        return v;
    }
}

// A hash of `name` with ASCII letters lowered; false when it is not plain ASCII.
bool plainNameKey(QStringView name, std::uint32_t* key)
{
    std::uint32_t h = 2166136261u;
    for (const QChar c : name) {
        char16_t u = c.unicode();
        if (u >= 0x80)
            return false;
        if (u >= u'A' && u <= u'Z')
            u = static_cast<char16_t>(u + (u'a' - u'A'));
        h = (h ^ u) * 16777619u;
    }
    *key = h;
    return true;
}

// Lowers only A to Z, so it is a full case-insensitive comparison only when both names have
// already passed plainNameKey.
bool samePlainName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x + (u'a' - u'A'));
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y + (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Everything that belongs to one opened result. close() replaces the whole object, so a new field
// needs a default that is right for a closed recordset.
struct Recordset::Impl {
    bool open = false;
    // Shared with the result it was opened from and with the statement that gave it (see
    // SharedColumns); the recordset changes no column's description.
    SharedColumns columnList;
    // The values as last read or successfully written. They are what finds a row in the table
    // again, so a pending edit must not touch them.
    std::vector<std::vector<Value>> rows;
    long pos = 0; // -1 = BOF, rows.size() = EOF
    // While this is adEditNone, `edit` and `changed` are empty; in both other modes they hold one
    // entry per column.
    EditMode mode = adEditNone;
    std::vector<Value> edit;
    std::vector<bool> changed;
    // Where cancelUpdate puts the cursor back when a new row is given up.
    long posBeforeAdd = 0;
    // Unset until the first write asks the catalog; an empty list means it was asked and gave no
    // key. Kept until close(), so the catalog is asked once per opened result.
    std::optional<std::vector<QString>> primaryKey;
    // Parallel to rows: each row's identity in its table ("rowid"), found on its first change
    // when the table has neither key nor identity; Null until then.
    std::vector<Value> rowIds;
    // For look-ups by name, built at the first: each column name's hash with ASCII letters lowered,
    // when every name is plain ASCII (any other name is compared as Qt compares without regard to
    // case, which folds some non-ASCII letters to ASCII ones).
    mutable std::vector<std::uint32_t> nameKeys;
    mutable bool nameKeysBuilt = false;
    // One name outside ASCII makes this false for the whole recordset. nameKeys is then only
    // partly filled and must not be read.
    mutable bool namesPlain = false;

    const std::vector<ColumnInfo>& columns() const
    {
        return columnList ? *columnList : ResultSet::noColumns();
    }
    // Signed on purpose: compared with an unsigned size, a pos of -1 would become a huge number
    // and BOF would look like a position past the end.
    long size() const { return static_cast<long>(rows.size()); }
    bool onRow() const { return pos >= 0 && pos < size(); }

    // During an edit this is the buffer, so reads see the pending values, even for a new row that
    // has no place in `rows` yet. Null at BOF, at EOF and in an empty set. The pointer does not
    // outlive a change to the rows or the buffer.
    const std::vector<Value>* current() const
    {
        if (mode != adEditNone)
            return &edit;
        return onRow() ? &rows[static_cast<std::size_t>(pos)] : nullptr;
    }

    // The one table every updatable column comes from; empty when there is none or several.
    QString baseTable() const
    {
        QString table;
        for (const ColumnInfo& c : columns()) {
            // Computed columns have no base table; they do not stop the others from being updated.
            if (c.baseTable.isEmpty())
                continue;
            if (table.isEmpty())
                table = c.baseTable;
            else if (table.compare(c.baseTable, Qt::CaseInsensitive) != 0)
                return {};
        }
        return table;
    }

    // Looks for the name in the table, not the one in the result, so a key selected under an alias
    // is still found. -1 when the query did not select it.
    int columnOf(const QString& baseColumn) const
    {
        for (std::size_t i = 0; i < columns().size(); ++i) {
            if (!columns()[i].baseTable.isEmpty() &&
                columns()[i].baseColumn.compare(baseColumn, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The condition on every value of `row` (its parameters in `params`).
    QString valuesCondition(Connection& connection, const std::vector<Value>& row, std::vector<Value>& params)
    {
        // SQL Server cannot compare its old long types with "="; the other databases compare
        // every column, so rows that differ only in a long text stay apart.
        const bool skipLong = connection.dialect() == Dialect::SqlServer;
        QStringList parts;
        params.clear();
        for (std::size_t i = 0; i < columns().size(); ++i) {
            const ColumnInfo& c = columns()[i];
            if (c.baseTable.isEmpty() || (skipLong && isLongType(c.type)))
                continue;
            // In SQL "= NULL" matches no row, so a Null needs its own test and adds no parameter.
            // For the values 5 and Null in columns a and b the result is "[a] = ? AND [b] IS NULL"
            // with the single parameter 5.
            if (row[i].isNull()) {
                parts << quoteName(c.baseColumn) + QStringLiteral(" IS NULL");
            } else {
                parts << quoteName(c.baseColumn) + QStringLiteral(" = ?");
                params.push_back(row[i]);
            }
        }
        return parts.join(QLatin1String(" AND "));
    }

    // The condition that finds `row` in its table: the primary key, else the identity, else the
    // row identity the database keeps (`rowId`: known, or looked up as the first row holding
    // every value read), else every original value (then `needsCheck`: the caller makes sure it
    // finds a single row).
    QString keyCondition(Connection& connection, const QString& table, const std::vector<Value>& row,
                         std::vector<Value>& params, bool& needsCheck, bool keyOnly, Value* rowId = nullptr)
    {
        params.clear();
        needsCheck = false;
        if (!primaryKey) {
            const ErrorMark before = connection.errors().mark();
            primaryKey = connection.primaryKey(table);
            // A catalog that cannot tell the key is no error for the caller: the other ways still find the
            // row.
            connection.errors().dropSince(before);
        }
        QStringList parts;
        bool complete = !primaryKey->empty();
        for (const QString& k : *primaryKey) {
            const int i = columnOf(k);
            // Part of a key could match several rows, so one key column that is missing or Null
            // rules out the whole key. With the key (order, line) and only `order` selected, the
            // search goes on to the next way.
            if (i < 0 || row[static_cast<std::size_t>(i)].isNull()) {
                complete = false;
                break;
            }
            parts << quoteName(columns()[static_cast<std::size_t>(i)].baseColumn) + QStringLiteral(" = ?");
            params.push_back(row[static_cast<std::size_t>(i)]);
        }
        if (complete)
            return parts.join(QLatin1String(" AND "));
        // Drops what an incomplete key left behind; its parameters would otherwise shift those of
        // the next condition.
        parts.clear();
        params.clear();
        for (std::size_t i = 0; i < columns().size(); ++i) {
            if (columns()[i].isIdentity && !columns()[i].baseTable.isEmpty() && !row[i].isNull()) {
                params.push_back(row[i]);
                return quoteName(columns()[i].baseColumn) + QStringLiteral(" = ?");
            }
        }
        const QString rowIdColumn =
            connection.backend() ? connection.backend()->rowIdentityColumn() : QString();
        if (!rowIdColumn.isEmpty() && rowId) {
            if (rowId->isNull() && !keyOnly) {
                // Rows that hold the same values are told apart by their identity: the first of
                // them is the one written, and it stays the row's for later changes.
                std::vector<Value> valueParams;
                const QString where = valuesCondition(connection, row, valueParams);
                // The three-argument arg() fills all places in one pass, so a "%1" inside a name
                // or condition is not taken for a placeholder. "1=1" stands in when no column can
                // be compared, since WHERE needs some condition.
                const BatchResult found = connection.executeNative(
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1 LIMIT 1")
                        .arg(rowIdColumn, quoteName(table), where.isEmpty() ? QStringLiteral("1=1") : where),
                    valueParams);
                // The error stays on the list, where currentRowCondition sees it and stops without
                // adding its own.
                if (found.failedStatements > 0)
                    return {};
                // With no match rowId stays Null, and the code below falls back to comparing all
                // values.
                if (found.rows && !found.rows->rows.empty())
                    *rowId = found.rows->rows.front().front();
            }
            if (!rowId->isNull()) {
                params.push_back(*rowId);
                return rowIdColumn + QStringLiteral(" = ?");
            }
        }
        // A row just inserted must not be searched for by its values: an older row with the same
        // values could be found instead.
        if (keyOnly)
            return {};
        needsCheck = true;
        return valuesCondition(connection, row, params);
    }

    // The condition that finds the current row for an UPDATE or DELETE (its parameters in
    // `params`); empty when the row cannot be told apart as one single row: the reason is then on
    // the errors list, `notUniqueText` when more or fewer rows than one match.
    QString currentRowCondition(Connection& connection, const QString& table, std::vector<Value>& params,
                                const QString& notUniqueText)
    {
        bool needsCheck = false;
        const ErrorMark before = connection.errors().mark();
        // Uses the stored row, not the edit buffer: if the key was changed from 5 to 7, the table
        // still holds 5. The caller must have made sure that pos is on a row.
        const QString where = keyCondition(connection, table, rows[static_cast<std::size_t>(pos)], params,
                                           needsCheck, false, &rowIds[static_cast<std::size_t>(pos)]);
        // The failed look-up has already explained itself, so no second message is added.
        if (connection.errors().addedSince(before))
            return {};
        if (where.isEmpty()) {
            report(&connection, kNotUpdatable,
                   QStringLiteral("No se puede identificar la fila de la tabla %1.").arg(table));
            return {};
        }
        // Comparing values may match twin rows, and the UPDATE or DELETE would then hit them all.
        // Anything but a count of exactly 1 stops the write.
        if (needsCheck) {
            const BatchResult count = connection.executeNative(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(quoteName(table), where), params);
            if (count.failedStatements > 0)
                return {};
            if (!count.rows || count.rows->rows.empty() || count.rows->rows.front().front().toInt64() != 1) {
                report(&connection, kRowNotFound, notUniqueText);
                return {};
            }
        }
        return where;
    }
};

Recordset::Recordset() : d(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

// False when the batch gives no result set; the recordset is then closed but keeps the connection.
// True does not mean that there are rows.
bool Recordset::open(const QString& sql, Connection& connection, const std::vector<Value>& params)
{
    close();
    m_connection = &connection;
    BatchResult result = connection.executeBatch(sql, params);
    if (!result.rows)
        return false;
    openFromResult(std::move(*result.rows), &connection);
    return true;
}

void Recordset::openFromResult(ResultSet result, Connection* connection)
{
    close();
    m_connection = connection;
    d->columnList = result.sharedColumns();
    d->rows = std::move(result.rows);
    // One Null per row: identities are looked up only when a row is changed, so plain reading
    // costs no extra query.
    d->rowIds.assign(d->rows.size(), Value());
    // The first row, or EOF when there are none, as 0 then equals size().
    d->pos = 0;
    d->open = true;
}

// Discards a pending edit without saving it. The connection pointer is kept.
void Recordset::close()
{
    *d = Impl();
}

ObjectState Recordset::state() const
{
    return d->open ? adStateOpen : adStateClosed;
}

// A new row being filled in counts as a current row, so eof() and bof() are both false during
// addNew. For an empty set both are true.
bool Recordset::eof() const
{
    if (d->mode == adEditAdd)
        return false;
    return d->rows.empty() || d->pos >= d->size();
}

bool Recordset::bof() const
{
    if (d->mode == adEditAdd)
        return false;
    return d->rows.empty() || d->pos < 0;
}

void Recordset::moveFirst()
{
    if (d->mode != adEditNone && !update())
        return;
    d->pos = 0;
}

void Recordset::moveLast()
{
    if (d->mode != adEditNone && !update())
        return;
    // size() is read after update(), so a new row that was just saved counts as the last one.
    d->pos = d->rows.empty() ? 0 : d->size() - 1;
}

void Recordset::moveNext()
{
    if (d->mode != adEditNone && !update())
        return;
    // Stops at size(), the EOF position. If a new row is pending on a set of 3, update() stores it
    // at index 3 and the step leads to 4, which is EOF.
    if (d->pos < d->size())
        ++d->pos;
}

void Recordset::movePrevious()
{
    if (d->mode != adEditNone && !update())
        return;
    // Stops at -1, the BOF position.
    if (d->pos >= 0)
        --d->pos;
}

long Recordset::recordCount() const
{
    if (!d->open)
        return -1;
    // A new row counts before it is saved: 3 rows plus a pending one give 4, and
    // absolutePosition() gives 4 as well.
    return d->size() + (d->mode == adEditAdd ? 1 : 0);
}

long Recordset::absolutePosition() const
{
    if (!d->open)
        return -1;
    if (d->mode == adEditAdd)
        return d->size() + 1;
    // EOF is tested first, so an empty set, which is at both ends, gives -3.
    if (eof())
        return -3;
    if (bof())
        return -2;
    return d->pos + 1;
}

void Recordset::setAbsolutePosition(long position)
{
    RecordsetOperation operation(m_connection);
    // The range is tested before a pending edit is saved, so a bad position leaves both the edit
    // and the cursor alone.
    if (position < 1 || position > d->size()) {
        report(m_connection, kNoCurrentRow,
               QStringLiteral("La posición %1 está fuera del conjunto de registros.").arg(position));
        return;
    }
    if (d->mode != adEditNone && !update())
        return;
    d->pos = position - 1;
}

int Recordset::fieldCount() const
{
    return static_cast<int>(d->columns().size());
}

// Ignores case and blanks around the wanted name. When several columns share a name the first one
// wins; -1 when none fits.
int Recordset::fieldIndex(const QString& name) const
{
    const QStringView wanted = QStringView(name).trimmed();
    if (!d->nameKeysBuilt) {
        d->nameKeysBuilt = true;
        d->namesPlain = true;
        d->nameKeys.resize(d->columns().size());
        for (std::size_t i = 0; i < d->columns().size() && d->namesPlain; ++i)
            d->namesPlain = plainNameKey(d->columns()[i].name, &d->nameKeys[i]);
    }
    std::uint32_t key = 0;
    if (d->namesPlain && plainNameKey(wanted, &key)) {
        for (std::size_t i = 0; i < d->columns().size(); ++i) {
            // The hash rules out nearly all columns cheaply; the comparison settles the rare case
            // of two names with the same hash.
            if (d->nameKeys[i] == key && samePlainName(d->columns()[i].name, wanted))
                return static_cast<int>(i);
        }
        return -1;
    }
    for (std::size_t i = 0; i < d->columns().size(); ++i) {
        if (d->columns()[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

Field Recordset::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw std::out_of_range("field index out of range");
    const ColumnInfo& c = d->columns()[static_cast<std::size_t>(index)];
    Field f;
    f.name = c.name;
    f.type = c.type;
    f.definedSize = c.definedSize;
    f.precision = c.precision;
    f.numericScale = c.numericScale;
    // Without a current row the column's description is still filled in and the value stays as
    // Field starts out.
    if (const std::vector<Value>* row = d->current())
        f.value = (*row)[static_cast<std::size_t>(index)];
    return f;
}

Value Recordset::value(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw std::out_of_range("field index out of range");
    if (const std::vector<Value>* row = d->current())
        return (*row)[static_cast<std::size_t>(index)];
    return Value();
}

std::vector<Value> Recordset::takeRow()
{
    if (d->mode != adEditNone || !d->onRow())
        return {};
    std::vector<Value>& row = d->rows[static_cast<std::size_t>(d->pos)];
    // Swapping in a row of Nulls with the same width moves the values out without copying and
    // keeps later reads by index within bounds. The row stays in the set but reads as Null, and
    // the values that could find it in its table are gone.
    std::vector<Value> taken(static_cast<std::size_t>(fieldCount()));
    taken.swap(row);
    return taken;
}

Field Recordset::field(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw std::out_of_range(("unknown field: " + name).toStdString());
    return field(index);
}

const std::vector<ColumnInfo>& Recordset::columns() const
{
    return d->columns();
}

const SharedColumns& Recordset::sharedColumns() const
{
    return d->columnList;
}

EditMode Recordset::editMode() const
{
    return d->mode;
}

bool Recordset::addNew()
{
    if (!d->open)
        return false;
    if (d->mode != adEditNone && !update())
        return false;
    // Must come after update() above, which may itself move the cursor by saving an earlier new
    // row.
    d->posBeforeAdd = d->pos;
    d->edit.assign(d->columns().size(), Value());
    d->changed.assign(d->columns().size(), false);
    d->mode = adEditAdd;
    return true;
}

void Recordset::setValue(const QString& name, const Value& v)
{
    RecordsetOperation operation(m_connection);
    const int index = fieldIndex(name);
    if (index < 0) {
        report(m_connection, kNoCurrentRow,
               QStringLiteral("El campo \"%1\" no existe en el conjunto de registros.").arg(name));
        return;
    }
    setValue(index, v);
}

void Recordset::setValue(int index, const Value& v)
{
    RecordsetOperation operation(m_connection);
    if (index < 0 || index >= fieldCount())
        throw std::out_of_range("field index out of range");
    // The first assignment starts the edit by copying the current row; later ones work on the same
    // copy.
    if (d->mode == adEditNone) {
        if (!d->onRow()) {
            report(m_connection, kNoCurrentRow,
                   QStringLiteral(
                       "No hay una fila actual: el conjunto de registros está al principio o al final."));
            return;
        }
        d->edit = d->rows[static_cast<std::size_t>(d->pos)];
        d->changed.assign(d->columns().size(), false);
        d->mode = adEditInProgress;
    }
    const ColumnInfo& c = d->columns()[static_cast<std::size_t>(index)];
    const std::optional<Value> converted = coerce(v, c);
    // The field keeps its former value, but the edit has already begun. If nothing else is
    // assigned, update() finds no changed column and just ends it.
    if (!converted) {
        report(
            m_connection, kTypeMismatch,
            QStringLiteral("El valor \"%1\" no es válido para el campo \"%2\".").arg(v.toString(), c.name));
        return;
    }
    d->edit[static_cast<std::size_t>(index)] = *converted;
    d->changed[static_cast<std::size_t>(index)] = true;
}

// Also used by update() after a successful write, to leave the edit mode.
void Recordset::cancelUpdate()
{
    if (d->mode == adEditAdd)
        d->pos = d->posBeforeAdd;
    d->mode = adEditNone;
    d->edit.clear();
    d->changed.clear();
}

// True when there is nothing to save. On failure the edit stays pending, so the caller can correct
// a value and try again or call cancelUpdate().
bool Recordset::update()
{
    RecordsetOperation operation(m_connection);
    if (d->mode == adEditNone)
        return true;
    if (!d->open || !m_connection)
        return false;
    Connection& connection = *m_connection;
    const QString table = d->baseTable();
    if (table.isEmpty())
        return report(&connection, kNotUpdatable,
                      QStringLiteral("El conjunto de registros no se puede actualizar: sus campos no "
                                     "vienen de una sola tabla."));
    QStringList names;
    std::vector<Value> values;
    for (std::size_t i = 0; i < d->columns().size(); ++i) {
        // Only assigned columns are sent, so the database fills in its defaults on INSERT and an
        // UPDATE leaves the other columns alone. Values assigned to computed columns stay in
        // memory.
        if (d->changed[i] && !d->columns()[i].baseTable.isEmpty()) {
            names << quoteName(d->columns()[i].baseColumn);
            values.push_back(d->edit[i]);
        }
    }

    if (d->mode == adEditAdd) {
        QString sql;
        // An INSERT with an empty column list is not valid here, so a row with nothing assigned
        // needs this form.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table));
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        const BatchResult r = connection.executeNative(sql, values);
        if (r.failedStatements > 0)
            return false;
        // The database numbers the identity; read it back, then the whole row (defaults included).
        Value newRowId;
        if (const std::optional<std::int64_t> id = connection.lastInsertId()) {
            for (std::size_t i = 0; i < d->columns().size(); ++i) {
                // An identity the caller assigned is left as it is.
                if (d->columns()[i].isIdentity && !d->changed[i])
                    d->edit[i] = Value(*id);
            }
            // On SQLite the last inserted id is the new row's rowid as well.
            if (connection.backend() && !connection.backend()->rowIdentityColumn().isEmpty())
                newRowId = Value(*id);
        }
        std::vector<Value> keyParams;
        bool needsCheck = false;
        const QString where =
            d->keyCondition(connection, table, d->edit, keyParams, needsCheck, true, &newRowId);
        if (!where.isEmpty()) {
            QStringList selected;
            // NULL holds the place of a computed column, so value i of the answer belongs to
            // column i: id, a computed total and name give SELECT [id],NULL,[name].
            for (const ColumnInfo& c : d->columns())
                selected << (c.baseTable.isEmpty() ? QStringLiteral("NULL") : quoteName(c.baseColumn));
            ErrorList& errors = connection.errors();
            const ErrorMark before = errors.mark();
            const BatchResult again =
                connection.executeNative(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                             .arg(selected.join(QLatin1Char(',')), quoteName(table), where),
                                         keyParams);
            if (again.rows && again.rows->rows.size() == 1) {
                const std::vector<Value>& fresh = again.rows->rows.front();
                for (std::size_t i = 0; i < d->columns().size() && i < fresh.size(); ++i) {
                    if (!d->columns()[i].baseTable.isEmpty())
                        d->edit[i] = fresh[i];
                }
            }
            // The row is written; a failed re-read only leaves the values as assigned.
            errors.dropSince(before);
        }
        d->rows.push_back(d->edit);
        d->rowIds.push_back(newRowId);
        d->pos = d->size() - 1;
        cancelUpdate();
        // Needed again: cancelUpdate() still saw adEditAdd and put the cursor back to where it was
        // before addNew.
        d->pos = d->size() - 1;
        return true;
    }

    if (names.isEmpty()) {
        cancelUpdate();
        return true;
    }
    std::vector<Value> keyParams;
    // Runs before the UPDATE and may query the database itself, so its parameters are kept apart
    // from the new values.
    const QString where = d->currentRowCondition(
        connection, table, keyParams,
        QStringLiteral(
            "No se puede ubicar una única fila para actualizar en la tabla %1: otro usuario pudo cambiarla.")
            .arg(table));
    if (where.isEmpty())
        return false;
    QStringList assignments;
    for (const QString& n : names)
        assignments << n + QStringLiteral(" = ?");
    std::vector<Value> params = values;
    // Parameters are matched by position, and SET comes before WHERE. Changing name to Ann in row
    // 7 gives "SET [name] = ? WHERE [id] = ?" with Ann, then 7.
    params.insert(params.end(), keyParams.begin(), keyParams.end());
    const BatchResult r =
        connection.executeNative(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                     .arg(quoteName(table), assignments.join(QLatin1String(", ")), where),
                                 params);
    if (r.failedStatements > 0)
        return false;
    // The statement ran but matched nothing, so the row was changed or removed in the meantime.
    // The edit stays pending.
    if (r.rowsAffected == 0)
        return report(&connection, kRowNotFound,
                      QStringLiteral("No se encontró la fila para actualizar en la tabla %1: otro usuario "
                                     "pudo cambiarla o borrarla.")
                          .arg(table));
    // The new values become the ones that find this row at its next change.
    d->rows[static_cast<std::size_t>(d->pos)] = d->edit;
    cancelUpdate();
    return true;
}

bool Recordset::deleteCurrent()
{
    RecordsetOperation operation(m_connection);
    // A new row is not in the table yet, so deleting it only means giving it up.
    if (d->mode == adEditAdd) {
        cancelUpdate();
        return true;
    }
    // Drops pending assignments; the stored row still has the values needed to find it.
    cancelUpdate();
    if (!d->open || !m_connection)
        return false;
    Connection& connection = *m_connection;
    if (!d->onRow())
        return report(
            &connection, kNoCurrentRow,
            QStringLiteral("No hay una fila actual: el conjunto de registros está al principio o al final."));
    const QString table = d->baseTable();
    if (table.isEmpty())
        return report(&connection, kNotUpdatable,
                      QStringLiteral("El conjunto de registros no se puede actualizar: sus campos no "
                                     "vienen de una sola tabla."));
    std::vector<Value> keyParams;
    const QString where = d->currentRowCondition(
        connection, table, keyParams,
        QStringLiteral("No se puede ubicar una única fila para borrar en la tabla %1.").arg(table));
    if (where.isEmpty())
        return false;
    const BatchResult r = connection.executeNative(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteName(table), where), keyParams);
    if (r.failedStatements > 0)
        return false;
    if (r.rowsAffected == 0)
        return report(&connection, kRowNotFound,
                      QStringLiteral("No se encontró la fila para borrar en la tabla %1: otro usuario "
                                     "pudo borrarla.")
                          .arg(table));
    // Done only after the database has deleted the row. The cursor keeps its number and so points
    // at the row that followed; deleting the last of 5 rows leaves pos 4 with size 4, which is
    // EOF. rowIds must lose the same entry to stay parallel.
    d->rows.erase(d->rows.begin() + d->pos);
    d->rowIds.erase(d->rowIds.begin() + d->pos);
    return true;
}

} // namespace ado
