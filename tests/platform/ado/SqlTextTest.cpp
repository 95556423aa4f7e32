// How SQLite text is read for placeholders, statement ends, blanks and comments: literals,
// quoted names and comments hide a "?" or ";", in UTF-16 and UTF-8 text alike.

#include "platform/ado/SqlText.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

// The text's spans other than code, as "kind[start,end)" joined by blanks.
std::string describeSpans(const QString& sql)
{
    std::string out;
    // The index has no step of its own: it jumps to the end of the span just read, so the loop
    // ends only because sqlSpanAt returns an end beyond its start.
    for (qsizetype i = 0; i < sql.size();) {
        const SqlSpan span = sqlSpanAt(sql, i);
        const char* kind = span.kind == SqlSpanKind::Literal      ? "L"
                           : span.kind == SqlSpanKind::QuotedName ? "Q"
                           : span.kind == SqlSpanKind::Comment    ? "C"
                                                                  : nullptr;
        // Spans of plain code have no letter and add nothing, which is why "a - b / c" gives an
        // empty string.
        if (kind)
            out += (out.empty() ? "" : " ") + std::string(kind) + "[" + std::to_string(i) + "," +
                   std::to_string(span.end) + ")";
        i = span.end;
    }
    return out;
}

} // namespace

TEST(SqlText, SpansCloseWhereSqliteClosesThem)
{
    struct Case {
        const char* sql;
        const char* spans;
    };
    // Ends are exclusive. A line comment stops before its line break, so in "a -- b 'c\nd" the
    // span is [2,9) with the break at 9. A span left open runs to the end of the text.
    const Case cases[] = {
        {"'it''s' x", "L[0,7)"},
        {"\"a\"\"b\" `c``d`", "Q[0,6) Q[7,13)"},
        // Brackets have no escape in SQLite: the first "]" closes, the rest is code.
        {"[a]]b]", "Q[0,3)"},
        {"a -- b 'c\nd", "C[2,9)"},
        {"a /* b */ c /**/", "C[2,9) C[12,16)"},
        {"'open", "L[0,5)"},
        {"[open", "Q[0,5)"},
        {"/* open", "C[0,7)"},
        {"a - b / c", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(describeSpans(QString::fromUtf8(k.sql)), k.spans);
    }
}

TEST(SqlText, PlaceholdersInsideLiteralsNamesAndCommentsAreNotCounted)
{
    struct Case {
        const char* sql;
        std::size_t count;
    };
    // In "[a]]?]" the name closes at the first bracket, so the question mark after it is code and
    // counts.
    const Case cases[] = {
        {"SELECT ?, ?", 2},
        {"SELECT '?', \"?\", `?`, [?] FROM t WHERE a = ?", 1},
        {"SELECT 'it''s ?' || ?", 1},
        {"SELECT [a]]?]", 1},
        {"SELECT 1 -- ?\n, ? /* ? */", 1},
        {"SELECT 'never closed ?", 0},
        {"SELECT ? /* never closed ?", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(sqlPlaceholderCount(QString::fromUtf8(k.sql)), k.count);
    }
}

TEST(SqlText, StatementEndsAtTheFirstTopLevelSemicolonOutsideTriggerBodies)
{
    // The expected end is the index of the semicolon itself, or the text's length if none ends the
    // statement: "SELECT 1; SELECT 2" gives 8. A trigger ends at the semicolon after its END.
    // trigger_log merely begins like the keyword and must not start a trigger body.
    struct Case {
        const char* sql;
        qsizetype end; // in UTF-8 bytes
    };
    const Case cases[] = {
        {"SELECT 1; SELECT 2", 8},
        {"SELECT 'a;b' -- c;\n; x", 19},
        {"SELECT \"ñ;\" /* ; */ FROM [t;1]; x", 31},
        {"CREATE TRIGGER r AFTER INSERT ON a BEGIN DELETE FROM b; END; x", 59},
        {"SELECT 'a;", 10},
        {"SELECT 1", 8},
        {"create temp trigger r after insert on a begin select 1; select 2; end ;x", 70},
        {"CREATE TABLE trigger_log (a); x", 28},
        {"CREATE TRIGGER r AFTER INSERT ON a BEGIN SELECT 'END;'; END;", 59},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        const QByteArray utf8(k.sql);
        EXPECT_EQ(sqlStatementEnd(QByteArrayView(utf8)), k.end);
        // The same statement read as UTF-16 ends at the same character.
        const QString text = QString::fromUtf8(utf8);
        // Byte and character offsets differ after a non-ASCII letter, so the expected UTF-16 end
        // is the length of the decoded prefix. In the "ñ;" case 31 bytes become 30 characters,
        // since ñ takes two bytes.
        EXPECT_EQ(sqlStatementEnd(text), QString::fromUtf8(utf8.left(k.end)).size());
    }
}

TEST(SqlText, LongTriggerBodyIsOneStatement)
{
    // 100,000 statements in one trigger body, then a second statement.
    QString sql = QStringLiteral("CREATE TRIGGER r AFTER INSERT ON a BEGIN ");
    // A scan that recursed for each inner statement, or restarted from the beginning at each
    // semicolon, would show up here as a stack overflow or a very long run.
    for (int i = 0; i < 100000; ++i)
        sql += QStringLiteral("DELETE FROM b;");
    sql += QStringLiteral(" END; SELECT 1");
    const QStringList statements = splitSqliteBatch(sql);
    ASSERT_EQ(statements.size(), 2);
    EXPECT_TRUE(statements.first().endsWith(QStringLiteral("END")));
    EXPECT_EQ(statements.last(), QStringLiteral("SELECT 1"));
}

TEST(SqlText, BlanksCommentsAndFirstKeyword)
{
    EXPECT_TRUE(isBlankSql(u""));
    // Semicolons, white space and comments together still count as blank, but an empty literal or
    // an empty quoted name does not.
    EXPECT_TRUE(isBlankSql(u" ;\n -- x 'y\n /* z; */ ;"));
    EXPECT_TRUE(isBlankSql(u"/* never closed"));
    EXPECT_FALSE(isBlankSql(u"''"));
    EXPECT_FALSE(isBlankSql(u"[]"));
    EXPECT_FALSE(isBlankSql(u"-- x\nSELECT 1"));

    // A comment gives way to one blank so that the words around it stay apart. The line break
    // after a line comment is kept, and the dashes inside a literal, a quoted name or brackets are
    // left alone.
    EXPECT_EQ(sqlWithoutComments(u"a -- x\nb /* y */ c '--' \"/*\" [--]"),
              QStringLiteral("a  \nb   c '--' \"/*\" [--]"));
    EXPECT_EQ(sqlWithoutComments(u"a /* open"), QStringLiteral("a  "));

    // Comments and separators before the word are skipped, the underscore belongs to the word, and
    // the result is in upper case.
    EXPECT_EQ(sqlFirstKeyword(u"/* select */ -- delete\n  insert_x INTO t"), QStringLiteral("INSERT_X"));
    EXPECT_EQ(sqlFirstKeyword(u"  Update t SET a = 1"), QStringLiteral("UPDATE"));
    EXPECT_EQ(sqlFirstKeyword(u" ; -- only a comment"), QString());
}

TEST(SqlText, QuotedEndTakesDoubledClosesAsText)
{
    EXPECT_EQ(quotedEnd(u"'it''s' x", 0, u'\''), 7);
    // Here the doubled bracket is text and the name ends at 6, unlike the SQLite span rule, which
    // closes at the first bracket.
    EXPECT_EQ(quotedEnd(u"[a]]b] x", 0, u']'), 6);
    EXPECT_EQ(quotedEnd(u"N'x'", 1, u'\''), 4);
    // The two quotes at the end are read as a doubled pair, so nothing closes the literal and the
    // result is -1.
    EXPECT_EQ(quotedEnd(u"'never closed''", 0, u'\''), -1);
}
