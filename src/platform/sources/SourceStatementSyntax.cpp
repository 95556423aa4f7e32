#include "platform/sources/SourceStatementSyntax.h"

#include "platform/ado/SqlLexer.h"

namespace corvina::sources::syntax {

using ado::sql::Token;
using ado::sql::TokenKind;

namespace {

// Words that stand for themselves: never a column's or a function's name.
const char* const kKeywords[] = {
    "SELECT",  "DISTINCT", "FROM",   "WHERE", "AND",   "OR",    "NOT",    "AS",     "ON",
    "JOIN",    "INNER",    "LEFT",   "RIGHT", "OUTER", "CROSS", "UNION",  "ALL",    "ORDER",
    "GROUP",   "BY",       "HAVING", "ASC",   "DESC",  "LIKE",  "IN",     "IS",     "NULL",
    "BETWEEN", "CASE",     "WHEN",   "THEN",  "ELSE",  "END",   "EXISTS", "ESCAPE", "TOP"};

// Words that would make the statement do something else than read.
const char* const kRefused[] = {"INSERT",     "UPDATE", "DELETE",  "DROP",   "CREATE",    "ALTER",
                                "ATTACH",     "DETACH", "PRAGMA",  "INTO",   "TRANSFORM", "PIVOT",
                                "PARAMETERS", "EXEC",   "EXECUTE", "VACUUM", "WITH"};

const FunctionArity kFunctions[] = {
    {"UCASE", 1, 1},  {"LCASE", 1, 1},     {"UPPER", 1, 1},   {"LOWER", 1, 1},  {"TRIM", 1, 1},
    {"LTRIM", 1, 1},  {"RTRIM", 1, 1},     {"LEN", 1, 1},     {"LENGTH", 1, 1}, {"ABS", 1, 1},
    {"ROUND", 1, 2},  {"IIF", 3, 3},       {"COUNT", 1, 1},   {"SUM", 1, 1},    {"MIN", 1, 1},
    {"MAX", 1, 1},    {"AVG", 1, 1},       {"REPLACE", 3, 3}, {"INSTR", 2, 2},  {"SUBSTR", 2, 3},
    {"TYPEOF", 1, 1}, {"COALESCE", 2, 16}, {"IFNULL", 2, 2},  {"LEFT", 2, 2},   {"RIGHT", 2, 2},
    {"MID", 2, 3},    {"NZ", 1, 2},        {"ISNULL", 1, 1},  {"VAL", 1, 1},    {"CDBL", 1, 1},
    {"CCUR", 1, 1},   {"CSNG", 1, 1},      {"CLNG", 1, 1},    {"CINT", 1, 1},   {"CBYTE", 1, 1},
    {"INT", 1, 1},    {"FIX", 1, 1},       {"SGN", 1, 1},     {"CSTR", 1, 1},   {"ISNUMERIC", 1, 1},
};

bool inList(const QString& upper, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (upper == QLatin1String(list[i]))
            return true;
    }
    return false;
}

bool isKeyword(const QString& upper)
{
    return inList(upper, kKeywords, std::size(kKeywords));
}

class Parser {
public:
    Parser(std::vector<Token> tokens, const TableResolver& resolveTable)
        : m_tokens(std::move(tokens)), m_resolveTable(resolveTable)
    {
    }

    Parsed run()
    {
        Parsed parsed;
        auto select = std::make_unique<Select>();
        // A statement in parentheses as a whole is that statement.
        while (m_tokens.size() > 2 && m_tokens.front().isPunct('(') && closes(0) == m_tokens.size() - 1) {
            m_tokens.pop_back();
            m_tokens.erase(m_tokens.begin());
        }
        if (!parseSelect(*select, true) || !atEnd()) {
            if (m_error.isEmpty())
                m_error = unexpected();
            parsed.error = m_error;
            return parsed;
        }
        parsed.ok = true;
        parsed.select = std::move(select);
        return parsed;
    }

    QString m_error;

private:
    // --- tokens ---------------------------------------------------------------------------------

    // Where the parenthesis opened at `open` closes; the end when it does not.
    size_t closes(size_t open) const
    {
        int depth = 0;
        for (size_t k = open; k < m_tokens.size(); ++k) {
            depth += m_tokens[k].isPunct('(') ? 1 : m_tokens[k].isPunct(')') ? -1 : 0;
            if (depth == 0)
                return k;
        }
        return m_tokens.size();
    }

    bool atEnd() const { return m_pos >= m_tokens.size(); }
    const Token* peek(size_t ahead = 0) const
    {
        return m_pos + ahead < m_tokens.size() ? &m_tokens[m_pos + ahead] : nullptr;
    }
    bool peekWord(const char* w, size_t ahead = 0) const
    {
        const Token* t = peek(ahead);
        return t && t->isWord(w);
    }
    bool peekPunct(char c, size_t ahead = 0) const
    {
        const Token* t = peek(ahead);
        return t && t->isPunct(c);
    }
    bool acceptWord(const char* w)
    {
        if (!peekWord(w))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptPunct(char c)
    {
        if (!peekPunct(c))
            return false;
        ++m_pos;
        return true;
    }

    bool fail(const QString& reason)
    {
        if (m_error.isEmpty())
            m_error = reason;
        return false;
    }
    ExprPtr failed(const QString& reason)
    {
        fail(reason);
        return nullptr;
    }

    // Why the statement stops making sense at the current token.
    QString unexpected() const
    {
        const Token* t = peek();
        if (!t)
            return QStringLiteral("la sentencia termina antes de tiempo");
        if (t->isPunct(';'))
            return QStringLiteral("contiene mas de una sentencia");
        if (t->isPunct(')'))
            return QStringLiteral("hay un parentesis de cierre de mas");
        return QStringLiteral("no se entiende la sentencia desde %1").arg(t->text);
    }

    bool expectPunct(char c, const QString& reason)
    {
        if (acceptPunct(c))
            return true;
        return fail(reason);
    }

    // One more level of parentheses (or CASE); false past the limit.
    bool enter()
    {
        if (++m_depth > kMaxNesting)
            return fail(QStringLiteral("anida mas de %1 niveles de parentesis").arg(kMaxNesting));
        return true;
    }
    void leave() { --m_depth; }

    bool closeParen()
    {
        if (acceptPunct(')')) {
            leave();
            return true;
        }
        return fail(peekPunct(';') ? unexpected() : QStringLiteral("falta cerrar un parentesis"));
    }

    // --- SELECT ---------------------------------------------------------------------------------

    bool parseSelect(Select& select, bool statement)
    {
        for (;;) {
            if (!acceptWord("SELECT")) {
                if (peekPunct('('))
                    return fail(QStringLiteral("los SELECT de una UNION no se escriben entre parentesis"));
                return fail(select.cores.empty() && statement
                                ? QStringLiteral("solo se admiten sentencias SELECT")
                                : unexpected());
            }
            select.cores.emplace_back();
            if (!parseCore(select.cores.back(), select, statement))
                return false;
            if (!acceptWord("UNION"))
                break;
            select.unions << (acceptWord("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION"));
        }
        if (select.top && select.cores.size() > 1)
            return fail(QStringLiteral("TOP no se admite junto con UNION"));
        if (peekWord("ORDER")) {
            ++m_pos;
            if (!acceptWord("BY"))
                return fail(unexpected());
            do {
                OrderItem item;
                item.expr = parseExpr();
                if (!item.expr)
                    return false;
                if (acceptWord("ASC"))
                    item.direction = QStringLiteral("ASC");
                else if (acceptWord("DESC"))
                    item.direction = QStringLiteral("DESC");
                select.orderBy.push_back(std::move(item));
            } while (acceptPunct(','));
        }
        return true;
    }

    bool parseTop(Select& select, bool statement)
    {
        if (!peekWord("TOP"))
            return true;
        ++m_pos;
        const Token* n = peek();
        if (!n || n->kind != TokenKind::Number)
            return fail(QStringLiteral("TOP debe ir seguido de un numero despues de SELECT"));
        if (!statement)
            return fail(QStringLiteral("TOP solo se admite en la sentencia principal"));
        select.top = n->text;
        ++m_pos;
        // TOP n PERCENT: the first n hundredths of the rows (a part of a row taken whole).
        if (acceptWord("PERCENT")) {
            bool whole = false;
            const int percent = select.top->toInt(&whole);
            if (!whole || percent < 0 || percent > 100)
                return fail(QStringLiteral("TOP ... PERCENT debe llevar un numero entero de 0 a 100, no %1")
                                .arg(*select.top));
            select.topPercent = true;
        }
        return true;
    }

    bool parseCore(Core& core, Select& select, bool statement)
    {
        if (!parseTop(select, statement))
            return false;
        if (acceptWord("DISTINCT"))
            core.distinct = true;
        else
            acceptWord("ALL");
        if (!parseTop(select, statement))
            return false;
        do {
            ResultColumn column;
            if (!parseResult(column))
                return false;
            core.results.push_back(std::move(column));
        } while (acceptPunct(','));
        if (acceptWord("FROM")) {
            if (!parseFrom(core.from))
                return false;
        }
        if (acceptWord("WHERE") && !(core.where = parseExpr()))
            return false;
        if (peekWord("GROUP")) {
            ++m_pos;
            if (!acceptWord("BY"))
                return fail(unexpected());
            do {
                ExprPtr e = parseExpr();
                if (!e)
                    return false;
                core.groupBy.push_back(std::move(e));
            } while (acceptPunct(','));
        }
        if (acceptWord("HAVING") && !(core.having = parseExpr()))
            return false;
        return true;
    }

    // A name given to a result column or a table: after AS, or standing on its own.
    bool parseAlias(QString* alias)
    {
        const bool as = acceptWord("AS");
        const Token* t = peek();
        if (t && ((t->kind == TokenKind::Word && !isKeyword(t->text.toUpper())) ||
                  t->kind == TokenKind::QuotedName)) {
            *alias = ado::sql::unquotedName(*t);
            ++m_pos;
            return true;
        }
        if (t && t->kind == TokenKind::String && !t->nationalPrefix) {
            *alias = t->text.mid(1, t->text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            ++m_pos;
            return true;
        }
        return !as || fail(QStringLiteral("falta el nombre despues de AS"));
    }

    bool parseResult(ResultColumn& column)
    {
        // "*" and "t.*"
        const Token* t = peek();
        if (t && t->isOperator("*")) {
            ++m_pos;
            column.expr = std::make_unique<Expr>();
            column.expr->type = ExprType::AllColumns;
            return true;
        }
        column.expr = parseExpr();
        if (!column.expr)
            return false;
        return parseAlias(&column.alias);
    }

    // --- FROM -----------------------------------------------------------------------------------

    bool parseFrom(std::vector<FromItem>& items)
    {
        for (;;) {
            FromItem item;
            if (!items.empty()) {
                if (acceptPunct(',')) {
                    item.join = QStringLiteral(",");
                } else {
                    QStringList words;
                    for (const char* w : {"INNER", "LEFT", "RIGHT", "CROSS"}) {
                        if (acceptWord(w)) {
                            words << QLatin1String(w);
                            break;
                        }
                    }
                    if (!words.isEmpty() && words.front() != QLatin1String("INNER") &&
                        words.front() != QLatin1String("CROSS") && acceptWord("OUTER"))
                        words << QStringLiteral("OUTER");
                    if (!acceptWord("JOIN")) {
                        if (words.isEmpty())
                            return true;
                        return fail(unexpected());
                    }
                    words << QStringLiteral("JOIN");
                    item.join = words.join(u' ');
                }
            }
            if (!parseFromItem(item))
                return false;
            if (!item.join.isEmpty() && item.join != QLatin1String(",") && acceptWord("ON")) {
                if (!(item.on = parseExpr()))
                    return false;
            }
            items.push_back(std::move(item));
        }
    }

    bool parseFromItem(FromItem& item)
    {
        if (acceptPunct('(')) {
            if (!enter())
                return false;
            if (peekWord("SELECT")) {
                item.kind = FromItem::Kind::Derived;
                item.derived = std::make_unique<Select>();
                if (!parseSelect(*item.derived, false) || !closeParen())
                    return false;
            } else {
                item.kind = FromItem::Kind::Nested;
                if (!parseFrom(item.nested) || !closeParen())
                    return false;
                if (item.nested.empty())
                    return fail(QStringLiteral("falta el nombre de la tabla"));
            }
            return parseAlias(&item.alias);
        }
        const Token* t = peek();
        if (!t || !(t->isName() || t->kind == TokenKind::String) ||
            (t->kind == TokenKind::Word && isKeyword(t->text.toUpper())))
            return fail(QStringLiteral("falta el nombre de la tabla"));
        QString name =
            t->kind == TokenKind::String
                ? t->text.mid(1, t->text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"))
                : ado::sql::unquotedName(*t);
        ++m_pos;
        // The text driver's names for files: lista#csv; and lista.csv as a name of its own.
        if (t->kind == TokenKind::Word && peek() && peek()->kind == TokenKind::TempName &&
            !peek()->spaceBefore)
            name += m_tokens[m_pos++].text;
        else if (t->kind == TokenKind::Word && peekPunct('.') && peek(1) &&
                 peek(1)->kind == TokenKind::Word && !peek()->spaceBefore && !peek(1)->spaceBefore) {
            name += u'.' + peek(1)->text;
            m_pos += 2;
        }
        QString table, why;
        if (!m_resolveTable(name, &table, &why))
            return fail(why);
        item.kind = FromItem::Kind::Table;
        item.table = table;
        return parseAlias(&item.alias);
    }

    // --- expressions ----------------------------------------------------------------------------

    ExprPtr make(ExprType type, QString text = QString())
    {
        auto e = std::make_unique<Expr>();
        e->type = type;
        e->text = std::move(text);
        return e;
    }

    // Parts joined by operators of one precedence, left to right, as one chain.
    template <typename Next, typename Operator> ExprPtr chain(Next next, Operator op)
    {
        ExprPtr first = next();
        if (!first)
            return nullptr;
        QString o = op();
        if (o.isEmpty())
            return first;
        ExprPtr c = make(ExprType::Chain);
        c->args.push_back(std::move(first));
        while (!o.isEmpty()) {
            c->ops << o;
            ExprPtr part = next();
            if (!part)
                return nullptr;
            c->args.push_back(std::move(part));
            o = op();
        }
        return c;
    }

    ExprPtr parseExpr()
    {
        return chain([this] { return parseAnd(); },
                     [this] { return acceptWord("OR") ? QStringLiteral("OR") : QString(); });
    }

    ExprPtr parseAnd()
    {
        return chain([this] { return parseNot(); },
                     [this] { return acceptWord("AND") ? QStringLiteral("AND") : QString(); });
    }

    ExprPtr parseNot()
    {
        int nots = 0;
        while (acceptWord("NOT"))
            ++nots;
        ExprPtr e = parsePredicate();
        for (; e && nots > 0; --nots) {
            ExprPtr n = make(ExprType::Not);
            n->args.push_back(std::move(e));
            e = std::move(n);
        }
        return e;
    }

    static bool isComparison(const Token& t)
    {
        static const char* const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char* op : ops) {
            if (t.isOperator(op))
                return true;
        }
        return false;
    }

    ExprPtr parsePredicate()
    {
        ExprPtr left = parseConcat();
        if (!left)
            return nullptr;
        const Token* t = peek();
        if (!t)
            return left;
        if (isComparison(*t)) {
            ++m_pos;
            ExprPtr c =
                make(ExprType::Compare, t->text == QLatin1String("!=") ? QStringLiteral("<>") : t->text);
            ExprPtr right = parseConcat();
            if (!right)
                return nullptr;
            c->args.push_back(std::move(left));
            c->args.push_back(std::move(right));
            return c;
        }
        if (t->isWord("IS")) {
            ++m_pos;
            ExprPtr e = make(ExprType::IsNull);
            e->negated = acceptWord("NOT");
            if (!acceptWord("NULL"))
                return failed(unexpected());
            e->args.push_back(std::move(left));
            return e;
        }
        const bool negated =
            t->isWord("NOT") && (peekWord("BETWEEN", 1) || peekWord("IN", 1) || peekWord("LIKE", 1));
        if (negated)
            ++m_pos;
        if (acceptWord("BETWEEN")) {
            ExprPtr e = make(ExprType::Between);
            e->negated = negated;
            e->args.push_back(std::move(left));
            ExprPtr low = parseConcat();
            if (!low || !acceptWord("AND"))
                return low ? failed(QStringLiteral("BETWEEN necesita AND entre sus dos extremos")) : nullptr;
            ExprPtr high = parseConcat();
            if (!high)
                return nullptr;
            e->args.push_back(std::move(low));
            e->args.push_back(std::move(high));
            return e;
        }
        if (acceptWord("LIKE")) {
            ExprPtr e = make(ExprType::Like);
            e->negated = negated;
            e->args.push_back(std::move(left));
            ExprPtr pattern = parseConcat();
            if (!pattern)
                return nullptr;
            e->args.push_back(std::move(pattern));
            if (acceptWord("ESCAPE")) {
                ExprPtr escape = parseConcat();
                if (!escape)
                    return nullptr;
                e->args.push_back(std::move(escape));
            }
            return e;
        }
        if (acceptWord("IN")) {
            if (!acceptPunct('('))
                return failed(QStringLiteral("IN debe ir seguido de una lista entre parentesis"));
            if (!enter())
                return nullptr;
            ExprPtr e = make(ExprType::InList);
            e->negated = negated;
            e->args.push_back(std::move(left));
            if (peekWord("SELECT")) {
                e->type = ExprType::InSelect;
                e->select = std::make_unique<Select>();
                if (!parseSelect(*e->select, false))
                    return nullptr;
            } else {
                do {
                    ExprPtr item = parseExpr();
                    if (!item)
                        return nullptr;
                    e->args.push_back(std::move(item));
                } while (acceptPunct(','));
            }
            if (!closeParen())
                return nullptr;
            return e;
        }
        return left;
    }

    ExprPtr parseConcat()
    {
        return chain([this] { return parseAdditive(); }, [this] { return acceptOperator({"&"}); });
    }

    ExprPtr parseAdditive()
    {
        return chain([this] { return parseModulo(); }, [this] { return acceptOperator({"+", "-"}); });
    }

    ExprPtr parseModulo()
    {
        return chain([this] { return parseMultiplicative(); },
                     [this] {
                         if (acceptWord("MOD"))
                             return QStringLiteral("%");
                         return acceptOperator({"%"});
                     });
    }

    ExprPtr parseMultiplicative()
    {
        return chain([this] { return parseUnary(); }, [this] { return acceptOperator({"*", "/"}); });
    }

    QString acceptOperator(std::initializer_list<const char*> ops)
    {
        const Token* t = peek();
        if (!t || t->kind != TokenKind::Operator)
            return QString();
        for (const char* op : ops) {
            if (t->text == QLatin1String(op)) {
                ++m_pos;
                return t->text;
            }
        }
        return QString();
    }

    ExprPtr parseUnary()
    {
        int negations = 0;
        for (;;) {
            if (acceptOperator({"-"}).isEmpty()) {
                if (acceptOperator({"+"}).isEmpty())
                    break;
            } else {
                ++negations;
            }
        }
        ExprPtr e = parsePrimary();
        for (; e && negations > 0; --negations) {
            ExprPtr n = make(ExprType::Negate);
            n->args.push_back(std::move(e));
            e = std::move(n);
        }
        return e;
    }

    ExprPtr parsePrimary()
    {
        const Token* t = peek();
        if (!t)
            return failed(QStringLiteral("la sentencia termina antes de tiempo"));
        switch (t->kind) {
        case TokenKind::Number:
            ++m_pos;
            return make(ExprType::Number, t->text);
        case TokenKind::String: {
            if (t->nationalPrefix)
                return failed(QStringLiteral("el prefijo N de los textos no se admite"));
            ++m_pos;
            return make(
                ExprType::String,
                t->text.mid(1, t->text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
        }
        case TokenKind::QuotedName:
            ++m_pos;
            if (t->text.startsWith(u'"'))
                return make(ExprType::String, ado::sql::unquotedName(*t)); // a string in Jet and FoxPro
            return column(ado::sql::unquotedName(*t));
        case TokenKind::Word:
            return word();
        case TokenKind::Punct:
            if (t->isPunct('('))
                return parenthesized();
            return failed(unexpected());
        case TokenKind::Operator:
            if (t->isOperator("*"))
                return failed(unexpected());
            return failed(QStringLiteral("el operador %1 no se admite").arg(t->text));
        case TokenKind::Variable:
        case TokenKind::TempName:
        case TokenKind::Parameter:
        case TokenKind::GoLine:
            break;
        }
        return failed(QStringLiteral("el elemento %1 no se admite (las fechas entre # y los parametros no se "
                                     "pueden usar)")
                          .arg(t->text));
    }

    // A column: "name", "table.name", "table.*".
    ExprPtr column(const QString& name)
    {
        ExprPtr c = make(ExprType::Column, name);
        while (peekPunct('.')) {
            const Token* next = peek(1);
            if (!next || !(next->isName() || next->isOperator("*")))
                return failed(QStringLiteral("el punto no forma un nombre calificado"));
            m_pos += 2;
            c->qualifier = c->text;
            if (next->isOperator("*")) {
                c->type = ExprType::AllColumns;
                return c;
            }
            c->text = ado::sql::unquotedName(*next);
        }
        return c;
    }

    ExprPtr word()
    {
        const Token& t = *peek();
        const QString upper = t.text.toUpper();
        const bool call = peekPunct('(', 1);
        if (call && (upper == QLatin1String("LEFT") || upper == QLatin1String("RIGHT") || !isKeyword(upper)))
            return functionCall(upper);
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            ++m_pos;
            return make(ExprType::Number,
                        upper == QLatin1String("TRUE") ? QStringLiteral("1") : QStringLiteral("0"));
        }
        if (upper == QLatin1String("NULL")) {
            ++m_pos;
            return make(ExprType::Null);
        }
        if (upper == QLatin1String("EXISTS")) {
            ++m_pos;
            if (!acceptPunct('(') || !peekWord("SELECT"))
                return failed(QStringLiteral("EXISTS debe ir seguido de un SELECT entre parentesis"));
            if (!enter())
                return nullptr;
            ExprPtr e = make(ExprType::Exists);
            e->select = std::make_unique<Select>();
            if (!parseSelect(*e->select, false) || !closeParen())
                return nullptr;
            return e;
        }
        if (upper == QLatin1String("CASE"))
            return caseExpr();
        if (isKeyword(upper))
            return failed(unexpected());
        ++m_pos;
        return column(t.text);
    }

    ExprPtr functionCall(const QString& upper)
    {
        m_pos += 2; // the name and "("
        if (!enter())
            return nullptr;
        ExprPtr call = make(ExprType::Call, upper);
        if (!peekPunct(')')) {
            if (acceptWord("DISTINCT"))
                call->distinct = true;
            do {
                if (peek() && peek()->isOperator("*") && upper == QLatin1String("COUNT")) {
                    ++m_pos;
                    call->args.push_back(make(ExprType::AllColumns));
                    continue;
                }
                ExprPtr a = parseExpr();
                if (!a)
                    return nullptr;
                call->args.push_back(std::move(a));
            } while (acceptPunct(','));
        }
        if (!closeParen())
            return nullptr;
        const FunctionArity* f = knownFunction(upper);
        if (!f)
            return failed(QStringLiteral("la funcion %1 no se puede usar sobre este origen").arg(upper));
        const auto n = static_cast<int>(call->args.size());
        if (n < f->least || n > f->most)
            return failed(
                QStringLiteral("la funcion %1 recibe una cantidad de argumentos no valida").arg(upper));
        return call;
    }

    ExprPtr parenthesized()
    {
        ++m_pos;
        if (!enter())
            return nullptr;
        if (peekWord("SELECT")) {
            ExprPtr e = make(ExprType::Subquery);
            e->select = std::make_unique<Select>();
            if (!parseSelect(*e->select, false) || !closeParen())
                return nullptr;
            return e;
        }
        ExprPtr inner = parseExpr();
        if (!inner || !closeParen())
            return nullptr;
        ExprPtr p = make(ExprType::Paren);
        p->args.push_back(std::move(inner));
        return p;
    }

    ExprPtr caseExpr()
    {
        ++m_pos;
        if (!enter())
            return nullptr;
        ExprPtr e = make(ExprType::Case);
        if (!peekWord("WHEN")) {
            e->caseOperand = true;
            ExprPtr operand = parseExpr();
            if (!operand)
                return nullptr;
            e->args.push_back(std::move(operand));
        }
        while (acceptWord("WHEN")) {
            ExprPtr when = parseExpr();
            if (!when || !acceptWord("THEN"))
                return when ? failed(QStringLiteral("falta THEN en CASE")) : nullptr;
            ExprPtr then = parseExpr();
            if (!then)
                return nullptr;
            e->args.push_back(std::move(when));
            e->args.push_back(std::move(then));
        }
        if (e->args.size() < (e->caseOperand ? 3u : 2u))
            return failed(QStringLiteral("CASE necesita al menos un WHEN"));
        if (acceptWord("ELSE")) {
            e->caseElse = true;
            ExprPtr other = parseExpr();
            if (!other)
                return nullptr;
            e->args.push_back(std::move(other));
        }
        if (!acceptWord("END"))
            return failed(QStringLiteral("falta END en CASE"));
        leave();
        return e;
    }

    std::vector<Token> m_tokens;
    const TableResolver& m_resolveTable;
    size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

const FunctionArity* knownFunction(const QString& upperName)
{
    for (const FunctionArity& f : kFunctions) {
        if (upperName == QLatin1String(f.name))
            return &f;
    }
    return nullptr;
}

Parsed parseStatement(const QString& statement, const TableResolver& resolveTable)
{
    Parsed parsed;
    const ado::sql::LexResult lexed = ado::sql::tokenize(statement);
    if (!lexed.ok) {
        parsed.error = lexed.error;
        return parsed;
    }
    std::vector<Token> tokens = lexed.tokens;
    while (!tokens.empty() && tokens.back().isPunct(';'))
        tokens.pop_back();
    if (tokens.empty()) {
        parsed.error = QStringLiteral("la sentencia esta vacia");
        return parsed;
    }
    if (!tokens.front().isWord("SELECT") && !tokens.front().isPunct('(')) {
        parsed.error = QStringLiteral("solo se admiten sentencias SELECT");
        return parsed;
    }
    // Words that would do more than read are refused wherever they stand.
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Word && inList(t.text.toUpper(), kRefused, std::size(kRefused))) {
            parsed.error = QStringLiteral("contiene %1").arg(t.text.toUpper());
            return parsed;
        }
    }
    return Parser(std::move(tokens), resolveTable).run();
}

} // namespace corvina::sources::syntax
