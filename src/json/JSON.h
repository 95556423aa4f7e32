#pragma once
// The tolerant JSON reader of the command engine. Keys may stand without quotes, strings may
// be quoted with double or single quotes, blanks, parentheses and comments between values are
// skipped, commas between members are optional. Reading never stops at the first problem:
// each one becomes a line of the error text (ParserErrors) and reading goes on where it can.
// The text comes from outside (the document reader's output, scripts): whatever it holds, the
// reader ends, and it runs nothing.

#include "json/ValorJson.h"

#include <QString>

namespace corvina::json::JSON {

// The top-level dictionary or list, or ValorJson::nada() when the text does not start with
// "{" or "[" (the error text is then "Invalid JSON"). Never raises.
ValorJson ParseJson(const QString& text);
// The problems of the last parse, one line each ending in CR LF ("Invalid JSON" alone has no
// line end); empty when there were none.
QString ParserErrors();

// Containers nested deeper than this end the parse with a line of the error text; it keeps
// the reader's recursion (and the tree's) far from the stack's limit.
constexpr int kProfundidadMaxima = 512;

} // namespace corvina::json::JSON
