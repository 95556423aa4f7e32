#include "platform/ado/SqlText.h"

#include <sqlite3.h>

namespace ado {

namespace {

char16_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}
char16_t at(QByteArrayView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i]);
}

QByteArray utf8Of(QStringView text)
{
    return text.toUtf8();
}
QByteArray utf8Of(QByteArrayView text)
{
    return text.toByteArray();
}

// A quoted run with doubled closes inside, ended by the text's end when it is never closed.
template <typename View> qsizetype quotedRunEnd(View text, qsizetype from, char16_t close)
{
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
    const qsizetype n = text.size();
    const char16_t c = at(text, from);
    const char16_t next = from + 1 < n ? at(text, from + 1) : 0;
    if (c == u'\'' || c == u'"' || c == u'`') {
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

template <typename View> qsizetype statementEndIn(View text)
{
    qsizetype end = text.size();
    forEachCode(text, [&](qsizetype i) {
        if (at(text, i) != u';')
            return true;
        // A trigger body holds ";" of its own: SQLite's tokenizer tells where the statement ends.
        const QByteArray candidate = utf8Of(text.first(i + 1));
        if (!sqlite3_complete(candidate.constData()))
            return true;
        end = i;
        return false;
    });
    return end;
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
        if (sql[i] == u'?')
            ++count;
        return true;
    });
    return count;
}

bool isBlankSql(QStringView sql)
{
    for (qsizetype i = 0; i < sql.size();) {
        const SqlSpan span = spanAt(sql, i);
        if (span.kind == SqlSpanKind::Literal || span.kind == SqlSpanKind::QuotedName)
            return false;
        if (span.kind == SqlSpanKind::Code && !sql[i].isSpace() && sql[i] != u';')
            return false;
        i = span.end;
    }
    return true;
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
        const qsizetype end = start + sqlStatementEnd(text.mid(start));
        const QString piece = sqlWithoutComments(text.mid(start, end - start)).trimmed();
        if (!isBlankSql(piece))
            out << piece;
        start = end + 1;
    }
    return out;
}

} // namespace ado
