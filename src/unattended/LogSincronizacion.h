#pragma once
// The day's synchronization log: "logs/sync_yyyymmdd.log" in the data folder, one line per event
// ("yyyy-mm-dd hh:nn:ss - text"). The file is chosen at the first line a process writes and kept
// for the rest of the process, also past midnight. Every line is appended in one write and the
// file closed again, so that several unattended processes can share the day's file.

#include "platform/system/Dialogs.h"

#include <QString>
#include <memory>

namespace corvina {

// Appends one line; a line that cannot be written is lost without a word.
void EscribirLogSync(const QString& texto);

// The file of this process ("" until the first line has been written).
QString RutaLogSync();

// The unattended message service: every message, input and file dialog becomes a line of the
// day's log and gets the unattended answer. The program installs it for an unattended start.
std::shared_ptr<Dialogs> makeDialogosDesatendidos();

// The main window's message box: through the installed message service, which in an
// unattended run writes "title: text" to the log and answers No.
int MostrarMensaje(const QString& texto, int estilo, const QString& titulo);

// Tests: the next line chooses the file again.
void ReiniciarLogSyncParaPruebas();

} // namespace corvina
