#pragma once
// The translator's parts, shared by its files: tokens and the helpers that build and render them,
// the keyword sets, parenthesis matching, the expression walker (SqlTranslatorExpressions.cpp and,
// for function calls and conversions, SqlTranslatorFunctions.cpp), and the statement translator
// (SqlTranslator.cpp for batches and statements, SqlTranslatorDdl.cpp for DDL).
// For the translator's own files only.

#include "platform/ado/SqlLexer.h"
#include "platform/ado/SqlServerTypes.h"
#include "platform/ado/SqlTranslator.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>
#include <set>
#include <vector>

namespace ado::translation {

using namespace sql;

struct Refused {
    QString message;
};

[[noreturn]] inline void refuse(const QString& detail)
{
    throw Refused{detail};
}

using Tokens = std::vector<Token>;

inline Token gen(TokenKind kind, const QString& text, bool spaceBefore = false)
{
    Token t;
    t.kind = kind;
    t.text = text;
    t.spaceBefore = spaceBefore;
    t.generated = true;
    return t;
}
inline Token genWord(const QString& text, bool space = false)
{
    return gen(TokenKind::Word, text, space);
}
inline Token genPunct(char c, bool space = false)
{
    return gen(TokenKind::Punct, QString(QLatin1Char(c)), space);
}

inline QString upper(const Token& t)
{
    return t.text.toUpper();
}

inline bool isStatementKeyword(const Token& t)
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
inline bool isRefusedKeyword(const Token& t)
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
inline bool isKeywordBeforeParen(const QString& u)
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

inline bool isSessionOption(const Token& t)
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

inline bool isTableHint(const QString& u)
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
inline std::size_t matching(const Tokens& t, std::size_t open)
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

inline bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

inline QString render(const Tokens& t)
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

inline QString renderRange(const Tokens& t, std::size_t b, std::size_t e)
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
inline std::vector<std::size_t> splitArguments(const Tokens& t, std::size_t b, std::size_t e,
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

inline std::vector<Range> argumentRanges(const Tokens& t, std::size_t b, std::size_t e,
                                         ParenIndex* parens = nullptr)
{
    std::vector<Range> out;
    if (b == e)
        return out;
    const auto starts = splitArguments(t, b, e, parens);
    for (std::size_t k = 0; k < starts.size(); ++k)
        out.push_back({starts[k], k + 1 < starts.size() ? starts[k + 1] - 1 : e});
    return out;
}

inline QString mapCollation(const QString& name)
{
    const QString u = name.toUpper();
    // A temporary table's text column takes the database's own comparison: this one's.
    if (u == QLatin1String(kSqlServerCollation) || u == u"DATABASE_DEFAULT")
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
inline std::optional<QString> canonicalDateLiteral(const QString& inner)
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

inline QString literalInner(const Token& t)
{
    return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

inline QString quoteLiteral(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// ---- expression walker ---------------------------------------------------------------------

enum class OperandKind { Other, Text, Number };

// The server's data type precedence between numbers (a higher rank wins) and the name the
// conversion function takes for each.
struct Numeric {
    int rank = 0; // 0: not a number
    QString name;
};

// What an expression yields as far as the precedence between text and numbers goes: a text
// that meets a number in a comparison, an IN list or a BETWEEN is read as that number's type.
struct ExprKind {
    bool valid = false;
    bool text = false, number = false, other = false;
    Numeric numeric;
    void add(OperandKind kind, const Numeric& n)
    {
        valid = true;
        text = text || kind == OperandKind::Text;
        number = number || kind == OperandKind::Number;
        other = other || kind == OperandKind::Other;
        if (kind == OperandKind::Number && n.rank > numeric.rank)
            numeric = n;
    }
    OperandKind kind() const
    {
        if (other || !valid)
            return OperandKind::Other;
        return number ? OperandKind::Number : text ? OperandKind::Text : OperandKind::Other;
    }
};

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
    bool integerExpression(const Tokens& in, std::size_t b, std::size_t e) const;
    bool setWithTopArms(const Tokens& in, std::size_t b, std::size_t e, Tokens& out);
    bool nameBeforeParenIsTable(const Tokens& in, std::size_t i) const;
    Numeric certainNumericColumn(const Tokens& in, std::size_t b, std::size_t e) const;

    std::size_t matching(const Tokens& in, std::size_t open) { return m_parens.close(in, open); }

    // What the last range() call yields for a comparison: a plain expression's kind, a subquery's
    // single column's; not valid for anything else.
    ExprKind m_rangeKind;

    const TranslatorContext& m_context;
    bool m_ddl;
    QHash<QString, QString> m_aliases; // lower alias or table -> table
    QStringList m_tables;
    bool m_derivedTable = false; // FROM/JOIN (subquery): its columns are not in m_tables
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

inline bool isPlainKeyword(const QString& u)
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

// Defined in SqlTranslatorFunctions.cpp.
bool isTextType(const QString& u);
std::optional<QString> dateLiteralWithStyle(const QString& text, int style, bool dateOnly);

// Defined in SqlTranslatorExpressions.cpp.
bool isDateType(const QString& declared);
bool isIntegerType(const QString& declared);
bool isMoneyType(const QString& declared);
bool isDecimalType(const QString& declared);
bool isNumberType(const QString& declared);
int decimalScale(const QString& declared);
Numeric numericOfLiteral(const QString& text);
Numeric numericOfType(const QString& declared);
void pushCollation(Tokens& out, std::size_t at);

// Defined in SqlTranslator.cpp.
std::vector<SqliteStep> single(const QString& sql);
std::size_t skipName(const Tokens& t, std::size_t i);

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

} // namespace ado::translation
