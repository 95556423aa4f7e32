#pragma once
// What a formula of an Excel 5/95 or 97-2003 workbook can give, from its parsed expression (the
// tokens a FORMULA, SHRFMLA or ARRAY record holds), and of an .xlsx workbook, from its text. No
// formula is computed: this only tells whether a result the workbook stores can be that formula's
// result at all (the empty text, a number, a text). Plain C++, for the reader process.

#include <cstddef>

namespace corvina::sources::xlsdecoder {

enum class FormulaGives {
    NoEmptyText,    // a number, a logical value, an error or a text that is never empty ("V-"&A1)
    MaybeEmptyText, // the empty text among other things (a cell, a name, IF with a "" branch)
    Shared,         // the expression is a shared formula's or an array's, kept in the record after it
    Unknown,        // a token the reading does not know, or tokens that do not make one expression
};

// The kinds of value a formula may give, as bits. An error may come of any formula and is none of
// them.
enum FormulaKind : unsigned {
    kGivesNumber = 1,    // a number, or a logical value (which writers store as one too)
    kGivesText = 2,      // a text that is not empty
    kGivesEmptyText = 4, // the empty text
    kGivesAnything = 7,
};

struct FormulaReading {
    FormulaGives gives;
    unsigned kinds; // kGivesAnything where it gives Shared or Unknown
};

FormulaReading readFormula(const unsigned char* tokens, std::size_t size, bool biff8);
FormulaGives formulaGives(const unsigned char* tokens, std::size_t size, bool biff8);

// The same of a formula as an .xlsx workbook writes it ("IF(A2>0,B2,\"\")", without its "="; a
// shared formula's group expression in its first cell). Never Shared.
FormulaReading readFormulaText(const char* text, std::size_t size);
FormulaGives formulaTextGives(const char* text, std::size_t size);

} // namespace corvina::sources::xlsdecoder
