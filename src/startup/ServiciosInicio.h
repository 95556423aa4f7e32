#pragma once
// What start-up calls in parts of the program that are not reached from its model library (the
// unattended run, the busy banner): plain functions that app/ installs. Each has a default that
// does the least and says so.

#include <QString>
#include <QStringList>
#include <functional>

namespace corvina {

struct ServiciosInicio {
    // Runs the unattended synchronization of one list and returns the process exit code (0 when
    // it went through). Default: SincronizarListaSilenciosa of the unattended road.
    std::function<int(const QString& nombreLista)> sincronizarListaSilenciosa;
    // The busy banner: open with a title and three lines, close. Default: nothing.
    std::function<void(const QString& titulo, const QStringList& lineas)> cartelAbrir;
    std::function<void()> cartelCerrar;
};

// The installed services (defaults until app/ installs others).
ServiciosInicio& serviciosInicio();

// Exit codes of the program.
namespace CodigoSalida {
constexpr int Correcto = 0;
constexpr int Cancelado = 1;         // the operator cancelled the login form or a wait for the database
constexpr int SinConexion = 2;       // the database could not be opened or no connection data
constexpr int UsuarioRechazado = 3;  // the user check failed (three attempts, or unattended)
constexpr int ErrorInicio = 4;       // any other error during start-up
constexpr int SinSincronizacion = 5; // the unattended run is not available
} // namespace CodigoSalida

// Today's synchronization log "logs/sync_yyyymmdd.log" of the data folder (lines are written by
// EscribirLogSync of unattended/LogSincronizacion.h).
QString RutaLogSincronizacion();

} // namespace corvina
