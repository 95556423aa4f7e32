#include "masterdata/ModGlobal.h"

#include "masterdata/AccesoMaestros.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/RT_ARTICULOS.h"

#include "common/ArmadoSQL.h"
#include "common/Configuracion.h"
#include "data/CodigoDisposiciones.h"
#include "data/CodigoNuevo.h"
#include "data/DB_Dll.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"

#include <QStringList>
#include <cmath>

namespace corvina {

using maestros::abrir;
using maestros::hayFila;
using maestros::literal;

namespace {

// Format(text, "0000") of the original: a number is zero-filled to four digits, any other
// text stays as it is.
QString cuatroDigitos(const QString& texto)
{
    bool ok = false;
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    return ok && n >= 0 ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : texto;
}

// A new cost-list code: the account's last four characters when no purchase list has them,
// else the first free "LC00" .. "LC99" (four characters, as IDLISTA holds). Empty when none.
QString nuevaLista(const QString& cuenta)
{
    const QString r = cuenta.right(4);
    {
        ado::Recordset rs;
        abrir(QStringLiteral("SELECT * FROM V_MA_PRECIOSCAB WHERE TipoLista='C' AND ") +
                  CondicionCodigoTexto(QStringLiteral("IdLista"), r, kAnchoLista),
              rs);
        if (!hayFila(rs))
            return cuatroDigitos(r);
    }
    for (int i = 0; i <= 99; ++i) {
        const QString candidato = QStringLiteral("LC%1").arg(i, 2, 10, QLatin1Char('0'));
        if (!gDB().ExisteCodigoEnTabla(QStringLiteral("V_MA_PRECIOSCAB"), candidato,
                                       QStringLiteral("IDLISTA"), kAnchoLista, nullptr,
                                       QStringLiteral("TipoLista='C'")))
            return candidato;
    }
    return QString();
}

} // namespace

bool AsociarArticuloProveedor(QString& IdArticulo, QString& Costo, QString& CuentaProveedor,
                              QString& CodigoProveedor, QString& IdMoneda, QString& Mensaje,
                              bool SoloListaExistente, ResultadoAsociacion* Resultado)
{
    const auto resultado = [Resultado](ResultadoAsociacion r) {
        if (Resultado)
            *Resultado = r;
        return r == ResultadoAsociacion::Asociado;
    };
    DB_Dll& db = gDB();
    // The supplier's account and list as the rows hold them, in whichever layout that is: the
    // new row names them so.
    QString lista;
    QString nombre;
    QString cuenta = CuentaProveedor.trimmed();
    {
        ado::Recordset rs;
        if (db.ExisteCodigoEnTabla(QStringLiteral("VT_PROVEEDORES"), CuentaProveedor,
                                   QStringLiteral("Codigo"), kAnchoCuenta, &rs)) {
            lista = CodigoLeido(TextoCampo(rs, QStringLiteral("idLista")));
            nombre = TextoCampo(rs, QStringLiteral("razon_social")).trimmed();
            cuenta = CodigoLeido(TextoCampo(rs, QStringLiteral("Codigo")));
        }
    }
    if (SoloListaExistente && lista.trimmed().isEmpty())
        return resultado(ResultadoAsociacion::SinLista);
    if (lista.trimmed().isEmpty()) {
        ado::Recordset rs;
        abrir(QStringLiteral("select top 1 * from V_MA_PRECIOS where ") +
                  CondicionCodigoTexto(QStringLiteral("cuentaproveedor"), CuentaProveedor, kAnchoCuenta) +
                  QStringLiteral(" and TipoLista = 'C'"),
              rs);
        if (hayFila(rs))
            lista = CodigoLeido(TextoCampo(rs, QStringLiteral("idLista")));
        db.CierraRecordset(rs);
    }
    // The row names the article as its own row holds it, in whichever layout that is.
    IdArticulo = CodigoParaGrabar(IdArticulo);
    CodigoProveedor = FmtCodigo(CodigoProveedor.trimmed(), 25);
    CuentaProveedor = CuentaProveedor.trimmed();

    QString cabecera;
    if (lista.trimmed().isEmpty()) {
        lista = FmtCodigo(nuevaLista(CuentaProveedor), kAnchoLista);
        if (lista.isEmpty()) {
            Mensaje =
                QStringLiteral("No quedan codigos libres para una nueva lista de costos del proveedor ") +
                CuentaProveedor;
            return resultado(ResultadoAsociacion::Rechazada);
        }
        cabecera = QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (IDLISTA,NOMBRE,TIPOLISTA) VALUES (") +
                   literal(lista) + QLatin1Char(',') + literal(nombre) + QStringLiteral(",'C')");
    }

    if (db.ExisteEnTabla(QStringLiteral("V_MA_PRECIOS"), QString(), QStringLiteral("Codigo"), nullptr, 8,
                         QLatin1Char(' ') +
                             CondicionCodigoTexto(QStringLiteral("IDLISTA"), lista, kAnchoLista) +
                             QStringLiteral(" AND TipoLista='C' AND ") +
                             CondicionCodigoTexto(QStringLiteral("CUENTAPROVEEDOR"), cuenta, kAnchoCuenta) +
                             QStringLiteral(" and idarticulo ") + EnAmbasDisposiciones(IdArticulo))) {
        Mensaje = QStringLiteral("El articulo ya existe en la lista ") + lista.trimmed() +
                  QStringLiteral(" del proveedor ") + CuentaProveedor;
        return resultado(ResultadoAsociacion::YaEstaba);
    }

    QString v = lista;
    AgregarCampoSQL(QStringLiteral("IDLISTA"), v, QStringLiteral("'"), true);
    v = nombre;
    AgregarCampoSQL(QStringLiteral("NOMBRE"), v, QStringLiteral("'"), false);
    v = IdArticulo;
    AgregarCampoSQL(QStringLiteral("IDARTICULO"), v, QStringLiteral("'"), false);
    v = QStringLiteral("0");
    AgregarCampoSQL(QStringLiteral("CONIVA"), v, QStringLiteral("@"), false);
    v = QStringLiteral("C");
    AgregarCampoSQL(QStringLiteral("TIPOLISTA"), v, QStringLiteral("'"), false);
    AgregarCampoSQL(QStringLiteral("COSTO"), Costo, QStringLiteral("@"), false);
    v = FmtCodigo(IdMoneda, 4);
    AgregarCampoSQL(QStringLiteral("IDMONEDA"), v, QStringLiteral("'"), false);
    AgregarCampoSQL(QStringLiteral("CUENTAPROVEEDOR"), cuenta, QStringLiteral("'"), false);
    v = FmtCodigo(CodigoProveedor, 25);
    AgregarCampoSQL(QStringLiteral("IDARTICULOPROVEEDOR"), v, QStringLiteral("'"), false);
    QStringList lote{QString()};
    QString condicion;
    ArmarSentencia(gCamposSQL, lote, QStringLiteral("V_MA_PRECIOS"), false, condicion);

    // A new list's header and its first row go together: neither is kept without the other.
    const QString sql = cabecera + QStringLiteral("\r\n") + lote.last();
    db.gCnn.errors().clear();
    const bool transaccion = db.gCnn.beginTrans();
    db.EjecutaConsultaSQL(sql);
    if (db.gCnn.errors().empty()) {
        if (transaccion)
            db.gCnn.commitTrans();
        if (db.gCnn.errors().empty()) {
            Mensaje = QStringLiteral("OK");
            return resultado(ResultadoAsociacion::Asociado);
        }
    }
    Mensaje = explainedError(db.gCnn.errors().first());
    if (transaccion && db.gCnn.transactionLevel() > 0)
        db.gCnn.rollbackTrans();
    return resultado(ResultadoAsociacion::Rechazada);
}

int AnchoRellenoCodigoArticulo()
{
    if (Cfg(QStringLiteral("ART_RellenarCodigo"))
            .trimmed()
            .compare(QLatin1String("SI"), Qt::CaseInsensitive) != 0)
        return 0;
    return static_cast<int>(std::nearbyint(Val(Cfg(QStringLiteral("ART_AnchoCodigo")))));
}

QString ProximoCodigoArticulo()
{
    try {
        DB_Dll& db = gDB();
        // The codes counted are those the run's numbering counts, with those filled with zeros to the
        // width this proposal fills them to.
        const int relleno = AnchoRellenoCodigoArticulo();
        // A number that the histories, snapshots or notes still name belonged to an article that is
        // gone: it is never given to another, so the gaps looked at lie above the highest of them
        // (which counts as used).
        const std::optional<qint64> nombrado = MayorNumeroArticulo(db.gCnn, false, relleno);
        double desde = nombrado ? static_cast<double>(*nombrado) : 0;
        for (int intento = 0; intento < 50; ++intento) {
            const QString sql =
                // A code of digits counts whether it is stored right-aligned or trimmed.
                QStringLiteral("WITH N AS (SELECT DISTINCT ") +
                ExpresionNumeroCodigo(QStringLiteral("IDARTICULO")) +
                QStringLiteral(" AS n FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                CondicionNumeroArticulo(QStringLiteral("IDARTICULO"), relleno) +
                (nombrado ? QStringLiteral(" UNION SELECT ") + QString::number(*nombrado) : QString()) +
                QStringLiteral(") ") +
                QStringLiteral("SELECT TOP 1 a.n + 1 AS libre FROM N a WHERE a.n IS NOT NULL AND a.n >= ") +
                QString::number(desde, 'f', 0) +
                QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM N b WHERE b.n = a.n + 1) ORDER BY a.n");
            db.gCnn.errors().clear();
            const std::shared_ptr<ado::Recordset> rs = db.gCnn.execute(sql);
            if (!db.gCnn.errors().empty())
                return QString();
            // No number counted from `desde` on: the next one is free (a code laid out with the
            // setting's leading zeros is not counted, and was found taken below).
            QString candidato = rs && hayFila(*rs) ? TextoCampo(*rs, QStringLiteral("libre")).trimmed()
                                                   : QString::number(desde + 1, 'f', 0);
            if (candidato.size() < relleno)
                candidato = candidato.rightJustified(relleno, QLatin1Char('0'));
            QString codigo = FmtCodigo(candidato, 25);
            std::shared_ptr<ado::Recordset> fila;
            DatosArticulo datos;
            if (!ExisteArticulo(codigo, fila, datos))
                return candidato.trimmed();
            desde = TextoADouble(candidato);
        }
    } catch (const std::exception&) {
    }
    return QString();
}

} // namespace corvina
