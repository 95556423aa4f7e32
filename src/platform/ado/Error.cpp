#include "platform/ado/Error.h"

#include <QStringList>

namespace ado {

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

} // namespace ado
