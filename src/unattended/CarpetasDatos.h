#pragma once
// The folders of the unattended road in the data folder ("logs", "ListasDescargadas",
// "scripts_preproceso"), found without regard to case, and the file names built from a list's
// name.

#include <QString>

namespace corvina {

// The folder `nombre` of the data folder, found without regard to case; with `crear` it is made
// when missing. Empty when it does not exist (or could not be made). No trailing separator.
QString CarpetaDatos(const QString& nombre, bool crear);

// The list name trimmed, with each of \ / : * ? " < > | replaced by "_" (blanks stay; with
// `tambienBlancos` they become "_" too).
QString NombreArchivoLista(const QString& nombreLista, bool tambienBlancos = false);

// The anchor path of a list whose script downloads its own source: "ListasDescargadas/" + the
// list's file name + ".xls" in the data folder (the folder is made). With `grabar` the path is
// also stored as the list's Tabla.
QString RutaAnclaLista(const QString& nombreLista, bool grabar);

// "UPDATE V_TA_TREVALO SET Tabla = '<path>' WHERE Proveedor = '<name>'" with safe literals.
QString SentenciaGrabarTabla(const QString& ruta, const QString& nombreLista);

// The scripts folder "scripts_preproceso/" of the data folder, with its trailing separator
// (the administrator makes it and puts the scripts into it). Scripts run only from here.
QString CarpetaScriptsPreProceso();

// True when `ruta` names a file inside the scripts folder (or a folder below it), compared as
// whole folder names after resolving "..", links and the like.
bool EstaEnCarpetaScripts(const QString& ruta);

// The standard script of a list: the scripts folder + "procesar_lista_precios_" + the list's
// file name with blanks as "_" + ".py". Empty for an empty name.
QString NombreScriptLista(const QString& nombreLista);

} // namespace corvina
