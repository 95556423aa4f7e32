/*
 * Runs a list's Python script on its source and picks out the file the script left beside it. The
 * runner resolves the source, checks runtime, script and folder, starts the process, then searches
 * the source's folder by name prefix and modification time; the same search finds what a stopped
 * script must have deleted. The start-up check uses the same runtime lookup, so it warns of a
 * runtime the runner would refuse.
 */
#include "unattended/PreProceso.h"

#include "unattended/CarpetasDatos.h"
#include "unattended/LogSincronizacion.h"

#include "common/Archivos.h"
#include "common/Auditoria.h"
#include "data/DB_Dll.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/IniFile.h"
#include "platform/system/ProcessRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvina {

namespace {

// How much older than the start a produced file may be (file times of some file systems are
// coarse, and the script may finish writing just as it is started).
constexpr qint64 kToleranciaMs = 2000;

// A candidate with the time it was judged by, so that the newest is chosen without asking the file
// system again.
struct Producido {
    QString ruta;
    QDateTime modificado;
};

// Files beside the source named "<base>_procesado..." modified at or after `desde`, in name
// order.
std::vector<Producido> archivosProducidos(const QString& carpeta, const QString& base, const QDateTime& desde)
{
    std::vector<Producido> encontrados;
    // Whatever follows the prefix is accepted, extension included, so a script may turn an xls
    // source into a csv.
    const QString prefijo = base + QStringLiteral("_procesado");
    const QFileInfoList entradas = QDir(carpeta).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entrada : entradas) {
        if (!entrada.fileName().startsWith(prefijo, Qt::CaseInsensitive))
            continue;
        const QDateTime modificado = entrada.lastModified();
        if (modificado >= desde)
            encontrados.push_back({entrada.filePath(), modificado});
    }
    return encontrados;
}

} // namespace

QString RutaPython()
{
    const QString configurada = IniFile::read(AppInfo::dataFolder() + QStringLiteral("/corvina.ini"),
                                              QStringLiteral("PreProceso"), QStringLiteral("Python"));
    if (configurada.isEmpty())
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A bare program name is looked for on the PATH.
    if (!configurada.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(configurada);
    // A path with a slash is returned untested; both callers in this file check that it can be
    // executed.
    return configurada;
}

QString RutaOrigenDesdeProcesado(const QString& ruta)
{
    if (ruta.trimmed().isEmpty())
        return ruta;
    const QFileInfo info(ruta);
    // The base is cut at the last dot, so inner dots survive: "lista.v2_procesado.xlsx" gives
    // "lista.v2_procesado", then "lista.v2", and in the end "lista.v2.xlsx".
    QString base = info.completeBaseName();
    QString extension = info.suffix();
    const qsizetype pos = base.indexOf(QStringLiteral("_procesado"), 0, Qt::CaseInsensitive);
    // At position 0 nothing would be left of the name, so "_procesado.xls" stays as it is.
    if (pos > 0)
        base = base.left(pos);
    if (extension.isEmpty())
        extension = QStringLiteral("xls");
    // The folder is cut from the text itself, so a relative path stays relative; a bare file name
    // gets no folder.
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    const QString carpeta = barra < 0 ? QString() : ruta.left(barra + 1);
    return carpeta + base + QLatin1Char('.') + extension;
}

QString EjecutarPreProceso(const QString& script, const QString& archivoOrigen, int& codigoSalida,
                           bool origenPuedeNoExistir, bool visible, const OpcionesPreProceso& opciones)
{
    // Set before the first early return, so the caller never reads a leftover code from an earlier
    // script.
    codigoSalida = kSalidaPreProcesoNoIniciado;
    if (archivoOrigen.trimmed().isEmpty())
        return QString();
    const QString origen = origenPuedeNoExistir ? RutaOrigenDesdeProcesado(archivoOrigen) : archivoOrigen;

    const QString python = RutaPython();
    if (python.isEmpty() || !QFileInfo(python).isExecutable() || !ExisteArchivo(script) ||
        !(origenPuedeNoExistir || ExisteArchivo(origen)))
        return QString();
    // Only the scripts the administrator put into the scripts folder are run.
    if (!EstaEnCarpetaScripts(script))
        return QString();

    // The search goes by the resolved source, not by the path received: "/d/lista.xls" means files
    // in "/d" whose names begin with "lista_procesado".
    const QFileInfo infoOrigen(origen);
    const QString carpeta = infoOrigen.absolutePath();
    const QString base = infoOrigen.completeBaseName();

    ProcessOptions proceso;
    proceso.program = python;
    proceso.arguments = QStringList{script, origen};
    // A script may be anybody's (an AI service's included): it gets nothing of this program's
    // environment beyond what a program needs from the session.
    proceso.scriptEnvironment = true;
    if (visible)
        proceso.arguments << QStringLiteral("--visible");
    // Tested on the file name without its folder, so a folder of that name does not hand out the
    // credentials. Blank values are left out altogether.
    if (QFileInfo(script).fileName().contains(QLatin1String(kProveedorPlantilla), Qt::CaseInsensitive)) {
        if (!opciones.usuario.trimmed().isEmpty())
            proceso.arguments << QStringLiteral("--usuario") << opciones.usuario.trimmed();
        if (!opciones.clave.trimmed().isEmpty())
            proceso.extraEnvironment << QString::fromLatin1(kVariableClaveOrigen) + QLatin1Char('=') +
                                            opciones.clave.trimmed();
    }
    proceso.timeLimitMs = opciones.limiteMs;
    proceso.captureOutput = opciones.salida != nullptr;

    // File times come from the system's clock, so the start is read from it too.
    const QDateTime inicio = QDateTime::currentDateTime();
    // A start at 10:00:05 accepts files modified from 10:00:03 on; anything older is taken as left
    // by an earlier run.
    const QDateTime desde = inicio.addMSecs(-kToleranciaMs);
    const ProcessResult r = runProcess(proceso, opciones.alEsperar);
    if (opciones.salida) {
        const QString salida = QString::fromUtf8(r.standardOutput);
        const QString error = QString::fromUtf8(r.standardError);
        *opciones.salida =
            salida + (!salida.isEmpty() && !error.isEmpty() ? QStringLiteral("\r\n") : QString()) + error;
        // For a script that did not start or was stopped, the process runner's error text replaces
        // whatever was printed.
        if (!r.started || r.timedOut || r.cancelled)
            *opciones.salida = r.error;
    }
    if (!r.started)
        return QString();
    // The time limit is tested first, so its code wins if both flags are set; the script's own
    // code is used when it was not stopped.
    codigoSalida = r.timedOut    ? kSalidaPreProcesoTiempoAgotado
                   : r.cancelled ? kSalidaPreProcesoCancelado
                                 : r.exitCode;

    if (r.timedOut || r.cancelled) {
        // Whatever the stopped script was writing is not finished: nothing of it may be read.
        for (const Producido& p : archivosProducidos(carpeta, base, desde))
            QFile::remove(p.ruta);
        // In this mode the script may have been writing the source itself. A source older than the
        // window was there before the start and is kept.
        if (origenPuedeNoExistir && QFileInfo::exists(origen) && QFileInfo(origen).lastModified() >= desde)
            QFile::remove(origen);
        return QString();
    }
    if (codigoSalida != 0)
        return QString();

    QString resultado;
    QDateTime mejor;
    for (const Producido& p : archivosProducidos(carpeta, base, desde)) {
        // Strictly later wins, so a tie goes to the first in name order: of files at 10:01, 10:03
        // and 10:03, the second is taken.
        if (!mejor.isValid() || p.modificado > mejor) {
            resultado = p.ruta;
            mejor = p.modificado;
        }
    }
    // Reached when the script ended with 0 but left no "_procesado" file; the source's time is not
    // compared here.
    if (resultado.isEmpty() && origenPuedeNoExistir && ExisteArchivo(origen))
        resultado = origen;
    return resultado;
}

QString VerificarEntornoPreProceso()
{
    DB_Dll& db = gDB();
    // Adding a column that already exists is an SQL error, so the table is asked first.
    if (!db.ExisteCampoDB(QStringLiteral("V_Ta_TREVALO"), QStringLiteral("PreProcesoGeneraArchivo")))
        db.EjecutaConsultaSQL(
            QStringLiteral("ALTER TABLE V_Ta_TREVALO ADD PreProcesoGeneraArchivo BIT NULL DEFAULT 0"));

    // Each problem ends with its own line break, so they can simply be joined; the log entry trims
    // the last one.
    QString problemas;
    const QString python = RutaPython();
    if (python.isEmpty() || !QFileInfo(python).isExecutable())
        problemas += QStringLiteral("- No se encuentra ") +
                     (python.isEmpty() ? QStringLiteral("python3") : python) + QLatin1Char('\n');
    const QString scripts = CarpetaDatos(QStringLiteral("scripts_preproceso"), false);
    if (scripts.isEmpty())
        problemas += QStringLiteral("- No existe la carpeta ") + AppInfo::dataFolder() +
                     QStringLiteral("/scripts_preproceso/") + QLatin1Char('\n');
    if (problemas.isEmpty())
        return problemas;

    // An unattended run has nobody to read a message box, so the problems go where they can be
    // found later.
    if (dialogs().unattended()) {
        QString complemento = QStringLiteral("0");
        RegistrarAccionComprobante(QStringLiteral("PSYN"), QString(), complemento, false, false, false,
                                   QStringLiteral("Entorno de PreProceso incompleto: ") + problemas,
                                   QString(), true);
        EscribirLogSync(QStringLiteral("Entorno de PreProceso incompleto:\n") + problemas.trimmed());
    } else {
        dialogs().message(
            QStringLiteral("El entorno de Pre-Proceso esta incompleto:\n\n") + problemas +
                QStringLiteral("\nLos scripts de pre-proceso no van a poder ejecutarse hasta corregir "
                               "esto."),
            MsgStyle::OKOnly | MsgStyle::Exclamation, QStringLiteral("Aviso al Usuario"));
    }
    return problemas;
}

} // namespace corvina
