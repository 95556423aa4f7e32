#pragma once
// The draft workbook that carries the reviewed rows back to the main window's run: written as
// .xlsx into the user's own temporary folder, with the sheet "Borrador" whose header names the
// run's statement reads; and the list configuration created for it when the list has none.

#include "importassistant/GrillaPrecios.h"

#include <QString>

namespace corvina::importassistant {

// The list name as a file name: anything but letters, digits, "-", "_" and "." becomes "_" (a
// name can then neither leave the folder nor change the connection string); "Lista" when empty.
QString NombreArchivoSeguro(const QString& lista);

// The assistant's folder inside the per-user temporary folder (created 0700), with a trailing "/".
QString CarpetaTemporalAsistente();

// The draft of a list: CarpetaTemporalAsistente() + "Asistente_" + safe name + ".xlsx".
QString RutaBorrador(const QString& lista);

QString ConexionBorrador(const QString& ruta);
QString SentenciaBorrador(const QString& lista);

// A new list name from the supplier's name (its tool tip) or account: cut to 50 characters;
// first 38 + " (asistente)" when a list of that name exists.
QString NombreListaNueva(const QString& nombreProveedor, const QString& cuenta);

// Adds the list's configuration row pointing at the draft. False (message shown) on failure.
// The list's supplier goes with it (`cuenta`, trimmed), and `soloModificacion` ("Bloquear altas"
// ticked) makes it a list that creates no articles.
bool CrearConfiguracionAsistente(const QString& lista, const QString& ruta, const QString& cuenta,
                                 bool soloModificacion);

// Writes the rows marked "SI" (without the rows lacking an article while `bloquearAltas`).
// Returns the rows written; -1 after a message when nothing could be written (no marked row, or
// an error).
int GenerarBorrador(const QString& ruta, const QString& lista, const GrillaPrecios& grilla,
                    bool bloquearAltas);

} // namespace corvina::importassistant
