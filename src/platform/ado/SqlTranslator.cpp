// SQL Server text to SQLite. The batch is cut into statements on tokens; IF/ELSE and
// BEGIN...END become IF steps; each statement goes through named rules (listed in
// SqlTranslatorRules.h). Anything no rule knows stops the whole batch with a Spanish message.
// This file: batches and statements; expressions, functions and DDL have files of their own.

#include "platform/ado/SqlTranslator.h"

#include "platform/ado/SqlTranslatorInternal.h"
#include "platform/ado/SqlTranslatorRules.h"

namespace ado {

namespace translation {

// dbo. and three-part names are dropped (the family database is SQLite's main database);
// #temp tables become this connection's TEMP tables; table hints are dropped.
Tokens StatementTranslator::normalizeNames(const Tokens& input)
{
    Tokens in = input; // a dropped prefix hands its leading blank to the name that stays
    Tokens out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        // A name right after a dot already put out is the tail of a qualified name, like the
        // column in t.col, and starts no prefix.
        const bool prevDot = !out.empty() && out.back().isPunct('.');
        // X.dbo.T / X..T: drop the database and owner parts.
        if (t.isName() && !prevDot && i + 2 < in.size() && in[i + 1].isPunct('.')) {
            // j becomes the index of the name that stays: i + 4 for fam.dbo.T, i + 3 for fam..T
            // and i + 2 for dbo.T. In t.col no case fits, and 0, which a match cannot give, leaves
            // the name alone.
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
            // A #temp name may be the one that stays, so tempdb..#x loses its prefix here and is
            // rewritten as a temp table on the next turn.
            if (j != 0 && j < in.size() && (in[j].isName() || in[j].kind == TokenKind::TempName)) {
                // The name that stays is looked at again, as it may start a prefix of its own.
                in[j].spaceBefore = t.spaceBefore;
                i = j - 1;
                continue;
            }
        }
        if (t.kind == TokenKind::TempName) {
            // #x comes out as temp."#x": the # stays part of the name, and the quotes are needed
            // because SQLite takes no bare # in a name.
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
        // Without WITH, just the exact form (NOLOCK) right after a name counts, because a
        // parenthesis there can also open a column list or a call's arguments.
        const bool bareHint = t.isPunct('(') && i + 2 < in.size() && in[i + 1].isWord("NOLOCK") &&
                              in[i + 2].isPunct(')') && !out.empty() && out.back().isName();
        if (withHint || bareHint) {
            const std::size_t open = withHint ? i + 1 : i;
            const std::size_t close = matching(in, open);
            // Just the words are checked; commas, numbers and inner parentheses go out with the
            // hint. A word that is neither a known hint nor INDEX refuses the batch instead of
            // vanishing silently.
            for (std::size_t k = open + 1; k < close; ++k) {
                if (in[k].kind == TokenKind::Word && !isTableHint(upper(in[k])) && !in[k].isWord("INDEX"))
                    refuse(QStringLiteral("la sugerencia de tabla %1 no está admitida").arg(in[k].text));
            }
            i = close;
            continue;
        }
        // This must come before the refusal of sys names further down, which would catch
        // sys.tables as well.
        if (t.isName() && unquotedName(t).compare(u"sys", Qt::CaseInsensitive) == 0 && i + 2 < in.size() &&
            in[i + 1].isPunct('.') && unquotedName(in[i + 2]).compare(u"tables", Qt::CaseInsensitive) == 0) {
            // The catalog of tables, as an existence probe reads it (name, schema_id, object_id).
            const Tokens catalog = [&] {
                const auto lexed = tokenize(QStringLiteral(
                    "(SELECT name, 1 AS schema_id, rowid AS object_id, 'U' AS type FROM sqlite_master WHERE "
                    "type = 'table' AND name NOT LIKE 'sqlite%')"));
                return lexed.tokens;
            }();
            // Marked as generated so that no collation is added to the literals inside, such as
            // 'table' and 'U'.
            for (Token k : catalog) {
                k.generated = true;
                out.push_back(k);
            }
            // The subquery's opening parenthesis takes over the blank that stood before sys.
            out[out.size() - catalog.size()].spaceBefore = t.spaceBefore;
            // A name after sys.tables is its alias unless it is a keyword other than AS. FROM
            // sys.tables WHERE tables.name = 'x' has none, so the alias tables is added and the
            // qualified column still resolves against the subquery.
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
    // dateTargets holds indexes into t, so t must arrive here with no token added or removed since
    // they were collected.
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
    // The result is a query that gives a row or none. *negate true means that the IF holds when it
    // gives none.
    tokens = normalizeNames(tokens);
    *negate = false;
    std::size_t i = 0;
    if (i < tokens.size() && tokens[i].isWord("NOT") && i + 1 < tokens.size() &&
        tokens[i + 1].isWord("EXISTS")) {
        *negate = true;
        ++i;
    }
    // Applies only when the parenthesis closes on the last token: NOT EXISTS (SELECT 1 FROM t)
    // gives SELECT 1 FROM t with *negate true. With more behind it, as in NOT EXISTS (...) AND x =
    // 1, the whole text is translated below, and *negate is cleared there because the NOT stays in
    // the expression.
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
    // A WHERE without a FROM gives one row when the expression is true and none when it is false
    // or null.
    return QStringLiteral("SELECT 1 WHERE ") + render(out);
}

// The members are set by position, so this list must follow SqliteStep's own order: the text
// first, the rest empty or false.
std::vector<SqliteStep> single(const QString& sql)
{
    return {SqliteStep{sql, {}, false, {}, {}, {}}};
}

// One statement becomes zero or more steps; an empty one and an ignored SET give none. What cannot
// be written for SQLite leaves through refuse, which throws, so no branch goes on with a
// half-translated statement.
std::vector<SqliteStep> StatementTranslator::translate(Tokens tokens)
{
    if (tokens.empty())
        return {};
    // @@IDENTITY is the one variable let through, in any letter case. The whole statement is
    // checked before a rule touches it.
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Variable && t.text.compare(u"@@IDENTITY", Qt::CaseInsensitive) != 0)
            refuse(QStringLiteral("la variable %1 no está admitida").arg(t.text));
    }
    tokens.front().spaceBefore = false;
    const Token& first = tokens.front();
    // Kept as a string of its own: first refers into tokens, which is replaced by the result of
    // normalizeNames further down.
    const QString verb = upper(first);
    if (first.kind != TokenKind::Word)
        refuse(QStringLiteral("la sentencia empieza con \"%1\"").arg(first.text));

    if (verb == u"SET") {
        // NOCOUNT gives a step that carries just the flag and no SQL text. The exact count of
        // three tokens keeps anything trailing from being swallowed.
        if (tokens.size() == 3 && tokens[1].isWord("NOCOUNT") &&
            (tokens[2].isWord("ON") || tokens[2].isWord("OFF"))) {
            SqliteStep step;
            step.noCount = tokens[2].isWord("ON");
            return {step};
        }
        if (tokens.size() >= 2 && isSessionOption(tokens[1]))
            return {}; // other session options have no SQLite counterpart and change nothing we rely on
        refuse(QStringLiteral("SET %1").arg(tokens.size() >= 2 ? tokens[1].text : QString()));
    }
    tokens = normalizeNames(tokens);
    if (verb == u"WITH") {
        // A CTE heading an UPDATE/DELETE/INSERT takes the UPDATE ... FROM forms, written per dialect.
        int depth = 0;
        // Depth is counted so that just the verb after the CTE bodies is looked at, not words
        // inside their parentheses.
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
        // j looks past UNIQUE and CLUSTERED or NONCLUSTERED to find INDEX, but createIndex is
        // given i, so it still sees those words.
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
    // For a.b.c starting at i the result is i + 5. The token before the result is the table's own
    // name, which insert and update read as nameEnd - 1. A dot with no name after it is left
    // unread.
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
    // Added before any index is taken, so the table name starts at 2 in both forms and the
    // positions put in dateTargets hold.
    if (!t[1].isWord("INTO"))
        t.insert(t.begin() + 1, genWord(QStringLiteral("INTO"), true));
    // Literals of VALUES rows that go into datetime columns are dates.
    std::set<std::size_t> dateTargets;
    const std::size_t nameEnd = skipName(t, 2);
    // Marking needs both a column list and a source of column facts; without either, the literals
    // go on unmarked.
    if (m_context.columnFacts && nameEnd < t.size() && t[nameEnd].isPunct('(')) {
        const QString table = unquotedName(t[nameEnd - 1]);
        const std::size_t listEnd = matching(t, nameEnd);
        std::vector<bool> isDate;
        for (const auto& c : argumentRanges(t, nameEnd + 1, listEnd)) {
            // A column written with more than one token, or one without facts, counts as no date
            // column.
            const auto facts =
                c.e - c.b == 1 ? m_context.columnFacts(table, unquotedName(t[c.b])) : std::nullopt;
            isDate.push_back(facts && isDateType(facts->declaredType));
        }
        std::size_t k = listEnd + 1;
        if (k < t.size() && t[k].isWord("VALUES")) {
            ++k;
            // In INSERT INTO t (a, f) VALUES (1, 'x') with f a datetime column, isDate is false,
            // true and the literal at index 12 is marked. Further rows are matched by position in
            // the same way.
            while (k < t.size() && t[k].isPunct('(')) {
                const std::size_t close = matching(t, k);
                const auto values = argumentRanges(t, k + 1, close);
                // Both lists bound the loop, so a row longer or shorter than the column list is
                // read no further than the two share. Just a lone string is marked, not a literal
                // inside an expression.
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
        // Reads TOP (5) and TOP 5 alike, and k ends one past the count.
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
        // A parameter or an expression as the count is refused, since a single number token is
        // what gets carried into LIMIT.
        if (count.size() != 1 || count[0].kind != TokenKind::Number)
            refuse(QStringLiteral("UPDATE TOP sin un número"));
        if (k < t.size() && t[k].isWord("PERCENT"))
            refuse(QStringLiteral("UPDATE TOP ... PERCENT"));
        top = count[0];
        top->spaceBefore = true;
        // Takes out TOP and its count, so that the name starts at 1 again and the rest is read as
        // an ordinary UPDATE.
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
    // Just depth 0 matters here, so a comma, FROM or WHERE inside a call or a subquery is not
    // taken for the statement's own.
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
        // t.a = 1 becomes a = 1: the tokens t and the dot are erased, and t[i] is then the column.
        // The erasing shifts what follows, so a position past i taken earlier no longer holds.
        if (atItemStart && i + 2 < t.size() && t[i].isName() && t[i + 1].isPunct('.') && t[i + 2].isName()) {
            if (unquotedName(t[i]).compare(target, Qt::CaseInsensitive) != 0)
                refuse(
                    QStringLiteral("UPDATE con la columna calificada %1.%2").arg(t[i].text, t[i + 2].text));
            t[i + 2].spaceBefore = t[i].spaceBefore;
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i),
                    t.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        }
        // A comma at depth 0 opens the next item. Qualified columns on the right of the equals
        // sign therefore keep their qualifier.
        atItemStart = t[i].isPunct(',');
    }
    if (top) {
        // Searched for after the qualifiers are gone, as erasing them moved the tokens. Without a
        // WHERE it stays at the end, and the limit then counts over the whole table.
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
        // UPDATE TOP (5) t SET a = 1 WHERE b = 2 becomes UPDATE t SET a = 1 WHERE rowid IN (SELECT
        // rowid FROM t WHERE b = 2 LIMIT 5). The old condition moves into the subquery because
        // LIMIT must count just the rows that meet it.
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
    // Asked before skipName, which would take the word TOP for the table's name.
    if (t[1].isWord("TOP"))
        refuse(QStringLiteral("DELETE TOP"));
    // SQLite requires FROM, so DELETE t is completed to DELETE FROM t. In both forms a second FROM
    // after the name means a join, which is refused.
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

// ---- batch structure -----------------------------------------------------------------------

class BatchParser {
public:
    // Cuts the tokens of one batch into statements with a single forward position, m_pos, and
    // hands each plain one to StatementTranslator. The tokens are held by reference, so the list
    // must outlive the parser and stay unchanged.
    BatchParser(const Tokens& tokens, const TranslatorContext& context) : m_t(tokens), m_statements(context)
    {
    }

    std::vector<SqliteStep> parseAll()
    {
        // The loop ends because each call of parseStatement takes at least one token or throws.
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
        // The result says whether a token is left. cur() has no bounds test, so it may be read
        // only after this or atEnd() has shown that there is one.
        while (!atEnd() && (cur().isPunct(';') || cur().kind == TokenKind::GoLine))
            ++m_pos;
        return !atEnd();
    }

    void parseStatement(std::vector<SqliteStep>& out)
    {
        // IF branches and BEGIN blocks call this method again; they share m_depth, which the guard
        // takes to watch over that recursion.
        const NestingGuard nesting(m_depth);
        const Token& t = cur();
        if (t.isWord("IF"))
            return parseIf(out);
        // parseIf takes the ELSE of its own IF, and the block loop below the END of its own BEGIN,
        // so either word met here has no opener.
        if (t.isWord("ELSE"))
            refuse(QStringLiteral("ELSE sin IF"));
        if (t.isWord("END"))
            refuse(QStringLiteral("END sin BEGIN"));
        if (t.isWord("BEGIN")) {
            // BEGIN opens a transaction or a block, and the next word decides which.
            const Token* next = m_pos + 1 < m_t.size() ? &m_t[m_pos + 1] : nullptr;
            if (next && (next->isWord("TRAN") || next->isWord("TRANSACTION"))) {
                m_pos += 2;
                skipTransactionName();
                out.push_back(SqliteStep{QStringLiteral("BEGIN"), {}, false, {}, {}, {}});
                return;
            }
            if (next && (next->isWord("TRY") || next->isWord("CATCH") || next->isWord("DISTRIBUTED")))
                refuse(QStringLiteral("BEGIN %1").arg(next->text.toUpper()));
            ++m_pos;
            // The inner steps go straight into the caller's list, so a block adds no step of its
            // own. Semicolons and GO lines inside it are skipped.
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
            // ROLLBACK TRAN x becomes a plain ROLLBACK. A name is looked for only after one of
            // these words, so what follows a bare COMMIT is read as the next statement.
            if (!atEnd() && (cur().isWord("TRAN") || cur().isWord("TRANSACTION") || cur().isWord("WORK"))) {
                ++m_pos;
                skipTransactionName();
            }
            out.push_back(SqliteStep{verb, {}, false, {}, {}, {}});
            return;
        }
        // collectPlain moves m_pos past the statement before it is translated. The list that comes
        // back may be empty, as for an ignored SET.
        const auto steps = m_statements.translate(collectPlain());
        out.insert(out.end(), steps.begin(), steps.end());
    }

    void skipTransactionName()
    {
        // The keyword test keeps BEGIN TRAN UPDATE t from losing its UPDATE as if that were the
        // transaction's name.
        if (!atEnd() && cur().isName() && !isStatementKeyword(cur()))
            ++m_pos;
    }

    void parseIf(std::vector<SqliteStep>& out)
    {
        ++m_pos;
        Tokens cond;
        int depth = 0;
        // A condition has no closing mark, so it runs to the first statement keyword, semicolon or
        // GO line at depth 0. In IF EXISTS (SELECT 1 FROM t) DELETE FROM t the SELECT lies at
        // depth 1 and stays, and DELETE ends it.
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
        // An ELSE may stand after the semicolon of the first branch, so separators are skipped to
        // look for it, and m_pos goes back when there is none. With nested IFs the inner one looks
        // first and takes the ELSE.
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
        // Steps over the first word, so the statement's own keyword cannot end it; this also makes
        // m_pos - 1 a token of this statement below.
        ++m_pos;
        while (!atEnd()) {
            const Token& t = cur();
            // A GO line ends the statement even inside open parentheses, while a semicolon does so
            // only at depth 0.
            if (t.kind == TokenKind::GoLine)
                break;
            if (t.isPunct('('))
                ++depth;
            else if (t.isPunct(')'))
                --depth;
            if (depth == 0 && t.isPunct(';'))
                break;
            // While a CASE is open, END closes it. With none open, END goes on to the keyword
            // test, as it may close a BEGIN block.
            if (t.isWord("CASE")) {
                ++caseDepth;
            } else if (t.isWord("END") && caseDepth > 0) {
                --caseDepth;
            } else if (depth == 0 && caseDepth == 0 && isStatementKeyword(t)) {
                const Token& prev = m_t[m_pos - 1];
                const QString u = upper(t);
                // A statement keyword starts a new statement unless one of the cases below shows
                // that it belongs to this one.
                bool split = true;
                if (u == u"SELECT") {
                    // INSERT INTO t VALUES (1) SELECT @@IDENTITY is split at SELECT, because the
                    // values are already the source; INSERT INTO t SELECT a FROM b is not. A CTE
                    // likewise keeps the first SELECT outside its parentheses and is split at a
                    // later one that no UNION or the like joins to it.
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
                    // The word ON covers the ON DELETE and ON UPDATE actions of a foreign key.
                    if ((verb == u"WITH" && !cteMainSeen) || prev.isWord("ON"))
                        split = false;
                } else if (u == u"DROP" || u == u"ALTER") {
                    // ALTER TABLE t DROP COLUMN c and ALTER TABLE t ALTER COLUMN c keep their
                    // second verb.
                    if (verb == u"ALTER")
                        split = false;
                } else if (u == u"IF") {
                    // Keeps DROP TABLE IF EXISTS t in one piece.
                    if (prev.isWord("TABLE") || prev.isWord("VIEW") || prev.isWord("INDEX"))
                        split = false;
                } else if (u == u"SET") {
                    // The SET of an UPDATE never splits. In other statements it does so only when
                    // a session option follows, so a SET in a foreign key's action stays with its
                    // statement.
                    split = m_pos + 1 < m_t.size() && isSessionOption(m_t[m_pos + 1]) && verb != u"UPDATE";
                } else if (u == u"WITH") {
                    // A WITH inside a statement can be a table hint or an option, so it stays.
                    // After a SET statement, a WITH that no parenthesis follows opens a CTE.
                    split = verb == u"SET" && !(m_pos + 1 < m_t.size() && m_t[m_pos + 1].isPunct('('));
                }
                if (split)
                    break;
                // Reached only when the keyword was kept: the flags record that the CTE has its
                // main verb and the INSERT its source, so the next such verb can split.
                if (verb == u"WITH" && (u == u"SELECT" || u == u"INSERT" || u == u"UPDATE" || u == u"DELETE"))
                    cteMainSeen = true;
                if (verb == u"INSERT" && u == u"SELECT")
                    insertHasSource = true;
            }
            // DEFAULT is tested for INSERT INTO t DEFAULT VALUES; a SELECT after it is then a
            // statement of its own.
            if (depth == 0 && verb == u"INSERT" && (t.isWord("VALUES") || t.isWord("DEFAULT")))
                insertHasSource = true;
            ++m_pos;
        }
        // A copy of the tokens from start up to m_pos, which is left on the token that ended the
        // statement, for the caller to skip or parse.
        return Tokens(m_t.begin() + static_cast<std::ptrdiff_t>(start),
                      m_t.begin() + static_cast<std::ptrdiff_t>(m_pos));
    }

    const Tokens& m_t;
    std::size_t m_pos = 0;
    int m_depth = 0;
    StatementTranslator m_statements;
};

} // namespace translation

using namespace translation;

Translation translateSqlServerToSqlite(const QString& text, const TranslatorContext& context)
{
    Translation result;
    const LexResult lexed = tokenize(text);
    if (!lexed.ok) {
        result.error = lexed.error;
        return result;
    }
    // All or nothing: a refusal anywhere in the batch throws out of the parser, the steps are
    // dropped and its message becomes the error. ok is set only once the last statement is
    // through.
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
