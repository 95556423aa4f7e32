/*
 * Runs the maintenance command named by the first argument and turns its outcome into an exit
 * code; any other first argument gives std::nullopt, which lets the caller go on with the normal
 * start. Results go to `salida`, failures and warnings to `errores`, so a script can capture the
 * result alone. Passwords are read from standard input before any other work is done with them,
 * and a new one is stored after the shared gDB() connection has opened.
 */
#include "app/Mantenimiento.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "platform/system/AppInfo.h"
#include "startup/ConfiguracionLocal.h"
#include "startup/ParametrosInicio.h"
#include "startup/UsuarioValido.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

namespace corvina {

namespace {

// One line of standard input, without its line end.
QString leerLineaEntrada()
{
    // At end of input getline leaves `linea` empty, so the callers see an empty text and no error.
    std::string linea;
    std::getline(std::cin, linea);
    QString texto = QString::fromStdString(linea);
    // Input with Windows line ends still carries a '\r' here, which would otherwise become part of
    // the password. Blanks are kept, since they may belong to it.
    if (texto.endsWith(QLatin1Char('\r')))
        texto.chop(1);
    return texto;
}

int crearDemo(QTextStream& salida, QTextStream& errores)
{
    const QString carpeta = AppInfo::dataFolder() + QStringLiteral("/demo");
    QDir().mkpath(carpeta);
    const QString base = carpeta + QStringLiteral("/corvina-demo.db");
    QString error;
    // An existing database is left as it is: createFamilyDatabase runs when the file is missing.
    if (!QFileInfo::exists(base) && !createFamilyDatabase(base, true, &error)) {
        errores << "No se pudo crear la base de demostracion: " << error << "\n";
        return 1;
    }
    if (!installDemoFiles(carpeta, &error) && !error.isEmpty())
        errores << "Aviso: " << error << "\n";
    // A fresh data folder would otherwise greet the demo's first start with the warning that
    // the pre-process environment is incomplete.
    QDir().mkpath(AppInfo::dataFolder() + QStringLiteral("/scripts_preproceso"));
    salida << base << "\n";
    return 0;
}

// Exit codes: 2 for missing arguments or an empty password, 3 when the database does not open, 4
// when the user is unknown or saving throws.
int asignarClave(const QStringList& argumentos, QTextStream& salida, QTextStream& errores)
{
    if (argumentos.size() < 2) {
        errores
            << "Uso: corvina --asignar-clave USUARIO \"@Server=...; @DbName=...;\" (la clave se lee de la "
               "entrada estandar)\n";
        return 2;
    }
    const QString usuario = argumentos.at(0).trimmed();
    // The parameter string may arrive split at its blanks, so everything after the user is joined
    // again before it is parsed.
    const ParametrosInicio p = LeerParametrosInicio(argumentos.mid(1).join(QLatin1Char(' ')));
    const QString clave = leerLineaEntrada();
    if (clave.isEmpty()) {
        errores << "La clave no puede estar vacia.\n";
        return 2;
    }
    DB_Dll& db = gDB();
    db.SinMensajes = true;
    db.gServidor = ObtieneIP(p.servidor);
    db.gDBName = p.baseDatos;
    const CredencialesBase credenciales = LeerCredencialesBase(p.baseDatos);
    db.gUsuario = credenciales.usuario;
    db.gUserPassWord = credenciales.clave;
    db.OpenServerADODB(false, 3, QString(), false, false);
    if (!db.gOpenFlag) {
        errores << "No se pudo abrir la base de datos " << p.baseDatos << " en " << p.servidor << ".\n";
        return 3;
    }
    try {
        if (AsignarClaveUsuario(usuario, clave) == 0) {
            errores << "No existe el usuario " << usuario << ".\n";
            return 4;
        }
    } catch (const std::exception& e) {
        errores << "No se pudo guardar la clave: " << e.what() << "\n";
        return 4;
    }
    salida << "Clave de " << usuario << " guardada.\n";
    return 0;
}

int cifrarClave(QTextStream& salida, QTextStream& errores)
{
    const QString clave = leerLineaEntrada();
    const QString cifrada = EncriptarClave(clave);
    // An empty result counts as a failure just when there was something to encrypt.
    if (!clave.isEmpty() && cifrada.isEmpty()) {
        errores << "No se pudo cifrar la clave.\n";
        return 1;
    }
    salida << cifrada << "\n";
    return 0;
}

} // namespace

std::optional<int> EjecutarMantenimiento(const QStringList& argumentos, QTextStream& salida,
                                         QTextStream& errores)
{
    // value(0) gives an empty text for an empty list, where at(0) would need an element.
    if (argumentos.value(0) == QLatin1String("--cifrar-clave"))
        return cifrarClave(salida, errores);
    if (argumentos.value(0) == QLatin1String("--crear-demo"))
        return crearDemo(salida, errores);
    if (argumentos.value(0) == QLatin1String("--asignar-clave"))
        return asignarClave(argumentos.mid(1), salida, errores);
    return std::nullopt;
}

} // namespace corvina
