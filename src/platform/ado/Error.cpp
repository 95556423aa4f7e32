#include "platform/ado/Error.h"

#include "platform/ado/DatabaseFault.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>

namespace ado {

namespace {

// The watched lists (DatabaseFault.h) and the first fault of each. One thread uses the lists.
std::map<const ErrorList*, std::optional<Error>>& watchedLists()
{
    static std::map<const ErrorList*, std::optional<Error>> lists;
    return lists;
}

} // namespace

bool isDatabaseFault(const Error& e)
{
    // HY008: a wait for another connection's lock that the operator gave up.
    if (e.sqlState.startsWith(QLatin1String("08")) || e.sqlState.startsWith(QLatin1String("HYT")) ||
        e.sqlState == QLatin1String("HY008"))
        return true;
    switch (e.nativeError) {
    case 1105: // no space for the object
    case 1205: // lock wait
    case 3906: // read-only database
    case 9002: // transaction log full
        return true;
    default:
        return false;
    }
}

void watchDatabaseFaults(const ErrorList& list)
{
    watchedLists()[&list].reset();
}

void unwatchDatabaseFaults(const ErrorList& list)
{
    watchedLists().erase(&list);
}

const Error* databaseFault(const ErrorList& list)
{
    const auto it = watchedLists().find(&list);
    return it == watchedLists().end() || !it->second ? nullptr : &*it->second;
}

void ErrorList::add(Error e)
{
    if (!watchedLists().empty()) {
        const auto it = watchedLists().find(this);
        if (it != watchedLists().end() && !it->second && isDatabaseFault(e))
            it->second = e;
    }
    m_items.push_back(std::move(e));
    m_sequence.push_back(m_nextSequence++);
}

void ErrorList::clear()
{
    m_items.clear();
    m_sequence.clear();
}

void ErrorList::remove(int i)
{
    m_items.erase(m_items.begin() + i);
    m_sequence.erase(m_sequence.begin() + i);
}

bool ErrorList::connectionLost() const
{
    for (const Error& e : m_items) {
        if (e.sqlState.startsWith(QLatin1String("08")))
            return true;
    }
    return false;
}

QString ErrorList::descriptions() const
{
    QStringList parts;
    for (const Error& e : m_items)
        parts << e.description;
    return parts.join(QLatin1Char('\n'));
}

int ErrorList::indexSince(ErrorMark mark) const
{
    // Sequences grow along the list: the first one at or after the mark starts the new entries.
    const auto it = std::lower_bound(m_sequence.begin(), m_sequence.end(), mark);
    return static_cast<int>(it - m_sequence.begin());
}

void ErrorList::dropSince(ErrorMark mark)
{
    const int from = indexSince(mark);
    m_items.erase(m_items.begin() + from, m_items.end());
    m_sequence.erase(m_sequence.begin() + from, m_sequence.end());
}

void ErrorList::restore(const ErrorList& earlier)
{
    m_items = earlier.m_items;
    m_sequence = earlier.m_sequence;
    m_nextSequence = std::max(m_nextSequence, earlier.m_nextSequence);
}

ErrorList::Operation::Operation(ErrorList& list)
    : m_list(list), m_outermost(list.m_operationDepth == 0), m_start(list.mark())
{
    ++m_list.m_operationDepth;
}

ErrorList::Operation::~Operation()
{
    --m_list.m_operationDepth;
    if (!m_outermost)
        return;
    const int first = m_list.indexSince(m_start);
    if (first == m_list.count())
        return; // it succeeded: the list stays as it was
    m_list.m_items.erase(m_list.m_items.begin(), m_list.m_items.begin() + first);
    m_list.m_sequence.erase(m_list.m_sequence.begin(), m_list.m_sequence.begin() + first);
}

} // namespace ado
