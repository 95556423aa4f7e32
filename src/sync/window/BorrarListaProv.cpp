/*
 * Finds the supplier account of a list, has the user confirm twice, then deletes that supplier's
 * unmoved articles one at a time and counts the outcomes. The articles are selected first; each
 * code is then searched in the movement tables, and one without movements is deleted with its
 * dependent rows. The error collection of db.gCnn is the signal for success throughout: it has to
 * be empty when a transaction starts, and read before anything else clears it.
 */
#include "sync/window/BorrarListaProv.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/Dialogs.h"
#include "sync/window/ListasVentana.h"

#include <QCoreApplication>
#include <algorithm>

namespace corvina::sync {

namespace {

QString literal(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

} // namespace

ResultadoBorrado BorrarListaProv(DB_Dll& db, const QString& cual,
                                 const std::function<void(const QString&)>& detalle)
{
    // Leaving early, for want of an account or because a confirmation is refused, returns these
    // zero counts without calling detalle, so the closing empty text comes only after the walk.
    ResultadoBorrado r;
    const QString cuenta = CuentaProveedorLista(db, cual);
    if (cuenta.isEmpty()) {
        dialogs().message(QStringLiteral("No se encontro el codigo del proveedor de la lista ") + cual +
                              QStringLiteral(" Verifique en configuracion de lista"),
                          MsgStyle::OKOnly, QString());
        return r;
    }
    const QString pregunta =
        QStringLiteral("Esta seguro que desea borrar del sistema, todos los articulos del "
                       "proveedor ") +
        cuenta + u' ' + cual +
        QStringLiteral("\r\n(Solo se puede borrar aquellos que no tienen movimientos de "
                       "stock)\r\n-Confirma?");
    // DefaultButton2 puts the default on No, so pressing Enter by accident deletes nothing; the
    // second question does the same.
    if (dialogs().message(pregunta, MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2,
                          QStringLiteral("Atencion")) != AnswerYes)
        return r;
    if (dialogs().message(QStringLiteral("VUELVA A CONFIRMAR\r\n") + pregunta,
                          MsgStyle::YesNo | MsgStyle::Critical | MsgStyle::DefaultButton2,
                          QStringLiteral("ATENCION!")) != AnswerYes)
        return r;

    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("select IdArticulo FROM  v_ma_articulos  Where   ") +
                          CondicionCodigoTexto(QStringLiteral("cuentaproveedor"), cuenta, kAnchoCuenta) +
                          QStringLiteral(" order by IDARTICULO "),
                      rs, nullptr, 0, 1, -1, true);
    // A movement table that this database lacks holds no movement.
    QStringList movimientos;
    // Built once before the walk, so ExisteTablaDB is not asked again for each article and the
    // search below names only tables that exist.
    for (const char* tabla : {"V_MV_STOCK", "V_MV_CPTEINSUMOS", "C_MV_CPTEINSUMOS"})
        if (db.ExisteTablaDB(QString::fromLatin1(tabla)))
            movimientos << QString::fromLatin1(tabla);
    db.gCnn.errors().clear();
    if (rs.isOpen() && !rs.eof()) {
        const long total = rs.recordCount();
        long posicion = 0;
        for (; !rs.eof(); rs.moveNext()) {
            ++posicion;
            // Counts rows with a blank code too, which the loop then passes over, so leidos can
            // exceed the other three counts together: 5 rows with 1 blank, 2 moved, 1 failed and 1
            // deleted give 5 against 4.
            ++r.leidos;
            const QString id = CodigoLeido(TextoCampo(rs.value(0)));
            if (detalle)
                detalle(QStringLiteral("Borrando: ") + id + QStringLiteral("\r\n (") +
                        QString::number(posicion) + QStringLiteral(" de ") + QString::number(total) +
                        QStringLiteral(")\r\n") + cual);
            QCoreApplication::processEvents();
            if (id.isEmpty())
                continue;
            // A movement stored under either layout of the code keeps the article, whoever holds
            // the other layout.
            const bool movido =
                std::any_of(movimientos.begin(), movimientos.end(), [&](const QString& tabla) {
                    return db.ExisteCodigoEnTabla(tabla, id, QStringLiteral("IDARTICULO"), kAnchoArticulo);
                });
            if (movido) {
                ++r.conservados;
                continue;
            }
            // One article, one transaction: a failing delete leaves the article whole.
            db.gCnn.errors().clear();
            // The error collection is empty at this point, so whatever is counted up to the commit
            // belongs to this article.
            db.gCnn.beginTrans();
            bool ok = true;
            // V_MA_ARTICULOS comes last because the conditions of the four deletes before it look
            // up that table to see who holds a code. Its own delete compares the exact id, so an
            // article stored under the other layout stays.
            for (const char* tabla : {"S_TA_EQUIV", "V_MA_ArtCatRel", "V_MA_PRECIOS_BORRADOR", "V_MA_INSUMOS",
                                      "V_MA_ARTICULOS"}) {
                // The article's own rows, and those under the other layout of its code that no
                // other article holds.
                const QString nombre = QString::fromLatin1(tabla);
                db.EjecutaConsultaSQL(
                    QStringLiteral("DELETE ") + nombre + QStringLiteral(" where ") +
                    (nombre == QLatin1String("V_MA_ARTICULOS")
                         ? QStringLiteral("IDARTICULO = ") + literal(id)
                         : CondicionCodigoDeTexto(QStringLiteral("IDARTICULO"),
                                                  QStringLiteral("V_MA_ARTICULOS"),
                                                  QStringLiteral("IDARTICULO"), id, kAnchoArticulo)));
                if (db.gCnn.errors().count() > 0) {
                    ok = false;
                    break;
                }
            }
            if (ok) {
                db.gCnn.commitTrans();
                // The commit can fail as well, and such an article counts under fallidos, not
                // borrados.
                ok = db.gCnn.errors().count() == 0;
            }
            if (ok) {
                ++r.borrados;
            } else {
                // The text is built before the rollback and the clear, since it comes from the
                // errors that they may replace or remove.
                const QString error = explainedFirstError(
                    db.gCnn.errors(), QStringLiteral("No se pudo borrar el articulo ") + id.trimmed());
                db.gCnn.rollbackTrans();
                ++r.fallidos;
                dialogs().message(error, MsgStyle::OKOnly, QString());
                db.gCnn.errors().clear();
            }
            QCoreApplication::processEvents();
        }
    }
    if (detalle)
        detalle(QString());
    return r;
}

} // namespace corvina::sync
