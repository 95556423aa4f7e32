#pragma once
// Opening documents and addresses with the desktop's programs, and running outside programs
// that the caller waits for. Programs always run from an argument list, never through a
// shell, in their own process group.

#include <QString>
#include <QStringList>

namespace corvina {

// The exit code reported when a program was stopped at its time limit.
constexpr int kSalidaTiempoAgotado = -9999;

// Opens a document, address or program with the desktop (the path as one name: surrounding
// double quotes are dropped, blanks belong to the name). `minimizado` is best effort.
// Raises NumberedError when nothing could be opened.
void EjecutarPrograma(const QString& comando, bool minimizado = true);

// Opens a file with the desktop's program for it; when none opens it, says so and where the file
// is (under `titulo`) and returns false.
bool AbrirArchivo(const QString& ruta, const QString& titulo);

// Opens an address in the default browser. A blank address shows "URL vacia"; an address
// that cannot be opened shows "No se pudo abrir la URL: ...".
void AbrirURL(const QString& direccion);

// Opens the family's web help searching for `texto` (the program's name when blank). Shows
// nothing on failure.
void AbrirAyudaEnLinea(const QString& texto);
// The help address for a search text (the text percent-encoded, blanks as "%20").
// Empty when no help site is configured (CORVINA_AYUDA_URL).
QString DireccionAyudaEnLinea(const QString& texto);

// Runs a program and waits at most `limiteMs` milliseconds (a negative limit waits without
// limit). Returns its exit code, or kSalidaTiempoAgotado when the limit passed: then the
// program and everything it started are gone. The command-line form splits the text into
// program and arguments as a command line is read (double quotes group words); nothing is
// ever interpreted by a shell. Raises NumberedError (53) when the program cannot be started.
int EjecutarConTiempoLimite(const QString& lineaComandos, int limiteMs);
int EjecutarConTiempoLimite(const QString& programa, const QStringList& argumentos, int limiteMs);

// Runs a program and waits for it without limit; returns its exit code.
int EjecutarYEsperar(const QString& lineaComandos);
int EjecutarYEsperar(const QString& programa, const QStringList& argumentos);

// The text between double quotes (for texts shown or stored; programs get argument lists).
QString EntreComillas(const QString& texto);

} // namespace corvina
