/*
 * Takes object names apart, or brackets them, according to where a dot, arrow, bracket, blank or
 * backslash stands. stSTF and StripOwner take the name by reference: dropping an owner changes the
 * caller's string as well as the result.
 */
#include "platform/koranet/ObjectNames.h"

#include "platform/koranet/NumberedError.h"

namespace corvina {

QString stSTF(QString& name, int part)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return name;
    if (name.indexOf(QLatin1Char('.'), dot + 1) >= 0)
        return StripOwner(name);
    return part == 0 ? name.left(dot) : name.mid(dot + 1);
}

QString AddBrackets(const QString& name)
{
    if (name.contains(QLatin1Char(' ')) && !name.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    return name;
}

QString StripConnect(const QString& name)
{
    const int arrow = name.indexOf(QLatin1String("->"));
    if (arrow < 0)
        return name;
    // The blank (or whatever character) before the arrow goes with it.
    return name.left(std::max(0, arrow - 1));
}

QString StripBrackets(const QString& name)
{
    if (!name.startsWith(QLatin1Char('[')))
        return name;
    // For "[" the mid below would get a length of -1, which means "to the end", and return an
    // empty name without any error. "[]" passes and gives an empty name.
    if (name.size() < 2)
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("nombre \"%1\"").arg(name));
    return name.mid(1, name.size() - 2);
}

QString StripOwner(QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    return name;
}

QString StripFileName(const QString& fileName)
{
    const int cut = fileName.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? QString() : fileName.left(cut);
}

} // namespace corvina
