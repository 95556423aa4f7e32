#include "pricing/CompuestosPendientes.h"

#include "data/DB_Dll.h"
#include "platform/ado/Connection.h"
#include "platform/ado/DatabaseFault.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "pricing/ConsultaParametrizada.h"
#include "pricing/CostosCompuestos.h"
#include "pricing/SnapshotPrecios.h"

#include <QStringList>
#include <exception>
#include <map>

namespace corvina::pricing {

namespace {

const QString kCrear = QStringLiteral("CREATE TABLE dbo.V_AV_CompuestosPendientes (Transmision INT NOT NULL, "
                                      "IdArticulo NVARCHAR(25) NOT NULL)");

bool enSqlite()
{
    return gDB().gCnn.isOpen() && gDB().gCnn.dialect() == ado::Dialect::SqlServerOnSqlite;
}

bool existeTabla()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r =
        enSqlite()
            ? cn.executeNative(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                              "name = 'V_AV_CompuestosPendientes' COLLATE NOCASE"))
            : cn.executeBatch(
                  QStringLiteral("SELECT CASE WHEN OBJECT_ID('dbo.V_AV_CompuestosPendientes','U') "
                                 "IS NULL THEN 0 ELSE 1 END"));
    const bool existe = cn.errors().count() == antes.count() && r.rows && r.rows->rows.size() == 1 &&
                        r.rows->rows.front().front().toInt64() > 0;
    cn.errors().restore(antes);
    return existe;
}

} // namespace

void CrearTablaCompuestosPendientes()
{
    if (existeTabla())
        return;
    DB_Dll& db = gDB();
    const ado::ErrorList antes = db.gCnn.errors();
    db.gCnn.executeBatch(kCrear);
    db.gCnn.errors().restore(antes);
}

QString AnotarCompuestoPendiente(int Transmision, const QString& IdArticulo)
{
    if (Transmision <= 0)
        return QString();
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    EjecutarConValores(
        QStringLiteral("INSERT INTO V_AV_CompuestosPendientes (Transmision, IdArticulo) VALUES (?, ?)"),
        {Transmision, IdArticulo});
    const QString error = explainedFirstError(db.gCnn.errors(), QString(), QString(), ErrorLayout::OneLine);
    // A fault of the database itself is left for the caller to see.
    if (!ado::databaseFault(db.gCnn.errors()))
        db.gCnn.errors().clear();
    return error;
}

void QuitarCompuestosPendientes(int Transmision)
{
    if (Transmision <= 0)
        return;
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    EjecutarConValores(QStringLiteral("DELETE FROM V_AV_CompuestosPendientes WHERE Transmision = ?"),
                       {Transmision});
    if (!ado::databaseFault(db.gCnn.errors()))
        db.gCnn.errors().clear();
}

int CompletarCompuestosPendientes()
{
    if (!existeTabla())
        return 0;
    DB_Dll& db = gDB();
    ado::Connection& cn = db.gCnn;
    // Only receptions that no run is writing any more: a run completes its reception's counts as
    // each list ends, and a killed one was completed just before (CompletarRecepcionesInterrumpidas).
    std::map<int, QStringList> pendientes;
    {
        const ado::ErrorList antes = cn.errors();
        const ado::BatchResult r = cn.executeBatch(QStringLiteral(
            "SELECT P.Transmision, P.IdArticulo FROM V_AV_CompuestosPendientes P JOIN MV_TRANSMISIONES T ON "
            "T.Tipo = 'P' AND T.Transmision = P.Transmision WHERE T.registros_recibidos IS NOT NULL ORDER BY "
            "P.Transmision, P.IdArticulo"));
        if (r.rows)
            for (const auto& fila : r.rows->rows) {
                QStringList& lista = pendientes[static_cast<int>(fila.at(0).toInt64())];
                const QString id = TextoCampo(fila.at(1));
                if (!lista.contains(id))
                    lista << id;
            }
        cn.errors().restore(antes);
    }
    int completadas = 0;
    for (const auto& [n, articulos] : pendientes) {
        // The roll-up and the end of the debt are committed together.
        const bool propia = cn.transactionLevel() == 0 && cn.beginTrans();
        {
            const ResguardoCompuestos resguardo([n = n](const QString& idArticulo) {
                return GuardarSnapshotArticulo(n, idArticulo).isEmpty();
            });
            try {
                costosCompuestos().RecalcularCompuestosDeLista(articulos);
            } catch (const std::exception&) {
                // What was written stays; the composites are rolled up again next time.
                if (propia && cn.transactionLevel() > 0)
                    cn.rollbackTrans();
                continue;
            }
        }
        QuitarCompuestosPendientes(n);
        if (ado::databaseFault(cn.errors())) {
            if (propia && cn.transactionLevel() > 0)
                cn.rollbackTrans();
            cn.errors().clear();
            continue;
        }
        if (propia && !cn.commitTrans()) {
            cn.errors().clear();
            continue;
        }
        ++completadas;
    }
    return completadas;
}

} // namespace corvina::pricing
