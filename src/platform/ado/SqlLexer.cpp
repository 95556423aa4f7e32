/*
 * Cuts SQL Server text into tokens in one pass from left to right, testing each position for one
 * form after another, so the order of the tests decides how a character is read. Two flags travel
 * along the loop: one remembers a gap to note on the next token, the other whether a GO would
 * still stand first on its line; adding a token resets both. Quoted text is measured by quotedEnd,
 * which the SQLite scanner shares. An unclosed quote or comment, or an unexpected character, ends
 * the pass with an error and no tokens.
 */
#include "platform/ado/SqlLexer.h"

#include "platform/ado/SqlText.h"

#include <cctype>

namespace ado::sql {

namespace {

// Only ASCII hex digits: a character beyond Latin-1 must not reach the C classifier.
bool isHexDigit(QChar c)
{
    return c.unicode() < 128 && std::isxdigit(static_cast<unsigned char>(c.unicode())) != 0;
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isWordChar(QChar c)
{
    // Digits and $ may continue a word but not start one: 1a gives the number 1 and then the word
    // a.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// True when the line starting at `pos` holds only "GO" (any case) and blanks.
bool isGoLine(const QString& text, qsizetype pos, qsizetype* lineEnd)
{
    // lineEnd is written only on success and points at the line break or the text's end, which
    // tokenize then handles itself. GOTO fails on its T and GO 5 on its 5, so neither becomes a
    // batch end.
    qsizetype i = pos;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    if (i + 2 > n || text.mid(i, 2).compare(u"GO", Qt::CaseInsensitive) != 0)
        return false;
    i += 2;
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    if (i < n && text.at(i) != u'\r' && text.at(i) != u'\n')
        return false;
    *lineEnd = i;
    return true;
}

} // namespace

LexResult tokenize(const QString& text)
{
    LexResult r;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool space = false;
    bool atLineStart = true;
    auto fail = [&r](const QString& message) {
        r.ok = false;
        r.error = message;
        r.tokens.clear();
        return r;
    };
    // The token takes text[start, end) and the gap seen since the last token. Both flags are
    // cleared here, so a branch that skips a blank or a comment has to set space again.
    auto push = [&](TokenKind kind, qsizetype start, qsizetype end) {
        Token t;
        t.kind = kind;
        t.text = text.mid(start, end - start);
        t.spaceBefore = space;
        r.tokens.push_back(std::move(t));
        space = false;
        atLineStart = false;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == u'\r') {
            ++i;
            space = true;
            atLineStart = true;
            continue;
        }
        // atLineStart is left alone here, so an indented GO still ends a batch.
        if (c.isSpace()) {
            ++i;
            space = true;
            continue;
        }
        qsizetype lineEnd = 0;
        if (atLineStart && (c == u'g' || c == u'G') && isGoLine(text, i, &lineEnd)) {
            push(TokenKind::GoLine, i, lineEnd);
            r.tokens.back().text = QStringLiteral("GO");
            i = lineEnd;
            space = true;
            continue;
        }
        // Stops before the line break, so the main loop sees the break next and marks a new line.
        if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            while (i < n && text.at(i) != u'\n' && text.at(i) != u'\r')
                ++i;
            space = true;
            continue;
        }
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            // Block comments nest, as on the server.
            int depth = 0;
            qsizetype j = i;
            while (j < n) {
                if (text.at(j) == u'/' && j + 1 < n && text.at(j + 1) == u'*') {
                    ++depth;
                    j += 2;
                } else if (text.at(j) == u'*' && j + 1 < n && text.at(j + 1) == u'/') {
                    j += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            if (depth != 0)
                return fail(QStringLiteral("Comentario /* sin cerrar en la sentencia SQL."));
            i = j;
            space = true;
            continue;
        }
        // Tested before words, or the N of N'abc' would come out as a word of its own. The token
        // starts at the apostrophe and the prefix is kept only as a flag.
        const bool national = (c == u'N' || c == u'n') && i + 1 < n && text.at(i + 1) == u'\'';
        if (c == u'\'' || national) {
            const qsizetype start = national ? i + 1 : i;
            const qsizetype j = quotedEnd(text, start, u'\'');
            if (j < 0)
                return fail(QStringLiteral("Texto entre apóstrofos sin cerrar en la sentencia SQL."));
            push(TokenKind::String, start, j);
            r.tokens.back().nationalPrefix = national;
            i = j;
            continue;
        }
        if (c == u'[' || c == u'"') {
            // Unlike SQLite, the server reads "]]" inside brackets as one "]".
            const qsizetype j = quotedEnd(text, i, c == u'[' ? u']' : u'"');
            if (j < 0)
                return fail(QStringLiteral("Nombre entre %1 sin cerrar en la sentencia SQL.")
                                .arg(c == u'[' ? QStringLiteral("corchetes") : QStringLiteral("comillas")));
            push(TokenKind::QuotedName, i, j);
            i = j;
            continue;
        }
        // Tested before punctuation, so .5 is one number while the dot in a.b stays punctuation. A
        // sign is never part of the number: -1 gives an operator and a number.
        if (c.isDigit() || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit())) {
            qsizetype j = i;
            if (c == u'0' && i + 1 < n && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
                j += 2;
                while (j < n && isHexDigit(text.at(j)))
                    ++j;
            } else {
                while (j < n && text.at(j).isDigit())
                    ++j;
                if (j < n && text.at(j) == u'.') {
                    ++j;
                    while (j < n && text.at(j).isDigit())
                        ++j;
                }
                // An exponent counts only when a digit follows, with or without a sign between:
                // 1e-3 is one token, while 1e is the number 1 and then the word e.
                if (j + 1 < n && (text.at(j) == u'e' || text.at(j) == u'E') &&
                    (text.at(j + 1).isDigit() || ((text.at(j + 1) == u'+' || text.at(j + 1) == u'-') &&
                                                  j + 2 < n && text.at(j + 2).isDigit()))) {
                    j += 2;
                    while (j < n && text.at(j).isDigit())
                        ++j;
                }
            }
            push(TokenKind::Number, i, j);
            i = j;
            continue;
        }
        if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            push(TokenKind::Word, i, j);
            i = j;
            continue;
        }
        if (c == u'@' || c == u'#') {
            // The run of the same leading character is taken first, then at least one name
            // character must follow: @@IDENTITY and ##t pass, a lone @ or # is an error.
            qsizetype j = i + 1;
            while (j < n && text.at(j) == c)
                ++j;
            const qsizetype nameStart = j;
            while (j < n && (isWordChar(text.at(j)) || text.at(j) == u'#' || text.at(j) == u'@'))
                ++j;
            if (j == nameStart)
                return fail(QStringLiteral("Carácter inesperado \"%1\" en la sentencia SQL.").arg(c));
            push(c == u'@' ? TokenKind::Variable : TokenKind::TempName, i, j);
            i = j;
            continue;
        }
        if (c == u'?') {
            push(TokenKind::Parameter, i, i + 1);
            ++i;
            continue;
        }
        if (c == u'(' || c == u')' || c == u',' || c == u'.' || c == u';') {
            push(TokenKind::Punct, i, i + 1);
            ++i;
            continue;
        }
        // Pairs are tried before single characters; otherwise <= would be split into < and =, and
        // != would fail on its exclamation mark.
        static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||"};
        bool matched = false;
        for (const char* op : twoChar) {
            if (i + 1 < n && text.at(i) == QLatin1Char(op[0]) && text.at(i + 1) == QLatin1Char(op[1])) {
                push(TokenKind::Operator, i, i + 2);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("+-*/%=<>&|^~").contains(c)) {
            push(TokenKind::Operator, i, i + 1);
            ++i;
            continue;
        }
        return fail(QStringLiteral("Carácter inesperado \"%1\" en la sentencia SQL.").arg(c));
    }
    return r;
}

QString unquotedName(const Token& token)
{
    if (token.kind == TokenKind::QuotedName && token.text.size() >= 2) {
        // Just the closing character is undoubled: [a]]b] becomes a]b, while a [ inside the name
        // stays as it is.
        const QChar close = token.text.at(0) == u'[' ? u']' : u'"';
        QString inner = token.text.mid(1, token.text.size() - 2);
        inner.replace(QString(2, close), QString(close));
        return inner;
    }
    return token.text;
}

} // namespace ado::sql
