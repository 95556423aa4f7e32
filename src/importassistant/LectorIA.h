#pragma once
// The outside document reader that turns a PDF or an image into a JSON file: found in the
// program folder (a configured path is taken only inside that folder, since the setting lives
// in the shared database), started with an argument list in its own process group, killed with
// its group at the time limit. Its first non-blank line of standard output is the JSON path.

#include <QString>

namespace corvina::importassistant {

// Base of the program's own error numbers; the reader's failures are base + 210 .. 213.
constexpr long kBaseErroresPrograma = -2147221504;
constexpr long kErrorLectorNoEncontrado = kBaseErroresPrograma + 210;
constexpr long kErrorLectorTiempo = kBaseErroresPrograma + 211;
constexpr long kErrorLectorFallo = kBaseErroresPrograma + 212;
constexpr long kErrorLectorSinRuta = kBaseErroresPrograma + 213;

// The ten minutes a reading may take.
constexpr int kLimiteLectorMs = 600000;

// The reader's executable name in the program folder.
QString NombreLectorIA();

// The reader's path: "RutaLectorFacturasIA" when set, else the program folder's reader.
QString RutaLectorIA();

// Runs the reader on the document, writing into `carpetaSalida`, and gives the JSON path as the
// reader printed it. Raises NumberedError 210 (no reader there, or a configured reader outside
// the program folder), 211 (time limit; the reader is killed), 212 (exit code not 0: its
// standard error), 213 (no path printed), or the runner's own failure.
QString EjecutarLectorIA(const QString& documento, const QString& carpetaSalida,
                         int limiteMs = kLimiteLectorMs);

} // namespace corvina::importassistant
