#pragma once
// The functions a source database gives the statements rewritten for it (SourceStatementRewriter):
// how a cell reads as a number or a text where the statement computes with it, and the file
// drivers' own functions that SQLite does not have or computes otherwise.
//
// corvina_number(value, reading): the number a value holds where the statement computes with it: a
//   number as it is (always a real, as the drivers computed: a price divided by a whole number is
//   no whole number); a text as the amount it is by `reading`: "," or "." a column's mark; "v" with
//   "." (Val), "v" followed by a mark with that mark (Val of a column's cells), either else the
//   number the text begins with (leadingNumber); "~" followed by a mark: with the mark the text
//   shows for sure, else that one (else the regional settings'); "" the program's own reading.
//   Null for a text that holds none.
// corvina_no_number(value, reading, ...): the first of the values that is a text holding no number
//   by its reading (reading "x": a text another SELECT gave as such); Null when there is none.
// corvina_typed(cell, mark): a cell of a column the text driver typed as numbers, as it typed it.
// corvina_text(cell, mark, typed mark): the cell where a text is made of it: a number written in
//   its column's mark.
// corvina_cell(cell), corvina_error(cell, ...): an error cell as its text; the errors among cells.
// corvina_min(cell, mark), corvina_max(cell, mark): aggregates, the cell whose number in that mark
//   is the least or the greatest, as it stands ("007"); of a group whose cells hold none, the least
//   or greatest as texts compare; corvina_mixed(cell, mark) the least cell that holds none of a
//   group where another holds one (Null otherwise).
// jet_right(text, n); jet_round(x[, n]) (halves to even); jet_ccur, jet_csng, jet_clng, jet_cint,
//   jet_cbyte (each rounding halves to even into its type's range, else an error that names the
//   value, as the drivers' overflow); jet_int (down), jet_fix (toward 0), jet_sgn.

struct sqlite3;

namespace corvina::sources {

void registerSourceFunctions(sqlite3* db);

} // namespace corvina::sources
