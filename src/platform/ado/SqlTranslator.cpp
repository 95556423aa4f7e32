// SQL Server text to SQLite. The batch is cut into statements on tokens; IF/ELSE and
// BEGIN...END become IF steps; each statement goes through named rules (listed in
// SqlTranslatorRules.h). Anything no rule knows stops the whole batch with a Spanish message.

#include "platform/ado/SqlTranslator.h"

#include "platform/ado/SqlLexer.h"
#include "platform/ado/SqlServerTypes.h"
#include "platform/ado/SqlTranslatorRules.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <set>

namespace ado {

using namespace sql;

namespace {

struct Refused {
    QString message;
};

[[noreturn]] void refuse(const QString& detail)
{
    throw Refused{detail};
}

using Tokens = std::vector<Token>;

Token gen(TokenKind kind, const QString& text, bool spaceBefore = false)
{
    Token t;
    t.kind = kind;
    t.text = text;
    t.spaceBefore = spaceBefore;
    t.generated = true;
    return t;
}
Token genWord(const QString& text, bool space = false)
{
    return gen(TokenKind::Word, text, space);
}
Token genPunct(char c, bool space = false)
{
    return gen(TokenKind::Punct, QString(QLatin1Char(c)), space);
}

QString upper(const Token& t)
{
    return t.text.toUpper();
}

bool isStatementKeyword(const Token& t)
{
    static const QSet<QString> words = {
        u"SELECT"_qs,    u"INSERT"_qs,  u"UPDATE"_qs,   u"DELETE"_qs,  u"CREATE"_qs, u"DROP"_qs,
        u"ALTER"_qs,     u"IF"_qs,      u"ELSE"_qs,     u"BEGIN"_qs,   u"END"_qs,    u"COMMIT"_qs,
        u"ROLLBACK"_qs,  u"SET"_qs,     u"WITH"_qs,     u"DECLARE"_qs, u"EXEC"_qs,   u"EXECUTE"_qs,
        u"MERGE"_qs,     u"WHILE"_qs,   u"TRUNCATE"_qs, u"PRINT"_qs,   u"RETURN"_qs, u"GOTO"_qs,
        u"RAISERROR"_qs, u"THROW"_qs,   u"OPEN"_qs,     u"CLOSE"_qs,   u"FETCH"_qs,  u"DEALLOCATE"_qs,
        u"USE"_qs,       u"GRANT"_qs,   u"REVOKE"_qs,   u"DENY"_qs,    u"SAVE"_qs,   u"BREAK"_qs,
        u"CONTINUE"_qs,  u"WAITFOR"_qs, u"BACKUP"_qs,   u"RESTORE"_qs, u"DBCC"_qs,   u"BULK"_qs,
    };
    return t.kind == TokenKind::Word && words.contains(upper(t));
}

// T-SQL words this translator has no rule for; as bare words they can only be the construct.
bool isRefusedKeyword(const Token& t)
{
    static const QSet<QString> words = {
        u"DECLARE"_qs,
        u"CURSOR"_qs,
        u"FETCH"_qs,
        u"OPEN"_qs,
        u"CLOSE"_qs,
        u"DEALLOCATE"_qs,
        u"MERGE"_qs,
        u"WHILE"_qs,
        u"EXEC"_qs,
        u"EXECUTE"_qs,
        u"PRINT"_qs,
        u"RAISERROR"_qs,
        u"THROW"_qs,
        u"GOTO"_qs,
        u"RETURN"_qs,
        u"WAITFOR"_qs,
        u"OUTPUT"_qs,
        u"APPLY"_qs,
        u"PIVOT"_qs,
        u"UNPIVOT"_qs,
        u"TRUNCATE"_qs,
        u"GRANT"_qs,
        u"REVOKE"_qs,
        u"DENY"_qs,
        u"USE"_qs,
        u"BACKUP"_qs,
        u"RESTORE"_qs,
        u"DBCC"_qs,
        u"BULK"_qs,
        u"OPENROWSET"_qs,
        u"OPENQUERY"_qs,
        u"OPENDATASOURCE"_qs,
        u"CONTAINS"_qs,
        u"FREETEXT"_qs,
        u"TABLESAMPLE"_qs,
        u"SAVE"_qs,
        u"BREAK"_qs,
        u"CONTINUE"_qs,
        u"KILL"_qs,
        u"SHUTDOWN"_qs,
        u"RECONFIGURE"_qs,
        u"CHECKPOINT"_qs,
        u"READTEXT"_qs,
        u"WRITETEXT"_qs,
        u"UPDATETEXT"_qs,
        u"SETUSER"_qs,
        u"SYSOBJECTS"_qs,
        u"SYSCOLUMNS"_qs,
        u"INFORMATION_SCHEMA"_qs,
        u"FOR"_qs,
        u"OFFSET"_qs,
    };
    return t.kind == TokenKind::Word && words.contains(upper(t));
}

// Words after which "(" does not open a function call.
bool isKeywordBeforeParen(const QString& u)
{
    static const QSet<QString> words = {
        u"IN"_qs,         u"EXISTS"_qs,     u"VALUES"_qs,    u"AS"_qs,     u"ON"_qs,        u"AND"_qs,
        u"OR"_qs,         u"NOT"_qs,        u"WHEN"_qs,      u"THEN"_qs,   u"ELSE"_qs,      u"FROM"_qs,
        u"JOIN"_qs,       u"WHERE"_qs,      u"OVER"_qs,      u"USING"_qs,  u"SELECT"_qs,    u"ALL"_qs,
        u"ANY"_qs,        u"SOME"_qs,       u"UNION"_qs,     u"EXCEPT"_qs, u"INTERSECT"_qs, u"BY"_qs,
        u"HAVING"_qs,     u"SET"_qs,        u"LIKE"_qs,      u"ESCAPE"_qs, u"BETWEEN"_qs,   u"IS"_qs,
        u"CASE"_qs,       u"END"_qs,        u"DISTINCT"_qs,  u"KEY"_qs,    u"UNIQUE"_qs,    u"CHECK"_qs,
        u"REFERENCES"_qs, u"DEFAULT"_qs,    u"TABLE"_qs,     u"INTO"_qs,   u"WITH"_qs,      u"LIMIT"_qs,
        u"ASC"_qs,        u"DESC"_qs,       u"PARTITION"_qs, u"ORDER"_qs,  u"GROUP"_qs,     u"TOP"_qs,
        u"VIEW"_qs,       u"INDEX"_qs,      u"INCLUDE"_qs,   u"NULL"_qs,   u"INNER"_qs,     u"OUTER"_qs,
        u"CROSS"_qs,      u"FULL"_qs,       u"UPDATE"_qs,    u"DELETE"_qs, u"INSERT"_qs,    u"PRIMARY"_qs,
        u"FOREIGN"_qs,    u"CONSTRAINT"_qs,
    };
    return words.contains(u);
}

bool isSessionOption(const Token& t)
{
    static const QSet<QString> words = {
        u"NOCOUNT"_qs,
        u"QUOTED_IDENTIFIER"_qs,
        u"ANSI_NULLS"_qs,
        u"ANSI_PADDING"_qs,
        u"ANSI_WARNINGS"_qs,
        u"ARITHABORT"_qs,
        u"CONCAT_NULL_YIELDS_NULL"_qs,
        u"NUMERIC_ROUNDABORT"_qs,
        u"XACT_ABORT"_qs,
        u"ANSI_NULL_DFLT_ON"_qs,
        u"IMPLICIT_TRANSACTIONS"_qs,
        u"DEADLOCK_PRIORITY"_qs,
        u"TRANSACTION"_qs,
        u"LOCK_TIMEOUT"_qs,
    };
    return t.kind == TokenKind::Word && words.contains(upper(t));
}

bool isTableHint(const QString& u)
{
    static const QSet<QString> words = {
        u"NOLOCK"_qs,    u"NOEXPAND"_qs,      u"READUNCOMMITTED"_qs, u"ROWLOCK"_qs,
        u"UPDLOCK"_qs,   u"HOLDLOCK"_qs,      u"PAGLOCK"_qs,         u"TABLOCK"_qs,
        u"TABLOCKX"_qs,  u"READCOMMITTED"_qs, u"REPEATABLEREAD"_qs,  u"SERIALIZABLE"_qs,
        u"NOWAIT"_qs,    u"READPAST"_qs,      u"XLOCK"_qs,           u"READCOMMITTEDLOCK"_qs,
        u"FORCESEEK"_qs,
    };
    return words.contains(u);
}

// Index of the ")" that closes the "(" at `open`.
std::size_t matching(const Tokens& t, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (t[i].isPunct('('))
            ++depth;
        else if (t[i].isPunct(')') && --depth == 0)
            return i;
    }
    refuse(QStringLiteral("falta un paréntesis de cierre"));
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QString render(const Tokens& t)
{
    QString s;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A generated word can land right before a word the source wrote without a blank
        // ("'ana'WHERE" gets "COLLATE SQLSERVER_CI" after the literal): keep the two apart.
        const bool glued =
            !s.isEmpty() && !t[i].text.isEmpty() && isWordChar(s.back()) && isWordChar(t[i].text.front());
        if (i > 0 && (t[i].spaceBefore || glued))
            s += u' ';
        s += t[i].text;
    }
    return s;
}

QString renderRange(const Tokens& t, std::size_t b, std::size_t e)
{
    return render(
        Tokens(t.begin() + static_cast<std::ptrdiff_t>(b), t.begin() + static_cast<std::ptrdiff_t>(e)));
}

// For each "(" of a token list, the index of its ")" (npos when unclosed), found in one pass so
// that nested calls never re-scan what they enclose.
class ParenIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    void build(const Tokens& t)
    {
        m_for = &t;
        m_size = t.size();
        m_close.assign(t.size(), npos);
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].isPunct('(')) {
                open.push_back(i);
            } else if (t[i].isPunct(')') && !open.empty()) {
                m_close[open.back()] = i;
                open.pop_back();
            }
        }
    }
    // The ")" that closes the "(" at `open`; refuses when there is none.
    std::size_t close(const Tokens& t, std::size_t open)
    {
        if (m_for != &t || m_size != t.size())
            build(t);
        const std::size_t c = open < m_close.size() ? m_close[open] : npos;
        if (c == npos)
            refuse(QStringLiteral("falta un paréntesis de cierre"));
        return c;
    }

private:
    const Tokens* m_for = nullptr;
    std::size_t m_size = 0;
    std::vector<std::size_t> m_close;
};

// Top-level comma positions in (b, e); nested parentheses are skipped through `parens` when
// given.
std::vector<std::size_t> splitArguments(const Tokens& t, std::size_t b, std::size_t e,
                                        ParenIndex* parens = nullptr)
{
    std::vector<std::size_t> starts{b};
    int depth = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (t[i].isPunct('(')) {
            if (parens) {
                i = parens->close(t, i);
                continue;
            }
            ++depth;
        } else if (t[i].isPunct(')')) {
            --depth;
        } else if (depth == 0 && t[i].isPunct(',')) {
            starts.push_back(i + 1);
        }
    }
    return starts; // argument k spans [starts[k], next comma or e)
}

struct Range {
    std::size_t b, e;
};

std::vector<Range> argumentRanges(const Tokens& t, std::size_t b, std::size_t e, ParenIndex* parens = nullptr)
{
    std::vector<Range> out;
    if (b == e)
        return out;
    const auto starts = splitArguments(t, b, e, parens);
    for (std::size_t k = 0; k < starts.size(); ++k)
        out.push_back({starts[k], k + 1 < starts.size() ? starts[k + 1] - 1 : e});
    return out;
}

QString mapCollation(const QString& name)
{
    const QString u = name.toUpper();
    if (u == QLatin1String(kSqlServerCollation))
        return QString::fromLatin1(kSqlServerCollation);
    if (u.endsWith(u"_CI_AI"))
        return QStringLiteral("Latin1_General_CI_AI");
    if (u.endsWith(u"_CI_AS"))
        return QString::fromLatin1(kSqlServerCollation);
    if (u == u"BINARY" || u == u"NOCASE" || u == u"RTRIM")
        return u;
    refuse(QStringLiteral("la intercalación %1 no está admitida").arg(name));
}

// ---- date literals -------------------------------------------------------------------------

// "yyyy-mm-ddThh:mm:ss[.fff]" and "yyyymmdd hh:mm[:ss]" to the stored form "yyyy-mm-dd hh:mm:ss".
std::optional<QString> canonicalDateLiteral(const QString& inner)
{
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d{1,3})?$)"));
    static const QRegularExpression compact(
        QStringLiteral(R"(^(\d{4})(\d{2})(\d{2}) (\d{2}):(\d{2})(?::(\d{2}))?$)"));
    auto build = [](const QRegularExpressionMatch& m, const QString& fraction) -> std::optional<QString> {
        const int month = m.captured(2).toInt();
        const int day = m.captured(3).toInt();
        if (month < 1 || month > 12 || day < 1 || day > 31 || m.captured(4).toInt() > 23 ||
            m.captured(5).toInt() > 59)
            return std::nullopt;
        const QString seconds = m.captured(6).isEmpty() ? QStringLiteral("00") : m.captured(6);
        QString frac = fraction;
        if (QString(frac).remove(u'.').remove(u'0').isEmpty())
            frac.clear();
        return QStringLiteral("%1-%2-%3 %4:%5:%6%7")
            .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5), seconds, frac);
    };
    if (auto m = iso.match(inner); m.hasMatch())
        return build(m, m.captured(7));
    if (auto m = compact.match(inner); m.hasMatch())
        return build(m, QString());
    return std::nullopt;
}

QString literalInner(const Token& t)
{
    return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

QString quoteLiteral(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// ---- expression walker ---------------------------------------------------------------------

class Walker {
public:
    Walker(const TranslatorContext& context, bool ddl) : m_context(context), m_ddl(ddl) {}

    void collectTables(const Tokens& t);
    // Translates [b, e) (balanced) into out; true when a top-level operand is known text.
    // listItems: a literal standing alone as a function argument or a VALUES item gets no
    // collation (a collation does not pass through a function or into a stored value).
    bool range(const Tokens& in, std::size_t b, std::size_t e, Tokens& out, bool statementLevel = false,
               bool listItems = false);

    bool selectInto = false;           // set by the caller for SELECT statements: INTO there is refused
    std::set<std::size_t> dateTargets; // literals stored into a datetime column (INSERT ... VALUES)

private:
    struct Level;
    bool function(const Tokens& in, std::size_t& i, Tokens& out);
    bool convert(const Tokens& in, std::size_t nameIndex, std::size_t open, std::size_t close, bool isCast,
                 Tokens& out);
    bool columnIsText(const Tokens& in, std::size_t b, std::size_t e) const;
    std::optional<ColumnFacts> factsOf(const Tokens& in, std::size_t b, std::size_t e) const;
    std::optional<ColumnFacts> columnEndingAt(const Tokens& in, std::size_t last, std::size_t lo) const;
    std::optional<ColumnFacts> columnStartingAt(const Tokens& in, std::size_t first, std::size_t hi) const;
    std::optional<ColumnFacts> comparedColumn(const Tokens& in, std::size_t i, std::size_t b,
                                              std::size_t e) const;
    bool isColumnOfType(const Tokens& in, std::size_t b, std::size_t e, bool (*test)(const QString&)) const;
    bool setWithTopArms(const Tokens& in, std::size_t b, std::size_t e, Tokens& out);
    bool nameBeforeParenIsTable(const Tokens& in, std::size_t i) const;

    std::size_t matching(const Tokens& in, std::size_t open) { return m_parens.close(in, open); }

    const TranslatorContext& m_context;
    bool m_ddl;
    QHash<QString, QString> m_aliases; // lower alias or table -> table
    QStringList m_tables;
    ParenIndex m_parens;
    int m_depth = 0;
};

// Nesting beyond this many parentheses, function calls or IF/BEGIN blocks is refused: the server
// itself refuses statements nested far less deeply, and the translator's recursion stays bounded.
constexpr int kMaxNesting = 200;

struct NestingGuard {
    int& depth;
    explicit NestingGuard(int& d) : depth(d)
    {
        if (++depth > kMaxNesting) {
            --depth;
            refuse(QStringLiteral("la sentencia anida más de %1 niveles de paréntesis, funciones o bloques")
                       .arg(kMaxNesting));
        }
    }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

bool isPlainKeyword(const QString& u)
{
    static const QSet<QString> words = {
        u"SELECT"_qs,  u"FROM"_qs,   u"WHERE"_qs,     u"AND"_qs,       u"OR"_qs,      u"NOT"_qs,
        u"IN"_qs,      u"IS"_qs,     u"NULL"_qs,      u"LIKE"_qs,      u"BETWEEN"_qs, u"EXISTS"_qs,
        u"CASE"_qs,    u"WHEN"_qs,   u"THEN"_qs,      u"ELSE"_qs,      u"END"_qs,     u"AS"_qs,
        u"ON"_qs,      u"JOIN"_qs,   u"INNER"_qs,     u"LEFT"_qs,      u"RIGHT"_qs,   u"FULL"_qs,
        u"OUTER"_qs,   u"CROSS"_qs,  u"GROUP"_qs,     u"BY"_qs,        u"ORDER"_qs,   u"HAVING"_qs,
        u"UNION"_qs,   u"ALL"_qs,    u"DISTINCT"_qs,  u"TOP"_qs,       u"PERCENT"_qs, u"INSERT"_qs,
        u"INTO"_qs,    u"VALUES"_qs, u"UPDATE"_qs,    u"SET"_qs,       u"DELETE"_qs,  u"ASC"_qs,
        u"DESC"_qs,    u"WITH"_qs,   u"OVER"_qs,      u"PARTITION"_qs, u"ESCAPE"_qs,  u"COLLATE"_qs,
        u"DEFAULT"_qs, u"EXCEPT"_qs, u"INTERSECT"_qs, u"ANY"_qs,       u"SOME"_qs,    u"LIMIT"_qs,
        u"TIES"_qs,
    };
    return words.contains(u);
}

void Walker::collectTables(const Tokens& t)
{
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const QString u = upper(t[i]);
        if (t[i].kind != TokenKind::Word || !(u == u"FROM" || u == u"JOIN" || u == u"UPDATE" || u == u"INTO"))
            continue;
        std::size_t j = i + 1;
        for (;;) {
            if (j >= t.size() || !t[j].isName())
                break;
            // Qualified name: the last part is the table.
            std::size_t last = j;
            while (last + 2 < t.size() && t[last + 1].isPunct('.') && t[last + 2].isName())
                last += 2;
            const QString table = unquotedName(t[last]);
            if (isPlainKeyword(table.toUpper()) && t[last].kind == TokenKind::Word)
                break;
            m_tables << table;
            m_aliases.insert(table.toLower(), table);
            j = last + 1;
            if (j < t.size() && t[j].isWord("AS"))
                ++j;
            if (j < t.size() && t[j].isName() &&
                !(t[j].kind == TokenKind::Word && isPlainKeyword(upper(t[j]))) && !isStatementKeyword(t[j])) {
                m_aliases.insert(unquotedName(t[j]).toLower(), table);
                ++j;
            }
            if (j < t.size() && t[j].isPunct(',') && u == u"FROM") {
                ++j;
                continue;
            }
            break;
        }
    }
}

bool Walker::columnIsText(const Tokens& in, std::size_t b, std::size_t e) const
{
    if (!m_context.isTextColumn || e <= b)
        return false;
    const QString column = unquotedName(in[e - 1]);
    if (e - b >= 3) {
        const QString qualifier = unquotedName(in[e - 3]).toLower();
        const QString table = m_aliases.value(qualifier, unquotedName(in[e - 3]));
        return m_context.isTextColumn(table, column).value_or(false);
    }
    for (const QString& table : m_tables) {
        if (auto r = m_context.isTextColumn(table, column))
            return *r;
    }
    return false;
}

bool Walker::nameBeforeParenIsTable(const Tokens& in, std::size_t i) const
{
    // Walk back over a qualified name.
    std::size_t k = i;
    while (k >= 2 && in[k - 1].isPunct('.') && in[k - 2].isName())
        k -= 2;
    if (k == 0)
        return false;
    const Token& before = in[k - 1];
    // INSERT INTO t (...), a CTE head "WITH name (columns) AS", DDL names.
    return before.isWord("INTO") || before.isWord("TABLE") || before.isWord("VIEW") ||
           before.isWord("REFERENCES") || before.isWord("WITH");
}

std::optional<QString> dateLiteralWithStyle(const QString& text, int style, bool dateOnly);

// ---- column facts --------------------------------------------------------------------------

std::optional<TypeFamily> familyOf(const QString& declared)
{
    const SqlServerType* t = findSqlServerType(declared);
    return t ? std::optional<TypeFamily>(t->family) : std::nullopt;
}
bool isDateType(const QString& declared)
{
    return familyOf(declared) == TypeFamily::DateTime;
}
bool isIntegerType(const QString& declared)
{
    return familyOf(declared) == TypeFamily::Integer;
}
bool isMoneyType(const QString& declared)
{
    return familyOf(declared) == TypeFamily::Money;
}
bool isDecimalType(const QString& declared)
{
    return familyOf(declared) == TypeFamily::Decimal;
}
bool isNumberType(const QString& declared)
{
    const auto f = familyOf(declared);
    return f == TypeFamily::Integer || f == TypeFamily::Money || f == TypeFamily::Decimal ||
           f == TypeFamily::Float || f == TypeFamily::Bit;
}
// The scale of decimal(p, s), 0 when not given.
int decimalScale(const QString& declared)
{
    static const QRegularExpression re(QStringLiteral(R"(\(\s*\d+\s*,\s*(\d+)\s*\))"));
    const auto m = re.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

bool isComparison(const Token& t)
{
    return t.kind == TokenKind::Operator &&
           (t.text == u"=" || t.text == u"<" || t.text == u">" || t.text == u"<=" || t.text == u">=" ||
            t.text == u"<>" || t.text == u"!=" || t.text == u"!<" || t.text == u"!>");
}
bool isArithmetic(const Token& t)
{
    return t.kind == TokenKind::Operator && !isComparison(t);
}

// The stored form of a date literal ('yyyymmdd', 'yyyy-mm-dd[ hh:mm[:ss[.fff]]]',
// 'yyyy-mm-ddThh:mm:ss', blank for 1900-01-01); nullopt when it is not one.
std::optional<QString> storedDateLiteral(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("1900-01-01 00:00:00");
    const auto literal = dateLiteralWithStyle(text, 0, false);
    if (!literal || !QDate::fromString(literal->left(10), QStringLiteral("yyyy-MM-dd")).isValid())
        return std::nullopt;
    return literal;
}

std::optional<ColumnFacts> Walker::factsOf(const Tokens& in, std::size_t b, std::size_t e) const
{
    if (!m_context.columnFacts || e <= b || !in[e - 1].isName())
        return std::nullopt;
    if (in[e - 1].kind == TokenKind::Word && isPlainKeyword(upper(in[e - 1])))
        return std::nullopt;
    const QString column = unquotedName(in[e - 1]);
    if (e - b >= 3 && in[e - 2].isPunct('.')) {
        const QString qualifier = unquotedName(in[e - 3]).toLower();
        return m_context.columnFacts(m_aliases.value(qualifier, unquotedName(in[e - 3])), column);
    }
    for (const QString& table : m_tables) {
        if (auto r = m_context.columnFacts(table, column))
            return r;
    }
    return std::nullopt;
}

// A column reference [start, last] that stands alone as an operand: not part of a longer
// expression on the side away from `last`.
std::optional<ColumnFacts> Walker::columnEndingAt(const Tokens& in, std::size_t last, std::size_t lo) const
{
    if (last < lo || last >= in.size() || !in[last].isName())
        return std::nullopt;
    std::size_t start = last;
    while (start >= lo + 2 && in[start - 1].isPunct('.') && in[start - 2].isName())
        start -= 2;
    if (start > lo && (isArithmetic(in[start - 1]) || in[start - 1].isPunct('.')))
        return std::nullopt;
    return factsOf(in, start, last + 1);
}

std::optional<ColumnFacts> Walker::columnStartingAt(const Tokens& in, std::size_t first, std::size_t hi) const
{
    if (first >= hi || !in[first].isName())
        return std::nullopt;
    std::size_t end = first + 1;
    while (end + 1 < hi && in[end].isPunct('.') && in[end + 1].isName())
        end += 2;
    if (end < hi && (isArithmetic(in[end]) || in[end].isPunct('(') || in[end].isPunct('.')))
        return std::nullopt;
    return factsOf(in, first, end);
}

// The column a literal at i is compared with (=, <, ..., BETWEEN ... AND) or assigned to.
std::optional<ColumnFacts> Walker::comparedColumn(const Tokens& in, std::size_t i, std::size_t b,
                                                  std::size_t e) const
{
    const bool literalAlone = !(i + 1 < e && isArithmetic(in[i + 1])) && !(i > b && isArithmetic(in[i - 1]));
    if (i > b + 1 && isComparison(in[i - 1]) && !(i + 1 < e && isArithmetic(in[i + 1])))
        return columnEndingAt(in, i - 2, b);
    if (i + 2 < e && isComparison(in[i + 1]) && !(i > b && isArithmetic(in[i - 1])))
        return columnStartingAt(in, i + 2, e);
    if (!literalAlone)
        return std::nullopt;
    std::size_t between = i - 1;
    if (i > b + 2 && in[i - 1].isWord("AND") && in[i - 2].kind == TokenKind::String)
        between = i - 3;
    if (between >= b && between < i && in[between].isWord("BETWEEN")) {
        std::size_t last = between - 1;
        if (last > b && in[last].isWord("NOT"))
            --last;
        if (last >= b && last < between)
            return columnEndingAt(in, last, b);
    }
    return std::nullopt;
}

bool Walker::isColumnOfType(const Tokens& in, std::size_t b, std::size_t e,
                            bool (*test)(const QString&)) const
{
    const auto facts = factsOf(in, b, e);
    return facts && test(facts->declaredType);
}

// ---- expression walker ---------------------------------------------------------------------

enum class OperandKind { Other, Text, Number };

// A run of operands joined by "+" (and "-"): "+" between texts becomes "||"; a text beside a
// number is read as a number, as the server's type precedence does ('5' + 1 is 6).
struct Chain {
    struct Operand {
        std::size_t b, e;
        OperandKind kind;
    };
    std::vector<std::size_t> plus; // indices in out of "+" between operands
    std::vector<Operand> operands;
    void end(Tokens& out)
    {
        bool text = false, number = false;
        for (const auto& o : operands) {
            text = text || o.kind == OperandKind::Text;
            number = number || o.kind == OperandKind::Number;
        }
        if (text && number && !plus.empty()) {
            for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
                if (it->kind != OperandKind::Text)
                    continue;
                const bool space = out[it->b].spaceBefore;
                out[it->b].spaceBefore = false;
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->e), genPunct(')'));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->b), genPunct('('));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->b),
                           genWord(QStringLiteral("sqlserver_number"), space));
            }
        } else if (text) {
            for (std::size_t p : plus)
                out[p].text = QStringLiteral("||");
        }
        plus.clear();
        operands.clear();
    }
};

void pushCollation(Tokens& out, std::size_t at)
{
    out.insert(
        out.begin() + static_cast<std::ptrdiff_t>(at),
        {genWord(QStringLiteral("COLLATE"), true), genWord(QString::fromLatin1(kSqlServerCollation), true)});
}

bool isOperandEnd(const Token& t)
{
    return t.isPunct(')') || t.kind == TokenKind::String || t.kind == TokenKind::Number ||
           t.kind == TokenKind::QuotedName ||
           (t.kind == TokenKind::Word && !isPlainKeyword(upper(t)) && !t.isWord("NULL"));
}

bool Walker::range(const Tokens& in, std::size_t b, std::size_t e, Tokens& out, bool statementLevel,
                   bool listItems)
{
    const NestingGuard nesting(m_depth);
    bool afterValues = false;
    bool anyText = false;
    Chain chain;
    std::optional<Tokens> pendingLimit;
    bool sawSetOperator = false;
    // Items whose expressions compare as the collation, as on the server: GROUP BY and ORDER BY
    // items, and the select list of a DISTINCT or a UNION. A bare column keeps its own.
    enum class Items { None, GroupBy, OrderBy, SelectList } items = Items::None;
    std::size_t itemStart = 0;
    bool itemBare = true;
    // Does this level join SELECTs by UNION (not ALL), EXCEPT or INTERSECT?
    bool deduplicatingSet = false;
    bool anySetOperator = false;
    for (std::size_t k = b; k < e; ++k) {
        if (in[k].isPunct('(')) {
            k = matching(in, k);
        } else if (in[k].isWord("UNION") || in[k].isWord("EXCEPT") || in[k].isWord("INTERSECT")) {
            anySetOperator = true;
            if (!(k + 1 < e && in[k + 1].isWord("ALL")))
                deduplicatingSet = true;
        }
    }
    // TOP inside an arm of a UNION: each arm with TOP becomes a subquery with its LIMIT.
    if (anySetOperator && statementLevel) {
        bool anyTop = false;
        for (std::size_t k = b; k + 2 < e && !anyTop; ++k) {
            if (in[k].isPunct('('))
                k = matching(in, k);
            else if (in[k].isWord("SELECT"))
                anyTop =
                    in[k + 1].isWord("TOP") ||
                    ((in[k + 1].isWord("DISTINCT") || in[k + 1].isWord("ALL")) && in[k + 2].isWord("TOP"));
        }
        if (anyTop)
            return setWithTopArms(in, b, e, out);
    }
    bool itemText = false; // the item holds a text operand
    // `named`: the item has its own alias, written after `at`.
    auto finishItem = [&](std::size_t at, bool named = false) {
        const bool wanted = items == Items::GroupBy || itemText;
        if (items != Items::None && at > itemStart && !itemBare && wanted) {
            pushCollation(out, at);
            if (items == Items::SelectList && !named) {
                // Named as SQLite named it before the collation was added.
                QString name = render(Tokens(out.begin() + static_cast<std::ptrdiff_t>(itemStart),
                                             out.begin() + static_cast<std::ptrdiff_t>(at)))
                                   .trimmed();
                out.push_back(genWord(QStringLiteral("AS"), true));
                out.push_back(gen(TokenKind::QuotedName,
                                  u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"', true));
            }
        }
        itemStart = out.size();
        itemBare = true;
        itemText = false;
    };
    auto endItems = [&]() {
        finishItem(out.size());
        items = Items::None;
    };
    std::optional<Chain::Operand> lastOperand;
    bool lastOperandDecimal = false;
    std::size_t iterStart = out.size();
    auto operand = [&](OperandKind kind, bool decimal = false) {
        if (kind == OperandKind::Text) {
            anyText = true;
            itemText = true;
        }
        lastOperand = Chain::Operand{iterStart, out.size(), kind};
        lastOperandDecimal = decimal;
        chain.operands.push_back(*lastOperand);
    };
    auto columnKind = [&](std::size_t cb, std::size_t ce) {
        if (columnIsText(in, cb, ce))
            return OperandKind::Text;
        const auto facts = factsOf(in, cb, ce);
        return facts && isNumberType(facts->declaredType) ? OperandKind::Number : OperandKind::Other;
    };

    std::size_t i = b;
    while (i < e) {
        iterStart = out.size();
        const Token& tok = in[i];
        if (tok.isPunct('(')) {
            const std::size_t close = matching(in, i);
            if (close >= e)
                refuse(QStringLiteral("paréntesis sin cerrar"));
            out.push_back(tok);
            const bool text = range(in, i + 1, close, out, false, afterValues);
            out.push_back(in[close]);
            operand(text ? OperandKind::Text : OperandKind::Other);
            itemBare = false;
            i = close + 1;
            continue;
        }
        if (tok.kind == TokenKind::String) {
            const bool explicitCollate = i + 1 < e && in[i + 1].isWord("COLLATE");
            const auto peer = explicitCollate ? std::nullopt : comparedColumn(in, i, b, e);
            if (!explicitCollate && (dateTargets.count(i) || (peer && isDateType(peer->declaredType)))) {
                // A date compared with or stored into a datetime column is that date.
                if (const auto stored = storedDateLiteral(literalInner(tok))) {
                    out.push_back(gen(TokenKind::String, quoteLiteral(*stored), tok.spaceBefore));
                } else {
                    out.push_back(genWord(QStringLiteral("sqlserver_datetime"), tok.spaceBefore));
                    out.push_back(genPunct('('));
                    Token lit = tok;
                    lit.nationalPrefix = false;
                    lit.spaceBefore = false;
                    out.push_back(lit);
                    out.push_back(genPunct(')'));
                }
                operand(OperandKind::Other);
                itemBare = false;
                ++i;
                continue;
            }
            Token lit = tok;
            lit.nationalPrefix = false;
            if (auto date = canonicalDateLiteral(literalInner(tok)))
                lit.text = quoteLiteral(*date);
            out.push_back(lit);
            const bool wholeItem =
                listItems && (i == b || in[i - 1].isPunct(',')) && (i + 1 == e || in[i + 1].isPunct(','));
            // A column declared with a collation of its own keeps it against a literal.
            const bool ownCollation =
                peer && !peer->collation.isEmpty() &&
                peer->collation.compare(QLatin1String(kSqlServerCollation), Qt::CaseInsensitive) != 0 &&
                peer->collation.compare(u"BINARY", Qt::CaseInsensitive) != 0;
            if (!m_ddl && !tok.generated && !explicitCollate && !wholeItem && !ownCollation) {
                out.push_back(genWord(QStringLiteral("COLLATE"), true));
                out.push_back(genWord(QString::fromLatin1(kSqlServerCollation), true));
            }
            operand(OperandKind::Text);
            itemBare = false;
            ++i;
            continue;
        }
        if (tok.kind == TokenKind::Number || tok.kind == TokenKind::Parameter) {
            out.push_back(tok);
            operand(tok.kind == TokenKind::Number ? OperandKind::Number : OperandKind::Other,
                    tok.kind == TokenKind::Number && tok.text.contains(u'.'));
            if (items != Items::OrderBy)
                itemBare = false;
            ++i;
            continue;
        }
        if (tok.kind == TokenKind::Variable) {
            if (tok.text.compare(u"@@IDENTITY", Qt::CaseInsensitive) == 0) {
                out.push_back(genWord(QStringLiteral("last_insert_rowid"), tok.spaceBefore));
                out.push_back(genPunct('('));
                out.push_back(genPunct(')'));
                itemBare = false;
                ++i;
                continue;
            }
            refuse(QStringLiteral("la variable %1 no está admitida").arg(tok.text));
        }
        if (tok.kind == TokenKind::TempName)
            refuse(QStringLiteral("la tabla temporal %1 no se puede usar aquí").arg(tok.text));
        if (tok.kind == TokenKind::Operator) {
            if (items == Items::SelectList && tok.isOperator("*") && out.size() == itemStart) {
                out.push_back(tok); // SELECT DISTINCT *
                ++i;
                continue;
            }
            if (tok.isOperator("+")) {
                chain.plus.push_back(out.size());
            } else if (!tok.isOperator("-")) {
                const std::size_t before = out.size();
                chain.end(out);
                const std::size_t shift = out.size() - before;
                // Money and decimal values divide as decimals, not as SQLite's integers.
                if (tok.isOperator("/") && lastOperand && lastOperand->e + shift == out.size()) {
                    std::size_t next = i + 1;
                    std::size_t nextEnd = next;
                    while (nextEnd < e && in[nextEnd].isName() &&
                           (nextEnd == next || in[nextEnd - 1].isPunct('.')))
                        nextEnd += (nextEnd + 1 < e && in[nextEnd + 1].isPunct('.')) ? 2 : 1;
                    auto decimalOrMoney = [](const QString& t) { return isMoneyType(t) || isDecimalType(t); };
                    const bool nextDecimal = nextEnd > next && !(nextEnd < e && in[nextEnd].isPunct('(')) &&
                                             isColumnOfType(in, next, std::min(nextEnd, e), decimalOrMoney);
                    if (lastOperandDecimal || nextDecimal) {
                        const std::size_t at = lastOperand->b + shift;
                        const bool space = out[at].spaceBefore;
                        out[at].spaceBefore = true;
                        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                                   {gen(TokenKind::Number, QStringLiteral("1.0"), space),
                                    gen(TokenKind::Operator, QStringLiteral("*"), true)});
                    }
                }
                lastOperand.reset();
            }
            out.push_back(tok);
            itemBare = false;
            ++i;
            continue;
        }
        if (tok.isPunct(',')) {
            chain.end(out);
            finishItem(out.size());
            out.push_back(tok);
            itemStart = out.size();
            ++i;
            continue;
        }
        if (tok.isPunct(';'))
            refuse(QStringLiteral("\";\" dentro de una sentencia"));
        if (tok.isName()) {
            const QString u = upper(tok);
            const bool isWord = tok.kind == TokenKind::Word;
            if (isWord && isRefusedKeyword(tok))
                refuse(QStringLiteral("la instrucción %1 no está admitida").arg(u));
            const bool callsFunction = i + 1 < e && in[i + 1].isPunct('(') &&
                                       !(isWord && isKeywordBeforeParen(u)) && !nameBeforeParenIsTable(in, i);
            if (callsFunction) {
                if (!isWord || (i > 0 && in[i - 1].isPunct('.')))
                    refuse(QStringLiteral("la función %1 no está admitida").arg(unquotedName(tok)));
                const bool text = function(in, i, out);
                operand(text ? OperandKind::Text : OperandKind::Other);
                itemBare = false;
                continue;
            }
            if (isWord && u == u"SELECT") {
                chain.end(out);
                endItems();
                out.push_back(tok);
                ++i;
                bool distinct = false;
                if (i < e && (in[i].isWord("DISTINCT") || in[i].isWord("ALL"))) {
                    distinct = in[i].isWord("DISTINCT");
                    out.push_back(in[i++]);
                }
                if (i < e && in[i].isWord("TOP")) {
                    if (sawSetOperator || pendingLimit)
                        refuse(QStringLiteral("TOP en una consulta con UNION"));
                    ++i;
                    Tokens count;
                    if (i < e && in[i].isPunct('(')) {
                        const std::size_t close = matching(in, i);
                        for (std::size_t k = i + 1; k < close; ++k)
                            count.push_back(in[k]);
                        i = close + 1;
                    } else if (i < e) {
                        count.push_back(in[i++]);
                    }
                    // A "?" would move behind the statement's other parameters: only numbers.
                    if (count.size() != 1 || count[0].kind != TokenKind::Number)
                        refuse(QStringLiteral("TOP sin un número"));
                    bool percent = false;
                    if (i < e && in[i].isWord("PERCENT")) {
                        percent = true;
                        ++i;
                    }
                    if (i + 1 < e && in[i].isWord("WITH") && in[i + 1].isWord("TIES"))
                        refuse(QStringLiteral("TOP ... WITH TIES"));
                    if (percent) {
                        if (count[0].text != u"100")
                            refuse(QStringLiteral("TOP %1 PERCENT").arg(count[0].text));
                    } else {
                        count[0].spaceBefore = true;
                        pendingLimit = count;
                    }
                }
                if (distinct || deduplicatingSet) {
                    items = Items::SelectList;
                    itemStart = out.size();
                    itemBare = true;
                }
                continue;
            }
            if (isWord && (u == u"UNION" || u == u"EXCEPT" || u == u"INTERSECT")) {
                if (pendingLimit)
                    refuse(QStringLiteral("TOP en una consulta con UNION"));
                sawSetOperator = true;
            }
            if (isWord && u == u"WITH" && i + 1 < e && in[i + 1].isPunct('('))
                refuse(QStringLiteral("la sugerencia WITH (%1)").arg(i + 2 < e ? in[i + 2].text : QString()));
            if (isWord && u == u"INTO" && selectInto && statementLevel)
                refuse(QStringLiteral("SELECT ... INTO"));
            if (isWord && u == u"COLLATE" && i + 1 < e) {
                out.push_back(tok);
                Token name = in[i + 1];
                name.text = mapCollation(unquotedName(name));
                name.kind = TokenKind::Word;
                out.push_back(name);
                itemBare = true; // an explicit collation is the item's own
                i += 2;
                continue;
            }
            if (isWord && (u == u"GROUP" || u == u"ORDER") && i + 1 < e && in[i + 1].isWord("BY")) {
                chain.end(out);
                endItems();
                out.push_back(tok);
                out.push_back(in[i + 1]);
                // A compound's ORDER BY names its result columns: they carry the arms' collation.
                if (u == u"GROUP" || !anySetOperator) {
                    items = u == u"GROUP" ? Items::GroupBy : Items::OrderBy;
                    itemStart = out.size();
                    itemBare = true;
                }
                i += 2;
                continue;
            }
            if (isWord && u == u"IN") {
                // The left side of IN compares as the collation when it is an expression.
                std::size_t at = out.size();
                if (at > 0 && out[at - 1].isWord("NOT"))
                    --at;
                if (at > 0 && out[at - 1].isPunct(')') && !m_ddl) {
                    chain.end(out);
                    at = out.size() - (out.back().isWord("NOT") ? 1 : 0);
                    pushCollation(out, at);
                }
            }
            if (isWord && isPlainKeyword(u) && !(u == u"NULL")) {
                chain.end(out);
                afterValues = u == u"VALUES";
                if (items != Items::None &&
                    (u == u"HAVING" || u == u"UNION" || u == u"EXCEPT" || u == u"INTERSECT" ||
                     u == u"LIMIT" || u == u"FROM" || u == u"WHERE" || u == u"INTO")) {
                    endItems();
                } else if ((items == Items::OrderBy && (u == u"ASC" || u == u"DESC")) ||
                           (items == Items::SelectList && u == u"AS")) {
                    finishItem(out.size(), true);
                } else if (items == Items::GroupBy && u != u"ASC" && u != u"DESC") {
                    itemBare = false;
                } else if (items != Items::None) {
                    itemBare = false;
                }
                out.push_back(tok);
                ++i;
                continue;
            }
            if (isWord && u == u"NULL") {
                out.push_back(tok);
                operand(OperandKind::Other);
                itemBare = false;
                ++i;
                continue;
            }
            // A column or table name, maybe qualified.
            std::size_t j = i + 1;
            while (j + 1 < e && in[j].isPunct('.') && in[j + 1].isName())
                j += 2;
            if (j < e && in[j].isPunct('.') && j + 1 < e && in[j + 1].isOperator("*"))
                j += 2; // t.*
            // In a select list, a name right after an operand is that item's alias.
            if (items == Items::SelectList && out.size() > itemStart && isOperandEnd(out.back()) &&
                !out.back().isPunct('.')) {
                finishItem(out.size(), true);
            }
            for (std::size_t k = i; k < j; ++k)
                out.push_back(in[k]);
            auto decimalOrMoney = [](const QString& t) { return isMoneyType(t) || isDecimalType(t); };
            operand(columnKind(i, j), isColumnOfType(in, i, j, decimalOrMoney));
            i = j;
            continue;
        }
        if (tok.isPunct('.')) {
            out.push_back(tok);
            ++i;
            continue;
        }
        if (tok.isPunct(')'))
            refuse(QStringLiteral("paréntesis de cierre sin abrir"));
        refuse(QStringLiteral("\"%1\" inesperado").arg(tok.text));
    }
    chain.end(out);
    endItems();
    if (pendingLimit) {
        out.push_back(genWord(QStringLiteral("LIMIT"), true));
        for (const Token& t : *pendingLimit)
            out.push_back(t);
    }
    return anyText;
}

// A compound whose arms use TOP: "SELECT * FROM (arm LIMIT n)" for each such arm, the compound's
// own ORDER BY (after the last arm) kept outside.
bool Walker::setWithTopArms(const Tokens& in, std::size_t b, std::size_t e, Tokens& out)
{
    std::vector<Range> arms;
    std::vector<Range> operators;
    std::size_t armStart = b;
    std::size_t orderBy = e;
    for (std::size_t k = b; k < e; ++k) {
        if (in[k].isPunct('(')) {
            k = matching(in, k);
        } else if (in[k].isWord("UNION") || in[k].isWord("EXCEPT") || in[k].isWord("INTERSECT")) {
            arms.push_back({armStart, k});
            const std::size_t opEnd = k + 1 < e && in[k + 1].isWord("ALL") ? k + 2 : k + 1;
            operators.push_back({k, opEnd});
            armStart = opEnd;
            k = opEnd - 1;
        } else if (in[k].isWord("ORDER") && k + 1 < e && in[k + 1].isWord("BY")) {
            orderBy = k;
            break;
        }
    }
    arms.push_back({armStart, orderBy});
    bool text = false;
    for (std::size_t a = 0; a < arms.size(); ++a) {
        if (a > 0)
            for (std::size_t k = operators[a - 1].b; k < operators[a - 1].e; ++k)
                out.push_back(in[k]);
        const Range arm = arms[a];
        std::size_t top = arm.b + 1;
        if (top < arm.e && (in[top].isWord("DISTINCT") || in[top].isWord("ALL")))
            ++top;
        const bool hasTop =
            arm.e - arm.b > 2 && in[arm.b].isWord("SELECT") && top < arm.e && in[top].isWord("TOP");
        if (hasTop) {
            out.push_back(genWord(QStringLiteral("SELECT"), a > 0));
            out.push_back(gen(TokenKind::Operator, QStringLiteral("*"), true));
            out.push_back(genWord(QStringLiteral("FROM"), true));
            out.push_back(genPunct('(', true));
            const std::size_t at = out.size();
            text = range(in, arm.b, arm.e, out, false) || text;
            if (at < out.size())
                out[at].spaceBefore = false;
            out.push_back(genPunct(')'));
        } else {
            text = range(in, arm.b, arm.e, out, false) || text;
        }
    }
    if (orderBy < e) {
        for (std::size_t k = orderBy; k < e; ++k) {
            if (in[k].isPunct('(')) {
                out.push_back(in[k]);
                const std::size_t close = matching(in, k);
                range(in, k + 1, close, out);
                out.push_back(in[close]);
                k = close;
            } else {
                out.push_back(in[k]);
            }
        }
    }
    return text;
}

// CONVERT(type, x[, style]) and CAST(x AS type).
struct TypeSpec {
    QString name;   // upper case
    QString length; // "" when none; "MAX"
    QString scale;
};

TypeSpec parseType(const Tokens& in, std::size_t b, std::size_t e)
{
    if (b >= e || !in[b].isName())
        refuse(QStringLiteral("tipo de dato esperado en CONVERT/CAST"));
    TypeSpec s;
    s.name = unquotedName(in[b]).toUpper();
    std::size_t i = b + 1;
    if (i < e && in[i].isPunct('(')) {
        const std::size_t close = matching(in, i);
        const auto args = argumentRanges(in, i + 1, close);
        if (!args.empty())
            s.length = renderRange(in, args[0].b, args[0].e).toUpper();
        if (args.size() > 1)
            s.scale = renderRange(in, args[1].b, args[1].e);
        i = close + 1;
    }
    if (i != e)
        refuse(QStringLiteral("tipo de dato no admitido en CONVERT/CAST: %1").arg(renderRange(in, b, e)));
    return s;
}

bool isTextType(const QString& u)
{
    return u == u"CHAR" || u == u"VARCHAR" || u == u"NCHAR" || u == u"NVARCHAR" || u == u"TEXT" ||
           u == u"NTEXT";
}

QString dateStyleFormat(int style)
{
    switch (style) {
    case 1:
        return QStringLiteral("%m/%d/%y");
    case 3:
        return QStringLiteral("%d/%m/%y");
    case 8:
    case 108:
        return QStringLiteral("%H:%M:%S");
    case 11:
        return QStringLiteral("%y/%m/%d");
    case 12:
        return QStringLiteral("%y%m%d");
    case 20:
    case 120:
        return QStringLiteral("%Y-%m-%d %H:%M:%S");
    case 21:
    case 121:
        return QStringLiteral("%Y-%m-%d %H:%M:%f");
    case 23:
        return QStringLiteral("%Y-%m-%d");
    case 101:
        return QStringLiteral("%m/%d/%Y");
    case 102:
        return QStringLiteral("%Y.%m.%d");
    case 103:
        return QStringLiteral("%d/%m/%Y");
    case 104:
        return QStringLiteral("%d.%m.%Y");
    case 105:
        return QStringLiteral("%d-%m-%Y");
    case 110:
        return QStringLiteral("%m-%d-%Y");
    case 111:
        return QStringLiteral("%Y/%m/%d");
    case 112:
        return QStringLiteral("%Y%m%d");
    case 126:
        return QStringLiteral("%Y-%m-%dT%H:%M:%S");
    default:
        return QString();
    }
}

// A date literal read with a style into the stored form; nullopt when it does not parse.
std::optional<QString> dateLiteralWithStyle(const QString& text, int style, bool dateOnly)
{
    static const QRegularExpression dmy(
        QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?: (\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression ymd(
        QStringLiteral(R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(\.\d{1,3})?)?)?$)"));
    int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
    QString frac;
    const QString s = text.trimmed();
    if ((style == 103 || style == 101) && dmy.match(s).hasMatch()) {
        const auto r = dmy.match(s);
        d = r.captured(style == 103 ? 1 : 2).toInt();
        m = r.captured(style == 103 ? 2 : 1).toInt();
        y = r.captured(3).toInt();
        hh = r.captured(4).toInt();
        mi = r.captured(5).toInt();
        ss = r.captured(6).toInt();
    } else if ((style == 0 || style == 120 || style == 121 || style == 126 || style == 23 || style == 112 ||
                style == 20 || style == 21) &&
               ymd.match(s).hasMatch()) {
        const auto r = ymd.match(s);
        y = r.captured(1).toInt();
        m = r.captured(2).toInt();
        d = r.captured(3).toInt();
        hh = r.captured(4).toInt();
        mi = r.captured(5).toInt();
        ss = r.captured(6).toInt();
        frac = r.captured(7);
    } else {
        return std::nullopt;
    }
    if (m < 1 || m > 12 || d < 1 || d > 31 || hh > 23 || mi > 59 || ss > 59)
        return std::nullopt;
    if (QString(frac).remove(u'.').remove(u'0').isEmpty())
        frac.clear();
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(y, 4, 10, QLatin1Char('0'))
                             .arg(m, 2, 10, QLatin1Char('0'))
                             .arg(d, 2, 10, QLatin1Char('0'));
    if (dateOnly)
        return date;
    return date +
           QStringLiteral(" %1:%2:%3")
               .arg(hh, 2, 10, QLatin1Char('0'))
               .arg(mi, 2, 10, QLatin1Char('0'))
               .arg(ss, 2, 10, QLatin1Char('0')) +
           frac;
}

bool Walker::convert(const Tokens& in, std::size_t nameIndex, std::size_t open, std::size_t close,
                     bool isCast, Tokens& out)
{
    Range value{0, 0};
    TypeSpec type;
    std::optional<int> style;
    const QString fname = upper(in[nameIndex]);
    if (isCast) {
        // The last top-level AS separates the value from the type.
        std::optional<std::size_t> as;
        for (std::size_t k = open + 1; k < close; ++k) {
            if (in[k].isPunct('('))
                k = matching(in, k);
            else if (in[k].isWord("AS"))
                as = k;
        }
        if (!as)
            refuse(QStringLiteral("CAST sin AS"));
        value = {open + 1, *as};
        type = parseType(in, *as + 1, close);
    } else {
        const auto args = argumentRanges(in, open + 1, close, &m_parens);
        if (args.size() < 2 || args.size() > 3)
            refuse(QStringLiteral("CONVERT con %1 argumentos").arg(args.size()));
        type = parseType(in, args[0].b, args[0].e);
        value = args[1];
        if (args.size() == 3) {
            if (args[2].e - args[2].b != 1 || in[args[2].b].kind != TokenKind::Number)
                refuse(QStringLiteral("estilo de CONVERT no numérico"));
            style = in[args[2].b].text.toInt();
        }
    }
    const bool space = in[nameIndex].spaceBefore;
    auto emitValue = [&](bool leadingSpace) {
        const std::size_t at = out.size();
        range(in, value.b, value.e, out);
        if (at < out.size())
            out[at].spaceBefore = leadingSpace;
    };
    auto word = [&](const QString& w, bool sp) { out.push_back(genWord(w, sp)); };
    auto punct = [&](char c) { out.push_back(genPunct(c)); };
    auto number = [&](const QString& n) { out.push_back(gen(TokenKind::Number, n, true)); };
    auto castAs = [&](const QString& sqliteType, bool sp) {
        word(QStringLiteral("CAST"), sp);
        punct('(');
        emitValue(false);
        word(QStringLiteral("AS"), true);
        word(sqliteType, true);
        punct(')');
    };
    const QString& t = type.name;
    if (isTextType(t)) {
        // Without a length the server converts to 30 characters.
        QString length = type.length.isEmpty() ? QStringLiteral("30") : type.length;
        if (t == u"TEXT" || t == u"NTEXT")
            length = QStringLiteral("MAX");
        const bool cut = length != u"MAX";
        if (cut) {
            word(QStringLiteral("substr"), space);
            punct('(');
        }
        const bool innerSpace = cut ? false : space;
        // The value's own type decides its text when no style is given: money with two decimals,
        // decimal(p, s) with s, a datetime in the server's default form.
        const bool singleColumn =
            value.e - value.b == 1 || (value.e - value.b == 3 && in[value.b + 1].isPunct('.'));
        const auto facts = singleColumn ? factsOf(in, value.b, value.e) : std::nullopt;
        const bool isNow = value.e - value.b == 3 && in[value.b].isWord("GETDATE");
        const bool dateValue = isNow || (facts && isDateType(facts->declaredType));
        if ((!style || *style == 0 || *style == 100) && dateValue) {
            word(QStringLiteral("sqlserver_datetime_text"), innerSpace);
            punct('(');
            emitValue(false);
            punct(')');
        } else if (!style && facts &&
                   (isMoneyType(facts->declaredType) || isDecimalType(facts->declaredType))) {
            const int scale = isMoneyType(facts->declaredType) ? 2 : decimalScale(facts->declaredType);
            word(QStringLiteral("printf"), innerSpace);
            punct('(');
            out.push_back(gen(TokenKind::String, quoteLiteral(QStringLiteral("%.%1f").arg(scale))));
            punct(',');
            emitValue(true);
            punct(')');
        } else if (style) {
            const QString format = dateStyleFormat(*style);
            if (format.isEmpty())
                refuse(QStringLiteral("el estilo %1 de %2").arg(*style).arg(fname));
            word(QStringLiteral("strftime"), innerSpace);
            punct('(');
            out.push_back(gen(TokenKind::String, quoteLiteral(format)));
            punct(',');
            emitValue(true);
            punct(')');
        } else {
            castAs(QStringLiteral("TEXT"), innerSpace);
        }
        if (cut) {
            punct(',');
            number(QStringLiteral("1"));
            punct(',');
            number(length);
            punct(')');
        }
        return true;
    }
    if (style && !(t == u"DATETIME" || t == u"SMALLDATETIME" || t == u"DATETIME2" || t == u"DATE"))
        refuse(QStringLiteral("el estilo %1 de %2 a %3").arg(*style).arg(fname, t));
    if (t == u"INT" || t == u"BIGINT" || t == u"SMALLINT" || t == u"TINYINT" || t == u"INTEGER") {
        castAs(QStringLiteral("INTEGER"), space);
    } else if (t == u"FLOAT" || t == u"REAL") {
        castAs(QStringLiteral("REAL"), space);
    } else if (t == u"DECIMAL" || t == u"NUMERIC" || t == u"MONEY" || t == u"SMALLMONEY") {
        // SQLite's CAST does not round: round to the type's scale as the server does.
        const QString scale = (t == u"MONEY" || t == u"SMALLMONEY") ? QStringLiteral("4")
                              : type.scale.isEmpty()                ? QStringLiteral("0")
                                                                    : type.scale.trimmed();
        if (scale == u"0") {
            word(QStringLiteral("CAST"), space);
            punct('(');
            word(QStringLiteral("round"), false);
            punct('(');
            castAs(QStringLiteral("REAL"), false);
            punct(')');
            word(QStringLiteral("AS"), true);
            word(QStringLiteral("INTEGER"), true);
            punct(')');
        } else {
            word(QStringLiteral("round"), space);
            punct('(');
            castAs(QStringLiteral("REAL"), false);
            punct(',');
            number(scale);
            punct(')');
        }
    } else if (t == u"DATETIME" || t == u"SMALLDATETIME" || t == u"DATETIME2" || t == u"DATE") {
        const bool dateOnly = t == u"DATE";
        if (value.e - value.b == 1 && in[value.b].kind == TokenKind::String) {
            // A literal is written in the stored form, so that it equals stored dates as text.
            const auto literal = dateLiteralWithStyle(literalInner(in[value.b]), style.value_or(0), dateOnly);
            if (!literal)
                refuse(QStringLiteral("la fecha %1 con el estilo %2")
                           .arg(in[value.b].text)
                           .arg(style.value_or(0)));
            out.push_back(gen(TokenKind::String, quoteLiteral(*literal), space));
            return false;
        }
        if (style && *style != 120 && *style != 121 && *style != 126 && *style != 23 && *style != 20 &&
            *style != 21)
            refuse(QStringLiteral("el estilo %1 de %2 a %3").arg(*style).arg(fname, t));
        word(dateOnly ? QStringLiteral("date") : QStringLiteral("datetime"), space);
        punct('(');
        emitValue(false);
        punct(')');
    } else {
        refuse(QStringLiteral("%1 a %2").arg(fname, t));
    }
    return false;
}

bool Walker::function(const Tokens& in, std::size_t& i, Tokens& out)
{
    const Token& name = in[i];
    const QString u = upper(name);
    const std::size_t open = i + 1;
    const std::size_t close = matching(in, open);
    const auto args = argumentRanges(in, open + 1, close, &m_parens);
    const std::size_t argc = args.size();
    i = close + 1;

    auto needArgs = [&](std::size_t lo, std::size_t hi) {
        if (argc < lo || argc > hi)
            refuse(QStringLiteral("la función %1 con %2 argumentos").arg(u).arg(argc));
    };
    // Emits name(args...) translating each argument; returns whether any argument is text.
    auto emitCall = [&](const QString& newName, std::size_t firstArg = 0) {
        Token n = name;
        n.text = newName;
        n.generated = newName != name.text;
        out.push_back(n);
        out.push_back(in[open]);
        bool text = false;
        for (std::size_t k = firstArg; k < argc; ++k) {
            if (k > firstArg)
                out.push_back(in[args[k].b - 1]); // the comma
            text = range(in, args[k].b, args[k].e, out, false, true) || text;
        }
        out.push_back(in[close]);
        return text;
    };

    static const QSet<QString> textFunctions = {u"LTRIM"_qs, u"RTRIM"_qs, u"REPLACE"_qs, u"SUBSTRING"_qs,
                                                u"UPPER"_qs, u"LOWER"_qs, u"CHAR"_qs,    u"NCHAR"_qs};
    static const QSet<QString> nativeFunctions = {
        u"LTRIM"_qs,   u"RTRIM"_qs, u"REPLACE"_qs,     u"NULLIF"_qs,     u"COALESCE"_qs,   u"ABS"_qs,
        u"MAX"_qs,     u"MIN"_qs,   u"COUNT"_qs,       u"SUM"_qs,        u"AVG"_qs,        u"SUBSTRING"_qs,
        u"UPPER"_qs,   u"LOWER"_qs, u"ROW_NUMBER"_qs,  u"RANK"_qs,       u"DENSE_RANK"_qs, u"NTILE"_qs,
        u"LAG"_qs,     u"LEAD"_qs,  u"FIRST_VALUE"_qs, u"LAST_VALUE"_qs, u"IIF"_qs,        u"FLOOR"_qs,
        u"CEILING"_qs, u"SQRT"_qs,  u"SIGN"_qs,        u"POWER"_qs,      u"CHAR"_qs,       u"EXP"_qs,
        u"LOG10"_qs,   u"PI"_qs,
    };

    if (u == u"CONVERT" || u == u"CAST")
        return convert(in, open - 1, open, close, u == u"CAST", out);
    if (u == u"AVG" && argc == 1) {
        // The average of an integer column is an integer, cut toward zero as on the server.
        std::size_t vb = args[0].b;
        if (vb < args[0].e && (in[vb].isWord("DISTINCT") || in[vb].isWord("ALL")))
            ++vb;
        if (isColumnOfType(in, vb, args[0].e, isIntegerType) &&
            (args[0].e - vb == 1 || (args[0].e - vb == 3 && in[vb + 1].isPunct('.')))) {
            out.push_back(genWord(QStringLiteral("CAST"), name.spaceBefore));
            out.push_back(genPunct('('));
            Token n = name;
            n.spaceBefore = false;
            out.push_back(n);
            out.push_back(in[open]);
            range(in, args[0].b, args[0].e, out, false, true);
            out.push_back(in[close]);
            out.push_back(genWord(QStringLiteral("AS"), true));
            out.push_back(genWord(QStringLiteral("INTEGER"), true));
            out.push_back(genPunct(')'));
            return false;
        }
    }
    if (u == u"COUNT" && argc == 1 && in[args[0].b].isWord("DISTINCT")) {
        // COUNT(DISTINCT expression) tells values apart as the collation does.
        emitCall(name.text);
        const std::size_t vb = args[0].b + 1;
        const std::size_t ve = args[0].e;
        const bool bareColumn = ve - vb == 1 || (ve - vb == 3 && in[vb].isName() && in[vb + 1].isPunct('.') &&
                                                 in[vb + 2].isName());
        if (!bareColumn && !m_ddl)
            pushCollation(out, out.size() - 1);
        return false;
    }
    if (u == u"ISDATE") {
        needArgs(1, 1);
        emitCall(QStringLiteral("isdate"));
        return false;
    }
    if (u == u"REPLICATE") {
        needArgs(2, 2);
        emitCall(QStringLiteral("replicate"));
        return true;
    }
    if (u == u"SCHEMA_ID") {
        // One schema, dbo, number 1.
        needArgs(0, 1);
        if (argc == 1 && !(args[0].e - args[0].b == 1 && in[args[0].b].kind == TokenKind::String &&
                           literalInner(in[args[0].b]).compare(u"dbo", Qt::CaseInsensitive) == 0))
            refuse(QStringLiteral("SCHEMA_ID de un esquema distinto de dbo"));
        out.push_back(gen(TokenKind::Number, QStringLiteral("1"), name.spaceBefore));
        return false;
    }
    if (u == u"ROUND") {
        needArgs(2, 2);
        emitCall(name.text);
        return false;
    }
    if (nativeFunctions.contains(u)) {
        if (u == u"SUBSTRING")
            needArgs(3, 3);
        if (u == u"NULLIF")
            needArgs(2, 2);
        const bool argText = emitCall(name.text);
        if (textFunctions.contains(u))
            return true;
        return (u == u"COALESCE" || u == u"NULLIF" || u == u"IIF" || u == u"MAX" || u == u"MIN") && argText;
    }
    if (u == u"ISNULL") {
        needArgs(2, 2);
        return emitCall(QStringLiteral("ifnull"));
    }
    if (u == u"LEN") {
        needArgs(1, 1);
        emitCall(QStringLiteral("sqlserver_len"));
        return false;
    }
    if (u == u"CHARINDEX") {
        needArgs(2, 3);
        emitCall(QStringLiteral("charindex"));
        return false;
    }
    if (u == u"RIGHT") {
        needArgs(2, 2);
        emitCall(QStringLiteral("sqlserver_right"));
        return true;
    }
    if (u == u"ASCII" || u == u"UNICODE") {
        needArgs(1, 1);
        emitCall(QStringLiteral("unicode"));
        return false;
    }
    if (u == u"DATALENGTH" || u == u"YEAR" || u == u"MONTH" || u == u"DAY") {
        needArgs(1, 1);
        emitCall(u.toLower());
        return false;
    }
    if (u == u"OBJECT_ID") {
        needArgs(1, 2);
        emitCall(QStringLiteral("object_id"));
        return false;
    }
    if (u == u"SCOPE_IDENTITY") {
        needArgs(0, 0);
        emitCall(QStringLiteral("last_insert_rowid"));
        return false;
    }
    if (u == u"GETDATE" || u == u"GETUTCDATE" || u == u"SYSDATETIME") {
        needArgs(0, 0);
        out.push_back(genWord(QStringLiteral("datetime"), name.spaceBefore));
        out.push_back(genPunct('('));
        out.push_back(gen(TokenKind::String, QStringLiteral("'now'")));
        if (u != u"GETUTCDATE") {
            out.push_back(genPunct(','));
            out.push_back(gen(TokenKind::String, QStringLiteral("'localtime'")));
        }
        out.push_back(genPunct(')'));
        return false;
    }
    if (u == u"LEFT") {
        // "left(" cannot be called in SQLite (LEFT is a join keyword): substr(x, 1, n).
        needArgs(2, 2);
        out.push_back(genWord(QStringLiteral("substr"), name.spaceBefore));
        out.push_back(in[open]);
        range(in, args[0].b, args[0].e, out, false, true);
        out.push_back(genPunct(','));
        out.push_back(gen(TokenKind::Number, QStringLiteral("1"), true));
        out.push_back(genPunct(','));
        const std::size_t at = out.size();
        range(in, args[1].b, args[1].e, out, false, true);
        if (at < out.size())
            out[at].spaceBefore = true;
        out.push_back(in[close]);
        return true;
    }
    if (u == u"DATEADD" || u == u"DATEDIFF") {
        needArgs(3, 3);
        if (args[0].e - args[0].b != 1 || in[args[0].b].kind != TokenKind::Word)
            refuse(QStringLiteral("parte de fecha no válida en %1").arg(u));
        static const QHash<QString, QString> parts = {
            {u"YEAR"_qs, u"year"_qs},       {u"YY"_qs, u"year"_qs},    {u"YYYY"_qs, u"year"_qs},
            {u"QUARTER"_qs, u"quarter"_qs}, {u"QQ"_qs, u"quarter"_qs}, {u"Q"_qs, u"quarter"_qs},
            {u"MONTH"_qs, u"month"_qs},     {u"MM"_qs, u"month"_qs},   {u"M"_qs, u"month"_qs},
            {u"DAY"_qs, u"day"_qs},         {u"DD"_qs, u"day"_qs},     {u"D"_qs, u"day"_qs},
            {u"HOUR"_qs, u"hour"_qs},       {u"HH"_qs, u"hour"_qs},    {u"MINUTE"_qs, u"minute"_qs},
            {u"MI"_qs, u"minute"_qs},       {u"N"_qs, u"minute"_qs},   {u"SECOND"_qs, u"second"_qs},
            {u"SS"_qs, u"second"_qs},       {u"S"_qs, u"second"_qs},   {u"WEEK"_qs, u"week"_qs},
            {u"WK"_qs, u"week"_qs},         {u"WW"_qs, u"week"_qs},
        };
        const QString part = parts.value(upper(in[args[0].b]));
        if (part.isEmpty())
            refuse(QStringLiteral("la parte de fecha %1 en %2").arg(in[args[0].b].text, u));
        out.push_back(genWord(u.toLower(), name.spaceBefore));
        out.push_back(in[open]);
        out.push_back(gen(TokenKind::String, quoteLiteral(part)));
        for (std::size_t k = 1; k < 3; ++k) {
            out.push_back(in[args[k].b - 1]);
            range(in, args[k].b, args[k].e, out, false, true);
        }
        out.push_back(in[close]);
        return false;
    }
    refuse(QStringLiteral("la función %1 no está admitida").arg(name.text));
}

// ---- statements ----------------------------------------------------------------------------

class StatementTranslator {
public:
    explicit StatementTranslator(const TranslatorContext& context) : m_context(context) {}
    std::vector<SqliteStep> translate(Tokens tokens);
    QString condition(Tokens tokens, bool* negate);

private:
    Tokens normalizeNames(const Tokens& in);
    QString dml(const Tokens& t, bool isSelect = false, std::set<std::size_t> dateTargets = {});
    std::vector<SqliteStep> createTable(const Tokens& t, std::size_t nameAt);
    std::vector<SqliteStep> createIndex(const Tokens& t, std::size_t at);
    std::vector<SqliteStep> createView(const Tokens& t, std::size_t nameAt);
    std::vector<SqliteStep> drop(const Tokens& t);
    std::vector<SqliteStep> alter(const Tokens& t);
    std::vector<SqliteStep> update(Tokens t);
    std::vector<SqliteStep> remove(Tokens t);
    std::vector<SqliteStep> insert(Tokens t);

    const TranslatorContext& m_context;
};

// dbo. and three-part names are dropped (the family database is SQLite's main database);
// #temp tables become this connection's TEMP tables; table hints are dropped.
Tokens StatementTranslator::normalizeNames(const Tokens& input)
{
    Tokens in = input; // a dropped prefix hands its leading blank to the name that stays
    Tokens out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        const bool prevDot = !out.empty() && out.back().isPunct('.');
        // X.dbo.T / X..T: drop the database and owner parts.
        if (t.isName() && !prevDot && i + 2 < in.size() && in[i + 1].isPunct('.')) {
            std::size_t j = i + 2;
            if (in[j].isPunct('.')) {
                ++j; // "X..T"
            } else if (in[j].isName() && unquotedName(in[j]).compare(u"dbo", Qt::CaseInsensitive) == 0 &&
                       j + 1 < in.size() && in[j + 1].isPunct('.') &&
                       unquotedName(t).compare(u"dbo", Qt::CaseInsensitive) != 0) {
                j += 2; // "X.dbo.T"
            } else if (unquotedName(t).compare(u"dbo", Qt::CaseInsensitive) == 0) {
                j = i + 2; // "dbo.T"
            } else {
                j = 0;
            }
            if (j != 0 && j < in.size() && (in[j].isName() || in[j].kind == TokenKind::TempName)) {
                // The name that stays is looked at again, as it may start a prefix of its own.
                in[j].spaceBefore = t.spaceBefore;
                i = j - 1;
                continue;
            }
        }
        if (t.kind == TokenKind::TempName) {
            QString name = t.text;
            name.replace(u'"', QStringLiteral("\"\""));
            out.push_back(genWord(QStringLiteral("temp"), t.spaceBefore));
            out.push_back(genPunct('.'));
            out.push_back(gen(TokenKind::QuotedName, u'"' + name + u'"'));
            continue;
        }
        // WITH (NOLOCK) and the older "(NOLOCK)" after a table name.
        const bool withHint = t.isWord("WITH") && i + 2 < in.size() && in[i + 1].isPunct('(') &&
                              in[i + 2].kind == TokenKind::Word && isTableHint(upper(in[i + 2]));
        const bool bareHint = t.isPunct('(') && i + 2 < in.size() && in[i + 1].isWord("NOLOCK") &&
                              in[i + 2].isPunct(')') && !out.empty() && out.back().isName();
        if (withHint || bareHint) {
            const std::size_t open = withHint ? i + 1 : i;
            const std::size_t close = matching(in, open);
            for (std::size_t k = open + 1; k < close; ++k) {
                if (in[k].kind == TokenKind::Word && !isTableHint(upper(in[k])) && !in[k].isWord("INDEX"))
                    refuse(QStringLiteral("la sugerencia de tabla %1 no está admitida").arg(in[k].text));
            }
            i = close;
            continue;
        }
        if (t.isName() && unquotedName(t).compare(u"sys", Qt::CaseInsensitive) == 0 && i + 2 < in.size() &&
            in[i + 1].isPunct('.') && unquotedName(in[i + 2]).compare(u"tables", Qt::CaseInsensitive) == 0) {
            // The catalog of tables, as an existence probe reads it (name, schema_id, object_id).
            const Tokens catalog = [&] {
                const auto lexed = tokenize(QStringLiteral(
                    "(SELECT name, 1 AS schema_id, rowid AS object_id, 'U' AS type FROM sqlite_master WHERE "
                    "type = 'table' AND name NOT LIKE 'sqlite%')"));
                return lexed.tokens;
            }();
            for (Token k : catalog) {
                k.generated = true;
                out.push_back(k);
            }
            out[out.size() - catalog.size()].spaceBefore = t.spaceBefore;
            const bool aliased = i + 3 < in.size() && in[i + 3].isName() &&
                                 !(in[i + 3].kind == TokenKind::Word && isPlainKeyword(upper(in[i + 3])) &&
                                   !in[i + 3].isWord("AS"));
            if (!aliased)
                out.push_back(genWord(QStringLiteral("tables"), true));
            i += 2;
            continue;
        }
        if (t.isName() && unquotedName(t).compare(u"sys", Qt::CaseInsensitive) == 0 && i + 1 < in.size() &&
            in[i + 1].isPunct('.'))
            refuse(QStringLiteral("el catálogo sys.%1 no está admitido")
                       .arg(i + 2 < in.size() ? in[i + 2].text : QString()));
        out.push_back(t);
    }
    return out;
}

QString StatementTranslator::dml(const Tokens& t, bool isSelect, std::set<std::size_t> dateTargets)
{
    Walker w(m_context, false);
    w.collectTables(t);
    w.selectInto = isSelect;
    w.dateTargets = std::move(dateTargets);
    Tokens out;
    w.range(t, 0, t.size(), out, true);
    return render(out);
}

QString StatementTranslator::condition(Tokens tokens, bool* negate)
{
    tokens = normalizeNames(tokens);
    *negate = false;
    std::size_t i = 0;
    if (i < tokens.size() && tokens[i].isWord("NOT") && i + 1 < tokens.size() &&
        tokens[i + 1].isWord("EXISTS")) {
        *negate = true;
        ++i;
    }
    if (i < tokens.size() && tokens[i].isWord("EXISTS") && i + 1 < tokens.size() &&
        tokens[i + 1].isPunct('(') && matching(tokens, i + 1) == tokens.size() - 1) {
        Tokens inner(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 2, tokens.end() - 1);
        if (!inner.empty())
            inner.front().spaceBefore = false;
        return dml(inner);
    }
    *negate = false;
    Walker w(m_context, false);
    w.collectTables(tokens);
    Tokens out;
    w.range(tokens, 0, tokens.size(), out);
    if (!out.empty())
        out.front().spaceBefore = false;
    return QStringLiteral("SELECT 1 WHERE ") + render(out);
}

std::vector<SqliteStep> single(const QString& sql)
{
    return {SqliteStep{sql, {}, false, {}, {}}};
}

std::vector<SqliteStep> StatementTranslator::translate(Tokens tokens)
{
    if (tokens.empty())
        return {};
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Variable && t.text.compare(u"@@IDENTITY", Qt::CaseInsensitive) != 0)
            refuse(QStringLiteral("la variable %1 no está admitida").arg(t.text));
    }
    tokens.front().spaceBefore = false;
    const Token& first = tokens.front();
    const QString verb = upper(first);
    if (first.kind != TokenKind::Word)
        refuse(QStringLiteral("la sentencia empieza con \"%1\"").arg(first.text));

    if (verb == u"SET") {
        if (tokens.size() >= 2 && isSessionOption(tokens[1]))
            return {}; // session options have no SQLite counterpart and change nothing we rely on
        refuse(QStringLiteral("SET %1").arg(tokens.size() >= 2 ? tokens[1].text : QString()));
    }
    tokens = normalizeNames(tokens);
    if (verb == u"WITH") {
        // A CTE heading an UPDATE/DELETE/INSERT takes the UPDATE ... FROM forms, written per dialect.
        int depth = 0;
        for (const Token& t : tokens) {
            if (t.isPunct('('))
                ++depth;
            else if (t.isPunct(')'))
                --depth;
            else if (depth == 0 && (t.isWord("UPDATE") || t.isWord("DELETE") || t.isWord("INSERT")))
                refuse(QStringLiteral("WITH ... %1").arg(t.text.toUpper()));
        }
    }
    if (verb == u"SELECT" || verb == u"WITH")
        return single(dml(tokens, true));
    if (verb == u"INSERT")
        return insert(tokens);
    if (verb == u"UPDATE")
        return update(tokens);
    if (verb == u"DELETE")
        return remove(tokens);
    if (verb == u"CREATE") {
        std::size_t i = 1;
        if (i < tokens.size() && tokens[i].isWord("TABLE"))
            return createTable(tokens, i + 1);
        if (i < tokens.size() && tokens[i].isWord("VIEW"))
            return createView(tokens, i + 1);
        std::size_t j = i;
        if (j < tokens.size() && tokens[j].isWord("UNIQUE"))
            ++j;
        if (j < tokens.size() && (tokens[j].isWord("CLUSTERED") || tokens[j].isWord("NONCLUSTERED")))
            ++j;
        if (j < tokens.size() && tokens[j].isWord("INDEX"))
            return createIndex(tokens, i);
        refuse(QStringLiteral("CREATE %1").arg(i < tokens.size() ? tokens[i].text.toUpper() : QString()));
    }
    if (verb == u"DROP")
        return drop(tokens);
    if (verb == u"ALTER")
        return alter(tokens);
    refuse(QStringLiteral("la instrucción %1 no está admitida").arg(verb));
}

// Index just past a (maybe qualified) name starting at i.
std::size_t skipName(const Tokens& t, std::size_t i)
{
    if (i >= t.size() || !t[i].isName())
        refuse(QStringLiteral("se esperaba un nombre de tabla"));
    ++i;
    while (i + 1 < t.size() && t[i].isPunct('.') && t[i + 1].isName())
        i += 2;
    return i;
}

std::vector<SqliteStep> StatementTranslator::insert(Tokens t)
{
    if (t.size() < 2)
        refuse(QStringLiteral("INSERT incompleto"));
    if (!t[1].isWord("INTO"))
        t.insert(t.begin() + 1, genWord(QStringLiteral("INTO"), true));
    // Literals of VALUES rows that go into datetime columns are dates.
    std::set<std::size_t> dateTargets;
    const std::size_t nameEnd = skipName(t, 2);
    if (m_context.columnFacts && nameEnd < t.size() && t[nameEnd].isPunct('(')) {
        const QString table = unquotedName(t[nameEnd - 1]);
        const std::size_t listEnd = matching(t, nameEnd);
        std::vector<bool> isDate;
        for (const auto& c : argumentRanges(t, nameEnd + 1, listEnd)) {
            const auto facts =
                c.e - c.b == 1 ? m_context.columnFacts(table, unquotedName(t[c.b])) : std::nullopt;
            isDate.push_back(facts && isDateType(facts->declaredType));
        }
        std::size_t k = listEnd + 1;
        if (k < t.size() && t[k].isWord("VALUES")) {
            ++k;
            while (k < t.size() && t[k].isPunct('(')) {
                const std::size_t close = matching(t, k);
                const auto values = argumentRanges(t, k + 1, close);
                for (std::size_t v = 0; v < values.size() && v < isDate.size(); ++v) {
                    if (isDate[v] && values[v].e - values[v].b == 1 &&
                        t[values[v].b].kind == TokenKind::String)
                        dateTargets.insert(values[v].b);
                }
                k = close + 1;
                if (k < t.size() && t[k].isPunct(','))
                    ++k;
            }
        }
    }
    return single(dml(t, false, std::move(dateTargets)));
}

std::vector<SqliteStep> StatementTranslator::update(Tokens t)
{
    // UPDATE TOP (n): the rows to change are the first n the condition finds.
    std::optional<Token> top;
    if (t.size() > 1 && t[1].isWord("TOP")) {
        std::size_t k = 2;
        Tokens count;
        if (k < t.size() && t[k].isPunct('(')) {
            const std::size_t close = matching(t, k);
            count.assign(t.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                         t.begin() + static_cast<std::ptrdiff_t>(close));
            k = close + 1;
        } else if (k < t.size()) {
            count.push_back(t[k++]);
        }
        if (count.size() != 1 || count[0].kind != TokenKind::Number)
            refuse(QStringLiteral("UPDATE TOP sin un número"));
        if (k < t.size() && t[k].isWord("PERCENT"))
            refuse(QStringLiteral("UPDATE TOP ... PERCENT"));
        top = count[0];
        top->spaceBefore = true;
        t.erase(t.begin() + 1, t.begin() + static_cast<std::ptrdiff_t>(k));
        t[1].spaceBefore = true;
    }
    const std::size_t nameEnd = skipName(t, 1);
    const QString target = unquotedName(t[nameEnd - 1]);
    if (nameEnd >= t.size() || !t[nameEnd].isWord("SET"))
        refuse(QStringLiteral("UPDATE con alias o sin SET"));
    // SET items: drop "target." before the assigned column; another qualifier means the
    // UPDATE ... FROM form, which is written per dialect.
    int depth = 0;
    bool atItemStart = true;
    for (std::size_t i = nameEnd + 1; i < t.size(); ++i) {
        if (t[i].isPunct('('))
            ++depth;
        else if (t[i].isPunct(')'))
            --depth;
        if (depth != 0)
            continue;
        if (t[i].isWord("FROM"))
            refuse(QStringLiteral("UPDATE ... FROM"));
        if (t[i].isWord("WHERE"))
            break;
        if (atItemStart && i + 2 < t.size() && t[i].isName() && t[i + 1].isPunct('.') && t[i + 2].isName()) {
            if (unquotedName(t[i]).compare(target, Qt::CaseInsensitive) != 0)
                refuse(
                    QStringLiteral("UPDATE con la columna calificada %1.%2").arg(t[i].text, t[i + 2].text));
            t[i + 2].spaceBefore = t[i].spaceBefore;
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i),
                    t.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        }
        atItemStart = t[i].isPunct(',');
    }
    if (top) {
        std::size_t where = t.size();
        int level = 0;
        for (std::size_t i = nameEnd; i < t.size(); ++i) {
            if (t[i].isPunct('('))
                ++level;
            else if (t[i].isPunct(')'))
                --level;
            else if (level == 0 && t[i].isWord("WHERE")) {
                where = i;
                break;
            }
        }
        Tokens limited(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(where));
        for (const char* w : {"WHERE", "rowid", "IN"})
            limited.push_back(genWord(QString::fromLatin1(w), true));
        limited.push_back(genPunct('(', true));
        limited.push_back(genWord(QStringLiteral("SELECT")));
        limited.push_back(genWord(QStringLiteral("rowid"), true));
        limited.push_back(genWord(QStringLiteral("FROM"), true));
        for (std::size_t i = 1; i < nameEnd; ++i)
            limited.push_back(t[i]);
        limited.insert(limited.end(), t.begin() + static_cast<std::ptrdiff_t>(where), t.end());
        limited.push_back(genWord(QStringLiteral("LIMIT"), true));
        limited.push_back(*top);
        limited.push_back(genPunct(')'));
        return single(dml(limited));
    }
    return single(dml(t));
}

std::vector<SqliteStep> StatementTranslator::remove(Tokens t)
{
    if (t.size() < 2)
        refuse(QStringLiteral("DELETE incompleto"));
    if (t[1].isWord("TOP"))
        refuse(QStringLiteral("DELETE TOP"));
    if (!t[1].isWord("FROM")) {
        const std::size_t nameEnd = skipName(t, 1);
        if (nameEnd < t.size() && t[nameEnd].isWord("FROM"))
            refuse(QStringLiteral("DELETE ... FROM ... JOIN"));
        t.insert(t.begin() + 1, genWord(QStringLiteral("FROM"), true));
    } else {
        const std::size_t nameEnd = skipName(t, 2);
        if (nameEnd < t.size() && t[nameEnd].isWord("FROM"))
            refuse(QStringLiteral("DELETE ... FROM ... JOIN"));
    }
    return single(dml(t));
}

// ---- DDL -----------------------------------------------------------------------------------

struct ColumnOut {
    QString name; // as written (brackets kept)
    QString bareName;
    QString declaredType;
    bool identity = false;
    QStringList parts;                         // constraints, in order
    std::optional<std::size_t> primaryKeyPart; // index in parts of the inline PRIMARY KEY
    bool isDate = false;                       // datetime types: kept in the stored form
    int fixedLength = 0;                       // char(n), nchar(n): kept padded to n
};

bool isConstraintStart(const Token& t)
{
    return t.isWord("CONSTRAINT") || t.isWord("NOT") || t.isWord("NULL") || t.isWord("PRIMARY") ||
           t.isWord("UNIQUE") || t.isWord("CHECK") || t.isWord("REFERENCES") || t.isWord("COLLATE") ||
           t.isWord("IDENTITY") || t.isWord("DEFAULT") || t.isWord("FOREIGN");
}

QString quoteName(const QString& s)
{
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString ddlExpression(const TranslatorContext& context, const Tokens& t, std::size_t b, std::size_t e)
{
    Walker w(context, true);
    Tokens out;
    w.range(t, b, e, out);
    if (!out.empty())
        out.front().spaceBefore = false;
    return render(out);
}

// Column definition [b, e): name type [(n[,m])] constraints...
ColumnOut columnDefinition(const TranslatorContext& context, const Tokens& t, std::size_t b, std::size_t e,
                           const QString& table, bool forAlter)
{
    ColumnOut c;
    c.name = t[b].text;
    c.bareName = unquotedName(t[b]);
    std::size_t i = b + 1;
    if (i < e && t[i].isWord("AS"))
        refuse(QStringLiteral("la columna calculada %1").arg(c.bareName));
    if (i >= e || !t[i].isName())
        refuse(QStringLiteral("la columna %1 no tiene tipo").arg(c.bareName));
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
    int length = -1;
    if (!typeArgs.isEmpty() && typeArgs.first().compare(u"max", Qt::CaseInsensitive) == 0) {
        // SQLite's type names take numbers only: the (max) types are declared as their long forms.
        c.declaredType = type == u"nvarchar"    ? QStringLiteral("ntext")
                         : type == u"varbinary" ? QStringLiteral("image")
                                                : QStringLiteral("text");
    } else {
        c.declaredType = typeArgs.isEmpty() ? type : type + u'(' + typeArgs.join(u',') + u')';
        if (isText && !typeArgs.isEmpty())
            length = typeArgs.first().toInt();
    }
    QString collation = isText ? QString::fromLatin1(kSqlServerCollation) : QString();
    QString pendingName;
    auto take = [&](const QString& body) {
        c.parts << (pendingName.isEmpty() ? body : QStringLiteral("CONSTRAINT %1 %2").arg(pendingName, body));
        pendingName.clear();
    };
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
            if (forAlter)
                refuse(QStringLiteral("ALTER TABLE ... ADD con IDENTITY"));
            c.identity = true;
            ++i;
            if (i < e && t[i].isPunct('(')) {
                const std::size_t close = matching(t, i);
                const auto a = argumentRanges(t, i + 1, close);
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
            while (i < e && (t[i].isWord("CLUSTERED") || t[i].isWord("NONCLUSTERED") || t[i].isWord("ASC") ||
                             t[i].isWord("DESC")))
                ++i;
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
            const bool parenthesized = t[start].isPunct('(') && matching(t, start) == i - 1;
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
    if (c.identity) {
        c.declaredType = QStringLiteral("INTEGER");
        if (c.primaryKeyPart) {
            c.parts[static_cast<qsizetype>(*c.primaryKeyPart)] += QStringLiteral(" AUTOINCREMENT");
        } else {
            c.primaryKeyPart = 0;
            c.parts.prepend(QStringLiteral("PRIMARY KEY AUTOINCREMENT"));
        }
    }
    if (!collation.isEmpty())
        c.parts << QStringLiteral("COLLATE ") + collation;
    c.isDate = type == u"datetime" || type == u"smalldatetime" || type == u"datetime2" || type == u"date";
    if ((type == u"char" || type == u"nchar") && length <= 8000)
        c.fixedLength = typeArgs.isEmpty() ? 1 : length;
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
// One pair per column (after INSERT, after UPDATE OF it), so that adding or dropping a column
// touches only its own.
QString fixTriggerName(const QString& table, const QString& column, bool onInsert)
{
    return quoteName(QStringLiteral("TR_FIX_%1_%2_%3")
                         .arg(table, column, onInsert ? QStringLiteral("INS") : QStringLiteral("UPD")));
}

std::vector<SqliteStep> fixTriggers(const QString& tableText, const QString& bareTable, bool temp,
                                    const ColumnOut& c)
{
    std::vector<SqliteStep> steps;
    if (!c.isDate && c.fixedLength <= 0)
        return steps;
    // Inside a TEMP trigger the temp table is named without its schema.
    const QString target = temp ? quoteName(bareTable) : tableText;
    const QString value = QStringLiteral("NEW.") + c.name;
    const QString fixed = c.isDate ? QStringLiteral("sqlserver_datetime(%1)").arg(value)
                                   : QStringLiteral("sqlserver_char(%1, %2)").arg(value).arg(c.fixedLength);
    const QString when = c.isDate ? QStringLiteral("%1 IS NOT %2").arg(value, fixed)
                                  : QStringLiteral("length(%1) < %2").arg(value).arg(c.fixedLength);
    for (const bool onInsert : {true, false}) {
        steps.push_back(SqliteStep{
            QStringLiteral(
                "CREATE %1TRIGGER %2 AFTER %3 ON %4 FOR EACH ROW WHEN %5 BEGIN UPDATE %4 SET %6 = %7 "
                "WHERE rowid = NEW.rowid; END")
                .arg(temp ? QStringLiteral("TEMP ") : QString(),
                     fixTriggerName(bareTable, c.bareName, onInsert),
                     onInsert ? QStringLiteral("INSERT") : QStringLiteral("UPDATE OF ") + c.name, target,
                     when, c.name, fixed),
            {},
            false,
            {},
            {}});
    }
    return steps;
}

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
    n.bare = unquotedName(t[e - 1]);
    n.temp = e - b == 3 && t[b].isWord("temp") && t[b].generated;
    return n;
}

std::vector<SqliteStep> StatementTranslator::createTable(const Tokens& t, std::size_t nameAt)
{
    const std::size_t nameEnd = skipName(t, nameAt);
    const TableName table = tableName(t, nameAt, nameEnd);
    if (nameEnd >= t.size() || !t[nameEnd].isPunct('('))
        refuse(QStringLiteral("CREATE TABLE %1 sin columnas").arg(table.bare));
    const std::size_t close = matching(t, nameEnd);
    // What follows the column list only places the table on the server's storage.
    for (std::size_t i = close + 1; i < t.size(); ++i) {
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
            otherConstraints << (name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(name)) +
                                    renderRange(t, i, el.e).trimmed();
            continue;
        }
        if (!name.isEmpty())
            refuse(QStringLiteral("la restricción %1 de CREATE TABLE %2").arg(name, table.bare));
        columns.push_back(columnDefinition(m_context, t, el.b, el.e, table.bare, false));
    }

    // SQLite allows one primary key, and the identity column must be it: a declared key on
    // other columns keeps its uniqueness as UNIQUE.
    const auto identity =
        std::find_if(columns.begin(), columns.end(), [](const ColumnOut& c) { return c.identity; });
    if (identity != columns.end()) {
        for (auto& c : columns) {
            if (&c != &*identity && c.primaryKeyPart)
                c.parts[static_cast<qsizetype>(*c.primaryKeyPart)].replace(QStringLiteral("PRIMARY KEY"),
                                                                           QStringLiteral("UNIQUE"));
        }
        for (auto it = keys.begin(); it != keys.end();) {
            if (it->primary && it->columns == QStringList{identity->bareName.toLower()}) {
                if (!it->name.isEmpty())
                    identity->parts[static_cast<qsizetype>(*identity->primaryKeyPart)].prepend(
                        QStringLiteral("CONSTRAINT %1 ").arg(it->name));
                it = keys.erase(it);
                continue;
            }
            it->primary = false;
            ++it;
        }
    }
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
    for (const auto& c : columns) {
        const auto triggers = fixTriggers(table.text, table.bare, table.temp, c);
        steps.insert(steps.end(), triggers.begin(), triggers.end());
    }
    return steps;
}

std::vector<SqliteStep> StatementTranslator::createIndex(const Tokens& t, std::size_t at)
{
    bool unique = false;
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
        if (t[k].isWord("INCLUDE") || (t[k].isWord("WITH") && k + 1 < t.size() && t[k + 1].isPunct('('))) {
            k = matching(t, t[k].isWord("INCLUDE") ? k + 1 : k + 1);
            continue;
        }
        if (t[k].isWord("ON")) {
            ++k;
            continue;
        }
        if (t[k].isWord("WHERE")) {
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
    if (i >= t.size() || !t[i].isWord("AS"))
        refuse(QStringLiteral("CREATE VIEW con opciones"));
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
                const std::size_t tableEnd = skipName(t, end + 1);
                steps.push_back(
                    SqliteStep{QStringLiteral("DROP INDEX %1%2").arg(ifExists, name), {}, false, {}, {}});
                i = tableEnd;
            } else {
                steps.push_back(SqliteStep{
                    QStringLiteral("DROP INDEX %1%2").arg(ifExists, t[end - 1].text), {}, false, {}, {}});
                i = end;
            }
        } else {
            steps.push_back(
                SqliteStep{QStringLiteral("DROP %1 %2%3").arg(what, ifExists, name), {}, false, {}, {}});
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
        for (const auto& def : argumentRanges(t, b, t.size())) {
            if (def.b >= def.e)
                refuse(QStringLiteral("ALTER TABLE %1 ADD vacío").arg(table.bare));
            if (isConstraintStart(t[def.b]) || t[def.b].isWord("FOREIGN"))
                refuse(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT"));
            const ColumnOut c = columnDefinition(m_context, t, def.b, def.e, table.bare, true);
            steps.push_back(
                SqliteStep{QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.text, columnText(c)),
                           {},
                           false,
                           {},
                           {}});
            const auto triggers = fixTriggers(table.text, table.bare, table.temp, c);
            steps.insert(steps.end(), triggers.begin(), triggers.end());
        }
        return steps;
    }
    if (action.isWord("DROP") && nameEnd + 2 < t.size() && t[nameEnd + 1].isWord("COLUMN")) {
        std::vector<SqliteStep> steps;
        for (const auto& def : argumentRanges(t, nameEnd + 2, t.size())) {
            if (def.e - def.b != 1 || !t[def.b].isName())
                refuse(QStringLiteral("ALTER TABLE ... DROP COLUMN"));
            // The column's own triggers would keep SQLite from dropping it.
            for (const bool onInsert : {true, false})
                steps.push_back(
                    SqliteStep{QStringLiteral("DROP TRIGGER IF EXISTS %1%2")
                                   .arg(table.temp ? QStringLiteral("temp.") : QString(),
                                        fixTriggerName(table.bare, unquotedName(t[def.b]), onInsert)),
                               {},
                               false,
                               {},
                               {}});
            steps.push_back(
                SqliteStep{QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.text, t[def.b].text),
                           {},
                           false,
                           {},
                           {}});
        }
        return steps;
    }
    refuse(QStringLiteral("ALTER TABLE ... %1").arg(action.text.toUpper()));
}

// ---- batch structure -----------------------------------------------------------------------

class BatchParser {
public:
    BatchParser(const Tokens& tokens, const TranslatorContext& context) : m_t(tokens), m_statements(context)
    {
    }

    std::vector<SqliteStep> parseAll()
    {
        std::vector<SqliteStep> steps;
        while (skipSeparators())
            parseStatement(steps);
        return steps;
    }

private:
    bool atEnd() const { return m_pos >= m_t.size(); }
    const Token& cur() const { return m_t[m_pos]; }
    bool skipSeparators()
    {
        while (!atEnd() && (cur().isPunct(';') || cur().kind == TokenKind::GoLine))
            ++m_pos;
        return !atEnd();
    }

    void parseStatement(std::vector<SqliteStep>& out)
    {
        const NestingGuard nesting(m_depth);
        const Token& t = cur();
        if (t.isWord("IF"))
            return parseIf(out);
        if (t.isWord("ELSE"))
            refuse(QStringLiteral("ELSE sin IF"));
        if (t.isWord("END"))
            refuse(QStringLiteral("END sin BEGIN"));
        if (t.isWord("BEGIN")) {
            const Token* next = m_pos + 1 < m_t.size() ? &m_t[m_pos + 1] : nullptr;
            if (next && (next->isWord("TRAN") || next->isWord("TRANSACTION"))) {
                m_pos += 2;
                skipTransactionName();
                out.push_back(SqliteStep{QStringLiteral("BEGIN"), {}, false, {}, {}});
                return;
            }
            if (next && (next->isWord("TRY") || next->isWord("CATCH") || next->isWord("DISTRIBUTED")))
                refuse(QStringLiteral("BEGIN %1").arg(next->text.toUpper()));
            ++m_pos;
            for (;;) {
                if (!skipSeparators())
                    refuse(QStringLiteral("BEGIN sin END"));
                if (cur().isWord("END")) {
                    ++m_pos;
                    return;
                }
                parseStatement(out);
            }
        }
        if (t.isWord("COMMIT") || t.isWord("ROLLBACK")) {
            const QString verb = t.text.toUpper();
            ++m_pos;
            if (!atEnd() && (cur().isWord("TRAN") || cur().isWord("TRANSACTION") || cur().isWord("WORK"))) {
                ++m_pos;
                skipTransactionName();
            }
            out.push_back(SqliteStep{verb, {}, false, {}, {}});
            return;
        }
        const auto steps = m_statements.translate(collectPlain());
        out.insert(out.end(), steps.begin(), steps.end());
    }

    void skipTransactionName()
    {
        if (!atEnd() && cur().isName() && !isStatementKeyword(cur()))
            ++m_pos;
    }

    void parseIf(std::vector<SqliteStep>& out)
    {
        ++m_pos;
        Tokens cond;
        int depth = 0;
        while (!atEnd()) {
            const Token& t = cur();
            if (depth == 0 && (isStatementKeyword(t) || t.isPunct(';') || t.kind == TokenKind::GoLine))
                break;
            if (t.isPunct('('))
                ++depth;
            else if (t.isPunct(')'))
                --depth;
            cond.push_back(t);
            ++m_pos;
        }
        if (cond.empty())
            refuse(QStringLiteral("IF sin condición"));
        SqliteStep step;
        step.condition = m_statements.condition(cond, &step.negate);
        if (!skipSeparators())
            refuse(QStringLiteral("IF sin sentencia"));
        parseStatement(step.thenSteps);
        std::size_t save = m_pos;
        if (skipSeparators() && cur().isWord("ELSE")) {
            ++m_pos;
            if (!skipSeparators())
                refuse(QStringLiteral("ELSE sin sentencia"));
            parseStatement(step.elseSteps);
        } else {
            m_pos = save;
        }
        out.push_back(std::move(step));
    }

    // One plain statement: up to ";", a GO line, or the keyword that starts the next one.
    Tokens collectPlain()
    {
        const std::size_t start = m_pos;
        const Token& first = cur();
        const QString verb = upper(first);
        int depth = 0;
        int caseDepth = 0;
        bool insertHasSource = false;
        bool cteMainSeen = false;
        ++m_pos;
        while (!atEnd()) {
            const Token& t = cur();
            if (t.kind == TokenKind::GoLine)
                break;
            if (t.isPunct('('))
                ++depth;
            else if (t.isPunct(')'))
                --depth;
            if (depth == 0 && t.isPunct(';'))
                break;
            if (t.isWord("CASE")) {
                ++caseDepth;
            } else if (t.isWord("END") && caseDepth > 0) {
                --caseDepth;
            } else if (depth == 0 && caseDepth == 0 && isStatementKeyword(t)) {
                const Token& prev = m_t[m_pos - 1];
                const QString u = upper(t);
                bool split = true;
                if (u == u"SELECT") {
                    if (prev.isWord("UNION") || prev.isWord("ALL") || prev.isWord("EXCEPT") ||
                        prev.isWord("INTERSECT"))
                        split = false;
                    else if (verb == u"INSERT" && !insertHasSource)
                        split = false;
                    else if (verb == u"WITH" && !cteMainSeen)
                        split = false;
                    else if (verb == u"CREATE" && prev.isWord("AS"))
                        split = false;
                } else if (u == u"INSERT" || u == u"UPDATE" || u == u"DELETE") {
                    if ((verb == u"WITH" && !cteMainSeen) || prev.isWord("ON"))
                        split = false;
                } else if (u == u"DROP" || u == u"ALTER") {
                    if (verb == u"ALTER")
                        split = false;
                } else if (u == u"IF") {
                    if (prev.isWord("TABLE") || prev.isWord("VIEW") || prev.isWord("INDEX"))
                        split = false;
                } else if (u == u"SET") {
                    split = m_pos + 1 < m_t.size() && isSessionOption(m_t[m_pos + 1]) && verb != u"UPDATE";
                } else if (u == u"WITH") {
                    split = verb == u"SET" && !(m_pos + 1 < m_t.size() && m_t[m_pos + 1].isPunct('('));
                }
                if (split)
                    break;
                if (verb == u"WITH" && (u == u"SELECT" || u == u"INSERT" || u == u"UPDATE" || u == u"DELETE"))
                    cteMainSeen = true;
                if (verb == u"INSERT" && u == u"SELECT")
                    insertHasSource = true;
            }
            if (depth == 0 && verb == u"INSERT" && (t.isWord("VALUES") || t.isWord("DEFAULT")))
                insertHasSource = true;
            ++m_pos;
        }
        return Tokens(m_t.begin() + static_cast<std::ptrdiff_t>(start),
                      m_t.begin() + static_cast<std::ptrdiff_t>(m_pos));
    }

    const Tokens& m_t;
    std::size_t m_pos = 0;
    int m_depth = 0;
    StatementTranslator m_statements;
};

} // namespace

Translation translateSqlServerToSqlite(const QString& text, const TranslatorContext& context)
{
    Translation result;
    const LexResult lexed = tokenize(text);
    if (!lexed.ok) {
        result.error = lexed.error;
        return result;
    }
    try {
        BatchParser parser(lexed.tokens, context);
        result.steps = parser.parseAll();
        result.ok = true;
    } catch (const Refused& r) {
        result.steps.clear();
        result.error = QStringLiteral("Sentencia SQL no admitida en la base SQLite: %1.").arg(r.message);
    }
    return result;
}

} // namespace ado
