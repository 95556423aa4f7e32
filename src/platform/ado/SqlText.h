#pragma once
// SQLite text as its tokenizer sees it: string literals, quoted names ("x", `x`, [x]), comments
// (-- to the line end, /* */) and the code between them. Everything in the data layer that looks
// for a "?", a ";" or a keyword in SQLite text goes through here, so none of them is fooled by one
// inside a literal or a comment. The text may be UTF-16 (QString) or UTF-8 (what the library
// reads): every character that matters is ASCII, and no UTF-8 sequence holds an ASCII byte.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ado {

enum class SqlSpanKind { Code, Literal, QuotedName, Comment };

struct SqlSpan {
    SqlSpanKind kind = SqlSpanKind::Code;
    qsizetype end = 0; // one past its last character
};

// The span that starts at `from`: a literal, quoted name or comment runs to its close (or to the
// end of unfinished text; a "--" comment stops before its line break); code is one character.
SqlSpan sqlSpanAt(QStringView sql, qsizetype from);
SqlSpan sqlSpanAt(QByteArrayView utf8, qsizetype from);

// The end (one past the closing quote) of the text quoted from `from`, where text[from] opens it
// and `close` closes it, a doubled `close` standing for itself; -1 when it is never closed.
qsizetype quotedEnd(QStringView text, qsizetype from, QChar close);

// How many "?" placeholders the text holds outside literals, quoted names and comments.
std::size_t sqlPlaceholderCount(QStringView sql);

// True when the text holds nothing but blanks, ";" and comments.
bool isBlankSql(QStringView sql);
bool isBlankSql(QByteArrayView utf8);

// The text with each comment replaced by one blank; literals and quoted names kept as they are.
QString sqlWithoutComments(QStringView sql);

// The first word of the text outside literals, quoted names and comments, upper-cased.
QString sqlFirstKeyword(QStringView sql);

// Where the first statement of the text ends: the index of its closing ";" (SQLite's own
// tokenizer tells a trigger body's ";" from the end of the CREATE TRIGGER), or the text's size.
qsizetype sqlStatementEnd(QStringView sql);
qsizetype sqlStatementEnd(QByteArrayView utf8);

// Splits SQLite text into its statements at top-level ";" (literals, quoted names, comments and
// trigger bodies respected). Comments are dropped: the SQLite ODBC driver takes a ";" inside one
// for a second statement. Statements holding only blanks or comments are left out.
QStringList splitSqliteBatch(const QString& sql);

// Statement texts as the keys of the connection's caches. A string that shares its storage with a
// kept text holds the same characters (storage with a header cannot change under either: a change
// copies it first), so it is found without reading them. Storage without a header (raw data, a
// literal) belongs to whoever gave it and may change under the string: such a text is found only
// by what it says, and a kept key is a copy of its characters.
bool sameTextStorage(const QString& a, const QString& b);
QString ownedText(const QString& text);

} // namespace ado
