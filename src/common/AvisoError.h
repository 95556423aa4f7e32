#pragma once
// The operator error dialog that every error handler of the program ends in, and the error log
// "BXERR.LOG" that keeps one line per answered error.
//
// Caller protocol: 4 (Retry) runs the failed statement again, 5 (Ignore) goes on with the next
// statement, any other answer leaves the procedure.

#include "platform/koranet/KoraUtil.h" // LineaLogErrores, PalabraRespuesta
#include "platform/koranet/NumberedError.h"

#include <QDateTime>
#include <QString>

namespace corvina {

// Shows "Ha ocurrido el Siguiente Error (<number>) <description>" titled
// source [+ " - " + routine] + " Aviso al operador!!! - 2 " with the given message-box style
// (default 18: Abort, Retry, Ignore with the critical icon), appends one line to the error log
// and returns the answer. Error number 0 shows nothing, writes nothing and returns 0 (the log
// file is still created). In an unattended run the message service answers by itself; the log
// line is written all the same. Never raises.
int AvisoError(const ErrorInfo& error, int botones = 18, const QString& rutina = QString());
int AvisoError(const NumberedError& error, int botones = 18, const QString& rutina = QString());

// Where AvisoError writes: "BXERR.LOG" in the per-user temp folder.
QString RutaLogAvisoError();
// Tests: write the log elsewhere (an empty text returns to the default).
void FijarRutaLogAvisoErrorParaPruebas(const QString& ruta);

// Tells the shared library where to write its own error reports: "BXERR.LOG" in the program's
// data folder when that file can be opened for appending, else in the per-user temp folder.
// Called once at start-up. Never raises.
void ConfigurarLogErrores();

} // namespace corvina
