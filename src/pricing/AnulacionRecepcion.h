#pragma once
// The list of price receptions and the undo of one: the prices the reception changed go back (from
// its snapshot rows, or rebuilt from the price histories for a reception older than the snapshot
// table), the articles it created are deleted with their price-list rows, and the reception is
// marked "ANULA ...". The whole undo is one transaction: it is done whole or not at all.
//
// The statements that SQLite cannot take as SQL Server writes them (UPDATE ... FROM with a join,
// DELETE with a join, CTEs before an UPDATE) come in two texts, one per dialect.

#include "platform/ado/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace corvina::pricing {

// One statement in both dialects: the SQL Server text and the embedded database's own.
struct SentenciaDialecto {
    QString sqlServer;
    QString sqlite;
};

// --- Statement runners ---------------------------------------------------------------------
// Runs one statement (in the main connection's dialect) with optional "?" values. Only entries of
// SQL state class 01 are informational: anything else (a time-out, a driver error with native
// error 0) is a failure, with the database's description in `error`.
bool EjecutarSqlAnulacion(const SentenciaDialecto& sentencia, QString& error,
                          const std::vector<ado::Value>& valores = {});
bool EjecutarSqlAnulacion(const QString& sqlServer, QString& error,
                          const std::vector<ado::Value>& valores = {});
// The first field of the first row; Null when there is none or the query failed.
ado::Value ValorEscalarSql(const SentenciaDialecto& consulta);
ado::Value ValorEscalarSql(const QString& sqlServer);
// A count read from ValorEscalarSql (Null and text that is no number give 0).
long ValorEntero(const ado::Value& valor);

// --- The list of receptions ---------------------------------------------------------------
// The 100 newest price receptions, newest first, one line each: the number in 8 characters, the
// date, the remark, the source file and the user.
QStringList CargarControl();
// The reception number held in the first 8 characters of a line (0 when none).
int NumeroDeLinea(const QString& linea);
// The detail of a reception's price changes, for the data-sheet window.
QString SentenciaDetalle(int numero);

// --- The undo ------------------------------------------------------------------------------
// The article column that holds the supplier's list price, from the setting's value: "PRECIO" +
// the value, or "COSTO" when it is empty or "0".
QString ColumnaPrecioProveedor(const QString& clasePrecioListaProv);

// The statements, for a reception n and a group of 40 articles g.
SentenciaDialecto SentenciaRestaurarArticulos(int n, int grupo);
SentenciaDialecto SentenciaRestaurarFechaCosto(int n, int grupo);
SentenciaDialecto SentenciaRestaurarListas(int n);
SentenciaDialecto SentenciaBorrarPreciosCreados(int n);
SentenciaDialecto SentenciaBorrarArticulosCreados(int n);
// The rebuild from the histories, with its time window [t0, t1).
SentenciaDialecto SentenciaProximaRecepcion(int n);
SentenciaDialecto SentenciaContarArticulosHistorial(int n, const QDateTime& t0, const QDateTime& t1);
SentenciaDialecto SentenciaReconstruirArticulos(int n, const QString& columnaProveedor, const QDateTime& t0,
                                                const QDateTime& t1, int grupo);
SentenciaDialecto SentenciaContarListasHistorial(int n, const QDateTime& t0, const QDateTime& t1);
SentenciaDialecto SentenciaReconstruirListas(int n, const QString& columnaProveedor, const QDateTime& t0,
                                             const QDateTime& t1);

// The remark of a reception ("" when it has none).
QString ObservacionRecepcion(int n);
bool RecepcionAnulada(const QString& observacion);

// The parts of the undo, on the main connection, without a transaction of their own.
bool RestaurarDesdeSnapshot(int n, long& articulos, long& filas, QString& error);
bool ReconstruirDesdeHistorial(int n, const QString& columnaProveedor, long& articulos, long& filas,
                               QString& error);

struct ResultadoAnulacion {
    bool ok = false;
    bool desdeSnapshot = true;
    long articulos = 0;
    long filas = 0;
    long creados = 0;
    long borradores = 0;         // draft sale prices put back to their values
    long borradoresQuitados = 0; // drafts the reception created, deleted
    // Price-list rows the reception added to articles that existed before: left, as they are.
    long filasDeLaRecepcion = 0;
    // What the snapshot holds and could not be put back (rows deleted since), and price-list rows and
    // drafts of its articles that others added since, which the undo leaves: the undo is exact only
    // when all are 0.
    long articulosSinRestaurar = 0;
    long filasSinRestaurar = 0;
    long filasAgregadas = 0;
    long borradoresSinRestaurar = 0;
    long borradoresAgregados = 0;
    QString error;
};

// The whole undo of reception n in one transaction: restore (or rebuild), deletion of the created
// articles and the mark "ANULA <user> <server time>" fitted to the remark column's width. On any
// failure nothing is changed.
ResultadoAnulacion AnularRecepcion(int n, const QString& columnaProveedor);
// The closing message of a successful undo.
QString MensajeAnulacion(int n, const ResultadoAnulacion& r);

// The signed-in user may undo receptions: a task of this program in the family's task rights
// (TA_TAREAS with TA_MENU naming the program), or the database's owner login.
bool TieneDerechoAnular(const QString& programa = QStringLiteral("Corvina"));
// The refusal for a user without that right: it names the tasks that would give it (or says that
// the menu has none for the program), so that an administrator knows what to assign.
QString MensajeSinDerechoAnular(const QString& programa = QStringLiteral("Corvina"));

} // namespace corvina::pricing
