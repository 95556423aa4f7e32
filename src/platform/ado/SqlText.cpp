/*
 * Walks SQLite text span by span: spanAt decides whether a position opens a literal, a quoted name
 * or a comment, or is one character of code, and the scanners for statements, placeholders, blanks
 * and comments move from one span's end to the next. A scan must therefore begin outside quotes
 * and comments, or it takes the inside for the outside. The templates read UTF-16 and UTF-8 bytes
 * alike through the two at() overloads. Two helpers at the end compare and copy string storage for
 * cache keys. No state is kept between calls.
 */
#include "platform/ado/SqlText.h"

#include <cctype>
#include <cstring>
#include <type_traits>

namespace ado {

namespace {

char16_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}
char16_t at(QByteArrayView text, qsizetype i)
{
    // Goes through unsigned char, as a signed char would widen byte 0xC3 to 0xFFC3; here it stays
    // 0xC3, above the ASCII characters tested for.
    return static_cast<unsigned char>(text[i]);
}

// A quoted run with doubled closes inside, ended by the text's end when it is never closed.
template <typename View> qsizetype quotedRunEnd(View text, qsizetype from, char16_t close)
{
    // from is the index of the opening quote, so the search starts one past it. In 'a''b' the pair
    // at 2 and 3 is skipped and the result is 6; in '' the close at 1 gives 2.
    const qsizetype n = text.size();
    for (qsizetype i = from + 1; i < n; ++i) {
        if (at(text, i) != close)
            continue;
        if (i + 1 < n && at(text, i + 1) == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

template <typename View> SqlSpan spanAt(View text, qsizetype from)
{
    // from must lie inside the text, as it is read without a bounds test here. Each span ends past
    // from, which is what makes the loops over spans end.
    const qsizetype n = text.size();
    const char16_t c = at(text, from);
    const char16_t next = from + 1 < n ? at(text, from + 1) : 0;
    if (c == u'\'' || c == u'"' || c == u'`') {
        // A run that is never closed takes the rest of the text, so nothing after its opening
        // quote is read as code.
        const qsizetype end = quotedRunEnd(text, from, c);
        return {c == u'\'' ? SqlSpanKind::Literal : SqlSpanKind::QuotedName, end < 0 ? n : end};
    }
    if (c == u'[') {
        // SQLite knows no escape inside brackets: the first "]" closes the name.
        qsizetype i = from + 1;
        while (i < n && at(text, i) != u']')
            ++i;
        return {SqlSpanKind::QuotedName, i < n ? i + 1 : n};
    }
    if (c == u'-' && next == u'-') {
        qsizetype i = from + 2;
        while (i < n && at(text, i) != u'\n')
            ++i;
        return {SqlSpanKind::Comment, i};
    }
    if (c == u'/' && next == u'*') {
        for (qsizetype i = from + 2; i + 1 < n; ++i) {
            if (at(text, i) == u'*' && at(text, i + 1) == u'/')
                return {SqlSpanKind::Comment, i + 2};
        }
        return {SqlSpanKind::Comment, n};
    }
    return {SqlSpanKind::Code, from + 1};
}

template <typename View> bool sqlSpanKindIsCode(View text, qsizetype i)
{
    return spanAt(text, i).kind == SqlSpanKind::Code;
}

// Calls `onCode(i)` for each character of code, in order, until it returns false.
template <typename View, typename F> void forEachCode(View text, F onCode)
{
    for (qsizetype i = 0; i < text.size();) {
        const SqlSpan span = spanAt(text, i);
        if (span.kind == SqlSpanKind::Code && !onCode(i))
            return;
        i = span.end;
    }
}

// A trigger body holds ";" of its own. As SQLite's own completeness test, a CREATE [TEMP]
// TRIGGER statement ends only at a ";" whose previous token is the word END; any other statement
// at its first ";". One pass over the text.
template <typename View> qsizetype statementEndIn(View text)
{
    // Anything from 0x80 up counts as part of a word, which keeps the bytes of a UTF-8 character
    // together with the word around them.
    auto isWordUnit = [&](qsizetype i) {
        const auto c = static_cast<char32_t>(at(text, i));
        return c >= 0x80 || c == u'_' || c == u'$' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
               (c >= u'A' && c <= u'Z');
    };
    // w must be in upper case, as only the text's side is raised. Characters beyond ASCII are
    // turned away before toupper gets them.
    auto wordIs = [&](qsizetype b, qsizetype e, const char* w) {
        const qsizetype n = static_cast<qsizetype>(std::strlen(w));
        if (e - b != n)
            return false;
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t c = at(text, b + k);
            if (c >= 0x80 || std::toupper(static_cast<unsigned char>(c)) != w[k])
                return false;
        }
        return true;
    };
    // How far the opening words have matched CREATE TRIGGER. Trigger and Other are final; the
    // remaining states are left at the next word, quoted text or symbol.
    enum class Head { Start, Explain, Create, Temp, Trigger, Other } head = Head::Start;
    bool lastWasEnd = false;
    for (qsizetype i = 0; i < text.size();) {
        const SqlSpan span = spanAt(text, i);
        if (span.kind == SqlSpanKind::Comment) {
            i = span.end;
            continue;
        }
        if (span.kind != SqlSpanKind::Code) {
            lastWasEnd = false;
            if (head != Head::Trigger)
                head = Head::Other;
            i = span.end;
            continue;
        }
        const char16_t c = at(text, i);
        if (c == u';') {
            // In CREATE TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM b; END; the first semicolon
            // follows b and is passed over, while the second follows END and is returned.
            if (head != Head::Trigger || lastWasEnd)
                return i;
            lastWasEnd = false;
            ++i;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
            ++i;
            continue;
        }
        if (!isWordUnit(i)) {
            lastWasEnd = false;
            if (head != Head::Trigger)
                head = Head::Other;
            ++i;
            continue;
        }
        qsizetype e = i;
        while (e < text.size() && sqlSpanKindIsCode(text, e) && isWordUnit(e))
            ++e;
        lastWasEnd = wordIs(i, e, "END");
        switch (head) {
        case Head::Start:
            head = wordIs(i, e, "EXPLAIN")  ? Head::Explain
                   : wordIs(i, e, "CREATE") ? Head::Create
                                            : Head::Other;
            break;
        case Head::Explain:
            head = wordIs(i, e, "CREATE") ? Head::Create : Head::Other;
            break;
        case Head::Create:
        case Head::Temp:
            // TEMP is accepted once, right after CREATE: from Temp the next word must be TRIGGER,
            // or the statement ends at its first semicolon like an ordinary one.
            if (head == Head::Create && (wordIs(i, e, "TEMP") || wordIs(i, e, "TEMPORARY")))
                head = Head::Temp;
            else
                head = wordIs(i, e, "TRIGGER") ? Head::Trigger : Head::Other;
            break;
        default:
            break;
        }
        i = e;
    }
    return text.size();
}

} // namespace

SqlSpan sqlSpanAt(QStringView sql, qsizetype from)
{
    return spanAt(sql, from);
}

SqlSpan sqlSpanAt(QByteArrayView utf8, qsizetype from)
{
    return spanAt(utf8, from);
}

qsizetype quotedEnd(QStringView text, qsizetype from, QChar close)
{
    return quotedRunEnd(text, from, close.unicode());
}

std::size_t sqlPlaceholderCount(QStringView sql)
{
    std::size_t count = 0;
    forEachCode(sql, [&](qsizetype i) {
        // For a = '?' AND b = ? the count is 1. The callback returns true each time, so the walk
        // covers the whole text.
        if (sql[i] == u'?')
            ++count;
        return true;
    });
    return count;
}

namespace {

// UTF-16 text also counts Unicode's blanks; in UTF-8 bytes only ASCII ones are blanks.
template <typename View> bool blankSql(View sql)
{
    // In UTF-8 a byte above 127 is part of a longer character: 0xA0 is a blank as a UTF-16 unit,
    // but it is also the second byte of à.
    constexpr bool unicodeBlank = std::is_same_v<View, QStringView>;
    for (qsizetype i = 0; i < sql.size();) {
        const SqlSpan span = spanAt(sql, i);
        if (span.kind == SqlSpanKind::Literal || span.kind == SqlSpanKind::QuotedName)
            return false;
        const char16_t c = at(sql, i);
        if (span.kind == SqlSpanKind::Code && c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' &&
            c != u'\f' && c != u'\v' && c != u';' && !(unicodeBlank && c > 127 && QChar(c).isSpace()))
            return false;
        i = span.end;
    }
    return true;
}

} // namespace

bool isBlankSql(QStringView sql)
{
    return blankSql(sql);
}

bool isBlankSql(QByteArrayView utf8)
{
    return blankSql(utf8);
}

QString sqlWithoutComments(QStringView sql)
{
    QString out;
    out.reserve(sql.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const SqlSpan span = spanAt(sql, i);
        if (span.kind == SqlSpanKind::Comment) {
            out += sql.mid(copied, i - copied);
            out += u' ';
            copied = span.end;
        }
        i = span.end;
    }
    out += sql.mid(copied);
    return out;
}

QString sqlFirstKeyword(QStringView sql)
{
    // Code that is no letter is stepped over, so (select 1) gives SELECT. A text with no letter in
    // its code gives a null string.
    qsizetype start = -1;
    forEachCode(sql, [&](qsizetype i) {
        if (!sql[i].isLetter())
            return true;
        start = i;
        return false;
    });
    if (start < 0)
        return {};
    qsizetype end = start;
    while (end < sql.size() && (sql[end].isLetter() || sql[end] == u'_'))
        ++end;
    return sql.mid(start, end - start).toString().toUpper();
}

qsizetype sqlStatementEnd(QStringView sql)
{
    return statementEndIn(sql);
}

qsizetype sqlStatementEnd(QByteArrayView utf8)
{
    return statementEndIn(utf8);
}

QStringList splitSqliteBatch(const QString& sql)
{
    QStringList out;
    const QStringView text(sql);
    for (qsizetype start = 0; start < text.size();) {
        // The end comes back relative to start. For A; ; B the pieces are A, a blank one that is
        // left out, and B; the semicolon at end belongs to none of them.
        const qsizetype end = start + sqlStatementEnd(text.mid(start));
        const QString piece = sqlWithoutComments(text.mid(start, end - start)).trimmed();
        if (!isBlankSql(piece))
            out << piece;
        start = end + 1;
    }
    return out;
}

bool sameTextStorage(const QString& a, const QString& b)
{
    // A string without a header has no block to compare, so isMutable is asked first. One block
    // can back different stretches of text, so start and length must agree too. False does not
    // mean that the characters differ.
    return a.data_ptr().isMutable() && a.data_ptr().isSharedWith(b.data_ptr()) &&
           a.constData() == b.constData() && a.size() == b.size();
}

QString ownedText(const QString& text)
{
    // A string with a header is returned sharing its storage, which lets sameTextStorage find it
    // again; otherwise the characters are copied into a block of their own.
    return text.data_ptr().isMutable() ? text : QString(text.constData(), text.size());
}

} // namespace ado
