// The expression walker: operands, operators, literals and their collation, text and number
// chains, column types, select lists and set operations.

#include "platform/ado/SqlTranslatorInternal.h"

#include <algorithm>

namespace ado::translation {

// Fills m_tables and m_aliases from a flat pass over the statement, so tables named inside
// subqueries are gathered too. "FROM dbo.Orders o, Items AS i" gives the tables Orders and Items,
// and the keys orders, o, items and i, each leading to its table. Keys are lower case, so lookups
// must lower the qualifier first.
void Walker::collectTables(const Tokens& t)
{
    // A common table expression is a derived table too.
    if (!t.empty() && t[0].isWord("WITH"))
        m_derivedTable = true;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const QString u = upper(t[i]);
        if (t[i].kind != TokenKind::Word || !(u == u"FROM" || u == u"JOIN" || u == u"UPDATE" || u == u"INTO"))
            continue;
        std::size_t j = i + 1;
        for (;;) {
            // A parenthesis where a table name could stand opens a derived table. After INTO it
            // would be something else, so that word is left out of the test.
            if (j < t.size() && t[j].isPunct('(') && u != u"INTO")
                m_derivedTable = true;
            if (j >= t.size() || !t[j].isName())
                break;
            // Qualified name: the last part is the table.
            std::size_t last = j;
            while (last + 2 < t.size() && t[last + 1].isPunct('.') && t[last + 2].isName())
                last += 2;
            const QString table = unquotedName(t[last]);
            // An unquoted keyword ends the list, while a quoted name spelled like a keyword is
            // still taken as a table.
            if (isPlainKeyword(table.toUpper()) && t[last].kind == TokenKind::Word)
                break;
            m_tables << table;
            // The table is its own alias as well, so a column written as Orders.Id resolves
            // through the same map as o.Id.
            m_aliases.insert(table.toLower(), table);
            j = last + 1;
            if (j < t.size() && t[j].isWord("AS"))
                ++j;
            // The alias may come with or without AS. A bare keyword in this place starts the next
            // clause and must not be recorded as an alias.
            if (j < t.size() && t[j].isName() &&
                !(t[j].kind == TokenKind::Word && isPlainKeyword(upper(t[j]))) && !isStatementKeyword(t[j])) {
                m_aliases.insert(unquotedName(t[j]).toLower(), table);
                ++j;
            }
            // A comma continues the table list for FROM alone; after the other three words a
            // single name is read.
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
    // Without the lookup callback, or with an empty range, the column counts as not text.
    if (!m_context.isTextColumn || e <= b)
        return false;
    const QString column = unquotedName(in[e - 1]);
    // Three or more tokens are read as qualifier, dot, column. The qualifier goes through the
    // aliases first and stands for itself when it is not among them.
    if (e - b >= 3) {
        const QString qualifier = unquotedName(in[e - 3]).toLower();
        const QString table = m_aliases.value(qualifier, unquotedName(in[e - 3]));
        return m_context.isTextColumn(table, column).value_or(false);
    }
    // The first table that knows the column decides. The test is on the optional, not on the bool
    // inside it, so a table that answers "not text" also ends the search.
    for (const QString& table : m_tables) {
        if (auto r = m_context.isTextColumn(table, column))
            return *r;
    }
    return false;
}

// The numeric type of the column [b, e) where the statement leaves no doubt about it: a qualified
// column, or a name that every table of the statement holding it declares as a number, with no
// derived table whose columns could be the one meant.
Numeric Walker::certainNumericColumn(const Tokens& in, std::size_t b, std::size_t e) const
{
    if (!m_context.columnFacts || e <= b || !in[e - 1].isName())
        return {};
    // A qualified column names its table, so it is settled here, before derived tables are
    // considered.
    if (e - b >= 3 && in[e - 2].isPunct('.')) {
        const auto facts = factsOf(in, b, e);
        return facts ? numericOfType(facts->declaredType) : Numeric{};
    }
    if (m_derivedTable)
        return {};
    const QString column = unquotedName(in[e - 1]);
    Numeric found;
    for (const QString& table : m_tables) {
        const auto facts = m_context.columnFacts(table, column);
        if (!facts)
            continue;
        const Numeric n = numericOfType(facts->declaredType);
        // One table that holds the name as something other than a number is enough to make the
        // whole answer uncertain.
        if (n.rank == 0)
            return {};
        // With several numeric declarations the type of the first table is kept: int in one and
        // decimal in the next gives int.
        if (found.rank == 0)
            found = n;
    }
    return found;
}

// Tells a table name followed by a column list from a function call. For "INSERT INTO dbo.t (a,
// b)" with i on t, the walk back stops at dbo and finds INTO before it, so range() does not hand t
// to function().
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

// ---- column facts --------------------------------------------------------------------------

std::optional<TypeFamily> familyOf(const QString& declared)
{
    // A type that findSqlServerType does not know has no family. An empty optional equals no
    // family, so each of the predicates below answers false for it.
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
// Bit counts as a number here, in line with numericOfType(), which gives it the lowest rank.
bool isNumberType(const QString& declared)
{
    const auto f = familyOf(declared);
    return f == TypeFamily::Integer || f == TypeFamily::Money || f == TypeFamily::Decimal ||
           f == TypeFamily::Float || f == TypeFamily::Bit;
}
// The scale of decimal(p, s), 0 when not given.
int decimalScale(const QString& declared)
{
    // Both numbers are required for a match: decimal(10,2) gives 2, while decimal(10) and plain
    // decimal give 0.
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
// Every operator that is not a comparison counts, so a neighbour of this kind means the operand is
// part of a longer expression.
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
    // The date part must exist in the calendar: a text shaped like 2023-02-30 gives nullopt, and
    // range() then leaves the conversion to a function call in the translated SQL.
    if (!literal || !QDate::fromString(literal->left(10), QStringLiteral("yyyy-MM-dd")).isValid())
        return std::nullopt;
    return literal;
}

// Looks up what is declared about the column whose last token is at e - 1. An unqualified name
// takes the facts of the first table that has them, so the answer is a best match;
// certainNumericColumn() is the stricter lookup.
std::optional<ColumnFacts> Walker::factsOf(const Tokens& in, std::size_t b, std::size_t e) const
{
    if (!m_context.columnFacts || e <= b || !in[e - 1].isName())
        return std::nullopt;
    // An unquoted keyword is not a column. Quoted, the same word may be one.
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
    // Comparing with lo + 2 keeps the unsigned index from wrapping and the walk from leaving the
    // caller's range.
    while (start >= lo + 2 && in[start - 1].isPunct('.') && in[start - 2].isName())
        start -= 2;
    // In "a + b = 'x'" the literal meets the sum, not b, so the facts of b would mislead and
    // nothing is returned.
    if (start > lo && (isArithmetic(in[start - 1]) || in[start - 1].isPunct('.')))
        return std::nullopt;
    return factsOf(in, start, last + 1);
}

// The mirror of columnEndingAt() for a column to the right of the literal. An opening parenthesis
// after the name means a function call, which has no column facts either.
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
    // A literal with arithmetic on neither side. BETWEEN needs both sides free, whereas the two
    // comparison tests need just the side away from the operator.
    const bool literalAlone = !(i + 1 < e && isArithmetic(in[i + 1])) && !(i > b && isArithmetic(in[i - 1]));
    // For "c = 'x'" the column ends at i - 2, and i > b + 1 keeps that index inside the range. "c
    // = 'x' + d" is turned away because the literal is then part of a longer operand.
    if (i > b + 1 && isComparison(in[i - 1]) && !(i + 1 < e && isArithmetic(in[i + 1])))
        return columnEndingAt(in, i - 2, b);
    if (i + 2 < e && isComparison(in[i + 1]) && !(i > b && isArithmetic(in[i - 1])))
        return columnStartingAt(in, i + 2, e);
    if (!literalAlone)
        return std::nullopt;
    // At i == 0 this wraps to a huge value. The test between < i further down rejects it, so both
    // bounds of that test are needed.
    std::size_t between = i - 1;
    // The upper bound of a BETWEEN finds its column when the lower one is a string too. In "c
    // BETWEEN 'a' AND 'b'" with i = 4, the word BETWEEN is at 1 and the column ends at 0.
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

// The test takes a plain function pointer, so the predicates above and lambdas without captures
// both fit. A column without facts is of no type.
bool Walker::isColumnOfType(const Tokens& in, std::size_t b, std::size_t e,
                            bool (*test)(const QString&)) const
{
    const auto facts = factsOf(in, b, e);
    return facts && test(facts->declaredType);
}

// ---- expression walker ---------------------------------------------------------------------

Numeric numericOfLiteral(const QString& text)
{
    if (text.contains(u'e') || text.contains(u'E'))
        return {10, QStringLiteral("float")};
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    // 2147483647 is an int and 2147483648 a numeric. Text with a decimal point fails the integer
    // conversion and also ends as numeric.
    if (ok && v <= INT32_MAX)
        return {4, QStringLiteral("int")};
    return {8, QStringLiteral("numeric")}; // a decimal point, or too long for an int
}

// Gives a declared type its place in the order that wrapText() in range() compares by, from bit at
// 1 to float at 10; the highest rank met wins. Rank 0 stands for "not a number", and callers test
// for it.
Numeric numericOfType(const QString& declared)
{
    const SqlServerType* t = findSqlServerType(declared);
    if (!t)
        return {};
    const QString name = QString::fromLatin1(t->name);
    switch (t->family) {
    case TypeFamily::Bit:
        return {1, name};
    case TypeFamily::Integer:
        return {name == u"tinyint" ? 2 : name == u"smallint" ? 3 : name == u"bigint" ? 5 : 4, name};
    case TypeFamily::Money:
        return {name == u"smallmoney" ? 6 : 7, name};
    case TypeFamily::Decimal:
        // The precision and scale are dropped here, so decimal(10,2) and decimal(18,4) yield the
        // same name and rank.
        return {8, QStringLiteral("numeric")};
    case TypeFamily::Float:
        return {name == u"real" ? 9 : 10, name};
    default:
        return {};
    }
}

// A run of operands joined by "+" (and "-"): "+" between texts becomes "||"; a text beside a
// number is read as a number, as the server's type precedence does ('5' + 1 is 6).
struct Chain {
    // Half-open positions in the output, valid until something is inserted before them.
    // Chain::end() therefore has to run before other edits in the same stretch.
    struct Operand {
        std::size_t b, e;
        OperandKind kind;
    };
    std::vector<std::size_t> plus; // indices in out of "+" between operands
    std::vector<Operand> operands;
    // Settles what each "+" of the run means once all its operands are known, then empties the
    // run. It may insert tokens, so a caller must read the size of out again afterwards.
    // Insertions fall at or after the start of the run's first operand, which keeps the position
    // of that start valid.
    void end(Tokens& out)
    {
        bool text = false, number = false;
        for (const auto& o : operands) {
            text = text || o.kind == OperandKind::Text;
            number = number || o.kind == OperandKind::Number;
        }
        // '5' + 1 becomes sqlserver_number('5' ...) + 1 and the plus stays. A run joined by "-"
        // alone is left as it is.
        if (text && number && !plus.empty()) {
            // Working from the last operand back, and from the end of each to its beginning, keeps
            // the positions not yet used correct while tokens are inserted.
            for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
                if (it->kind != OperandKind::Text)
                    continue;
                // The blank before the operand moves to the function name, so that none is left
                // after the parenthesis.
                const bool space = out[it->b].spaceBefore;
                out[it->b].spaceBefore = false;
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->e), genPunct(')'));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->b), genPunct('('));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->b),
                           genWord(QStringLiteral("sqlserver_number"), space));
            }
        } else if (text) {
            // Operands of unknown kind, such as parameters, do not prevent this: 'a' + ? is joined
            // as text.
            for (std::size_t p : plus)
                out[p].text = QStringLiteral("||");
        }
        plus.clear();
        operands.clear();
    }
};

// Exactly two tokens go in. wrapText() and the IN branch of range() count on that number when they
// remove the collation or step over it.
void pushCollation(Tokens& out, std::size_t at)
{
    out.insert(
        out.begin() + static_cast<std::ptrdiff_t>(at),
        {genWord(QStringLiteral("COLLATE"), true), genWord(QString::fromLatin1(kSqlServerCollation), true)});
}

// Used to spot an alias written without AS: a name that follows a token of this kind cannot
// continue the expression.
bool isOperandEnd(const Token& t)
{
    return t.isPunct(')') || t.kind == TokenKind::String || t.kind == TokenKind::Number ||
           t.kind == TokenKind::QuotedName ||
           (t.kind == TokenKind::Word && !isPlainKeyword(upper(t)) && !t.isWord("NULL"));
}

// Translates the tokens [b, e) onto the end of out, calling itself for each parenthesis. Three
// things are tracked side by side: the "+" run, the list item that may need a collation, and the
// sides of a comparison where text may meet a number. Returns whether a text operand was seen and
// leaves in m_rangeKind what the range yields; a caller must read that before the next call
// overwrites it.
bool Walker::range(const Tokens& in, std::size_t b, std::size_t e, Tokens& out, bool statementLevel,
                   bool listItems)
{
    const NestingGuard nesting(m_depth);
    // Stays set from VALUES to the next keyword, so each row of "VALUES (...), (...)" is read with
    // listItems on.
    bool afterValues = false;
    bool anyText = false;
    Chain chain;
    // The count of a TOP, held back because LIMIT has to follow everything else in the SELECT,
    // ORDER BY included.
    std::optional<Tokens> pendingLimit;
    bool sawSetOperator = false;
    // Items whose expressions compare as the collation, as on the server: GROUP BY and ORDER BY
    // items, and the select list of a DISTINCT or a UNION. A bare column keeps its own.
    enum class Items { None, GroupBy, OrderBy, SelectList } items = Items::None;
    std::size_t itemStart = 0;
    // True while the item is nothing but a column, or ends in a collation written in the
    // statement; such items are left as they are.
    bool itemBare = true;
    // Does this level join SELECTs by UNION (not ALL), EXCEPT or INTERSECT?
    bool deduplicatingSet = false;
    bool anySetOperator = false;
    // This has to be known before the first SELECT is read, since the items of the first arm
    // depend on an operator that comes after it. Parentheses are skipped because a UNION inside
    // them belongs to its own level.
    for (std::size_t k = b; k < e; ++k) {
        if (in[k].isPunct('(')) {
            k = matching(in, k);
        } else if (in[k].isWord("UNION") || in[k].isWord("EXCEPT") || in[k].isWord("INTERSECT")) {
            anySetOperator = true;
            // A single UNION without ALL is enough: the flag then holds for the select lists of
            // every arm at this level.
            if (!(k + 1 < e && in[k + 1].isWord("ALL")))
                deduplicatingSet = true;
        }
    }
    // TOP inside an arm of a UNION: each arm with TOP becomes a subquery with its LIMIT.
    if (anySetOperator && statementLevel) {
        bool anyTop = false;
        for (std::size_t k = b; k + 2 < e && !anyTop; ++k) {
            // A TOP inside parentheses concerns that subquery and is handled when its own range is
            // read.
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
        // GROUP BY items are collated even when no text is known in them. Those of ORDER BY and
        // the select list need a text operand.
        const bool wanted = items == Items::GroupBy || itemText;
        if (items != Items::None && at > itemStart && !itemBare && wanted) {
            pushCollation(out, at);
            if (items == Items::SelectList && !named) {
                // Named as SQLite named it before the collation was added.
                QString name = render(Tokens(out.begin() + static_cast<std::ptrdiff_t>(itemStart),
                                             out.begin() + static_cast<std::ptrdiff_t>(at)))
                                   .trimmed();
                // Without an alias the added COLLATE would become part of the result column's
                // name. Quotes inside the name are doubled so it stays one identifier. Appending
                // is right here because callers without an alias pass the end of out.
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
    // Where the output of the current input token begins; operand() uses it as the start of the
    // operand.
    std::size_t iterStart = out.size();

    // The server's type precedence: a text that meets a number in a comparison, an IN list or a
    // BETWEEN is read as that number's type (' 1 ' = 1 is true, 'x' = 1 fails with 245). The
    // expression being read: its first token in out, its end, what it yields.
    struct Side {
        std::size_t b, e;
        ExprKind kind;
    };
    std::optional<std::size_t> exprB;
    std::size_t exprE = 0;
    ExprKind exprKind;
    bool exprAssigns = false; // "name =" opening an item of a SET list (or a select list's alias)
    bool heldByNot = false;   // NOT before IN, BETWEEN or LIKE: the expression is still their left side
    enum class Compare { None, Pair, BetweenLow, BetweenHigh } compare = Compare::None;
    std::vector<Side> sides;    // of the comparison or BETWEEN being read
    std::optional<Side> inLeft; // the left side of IN, until its list is read
    bool listClause = false;    // in a select list or a SET list
    bool atItemStart = false;   // the next expression opens an item of that list
    bool pure = true;           // [b, e) is one expression so far
    bool firstSelectList = false, firstSelectDone = false;
    ExprKind selectItemKind; // a subquery's single column
    // Opens an expression at the first token given and stretches it to the current end of out on
    // each later call. The start is fixed once, so later calls may pass any position.
    auto touch = [&](std::size_t at) {
        if (!exprB) {
            exprB = at;
            exprAssigns = listClause && atItemStart;
        }
        atItemStart = false;
        exprE = out.size();
    };
    // The expression read so far as a side of a comparison, or nothing when none was read or its
    // kind is not valid. Nothing means the comparison is left unconverted.
    auto currentSide = [&]() -> std::optional<Side> {
        if (!exprB || exprE <= *exprB || !exprKind.valid)
            return std::nullopt;
        return Side{*exprB, exprE, exprKind};
    };
    // Wraps the text sides when a number is among them, using the highest rank found. With sides
    // of int, money and a text 'x', the text becomes sqlserver_number('x', 'money'). Without a
    // text, or without a ranked number, out is not touched. The list is a copy because it is
    // sorted and its ends are adjusted.
    auto wrapText = [&](std::vector<Side> list) {
        Numeric target;
        bool text = false;
        for (const Side& s : list) {
            const OperandKind k = s.kind.kind();
            text = text || k == OperandKind::Text;
            if (k == OperandKind::Number && s.kind.numeric.rank > target.rank)
                target = s.kind.numeric;
        }
        if (!text || target.rank == 0)
            return;
        // The rightmost side goes first, so that its insertions do not move the sides still to be
        // done.
        std::sort(list.begin(), list.end(), [](const Side& x, const Side& y) { return x.b > y.b; });
        for (Side s : list) {
            if (s.kind.kind() != OperandKind::Text)
                continue;
            // The collation given to a text is no use to a number, and a function whose argument
            // carries one passes it on: the comparison would then miss the number column's index.
            if (s.e - s.b > 2 && out[s.e - 2].generated && out[s.e - 2].isWord("COLLATE")) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(s.e - 2),
                          out.begin() + static_cast<std::ptrdiff_t>(s.e));
                s.e -= 2;
            }
            out.insert(
                out.begin() + static_cast<std::ptrdiff_t>(s.e),
                {genPunct(','), gen(TokenKind::String, quoteLiteral(target.name), true), genPunct(')')});
            const bool space = out[s.b].spaceBefore;
            out[s.b].spaceBefore = false;
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(s.b),
                       {genWord(QStringLiteral("sqlserver_number"), space), genPunct('(')});
        }
        // The insertions may have moved the last operand, so its positions must not be used for a
        // later division.
        lastOperand.reset();
    };
    auto resetExpr = [&]() {
        exprB.reset();
        exprKind = {};
        exprAssigns = false;
        heldByNot = false;
    };
    // The expression ends: the comparison or BETWEEN it closes is complete.
    auto endExpr = [&]() {
        const auto side = currentSide();
        // A subquery's kind comes from the first expression of its select list; later ones do not
        // replace it.
        if (firstSelectList && !firstSelectDone) {
            firstSelectDone = true;
            selectItemKind = side ? side->kind : ExprKind{};
        }
        // A BETWEEN that ends before its upper bound was read is dropped without a conversion, as
        // its sides are incomplete.
        if ((compare == Compare::Pair || compare == Compare::BetweenHigh) && side) {
            sides.push_back(*side);
            wrapText(sides);
        }
        sides.clear();
        compare = Compare::None;
        resetExpr();
    };
    // Records the operand just written, from iterStart to the end of out. `compared` lets a
    // comparison see it differently from a "+": LEN(x) is Other in a "+" run, yet a Number when
    // compared, so LEN(x) = '3' converts the text.
    auto operand = [&](OperandKind kind, bool decimal = false, const Numeric& numeric = {},
                       std::optional<OperandKind> compared = std::nullopt) {
        if (kind == OperandKind::Text) {
            anyText = true;
            itemText = true;
        }
        lastOperand = Chain::Operand{iterStart, out.size(), kind};
        lastOperandDecimal = decimal;
        chain.operands.push_back(*lastOperand);
        touch(iterStart);
        exprKind.add(compared.value_or(kind), numeric);
    };
    auto columnKind = [&](std::size_t cb, std::size_t ce) {
        // Text is asked first, so a column that some table declares as text is not taken for a
        // number through factsOf().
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
            const bool subquery = i + 1 < close && in[i + 1].isWord("SELECT");
            out.push_back(tok);
            // "Id IN ('1', '2')" with an int column Id makes both items sqlserver_number(...,
            // 'int'). All items share one target type, so the list has to be read to its end
            // before any is wrapped.
            if (inLeft && i > b && in[i - 1].isWord("IN") && !subquery) {
                // An IN list: its items and its left side meet as the sides of one comparison.
                std::vector<Side> list{*inLeft};
                inLeft.reset();
                bool text = false;
                for (std::size_t k = i + 1; k < close;) {
                    std::size_t end = k;
                    // Commas inside a nested parenthesis belong to that item and do not split the
                    // list.
                    while (end < close && !in[end].isPunct(','))
                        end = (in[end].isPunct('(') ? matching(in, end) : end) + 1;
                    const std::size_t at = out.size();
                    text = range(in, k, end, out, false, afterValues) || text;
                    if (m_rangeKind.valid && out.size() > at)
                        list.push_back(Side{at, out.size(), m_rangeKind});
                    if (end < close)
                        out.push_back(in[end]);
                    k = end + 1;
                }
                out.push_back(in[close]);
                wrapText(list);
                if (text) {
                    anyText = true;
                    itemText = true;
                }
                itemBare = false;
                i = close + 1;
                continue;
            }
            // listItems is passed on from VALUES, so a literal that fills a place in a row is
            // recognised below.
            const bool text = range(in, i + 1, close, out, false, afterValues);
            const ExprKind inner = m_rangeKind;
            out.push_back(in[close]);
            // For a comparison: a plain expression or a subquery's column is what it yields;
            // anything else in parentheses is text when it holds text, as for "+".
            const OperandKind compared = inner.valid ? inner.kind()
                                         : subquery  ? OperandKind::Other
                                         : text      ? OperandKind::Text
                                                     : OperandKind::Other;
            operand(text ? OperandKind::Text : OperandKind::Other, false, inner.numeric, compared);
            itemBare = false;
            i = close + 1;
            continue;
        }
        if (tok.kind == TokenKind::String) {
            const bool explicitCollate = i + 1 < e && in[i + 1].isWord("COLLATE");
            const auto peer = explicitCollate ? std::nullopt : comparedColumn(in, i, b, e);
            // dateTargets holds positions in the input, which is why i is looked up and not a
            // position in out.
            if (!explicitCollate && (dateTargets.count(i) || (peer && isDateType(peer->declaredType)))) {
                // A date compared with or stored into a datetime column is that date.
                if (const auto stored = storedDateLiteral(literalInner(tok))) {
                    // A text that reads as a date is rewritten once, here; anything else is
                    // wrapped in sqlserver_datetime() so that the conversion happens when the SQL
                    // runs.
                    out.push_back(gen(TokenKind::String, quoteLiteral(*stored), tok.spaceBefore));
                } else {
                    out.push_back(genWord(QStringLiteral("sqlserver_datetime"), tok.spaceBefore));
                    out.push_back(genPunct('('));
                    Token lit = tok;
                    // SQLite has no N'...' literals, so the prefix goes.
                    lit.nationalPrefix = false;
                    lit.spaceBefore = false;
                    out.push_back(lit);
                    out.push_back(genPunct(')'));
                }
                // Counted as Other and not as Text, so a "+" beside it is not turned into "||" by
                // this operand.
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
            // A literal alone between commas is a value to store, not to compare, so it needs no
            // collation.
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
            const bool number = tok.kind == TokenKind::Number;
            // The decimal flag comes from the point in the text and matters to a "/" that follows:
            // 5.0 sets it, 5 does not.
            operand(number ? OperandKind::Number : OperandKind::Other, number && tok.text.contains(u'.'),
                    number ? numericOfLiteral(tok.text) : Numeric{});
            // A number in ORDER BY can be the position of a result column, so it does not turn the
            // item into an expression.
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
                touch(iterStart);
                exprKind.add(OperandKind::Other, {});
                itemBare = false;
                ++i;
                continue;
            }
            refuse(QStringLiteral("la variable %1 no está admitida").arg(tok.text));
        }
        if (tok.kind == TokenKind::TempName)
            refuse(QStringLiteral("la tabla temporal %1 no se puede usar aquí").arg(tok.text));
        if (tok.kind == TokenKind::Operator) {
            // With nothing written for the item yet, "*" means all columns and not a product. The
            // item stays bare and receives no collation.
            if (items == Items::SelectList && tok.isOperator("*") && out.size() == itemStart) {
                out.push_back(tok); // SELECT DISTINCT *
                ++i;
                continue;
            }
            // The position is noted and the meaning left open until Chain::end() has seen all
            // operands. "-" falls through both tests and keeps the run going; any other operator
            // closes it.
            if (tok.isOperator("+")) {
                chain.plus.push_back(out.size());
            } else if (!tok.isOperator("-")) {
                const std::size_t before = out.size();
                chain.end(out);
                // Closing the run may have inserted tokens ahead of the last operand, so its
                // recorded positions are moved by the growth of out.
                const std::size_t shift = out.size() - before;
                // Money and decimal values divide as decimals, not as SQLite's integers.
                if (tok.isOperator("/") && lastOperand && lastOperand->e + shift == out.size()) {
                    std::size_t next = i + 1;
                    std::size_t nextEnd = next;
                    // Finds the end of a possibly qualified column after the "/": for t.price it
                    // covers three tokens.
                    while (nextEnd < e && in[nextEnd].isName() &&
                           (nextEnd == next || in[nextEnd - 1].isPunct('.')))
                        nextEnd += (nextEnd + 1 < e && in[nextEnd + 1].isPunct('.')) ? 2 : 1;
                    auto decimalOrMoney = [](const QString& t) { return isMoneyType(t) || isDecimalType(t); };
                    // A name followed by a parenthesis is a function, not a column, and says
                    // nothing about the divisor's type.
                    const bool nextDecimal = nextEnd > next && !(nextEnd < e && in[nextEnd].isPunct('(')) &&
                                             isColumnOfType(in, next, std::min(nextEnd, e), decimalOrMoney);
                    // One decimal side is enough. "5 / price" becomes "1.0 * 5 / price", which
                    // SQLite computes as a real: 5 / 2 gives 2, 1.0 * 5 / 2 gives 2.5.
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
                if (isComparison(tok)) {
                    // Chain::end() may have lengthened the expression since the last touch(), so
                    // its end is taken again.
                    if (exprB)
                        exprE = out.size();
                    // In "SET a = '1'" the sign stores a value. Treating a as a side would convert
                    // the text by the rules of a comparison.
                    const bool assigns = exprAssigns && tok.isOperator("=");
                    const auto left = currentSide();
                    endExpr();
                    pure = false;
                    if (left && !assigns) {
                        sides = {*left};
                        compare = Compare::Pair;
                    }
                }
            }
            out.push_back(tok);
            // Arithmetic belongs to the expression, so a leading minus opens one. A comparison
            // stands between two expressions and joins neither.
            if (!isComparison(tok))
                touch(iterStart);
            itemBare = false;
            ++i;
            continue;
        }
        if (tok.isPunct(',')) {
            // The order matters: the run may insert tokens, the expression then wraps its text
            // sides, and the item's collation goes on last, at the end that results.
            chain.end(out);
            if (exprB)
                exprE = out.size();
            endExpr();
            pure = false;
            if (firstSelectList)
                selectItemKind = {}; // more than one column
            finishItem(out.size());
            out.push_back(tok);
            // finishItem() set the start before the comma was written; the next item begins after
            // it.
            itemStart = out.size();
            atItemStart = listClause;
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
            // Keywords that take a parenthesis and table names with a column list are not calls
            // and are read further down as ordinary words.
            const bool callsFunction = i + 1 < e && in[i + 1].isPunct('(') &&
                                       !(isWord && isKeywordBeforeParen(u)) && !nameBeforeParenIsTable(in, i);
            if (callsFunction) {
                // Quoted or qualified names such as dbo.f(...) are refused; a function has to be a
                // bare word.
                if (!isWord || (i > 0 && in[i - 1].isPunct('.')))
                    refuse(QStringLiteral("la función %1 no está admitida").arg(unquotedName(tok)));
                // function() moves i past the call itself, which is why this branch continues
                // without advancing it.
                const bool text = function(in, i, out);
                // Functions that give an int whatever their arguments: a text they meet is read as one.
                static const QSet<QString> intFunctions = {
                    u"LEN"_qs,      u"DATALENGTH"_qs, u"CHARINDEX"_qs, u"PATINDEX"_qs, u"COUNT"_qs,
                    u"DATEDIFF"_qs, u"DATEPART"_qs,   u"YEAR"_qs,      u"MONTH"_qs,    u"DAY"_qs,
                };
                const bool givesInt = intFunctions.contains(u);
                operand(text ? OperandKind::Text : OperandKind::Other, false,
                        givesInt ? Numeric{4, QStringLiteral("int")} : Numeric{},
                        givesInt ? OperandKind::Number
                        : text   ? OperandKind::Text
                                 : OperandKind::Other);
                itemBare = false;
                continue;
            }
            if (isWord && u == u"SELECT") {
                chain.end(out);
                if (exprB)
                    exprE = out.size();
                endExpr();
                pure = false;
                // True when the range itself begins with SELECT, the case where the selected
                // column decides what the parentheses yield.
                firstSelectList = i == b;
                endItems();
                out.push_back(tok);
                ++i;
                bool distinct = false;
                if (i < e && (in[i].isWord("DISTINCT") || in[i].isWord("ALL"))) {
                    distinct = in[i].isWord("DISTINCT");
                    out.push_back(in[i++]);
                }
                if (i < e && in[i].isWord("TOP")) {
                    // A LIMIT at the end of a compound would cut the whole result and not one arm.
                    // Compounds with TOP at statement level have already gone to setWithTopArms().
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
                        // TOP 100 PERCENT keeps all rows, so it is dropped without a LIMIT. Other
                        // percentages have no counterpart here.
                        if (count[0].text != u"100")
                            refuse(QStringLiteral("TOP %1 PERCENT").arg(count[0].text));
                    } else {
                        count[0].spaceBefore = true;
                        pendingLimit = count;
                    }
                }
                // Duplicates are removed by comparing these columns, so their collation decides
                // which rows count as equal. A plain SELECT does not need it.
                if (distinct || deduplicatingSet) {
                    items = Items::SelectList;
                    itemStart = out.size();
                    itemBare = true;
                }
                listClause = true;
                atItemStart = true;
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
                // The collation is part of the expression, so a conversion put around it later
                // encloses the COLLATE as well.
                if (exprB)
                    exprE = out.size();
                itemBare = true; // an explicit collation is the item's own
                i += 2;
                continue;
            }
            if (isWord && (u == u"GROUP" || u == u"ORDER") && i + 1 < e && in[i + 1].isWord("BY")) {
                chain.end(out);
                if (exprB)
                    exprE = out.size();
                endExpr();
                pure = false;
                listClause = false;
                firstSelectList = false;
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
                // A closing parenthesis marks a call or a bracketed expression. For "(a + b) NOT
                // IN" the collation goes before NOT, which has already been written.
                if (at > 0 && out[at - 1].isPunct(')') && !m_ddl) {
                    chain.end(out);
                    at = out.size() - (out.back().isWord("NOT") ? 1 : 0);
                    pushCollation(out, at);
                    // The end was frozen when NOT was read, so it is moved by the two collation
                    // tokens, and only if they were placed directly at that end.
                    if (heldByNot && exprB && exprE == at)
                        exprE += 2;
                }
                chain.end(out);
                if (exprB && !heldByNot)
                    exprE = out.size();
                const auto left = currentSide();
                endExpr();
                // Set after endExpr(), and used when the parenthesis of the list is reached. IN
                // itself is written by the keyword branch below, which leaves this side alone.
                inLeft = left;
            }
            if (isWord && isPlainKeyword(u) && !(u == u"NULL")) {
                chain.end(out);
                if (exprB && !heldByNot)
                    exprE = out.size();
                pure = false;
                const bool holdsLeft =
                    u == u"NOT" && i + 1 < e &&
                    (in[i + 1].isWord("IN") || in[i + 1].isWord("BETWEEN") || in[i + 1].isWord("LIKE"));
                // NOT is part of the operator here: "a NOT IN (...)" must keep a as the left side.
                // Any other NOT ends the expression like most keywords.
                if (holdsLeft) {
                    heldByNot = exprB.has_value();
                } else if (u == u"BETWEEN") {
                    const auto left = currentSide();
                    endExpr();
                    if (left) {
                        sides = {*left};
                        compare = Compare::BetweenLow;
                    }
                } else if (u == u"AND" && compare == Compare::BetweenLow) {
                    const auto low = currentSide();
                    // endExpr() would clear the side collected before BETWEEN, so just the current
                    // expression is reset.
                    resetExpr();
                    if (low) {
                        sides.push_back(*low);
                        compare = Compare::BetweenHigh;
                    } else {
                        // With a lower bound of no clear kind the whole BETWEEN is left
                        // unconverted.
                        sides.clear();
                        compare = Compare::None;
                    }
                } else if (u != u"IN") {
                    endExpr();
                }
                // Words that can stand within one item of a select or SET list. Another keyword,
                // apart from SET itself, closes the list, and an "=" after it is a comparison
                // again.
                static const QSet<QString> insideItems = {
                    u"CASE"_qs,    u"WHEN"_qs,   u"THEN"_qs,   u"ELSE"_qs, u"END"_qs,  u"AS"_qs,
                    u"AND"_qs,     u"OR"_qs,     u"NOT"_qs,    u"IN"_qs,   u"IS"_qs,   u"LIKE"_qs,
                    u"BETWEEN"_qs, u"ESCAPE"_qs, u"EXISTS"_qs, u"ANY"_qs,  u"SOME"_qs, u"ALL"_qs,
                };
                if (u == u"SET") {
                    listClause = true;
                } else if (!insideItems.contains(u)) {
                    listClause = false;
                    firstSelectList = false;
                }
                atItemStart = u == u"SET";
                afterValues = u == u"VALUES";
                if (items != Items::None &&
                    (u == u"HAVING" || u == u"UNION" || u == u"EXCEPT" || u == u"INTERSECT" ||
                     u == u"LIMIT" || u == u"FROM" || u == u"WHERE" || u == u"INTO")) {
                    endItems();
                } else if ((items == Items::OrderBy && (u == u"ASC" || u == u"DESC")) ||
                           (items == Items::SelectList && u == u"AS")) {
                    // The collation has to stand before ASC, DESC or AS. What follows starts as a
                    // new bare item, so the alias does not receive a second one.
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
            // Each step takes a dot and a name, so j ends one past the last part of a.b.c.
            while (j + 1 < e && in[j].isPunct('.') && in[j + 1].isName())
                j += 2;
            if (j < e && in[j].isPunct('.') && j + 1 < e && in[j + 1].isOperator("*"))
                j += 2; // t.*
            // In a select list, a name right after an operand is that item's alias.
            if (items == Items::SelectList && out.size() > itemStart && isOperandEnd(out.back()) &&
                !out.back().isPunct('.')) {
                // The alias is not yet written, so the collation lands between the expression and
                // its name.
                finishItem(out.size(), true);
            }
            for (std::size_t k = i; k < j; ++k)
                out.push_back(in[k]);
            auto decimalOrMoney = [](const QString& t) { return isMoneyType(t) || isDecimalType(t); };
            // A number column turns the text it meets into a number only where it is certainly
            // that column (a derived table's column of the same name may be text).
            const OperandKind kind = columnKind(i, j);
            const Numeric numeric = kind == OperandKind::Number ? certainNumericColumn(in, i, j) : Numeric{};
            // A number column without a certain type still counts as Number for "+", but as Other
            // in a comparison, so no text is converted on its account.
            operand(kind, isColumnOfType(in, i, j, decimalOrMoney), numeric,
                    kind == OperandKind::Number && numeric.rank == 0 ? OperandKind::Other : kind);
            i = j;
            continue;
        }
        if (tok.isPunct('.')) {
            out.push_back(tok);
            touch(iterStart);
            ++i;
            continue;
        }
        if (tok.isPunct(')'))
            refuse(QStringLiteral("paréntesis de cierre sin abrir"));
        refuse(QStringLiteral("\"%1\" inesperado").arg(tok.text));
    }
    chain.end(out);
    if (exprB)
        exprE = out.size();
    // Taken before endExpr(), which resets the expression and may shift its tokens.
    const auto whole = currentSide();
    const bool wasPure = pure;
    endExpr();
    // A subquery yields its single column. Other ranges yield something when they held one
    // expression with no comma, comparison or keyword to break it.
    if (b < e && in[b].isWord("SELECT"))
        m_rangeKind = selectItemKind;
    else
        m_rangeKind = wasPure && whole ? whole->kind : ExprKind{};
    endItems();
    // Written last, after the ORDER BY and any collation that endItems() added to its final item.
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
    // Operator a - 1 stands between arms a - 1 and a, so there is one arm more than there are
    // operators. "SELECT TOP 2 a FROM t UNION ALL SELECT b FROM u" becomes "SELECT * FROM (SELECT
    // a FROM t LIMIT 2) UNION ALL SELECT b FROM u", since SQLite accepts a LIMIT just at the end
    // of a compound.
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
            // The loop adds one, which brings k to the first token of the next arm.
            k = opEnd - 1;
        } else if (in[k].isWord("ORDER") && k + 1 < e && in[k + 1].isWord("BY")) {
            // An ORDER BY outside parentheses sorts the whole compound, so the last arm ends
            // before it.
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
        // TOP may follow DISTINCT or ALL, so its place is one or two tokens after SELECT.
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
            // The arm holds no set operator of its own, so range() does not come back here. It
            // turns the TOP into a LIMIT at its end, which is inside the parenthesis.
            text = range(in, arm.b, arm.e, out, false) || text;
            if (at < out.size())
                out[at].spaceBefore = false;
            out.push_back(genPunct(')'));
        } else {
            text = range(in, arm.b, arm.e, out, false) || text;
        }
    }
    if (orderBy < e) {
        // The words of the ORDER BY are copied as written, since they name result columns; what
        // stands in parentheses still goes through range().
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

} // namespace ado::translation
