#include "platform/sources/SourceStatementRewriter.h"

#include "platform/ado/SqlLexer.h"
#include "platform/koranet/SqlLiteral.h"

#include <optional>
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

struct Piece {
    QString text;
    PieceKind kind = PieceKind::Atom;
    bool stringLiteral = false;
};

struct Level {
    bool isCall = false;
    QString function; // upper case
    QStringList args;
    QStringList out;
    std::vector<Piece> seg;
    bool inFrom = false;
    bool inOn = false;
    bool expectTable = false;
    std::optional<QString> limit;
    bool afterSelect = false; // DISTINCT / TOP may follow
};

// Joins the parts of an expression with || where they are joined as text.
QString joinSegment(const std::vector<Piece>& seg)
{
    auto plain = [](auto begin, auto end) {
        QStringList parts;
        for (auto it = begin; it != end; ++it)
            parts << it->text;
        return parts.join(u' ');
    };
    auto concat = [](const QStringList& operands) {
        QStringList wrapped;
        for (const QString& op : operands)
            wrapped << QStringLiteral("COALESCE(%1,'')").arg(op);
        return wrapped.join(QStringLiteral(" || "));
    };
    // a + b + c where a part is a string literal, and no other arithmetic at this level
    auto plusJoin = [&](auto begin, auto end) -> QString {
        bool hasString = false, hasPlus = false, hasOther = false;
        for (auto it = begin; it != end; ++it) {
            hasString = hasString || it->stringLiteral;
            hasPlus = hasPlus || it->kind == PieceKind::Plus;
            hasOther = hasOther || it->kind == PieceKind::Minus;
        }
        if (!hasString || !hasPlus || hasOther)
            return plain(begin, end);
        QStringList operands;
        auto start = begin;
        for (auto it = begin; it != end; ++it) {
            if (it->kind == PieceKind::Plus) {
                operands << plain(start, it);
                start = it + 1;
            }
        }
        operands << plain(start, end);
        return concat(operands);
    };
    bool hasAmp = false;
    for (const Piece& p : seg)
        hasAmp = hasAmp || p.kind == PieceKind::Amp;
    if (!hasAmp)
        return plusJoin(seg.begin(), seg.end());
    QStringList operands;
    auto start = seg.begin();
    for (auto it = seg.begin(); it != seg.end(); ++it) {
        if (it->kind == PieceKind::Amp) {
            operands << plusJoin(start, it);
            start = it + 1;
        }
    }
    operands << plusJoin(start, seg.end());
    return concat(operands);
}

void finishSegment(Level& level)
{
    if (!level.seg.empty())
        level.out << joinSegment(level.seg);
    level.seg.clear();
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

RewrittenStatement rewriteSourceStatement(const QString& statement, const TableResolver& resolveTable)
{
    RewrittenStatement result;
    auto fail = [&](const QString& reason) {
        result.ok = false;
        result.sql.clear();
        result.error = sourceStatementError(statement, reason);
        return result;
    };
    const ado::sql::LexResult lexed = ado::sql::tokenize(statement);
    if (!lexed.ok)
        return fail(lexed.error);
    std::vector<Token> tokens = lexed.tokens;
    while (!tokens.empty() && tokens.back().isPunct(';'))
        tokens.pop_back();
    if (tokens.empty())
        return fail(QStringLiteral("la sentencia esta vacia"));
    if (!tokens.front().isWord("SELECT") && !tokens.front().isPunct('('))
        return fail(QStringLiteral("solo se admiten sentencias SELECT"));

    std::vector<Level> levels(1);
    bool sawUnion = false;
    // The top level's SELECTs, by their places in its list of rewritten parts (-1 until known).
    struct CoreParts {
        qsizetype begin = 0, columnsEnd = -1, end = -1;
    };
    std::vector<CoreParts> cores;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        Level& level = levels.back();
        const bool nextIsOpen = i + 1 < tokens.size() && tokens[i + 1].isPunct('(');
        auto atom = [&](const QString& text, bool stringLiteral = false) {
            level.seg.push_back(Piece{text, PieceKind::Atom, stringLiteral});
            level.afterSelect = false;
        };
        auto boundary = [&](const QString& text) {
            finishSegment(level);
            level.out << text;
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
            if (!resolveTable(name, &table, &why))
                return fail(why);
            level.expectTable = false;
            atom(quoteIdentifier(table));
            continue;
        }
        switch (t.kind) {
        case TokenKind::Word: {
            const QString upper = t.text.toUpper();
            if (inList(upper, kRefused, std::size(kRefused)))
                return fail(QStringLiteral("contiene %1").arg(upper));
            const bool leftOrRight = upper == QLatin1String("LEFT") || upper == QLatin1String("RIGHT");
            if (nextIsOpen && (leftOrRight || !inList(upper, kKeywords, std::size(kKeywords)))) {
                if (levels.size() > kMaxNesting)
                    return fail(tooDeep());
                levels.push_back(Level{});
                levels.back().isCall = true;
                levels.back().function = upper;
                ++i; // the "("
                continue;
            }
            if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
                atom(upper == QLatin1String("TRUE") ? QStringLiteral("1") : QStringLiteral("0"));
                continue;
            }
            if (upper == QLatin1String("MOD")) {
                level.seg.push_back(Piece{QStringLiteral("%"), PieceKind::Other, false});
                continue;
            }
            if (!inList(upper, kKeywords, std::size(kKeywords))) {
                atom(quoteIdentifier(t.text));
                continue;
            }
            if (upper == QLatin1String("TOP")) {
                if (!level.afterSelect || i + 1 >= tokens.size() || tokens[i + 1].kind != TokenKind::Number)
                    return fail(QStringLiteral("TOP debe ir seguido de un numero despues de SELECT"));
                level.limit = tokens[i + 1].text;
                ++i;
                continue;
            }
            finishSegment(level);
            if (levels.size() == 1) {
                const qsizetype at = level.out.size();
                if (upper == QLatin1String("SELECT")) {
                    cores.push_back(CoreParts{at});
                } else if (!cores.empty() &&
                           (upper == QLatin1String("FROM") || upper == QLatin1String("WHERE") ||
                            upper == QLatin1String("GROUP") || upper == QLatin1String("HAVING") ||
                            upper == QLatin1String("ORDER") || upper == QLatin1String("UNION"))) {
                    CoreParts& core = cores.back();
                    if (core.columnsEnd < 0)
                        core.columnsEnd = at;
                    if (core.end < 0 && (upper == QLatin1String("ORDER") || upper == QLatin1String("UNION")))
                        core.end = at;
                }
            }
            boundary(upper);
            level.afterSelect = upper == QLatin1String("SELECT") || upper == QLatin1String("DISTINCT");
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
                    sawUnion = true;
            }
            break;
        }
        case TokenKind::QuotedName:
            if (t.text.startsWith(u'"'))
                atom(SQLValue(ado::Value(ado::sql::unquotedName(t)), QStringLiteral("'")),
                     true); // a string in Jet and FoxPro
            else
                atom(quoteIdentifier(ado::sql::unquotedName(t)));
            break;
        case TokenKind::String:
            if (t.nationalPrefix)
                return fail(QStringLiteral("el prefijo N de los textos no se admite"));
            atom(t.text, true);
            break;
        case TokenKind::Number:
            atom(t.text);
            break;
        case TokenKind::Operator:
            if (t.text == QLatin1String("&"))
                level.seg.push_back(Piece{t.text, PieceKind::Amp, false});
            else if (t.text == QLatin1String("+"))
                level.seg.push_back(Piece{t.text, PieceKind::Plus, false});
            else if (t.text == QLatin1String("-"))
                level.seg.push_back(Piece{t.text, PieceKind::Minus, false});
            else if (t.text == QLatin1String("*") || t.text == QLatin1String("/") ||
                     t.text == QLatin1String("%"))
                level.seg.push_back(Piece{t.text, PieceKind::Other, false});
            else if (t.text == QLatin1String("=") || t.text == QLatin1String("<") ||
                     t.text == QLatin1String(">") || t.text == QLatin1String("<=") ||
                     t.text == QLatin1String(">=") || t.text == QLatin1String("<>") ||
                     t.text == QLatin1String("!="))
                boundary(t.text);
            else
                return fail(QStringLiteral("el operador %1 no se admite").arg(t.text));
            level.afterSelect = false;
            break;
        case TokenKind::Punct:
            if (t.isPunct('(')) {
                level.expectTable = false;
                if (levels.size() > kMaxNesting)
                    return fail(tooDeep());
                levels.push_back(Level{});
            } else if (t.isPunct(')')) {
                if (levels.size() < 2)
                    return fail(QStringLiteral("hay un parentesis de cierre de mas"));
                Level inner = std::move(levels.back());
                levels.pop_back();
                finishSegment(inner);
                if (inner.limit)
                    return fail(QStringLiteral("TOP solo se admite en la sentencia principal"));
                QString text;
                if (inner.isCall) {
                    if (!inner.out.isEmpty() || !inner.args.isEmpty())
                        inner.args << inner.out.join(u' ');
                    QString why;
                    const auto call = callText(inner.function, inner.args, &why);
                    if (!call)
                        return fail(why);
                    text = *call;
                } else {
                    text = u'(' + inner.out.join(u' ') + u')';
                }
                levels.back().seg.push_back(Piece{text, PieceKind::Atom, false});
            } else if (t.isPunct(',')) {
                finishSegment(level);
                if (level.isCall) {
                    level.args << level.out.join(u' ');
                    level.out.clear();
                } else {
                    level.out << QStringLiteral(",");
                    if (level.inFrom && !level.inOn)
                        level.expectTable = true;
                }
            } else if (t.isPunct('.')) {
                // a qualified name: table.column
                if (level.seg.empty() || i + 1 >= tokens.size() ||
                    !(tokens[i + 1].isName() || tokens[i + 1].isOperator("*")))
                    return fail(QStringLiteral("el punto no forma un nombre calificado"));
                const Token& next = tokens[++i];
                level.seg.back().text +=
                    u'.' + (next.isOperator("*") ? QStringLiteral("*")
                                                 : quoteIdentifier(ado::sql::unquotedName(next)));
            } else {
                return fail(QStringLiteral("contiene mas de una sentencia"));
            }
            break;
        case TokenKind::Variable:
        case TokenKind::TempName:
        case TokenKind::Parameter:
        case TokenKind::GoLine:
            return fail(QStringLiteral("el elemento %1 no se admite (las fechas entre # y los parametros no "
                                       "se pueden usar)")
                            .arg(t.text));
        }
    }
    if (levels.size() != 1)
        return fail(QStringLiteral("falta cerrar un parentesis"));
    Level& top = levels.back();
    if (top.expectTable)
        return fail(QStringLiteral("falta el nombre de la tabla"));
    finishSegment(top);
    QString sql = top.out.join(u' ');
    // Where each part of the list begins in the text.
    std::vector<qsizetype> offsets(size_t(top.out.size()) + 1, 0);
    for (qsizetype k = 0; k < top.out.size(); ++k)
        offsets[size_t(k) + 1] = offsets[size_t(k)] + top.out[k].size() + 1;
    const auto offset = [&](qsizetype part) {
        return part < 0 || part >= top.out.size() ? sql.size() : offsets[size_t(part)];
    };
    for (const CoreParts& core : cores)
        result.cores.push_back(StatementCore{
            offset(core.begin), offset(core.columnsEnd >= 0 ? core.columnsEnd : core.end), offset(core.end)});
    if (top.limit) {
        if (sawUnion)
            return fail(QStringLiteral("TOP no se admite junto con UNION"));
        sql += QStringLiteral(" LIMIT ") + *top.limit;
    }
    result.ok = true;
    result.sql = sql;
    return result;
}

} // namespace corvina::sources
