/*
 * Fills the connection fields from a registered database, registers a new connection once a trial
 * opening has succeeded, and writes a desktop shortcut that carries the connection data. The
 * caller's CamposAcceso is changed in place, while the port is also kept in m_puerto, which
 * AsignarDatosBase and Registrar both set. NumberedError exceptions raised by reading or writing
 * the registered databases are caught here and shown to the operator.
 */
#include "startup/ModeloAcceso.h"

#include "data/DB_Dll.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Money.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/ProcessRunner.h"
#include "startup/ConfiguracionLocal.h"
#include "startup/RegistroBases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvina {

namespace {

// Port 0 stands for "none" and is shown as an empty field.
QString textoPuerto(int puerto)
{
    return puerto == 0 ? QString() : QString::number(puerto);
}

// A value of the Exec line of a desktop entry: quoted, with the characters the format reserves
// escaped.
QString citarExec(const QString& valor)
{
    QString v;
    for (const QChar c : valor) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            v += QLatin1Char('\\');
        v += c;
    }
    // A percent sign starts a field code in an Exec line, so a literal one is doubled: the value
    // 5% "x" is written as "5%% \"x\"".
    v.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace

// The fields stay as they were when the key is unknown or the reading fails; only the second case
// shows a message.
void ModeloAcceso::AsignarDatosBase(const QString& clave, CamposAcceso& campos)
{
    std::optional<EntradaBase> entrada;
    try {
        entrada = DatosBase(clave.trimmed());
    } catch (const NumberedError& e) {
        MostrarError(e, 18, QStringLiteral("DatosBase"));
        return;
    }
    if (!entrada)
        return;
    QString servidor = entrada->servidor;
    const qsizetype dosPuntos = servidor.indexOf(QLatin1Char(':'));
    // An SQLite server is left whole, since a colon in it need not introduce a port. For others
    // "srv1:1444" is split into port 1444 and server "SRV1".
    if (dosPuntos >= 0 && !EsServidorSqlite(servidor)) {
        m_puerto = static_cast<int>(Val(servidor.mid(dosPuntos + 1)));
        servidor = servidor.left(dosPuntos).trimmed().toUpper();
    }
    campos.servidor = servidor;
    // The login is cleared, so that one typed for another database does not remain beside the new
    // server and name.
    campos.usuario.clear();
    campos.password.clear();
    campos.baseDatos = entrada->baseDatos;
    campos.puerto = textoPuerto(m_puerto);
}

// Tries the login on a connection object of its own, so the program's main connection is not
// touched, and with SinMensajes set because a refusal is an expected outcome here.
bool ModeloAcceso::ExisteBaseDeDatos(const QString& servidor, const QString& baseDatos,
                                     const QString& usuario, const QString& password)
{
    DB_Dll prueba;
    prueba.SinMensajes = true;
    prueba.gServidor = servidor;
    prueba.gDBName = baseDatos;
    prueba.gUsuario = usuario;
    prueba.gUserPassWord = password;
    prueba.OpenServerADODB(false, 3, QString(), false, false);
    // The flag is copied before closing, so the result tells how the opening went and not the
    // state afterwards.
    const bool abierta = prueba.gOpenFlag;
    if (prueba.gCnn.isOpen())
        prueba.gCnn.close();
    return abierta;
}

// Works in a fixed order: refuse a key already registered, tidy the fields, prove that the
// database opens, and only then write the line. Each false return comes after a message and before
// anything has been registered.
bool ModeloAcceso::Registrar(CamposAcceso& campos)
{
    const QString clave = ClaveRegistroBase(campos.baseDatos, campos.servidor);
    try {
        if (DatosBase(clave)) {
            dialogs().message(QStringLiteral("La conexion que intenta registrar ya existe "),
                              MsgStyle::Information, QStringLiteral("Atencion"));
            return false;
        }
    } catch (const NumberedError& e) {
        MostrarError(e, 18, QStringLiteral("DatosBase"));
        return false;
    }
    const int puerto = static_cast<int>(TextoAMoneda(campos.puerto).toDouble());
    // 1433 is the default port of SQL Server and is used when the field amounts to 0.
    m_puerto = puerto == 0 ? 1433 : puerto;
    campos.servidor = campos.servidor.trimmed();
    campos.usuario = campos.usuario.trimmed();
    campos.password = campos.password.trimmed();
    campos.baseDatos = campos.baseDatos.trimmed();

    // First with the configured login of the database, then with the typed one.
    const CredencialesBase credenciales = LeerCredencialesBase(campos.baseDatos);
    bool conectada =
        ExisteBaseDeDatos(campos.servidor, campos.baseDatos, credenciales.usuario, credenciales.clave);
    // The typed login is a second chance, tried only if the configured one failed and a user name
    // was entered.
    if (!conectada && !campos.usuario.isEmpty())
        conectada = ExisteBaseDeDatos(campos.servidor, campos.baseDatos, campos.usuario, campos.password);
    if (!conectada) {
        dialogs().message(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + campos.servidor +
                              QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                          MsgStyle::Information, QStringLiteral("AVISO AL OPERADOR"));
        return false;
    }
    try {
        // Only the key, the database name and the server are passed on; neither of the logins
        // tried above is stored with the connection.
        AgregarLineaBases(clave, campos.baseDatos, campos.baseDatos, campos.baseDatos, campos.servidor);
    } catch (const NumberedError& e) {
        dialogs().message(explainedError(e.info(), QStringLiteral("No se pudo registrar la conexion")),
                          MsgStyle::OKOnly, QCoreApplication::applicationName());
        return false;
    }
    // An optional helper program, told of the new connection when it is present and executable.
    // Its start does not affect the result: the connection is already registered.
    const QString durvel = QDir(AppInfo::programFolder()).filePath(QStringLiteral("Durvel"));
    if (QFileInfo(durvel).isExecutable()) {
        startDetached(durvel,
                      {QStringLiteral("Server=") + campos.servidor + QStringLiteral(";DB=") +
                       campos.baseDatos + QStringLiteral(";")},
                      AppInfo::programFolder());
    }
    return true;
}

// Start-up parameter string for the shortcut. The @Password item stays empty, so the typed
// password does not reach the shortcut file, which is plain text.
QString ModeloAcceso::ParametrosAccesoDirecto(const CamposAcceso& campos)
{
    return QStringLiteral(" ; @server=") + campos.servidor + QStringLiteral("; @dbname=") + campos.baseDatos +
           QStringLiteral("; @usuario=") + campos.usuario +
           QStringLiteral("; @Password=; @ParametroAdicional=; kora@ ; @UsuarioLogeado = ; @Caja=;");
}

// An empty `carpetaEscritorio` means the user's own desktop folder; another value puts the file
// elsewhere.
void ModeloAcceso::CrearAccesoDirecto(const CamposAcceso& campos, const QString& carpetaEscritorio)
{
    const QString carpeta = carpetaEscritorio.isEmpty()
                                ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                                : carpetaEscritorio;
    QString nombre = QCoreApplication::applicationName().trimmed();
    if (nombre.isEmpty())
        nombre = QFileInfo(AppInfo::exeName()).completeBaseName();
    const QString archivo = carpeta + QLatin1Char('/') + nombre + QStringLiteral(".desktop");
    // An existing shortcut is never overwritten. NewOnly in the open call below keeps to the same
    // rule if the file appears after this test.
    if (QFileInfo::exists(archivo)) {
        dialogs().message(QStringLiteral("El acceso directo ya existe."), MsgStyle::Information,
                          QStringLiteral("Acceso Directo"));
        return;
    }
    const QString programa = QDir(AppInfo::programFolder()).filePath(AppInfo::exeName());
    // Program path and parameter string are quoted separately, so each reaches the program as one
    // argument in spite of the blanks and semicolons inside.
    const QString texto = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + nombre +
                          QStringLiteral("\nExec=") + citarExec(programa) + QLatin1Char(' ') +
                          citarExec(ParametrosAccesoDirecto(campos)) + QStringLiteral("\nIcon=") + programa +
                          QStringLiteral("\nTerminal=false\n");
    QDir().mkpath(carpeta);
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(texto.toUtf8()) < 0) {
        dialogs().message(QStringLiteral("Se ha producido un error: ") + f.errorString(), MsgStyle::Critical,
                          QStringLiteral("Error"));
    } else {
        f.close();
        // Many Linux desktops start an entry from the desktop folder only if the file is
        // executable, so the owner gets that right in addition to the existing ones.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    dialogs().message(QStringLiteral("Acceso directo creado correctamente en el escritorio."),
                      MsgStyle::Information, QStringLiteral("Acceso Directo"));
}

} // namespace corvina
