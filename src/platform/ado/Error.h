#pragma once
// The connection's errors list, as ADO's Errors collection: several entries, each with a
// number, SQL state, native error and description.
//
// As ADO's collection, an operation that fails replaces the list with its own entries, and an
// operation that succeeds leaves the list as it was: the caller clears it when it wants to know
// whether later operations failed. The connection and its recordsets mark each public call as one
// operation (Operation below); entries added outside any operation are appended.
//
// Callers that must find "the entries of what I just did" take a mark() before and read
// firstSince(mark) after: a mark stays valid across replacements, where an index would not.

#include <QString>
#include <cstdint>
#include <vector>

namespace ado {

struct Error {
    long number = 0;      // ADO-style number (e.g. -2147217900, or -2147467259 = &H80004005)
    QString sqlState;     // five characters; class "08" means the connection is gone
    long nativeError = 0; // SQL Server's number: 2627 duplicate key, 547 foreign key, 8152 truncation,
                          // 208 unknown object, 207 unknown column, ...
    QString description;
    QString source; // provider / backend name
};

// A point in the list's history (see mark()).
using ErrorMark = std::uint64_t;

class ErrorList {
public:
    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    const Error& item(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    const Error& first() const { return m_items.front(); }
    void add(Error e);
    void clear();
    // Removes one entry (the original cleared single known errors).
    void remove(int i);
    // True when an entry's SQL state is of class 08 (connection exception).
    bool connectionLost() const;
    // All descriptions joined with "\n".
    QString descriptions() const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Entries added after mark() was taken, found again even after a replacement.
    ErrorMark mark() const { return m_nextSequence; }
    bool addedSince(ErrorMark mark) const { return indexSince(mark) < count(); }
    // Index of the first entry added since `mark`; count() when there is none.
    int indexSince(ErrorMark mark) const;
    // The first entry added since `mark` (only when addedSince(mark)).
    const Error& firstSince(ErrorMark mark) const { return item(indexSince(mark)); }
    // Takes back the entries added since `mark`.
    void dropSince(ErrorMark mark);
    // Puts back the entries `earlier` held (a copy taken before); later marks stay valid.
    void restore(const ErrorList& earlier);

    // One operation of the connection or a recordset: when it adds entries, they replace the
    // entries the list held before it began. Nested operations count as the outermost one.
    class Operation {
    public:
        explicit Operation(ErrorList& list);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        ErrorList& m_list;
        bool m_outermost;
        ErrorMark m_start;
    };

private:
    std::vector<Error> m_items;
    std::vector<ErrorMark> m_sequence; // parallel to m_items: when each entry was added
    ErrorMark m_nextSequence = 0;
    int m_operationDepth = 0;
};

} // namespace ado
