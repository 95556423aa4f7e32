#pragma once
// The MD5 of a file, computed by the program (the change detection of unattended runs), and the
// file's fingerprint, which tells whether the file was written, cut short, grown or replaced
// between two moments.

#include <QString>
#include <optional>

namespace corvina {

// The MD5 of the file's bytes as 32 lower-case hexadecimal digits; "" when the file cannot be
// read (missing, a folder, no rights) or changed while it was read.
QString HashArchivo(const QString& ruta);

struct HuellaArchivo {
    QString md5;
    qint64 tamano = 0;
    qint64 modificacionNs = 0; // last write of the contents
    qint64 cambioNs = 0;       // last change of the contents or of the entry (truncate, rename over it)
    quint64 inodo = 0;
    quint64 dispositivo = 0;
    bool operator==(const HuellaArchivo&) const = default;
};

// The fingerprint of a regular file: its MD5 and what the file system says of it, taken on one
// open descriptor before and after its bytes are read. Empty when the file cannot be read, is
// not a regular file, or changed while it was being hashed.
std::optional<HuellaArchivo> LeerHuellaArchivo(const QString& ruta);

} // namespace corvina
