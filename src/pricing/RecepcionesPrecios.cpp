#include "pricing/RecepcionesPrecios.h"

#include "common/FechaServidor.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"

namespace corvina::pricing {

namespace {
QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}
} // namespace

int ObtenerNroTransmision(const QString& Tipo, const QString& rutaArchivo, const QString& nombreLista)
{
    DB_Dll& db = gDB();
    int numero = 1;
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("Select max(Transmision) as Nro from mv_transmisiones where Tipo = ") +
                          texto(Tipo),
                      rs);
    if (rs.state() != ado::adStateClosed && !rs.eof())
        numero = static_cast<int>(TextoAMoneda(TextoCampo(rs.field(0))).toDouble()) + 1;
    db.CierraRecordset(rs);
    const QDateTime ahora = FechaServidor();
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(
        QStringLiteral(
            "INSERT INTO MV_TRANSMISIONES ([Tipo],[Transmision],[Fecha],[Hora],Responsable_Recepcion,"
            "Ubicacion_Archivo,ANULADO, observaciones) VALUES (") +
        texto(Tipo) + QLatin1Char(',') + QString::number(numero) + QLatin1Char(',') +
        SQLValue(ado::Value(QDateTime(ahora.date(), QTime(0, 0))), QStringLiteral("'")) + QLatin1Char(',') +
        texto(FechaServidor().toString(QStringLiteral("HH:mm"))) + QLatin1Char(',') + texto(gUsuarioSistema) +
        QLatin1Char(',') + texto(rutaArchivo.trimmed().left(100)) + QStringLiteral(",0,") +
        texto(nombreLista.trimmed().left(50)) + QLatin1Char(')'));
    // Snapshot and history rows under a number with no reception row could never be undone.
    if (db.gCnn.errors().count() > 0)
        return 0;
    return numero;
}

void ActualizaTransmision(int Nro, double grabados, double enviados)
{
    gDB().EjecutaConsultaSQL(QStringLiteral("update mv_transmisiones set registros_recibidos = ") +
                             QString::number(grabados, 'g', 15) + QStringLiteral(", registros_enviados = ") +
                             QString::number(enviados, 'g', 15) +
                             QStringLiteral(" where tipo = 'P' and transmision = ") + QString::number(Nro));
}

} // namespace corvina::pricing
