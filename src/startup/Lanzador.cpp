/*
 * Decides what a menu target stands for and starts it. ArmarLanzamiento only describes the start,
 * testing for a browser command, then an address of the local service, then a program; MenuExes
 * carries the description out and reports through `resultado`. The lookup dialog's maintenance
 * calls take the same path through a callback installed at start-up. Server, database, user and
 * password are read from the global session at each call, so the sign-in must be in place by then.
 */
#include "startup/Lanzador.h"

#include "common/Programas.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/ConsultaLista.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"
#include "startup/ConfiguracionLocal.h"
#include "startup/KoraCore.h"
#include "startup/ParametrosInicio.h"
#include "startup/VerificaConexion.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString kServicioLocal = QStringLiteral("http://localhost:5055/");

// The program of that name in the program folder ("Tarvexo.exe" finds "tarvexo" too); "" when
// there is none. Folders in the name are ignored: nothing outside the program folder starts.
QString programaEnCarpeta(const QString& nombre)
{
    // Backslashes become slashes first so that fileName() drops Windows folders as well:
    // "C:\X\Tarvexo.exe" gives "Tarvexo.exe".
    QString base =
        QFileInfo(QString(nombre).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().trimmed();
    if (base.isEmpty())
        return QString();
    QStringList candidatos{base};
    if (base.endsWith(QLatin1String(".exe"), CI))
        candidatos << base.chopped(4);
    const QDir carpeta(AppInfo::programFolder());
    const QStringList archivos = carpeta.entryList(QDir::Files | QDir::Executable);
    // Candidates form the outer loop, so a file with the full name wins over one without ".exe".
    // The path returned uses the file's real spelling, which matters where file names are
    // case-sensitive.
    for (const QString& candidato : candidatos) {
        for (const QString& archivo : archivos) {
            if (archivo.compare(candidato, CI) == 0)
                return carpeta.filePath(archivo);
        }
    }
    return QString();
}

// Returns the command without its "shell:" prefix, or "" when it is not for the browser. The blank
// after "msedge" is part of the test, so a program whose name merely begins that way is not taken
// for it.
QString comandoNavegador(const QString& destino)
{
    QString t = destino.trimmed();
    if (t.startsWith(QLatin1String("shell:"), CI))
        t = t.mid(6).trimmed();
    if (t.startsWith(QLatin1String("msedge "), CI) || t.compare(QLatin1String("msedge"), CI) == 0)
        return t;
    return QString();
}

} // namespace

Lanzamiento ArmarLanzamiento(const QString& destino, const QString& parametroAdicionalDado)
{
    QString parametroAdicional = parametroAdicionalDado;
    // Drops everything up to the first blank: "X 12 A" becomes "12 A", and a text without a blank
    // stays whole.
    const qsizetype blanco = parametroAdicional.indexOf(QLatin1Char(' '));
    if (blanco >= 0)
        parametroAdicional = parametroAdicional.mid(blanco + 1);

    Lanzamiento l;
    // Tested before the local service because a browser command may itself contain a localhost
    // address.
    const QString navegador = comandoNavegador(destino);
    if (!navegador.isEmpty()) {
        l.tipo = Lanzamiento::Tipo::Navegador;
        l.direccion = navegador;
        return l;
    }
    if (destino.contains(kServicioLocal, CI)) {
        QString direccion = destino;
        direccion.remove(QStringLiteral("shell:"), CI);
        QString host = gDB().gServidor;
        host = host.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('\\'), 0, 0);
        direccion.replace(QStringLiteral("localhost"), host, CI);
        l.tipo = Lanzamiento::Tipo::Direccion;
        l.direccion = direccion;
        return l;
    }
    QString nombre = destino;
    if (nombre.startsWith(QLatin1String("SHELL:"), CI) || nombre.contains(QLatin1Char('\\')))
        nombre = nombre.mid(6);
    l.programa = programaEnCarpeta(nombre);
    // `tipo` is still Ninguno here, which makes MenuExes report that the option is not available.
    if (l.programa.isEmpty())
        return l;
    l.tipo = Lanzamiento::Tipo::Programa;
    DB_Dll& db = gDB();
    l.argumentos << ArmarParametrosLanzador(db.gServidor, db.gDBName, gUsuarioSistema, parametroAdicional,
                                            gCaja);
    l.entorno << QString::fromLatin1(kVariableClaveSistema) + QLatin1Char('=') + gPasswordSistema;
    return l;
}

bool AbrirEdge(const QString& comando)
{
    const QString direccion = UrlDeComando(comando);
    return !direccion.isEmpty() && desktopOpener().open(direccion);
}

// `destino` and `parametroAdicional` are also outputs: the opened address replaces the first, and
// the second comes back without its first word. `resultado` is not reset here, so the caller
// passes 0; the closing message depends on it.
void MenuExes(QString& destino, QString& parametroAdicional, long& resultado)
{
    // Must come before the cut below, because ArmarLanzamiento makes the same cut on its own copy.
    // In the other order "a b c" would reach the program as "c" instead of "b c".
    const Lanzamiento l = ArmarLanzamiento(destino, parametroAdicional);
    const qsizetype blanco = parametroAdicional.indexOf(QLatin1Char(' '));
    if (blanco >= 0)
        parametroAdicional = parametroAdicional.mid(blanco + 1);
    switch (l.tipo) {
    case Lanzamiento::Tipo::Navegador:
        // AbrirEdge runs only when AbrirKoraCore says the command is not a web-module link.
        if (AbrirKoraCore(l.direccion, true) || AbrirEdge(l.direccion)) {
            resultado = 1;
        } else {
            dialogs().message(QStringLiteral("No se pudo abrir el navegador.") + QStringLiteral("\r\n") +
                                  l.direccion,
                              MsgStyle::Critical, QStringLiteral("Atencion"));
        }
        return;
    case Lanzamiento::Tipo::Direccion:
        AbrirURL(l.direccion);
        destino = l.direccion;
        resultado = 1;
        return;
    case Lanzamiento::Tipo::Programa: {
        QProcess proceso;
        proceso.setProgram(l.programa);
        proceso.setArguments(l.argumentos);
        proceso.setWorkingDirectory(AppInfo::programFolder());
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // Splits at the first "=" only, so a value that itself contains "=" arrives whole: "K=a=b"
        // sets K to "a=b".
        for (const QString& par : l.entorno)
            entorno.insert(par.section(QLatin1Char('='), 0, 0), par.section(QLatin1Char('='), 1));
        proceso.setProcessEnvironment(entorno);
        qint64 pid = 0;
        // A failed start leaves `resultado` at 0 and so ends in the message after the switch.
        if (proceso.startDetached(&pid))
            resultado = static_cast<long>(pid);
        break;
    }
    case Lanzamiento::Tipo::Ninguno:
        break;
    }
    if (resultado == 0)
        dialogs().message(QStringLiteral("Opcion no Implementada!") + QStringLiteral("\r") +
                              QStringLiteral("Comuniquese con su proveedor de sistemas"),
                          MsgStyle::Critical, QStringLiteral("Atencion"));
}

void InstalarLanzadorMantenimiento()
{
    setLanzadorMantenimiento([](const QString& destinoRol, const QString& parametro) {
        QString rol = destinoRol;
        if (rol.startsWith(QLatin1String("SHELL:"), CI))
            rol = rol.mid(6);
        // The role serves both as the key and as the default value. Its prefix is removed for the
        // lookup and put back below, because MenuExes gets its target in that form.
        const QString programa = LeerConfiguracionLocal(QStringLiteral("Mantenimientos"), rol, rol).trimmed();
        QString destino = QStringLiteral("SHELL:") + programa;
        QString adicional = parametro;
        long resultado = 0;
        MenuExes(destino, adicional, resultado);
    });
}

} // namespace corvina
