#pragma once
// Small helpers for object names written as owner.table, table.field, [name with blanks],
// "table -> connection" or folder\file.

#include <QString>

namespace corvina {

// No "." gives the name. A second "." after the first: the name loses its owner (StripOwner,
// also stored back into `name`) and that is the result, whatever the part. Otherwise part 0
// gives the text before the ".", any other part the text after it.
QString stSTF(QString& name, int part);
// "[" + name + "]" when the name holds a blank and does not begin with "["; else the name.
QString AddBrackets(const QString& name);
// The text before "->" less the one character before the arrow ("Clientes -> Central" gives
// "Clientes", "Clientes->Central" gives "Cliente"); without "->" the name.
QString StripConnect(const QString& name);
// A name beginning with "[" loses its first and last characters; raises error 5 for "[" alone.
QString StripBrackets(const QString& name);
// Everything up to and including the first "." removed, also from `name`; returns the result.
QString StripOwner(QString& name);
// The text before the last "\" (the folder without its final "\"); "" when there is none.
QString StripFileName(const QString& fileName);

} // namespace corvina
