#pragma once
// The installation's maintenance commands, run instead of the program's start:
//   corvina --crear-demo
//       creates the demo family database "demo/corvina-demo.db" in the data folder when it is
//       missing (with the demo supplier files beside it) and prints its path.
//   corvina --asignar-clave USUARIO "<start-up parameter string naming the database>"
//       reads the user's new password from standard input (one line) and stores its salted
//       hash in the program's own table CORVINA_CLAVES (the family's TA_USUARIOS is never
//       written). The password never appears on a command line.
//   corvina --cifrar-clave
//       reads a secret from standard input and prints its stored form (EncriptarClave, with this
//       computer's key file) for "corvina.ini" and the shared INI file.

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace corvina {

// The exit code when `argumentos` (argv without the program) is a maintenance command.
std::optional<int> EjecutarMantenimiento(const QStringList& argumentos, QTextStream& salida,
                                         QTextStream& errores);

} // namespace corvina
