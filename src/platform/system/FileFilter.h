#pragma once
// The file dialogs take filters in the original's form, "description|patterns|description|
// patterns" with patterns separated by ";" ("Base de Datos de Microsoft Access |*.MDB"), or
// already in Qt's form ("Texto (*.txt)"). Qt wants "description (p1 p2);;...".

#include <QString>

namespace corvina {

// Qt's filter text for `filter`; an empty filter gives an empty text (every file). Patterns
// are given in upper and lower case as well, so "*.MDB" also finds "base.mdb".
QString qtFileFilter(const QString& filter);

} // namespace corvina
