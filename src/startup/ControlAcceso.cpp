#include "startup/ControlAcceso.h"

#include "common/ArmadoSQL.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/ConsultaStock.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <chrono>
#include <optional>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
constexpr long kErrorBloqueo = 1205; // the database held locked by another connection

// Family programs whose tasks are registered under another (base) name.
struct Variante {
    const char* nombre;
    const char* base;
};
constexpr Variante kVariantes[] = {
    {"hx417pl2", "hx417pl"},
    {"hx417plPOS", "hx417pl"},
    {"hx417plMostrador", "hx417pl"},
};
// Programs that skip the rights lookup (the task stays empty).
const char* const kSinConsultaDerechos[] = {"Corvina", "Tarvexo", "Durvel"};
// The program that records nothing here (its own access log is kept elsewhere).
const char* const kSinRegistro = "hx417pl";
// The family's fixed supervisor login.
const char* const kLoginSupervisor = "ZOZEVERIDI REDOROR ED";

QString nombreEjecutable()
{
    return QFileInfo(AppInfo::exeName()).completeBaseName();
}

QString ahoraTexto()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm"));
}

QString buscarTarea(const QString& programa)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    db.AbrirRecordset(SentenciaDerechosTarea(gUsuarioSistema, programa), rs);
    QString tarea;
    if (rs.isOpen() && !rs.eof()) {
        tarea = TextoCampo(rs, QStringLiteral("Nombre"));
    } else if (db.gUsuario.compare(db.gDBName, CI) == 0 ||
               db.gUsuario.compare(QLatin1String(kLoginSupervisor), CI) == 0) {
        tarea = nombreEjecutable();
    }
    db.CierraRecordset(rs);
    return tarea;
}

} // namespace

QString SentenciaDerechosTarea(const QString& usuario, const QString& programa)
{
    return QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre ") +
           QStringLiteral(
               " FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave ") +
           QStringLiteral(" WHERE (TA_TAREAS.USUARIO = ") +
           SQLValue(ado::Value(usuario), QStringLiteral("'")) +
           QStringLiteral(") AND (TA_MENU.Proceso LIKE ") +
           SQLValue(ado::Value(QStringLiteral("%") + TextoLiteralLike(programa) + QStringLiteral("%")),
                    QStringLiteral("'")) +
           QStringLiteral(")");
}

void RegistraIngresoTarea(const QString& argumento)
{
    try {
        DB_Dll& db = gDB();
        QString programa = argumento.isEmpty() ? nombreEjecutable() : argumento;
        if (gUsuarioSistema.isEmpty())
            gUsuarioSistema = db.gUsuario;

        QString tarea;
        bool consultar = true;
        for (const Variante& v : kVariantes) {
            if (programa.compare(QLatin1String(v.nombre), CI) == 0)
                programa = QLatin1String(v.base);
        }
        for (const char* nombre : kSinConsultaDerechos) {
            if (programa.compare(QLatin1String(nombre), CI) == 0)
                consultar = false;
        }
        if (consultar) {
            try {
                tarea = buscarTarea(programa);
            } catch (const std::exception&) {
                tarea.clear();
            }
        }
        if (nombreEjecutable().compare(QLatin1String(kSinRegistro), CI) == 0)
            return;

        const auto agregar = [](const char* campo, QString valor, bool primero) {
            AgregarCampoSQL(QLatin1String(campo), valor, QStringLiteral("'"), primero);
        };
        agregar("Maquina", NombrePC().trimmed().toUpper(), true);
        agregar("Usuario", gUsuarioSistema.trimmed().toUpper(), false);
        agregar("Formulario", programa.trimmed().toUpper(), false);
        agregar("Tarea", tarea.trimmed().toUpper(), false);
        agregar("Ingreso", ahoraTexto(), false);
        agregar("NombreUsuario", gUsuarioSistema, false);
        QStringList lote;
        QString condicion;
        ArmarSentencia(gCamposSQL, lote, QStringLiteral("Control_Acceso"), false, condicion);
        bool hayError = false;
        long nroError = 0;
        QString script, textoError;
        // Another program holding the database locked: the row waits for it as long as any
        // statement of the session does (the command time-out), and a row given up is said.
        const QDeadlineTimer plazo(std::int64_t(std::max(1, db.gCnn.commandTimeout())) * 1000);
        QElapsedTimer esperado;
        esperado.start();
        const std::uint64_t abandonadasAntes = ado::lockWaitsGivenUp();
        // An earlier step of the start waited for the lock until the time-out: this row does not
        // wait again (its statement fails at once), and says so without a time of its own.
        const std::optional<std::chrono::milliseconds> bloqueoPrevio = ado::lockWaitAllowanceLeft();
        const bool yaEsperado = bloqueoPrevio && bloqueoPrevio->count() == 0;
        for (;;) {
            GActualizarDatoScript(lote, hayError, nroError, false, false, script, textoError, false);
            // An unattended run waits once in all: when that wait is spent, so is this one.
            const std::optional<std::chrono::milliseconds> resto = ado::lockWaitAllowanceLeft();
            if (!hayError || nroError != kErrorBloqueo || plazo.hasExpired() ||
                (resto && resto->count() == 0) || ado::lockWaitsGivenUp() != abandonadasAntes)
                break;
            QThread::msleep(200);
        }
        if (hayError) {
            // What the operator reads is the time it really waited, in words: the database's own
            // text of a lock says nothing more, and not in Spanish. A wait the operator gave up
            // ends the start (VerificaConexion), which the message says.
            const qint64 segundos = std::max<qint64>(1, (esperado.elapsed() + 500) / 1000);
            const QString tiempo =
                segundos == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(segundos);
            QString causa;
            if (ado::lockWaitsGivenUp() != abandonadasAntes)
                causa =
                    QStringLiteral(": se dejo de esperar a la base de datos, bloqueada por otro programa, "
                                   "despues de ") +
                    tiempo + QStringLiteral(". El programa se cierra.");
            else if (nroError == kErrorBloqueo && yaEsperado)
                causa = QStringLiteral(": la base de datos sigue bloqueada por otro programa.");
            else if (nroError == kErrorBloqueo)
                causa = QStringLiteral(": la base de datos siguio bloqueada por otro programa durante ") +
                        tiempo + QLatin1Char('.');
            else
                causa = QStringLiteral(". ") + textoError.trimmed();
            // Only a wait the operator gave up ends the start; the program goes on without the row.
            if (ado::lockWaitsGivenUp() == abandonadasAntes)
                causa += QStringLiteral(" El programa sigue sin registrar este ingreso.");
            const QString texto =
                QStringLiteral("No se pudo registrar el ingreso en el registro de accesos (Control_Acceso)") +
                causa;
            EscribirLogErrores(QStringLiteral("RegistraIngresoTarea"), texto, 0);
            dialogs().message(texto, MsgStyle::OKOnly | MsgStyle::Exclamation,
                              QStringLiteral("Aviso al Operador!"));
            return;
        }
        // The identity of our own insert, never the highest ID (another run may have written
        // one meanwhile).
        if (const auto id = db.gCnn.lastInsertId())
            gIdControlAcceso = static_cast<std::int32_t>(*id);
    } catch (const std::exception&) {
        // The access log never stops a sign-in.
    }
}

void RegistrarEgreso()
{
    if (gIdControlAcceso == 0)
        return;
    try {
        DB_Dll& db = gDB();
        const ado::ErrorMark antes = db.gCnn.errors().mark();
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE CONTROL_ACCESO ") + QStringLiteral(" SET EGRESO = '") +
                              ahoraTexto() + QStringLiteral("'") +
                              QStringLiteral(" WHERE EGRESO IS NULL AND ") + QStringLiteral(" ID = ") +
                              QString::number(gIdControlAcceso));
        // Nobody sees an unattended run end: a sign-in left without its exit time is said in the
        // day's log.
        if (db.gCnn.errors().addedSince(antes) && dialogs().unattended())
            dialogs().message(
                QStringLiteral(
                    "No se pudo registrar la salida en el registro de accesos (Control_Acceso): ") +
                    explainedError(db.gCnn.errors().firstSince(antes), QString(), ErrorLayout::OneLine),
                MsgStyle::OKOnly | MsgStyle::Exclamation, QStringLiteral("Aviso al Operador!"));
    } catch (const std::exception& e) {
        dialogs().message(explainedException(e), MsgStyle::OKOnly, QCoreApplication::applicationName());
    }
}

void FinalizarSesion()
{
    RegistrarEgreso();
    DB_Dll& db = gDB();
    if (db.gCnn.isOpen())
        db.gCnn.close();
    db.gOpenFlag = false;
}

} // namespace corvina
