#pragma once
// Computer, user, temp folder and opening documents or programs (class KoraSistema of the
// original).

#include <QString>

namespace corvina {

// The short host name (before the first "."), as the system gives it.
QString NombrePC();
// The login name of the user running the program.
QString UsuarioWindows();
// The per-user temp folder (created 0700), without a trailing separator.
QString CarpetaTemporal();

// Show styles of EjecutarShell.
namespace EstiloVentana {
constexpr int Normal = 1;
constexpr int Minimizada = 6;
} // namespace EstiloVentana

// Opens `archivo`: an address or a document opens with the desktop's default program; an
// executable file starts detached with `parametros` split into arguments (never through a
// shell), in `carpeta` when given. `ventana` and `verbo` are ignored; style 6 is best effort.
// Returns a value above 32 on success (as the original); raises error 5 when nothing could be
// started.
long EjecutarShell(long ventana, const QString& verbo, const QString& archivo, const QString& parametros,
                   const QString& carpeta, int estilo);

// Linux has no registry: the root is 0 and every key and value reads as "".
long RaizRegistro();
long ClaveRegistro(long raiz, const QString& clave, QString& resultado);
long ValorRegistro(long raiz, const QString& clave, const QString& nombre, QString& resultado);

} // namespace corvina
