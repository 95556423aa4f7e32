#include "pricing/RecepcionesPrecios.h"

#include "common/ErroresConexion.h"
#include "common/FechaServidor.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/DatabaseFault.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/schema/FamilySchema.h"
#include "platform/system/AppInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <algorithm>
#include <chrono>
#include <vector>

#include <cerrno>
#include <csignal>
#include <unistd.h>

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

const QString kEtiquetaInterrumpida = QStringLiteral(" (interrumpida)");

QString conMarcaInterrumpida(const QString& observaciones)
{
    const QString& marca = kEtiquetaInterrumpida;
    // A list that a fault ended labelled it already.
    if (observaciones.trimmed().endsWith(marca.trimmed()))
        return observaciones.trimmed();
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

const QString kColumnaMarca = QStringLiteral("MarcaEnCurso");
// The marks of earlier versions: the server's local time and the host name.
const QString kFormatoMarcaAnterior = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qint64 kMsRefrescoMarca = 5000;

// The in-progress mark's column, added to a database of the family that lacks it. False when it
// is missing and cannot be added (no right to alter the table): the lock files alone mark then.
bool columnaMarca()
{
    DB_Dll& db = gDB();
    const ado::ErrorList antes = db.gCnn.errors();
    db.VerCampoDB(QStringLiteral("MV_TRANSMISIONES"), kColumnaMarca, true, QStringLiteral("varchar(120)"),
                  true);
    const bool hay = db.ExisteCampoDB(QStringLiteral("MV_TRANSMISIONES"), kColumnaMarca);
    db.gCnn.errors().restore(antes);
    return hay;
}

// The column of the source's whole path (Ubicacion_Archivo keeps 100 characters, as the family's
// other programs read it), added to a database that lacks it. False when it is missing and cannot
// be added: the reception keeps the first 100 characters alone then.
const QString kColumnaRutaCompleta = QStringLiteral("Ubicacion_Completa");
bool columnaRutaCompleta(bool agregar)
{
    DB_Dll& db = gDB();
    const ado::ErrorList antes = db.gCnn.errors();
    if (agregar)
        db.VerCampoDB(QStringLiteral("MV_TRANSMISIONES"), kColumnaRutaCompleta, true,
                      QStringLiteral("varchar(max)"), true);
    const bool hay = db.ExisteCampoDB(QStringLiteral("MV_TRANSMISIONES"), kColumnaRutaCompleta);
    db.gCnn.errors().restore(antes);
    return hay;
}

qint64 msMonotonos()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The server's time in UTC: runs in other time zones, and on the embedded database each run's own
// clock, agree on it. The local clock's when the server does not answer.
QDateTime fechaServidorUtc()
{
    DB_Dll& db = gDB();
    QDateTime fecha;
    {
        DescartarErroresNuevos descartar(db.gCnn.errors());
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("select getutcdate() as fecha"), rs, nullptr, 0, 1);
        if (rs.isOpen() && !rs.eof()) {
            const ado::Value valor = rs.value(QStringLiteral("fecha"));
            if (!valor.isNull())
                fecha = valor.toDateTime();
        }
        db.CierraRecordset(rs);
    }
    return fecha.isValid() ? QDateTime(fecha.date(), fecha.time(), Qt::UTC) : QDateTime::currentDateTimeUtc();
}

// Whether a mark read from a reception's row is a live run's: refreshed within the limit, and not
// naming a process of this computer that is gone. (A mark of this very process is asked about only
// when no reception of it holds the lock file: its run has ended.)
bool marcaViva(const QString& marca, const QDateTime& ahoraUtc, const QDateTime& ahoraLocal)
{
    const QStringList partes = marca.trimmed().split(QLatin1Char('|'));
    if (partes.size() < 3)
        return false;
    if (!partes.at(0).endsWith(QLatin1Char('Z'))) {
        // A mark of an earlier version tells neither the computer (a host name may be anybody's) nor
        // the time zone: its age alone, as that version wrote it, decides.
        const QDateTime momento = QDateTime::fromString(partes.at(0), kFormatoMarcaAnterior);
        return momento.isValid() && momento.secsTo(ahoraLocal) < kSegundosMarcaVencida;
    }
    const QDateTime momento = QDateTime::fromString(partes.at(0), Qt::ISODate);
    if (!momento.isValid())
        return false;
    if (partes.at(1) == AppInfo::computerIdentity()) {
        bool ok = false;
        const qint64 pid = partes.at(2).toLongLong(&ok);
        if (ok && pid > 0 &&
            (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)))
            return false;
    }
    return momento.secsTo(ahoraUtc) < kSegundosMarcaVencida;
}

// On a server the look at the marks and the mark taken are one step under the receptions' lock,
// held to the end of the caller's transaction; the embedded database's transaction holds the write
// lock from its start already.
void turnoExclusivo()
{
    DB_Dll& db = gDB();
    if (db.gCnn.dialect() == ado::Dialect::SqlServerOnSqlite || db.gCnn.transactionLevel() == 0)
        return;
    const ado::ErrorList antes = db.gCnn.errors();
    db.EjecutaConsultaSQL(QStringLiteral("EXEC sp_getapplock @Resource = 'Corvina.Recepciones', @LockMode = "
                                         "'Exclusive', @LockOwner = 'Transaction', @LockTimeout = 30000"));
    db.gCnn.errors().restore(antes);
}

// The parts of a mark: moment, computer, process, kind, host.
QStringList partesMarca(const QString& marca)
{
    return marca.trimmed().split(QLatin1Char('|'));
}

bool esMarcaAnulacion(const QString& marca)
{
    return partesMarca(marca).value(3) == QLatin1String(kMarcaAnulacion);
}

QString dondeMarca(const QString& marca)
{
    const QString host = partesMarca(marca).value(4).trimmed();
    return host.isEmpty() ? QStringLiteral("en otro equipo") : QStringLiteral("en el equipo ") + host;
}

// The reception's lock file is free: no run of this data folder holds it.
bool sinCorridaLocal(int Nro)
{
    const std::unique_ptr<QLockFile> enCurso = marca(QString::number(Nro));
    if (!enCurso->tryLock(0))
        return false;
    enCurso->unlock();
    return true;
}

// A run of this data folder holds the lock file of a reception: its number (0 when none).
int corridaLocal()
{
    const QFileInfo ejemplo(rutaMarca(QStringLiteral("0")));
    const QString prefijo = ejemplo.fileName().chopped(QStringLiteral("0.lock").size());
    const QDir carpeta = ejemplo.dir();
    for (const QString& nombre :
         carpeta.entryList({prefijo + QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        bool esNumero = false;
        const int nro = nombre.mid(prefijo.size()).chopped(5).toInt(&esNumero);
        if (esNumero && nro > 0 && !sinCorridaLocal(nro))
            return nro;
    }
    return 0;
}

// Who keeps an undo from its turn, or (`soloAnulaciones`) a run from numbering its reception: a
// live undo's mark, and unless `soloAnulaciones` a run's. The reason in Spanish ("" when nobody).
// A live mark of an undo of the same reception keeps it back as well: two undos of one reception
// at once would each do and count a share of it.
QString enCurso(bool soloAnulaciones)
{
    DB_Dll& db = gDB();
    if (!soloAnulaciones) {
        if (const int nro = corridaLocal())
            return QStringLiteral("la sincronizacion ") + QString::number(nro) +
                   QStringLiteral(" se esta grabando en este momento en este equipo");
    }
    if (!columnaMarca())
        return QString();
    std::vector<std::pair<int, QString>> marcas;
    {
        DescartarErroresNuevos descartar(db.gCnn.errors());
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT Transmision, ") + kColumnaMarca +
                              QStringLiteral(" FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND ") + kColumnaMarca +
                              QStringLiteral(" IS NOT NULL ORDER BY Transmision"),
                          rs);
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            marcas.emplace_back(static_cast<int>(TextoAMoneda(TextoCampo(rs.field(0))).toDouble()),
                                TextoCampo(rs.field(1)));
        db.CierraRecordset(rs);
    }
    if (marcas.empty())
        return QString();
    const QDateTime ahoraUtc = fechaServidorUtc();
    const QDateTime ahoraLocal = FechaServidor();
    for (const auto& [nro, marca] : marcas) {
        const bool anulacion = esMarcaAnulacion(marca);
        if ((soloAnulaciones && !anulacion) || !marcaViva(marca, ahoraUtc, ahoraLocal))
            continue;
        return anulacion ? QStringLiteral("la anulacion de la sincronizacion ") + QString::number(nro) +
                               QStringLiteral(" esta en curso ") + dondeMarca(marca)
                         : QStringLiteral("la sincronizacion ") + QString::number(nro) +
                               QStringLiteral(" se esta grabando en este momento ") + dondeMarca(marca);
    }
    return QString();
}

} // namespace

RecepcionEnCurso::RecepcionEnCurso(const QString& rutaArchivo, const QString& nombreLista)
{
    const std::unique_ptr<QLockFile> numeracion = bloquearNumeracion();
    m_conColumna = columnaMarca();
    columnaRutaCompleta(true);
    m_desfaseServidorMs = QDateTime::currentDateTimeUtc().msecsTo(fechaServidorUtc());
    // No reception is numbered while an undo works: the look for its mark and the numbering are one
    // step (one transaction, holding the database's write lock or, on a server, the receptions'
    // lock from its start), so that the undo either sees this reception or this run sees the undo.
    ado::Connection& cn = gDB().gCnn;
    const bool enOtra = cn.transactionLevel() > 0;
    const bool propia = !enOtra && cn.beginTrans();
    // A database that could not open the step (another program's lock held past the time-out, a
    // lost link) numbers no reception now: its fault is the run's answer at this moment, instead
    // of a number taken without the step and the fault said when the run next looks.
    if (!propia && !enOtra && std::any_of(cn.errors().begin(), cn.errors().end(), ado::isDatabaseFault))
        return;
    if (!propia)
        cn.errors().clear();
    turnoExclusivo();
    m_anulacionEnCurso = enCurso(true);
    if (!m_anulacionEnCurso.isEmpty()) {
        if (propia)
            cn.rollbackTrans();
        cn.errors().clear();
        return;
    }
    // The row is marked as it is inserted: no run ever sees it numbered and not yet marked.
    m_numero = ObtenerNroTransmision(QStringLiteral("P"), rutaArchivo, nombreLista,
                                     m_conColumna ? textoMarca() : QString());
    if (m_numero > 0) {
        m_marca = marca(QString::number(m_numero));
        m_marca->tryLock(0);
    }
    if (propia) {
        if (m_numero > 0 && !cn.commitTrans())
            m_numero = 0;
        if (m_numero <= 0 && cn.transactionLevel() > 0) {
            const ado::ErrorList errores = cn.errors();
            cn.rollbackTrans();
            cn.errors().restore(errores);
        }
    }
    if (m_numero <= 0) {
        m_marca.reset();
        return;
    }
    m_ultimoRefrescoMs = msMonotonos();
}

RecepcionEnCurso::~RecepcionEnCurso() = default;

namespace {

QString armarMarca(const QDateTime& servidorUtc, const QString& equipo, qint64 pid, const char* parte)
{
    const QString marca = servidorUtc.toUTC().toString(Qt::ISODate) + QLatin1Char('|') + equipo +
                          QLatin1Char('|') + QString::number(pid) + QLatin1Char('|') + QLatin1String(parte) +
                          QLatin1Char('|') + QSysInfo::machineHostName();
    return marca.left(120);
}

} // namespace

QString TextoMarcaEnCurso(const QDateTime& servidorUtc, const QString& equipo, qint64 pid)
{
    return armarMarca(servidorUtc, equipo, pid, kMarcaQueSeQuita);
}

QString RecepcionEnCurso::textoMarca() const
{
    return TextoMarcaEnCurso(QDateTime::currentDateTimeUtc().addMSecs(m_desfaseServidorMs),
                             AppInfo::computerIdentity(), ::getpid());
}

void RecepcionEnCurso::refrescar()
{
    if (!m_conColumna || m_numero <= 0 || msMonotonos() - m_ultimoRefrescoMs < kMsRefrescoMarca)
        return;
    m_ultimoRefrescoMs = msMonotonos();
    DB_Dll& db = gDB();
    // The run's own errors stay as they were: a fault of the database shows in its next statement.
    const ado::ErrorList antes = db.gCnn.errors();
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE MV_TRANSMISIONES SET ") + kColumnaMarca +
                          QStringLiteral(" = ") + texto(textoMarca()) +
                          QStringLiteral(" WHERE Tipo = 'P' AND Transmision = ") + QString::number(m_numero));
    db.gCnn.errors().restore(antes);
}

void RecepcionEnCurso::terminar()
{
    if (!m_conColumna || m_numero <= 0)
        return;
    m_conColumna = false;
    DB_Dll& db = gDB();
    const ado::ErrorList antes = db.gCnn.errors();
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE MV_TRANSMISIONES SET ") + kColumnaMarca +
                          QStringLiteral(" = NULL WHERE Tipo = 'P' AND Transmision = ") +
                          QString::number(m_numero));
    db.gCnn.errors().restore(antes);
}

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

bool RecepcionEnEscritura(int Nro)
{
    if (!sinCorridaLocal(Nro))
        return true;
    if (!columnaMarca())
        return false;
    DB_Dll& db = gDB();
    QString marcaLeida;
    {
        DescartarErroresNuevos descartar(db.gCnn.errors());
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT ") + kColumnaMarca +
                              QStringLiteral(" FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = ") +
                              QString::number(Nro),
                          rs);
        if (rs.isOpen() && !rs.eof())
            marcaLeida = TextoCampo(rs.field(0));
        db.CierraRecordset(rs);
    }
    return marcaViva(marcaLeida, fechaServidorUtc(), FechaServidor());
}

int CompletarRecepcionesInterrumpidas()
{
    DB_Dll& db = gDB();
    struct Abierta {
        int nro = 0;
        QString observaciones;
        QString marca;
    };
    const bool conColumna = columnaMarca();
    // Without counts, or with the mark of a run that takes it off when it ends: a run that is
    // writing the reception or died before its end. (Without the mark's column the counts alone
    // tell, and a run that died after its first list goes unnoticed.)
    const QString sinTerminar = conColumna ? QStringLiteral(" AND (registros_recibidos IS NULL OR ") +
                                                 kColumnaMarca + QStringLiteral(" LIKE '%|") +
                                                 QLatin1String(kMarcaQueSeQuita) + QStringLiteral("|%')")
                                           : QStringLiteral(" AND registros_recibidos IS NULL");
    std::vector<Abierta> abiertas;
    ado::Recordset rs;
    db.AbrirRecordset(
        QStringLiteral("SELECT Transmision, observaciones") +
            (conColumna ? QStringLiteral(", ") + kColumnaMarca : QString()) +
            QStringLiteral(" FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND ISNULL(ANULADO, 0) = 0") +
            sinTerminar,
        rs);
    for (; rs.state() != ado::adStateClosed && !rs.eof(); rs.moveNext())
        abiertas.push_back({static_cast<int>(TextoAMoneda(TextoCampo(rs.field(0))).toDouble()),
                            TextoCampo(rs.field(1)), conColumna ? TextoCampo(rs.field(2)) : QString()});
    db.CierraRecordset(rs);
    int completadas = 0;
    const std::unique_ptr<QLockFile> numeracion = abiertas.empty() ? nullptr : bloquearNumeracion();
    const QDateTime ahoraUtc = abiertas.empty() ? QDateTime() : fechaServidorUtc();
    const QDateTime ahoraLocal = abiertas.empty() ? QDateTime() : FechaServidor();
    for (const auto& [nro, observaciones, marcaLeida] : abiertas) {
        std::unique_ptr<QLockFile> enCurso = marca(QString::number(nro));
        if (!enCurso->tryLock(0))
            continue; // a live run of this data folder is writing it
        if (marcaViva(marcaLeida, ahoraUtc, ahoraLocal))
            continue; // a live run elsewhere is writing it
        const QString n = QString::number(nro);
        // Only while the mark is still the one read: a run that refreshed it since is alive. The
        // mark goes with the completion: the reception reads as finished from then on.
        const QString sinRefresco = conColumna ? QStringLiteral(" AND ISNULL(") + kColumnaMarca +
                                                     QStringLiteral(", '') = ") + texto(marcaLeida.trimmed())
                                               : QString();
        const QString sinMarca =
            conColumna ? QStringLiteral(", ") + kColumnaMarca + QStringLiteral(" = NULL") : QString();
        const QString cuenta =
            QStringLiteral("(SELECT COUNT(*) FROM V_AV_AzeciosProvHis WHERE Transmision = ") + n;
        // The rows whose supplier's price changed, as the run counts them when it ends: a row it read
        // and left as it was has a history row too, with the same price on both sides.
        const QString cambiadas =
            cuenta + QStringLiteral(" AND Tipo = 'M' AND (PrecioProvAnt IS NULL OR "
                                    "ROUND(PrecioProv, 2) <> ROUND(PrecioProvAnt, 2)))");
        db.gCnn.errors().clear();
        long filas = 0;
        db.EjecutaConsultaSQL(
            QStringLiteral("UPDATE MV_TRANSMISIONES SET registros_recibidos = ") + cambiadas +
                QStringLiteral(", registros_enviados = ") + cuenta + QStringLiteral("), observaciones = ") +
                texto(conMarcaInterrumpida(observaciones)) + sinMarca +
                QStringLiteral(" WHERE Tipo = 'P' AND Transmision = ") + n + sinTerminar + sinRefresco,
            &filas);
        if (db.gCnn.errors().empty() && filas > 0)
            ++completadas;
        db.gCnn.errors().clear();
        enCurso->unlock();
    }
    return completadas;
}

namespace {

// Another run on the same database (another computer, or a scheduled run) may take the number
// between the read of the highest and the insert: the insert then finds it taken, and the next
// number is tried, a few times.
bool numeroTomado(const ado::ErrorList& errores)
{
    for (const ado::Error& e : errores)
        if (e.nativeError == 2627 || e.nativeError == 2601)
            return true;
    return false;
}

constexpr int kIntentosNumero = 20;

} // namespace

int ObtenerNroTransmision(const QString& Tipo, const QString& rutaArchivo, const QString& nombreLista,
                          const QString& marcaEnCurso)
{
    DB_Dll& db = gDB();
    const QString ruta = rutaArchivo.trimmed();
    const bool rutaCompleta = columnaRutaCompleta(false);
    for (int intento = 1;; ++intento) {
        int numero = 1;
        ado::Recordset rs;
        db.AbrirRecordset(
            QStringLiteral("Select max(Transmision) as Nro from mv_transmisiones where Tipo = ") +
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
                "Ubicacion_Archivo,ANULADO, observaciones") +
            (marcaEnCurso.isEmpty() ? QString() : QStringLiteral(", ") + kColumnaMarca) +
            (rutaCompleta ? QStringLiteral(", ") + kColumnaRutaCompleta : QString()) +
            QStringLiteral(") VALUES (") + texto(Tipo) + QLatin1Char(',') + QString::number(numero) +
            QLatin1Char(',') +
            SQLValue(ado::Value(QDateTime(ahora.date(), QTime(0, 0))), QStringLiteral("'")) +
            QLatin1Char(',') + texto(FechaServidor().toString(QStringLiteral("HH:mm"))) + QLatin1Char(',') +
            texto(gUsuarioSistema) + QLatin1Char(',') + texto(ajustado(ruta, 100)) + QStringLiteral(",0,") +
            texto(ajustado(nombreLista, 50)) +
            (marcaEnCurso.isEmpty() ? QString() : QLatin1Char(',') + texto(marcaEnCurso)) +
            (rutaCompleta ? QLatin1Char(',') + texto(ruta) : QString()) + QLatin1Char(')'));
        if (db.gCnn.errors().count() == 0)
            return numero;
        // Snapshot and history rows under a number with no reception row could never be undone.
        if (intento == kIntentosNumero || !numeroTomado(db.gCnn.errors()))
            return 0;
    }
}

void ActualizaTransmision(int Nro, double grabados, double enviados)
{
    DB_Dll& db = gDB();
    // A run that took this live reception for one left behind may have labelled it: the run that
    // writes it knows better. (When a fault ends this run, the caller labels it again.)
    QString observaciones;
    {
        DescartarErroresNuevos descartar(db.gCnn.errors());
        ado::Recordset rs;
        db.AbrirRecordset(
            QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = ") +
                QString::number(Nro),
            rs);
        if (rs.isOpen() && !rs.eof())
            observaciones = TextoCampo(rs.field(0)).trimmed();
        db.CierraRecordset(rs);
    }
    const QString& etiqueta = kEtiquetaInterrumpida;
    const QString sinEtiqueta = observaciones.endsWith(etiqueta)
                                    ? QStringLiteral(", observaciones = ") +
                                          texto(ajustado(observaciones.chopped(etiqueta.size()), 50))
                                    : QString();
    db.EjecutaConsultaSQL(QStringLiteral("update mv_transmisiones set registros_recibidos = ") +
                          QString::number(grabados, 'g', 15) + QStringLiteral(", registros_enviados = ") +
                          QString::number(enviados, 'g', 15) + sinEtiqueta +
                          QStringLiteral(" where tipo = 'P' and transmision = ") + QString::number(Nro));
}

namespace {

// The undo's mark, refreshed as it works (per reception, in this process).
struct TurnoAnulacion {
    int numero = 0;
    qint64 desfaseMs = 0;
    qint64 refrescoMs = 0;
};
TurnoAnulacion& turnoAnulacion()
{
    static TurnoAnulacion turno;
    return turno;
}

// The undos at work in this process (AnulacionEnEsteProceso).
int& anulacionesEnEsteProceso()
{
    static int cuantas = 0;
    return cuantas;
}

void escribirMarcaAnulacion(int n)
{
    TurnoAnulacion& t = turnoAnulacion();
    DB_Dll& db = gDB();
    const ado::ErrorList antes = db.gCnn.errors();
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE MV_TRANSMISIONES SET ") + kColumnaMarca +
                          QStringLiteral(" = ") +
                          texto(armarMarca(QDateTime::currentDateTimeUtc().addMSecs(t.desfaseMs),
                                           AppInfo::computerIdentity(), ::getpid(), kMarcaAnulacion)) +
                          QStringLiteral(" WHERE Tipo = 'P' AND Transmision = ") + QString::number(n));
    db.gCnn.errors().restore(antes);
    t.refrescoMs = msMonotonos();
}

} // namespace

AnulacionEnEsteProceso::AnulacionEnEsteProceso()
{
    ++anulacionesEnEsteProceso();
}

AnulacionEnEsteProceso::~AnulacionEnEsteProceso()
{
    --anulacionesEnEsteProceso();
}

bool TomarTurnoAnulacion(int n, QString& motivo)
{
    const auto rechazar = [&](const QString& ocupada) {
        motivo = QStringLiteral("No se puede anular la sincronizacion ") + QString::number(n) +
                 QStringLiteral(" ahora: ") + ocupada +
                 QStringLiteral(". Vuelva a intentarlo cuando termine; no se cambio nada.");
        return false;
    };
    // Another undo of this very program (another of its windows) is at work: its mark names this
    // process, which every mark check takes for a run that ended.
    if (anulacionesEnEsteProceso() > 1) {
        const int otra = turnoAnulacion().numero;
        return rechazar(otra > 0
                            ? QStringLiteral("la anulacion de la sincronizacion ") + QString::number(otra) +
                                  QStringLiteral(" esta en curso en este programa")
                            : QStringLiteral("otra anulacion esta en curso en este programa"));
    }
    turnoExclusivo();
    const QString ocupada = enCurso(false);
    if (!ocupada.isEmpty())
        return rechazar(ocupada);
    TurnoAnulacion& t = turnoAnulacion();
    t.numero = n;
    t.desfaseMs = QDateTime::currentDateTimeUtc().msecsTo(fechaServidorUtc());
    if (columnaMarca())
        escribirMarcaAnulacion(n);
    return true;
}

void RefrescarTurnoAnulacion(int n)
{
    TurnoAnulacion& t = turnoAnulacion();
    if (t.numero != n || msMonotonos() - t.refrescoMs < kMsRefrescoMarca || !columnaMarca())
        return;
    escribirMarcaAnulacion(n);
}

void SoltarTurnoAnulacion(int n)
{
    TurnoAnulacion& t = turnoAnulacion();
    if (t.numero != n)
        return;
    t.numero = 0;
    if (!columnaMarca())
        return;
    DB_Dll& db = gDB();
    const ado::ErrorList antes = db.gCnn.errors();
    // Only this undo's own mark: a run that took the reception's row for its own since keeps it,
    // and so does an undo of another process that took its turn once this one's had gone (this
    // one rolled its mark back, say).
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE MV_TRANSMISIONES SET ") + kColumnaMarca +
                          QStringLiteral(" = NULL WHERE Tipo = 'P' AND Transmision = ") + QString::number(n) +
                          QStringLiteral(" AND ") + kColumnaMarca + QStringLiteral(" LIKE '%|") +
                          AppInfo::computerIdentity() + QLatin1Char('|') + QString::number(::getpid()) +
                          QLatin1Char('|') + QLatin1String(kMarcaAnulacion) + QStringLiteral("|%'"));
    db.gCnn.errors().restore(antes);
}

QString SinMarcaDeAnulacion()
{
    return columnaMarca() ? QStringLiteral(", ") + kColumnaMarca + QStringLiteral(" = NULL") : QString();
}

QString RutaRecepcion(int Nro)
{
    DB_Dll& db = gDB();
    const bool completa = columnaRutaCompleta(false);
    DescartarErroresNuevos descartar(db.gCnn.errors());
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT Ubicacion_Archivo") +
                          (completa ? QStringLiteral(", ") + kColumnaRutaCompleta : QString()) +
                          QStringLiteral(" FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = ") +
                          QString::number(Nro),
                      rs);
    QString ruta;
    if (rs.isOpen() && !rs.eof()) {
        ruta = completa ? TextoCampo(rs.field(1)).trimmed() : QString();
        if (ruta.isEmpty())
            ruta = TextoCampo(rs.field(0)).trimmed();
    }
    db.CierraRecordset(rs);
    return ruta;
}

// --- The program's version and the versions' gaps -------------------------------------------

bool VersionProgramaAdmitida(QString& motivo)
{
    motivo.clear();
    ado::Connection& cn = gDB().gCnn;
    QString pedida;
    if (!readMinimumProgramVersion(cn, pedida)) {
        motivo =
            QStringLiteral("No se pudo leer que version de Corvina pide esta base de datos para sincronizar "
                           "listas y anular recepciones; no se sincroniza ni se anula.");
        return false;
    }
    const QString propia = builtProgramVersion();
    if (!pedida.isEmpty() && compareProgramVersions(pedida, propia) > 0) {
        motivo = programTooOldMessage(pedida, propia);
        return false;
    }
    // Older programs are kept off from here on (a database they cannot write keeps its stamp).
    if (pedida.isEmpty() || compareProgramVersions(pedida, propia) < 0)
        raiseMinimumProgramVersion(cn, propia);
    return true;
}

bool VersionesInterrumpidasDespues(int Nro, bool& interrumpidas, QString& error)
{
    interrumpidas = false;
    error.clear();
    ado::Connection& cn = gDB().gCnn;
    if (cn.dialect() != ado::Dialect::SqlServerOnSqlite)
        return true;
    const ado::ErrorMark desde = cn.errors().mark();
    const ado::ErrorList antes = cn.errors();
    // Without the record of gaps (or without stretches) nothing was noted.
    const ado::BatchResult tablas = cn.executeNative(
        QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND lower(name) IN "
                       "(lower('%1'), 'v_av_azeciostramos')")
            .arg(QLatin1String(kVersionGapTable)));
    bool leido = tablas.failedStatements == 0 && tablas.rows && !tablas.rows->rows.empty();
    if (leido && tablas.rows->rows.front().front().toInt64() == 2) {
        // A gap noted after the reception's first stretch: any of its rows may have been written
        // without a version since.
        const ado::BatchResult r = cn.executeNative(
            QStringLiteral(
                "SELECT EXISTS (SELECT 1 FROM main.%1 H WHERE H.Version > (SELECT MIN(Version) FROM "
                "main.V_AV_AzeciosTramos WHERE Transmision = ?))")
                .arg(QLatin1String(kVersionGapTable)),
            {ado::Value(Nro)});
        leido = r.failedStatements == 0 && r.rows && !r.rows->rows.empty();
        interrumpidas = leido && r.rows->rows.front().front().toInt64() != 0;
    }
    if (!leido)
        error = cn.errors().addedSince(desde)
                    ? explainedError(cn.errors().firstSince(desde), QString(), ErrorLayout::OneLine)
                    : QStringLiteral("No se pudo leer el registro de las versiones.");
    cn.errors().restore(antes);
    return leido;
}

bool TomarHuecosDeVersiones(QString& error)
{
    error.clear();
    ado::Connection& cn = gDB().gCnn;
    if (cn.dialect() != ado::Dialect::SqlServerOnSqlite)
        return true;
    const ado::ErrorMark desde = cn.errors().mark();
    const ado::ErrorList antes = cn.errors();
    const QString huecos = QLatin1String(kVersionGapTable);
    const QString columna = QLatin1String(kVersionGapTablesColumn);
    bool leido =
        cn.executeNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionHuecos\" "
                                        "(Version INTEGER NOT NULL, Clase INTEGER NOT NULL, "
                                        "Perdidas INTEGER NOT NULL, FechaHora TEXT, PRIMARY KEY "
                                        "(Clase, Version))"))
                .failedStatements == 0 &&
        cn.executeNative(QStringLiteral("DELETE FROM ") + kTablaHuecosVersiones).failedStatements == 0 &&
        cn.executeNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionRepetidas\" (Version "
                                        "INTEGER PRIMARY KEY, Hasta INTEGER NOT NULL)"))
                .failedStatements == 0 &&
        cn.executeNative(QStringLiteral("DELETE FROM ") + kTablaVersionesRepetidas).failedStatements == 0;
    const ado::BatchResult repetidas = cn.executeNative(
        QStringLiteral(
            "SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND lower(name) = lower('%1')")
            .arg(QLatin1String(kVersionRepeatTable)));
    leido = leido && repetidas.failedStatements == 0 && repetidas.rows && !repetidas.rows->rows.empty();
    if (leido && repetidas.rows->rows.front().front().toInt64() != 0)
        leido = cn.executeNative(
                      QStringLiteral("INSERT INTO %1 (Version, Hasta) SELECT Version, Hasta FROM main.%2 "
                                     "WHERE Version IS NOT NULL AND Hasta IS NOT NULL")
                          .arg(kTablaVersionesRepetidas, QLatin1String(kVersionRepeatTable)))
                    .failedStatements == 0;
    // Whether there is a record of gaps, and whether it names its tables.
    const ado::BatchResult forma = cn.executeNative(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND lower(name) = "
            "lower('%1')), (SELECT COUNT(*) FROM pragma_table_info('%1') WHERE lower(name) = "
            "lower('%2'))")
            .arg(huecos, columna));
    leido = leido && forma.failedStatements == 0 && forma.rows && !forma.rows->rows.empty();
    if (leido && forma.rows->rows.front().at(0).toInt64() != 0) {
        const QString tablas = forma.rows->rows.front().at(1).toInt64() != 0
                                   ? QStringLiteral("',' || upper(H.%1) || ','").arg(columna)
                                   : QStringLiteral("NULL");
        const QString perdidas =
            QStringLiteral("instr(%1, ',%2,') > 0").arg(tablas, QLatin1String(kVersionTable));
        leido = cn.executeNative(
                      QStringLiteral("INSERT OR REPLACE INTO %1 (Version, Clase, Perdidas, FechaHora) SELECT "
                                     "H.Version, K.Clase, IFNULL(%2, 0), H.FechaHora FROM main.%3 H, (SELECT "
                                     "%4 AS Clase, 'V_MA_ARTICULOS' AS Tabla UNION ALL SELECT %5, "
                                     "'V_MA_PRECIOS' UNION ALL SELECT %6, 'V_MA_PRECIOS_BORRADOR') K WHERE "
                                     "%7 IS NULL OR %2 OR instr(%7, ',' || K.Tabla || ',') > 0")
                          .arg(kTablaHuecosVersiones, perdidas, huecos)
                          .arg(static_cast<int>(KindOfVersionedRow::Articulo))
                          .arg(static_cast<int>(KindOfVersionedRow::Precio))
                          .arg(static_cast<int>(KindOfVersionedRow::Borrador))
                          .arg(tablas))
                    .failedStatements == 0;
    }
    if (!leido)
        error = cn.errors().addedSince(desde)
                    ? explainedError(cn.errors().firstSince(desde), QString(), ErrorLayout::OneLine)
                    : QStringLiteral("No se pudo leer el registro de las versiones.");
    cn.errors().restore(antes);
    return leido;
}

QString VersionRepetidaEntre(const QString& version, const QString& antes, const QString& despues)
{
    const auto primera = [](const QString& transmision) {
        return QStringLiteral("(SELECT MIN(TR.Version) FROM V_AV_AzeciosTramos TR WHERE TR.Transmision = ") +
               transmision + QLatin1Char(')');
    };
    return QStringLiteral("EXISTS (SELECT 1 FROM ") + kTablaVersionesRepetidas +
           QStringLiteral(" RP WHERE RP.Hasta >= ") + version + QStringLiteral(" AND RP.Version > ") +
           primera(antes) + QStringLiteral(" AND RP.Version <= IFNULL(") + primera(despues) +
           QStringLiteral(", RP.Version))");
}

QString HuecoDespuesDe(const QString& transmision, const QString& clase)
{
    return QStringLiteral("H.Clase = ") + clase +
           QStringLiteral(
               " AND H.Version > (SELECT MIN(T.Version) FROM V_AV_AzeciosTramos T WHERE T.Transmision = ") +
           transmision + QLatin1Char(')');
}

} // namespace corvina::pricing
