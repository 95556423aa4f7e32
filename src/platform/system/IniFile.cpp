/*
 * Looks values up by scanning the INI text from the top on each call; nothing is cached, so an
 * edit to the file shows at the next read. Both public methods load the text and recognise
 * headings through the same helpers. A file that is missing or cannot be read counts as empty
 * text, so callers get the default value or an empty list and no error.
 */
#include "platform/system/IniFile.h"

#include "platform/system/Files.h"

#include <QFileInfo>
#include <QSet>

#include <optional>

namespace corvina {

namespace {

// The file's text; a name written in another case is found too ("HX417pl.INI").
QString iniText(const QString& path)
{
    QString actual = path;
    if (!Files::exists(actual)) {
        const QFileInfo info(path);
        // Only the last path component is matched this way; the folder part is used as given.
        actual = Files::findCaseInsensitive(info.path(), info.fileName());
        if (actual.isEmpty())
            return QString();
    }
    bool ok = false;
    const QString text = Files::readText(actual, &ok);
    return ok ? text : QString();
}

// "[name]" gives the name; anything else an empty optional.
std::optional<QString> sectionName(const QString& line)
{
    if (!line.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
    if (close < 0)
        return std::nullopt;
    // Text after the bracket is dropped: "[ Main ] x" gives "Main".
    return line.mid(1, close - 1).trimmed();
}

QString unquoted(QString value)
{
    // The size check keeps a lone quote, which both starts and ends with one, as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString IniFile::read(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    const QString text = iniText(path);
    if (text.isEmpty())
        return defaultValue;
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();

    bool inSection = false;
    bool sectionSeen = false;
    for (const QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (const auto name = sectionName(line)) {
            if (inSection)
                break; // the first section of a name is the one read
            inSection = !sectionSeen && name->compare(wantedSection, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The first "=" splits the line, so "k=a=b" gives "a=b". Trimming comes before unquoting,
        // so blanks inside quotes survive. "k=" gives empty text, not the default.
        if (line.left(eq).trimmed().compare(wantedKey, Qt::CaseInsensitive) == 0)
            return unquoted(line.mid(eq + 1).trimmed());
    }
    return defaultValue;
}

QStringList IniFile::sections(const QString& path)
{
    QStringList names;
    QSet<QString> seen; // case-folded names already listed
    const QString text = iniText(path);
    for (const QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const auto name = sectionName(raw.trimmed().toString());
        // Of "[Main]" and "[MAIN]" only the first is listed, the same one read() uses.
        if (name && !seen.contains(name->toCaseFolded())) {
            seen.insert(name->toCaseFolded());
            names << *name;
        }
    }
    return names;
}

} // namespace corvina
