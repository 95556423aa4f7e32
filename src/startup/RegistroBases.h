#pragma once
// "BASES.TXT" in the data folder: the database connections registered on this computer, one
// record per line of five comma-separated fields (key, database, user, password in the stored
// form of EncriptarClave, server). The key is the upper-cased database + " / " + the upper-cased
// server cut before its first ":". A field holding a comma, a double quote or a line break is
// written in double quotes with its inner quotes doubled (the reader has always taken a quoted
// field whole), so every value reads back as written.

#include <QString>
#include <optional>
#include <vector>

namespace corvina {

struct EntradaBase {
    QString clave;
    QString baseDatos;
    QString usuario;
    QString password; // decoded; empty when it could not be read
    // The stored password is not this program's own form (written by the family's Windows
    // programs, or with another key): it is refused and never shown.
    bool passwordIlegible = false;
    QString servidor;
};

// The file's path (an existing file whose name differs only in case is used as it is).
QString RutaBases();

// The key of a database and a server.
QString ClaveRegistroBase(const QString& baseDatos, const QString& servidor);

// Appends one record: the server gets a leading "#" with `marcador` and a trailing
// "/" + extra + ":" when `extra` is not empty; a file whose last line lacks its line break gets a
// carriage return first. Raises NumberedError when the file cannot be written.
void AgregarLineaBases(const QString& clave, const QString& baseDatos, const QString& usuario,
                       const QString& password, const QString& servidor, const QString& extra = QString(),
                       bool marcador = false, const QString& ruta = RutaBases());

// Every record, in file order (blank keys included). A missing file gives none. A damaged record
// (not five fields, or a quote never closed) is skipped with a line in the error log; the
// records before and after it are read. A file that cannot be read raises NumberedError 75.
std::vector<EntradaBase> LeerBases(const QString& ruta = RutaBases());
// The non-blank keys, as read.
std::vector<QString> ClavesBases(const QString& ruta = RutaBases());
// The first record whose trimmed key equals the trimmed `nombre` (exact comparison).
std::optional<EntradaBase> DatosBase(const QString& nombre, const QString& ruta = RutaBases());

} // namespace corvina
