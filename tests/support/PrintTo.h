#pragma once
// Readable QString values in test failure messages. Included by the shared test headers, so
// every test prints QString the same way.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
