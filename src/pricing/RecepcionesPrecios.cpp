#include "pricing/RecepcionesPrecios.h"

#include "common/FechaServidor.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/AppInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <vector>

namespace corvina::pricing {

namespace {
QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}
// The mark of a reception: per database (server and name) and number, in the data folder.
QString rutaMarca(const QString& nombre)
{
    const DB_Dll& db = gDB();
    const QByteArray base = QCryptographicHash::hash((db.gServidor + QLatin1Char('|') + db.gDBName).toUtf8(),
                                                     QCryptographicHash::Md5)
                                .toHex()
                                .left(16);
    const QString carpeta = QDir(AppInfo::dataFolder()).filePath(QStringLiteral("recepciones"));
    QDir().mkpath(carpeta);
    return QDir(carpeta).filePath(QString::fromLatin1(base) + QStringLiteral("-P") + nombre +
                                  QStringLiteral(".lock"));
}

std::unique_ptr<QLockFile> marca(const QString& Nro)
{
    auto m = std::make_unique<QLockFile>(rutaMarca(Nro));
    // Only a dead owner makes a mark stale, however long the run has held it.
    m->setStaleLockTime(0);
    return m;
}

QString conMarcaInterrumpida(const QString& observaciones)
{
    const QString marca = QStringLiteral(" (interrumpida)");
    return observaciones.trimmed().left(250 - marca.size()) + marca;
}

// Numbering and marking are one step for the repair below, which holds the same lock: it never
// sees a reception numbered and not yet marked.
std::unique_ptr<QLockFile> bloquearNumeracion()
{
    auto m = std::make_unique<QLockFile>(rutaMarca(QStringLiteral("numeracion")));
    m->setStaleLockTime(0);
    m->tryLock(10000);
    return m;
}

// A text fitted to exactly n characters: cut after the n-th, or filled with blanks on the right
// (the reception's path and list name are stored so).
QString ajustado(const QString& t, int n)
{
    return t.leftJustified(n, QLatin1Char(' '), true);
}

} // namespace

RecepcionEnCurso::RecepcionEnCurso(const QString& rutaArchivo, const QString& nombreLista)
{
    const std::unique_ptr<QLockFile> numeracion = bloquearNumeracion();
    m_numero = ObtenerNroTransmision(QStringLiteral("P"), rutaArchivo, nombreLista);
    m_marca = marca(QString::number(m_numero));
    m_marca->tryLock(0);
}

RecepcionEnCurso::~RecepcionEnCurso() = default;

void MarcarRecepcionInterrumpida(int Nro)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    db.AbrirRecordset(
        QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = ") +
            QString::number(Nro),
        rs);
    const bool hay = rs.state() != ado::adStateClosed && !rs.eof();
    const QString observaciones = hay ? TextoCampo(rs.field(0)) : QString();
    db.CierraRecordset(rs);
    if (!hay || observaciones.trimmed().endsWith(QLatin1String("(interrumpida)")))
        return;
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE MV_TRANSMISIONES SET observaciones = ") +
                          texto(conMarcaInterrumpida(observaciones)) +
                          QStringLiteral(" WHERE Tipo = 'P' AND Transmision = ") + QString::number(Nro));
    db.gCnn.errors().clear();
}

int CompletarRecepcionesInterrumpidas()
{
    DB_Dll& db = gDB();
    std::vector<std::pair<int, QString>> abiertas;
    ado::Recordset rs;
    db.AbrirRecordset(
        QStringLiteral("SELECT Transmision, observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P' "
                       "AND registros_recibidos IS NULL AND ISNULL(ANULADO, 0) = 0"),
        rs);
    for (; rs.state() != ado::adStateClosed && !rs.eof(); rs.moveNext())
        abiertas.emplace_back(static_cast<int>(TextoAMoneda(TextoCampo(rs.field(0))).toDouble()),
                              TextoCampo(rs.field(1)));
    db.CierraRecordset(rs);
    int completadas = 0;
    const std::unique_ptr<QLockFile> numeracion = abiertas.empty() ? nullptr : bloquearNumeracion();
    for (const auto& [nro, observaciones] : abiertas) {
        std::unique_ptr<QLockFile> enCurso = marca(QString::number(nro));
        if (!enCurso->tryLock(0))
            continue; // a live run is writing it
        const QString n = QString::number(nro);
        const QString cuenta =
            QStringLiteral("(SELECT COUNT(*) FROM V_AV_AzeciosProvHis WHERE Transmision = ") + n;
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE MV_TRANSMISIONES SET registros_recibidos = ") + cuenta +
                              QStringLiteral(" AND Tipo = 'M'), registros_enviados = ") + cuenta +
                              QStringLiteral("), observaciones = ") +
                              texto(conMarcaInterrumpida(observaciones)) +
                              QStringLiteral(" WHERE Tipo = 'P' AND Transmision = ") + n +
                              QStringLiteral(" AND registros_recibidos IS NULL"));
        if (db.gCnn.errors().empty())
            ++completadas;
        db.gCnn.errors().clear();
        enCurso->unlock();
    }
    return completadas;
}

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
        QLatin1Char(',') + texto(ajustado(rutaArchivo.trimmed(), 100)) + QStringLiteral(",0,") +
        texto(ajustado(nombreLista, 50)) + QLatin1Char(')'));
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
