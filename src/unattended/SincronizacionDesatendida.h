#pragma once
// The unattended run of one named list: audit rows and lines of the day's log around the run,
// the anchor path of a list whose script downloads its source, and the skip of a source whose
// MD5 has not changed since the last successful unattended run.

#include <QString>

namespace corvina {

// Exit codes of an unattended start (the program ends with the code SincronizarListaSilenciosa
// gives; the reason is in the day's log).
namespace SalidaDesatendida {
constexpr int Correcta = 0;               // synchronized whole, or skipped because the source is unchanged
constexpr int ListaNoEncontrada = 10;     // no list of that name is configured
constexpr int OrigenInexistente = 11;     // the list's source file is missing
constexpr int SincronizacionFallida = 12; // the run could not synchronize the list
constexpr int SinEjecutor = 13;           // no synchronization run is installed
constexpr int OrigenIlegible = 14;        // the source is a folder, no regular file, or unreadable
constexpr int OrigenSinFilas = 15;        // the source holds no data row (empty, or a header alone)
constexpr int VersionAnterior = 16;       // the database asks for a later version of the program
} // namespace SalidaDesatendida

// Synchronizes the list `nombreLista` (trimmed; found without regard to case) with nobody at
// the screen and returns the exit code. Never raises: every failure ends in the log and in the
// code. Messages of the run go through the installed message service, which the program makes
// the unattended one (makeDialogosDesatendidos) for such a start.
int SincronizarListaSilenciosa(const QString& nombreLista);

// "UPDATE V_TA_TREVALO SET UltimoHashProcesado = '<hash>' WHERE Proveedor = '<name>'"
QString SentenciaGrabarHash(const QString& hash, const QString& nombreLista);

} // namespace corvina
