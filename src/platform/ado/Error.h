#pragma once
// The connection's errors list, as ADO's Errors collection: several entries, each with a
// number, SQL state, native error and description. The caller clears it.

#include <QString>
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

class ErrorList {
public:
    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    const Error& item(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    const Error& first() const { return m_items.front(); }
    void add(Error e) { m_items.push_back(std::move(e)); }
    void clear() { m_items.clear(); }
    // Removes one entry (the original cleared single known errors).
    void remove(int i) { m_items.erase(m_items.begin() + i); }
    // True when an entry's SQL state is of class 08 (connection exception).
    bool connectionLost() const;
    // All descriptions joined with "\n".
    QString descriptions() const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<Error> m_items;
};

} // namespace ado
