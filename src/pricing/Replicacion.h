#pragma once
// Replication of one changed row of a master table to the company's other databases: every
// active point of sale of V_TA_TPV that takes the table's class, then the company-group database
// when the group settings include the table. Each target gets an insert when it lacks the row,
// an update of only the differing columns when it has it, or a delete.
//
// Logins of the targets come from the program's settings file ("corvina.ini" in the data folder,
// kept user-only), section [Replicacion]: Usuario_<database> and Clave_<database> (the password
// in the stored form of EncriptarClave). A SQL Server target without a login there is refused;
// a target written "sqlite:<file>" needs none.

#include "data/DB_Dll.h"
#include "platform/ado/Value.h"

#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

namespace corvina::pricing {

enum class OperacionReplicacion {
    Grabar = 1, // insert the row, or update the columns that differ
    Borrar = 3,
};

// The row, named by (column, value) pairs: the columns are checked against the target's own, the
// values bound with their types.
using CondicionFila = std::vector<std::pair<QString, ado::Value>>;

// Carries the row of Tabla named by `condicion` from the main database to every target. An empty
// condition is refused (it would reach every row of a target). A point of sale with no server at
// all answers through the remote statistics server (ConectarServidorRemoto with an empty server)
// and is served on the company group's server (ConectarGrupoEmpresas). Every message goes through the
// message service, so an unattended run logs it and goes on.
void ActualizaGEmpresas(const QString& Tabla, OperacionReplicacion Operacion, const CondicionFila& condicion);

// Carries the row as ActualizaGEmpresas does, but only once the main database has committed it.
// The change is written first to the main database's table of pending changes
// (V_AV_ReplicacionPendiente): inside a transaction of the main connection it goes with the rows
// it belongs to (undone with them, committed with them) and is sent by EnviarReplicacionesPendientes
// after the commit; outside one it is sent at once. A point of sale thus never gets a row the main
// database does not hold. Without the pending table (it cannot be created) the change is sent at
// once, as before.
void ReplicarAlConfirmar(const QString& Tabla, OperacionReplicacion Operacion,
                         const CondicionFila& condicion);

// Sends the committed pending changes, oldest first, each deleted once it was served; nothing
// while a transaction of the main connection is open. With `soloEstaSesion` it returns at once when
// this program queued nothing since the last call (the caller just committed); without it, the
// table is read whatever the program did (a start after a kill sends what the killed run committed
// and did not send). Returns how many changes were sent. When the sending ran and `falla` is
// given, it receives why changes are still queued (the queue could not be read, or a change sent
// could not be taken off it: the rest wait for the next sending), or "" once the queue is empty.
int EnviarReplicacionesPendientes(bool soloEstaSesion = false, QString* falla = nullptr);

// The SQL Server batch that creates the pending table when missing.
QString SentenciaCrearTablaReplicacion();

// Whether the company-group database takes the table (settings GRP_Deshabilitado, GRP_Tablas,
// GRP_CHECKS).
bool GrupoHabilitadoParaTabla(const QString& Tabla);
// The table's key columns from the family's catalogue, eight positions, unused ones empty.
std::array<QString, 8> CamposClaveTabla(const QString& Tabla);
// The table's columns in the link's database, joined by "," (each in brackets when asked), less
// the excluded ones (letter case ignored); `tipos` receives their type numbers the same way.
// A table that does not exist there gives "".
QString VerificaCampos(const QString& Tabla, DB_Dll& enlace, const QStringList& excluidas, bool corchetes,
                       QString* tipos = nullptr);

// The reachability test of a point of sale: opens gDBRemoto on the server and records in V_TA_TPV
// whether it answered (CONECTADO, and ULTIMA_DETECCION when it did not). Port "3306" answers
// false at once; a target without a configured login is refused.
bool ConectarServidorRemoto(const QString& servidor, const QString& base, const QString& codigoTPV,
                            const QString& puerto = QString());
// Points the replication link at a target; empty arguments are filled from GRP_Server,
// GRP_Base and GRP_User. False when the link is not open afterwards (nothing is shown).
bool ConectarGrupoEmpresas(QString& servidor, QString& base, QString& usuario);

// The program-wide link of the reachability test, and the replication link.
DB_Dll& gDBRemoto();
DB_Dll& enlaceReplicacion();

} // namespace corvina::pricing
