#pragma once
// Pre-process scripts: a Python program from the scripts folder prepares a list's source file
// before the run reads it. The runner starts the script with an argument list (runtime, script,
// source, optionally "--visible"), waits at most ten minutes, and gives back the file the script
// produced beside the source: the newest "<source base>_procesado*" modified no earlier than
// 2 s before the start.

#include <QString>
#include <functional>

namespace corvina {

// The time a script may take.
constexpr int kLimitePreProcesoMs = 600000;
// Exit code of a script stopped at its time limit.
constexpr int kSalidaPreProcesoTiempoAgotado = -9999;
// Exit code of a script stopped because the user cancelled the wait.
constexpr int kSalidaPreProcesoCancelado = -9998;
// Exit code when the script was not started (no runtime, script or source; a script outside
// the scripts folder).
constexpr int kSalidaPreProcesoNoIniciado = -1;

// Environment variable through which a script that asks for the source's password gets it
// (never on its command line, where every user of the computer could read it).
constexpr const char* kVariableClaveOrigen = "CORVINA_CLAVE_ORIGEN";

// The one supplier whose validated template script the scripts folder holds: its name (as in the
// template's file name "procesar_lista_precios_<name>.py"); its scripts are the ones that ask for
// the source's user and password.
inline constexpr const char* kProveedorPlantilla = "tiendavolta";

struct OpcionesPreProceso {
    // The list's source user and password (the list editor's Usuario and Pasword), given only to
    // the scripts that ask for them (a file name containing kProveedorPlantilla, in any case): the user as
    // "--usuario <user>", the password in the environment variable kVariableClaveOrigen.
    QString usuario;
    QString clave;
    int limiteMs = kLimitePreProcesoMs;
    // When set, receives what the script printed: its standard output, then its standard error
    // (on a line of its own when both have text).
    QString* salida = nullptr;
    // When set, called about every 50 ms while the script runs; true stops it (and removes what
    // it wrote) as at the time limit, with kSalidaPreProcesoCancelado.
    std::function<bool()> alEsperar;
};

// The Python runtime: [PreProceso] Python of the program's settings file "corvina.ini" in the
// data folder when set, else the system's python3 (found on the PATH). Empty when none exists.
QString RutaPython();

// Runs `script` on `archivoOrigen` and returns the produced file ("" when none). `codigoSalida`
// receives the script's exit code, kSalidaPreProcesoNoIniciado or kSalidaPreProcesoTiempoAgotado.
// With `origenPuedeNoExistir` the script may create the source itself (a stored produced file
// stands for its source: "lista_procesado.xlsx" runs the script on "lista.xlsx"); a script that
// writes the source in place and exits with 0 gives the source back.
// A produced file counts only when the script ended with 0; a script stopped at its time limit
// has every file it wrote since its start removed, so that nothing half-written is read.
QString EjecutarPreProceso(const QString& script, const QString& archivoOrigen, int& codigoSalida,
                           bool origenPuedeNoExistir, bool visible, const OpcionesPreProceso& opciones = {});

// The source a produced file stands for: the base name cut before "_procesado" (found without
// regard to case, after the first character), the extension kept ("xls" when it has none).
QString RutaOrigenDesdeProcesado(const QString& ruta);

// The start-up check: adds the column PreProcesoGeneraArchivo to the list table when missing, and
// reports a missing runtime or scripts folder: unattended (the installed message service is the
// unattended one) by an audit row and a log line, else by a message box. Returns the problems
// found ("" when none).
QString VerificarEntornoPreProceso();

} // namespace corvina
