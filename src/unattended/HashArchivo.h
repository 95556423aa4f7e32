#pragma once
// The MD5 of a file, computed by the program (the change detection of unattended runs).

#include <QString>

namespace corvina {

// The MD5 of the file's bytes as 32 lower-case hexadecimal digits; "" when the file cannot be
// read (missing, a folder, no rights).
QString HashArchivo(const QString& ruta);

} // namespace corvina
