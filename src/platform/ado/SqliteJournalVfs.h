#pragma once

namespace ado {

// The name of the file layer the program's SQLite connections open their databases with: the
// system's own, except that the journal a statement keeps to be undone alone stays in memory up to
// kStatementJournalInMemory bytes before it goes to a temporary file. Registered on first use.
const char* sqliteJournalVfsName();

inline constexpr long long kStatementJournalInMemory = 1024 * 1024;

} // namespace ado
