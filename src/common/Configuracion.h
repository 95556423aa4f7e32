#pragma once
// Settings rows. Every setting is one row of TA_CONFIGURACION (GRUPO, CLAVE, VALOR, VALORAUX,
// PoliticaNegocio), shared with the other programs of the family. Cfg and GrabaDfg work on the
// main database, CfgBX and GrabaCfgBX on the statistics database. A key without a row reads as
// " " (one blank); the group "DATOS" given to a read means no group condition. Reading never
// raises an error to the caller. Keys and groups reach the database as safe literals.
//
// The settings cache: an in-memory copy of the main database's rows, on only under the
// executable names of some other programs of the family, so off in this program.

#include "data/DB_Dll.h"
#include "platform/ado/Value.h"

#include <QString>

namespace corvina {

// The settings table that Cfg, GrabaDfg and the cache address; "ta_configuracion" after the
// start-up load. An empty name is taken as "TA_CONFIGURACION".
extern QString gTablaConfiguracion;

// The statistics database connection (created on first use, opened by start-up).
DB_Dll& gDBEstadisticas();

// The row's VALOR as text; " " when there is no row (VALORAUX then ""); "" when the main
// connection is not open (VALORAUX untouched) and after a failure the operator did not ignore.
// `valorAux`, when given, receives the row's VALORAUX. "THEME" reads "1" when blank or missing.
// A failure shows the operator dialog (routine "Cfg"): Retry repeats, Ignore goes on.
QString Cfg(const QString& clave, QString* valorAux = nullptr,
            const QString& grupo = QStringLiteral("DATOS"));

// Writes (or with `borrar` deletes) the first row of the key (trimmed; in "DATOS" in any group,
// else in that group). The row gets GRUPO, CLAVE (trimmed, upper-cased), VALOR (as text, trimmed
// with `recortar`), PoliticaNegocio and, only when `valorAux` is not empty, VALORAUX. Shows
// nothing; returns false when the row could not be written (the failure is not passed on).
bool GrabaDfg(const QString& clave, const ado::Value& valor, const QString& valorAux = QString(),
              bool politicaNegocio = false, const QString& grupo = QStringLiteral("DATOS"),
              bool recortar = true, bool borrar = false);

// Cfg on the statistics database: always "TA_CONFIGURACION", no group condition, no cache.
QString CfgBX(const QString& clave, QString* valorAux = nullptr);
// GrabaDfg on the statistics database: found by key alone (the row's GRUPO is still set), no
// delete, a non-empty VALORAUX always trimmed, no cache.
bool GrabaCfgBX(const QString& clave, const ado::Value& valor, const QString& valorAux = QString(),
                bool politicaNegocio = false, const QString& grupo = QStringLiteral("DATOS"),
                bool recortar = true);

// ---- Settings cache -------------------------------------------------------------------------

// True only under the executable names of the family programs that use the cache (never this
// program's).
bool CfgCacheHabilitado();
void CfgCacheCrear();
// TABLE|GROUP|KEY, each trimmed and upper-cased (an empty table name becomes TA_CONFIGURACION).
QString CfgCacheClave(const QString& clave, const QString& grupo);
// Fills the cache from the whole table (rows over 8000 bytes are left out); `forzar` reloads an
// already preloaded cache. Does nothing while the cache is off or the main connection closed.
void CfgCachePrecargarConfiguracion(bool forzar);
bool CfgCacheLeer(const QString& clave, QString& valor, QString& valorAux, const QString& grupo);
void CfgCacheGuardar(const QString& clave, const QString& valor, const QString& valorAux,
                     const QString& grupo);
// Drops the entry of the key, or every entry when the key is blank.
void CfgCacheQuitar(const QString& clave, const QString& grupo);
// Tests: turn the cache on whatever the executable's name.
void CfgCacheHabilitarParaPruebas(bool habilitado);

} // namespace corvina
