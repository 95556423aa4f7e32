#pragma once
// Tokens of SQL Server text, for the translator. A token keeps its exact source text; the
// translator's rules look at words, operators and punctuation and never change the inside of a
// string literal, a [bracketed] or "quoted" name, or a comment.

#include <QString>
#include <vector>

namespace ado::sql {

enum class TokenKind {
    Word,       // keyword or plain identifier
    QuotedName, // [name] or "name"
    String,     // '...' (doubled apostrophes inside); N'...' has nationalPrefix
    Number,     // 12, 1.5, .5, 1e3, 0x1F
    Variable,   // @name or @@name
    TempName,   // #name, ##name
    Parameter,  // ?
    Operator,   // + - * / % = < > <= >= <> != !< !> & | ^ ~ ||
    Punct,      // ( ) , . ;
    GoLine,     // a line holding only GO: ends a batch
};

struct Token {
    TokenKind kind = TokenKind::Word;
    QString text;                // the source text (for N'..' without the N)
    bool spaceBefore = false;    // blank, line break or comment before it in the source
    bool nationalPrefix = false; // N'...'
    bool generated = false;      // written by a rule (no literal collation added to it)

    bool isWord(const char* w) const
    {
        return kind == TokenKind::Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(char c) const
    {
        return kind == TokenKind::Punct && text.size() == 1 && text.at(0) == QLatin1Char(c);
    }
    bool isOperator(const char* op) const { return kind == TokenKind::Operator && text == QLatin1String(op); }
    bool isName() const { return kind == TokenKind::Word || kind == TokenKind::QuotedName; }
};

struct LexResult {
    bool ok = true;
    QString error; // Spanish, when !ok
    std::vector<Token> tokens;
};

// Splits text into tokens; comments and blanks are dropped (noted in spaceBefore).
LexResult tokenize(const QString& text);

// The name inside a [bracketed] or "quoted" name, or a word as it stands.
QString unquotedName(const Token& token);

} // namespace ado::sql
