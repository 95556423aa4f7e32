/*
 * Turns "description|patterns" pairs into the filter text Qt's file dialogs read, passing text
 * without a "|" through unchanged.
 */
#include "platform/system/FileFilter.h"

#include <QStringList>

namespace corvina {

namespace {

QString qtPatterns(const QString& patterns)
{
    QStringList out;
    // Skips repeats, so "*.MDB" yields "*.MDB *.mdb": its upper-case form is already there.
    const auto add = [&out](const QString& p) {
        if (!p.isEmpty() && !out.contains(p))
            out << p;
    };
    for (const QString& raw : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = raw.trimmed();
        add(p);
        add(p.toLower());
        add(p.toUpper());
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

QString qtFileFilter(const QString& filter)
{
    if (filter.trimmed().isEmpty())
        return QString();
    if (!filter.contains(QLatin1Char('|')))
        return filter; // Qt's own form already

    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Descriptions sit at even positions and their patterns right after. A last description
    // without patterns gets "*", patterns without a description stand alone, and a pair with
    // neither is left out, as after a trailing "|".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? qtPatterns(parts[i + 1]) : QString();
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        const QString shown = patterns.isEmpty() ? QStringLiteral("*") : patterns;
        filters << (description.isEmpty() ? shown
                                          : description + QStringLiteral(" (") + shown + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace corvina
