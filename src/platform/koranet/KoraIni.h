#pragma once
// Reading the family's shared INI file (class KoraIni of the original).

#include <QString>

namespace corvina {

// The value of `clave` in `seccion` of `archivo`, or `porDefecto` when the file, the section or
// the key is missing or cannot be read. A bare file name ("hx417pl.ini") is looked for, without
// regard to case, in the program folder; a path is used as it stands. Sections and keys ignore
// case, the first section of a name wins, values are trimmed and lose one pair of surrounding
// double quotes; a present but empty value gives "". Never raises; never writes the file.
QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                const QString& porDefecto = QString());
// The same, returning the value through `valor`.
void LeerIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& porDefecto,
             QString& valor);
// Where a bare INI name is found ("" when it is not there).
QString RutaArchivoIni(const QString& archivo);

} // namespace corvina
