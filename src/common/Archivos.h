#pragma once
// Small file services: the program's one temporary text file (GenTmp), whether a file can be
// read, a file's times, changing an extension and the program folder.

#include <QDateTime>
#include <QString>

namespace corvina {

// Actions of GenTmp.
namespace AccionTmp {
constexpr int Crear = 1;          // create (or, with a path given, create or empty) and write the text
constexpr int Escribir = 2;       // write the text as one line
constexpr int CerrarYMostrar = 3; // close and open with the desktop's program
constexpr int CerrarYBorrar = 4;  // close and delete
constexpr int Cerrar = 5;         // close
} // namespace AccionTmp

// Keeps one temporary text file between calls. Action 1 with an empty `ruta` creates a new
// file in the per-user temp folder, named by the time of day ("140509...") plus a unique part,
// never an existing file; with a `ruta` it creates or empties that file. The extension gets
// one leading "." when it has none. A text that is not blank is written as the first line.
// Lines end in CR LF; except in ".xls" files each line's text is followed by one more CR, as
// the family's readers of these files expect. Files are written in Windows-1252.
// After the action `ruta` receives the current file's path. Failures (a file that cannot be
// created or written, one that nothing can open) go to the error dialog (routine "GenTmp"):
// Retry repeats, Ignore goes on where the step can be skipped, any other answer ends the call
// with `ruta` unchanged; a write with no file open does nothing and leaves `ruta` unchanged.
// A write that was given up closes the file: later lines are dropped without asking again.
void GenTmp(int accion, const QString& texto, const QString& extension, QString& ruta);

// Whether GenTmp's file holds every line written since it was created: false when it could not
// be created, or a line did not reach it (a full disk, a write error skipped or given up).
bool GenTmpCompleto();

// Whether the path (double quotes removed) names a file that can be opened for reading;
// false for folders, missing files and an empty path.
bool ExisteArchivo(const QString& ruta);

// A file's times in local time, to the second. All three are FechaCero() when the times could
// not be read.
struct FechasDeArchivo {
    QDateTime Creacion;
    QDateTime Modificacion;
    QDateTime UltimoAcceso;
};
// The zero date-time of the family's programs: 30 December 1899, 00:00:00.
QDateTime FechaCero();
// Where the file system keeps no creation time, the last write time stands in for it.
FechasDeArchivo FechasArchivo(const QString& ruta);

// The path with its last extension replaced: ("/listas/precios.pdf", "xls") gives
// "/listas/precios.xls". The extension is taken as given (".xls" gives two dots). Both "/"
// and "\" separate folders.
QString CambiarExtension(const QString& ruta, const QString& extension);

// The program folder (where its read-only files live) with exactly one trailing "/". What the
// program writes goes to AppInfo::dataFolder() instead.
QString RutaAplicacion();

} // namespace corvina
