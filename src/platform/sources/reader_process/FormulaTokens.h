#pragma once
// What a formula of an Excel 5/95 or 97-2003 workbook can give, from its parsed expression (the
// tokens a FORMULA, SHRFMLA or ARRAY record holds). The decoder computes no formula: this only
// tells whether an empty text the workbook stores as a formula's result can be that formula's
// result at all. Plain C++, for the reader process.

#include <cstddef>

namespace corvina::sources::xlsdecoder {

enum class FormulaGives {
    Number,    // only a number, a logical value or an error, never a text
    MaybeText, // a text among other things (a text constant, a cell, a name, IF with a text branch)
    Shared,    // the expression is a shared formula's or an array's, kept in the record after it
    Unknown,   // a token the reading does not know, or tokens that do not make one expression
};

FormulaGives formulaGives(const unsigned char* tokens, std::size_t size, bool biff8);

} // namespace corvina::sources::xlsdecoder
