#include "startup/VerificaConexion.h"

#include "common/Auditoria.h"
#include "common/AvisoError.h"
#include "common/CfgMasUsadas.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraIni.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Environment.h"
#include "platform/system/ProcessControl.h"
#include "startup/ConfiguracionLocal.h"
#include "startup/ControlAcceso.h"
#include "startup/Estadisticas.h"
#include "startup/ParametrosInicio.h"
#include "startup/ServiciosInicio.h"
#include "startup/UsuarioValido.h"
#include "unattended/LogSincronizacion.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString kCRLF = QStringLiteral("\r\n");

// The password the launcher handed over in the environment; removed from our own environment,
// and wiped from the copy /proc shows, so that programs we start can read it from neither.
std::optional<QString> tomarClaveDelEntorno()
{
    return Environment::takeSecret(kVariableClaveSistema);
}

// One text and one icon for every refused sign-in, before the retry form and inside it.
void avisarRechazo()
{
    dialogs().message(QStringLiteral("El usuario o clave en la base de datos es incorrecto!") + kCRLF +
                          QStringLiteral("Intentelo nuevamente"),
                      MsgStyle::Critical, QStringLiteral("Atencion!"));
}

[[noreturn]] void terminar(bool desatendido, int codigo, const QString& motivo)
{
    serviciosInicio().cartelCerrar();
    if (desatendido && !motivo.isEmpty())
        EscribirLogSync(motivo);
    ProcessControl::terminate(codigo);
}

// The operator gave up a wait for another program's lock: the start is given up with it, since
// what comes after (the access log, the main window's load) would only meet the same lock.
// `avisar`: no message has said so yet.
[[noreturn]] void dejarPorEsperaAbandonada(bool avisar)
{
    if (avisar)
        dialogs().message(
            QStringLiteral("Se dejo de esperar a la base de datos, bloqueada por otro programa. "
                           "El programa se cierra."),
            MsgStyle::OKOnly | MsgStyle::Exclamation, QStringLiteral("Aviso al Operador!"));
    terminar(false, CodigoSalida::Cancelado, QString());
}

struct Inicio {
    bool desatendido = false;
    // The operator has seen the login form (at the connection step or in the retry loop).
    bool formularioVisto = false;
    float comienzo = 0;
    ParametrosInicio parametros;

    void conectar(QString& connString, long cursor)
    {
        DB_Dll& db = gDB();
        RegistrarPerf(QStringLiteral("VerificaConexion parametros"), comienzo,
                      QStringLiteral("Server=") + parametros.servidor + QStringLiteral(" Db=") +
                          parametros.baseDatos + QStringLiteral(" Usuario=") + parametros.usuario +
                          QStringLiteral(" UsuarioLogeado=") + gUsuarioSistema);
        db.gDBName = parametros.baseDatos;
        const CredencialesBase credenciales = LeerCredencialesBase(parametros.baseDatos);
        db.gUsuario = credenciales.usuario;
        db.gUserPassWord = credenciales.clave;
        // A database typed in the login form gets its login by the same rule.
        db.CredencialesPorNombreBase = CredencialesPorNombreBase();

        float paso = SegundosDesdeMedianoche();
        db.gServidor = ObtieneIP(parametros.servidor);
        RegistrarPerf(QStringLiteral("VerificaConexion ObtieneIP"), paso,
                      QStringLiteral("Servidor=") + parametros.servidor + QStringLiteral(" IP=") +
                          db.gServidor);

        paso = SegundosDesdeMedianoche();
        const bool pedir = parametros.servidor.trimmed().isEmpty() || gUsuarioSistema.trimmed().isEmpty();
        if (pedir && desatendido) {
            terminar(true, CodigoSalida::SinConexion,
                     QStringLiteral("Inicio desatendido sin datos de conexion: faltan ") +
                         (parametros.servidor.trimmed().isEmpty() ? QStringLiteral("el servidor")
                                                                  : QStringLiteral("el usuario")) +
                         QStringLiteral(" en los parametros y en el archivo hx417pl.INI."));
        }
        formularioVisto = formularioVisto || pedir;
        // Unattended, nobody can answer the opening's question to try again: the opening shows
        // nothing, and the log says why it failed.
        const ado::ErrorMark desde = db.gCnn.errors().mark();
        db.OpenServerADODB(pedir, cursor, connString, true, !desatendido);
        RegistrarPerf(QStringLiteral("VerificaConexion OpenServerADODB"), paso,
                      QStringLiteral("OpenFlag=") +
                          (db.gOpenFlag ? QStringLiteral("True") : QStringLiteral("False")));
        if (!db.gOpenFlag) {
            const QString causa =
                db.gCnn.errors().addedSince(desde)
                    ? explainedError(db.gCnn.errors().firstSince(desde), QString(), ErrorLayout::OneLine)
                    : QString();
            const QString base = parametros.baseDatos.trimmed();
            terminar(desatendido, pedir ? CodigoSalida::Cancelado : CodigoSalida::SinConexion,
                     QStringLiteral("Inicio desatendido: no se pudo conectar con la base de datos") +
                         (base.isEmpty() ? QString() : QStringLiteral(" \"") + base + QLatin1Char('"')) +
                         QStringLiteral(" en el servidor \"") + parametros.servidor.trimmed() +
                         QLatin1Char('"') +
                         (causa.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + causa));
        }
        paso = SegundosDesdeMedianoche();
        VerificaConexionBX();
        RegistrarPerf(QStringLiteral("VerificaConexion VerificaConexionBX"), paso);
        db.gCnn.setCommandTimeout(gTimeOut);
        // A lock another program holds past the time-out keeps the start waiting once, not once
        // per statement: each later statement that meets the lock then fails at once. Nobody waits
        // for an unattended run, which keeps the bound to its end (the run stops); the window's
        // start lifts it once the window is loaded (CargarVentanaPrincipal), and from then on each
        // wait has its own banner. Short waits that end with the lock taken, as two runs side by
        // side give each other at every stretch, spend nothing of that bound.
        ado::setLockWaitAllowance(std::chrono::seconds(std::max<int>(1, gTimeOut)));
        // Reads do not wait behind the family's writers (read uncommitted). A server that refuses
        // the level keeps its own: start-up goes on, with the refusal in the timing log.
        const ado::ErrorList antes = db.gCnn.errors();
        if (!db.gCnn.setIsolationLevel(256)) {
            RegistrarPerf(QStringLiteral("VerificaConexion IsolationLevel"), SegundosDesdeMedianoche(),
                          db.gCnn.errors().descriptions());
            db.gCnn.errors().restore(antes);
        }
    }

    void prepararConfiguracion()
    {
        DB_Dll& db = gDB();
        if (db.gDBName.isEmpty())
            return;
        // The lookup engine gets the main connection and its query masks (the file is created
        // with its default records when missing).
        PrepararConsultas(db.gConnString);
        const float paso = SegundosDesdeMedianoche();
        CfgMasUsadas(AppInfo::dataFolder() + QStringLiteral("/"));
        RegistrarPerf(QStringLiteral("VerificaConexion CfgMasUsadas"), paso);
    }

    // True when the user was accepted after the login form changed the server or the database:
    // the connection step runs again with the typed values.
    bool reintentarUsuario()
    {
        DB_Dll& db = gDB();
        RegistrarPerf(QStringLiteral("VerificaConexion UsuarioValido fallo"), SegundosDesdeMedianoche(),
                      QStringLiteral("Usuario=") + gUsuarioSistema);
        if (desatendido) {
            terminar(true, CodigoSalida::UsuarioRechazado,
                     QStringLiteral("Inicio desatendido: el usuario o la clave de \"") + gUsuarioSistema +
                         QStringLiteral("\" no son validos."));
        }
        // With no password given and the form not yet seen, nothing was refused: the form is the
        // first thing the operator sees.
        if (formularioVisto || !gPasswordSistema.isEmpty())
            avisarRechazo();
        formularioVisto = true;
        LoginPrompt* prompt = loginPrompt();
        for (int intento = 1; intento <= 3; ++intento) {
            if (!prompt)
                terminar(false, CodigoSalida::UsuarioRechazado, QString());
            DatosAcceso inicial;
            inicial.baseDatos = db.gDBName;
            inicial.servidor = db.gServidor;
            inicial.usuarioSistema = gUsuarioSistema;
            inicial.passwordSistema = gPasswordSistema;
            const std::optional<DatosAcceso> datos = prompt->pedirDatos(db, inicial);
            if (!datos)
                terminar(false, CodigoSalida::Cancelado, QString());
            gUsuarioSistema = datos->usuarioSistema;
            gPasswordSistema = datos->passwordSistema;
            if (UsuarioValido(gUsuarioSistema, gPasswordSistema)) {
                if (datos->baseDatos.compare(db.gDBName, CI) == 0 &&
                    datos->servidor.compare(db.gServidor, CI) == 0)
                    return false;
                parametros.baseDatos = datos->baseDatos;
                parametros.servidor = datos->servidor;
                return true;
            }
            avisarRechazo();
            QString complemento = QStringLiteral("0");
            RegistrarAccionComprobante(QString(), QString(), complemento, true, false, false,
                                       QStringLiteral("Intento de inicio de sesion fallido"), QString(),
                                       false);
        }
        dialogs().message(QStringLiteral("Demasiados intentos para iniciar sesion!") + kCRLF +
                              QStringLiteral("Comuniquese con el administrador de sistemas"),
                          MsgStyle::Critical, QStringLiteral("Atencion!"));
        terminar(false, CodigoSalida::UsuarioRechazado, QString());
    }
};

} // namespace

bool EsInicioDesatendido(const QString& parametros)
{
    return !LeerParametrosInicio(parametros).parametroAdicional.trimmed().isEmpty();
}

void VerificaConexion(bool UltimoValor, const QString& parametrosArgumento, QString& connString, long& cursor)
{
    Inicio inicio;
    inicio.comienzo = SegundosDesdeMedianoche();
    RegistrarPerf(QStringLiteral("VerificaConexion inicio"), inicio.comienzo,
                  QStringLiteral("UltimoValor=") +
                      (UltimoValor ? QStringLiteral("True") : QStringLiteral("False")));
    QString parametros = parametrosArgumento.isEmpty() ? AppInfo::commandLine() : parametrosArgumento;
    inicio.desatendido = EsInicioDesatendido(parametros);
    const std::uint64_t abandonadasAntes = ado::lockWaitsGivenUp();
    try {
        serviciosInicio().cartelAbrir(QStringLiteral("Conectando Base de Datos"),
                                      {QStringLiteral("Iniciando Aplicacion"),
                                       QFileInfo(AppInfo::exeName()).completeBaseName(),
                                       QStringLiteral("Espere por favor")});
        ConfigurarLogErrores();
        gColorLetra = 0;
        gColorFondo = 16777215;

        gSeccionIni = NombrePC().toUpper() + QStringLiteral("|") + UsuarioWindows().toUpper();
        if (gSeccionIni.trimmed().size() > 50)
            gSeccionIni = gSeccionIni.left(50);

        DB_Dll& db = gDB();
        if (!db.gOpenFlag) {
            inicio.parametros = LeerParametrosInicio(parametros);
            // Connection data, user and password missing from the string come from the shared
            // INI file when the caller allows it, and always for an unattended start.
            if (UltimoValor || inicio.desatendido) {
                const bool faltan = inicio.parametros.servidor.trimmed().isEmpty() ||
                                    inicio.parametros.usuarioSistema.trimmed().isEmpty();
                if (faltan) {
                    const ParametrosInicio ini = ParametrosDesdeIni();
                    ParametrosInicio& p = inicio.parametros;
                    if (p.servidor.trimmed().isEmpty())
                        p.servidor = ini.servidor;
                    if (p.baseDatos.trimmed().isEmpty())
                        p.baseDatos = ini.baseDatos;
                    if (p.usuarioSistema.trimmed().isEmpty()) {
                        p.usuario = ini.usuario;
                        p.usuarioSistema = ini.usuarioSistema;
                        if (!p.password && ini.password)
                            p.password = ini.password;
                    }
                }
            }
            gParametroAdicional = inicio.parametros.parametroAdicional;
            gUsuarioSistema = inicio.parametros.usuarioSistema;
            const std::optional<QString> delEntorno = tomarClaveDelEntorno();
            if (inicio.parametros.password && !inicio.parametros.password->isEmpty())
                gPasswordSistema = *inicio.parametros.password;
            else if (delEntorno)
                gPasswordSistema = *delEntorno;
            gCaja = inicio.parametros.caja;
        }

        // An already open connection skips the connection step, never the user check.
        bool conectar = !db.gOpenFlag;
        for (;;) {
            if (conectar)
                inicio.conectar(connString, cursor);
            inicio.prepararConfiguracion();
            const float paso = SegundosDesdeMedianoche();
            if (UsuarioValido(gUsuarioSistema, gPasswordSistema) || !inicio.reintentarUsuario()) {
                RegistrarPerf(QStringLiteral("VerificaConexion UsuarioValido ok"), paso,
                              QStringLiteral("Usuario=") + gUsuarioSistema);
                break;
            }
            // The login form changed server or database: connect there.
            db.gCnn.close();
            db.gOpenFlag = false;
            conectar = true;
        }

        if (ado::lockWaitsGivenUp() != abandonadasAntes)
            dejarPorEsperaAbandonada(true);
        const float paso = SegundosDesdeMedianoche();
        RegistraIngresoTarea(QString());
        RegistrarPerf(QStringLiteral("VerificaConexion RegistraIngresoTarea"), paso);
        // The access log's row said that its wait was given up, and that the program closes.
        if (ado::lockWaitsGivenUp() != abandonadasAntes)
            dejarPorEsperaAbandonada(false);
        serviciosInicio().cartelCerrar();
        RegistrarPerf(QStringLiteral("VerificaConexion fin"), inicio.comienzo);
    } catch (const TerminateRequested&) {
        throw;
    } catch (const std::exception& e) {
        // A statement whose wait the operator gave up fails as any other.
        if (ado::lockWaitsGivenUp() != abandonadasAntes)
            dejarPorEsperaAbandonada(true);
        terminar(inicio.desatendido, CodigoSalida::ErrorInicio,
                 QStringLiteral("Error durante el inicio: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace corvina
