#include "platform/sources/SourceStatementRewriter.h"

#include "platform/ado/SqlLexer.h"
#include "platform/koranet/SqlLiteral.h"

#include <QSet>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace corvina::sources {

using ado::sql::Token;
using ado::sql::TokenKind;

namespace {

// Each level of parentheses copies the text inside it once more: past this depth a statement is
// refused rather than rewritten in time that grows with the square of its length.
constexpr size_t kMaxNesting = 128;

QString tooDeep()
{
    return QStringLiteral("anida mas de %1 niveles de parentesis").arg(kMaxNesting);
}

// Words that pass through as they stand and end an expression part.
const char* const kKeywords[] = {
    "SELECT",  "DISTINCT", "FROM",   "WHERE", "AND",   "OR",    "NOT",    "AS",     "ON",
    "JOIN",    "INNER",    "LEFT",   "RIGHT", "OUTER", "CROSS", "UNION",  "ALL",    "ORDER",
    "GROUP",   "BY",       "HAVING", "ASC",   "DESC",  "LIKE",  "IN",     "IS",     "NULL",
    "BETWEEN", "CASE",     "WHEN",   "THEN",  "ELSE",  "END",   "EXISTS", "ESCAPE", "TOP"};

// Words that would make the statement do something else than read.
const char* const kRefused[] = {"INSERT",     "UPDATE", "DELETE",  "DROP",   "CREATE",    "ALTER",
                                "ATTACH",     "DETACH", "PRAGMA",  "INTO",   "TRANSFORM", "PIVOT",
                                "PARAMETERS", "EXEC",   "EXECUTE", "VACUUM", "WITH"};

bool inList(const QString& upper, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (upper == QLatin1String(list[i]))
            return true;
    }
    return false;
}

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

enum class PieceKind { Atom, Amp, Plus, Minus, Other };

// How a column the statement names is seen where it stands (see rewriteSourceStatement). Unset
// ends as Typed.
enum class Use { Unset, Plain, Typed, Compare, Number, Text };

// A column the statement names, in the order it names them.
struct Reference {
    QString qualifier;
    QString name;
    QString text; // as rewritten: "A", "t"."A"
    int select = -1;
    int core = -1;   // the top level's SELECT among whose result columns it stands
    int column = -1; // and that result column
    Use use = Use::Unset;
    std::optional<SourceColumn> source;
};

// A SELECT of the statement: the SELECT it stands in, and its tables with their aliases.
struct Select {
    int parent = -1;
    std::vector<std::pair<QString, QString>> tables;
};

struct Piece {
    QString text;
    PieceKind kind = PieceKind::Atom;
    bool stringLiteral = false;
    bool number = false;         // a number, or what gives one
    int reference = -1;          // the piece is one column (maybe in parentheses)
    bool direct = false;         // ... written by its name (its text is the reference's)
    std::vector<int> references; // every column it names
};

Piece makePiece(const QString& text, PieceKind kind = PieceKind::Atom, bool stringLiteral = false)
{
    Piece p;
    p.text = text;
    p.kind = kind;
    p.stringLiteral = stringLiteral;
    return p;
}

// What a finished part of an expression is, for the comparison or call around it.
struct Part {
    int reference = -1;         // just one column
    bool stringLiteral = false; // just a string
    bool number = false;        // computes a number
    std::vector<int> references;
    int segments = 0;
};

struct Level {
    bool isCall = false;
    QString function; // upper case
    QStringList args;
    std::vector<Part> argParts;
    QStringList out;
    std::vector<Piece> seg;
    Part current; // what `out` holds since the call's last argument
    bool inFrom = false;
    bool inOn = false;
    bool expectTable = false;
    std::optional<QString> limit;
    bool afterSelect = false;         // DISTINCT / TOP may follow
    int select = -1;                  // the SELECT this level holds
    bool inColumns = false;           // between that SELECT and its FROM
    bool inOrder = false;             // after its ORDER BY
    bool aliasNext = false;           // a name here is an alias (after AS, or after a table)
    std::optional<Part> comparedLeft; // the part before a comparison, waiting for the other side
};

// How a function's argument is used (by its place; -1 for every one).
struct FunctionUse {
    const char* name;
    int argument;
    Use use;
};
const FunctionUse kFunctionUses[] = {
    {"ABS", 0, Use::Number},  {"ROUND", 0, Use::Number}, {"SUM", 0, Use::Number},  {"AVG", 0, Use::Number},
    {"VAL", 0, Use::Number},  {"CDBL", 0, Use::Number},  {"CLNG", 0, Use::Number}, {"CINT", 0, Use::Number},
    {"MIN", 0, Use::Compare}, {"MAX", 0, Use::Compare},  {"UCASE", 0, Use::Text},  {"LCASE", 0, Use::Text},
    {"UPPER", 0, Use::Text},  {"LOWER", 0, Use::Text},   {"TRIM", 0, Use::Text},   {"LTRIM", 0, Use::Text},
    {"RTRIM", 0, Use::Text},  {"LEN", 0, Use::Text},     {"LENGTH", 0, Use::Text}, {"LEFT", 0, Use::Text},
    {"RIGHT", 0, Use::Text},  {"MID", 0, Use::Text},     {"SUBSTR", 0, Use::Text}, {"REPLACE", 0, Use::Text},
    {"INSTR", -1, Use::Text}, {"CSTR", 0, Use::Text},
};
// Functions that give a number.
const char* const kNumberFunctions[] = {"ABS",  "ROUND", "SUM",   "AVG", "VAL",    "CDBL",
                                        "CLNG", "CINT",  "COUNT", "LEN", "LENGTH", "INSTR"};

QString markLiteral(QChar mark)
{
    return mark.isNull() ? QStringLiteral("''") : QStringLiteral("'%1'").arg(mark);
}

bool isComparison(const QString& op)
{
    return op == QLatin1String("=") || op == QLatin1String("<") || op == QLatin1String(">") ||
           op == QLatin1String("<=") || op == QLatin1String(">=") || op == QLatin1String("<>") ||
           op == QLatin1String("!=");
}

void append(std::vector<int>& to, const std::vector<int>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// A Jet function call in its SQLite form; nullopt when there is none.
std::optional<QString> callText(const QString& f, const QStringList& a, QString* why)
{
    const qsizetype n = a.size();
    auto arity = [&](qsizetype lo, qsizetype hi) {
        if (n < lo || n > hi) {
            *why = QStringLiteral("la funcion %1 recibe una cantidad de argumentos no valida").arg(f);
            return false;
        }
        return true;
    };
    struct Simple {
        const char* jet;
        const char* sqlite;
        int lo, hi;
    };
    static const Simple simple[] = {
        {"UCASE", "upper", 1, 1},     {"LCASE", "lower", 1, 1},
        {"UPPER", "upper", 1, 1},     {"LOWER", "lower", 1, 1},
        {"TRIM", "trim", 1, 1},       {"LTRIM", "ltrim", 1, 1},
        {"RTRIM", "rtrim", 1, 1},     {"LEN", "length", 1, 1},
        {"ABS", "abs", 1, 1},         {"ROUND", "round", 1, 2},
        {"IIF", "iif", 3, 3},         {"COUNT", "count", 1, 1},
        {"SUM", "sum", 1, 1},         {"MIN", "min", 1, 1},
        {"MAX", "max", 1, 1},         {"AVG", "avg", 1, 1},
        {"REPLACE", "replace", 3, 3}, {"INSTR", "instr", 2, 2},
        {"SUBSTR", "substr", 2, 3},   {"LENGTH", "length", 1, 1},
        {"TYPEOF", "typeof", 1, 1},   {"COALESCE", "coalesce", 2, 16},
        {"IFNULL", "ifnull", 2, 2},
    };
    for (const Simple& s : simple) {
        if (f == QLatin1String(s.jet)) {
            if (!arity(s.lo, s.hi))
                return std::nullopt;
            return QStringLiteral("%1(%2)").arg(QLatin1String(s.sqlite), a.join(u','));
        }
    }
    if (f == QLatin1String("LEFT") && arity(2, 2))
        return QStringLiteral("substr(%1,1,%2)").arg(a[0], a[1]);
    if (f == QLatin1String("RIGHT") && arity(2, 2))
        return QStringLiteral("jet_right(%1,%2)").arg(a[0], a[1]); // the text once: nesting stays linear
    if (f == QLatin1String("MID") && arity(2, 3))
        return n == 2 ? QStringLiteral("substr(%1,%2)").arg(a[0], a[1])
                      : QStringLiteral("substr(%1,%2,%3)").arg(a[0], a[1], a[2]);
    if (f == QLatin1String("NZ") && arity(1, 2))
        return QStringLiteral("ifnull(%1,%2)").arg(a[0], n == 2 ? a[1] : QStringLiteral("''"));
    if (f == QLatin1String("ISNULL") && arity(1, 1))
        return QStringLiteral("((%1) IS NULL)").arg(a[0]);
    if (f == QLatin1String("VAL") && arity(1, 1))
        return QStringLiteral("CAST(%1 AS NUMERIC)").arg(a[0]);
    if (f == QLatin1String("CDBL") && arity(1, 1))
        return QStringLiteral("CAST(%1 AS REAL)").arg(a[0]);
    if ((f == QLatin1String("CLNG") || f == QLatin1String("CINT")) && arity(1, 1))
        return QStringLiteral("CAST(round(%1) AS INTEGER)").arg(a[0]);
    if (f == QLatin1String("CSTR") && arity(1, 1))
        return QStringLiteral("CAST(%1 AS TEXT)").arg(a[0]);
    if (why->isEmpty())
        *why = QStringLiteral("la funcion %1 no se puede usar sobre este origen").arg(f);
    return std::nullopt;
}

// Rewrites a statement in one walk over its tokens or, with a column resolver, in two: the first
// finds the SELECTs, their tables and how each column the statement names is used; the second
// writes the statement with each column seen as its use needs.
class Rewriter {
public:
    Rewriter(const QString& statement, const TableResolver& tables, const ColumnResolver& columns)
        : m_statement(statement), m_resolveTable(tables), m_resolveColumn(columns)
    {
    }

    RewrittenStatement run()
    {
        RewrittenStatement result;
        const ado::sql::LexResult lexed = ado::sql::tokenize(m_statement);
        if (!lexed.ok)
            return fail(result, lexed.error);
        m_tokens = lexed.tokens;
        while (!m_tokens.empty() && m_tokens.back().isPunct(';'))
            m_tokens.pop_back();
        if (m_tokens.empty())
            return fail(result, QStringLiteral("la sentencia esta vacia"));
        if (!m_tokens.front().isWord("SELECT") && !m_tokens.front().isPunct('('))
            return fail(result, QStringLiteral("solo se admiten sentencias SELECT"));
        if (m_resolveColumn) {
            if (!walk(result))
                return result;
            for (Reference& r : m_references) {
                r.source = resolve(r);
                if (r.use == Use::Unset)
                    r.use = Use::Typed;
            }
        }
        m_decided = true;
        if (!walk(result))
            return result;
        if (m_resolveColumn)
            describeColumns(result);
        return result;
    }

private:
    RewrittenStatement& fail(RewrittenStatement& result, const QString& reason) const
    {
        result.ok = false;
        result.sql.clear();
        result.cores.clear();
        result.error = sourceStatementError(m_statement, reason);
        return result;
    }

    // A top-level SELECT as the walk finds it: its places among the top level's parts, its result
    // columns, and (second walk) the source cells each computes with as numbers.
    struct CoreParts {
        qsizetype begin = 0, columnsEnd = -1, end = -1;
        int columns = 1;
        bool star = false;
        std::map<int, std::vector<std::pair<QString, QChar>>> numberOperands;
    };

    // --- columns --------------------------------------------------------------------------------

    int ownerSelect() const
    {
        for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level) {
            if (level->select >= 0)
                return level->select;
        }
        return -1;
    }

    int newReference(const QString& name, const QString& text)
    {
        const int ordinal = m_nextReference++;
        if (ordinal == static_cast<int>(m_references.size())) {
            Reference r;
            r.name = name;
            r.text = text;
            r.select = ownerSelect();
            if (m_levels.front().inColumns && !m_cores.empty() && r.select == m_levels.front().select) {
                r.core = static_cast<int>(m_cores.size()) - 1;
                r.column = m_cores.back().columns - 1;
            }
            m_references.push_back(r);
        }
        return ordinal;
    }

    void setUse(int reference, Use use)
    {
        if (!m_decided && reference >= 0)
            m_references[size_t(reference)].use = use;
    }

    std::optional<SourceColumn> resolve(const Reference& r) const
    {
        if (r.name.isEmpty())
            return std::nullopt;
        for (int s = r.select; s >= 0; s = m_selects[size_t(s)].parent) {
            std::vector<SourceColumn> found;
            bool named = false;
            for (const auto& [table, alias] : m_selects[size_t(s)].tables) {
                if (!r.qualifier.isEmpty() && r.qualifier.compare(alias, Qt::CaseInsensitive) != 0 &&
                    r.qualifier.compare(table, Qt::CaseInsensitive) != 0)
                    continue;
                named = true;
                if (const auto c = m_resolveColumn(table, r.name))
                    found.push_back(*c);
            }
            if (found.size() == 1)
                return found.front();
            if (!found.empty() || (named && !r.qualifier.isEmpty()))
                return std::nullopt; // ambiguous, or no such column in the table it names
        }
        return std::nullopt;
    }

    // The mark every one of the columns reads with; null when one is not known or they differ.
    QChar commonMark(const std::vector<int>& references) const
    {
        QChar mark;
        for (const int k : references) {
            const std::optional<SourceColumn>& source = m_references[size_t(k)].source;
            if (!source || (!mark.isNull() && source->mark != mark))
                return QChar();
            mark = source->mark;
        }
        return mark;
    }

    // A column written by its name, as its use sees it.
    QString referenceText(int ordinal)
    {
        const Reference& r = m_references[size_t(ordinal)];
        if (!m_decided || !r.source)
            return r.text;
        const QString mark = markLiteral(r.source->mark);
        switch (r.use) {
        case Use::Number:
            numberOperand(r.text, r.source->mark);
            return QStringLiteral("corvina_number(%1,%2)").arg(r.text, mark);
        case Use::Compare:
            return QStringLiteral("corvina_compare(%1,%2)").arg(r.text, mark);
        case Use::Text:
            return QStringLiteral("corvina_text(%1,%2,%3)")
                .arg(r.text, mark, markLiteral(r.source->typedMark));
        case Use::Unset:
        case Use::Typed:
            // (The loaded tables' columns compare as the family's database does: so does the cell typed.)
            if (!r.source->typedMark.isNull())
                return QStringLiteral("corvina_typed(%1,%2) COLLATE SQLSERVER_CI")
                    .arg(r.text, markLiteral(r.source->typedMark));
            return r.text;
        case Use::Plain:
            return r.text;
        }
        return r.text;
    }

    // An expression that computes with its columns' cells as numbers, for the hidden column of the
    // result column it stands in.
    void numberOperand(const QString& text, QChar mark)
    {
        // (Only the top-level SELECT's own: a subquery's columns are no columns of its FROM.)
        if (m_decided && m_levels.front().inColumns && !m_cores.empty() &&
            ownerSelect() == m_levels.front().select)
            m_cores.back().numberOperands[m_cores.back().columns - 1].emplace_back(text, mark);
    }

    // A piece made of columns that is no number yet, where a number is wanted: the number it
    // writes in its columns' mark.
    QString asNumber(const Piece& p)
    {
        const QChar mark =
            m_decided && !p.number && !p.references.empty() ? commonMark(p.references) : QChar();
        if (mark.isNull())
            return p.text;
        numberOperand(p.text, mark);
        return QStringLiteral("corvina_number(%1,%2)").arg(p.text, markLiteral(mark));
    }

    // A piece that may give a number, where a text is wanted: the number written in its columns'
    // mark, as the drivers wrote a number as text in the regional form.
    QString asText(const QString& text, bool number, const std::vector<int>& references) const
    {
        const QChar mark = m_decided && number && !references.empty() ? commonMark(references) : QChar();
        if (mark.isNull())
            return text;
        return QStringLiteral("corvina_text(%1,%2,'')").arg(text, markLiteral(mark));
    }

    // --- expressions ----------------------------------------------------------------------------

    // The text of a segment: its parts joined with || where they are joined as text; columns
    // computed with as numbers, and as texts where they are joined.
    QString joinSegment(std::vector<Piece>& seg, bool* arithmetic)
    {
        // The operands: split at "&", and at "+" where a "+" joins a string (and nothing else
        // computes at the level).
        const auto plusJoins = [&](size_t begin, size_t end) {
            bool hasString = false, hasPlus = false, hasOther = false;
            for (size_t k = begin; k < end; ++k) {
                hasString = hasString || seg[k].stringLiteral;
                hasPlus = hasPlus || seg[k].kind == PieceKind::Plus;
                hasOther = hasOther || seg[k].kind == PieceKind::Minus;
            }
            return hasString && hasPlus && !hasOther;
        };
        struct Operand {
            size_t begin, end;
        };
        std::vector<Operand> operands;
        bool joined = false;
        size_t start = 0;
        const auto addAmpOperand = [&](size_t begin, size_t end) {
            if (plusJoins(begin, end)) {
                joined = true;
                size_t from = begin;
                for (size_t k = begin; k < end; ++k) {
                    if (seg[k].kind == PieceKind::Plus) {
                        operands.push_back({from, k});
                        from = k + 1;
                    }
                }
                operands.push_back({from, end});
            } else {
                operands.push_back({begin, end});
            }
        };
        for (size_t k = 0; k < seg.size(); ++k) {
            if (seg[k].kind == PieceKind::Amp) {
                joined = true;
                addAmpOperand(start, k);
                start = k + 1;
            }
        }
        addAmpOperand(start, seg.size());
        // How each operand's columns are seen, and its pieces' texts.
        *arithmetic = false;
        for (const Operand& o : operands) {
            bool computes = false;
            for (size_t k = o.begin; k < o.end; ++k)
                computes = computes || (seg[k].kind != PieceKind::Atom && seg[k].kind != PieceKind::Amp);
            *arithmetic = *arithmetic || computes;
            for (size_t k = o.begin; k < o.end; ++k) {
                Piece& p = seg[k];
                if (p.kind != PieceKind::Atom)
                    continue;
                if (computes && p.reference >= 0)
                    setUse(p.reference, Use::Number);
                else if (joined && o.end - o.begin == 1 && p.reference >= 0)
                    setUse(p.reference, Use::Text);
                if (p.direct)
                    p.text = referenceText(p.reference);
                else if (computes && p.reference < 0)
                    p.text = asNumber(p);
                else if (joined && o.end - o.begin == 1 && p.reference < 0)
                    p.text = asText(p.text, p.number, p.references);
            }
        }
        const auto plain = [&](size_t begin, size_t end) {
            QStringList parts;
            for (size_t k = begin; k < end; ++k)
                parts << seg[k].text;
            return parts.join(u' ');
        };
        if (!joined)
            return plain(0, seg.size());
        // (A joined operand that computes gives a number: written in its columns' mark.)
        QStringList wrapped;
        for (const Operand& o : operands) {
            std::vector<int> references;
            bool computes = false;
            for (size_t k = o.begin; k < o.end; ++k) {
                append(references, seg[k].references);
                computes = computes || (seg[k].kind != PieceKind::Atom && seg[k].kind != PieceKind::Amp);
            }
            wrapped << QStringLiteral("COALESCE(%1,'')")
                           .arg(computes ? asText(plain(o.begin, o.end), true, references)
                                         : plain(o.begin, o.end));
        }
        return wrapped.join(QStringLiteral(" || "));
    }

    // Which side of a comparison with a number is a column: it is compared as the number it holds.
    void compare(const Part& one, const Part& other)
    {
        if (one.reference >= 0 && other.number && !other.stringLiteral)
            setUse(one.reference, Use::Compare);
    }

    Part finishSegment(Level& level)
    {
        Part part;
        if (level.seg.empty())
            return part;
        const bool single = level.seg.size() == 1;
        const bool top = &level == &m_levels.front();
        part.reference = single ? level.seg.front().reference : -1;
        part.stringLiteral = single && level.seg.front().stringLiteral;
        part.segments = 1;
        for (const Piece& p : level.seg)
            append(part.references, p.references);
        if (top && level.inColumns && !m_cores.empty() && single &&
            (level.seg.front().text == QLatin1String("*") ||
             level.seg.front().text.endsWith(QLatin1String(".*"))))
            m_cores.back().star = true;
        // A result column that is just a column stays that column; so do the result columns a
        // compound's ORDER BY names.
        if (part.reference >= 0 && level.select >= 0 && level.inColumns &&
            (level.out.isEmpty() || level.out.back() == QLatin1String("SELECT") ||
             level.out.back() == QLatin1String("DISTINCT") || level.out.back() == QLatin1String(",")))
            setUse(part.reference, Use::Plain);
        if (top && m_sawUnion && level.inOrder) {
            for (const int k : part.references)
                setUse(k, Use::Plain);
        }
        const bool itself = single && level.seg.front().number;
        bool arithmetic = false;
        level.out << joinSegment(level.seg, &arithmetic);
        level.seg.clear();
        part.number = arithmetic || itself;
        // (The uses are decided in the first walk: that a side is written before the other side
        // is known does not matter.)
        if (level.comparedLeft) {
            compare(*level.comparedLeft, part);
            compare(part, *level.comparedLeft);
            level.comparedLeft.reset();
        }
        Part& current = level.current;
        if (current.segments++ == 0) {
            current.reference = part.reference;
            current.stringLiteral = part.stringLiteral;
            current.number = part.number;
        } else {
            current.reference = -1;
            current.stringLiteral = false;
            current.number = false;
        }
        append(current.references, part.references);
        return part;
    }

    // A call's arguments as its function uses them.
    void useArguments(Level& call)
    {
        for (const FunctionUse& f : kFunctionUses) {
            if (call.function != QLatin1String(f.name))
                continue;
            for (size_t k = 0; k < call.argParts.size(); ++k) {
                if (f.argument >= 0 && size_t(f.argument) != k)
                    continue;
                const Part& part = call.argParts[k];
                if (part.reference >= 0 && part.segments == 1) {
                    setUse(part.reference, f.use);
                } else if (f.use == Use::Number) {
                    Piece p;
                    p.text = call.args[qsizetype(k)];
                    p.number = part.number;
                    p.references = part.references;
                    call.args[qsizetype(k)] = asNumber(p);
                } else if (f.use == Use::Text) {
                    call.args[qsizetype(k)] = asText(call.args[qsizetype(k)], part.number, part.references);
                }
            }
        }
    }

    // --- the walk -------------------------------------------------------------------------------

    bool walk(RewrittenStatement& result);

    QString m_statement;
    const TableResolver& m_resolveTable;
    const ColumnResolver& m_resolveColumn;
    std::vector<Token> m_tokens;
    bool m_decided = false; // the second walk (or the only one): the uses are known
    std::vector<Reference> m_references;
    int m_nextReference = 0;
    std::vector<Select> m_selects;
    int m_nextSelect = 0;
    std::vector<QString> m_tables; // as the first walk resolved them, in the order they are named
    int m_nextTable = 0;
    std::vector<CoreParts> m_cores;
    std::vector<Level> m_levels;
    bool m_sawUnion = false;

    void describeColumns(RewrittenStatement& result) const;
};

bool Rewriter::walk(RewrittenStatement& result)
{
    m_levels.assign(1, Level{});
    m_cores.clear();
    m_nextReference = 0;
    m_nextSelect = 0;
    m_nextTable = 0;
    m_sawUnion = false;
    const std::vector<Token>& tokens = m_tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        Level& level = m_levels.back();
        const bool nextIsOpen = i + 1 < tokens.size() && tokens[i + 1].isPunct('(');
        const bool alias = level.aliasNext;
        level.aliasNext = false;
        auto atom = [&](Piece piece) {
            level.seg.push_back(std::move(piece));
            level.afterSelect = false;
        };
        auto plainAtom = [&](const QString& written, bool stringLiteral = false) {
            atom(makePiece(written, PieceKind::Atom, stringLiteral));
        };
        // A name: a column, unless it names a table, a column or a result column anew.
        auto column = [&](const QString& unquoted) {
            const QString quoted = quoteIdentifier(unquoted);
            if (alias || (!level.seg.empty() && level.seg.back().kind == PieceKind::Atom)) {
                if (alias && level.inFrom && level.select >= 0 && !m_decided &&
                    !m_selects[size_t(level.select)].tables.empty())
                    m_selects[size_t(level.select)].tables.back().second = unquoted;
                return plainAtom(quoted);
            }
            Piece p = makePiece(quoted);
            p.reference = newReference(unquoted, quoted);
            p.direct = true;
            p.references = {p.reference};
            atom(std::move(p));
        };
        auto boundary = [&](const QString& word) {
            const Part before = finishSegment(level);
            level.out << word;
            if (isComparison(word))
                level.comparedLeft = before;
        };
        // A table named after FROM, JOIN or a comma of the FROM list.
        if (level.expectTable && (t.isName() || t.kind == TokenKind::String)) {
            QString name =
                t.kind == TokenKind::String
                    ? t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"))
                    : ado::sql::unquotedName(t);
            // The text driver's names for files: lista#csv
            if (t.kind == TokenKind::Word && i + 1 < tokens.size() &&
                tokens[i + 1].kind == TokenKind::TempName && !tokens[i + 1].spaceBefore)
                name += tokens[++i].text;
            QString table, why;
            if (m_decided && m_nextTable < static_cast<int>(m_tables.size())) {
                table = m_tables[size_t(m_nextTable++)];
            } else {
                if (!m_resolveTable(name, &table, &why)) {
                    fail(result, why);
                    return false;
                }
                m_tables.push_back(table);
                ++m_nextTable;
                if (!m_decided && level.select >= 0)
                    m_selects[size_t(level.select)].tables.emplace_back(table, QString());
            }
            level.expectTable = false;
            plainAtom(quoteIdentifier(table));
            level.aliasNext = true;
            continue;
        }
        switch (t.kind) {
        case TokenKind::Word: {
            const QString upper = t.text.toUpper();
            if (inList(upper, kRefused, std::size(kRefused))) {
                fail(result, QStringLiteral("contiene %1").arg(upper));
                return false;
            }
            const bool leftOrRight = upper == QLatin1String("LEFT") || upper == QLatin1String("RIGHT");
            if (nextIsOpen && (leftOrRight || !inList(upper, kKeywords, std::size(kKeywords)))) {
                if (m_levels.size() > kMaxNesting) {
                    fail(result, tooDeep());
                    return false;
                }
                m_levels.push_back(Level{});
                m_levels.back().isCall = true;
                m_levels.back().function = upper;
                ++i; // the "("
                continue;
            }
            if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
                Piece p =
                    makePiece(upper == QLatin1String("TRUE") ? QStringLiteral("1") : QStringLiteral("0"));
                p.number = true;
                atom(std::move(p));
                continue;
            }
            if (upper == QLatin1String("MOD")) {
                level.seg.push_back(makePiece(QStringLiteral("%"), PieceKind::Other, false));
                continue;
            }
            if (!inList(upper, kKeywords, std::size(kKeywords))) {
                column(t.text);
                continue;
            }
            if (upper == QLatin1String("TOP")) {
                if (!level.afterSelect || i + 1 >= tokens.size() || tokens[i + 1].kind != TokenKind::Number) {
                    fail(result, QStringLiteral("TOP debe ir seguido de un numero despues de SELECT"));
                    return false;
                }
                level.limit = tokens[i + 1].text;
                ++i;
                continue;
            }
            finishSegment(level);
            if (m_levels.size() == 1) {
                const qsizetype at = level.out.size();
                if (upper == QLatin1String("SELECT")) {
                    m_cores.emplace_back();
                    m_cores.back().begin = at;
                } else if (!m_cores.empty() &&
                           (upper == QLatin1String("FROM") || upper == QLatin1String("WHERE") ||
                            upper == QLatin1String("GROUP") || upper == QLatin1String("HAVING") ||
                            upper == QLatin1String("ORDER") || upper == QLatin1String("UNION"))) {
                    CoreParts& core = m_cores.back();
                    if (core.columnsEnd < 0)
                        core.columnsEnd = at;
                    if (core.end < 0 && (upper == QLatin1String("ORDER") || upper == QLatin1String("UNION")))
                        core.end = at;
                }
            }
            boundary(upper);
            level.afterSelect = upper == QLatin1String("SELECT") || upper == QLatin1String("DISTINCT");
            if (upper == QLatin1String("SELECT")) {
                // A SELECT after a UNION stands where the one before it stood.
                const int parent = level.select >= 0 ? m_selects[size_t(level.select)].parent : ownerSelect();
                level.select = m_nextSelect++;
                if (level.select == static_cast<int>(m_selects.size()))
                    m_selects.push_back(Select{parent, {}});
            }
            if (upper == QLatin1String("AS"))
                level.aliasNext = true;
            if (upper == QLatin1String("FROM")) {
                level.inFrom = true;
                level.inOn = false;
                level.expectTable = true;
            } else if (upper == QLatin1String("JOIN")) {
                level.inOn = false;
                level.expectTable = true;
            } else if (upper == QLatin1String("ON")) {
                level.inOn = true;
            } else if (upper == QLatin1String("WHERE") || upper == QLatin1String("GROUP") ||
                       upper == QLatin1String("ORDER") || upper == QLatin1String("HAVING") ||
                       upper == QLatin1String("UNION") || upper == QLatin1String("SELECT")) {
                level.inFrom = false;
                level.inOn = false;
                if (upper == QLatin1String("UNION"))
                    m_sawUnion = true;
            }
            if (upper == QLatin1String("SELECT") || upper == QLatin1String("FROM") ||
                upper == QLatin1String("WHERE") || upper == QLatin1String("GROUP") ||
                upper == QLatin1String("ORDER") || upper == QLatin1String("HAVING") ||
                upper == QLatin1String("UNION")) {
                level.inColumns = upper == QLatin1String("SELECT");
                level.inOrder = upper == QLatin1String("ORDER");
            }
            break;
        }
        case TokenKind::QuotedName:
            if (t.text.startsWith(u'"'))
                plainAtom(SQLValue(ado::Value(ado::sql::unquotedName(t)), QStringLiteral("'")),
                          true); // a string in Jet and FoxPro
            else
                column(ado::sql::unquotedName(t));
            break;
        case TokenKind::String:
            if (t.nationalPrefix) {
                fail(result, QStringLiteral("el prefijo N de los textos no se admite"));
                return false;
            }
            plainAtom(t.text, true);
            break;
        case TokenKind::Number: {
            Piece p = makePiece(t.text);
            p.number = true;
            atom(std::move(p));
            break;
        }
        case TokenKind::Operator:
            if (t.text == QLatin1String("&"))
                level.seg.push_back(makePiece(t.text, PieceKind::Amp, false));
            else if (t.text == QLatin1String("+"))
                level.seg.push_back(makePiece(t.text, PieceKind::Plus, false));
            else if (t.text == QLatin1String("-"))
                level.seg.push_back(makePiece(t.text, PieceKind::Minus, false));
            else if (t.text == QLatin1String("*") || t.text == QLatin1String("/") ||
                     t.text == QLatin1String("%"))
                level.seg.push_back(makePiece(t.text, PieceKind::Other, false));
            else if (isComparison(t.text))
                boundary(t.text);
            else {
                fail(result, QStringLiteral("el operador %1 no se admite").arg(t.text));
                return false;
            }
            level.afterSelect = false;
            break;
        case TokenKind::Punct:
            if (t.isPunct('(')) {
                level.expectTable = false;
                if (m_levels.size() > kMaxNesting) {
                    fail(result, tooDeep());
                    return false;
                }
                m_levels.push_back(Level{});
            } else if (t.isPunct(')')) {
                if (m_levels.size() < 2) {
                    fail(result, QStringLiteral("hay un parentesis de cierre de mas"));
                    return false;
                }
                // (Finished where it stands, so that its columns are known as its SELECT's.)
                finishSegment(m_levels.back());
                Level inner = std::move(m_levels.back());
                m_levels.pop_back();
                if (inner.limit) {
                    fail(result, QStringLiteral("TOP solo se admite en la sentencia principal"));
                    return false;
                }
                Piece piece;
                if (inner.isCall) {
                    if (!inner.out.isEmpty() || !inner.args.isEmpty()) {
                        inner.args << inner.out.join(u' ');
                        inner.argParts.push_back(inner.current);
                    }
                    useArguments(inner);
                    QString why;
                    const auto call = callText(inner.function, inner.args, &why);
                    if (!call) {
                        fail(result, why);
                        return false;
                    }
                    piece.text = *call;
                    piece.number = inList(inner.function, kNumberFunctions, std::size(kNumberFunctions));
                    for (const Part& a : inner.argParts)
                        append(piece.references, a.references);
                } else {
                    piece.text = u'(' + inner.out.join(u' ') + u')';
                    const bool one = inner.current.segments == 1 && inner.out.size() == 1;
                    piece.reference = one ? inner.current.reference : -1;
                    piece.number = one && inner.current.number;
                    piece.references = inner.current.references;
                }
                m_levels.back().seg.push_back(std::move(piece));
                m_levels.back().afterSelect = false;
            } else if (t.isPunct(',')) {
                finishSegment(level);
                if (level.isCall) {
                    level.args << level.out.join(u' ');
                    level.argParts.push_back(level.current);
                    level.current = Part{};
                    level.out.clear();
                } else {
                    level.out << QStringLiteral(",");
                    if (level.inFrom && !level.inOn)
                        level.expectTable = true;
                    if (m_levels.size() == 1 && level.inColumns && !m_cores.empty())
                        ++m_cores.back().columns;
                }
            } else if (t.isPunct('.')) {
                // a qualified name: table.column
                if (level.seg.empty() || i + 1 >= tokens.size() ||
                    !(tokens[i + 1].isName() || tokens[i + 1].isOperator("*"))) {
                    fail(result, QStringLiteral("el punto no forma un nombre calificado"));
                    return false;
                }
                const Token& next = tokens[++i];
                Piece& qualified = level.seg.back();
                const QString named = next.isOperator("*") ? QString() : ado::sql::unquotedName(next);
                qualified.text +=
                    u'.' + (next.isOperator("*") ? QStringLiteral("*") : quoteIdentifier(named));
                if (qualified.direct) {
                    Reference& r = m_references[size_t(qualified.reference)];
                    if (r.text != qualified.text) {
                        r.qualifier = r.name;
                        r.name = named; // (none for table.*)
                        r.text = qualified.text;
                    }
                }
            } else {
                fail(result, QStringLiteral("contiene mas de una sentencia"));
                return false;
            }
            break;
        case TokenKind::Variable:
        case TokenKind::TempName:
        case TokenKind::Parameter:
        case TokenKind::GoLine:
            fail(result, QStringLiteral("el elemento %1 no se admite (las fechas entre # y los parametros no "
                                        "se pueden usar)")
                             .arg(t.text));
            return false;
        }
    }
    if (m_levels.size() != 1) {
        fail(result, QStringLiteral("falta cerrar un parentesis"));
        return false;
    }
    Level& top = m_levels.back();
    if (top.expectTable) {
        fail(result, QStringLiteral("falta el nombre de la tabla"));
        return false;
    }
    finishSegment(top);
    QString sql = top.out.join(u' ');
    // Where each part of the list begins in the text.
    std::vector<qsizetype> offsets(size_t(top.out.size()) + 1, 0);
    for (qsizetype k = 0; k < top.out.size(); ++k)
        offsets[size_t(k) + 1] = offsets[size_t(k)] + top.out[k].size() + 1;
    const auto offset = [&](qsizetype part) {
        return part < 0 || part >= top.out.size() ? sql.size() : offsets[size_t(part)];
    };
    result.cores.clear();
    for (const CoreParts& core : m_cores)
        result.cores.push_back(StatementCore{offset(core.begin),
                                             offset(core.columnsEnd >= 0 ? core.columnsEnd : core.end),
                                             offset(core.end),
                                             {}});
    if (top.limit) {
        if (m_sawUnion) {
            fail(result, QStringLiteral("TOP no se admite junto con UNION"));
            return false;
        }
        sql += QStringLiteral(" LIMIT ") + *top.limit;
    }
    result.ok = true;
    result.sql = sql;
    return true;
}

void Rewriter::describeColumns(RewrittenStatement& result) const
{
    // What each result column is made of.
    for (std::size_t k = 0; k < m_cores.size() && k < result.cores.size(); ++k) {
        if (m_cores[k].star)
            return; // (its result columns cannot be told apart)
        std::vector<std::optional<SourceColumn>>& sources = result.cores[k].columnSources;
        sources.assign(size_t(m_cores[k].columns), std::nullopt);
        std::vector<bool> unknown(size_t(m_cores[k].columns), false);
        for (const Reference& r : m_references) {
            if (r.core != static_cast<int>(k) || r.column < 0 || r.column >= m_cores[k].columns)
                continue;
            std::optional<SourceColumn>& s = sources[size_t(r.column)];
            if (unknown[size_t(r.column)])
                continue;
            if (!r.source || (s && s->mark != r.source->mark)) {
                unknown[size_t(r.column)] = true;
                s.reset();
            } else if (!s) {
                s = r.source;
            } else if (s->table != r.source->table ||
                       s->column.compare(r.source->column, Qt::CaseInsensitive) != 0) {
                s = SourceColumn{QString(), QString(), s->mark, QChar()};
            }
        }
    }
    // The hidden columns: in every SELECT, one for each result column that computes with a source
    // cell as a number in one SELECT or another.
    std::set<int> hidden;
    for (const CoreParts& core : m_cores) {
        for (const auto& [column, operands] : core.numberOperands)
            hidden.insert(column);
    }
    if (hidden.empty())
        return;
    result.hiddenColumns = static_cast<int>(hidden.size());
    int widest = 0;
    for (const CoreParts& core : m_cores)
        widest = std::max(widest, core.columns);
    result.noNumber.assign(size_t(widest), -1);
    int place = 0;
    for (const int column : hidden)
        result.noNumber[size_t(column)] = place++;
    // (Inserted from the last SELECT back, so that the places before each insertion hold.)
    for (std::size_t k = result.cores.size(); k-- > 0;) {
        QString columns;
        for (const int column : hidden) {
            QStringList arguments;
            QSet<QString> taken;
            if (const auto it = m_cores[k].numberOperands.find(column);
                it != m_cores[k].numberOperands.end()) {
                for (const auto& [text, mark] : it->second) {
                    // (At most 60 of them: a function takes a bounded number of arguments.)
                    if (taken.size() < 60 && !taken.contains(text)) {
                        taken.insert(text);
                        arguments << text << markLiteral(mark);
                    }
                }
            }
            columns += QStringLiteral(", %1 AS \"corvina_sin_numero_%2\" ")
                           .arg(arguments.isEmpty()
                                    ? QStringLiteral("NULL")
                                    : QStringLiteral("corvina_no_number(%1)").arg(arguments.join(u',')),
                                QString::number(column));
        }
        StatementCore& core = result.cores[k];
        result.sql.insert(core.columnsEnd, columns);
        const qsizetype grown = columns.size();
        for (std::size_t later = k; later < result.cores.size(); ++later) {
            if (later > k)
                result.cores[later].begin += grown;
            result.cores[later].end += grown;
            if (later > k || result.cores[later].columnsEnd >= 0)
                result.cores[later].columnsEnd += grown;
        }
    }
}

} // namespace

QString sourceStatementError(const QString& statement, const QString& reason)
{
    // Reasons from the readers are whole sentences already.
    const QString why = reason.endsWith(u'.') ? reason : reason + u'.';
    return QStringLiteral("La sentencia de la lista no se puede ejecutar sobre el origen: %1\nSentencia: %2")
        .arg(why, statement.trimmed());
}

QString preparedStatementError(const QString& statement, const QString& sqliteMessage)
{
    static const QLatin1String noSuchColumn("no such column: ");
    if (sqliteMessage.startsWith(noSuchColumn))
        return QStringLiteral("El campo %1 no existe en el origen.\nSentencia: %2")
            .arg(sqliteMessage.mid(noSuchColumn.size()).trimmed(), statement.trimmed());
    return sourceStatementError(statement, sqliteMessage);
}

RewrittenStatement rewriteSourceStatement(const QString& statement, const TableResolver& resolveTable,
                                          const ColumnResolver& resolveColumn)
{
    return Rewriter(statement, resolveTable, resolveColumn).run();
}

} // namespace corvina::sources
