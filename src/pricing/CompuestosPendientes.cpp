#include "pricing/CompuestosPendientes.h"

#include "data/DB_Dll.h"
#include "platform/ado/Connection.h"
#include "platform/ado/DatabaseFault.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "pricing/ConsultaParametrizada.h"
#include "pricing/CostosCompuestos.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include <QStringList>
#include <exception>
#include <vector>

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
    std::vector<int> recepciones;
    {
        const ado::ErrorList antes = cn.errors();
        const ado::BatchResult r = cn.executeBatch(QStringLiteral(
            "SELECT DISTINCT Transmision FROM V_AV_CompuestosPendientes ORDER BY Transmision"));
        if (r.rows)
            for (const auto& fila : r.rows->rows)
                recepciones.push_back(static_cast<int>(fila.at(0).toInt64()));
        cn.errors().restore(antes);
    }
    // The copies below need the snapshot table as this program writes it now.
    if (!recepciones.empty())
        CrearTablaSnapshot();
    const bool conVersiones = !recepciones.empty() && VersionesDisponibles();
    int completadas = 0;
    for (const int n : recepciones) {
        // The roll-up and the end of the debt are committed together; on the embedded database the
        // transaction holds the database from its start, so the test below and the roll-up see the
        // same rows, and no run refreshes its mark in between.
        const bool propia = cn.transactionLevel() == 0;
        if (propia && !cn.beginTrans()) {
            cn.errors().clear();
            continue;
        }
        const auto deshacer = [&] {
            OlvidarVersionesRecepcion();
            if (propia && cn.transactionLevel() > 0)
                cn.rollbackTrans();
            cn.errors().clear();
        };
        // A roll-up is owed by its own run while that run is alive, whatever list it is in.
        if (RecepcionEnEscritura(n)) {
            deshacer();
            continue;
        }
        QStringList articulos;
        {
            const ado::ErrorList antes = cn.errors();
            const ado::BatchResult r = cn.executeBatch(
                QStringLiteral(
                    "SELECT IdArticulo FROM V_AV_CompuestosPendientes WHERE Transmision = ? ORDER BY "
                    "IdArticulo"),
                {ado::Value(n)});
            if (r.rows)
                for (const auto& fila : r.rows->rows) {
                    const QString id = TextoCampo(fila.at(0));
                    if (!articulos.contains(id))
                        articulos << id;
                }
            cn.errors().restore(antes);
        }
        if (articulos.isEmpty()) {
            deshacer();
            continue;
        }
        // What the roll-up writes takes the reception's versions, as its run's own writes did.
        if (conVersiones && !AbrirVersionesRecepcion(n).isEmpty()) {
            deshacer();
            continue;
        }
        // The composites it changes are copied into that reception first, and the drafts it adds
        // noted there, so that the reception's undo covers them as its run's own; what it leaves in
        // them is recorded under the reception with the roll-up.
        std::vector<ArticuloGrabado> escritos;
        {
            const ResguardoCompuestos resguardo(
                [n, &escritos](const QString& idArticulo) {
                    if (!GuardarSnapshotArticulo(n, idArticulo).isEmpty())
                        return false;
                    escritos.push_back({idArticulo});
                    return true;
                },
                [n](const QString& idArticulo, const QString& idLista) {
                    AnotarFilaCreada(n, idArticulo, idLista, QLatin1String(kSnapshotBorrador));
                });
            try {
                costosCompuestos().RecalcularCompuestosDeLista(articulos);
            } catch (const std::exception&) {
                // What was written stays; the composites are rolled up again next time.
                deshacer();
                continue;
            }
        }
        if (RegistroDisponible() && !GrabarEscritos(n, escritos).isEmpty()) {
            deshacer();
            continue;
        }
        QuitarCompuestosPendientes(n);
        if (!CerrarVersionesRecepcion().isEmpty()) {
            deshacer();
            continue;
        }
        if (ado::databaseFault(cn.errors())) {
            deshacer();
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
