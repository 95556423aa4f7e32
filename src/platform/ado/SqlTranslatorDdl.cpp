// DDL: CREATE TABLE (types, keys, defaults, collation, length checks, the triggers that keep
// fixed-length and datetime columns), CREATE INDEX/VIEW, DROP, ALTER TABLE.

#include "platform/ado/SqlTranslatorInternal.h"

namespace ado::translation {

// ---- DDL -----------------------------------------------------------------------------------

struct ColumnOut {
    QString name; // as written (brackets kept)
    QString bareName;
    QString declaredType;
    bool identity = false;
    QStringList parts;                         // constraints, in order
    // Position in parts rather than a copy, because createTable later rewrites that entry: it
    // turns it into UNIQUE or puts a constraint name before it. An insertion ahead of it has to
    // update this index.
    std::optional<std::size_t> primaryKeyPart; // index in parts of the inline PRIMARY KEY
    bool isDate = false;                       // datetime types: kept in the stored form
    int fixedLength = 0;                       // char(n), nchar(n): kept padded to n
};

// These words end a DEFAULT value or a REFERENCES clause in columnDefinition, and tell alter that
// an ADD holds a constraint instead of a column. A column option missing from this list would be
// swallowed into the DEFAULT expression before it.
bool isConstraintStart(const Token& t)
{
    return t.isWord("CONSTRAINT") || t.isWord("NOT") || t.isWord("NULL") || t.isWord("PRIMARY") ||
           t.isWord("UNIQUE") || t.isWord("CHECK") || t.isWord("REFERENCES") || t.isWord("COLLATE") ||
           t.isWord("IDENTITY") || t.isWord("DEFAULT") || t.isWord("FOREIGN");
}

// Doubles inner quotes, so a"b becomes "a""b". It expects a bare name: one that still carries its
// brackets or quotes would keep them as part of the name.
QString quoteName(const QString& s)
{
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Translates the tokens [b, e) through a Walker and renders the result. The space before the first
// token is dropped because callers place the text right after "(" or a keyword of their own.
QString ddlExpression(const TranslatorContext& context, const Tokens& t, std::size_t b, std::size_t e)
{
    Walker w(context, true);
    Tokens out;
    w.range(t, b, e, out);
    if (!out.empty())
        out.front().spaceBefore = false;
    return render(out);
}

// A column with isDate false and fixedLength 0 needs no upkeep, and fixTriggers passes over it.
struct FixedColumn {
    QString name; // as the statement writes it
    bool isDate = false;
    int fixedLength = 0;
};

// How the triggers keep a column of this type (as declared, lower case, and its first argument).
FixedColumn fixOf(const QString& type, const QStringList& typeArgs)
{
    // The name stays empty here; fixTriggerStatements fills it in, and columnDefinition uses just
    // the other two fields.
    FixedColumn f;
    f.isDate = type == u"datetime" || type == u"smalldatetime" || type == u"datetime2" || type == u"date";
    if (type == u"char" || type == u"nchar") {
        // A plain char counts as char(1). An argument that is not a number gives 0, which fails
        // the range test below and leaves the column without padding.
        const int length = typeArgs.isEmpty() ? 1 : typeArgs.first().trimmed().toInt();
        if (length > 0 && length <= 8000)
            f.fixedLength = length;
    }
    return f;
}

// Column definition [b, e): name type [(n[,m])] constraints...
ColumnOut columnDefinition(const TranslatorContext& context, const Tokens& t, std::size_t b, std::size_t e,
                           const QString& table, bool forAlter)
{
    // Reads the name and type, then consumes the options one after another into parts. The
    // collation and the length check are added after the loop, since a COLLATE may come anywhere
    // among the options. The code relies on refuse not returning: the lines after each check index
    // tokens that the check has just vouched for.
    ColumnOut c;
    c.name = t[b].text;
    c.bareName = unquotedName(t[b]);
    std::size_t i = b + 1;
    if (i < e && t[i].isWord("AS"))
        refuse(QStringLiteral("la columna calculada %1").arg(c.bareName));
    if (i >= e || !t[i].isName())
        refuse(QStringLiteral("la columna %1 no tiene tipo").arg(c.bareName));
    // Lower case is what the type comparisons here and in fixOf expect.
    const QString type = unquotedName(t[i]).toLower();
    ++i;
    QStringList typeArgs;
    if (i < e && t[i].isPunct('(')) {
        const std::size_t close = matching(t, i);
        for (const auto& a : argumentRanges(t, i + 1, close))
            typeArgs << renderRange(t, a.b, a.e).trimmed();
        i = close + 1;
    }
    if (!findSqlServerType(type))
        refuse(QStringLiteral("el tipo de dato %1").arg(type));
    const bool isText = isTextType(type.toUpper());
    // Stays at -1 when no length is declared or the length is (max); no length check is then
    // written.
    int length = -1;
    if (!typeArgs.isEmpty() && typeArgs.first().compare(u"max", Qt::CaseInsensitive) == 0) {
        // SQLite's type names take numbers only: the (max) types are declared as their long forms.
        c.declaredType = type == u"nvarchar"    ? QStringLiteral("ntext")
                         : type == u"varbinary" ? QStringLiteral("image")
                                                : QStringLiteral("text");
    } else {
        // Arguments were trimmed one by one, so "decimal(10, 2)" is declared as "decimal(10,2)".
        c.declaredType = typeArgs.isEmpty() ? type : type + u'(' + typeArgs.join(u',') + u')';
        if (isText && !typeArgs.isEmpty())
            length = typeArgs.first().toInt();
    }
    // Text columns start with the server collation and an explicit COLLATE replaces it. Keeping it
    // in a variable until the loop ends means a single COLLATE clause is written.
    QString collation = isText ? QString::fromLatin1(kSqlServerCollation) : QString();
    QString pendingName;
    // Joins a waiting CONSTRAINT name to the next constraint and then clears it, so the name is
    // used once: "CONSTRAINT DF_A DEFAULT 0" becomes one entry in parts, and a NOT NULL after it
    // stays unnamed.
    auto take = [&](const QString& body) {
        c.parts << (pendingName.isEmpty() ? body : QStringLiteral("CONSTRAINT %1 %2").arg(pendingName, body));
        pendingName.clear();
    };
    // Each branch either moves i forward or refuses, which is what ends the loop. A new branch
    // must do the same.
    while (i < e) {
        const Token& k = t[i];
        if (k.isWord("CONSTRAINT") && i + 1 < e) {
            pendingName = t[i + 1].text;
            i += 2;
        } else if (k.isWord("NOT") && i + 1 < e && t[i + 1].isWord("NULL")) {
            take(QStringLiteral("NOT NULL"));
            i += 2;
        } else if (k.isWord("NULL")) {
            take(QStringLiteral("NULL"));
            ++i;
        } else if (k.isWord("IDENTITY")) {
            // An identity column turns into a primary key below, and SQLite's ADD COLUMN accepts
            // neither PRIMARY KEY nor UNIQUE. The three are therefore refused when forAlter is
            // set.
            if (forAlter)
                refuse(QStringLiteral("ALTER TABLE ... ADD con IDENTITY"));
            c.identity = true;
            ++i;
            if (i < e && t[i].isPunct('(')) {
                const std::size_t close = matching(t, i);
                const auto a = argumentRanges(t, i + 1, close);
                // AUTOINCREMENT starts at 1 and steps by 1, so IDENTITY(1,1) passes while
                // IDENTITY(1,5) and IDENTITY(100,1) are refused instead of numbering rows
                // differently.
                if (a.size() == 2 && renderRange(t, a[1].b, a[1].e).trimmed() != u"1")
                    refuse(QStringLiteral("IDENTITY con incremento distinto de 1"));
                if (a.size() == 2 && renderRange(t, a[0].b, a[0].e).trimmed() != u"1")
                    refuse(QStringLiteral("IDENTITY con valor inicial distinto de 1"));
                i = close + 1;
            }
        } else if (k.isWord("PRIMARY") && i + 1 < e && t[i + 1].isWord("KEY")) {
            if (forAlter)
                refuse(QStringLiteral("ALTER TABLE ... ADD con PRIMARY KEY"));
            i += 2;
            // The storage and order words are dropped. AUTOINCREMENT may later be appended to this
            // part, so the part has to end in "PRIMARY KEY".
            while (i < e && (t[i].isWord("CLUSTERED") || t[i].isWord("NONCLUSTERED") || t[i].isWord("ASC") ||
                             t[i].isWord("DESC")))
                ++i;
            // Taken before the call to take, when the size of parts is still the index the new
            // entry will get.
            c.primaryKeyPart = static_cast<std::size_t>(c.parts.size());
            take(QStringLiteral("PRIMARY KEY"));
        } else if (k.isWord("UNIQUE")) {
            if (forAlter)
                refuse(QStringLiteral("ALTER TABLE ... ADD con UNIQUE"));
            ++i;
            while (i < e && (t[i].isWord("CLUSTERED") || t[i].isWord("NONCLUSTERED")))
                ++i;
            take(QStringLiteral("UNIQUE"));
        } else if (k.isWord("DEFAULT")) {
            ++i;
            const std::size_t start = i;
            int depth = 0;
            // The value runs to the first constraint word outside parentheses. NULL is also such a
            // word, so it is let through as the first token: in "DEFAULT NULL NOT NULL" the value
            // is NULL and the scan stops at NOT.
            while (i < e && (depth > 0 || !isConstraintStart(t[i]) || (t[i].isWord("NULL") && i == start))) {
                if (t[i].isPunct('('))
                    ++depth;
                else if (t[i].isPunct(')'))
                    --depth;
                ++i;
            }
            if (start == i)
                refuse(QStringLiteral("DEFAULT sin valor en la columna %1").arg(c.bareName));
            QString expr = ddlExpression(context, t, start, i);
            // SQLite accepts a bare literal or a signed number after DEFAULT, but other
            // expressions need parentheses. The closing one must be the last token: "(1)+(2)"
            // begins with "(" yet its match comes early, so it is wrapped as "((1)+(2))".
            const bool parenthesized = t[start].isPunct('(') && matching(t, start) == i - 1;
            // One token, such as 0 or a string, or a sign and one token, such as -1. A call like
            // f() has three tokens and gets wrapped.
            const bool simple =
                i - start == 1 || (i - start == 2 && (t[start].isOperator("-") || t[start].isOperator("+")));
            if (!parenthesized && !simple)
                expr = u'(' + expr + u')';
            take(QStringLiteral("DEFAULT ") + expr);
        } else if (k.isWord("CHECK") && i + 1 < e && t[i + 1].isPunct('(')) {
            const std::size_t close = matching(t, i + 1);
            take(QStringLiteral("CHECK (%1)").arg(ddlExpression(context, t, i + 2, close)));
            i = close + 1;
        } else if (k.isWord("REFERENCES")) {
            const std::size_t start = i;
            ++i;
            // NULL and DEFAULT do not end the clause, because "ON DELETE SET NULL" and "ON UPDATE
            // SET DEFAULT" contain them. The other constraint words do, so a NOT NULL that follows
            // is read by the main loop.
            while (i < e && !(isConstraintStart(t[i]) && !t[i].isWord("NULL") && !t[i].isWord("DEFAULT")))
                ++i;
            take(renderRange(t, start, i).trimmed());
        } else if (k.isWord("COLLATE") && i + 1 < e) {
            collation = mapCollation(unquotedName(t[i + 1]));
            i += 2;
        } else {
            refuse(QStringLiteral("\"%1\" en la definición de la columna %2").arg(k.text, c.bareName));
        }
    }
    // SQLite allows AUTOINCREMENT on an INTEGER PRIMARY KEY and nothing else, so the declared type
    // is replaced and the key is made here if the column had none. "Id int IDENTITY(1,1) NOT NULL"
    // becomes "Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL".
    if (c.identity) {
        c.declaredType = QStringLiteral("INTEGER");
        if (c.primaryKeyPart) {
            c.parts[static_cast<qsizetype>(*c.primaryKeyPart)] += QStringLiteral(" AUTOINCREMENT");
        } else {
            // The key is put in front of the other parts, hence index 0. createTable counts on an
            // identity column having this index set.
            c.primaryKeyPart = 0;
            c.parts.prepend(QStringLiteral("PRIMARY KEY AUTOINCREMENT"));
        }
    }
    if (!collation.isEmpty())
        c.parts << QStringLiteral("COLLATE ") + collation;
    // Works from the type as the statement gave it, not from declaredType, which may have been
    // replaced above.
    const FixedColumn fix = fixOf(type, typeArgs);
    c.isDate = fix.isDate;
    c.fixedLength = fix.fixedLength;
    // With varchar(3), 'abc  ' passes because its trimmed length is 3, and 'abcd' fails. A NULL
    // passes too, since a CHECK rejects a row only when its condition is false. The constraint's
    // prefix is what ties a failure to the truncation error.
    if (isText && length > 0) {
        // SQL Server drops blanks past the declared length silently; anything else is an error.
        c.parts << QStringLiteral("CONSTRAINT %1 CHECK (length(rtrim(%2)) <= %3)")
                       .arg(quoteName(QString::fromLatin1(kLengthCheckPrefix) + table + u'_' + c.bareName),
                            c.name)
                       .arg(length);
    }
    return c;
}

// Triggers that keep a column as the server keeps it: a datetime column in the stored form
// (or the server's conversion error, whatever wrote the value), a char(n) column padded to n.
// One pair per table (after INSERT, after UPDATE OF those columns) whose condition is any column's:
// SQLite sets up each trigger's program for every row a statement writes, even when its
// condition is false, and one per column made that most of a single-row INSERT's cost. Adding
// or dropping a column rebuilds the pair from the table's columns.
// Databases made by earlier builds hold one pair per column, named as below; they keep working,
// and a table's first ALTER TABLE ADD/DROP COLUMN turns them into the table's pair.
QString columnFixTriggerName(const QString& table, const QString& column, bool onInsert)
{
    // Needed just for removal: alter drops triggers of this name before it drops their column, and
    // fixTriggers creates none with it.
    return quoteName(QStringLiteral("TR_FIX_%1_%2_%3")
                         .arg(table, column, onInsert ? QStringLiteral("INS") : QStringLiteral("UPD")));
}

// "TR_FIXROW_" never begins a per-column name, whatever the table and column are called.
QString fixTriggerName(const QString& table, bool onInsert)
{
    // fixTriggers creates the pair under this name and alter drops it by the same name, so both
    // must pass the bare table name.
    return quoteName(QStringLiteral("TR_FIXROW_%1_%2")
                         .arg(table, onInsert ? QStringLiteral("INS") : QStringLiteral("UPD")));
}

// Builds one condition and one assignment per kept column and joins them into the two triggers.
// For a char(4) column Code the condition is length(NEW.Code) < 4, and the assignment sets Code to
// sqlserver_char(NEW.Code, 4) when it holds, else to itself.
std::vector<SqliteStep> fixTriggers(const FixTriggersTable& table, const std::vector<FixedColumn>& columns)
{
    std::vector<SqliteStep> steps;
    QStringList conditions;
    QStringList sets;
    QStringList names;
    for (const FixedColumn& c : columns) {
        if (!c.isDate && c.fixedLength <= 0)
            continue;
        const QString value = QStringLiteral("NEW.") + c.name;
        const QString fixed = c.isDate
                                  ? QStringLiteral("sqlserver_datetime(%1)").arg(value)
                                  : QStringLiteral("sqlserver_char(%1, %2)").arg(value).arg(c.fixedLength);
        // A date is compared with its own converted form, so one already in the stored form causes
        // no second write. IS NOT gives true or false even when a side is NULL. A char value is
        // touched only when too short; one that is too long is left to the length check.
        const QString when = c.isDate ? QStringLiteral("%1 IS NOT %2").arg(value, fixed)
                                      : QStringLiteral("length(%1) < %2").arg(value).arg(c.fixedLength);
        conditions << QStringLiteral("(%1)").arg(when);
        // A condition that is NULL (a NULL value) leaves the column, as it skipped its trigger.
        sets << QStringLiteral("%1 = CASE WHEN %2 THEN %3 ELSE %1 END").arg(c.name, when, fixed);
        names << c.name;
    }
    // A table with no date or fixed-length column gets no triggers, which also avoids an empty
    // WHEN and SET.
    if (names.isEmpty())
        return steps;
    // Inside a TEMP trigger the temp table is named without its schema.
    const QString target = table.temp ? quoteName(table.bare) : table.text;
    // The update trigger lists the kept columns, so an UPDATE that sets other columns does not
    // fire it. Both triggers rewrite only the row that fired them, found by its rowid.
    for (const bool onInsert : {true, false}) {
        SqliteStep step;
        // All six texts go to a single arg call, which fills the places in one pass. With chained
        // calls, a "%1" inside a column name would be taken for a place to fill.
        step.sql =
            QStringLiteral("CREATE %1TRIGGER %2 AFTER %3 ON %4 FOR EACH ROW WHEN %5 BEGIN UPDATE %4 SET %6 "
                           "WHERE rowid = NEW.rowid; END")
                .arg(table.temp ? QStringLiteral("TEMP ") : QString(), fixTriggerName(table.bare, onInsert),
                     onInsert ? QStringLiteral("INSERT")
                              : QStringLiteral("UPDATE OF ") + names.join(QStringLiteral(", ")),
                     target, conditions.join(QStringLiteral(" OR ")), sets.join(QStringLiteral(", ")));
        steps.push_back(step);
    }
    return steps;
}

// Keeps the order of parts, which matters for a constraint name and the AUTOINCREMENT that belong
// to their key.
QString columnText(const ColumnOut& c)
{
    QString s = c.name + u' ' + c.declaredType;
    for (const QString& p : c.parts)
        s += u' ' + p;
    return s;
}

// Table name tokens [b, e) rendered, and its last part.
struct TableName {
    QString text;
    QString bare;
    bool temp = false;
};

TableName tableName(const Tokens& t, std::size_t b, std::size_t e)
{
    TableName n;
    n.text = renderRange(t, b, e).trimmed();
    // The last token is the table's own name, so the range must not be empty.
    n.bare = unquotedName(t[e - 1]);
    // Three tokens are schema, dot and name. The first must also be marked as generated, so a
    // schema called temp in the statement's own text does not make the table a temporary one.
    n.temp = e - b == 3 && t[b].isWord("temp") && t[b].generated;
    return n;
}

FixTriggersTable fixTable(const Tokens& t, std::size_t b, std::size_t e)
{
    const TableName n = tableName(t, b, e);
    FixTriggersTable f;
    f.text = n.text;
    f.bare = n.bare;
    f.temp = n.temp;
    // "T" alone belongs to main, while "x.T" has three tokens and takes its first part, x, as the
    // schema.
    f.schema = n.temp ? QStringLiteral("temp") : e - b == 3 ? unquotedName(t[b]) : QStringLiteral("main");
    return f;
}

// Sorts the elements between the parentheses into columns, keys and other constraints, and settles
// the primary key once all are read, because a key may be listed before or after the identity
// column. The triggers follow the CREATE TABLE step, as they need the table to exist.
std::vector<SqliteStep> StatementTranslator::createTable(const Tokens& t, std::size_t nameAt)
{
    const std::size_t nameEnd = skipName(t, nameAt);
    const TableName table = tableName(t, nameAt, nameEnd);
    if (nameEnd >= t.size() || !t[nameEnd].isPunct('('))
        refuse(QStringLiteral("CREATE TABLE %1 sin columnas").arg(table.bare));
    const std::size_t close = matching(t, nameEnd);
    // What follows the column list only places the table on the server's storage.
    for (std::size_t i = close + 1; i < t.size(); ++i) {
        // Skips the word and, with the loop's own increment, the storage name after it.
        if (t[i].isWord("ON") || t[i].isWord("TEXTIMAGE_ON")) {
            ++i;
            continue;
        }
        if (t[i].isWord("WITH") && i + 1 < t.size() && t[i + 1].isPunct('(')) {
            i = matching(t, i + 1);
            continue;
        }
        refuse(QStringLiteral("\"%1\" tras CREATE TABLE %2").arg(t[i].text, table.bare));
    }

    std::vector<ColumnOut> columns;
    struct KeyConstraint {
        QString name;
        bool primary;
        QStringList columns; // bare names
        QString columnsText;
    };
    std::vector<KeyConstraint> keys;
    QStringList otherConstraints;
    for (const auto& el : argumentRanges(t, nameEnd + 1, close)) {
        std::size_t i = el.b;
        if (i >= el.e)
            refuse(QStringLiteral("definición vacía en CREATE TABLE %1").arg(table.bare));
        QString name;
        if (t[i].isWord("CONSTRAINT") && i + 1 < el.e) {
            name = t[i + 1].text;
            i += 2;
        }
        // PRIMARY is followed by KEY, so two tokens are skipped, against one for UNIQUE.
        const bool primary = t[i].isWord("PRIMARY");
        if (primary || t[i].isWord("UNIQUE")) {
            i += primary ? 2 : 1;
            while (i < el.e && (t[i].isWord("CLUSTERED") || t[i].isWord("NONCLUSTERED")))
                ++i;
            if (i >= el.e || !t[i].isPunct('('))
                refuse(QStringLiteral("clave sin columnas en CREATE TABLE %1").arg(table.bare));
            const std::size_t kc = matching(t, i);
            KeyConstraint k{name, primary, {}, {}};
            for (const auto& a : argumentRanges(t, i + 1, kc)) {
                // Only the first token of each item is kept, in lower case, so "[Id] ASC" can be
                // matched with the identity column's name whatever its case. The text as written,
                // order included, goes to columnsText.
                if (a.b < a.e)
                    k.columns << unquotedName(t[a.b]).toLower();
            }
            k.columnsText = renderRange(t, i + 1, kc).trimmed();
            keys.push_back(k);
            continue; // storage options after the key (WITH ..., ON ...) are dropped
        }
        if (t[i].isWord("CHECK") && i + 1 < el.e && t[i + 1].isPunct('(')) {
            const std::size_t cc = matching(t, i + 1);
            otherConstraints << (name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(name)) +
                                    QStringLiteral("CHECK (%1)").arg(ddlExpression(m_context, t, i + 2, cc));
            continue;
        }
        if (t[i].isWord("FOREIGN")) {
            // Copied as written; unlike a CHECK, it holds no expression to translate.
            otherConstraints << (name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(name)) +
                                    renderRange(t, i, el.e).trimmed();
            continue;
        }
        // A CONSTRAINT name followed by none of the kinds above is refused here; otherwise the
        // word CONSTRAINT would be read as a column's name.
        if (!name.isEmpty())
            refuse(QStringLiteral("la restricción %1 de CREATE TABLE %2").arg(name, table.bare));
        columns.push_back(columnDefinition(m_context, t, el.b, el.e, table.bare, false));
    }

    // SQLite allows one primary key, and the identity column must be it: a declared key on
    // other columns keeps its uniqueness as UNIQUE.
    const auto identity =
        std::find_if(columns.begin(), columns.end(), [](const ColumnOut& c) { return c.identity; });
    // The iterator points into columns, so nothing may be added to that vector from here on.
    if (identity != columns.end()) {
        for (auto& c : columns) {
            if (&c != &*identity && c.primaryKeyPart)
                c.parts[static_cast<qsizetype>(*c.primaryKeyPart)].replace(QStringLiteral("PRIMARY KEY"),
                                                                           QStringLiteral("UNIQUE"));
        }
        for (auto it = keys.begin(); it != keys.end();) {
            // The column already carries PRIMARY KEY AUTOINCREMENT, so a key on it alone is
            // removed and only its name is kept: "Id int IDENTITY, CONSTRAINT PK_T PRIMARY KEY
            // (Id)" gives "Id INTEGER CONSTRAINT PK_T PRIMARY KEY AUTOINCREMENT".
            if (it->primary && it->columns == QStringList{identity->bareName.toLower()}) {
                if (!it->name.isEmpty())
                    identity->parts[static_cast<qsizetype>(*identity->primaryKeyPart)].prepend(
                        QStringLiteral("CONSTRAINT %1 ").arg(it->name));
                it = keys.erase(it);
                continue;
            }
            // A key on other columns, or on the identity column plus another, becomes UNIQUE over
            // the same columns. For a key that was UNIQUE already this changes nothing.
            it->primary = false;
            ++it;
        }
    }
    // SQLite wants all column definitions before the table constraints, while the source may mix
    // them. Keeping them in separate lists puts them in that order.
    QStringList defs;
    for (const auto& c : columns)
        defs << columnText(c);
    for (const auto& k : keys)
        defs << (k.name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(k.name)) +
                    (k.primary ? QStringLiteral("PRIMARY KEY (") : QStringLiteral("UNIQUE (")) +
                    k.columnsText + u')';
    defs << otherConstraints;
    auto steps =
        single(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.text, defs.join(QStringLiteral(", "))));
    std::vector<FixedColumn> fixed;
    for (const auto& c : columns)
        fixed.push_back(FixedColumn{c.name, c.isDate, c.fixedLength});
    const auto triggers = fixTriggers(fixTable(t, nameAt, nameEnd), fixed);
    steps.insert(steps.end(), triggers.begin(), triggers.end());
    return steps;
}

std::vector<SqliteStep> StatementTranslator::createIndex(const Tokens& t, std::size_t at)
{
    bool unique = false;
    // Expects at to be the position of the first word after CREATE: UNIQUE, a clustering word or
    // INDEX itself.
    std::size_t i = at;
    if (t[i].isWord("UNIQUE")) {
        unique = true;
        ++i;
    }
    if (t[i].isWord("CLUSTERED") || t[i].isWord("NONCLUSTERED"))
        ++i;
    ++i; // INDEX
    if (i >= t.size() || !t[i].isName())
        refuse(QStringLiteral("CREATE INDEX sin nombre"));
    const QString indexName = t[i].text;
    ++i;
    if (i >= t.size() || !t[i].isWord("ON"))
        refuse(QStringLiteral("CREATE INDEX %1 sin ON").arg(indexName));
    const std::size_t nameEnd = skipName(t, i + 1);
    const TableName table = tableName(t, i + 1, nameEnd);
    if (nameEnd >= t.size() || !t[nameEnd].isPunct('('))
        refuse(QStringLiteral("CREATE INDEX %1 sin columnas").arg(indexName));
    const std::size_t close = matching(t, nameEnd);
    QString where;
    for (std::size_t k = close + 1; k < t.size(); ++k) {
        // INCLUDE columns and WITH options affect only how the server stores and reads the index,
        // not which rows are valid, so they are skipped up to their closing parenthesis.
        if (t[k].isWord("INCLUDE") || (t[k].isWord("WITH") && k + 1 < t.size() && t[k + 1].isPunct('('))) {
            k = matching(t, t[k].isWord("INCLUDE") ? k + 1 : k + 1);
            continue;
        }
        if (t[k].isWord("ON")) {
            ++k;
            continue;
        }
        if (t[k].isWord("WHERE")) {
            // The filter ends at WITH or ON, which are storage options. Below, k is set to the
            // token before them so that the loop's increment lands on them.
            std::size_t end = k + 1;
            while (end < t.size() && !t[end].isWord("WITH") && !t[end].isWord("ON"))
                ++end;
            where = QStringLiteral(" WHERE ") + ddlExpression(m_context, t, k + 1, end);
            k = end - 1;
            continue;
        }
        refuse(QStringLiteral("\"%1\" en CREATE INDEX %2").arg(t[k].text, indexName));
    }
    // A temp table's index lives in the temp schema, and names the table unqualified.
    const QString sql = QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)%6")
                            .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                                 table.temp ? QStringLiteral("temp.") : QString(), indexName,
                                 table.temp ? t[nameEnd - 1].text : table.text,
                                 renderRange(t, nameEnd + 1, close).trimmed(), where);
    return single(sql);
}

std::vector<SqliteStep> StatementTranslator::createView(const Tokens& t, std::size_t nameAt)
{
    const std::size_t nameEnd = skipName(t, nameAt);
    std::size_t i = nameEnd;
    QString columns;
    if (i < t.size() && t[i].isPunct('(')) {
        const std::size_t close = matching(t, i);
        columns = QStringLiteral(" (%1)").arg(renderRange(t, i + 1, close).trimmed());
        i = close + 1;
    }
    // After the optional column list only AS is accepted, so options such as WITH SCHEMABINDING
    // are refused rather than lost.
    if (i >= t.size() || !t[i].isWord("AS"))
        refuse(QStringLiteral("CREATE VIEW con opciones"));
    // The query goes through dml as a statement of its own, so it gets the same translation rules
    // as a query outside a view.
    Tokens body(t.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.end());
    if (body.empty())
        refuse(QStringLiteral("CREATE VIEW sin consulta"));
    body.front().spaceBefore = false;
    return single(QStringLiteral("CREATE VIEW %1%2 AS %3")
                      .arg(renderRange(t, nameAt, nameEnd).trimmed(), columns, dml(body, true)));
}

std::vector<SqliteStep> StatementTranslator::drop(const Tokens& t)
{
    if (t.size() < 3)
        refuse(QStringLiteral("DROP incompleto"));
    const QString what = upper(t[1]);
    if (what != u"TABLE" && what != u"VIEW" && what != u"INDEX")
        refuse(QStringLiteral("DROP %1").arg(what));
    std::size_t i = 2;
    // Kept as text and repeated for each name, because SQLite drops one object per statement:
    // "DROP TABLE IF EXISTS a, b" becomes two steps, each with IF EXISTS.
    QString ifExists;
    if (t[i].isWord("IF") && i + 1 < t.size() && t[i + 1].isWord("EXISTS")) {
        ifExists = QStringLiteral("IF EXISTS ");
        i += 2;
    }
    std::vector<SqliteStep> steps;
    while (i < t.size()) {
        const std::size_t end = skipName(t, i);
        QString name = renderRange(t, i, end).trimmed();
        if (what == u"INDEX") {
            // "DROP INDEX ix ON t" or "DROP INDEX t.ix": SQLite names the index alone.
            if (end < t.size() && t[end].isWord("ON")) {
                // The table after ON is read only to find where the next item begins.
                const std::size_t tableEnd = skipName(t, end + 1);
                steps.push_back(
                    SqliteStep{QStringLiteral("DROP INDEX %1%2").arg(ifExists, name), {}, false, {}, {}, {}});
                i = tableEnd;
            } else {
                // The last token is the index itself, so "DROP INDEX t.ix" becomes "DROP INDEX
                // ix".
                steps.push_back(SqliteStep{
                    QStringLiteral("DROP INDEX %1%2").arg(ifExists, t[end - 1].text), {}, false, {}, {}, {}});
                i = end;
            }
        } else {
            // SQLite removes a table's triggers along with it, so the fix triggers need no steps
            // of their own here.
            steps.push_back(
                SqliteStep{QStringLiteral("DROP %1 %2%3").arg(what, ifExists, name), {}, false, {}, {}, {}});
            i = end;
        }
        if (i < t.size()) {
            if (!t[i].isPunct(','))
                refuse(QStringLiteral("\"%1\" en DROP %2").arg(t[i].text, what));
            ++i;
        }
    }
    return steps;
}

// Turns ADD and DROP COLUMN into one statement per column, followed by a single step that rebuilds
// the table's triggers. Other actions are refused, apart from enabling or disabling triggers,
// which gives an empty list of steps.
std::vector<SqliteStep> StatementTranslator::alter(const Tokens& t)
{
    if (t.size() < 4 || !t[1].isWord("TABLE"))
        refuse(QStringLiteral("ALTER %1").arg(t.size() > 1 ? t[1].text.toUpper() : QString()));
    const std::size_t nameEnd = skipName(t, 2);
    const TableName table = tableName(t, 2, nameEnd);
    if (nameEnd >= t.size())
        refuse(QStringLiteral("ALTER TABLE %1 incompleto").arg(table.bare));
    const Token& action = t[nameEnd];
    // Triggers do not exist on the SQLite side: enabling or disabling them changes nothing.
    if ((action.isWord("ENABLE") || action.isWord("DISABLE")) && nameEnd + 1 < t.size() &&
        t[nameEnd + 1].isWord("TRIGGER"))
        return {};
    if (action.isWord("ADD")) {
        std::vector<SqliteStep> steps;
        std::size_t b = nameEnd + 1;
        if (b < t.size() && t[b].isWord("COLUMN"))
            ++b;
        // SQLite adds one column per statement: "ADD A int, B char(4)" gives two ALTER TABLE steps
        // and then the rebuild.
        for (const auto& def : argumentRanges(t, b, t.size())) {
            if (def.b >= def.e)
                refuse(QStringLiteral("ALTER TABLE %1 ADD vacío").arg(table.bare));
            // SQLite cannot add these constraints to an existing table, so they are refused before
            // columnDefinition could take the first word for a column name.
            if (isConstraintStart(t[def.b]) || t[def.b].isWord("FOREIGN"))
                refuse(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT"));
            const ColumnOut c = columnDefinition(m_context, t, def.b, def.e, table.bare, true);
            steps.push_back(
                SqliteStep{QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.text, columnText(c)),
                           {},
                           false,
                           {},
                           {},
                           {}});
        }
        // Holds no SQL and no condition, just the table. It must come last, since the triggers are
        // built from the columns the table has once the steps before it have run.
        SqliteStep rebuild;
        rebuild.fixTriggers = fixTable(t, 2, nameEnd);
        steps.push_back(rebuild);
        return steps;
    }
    if (action.isWord("DROP") && nameEnd + 2 < t.size() && t[nameEnd + 1].isWord("COLUMN")) {
        std::vector<SqliteStep> steps;
        for (const auto& def : argumentRanges(t, nameEnd + 2, t.size())) {
            if (def.e - def.b != 1 || !t[def.b].isName())
                refuse(QStringLiteral("ALTER TABLE ... DROP COLUMN"));
            // Triggers that name the column would keep SQLite from dropping it: the table's pair
            // and, on a database of an earlier build, the column's own.
            for (const bool onInsert : {true, false}) {
                // With several columns the pair's names come up again for each one; IF EXISTS lets
                // the repeated drops pass, and those for columns that never had triggers.
                for (const QString& name :
                     {fixTriggerName(table.bare, onInsert),
                      columnFixTriggerName(table.bare, unquotedName(t[def.b]), onInsert)})
                    steps.push_back(
                        SqliteStep{QStringLiteral("DROP TRIGGER IF EXISTS %1%2")
                                       .arg(table.temp ? QStringLiteral("temp.") : QString(), name),
                                   {},
                                   false,
                                   {},
                                   {},
                                   {}});
            }
            steps.push_back(
                SqliteStep{QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.text, t[def.b].text),
                           {},
                           false,
                           {},
                           {},
                           {}});
        }
        // Needed even when the dropped column had no upkeep: the table's pair was dropped above,
        // and without this step the remaining char(n) and datetime columns would no longer be
        // kept.
        SqliteStep rebuild;
        rebuild.fixTriggers = fixTable(t, 2, nameEnd);
        steps.push_back(rebuild);
        return steps;
    }
    // Closes the function without a return value, so it depends on refuse not returning.
    refuse(QStringLiteral("ALTER TABLE ... %1").arg(action.text.toUpper()));
}

} // namespace ado::translation

namespace ado {

// Builds the SQL for a step that has fixTriggers set. The drops come before the creates because an
// existing trigger may bear the very name the new pair uses. If no column needs upkeep, only the
// drops are returned.
std::vector<QString> fixTriggerStatements(const FixTriggersTable& table,
                                          const std::vector<std::pair<QString, QString>>& columns,
                                          const std::vector<QString>& existing)
{
    using namespace translation;
    std::vector<QString> out;
    for (const QString& name : existing)
        out.push_back(QStringLiteral("DROP TRIGGER IF EXISTS %1%2")
                          .arg(table.temp ? QStringLiteral("temp.") : QString(), quoteName(name)));
    std::vector<FixedColumn> fixed;
    for (const auto& [name, declared] : columns) {
        // "char(25)", "nchar", "datetime": the type and its arguments as the table was made.
        const QString type = declared.trimmed().toLower();
        // For "char(25)" the parenthesis is at 4, the rest is "25)", and removing its last
        // character leaves the argument "25". "nchar" has none, gets an empty list, and fixOf
        // reads it as length 1.
        const qsizetype open = type.indexOf(u'(');
        const QStringList args =
            open < 0 ? QStringList() : type.mid(open + 1).chopped(type.endsWith(u')') ? 1 : 0).split(u',');
        FixedColumn c = fixOf(open < 0 ? type : type.left(open).trimmed(), args);
        // The names here are bare, unlike those createTable passes as written, so they are quoted
        // before going into the trigger text.
        c.name = quoteName(name);
        fixed.push_back(c);
    }
    // The steps made by fixTriggers carry nothing but SQL, so taking that text alone loses
    // nothing.
    for (const SqliteStep& step : fixTriggers(table, fixed))
        out.push_back(step.sql);
    return out;
}

} // namespace ado
