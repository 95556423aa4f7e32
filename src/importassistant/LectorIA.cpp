/*
 * Starts the external document reader, waits for it and extracts the JSON path from its output.
 * EjecutarLectorIA settles the program path first and checks that it is a file within the program
 * folder before anything is started. Each failure leaves as a NumberedError, so a normal return
 * carries a non-empty path; whether that file exists is left to the caller.
 */
#include "importassistant/LectorIA.h"

#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>

namespace corvina::importassistant {

QString NombreLectorIA()
{
    return QStringLiteral("Quibrel_v5");
}

QString RutaLectorIA()
{
    const QString configurada = Cfg(QStringLiteral("RutaLectorFacturasIA")).trimmed();
    if (!configurada.isEmpty())
        return configurada;
    return QDir(AppInfo::programFolder()).filePath(NombreLectorIA());
}

namespace {

// Whole components: a sibling folder "programa_x" or a ".." does not pass.
bool dentroDeCarpetaPrograma(const QString& ruta)
{
    // Canonical paths have links and ".." resolved, so a link in the program folder that points
    // elsewhere is refused. They are empty for a path that doesn't exist, which also counts as
    // outside.
    const QString programa = QFileInfo(AppInfo::programFolder()).canonicalFilePath();
    const QString archivo = QFileInfo(ruta).canonicalFilePath();
    if (programa.isEmpty() || archivo.isEmpty())
        return false;
    return archivo.startsWith(programa + QLatin1Char('/'));
}

} // namespace

QString EjecutarLectorIA(const QString& documento, const QString& carpetaSalida, int limiteMs)
{
    const QString programa = RutaLectorIA();
    const QFileInfo info(programa);
    if (!info.exists() || !info.isFile())
        throw NumberedError(kErrorLectorNoEncontrado, QStringLiteral("No se encontro ") + programa);
    // The default path goes through this check too, not just a configured one.
    if (!dentroDeCarpetaPrograma(programa))
        throw NumberedError(kErrorLectorNoEncontrado,
                            QStringLiteral("El lector configurado no esta en la carpeta del programa: ") +
                                programa);
    // The client code lives in the statistics database; without it the reader gets an empty code.
    const QString cliente =
        gDBEstadisticas().gOpenFlag ? CfgBX(QStringLiteral("FTP_CODIGOCTA")).trimmed() : QString();

    ProcessOptions opciones;
    opciones.program = programa;
    // Each argument is its own element, so blanks in a path need no quoting. An empty client code
    // must keep its place, or "--idcliente" would be followed directly by "--outdir".
    opciones.arguments = {documento,
                          QStringLiteral("--idcliente"),
                          cliente,
                          QStringLiteral("--outdir"),
                          carpetaSalida,
                          QStringLiteral("--gui"),
                          QStringLiteral("--model"),
                          QStringLiteral("gpt-4.1-mini"),
                          QStringLiteral("--auto")};
    opciones.workingFolder = AppInfo::programFolder();
    opciones.timeLimitMs = limiteMs;
    opciones.captureOutput = true;
    const ProcessResult r = runProcess(opciones);
    // The time limit is tested first so that a killed reader is reported as such and not by the
    // exit code the kill may leave.
    if (r.timedOut)
        throw NumberedError(kErrorLectorTiempo, QStringLiteral("El procesamiento supero los 10 minutos."));
    if (!r.started)
        throw NumberedError(kErrorLectorFallo, r.error);
    if (r.exitCode != 0) {
        const QString stderrTexto = QString::fromUtf8(r.standardError);
        // A reader that fails without writing to standard error is reported with the runner's own
        // text.
        throw NumberedError(kErrorLectorFallo, stderrTexto.isEmpty() ? r.error : stderrTexto);
    }
    QString salida = QString::fromUtf8(r.standardOutput);
    salida.remove(QLatin1Char('\r'));
    // Blank lines are skipped and the first line with text is taken as the path, so the reader
    // must not print anything else before it; later lines are ignored.
    for (const QString& linea : salida.split(QLatin1Char('\n')))
        if (!linea.trimmed().isEmpty())
            return linea.trimmed();
    throw NumberedError(kErrorLectorSinRuta, QStringLiteral("El lector no devolvio la ruta del JSON."));
}

} // namespace corvina::importassistant
