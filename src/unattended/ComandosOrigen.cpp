/*
 * Carries out the list editor's commands on the source file and its pre-process script: choosing
 * either one, converting a PDF source to a workbook, opening the script and test-running it. The
 * commands take their input from CamposListaEditor and those that choose or produce a file write
 * it back there, so the fields are the state they share. Problems are reported in message boxes
 * rather than raised here. A script is chosen first, then edited or tested, and a test may replace
 * the source with the file it generated.
 */
#include "unattended/ComandosOrigen.h"

#include "unattended/CarpetasDatos.h"
#include "unattended/PreProceso.h"

#include "common/Archivos.h"
#include "common/Dll_Display.h"
#include "data/DB_Dll.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"
#include "platform/system/IniFile.h"
#include "platform/system/ProcessRunner.h"

#include <QFileInfo>

namespace corvina {

namespace {

const QString kAvisoUsuario = QStringLiteral("Aviso al Usuario");
const QString kPreProceso = QStringLiteral("Pre-Proceso");

} // namespace

QString RutaConversorPdf()
{
    // The setting in corvina.ini wins over the converter next to the application. The default name
    // is appended without a separator, so RutaAplicacion has to end in one.
    const QString configurado = IniFile::read(AppInfo::dataFolder() + QStringLiteral("/corvina.ini"),
                                              QStringLiteral("PreProceso"), QStringLiteral("ConversorPdf"));
    if (!configurado.isEmpty())
        return configurado;
    return RutaAplicacion() + QStringLiteral("pliegor");
}

// `ruta` is both input and output: it changes to the workbook's path only on success and still
// names the PDF after a failure. The outcome is shown to the user here, so callers need no message
// of their own.
bool ConvertirPdfAExcel(QString& ruta)
{
    const QString libro = CambiarExtension(ruta, QStringLiteral("xls"));
    ProcessOptions conversion;
    conversion.program = RutaConversorPdf();
    conversion.arguments = QStringList{QStringLiteral("--pdf"), ruta, QStringLiteral("--out"), libro};
    // A converter that hangs must not freeze the editor for good.
    conversion.timeLimitMs = kLimiteConversionPdfMs;
    const ProcessResult r = runProcess(conversion);
    // The order matters: an exit code means something only for a process that started and ended by
    // itself, so the other two cases get their own codes first.
    const int codigo = !r.started   ? kSalidaPreProcesoNoIniciado
                       : r.timedOut ? kSalidaPreProcesoTiempoAgotado
                                    : r.exitCode;
    if (codigo != 0) {
        // The command line is shown for the user to read; the process itself received the
        // arguments as a separate list, so blanks in a path did not split them.
        const QString linea =
            conversion.program + QLatin1Char(' ') + conversion.arguments.join(QLatin1Char(' '));
        dialogs().message(QStringLiteral("Fallo la exportacion. Codigo: ") + QString::number(codigo) +
                              QLatin1Char('\n') + linea,
                          MsgStyle::OKOnly | MsgStyle::Exclamation, AppInfo::exeName());
        return false;
    }
    ruta = libro;
    dialogs().message(QStringLiteral("Exportacion OK: ") + libro, MsgStyle::OKOnly | MsgStyle::Information,
                      AppInfo::exeName());
    return true;
}

void BuscarArchivoOrigen(CamposListaEditor& campos)
{
    QString ruta =
        dialogs().openFile(QStringLiteral("Seleccion del Archivo "), QString(), AppInfo::dataFolder());
    // An empty path finds no match and skips the conversion, and then clears Tabla below.
    if (ruta.indexOf(QStringLiteral(".pdf"), 0, Qt::CaseInsensitive) > 0) {
        Dll_Display& cartel = gCartel();
        cartel.CartelInicio(QStringLiteral("Exportando pdf"), false);
        bool cancelado = false;
        cartel.CartelMostrar(cancelado, ado::Value(QStringLiteral("Convirtiendo PDF a Excel...")),
                             ado::Value(QStringLiteral("Por favor, espere un momento.")));
        // The banner stays open while this waits and also during the message box that ends the
        // conversion. Afterwards `ruta` is the workbook, or still the PDF if it failed, and that
        // value goes into Tabla.
        ConvertirPdfAExcel(ruta);
        cartel.CartelCerrar();
    }
    campos.Tabla = ruta.trimmed();
}

void BuscarScript(CamposListaEditor& campos)
{
    const QString carpeta = CarpetaScriptsPreProceso();
    const QString ruta =
        dialogs()
            .openFile(QStringLiteral("Seleccion del Script de Pre-Proceso"), QString(), carpeta)
            .trimmed();
    // Only an existing file inside the scripts folder replaces PreProceso. Anything else, an empty
    // path included, leaves the earlier choice in place and shows the warning.
    if (EstaEnCarpetaScripts(ruta)) {
        campos.PreProceso = ruta;
        return;
    }
    dialogs().message(QStringLiteral("Los scripts de pre-proceso deben estar dentro de la carpeta:\n") +
                          carpeta + QStringLiteral("\n\nCopie el archivo ahi y vuelva a intentarlo."),
                      MsgStyle::OKOnly | MsgStyle::Exclamation, kAvisoUsuario);
}

void EditarScript(const CamposListaEditor& campos)
{
    const QString script = campos.PreProceso.trimmed();
    if (script.isEmpty()) {
        dialogs().message(QStringLiteral("Primero seleccione un script (boton Buscar)."),
                          MsgStyle::OKOnly | MsgStyle::Information, kAvisoUsuario);
        return;
    }
    if (!ExisteArchivo(script)) {
        dialogs().message(QStringLiteral("No se encuentra el archivo:\n") + script,
                          MsgStyle::OKOnly | MsgStyle::Exclamation, kAvisoUsuario);
        return;
    }
    // The desktop decides which program opens the file, and the fields are not touched. The checks
    // above tell "none chosen" and "file gone" apart from a failure to open.
    if (!desktopOpener().open(script))
        dialogs().message(QStringLiteral("No se pudo abrir el script con el editor del escritorio:\n") +
                              script,
                          MsgStyle::OKOnly | MsgStyle::Exclamation, kAvisoUsuario);
}

// Checks everything the run needs, from the script to the source and Python, and returns
// kSalidaPreProcesoNoIniciado at the first thing missing. Past those checks it returns the code
// set by EjecutarPreProceso, while the resulting file reaches the caller through campos.Tabla.
int ProbarScript(CamposListaEditor& campos)
{
    const QString script = campos.PreProceso.trimmed();
    if (script.isEmpty()) {
        dialogs().message(QStringLiteral("Primero seleccione un script de pre-proceso (boton Buscar)."),
                          MsgStyle::OKOnly | MsgStyle::Information, kAvisoUsuario);
        return kSalidaPreProcesoNoIniciado;
    }
    if (!ExisteArchivo(script)) {
        dialogs().message(QStringLiteral("No se encuentra el script:\n") + script,
                          MsgStyle::OKOnly | MsgStyle::Exclamation, kAvisoUsuario);
        return kSalidaPreProcesoNoIniciado;
    }
    // A ticked box settles that the script generates its own file. Unticked, the value stored for
    // this supplier in V_TA_TREVALO is consulted and can still turn it on.
    bool genera = campos.ChkNombreAutomatico;
    if (!genera)
        genera = TextoABooleano(gDB().DatosTabla(QStringLiteral("V_TA_TREVALO"), campos.Proveedor.trimmed(),
                                                 QStringLiteral("PreProcesoGeneraArchivo"),
                                                 QStringLiteral("Proveedor")),
                                true);
    QString origen = campos.Tabla.trimmed();
    if (origen.isEmpty()) {
        if (!genera) {
            dialogs().message(
                QStringLiteral("Primero seleccione el archivo origen (solapa '1: Archivo Origen')."),
                MsgStyle::OKOnly | MsgStyle::Information, kAvisoUsuario);
            return kSalidaPreProcesoNoIniciado;
        }
        // A generating script needs a path to work from even when no source was chosen. For a list
        // "Lista A" this is "ListasDescargadas/Lista A.xls" in the data folder. It is stored in
        // the database and in the field before the run, so it remains there if the test fails.
        origen = RutaAnclaLista(campos.Proveedor.trimmed(), true);
        campos.Tabla = origen;
    }
    // A generating script may start from an anchor that does not exist yet, so the file is
    // required only for the others.
    if (!genera && !ExisteArchivo(origen)) {
        dialogs().message(QStringLiteral("No se encuentra el archivo origen:\n") + origen,
                          MsgStyle::OKOnly | MsgStyle::Exclamation, kAvisoUsuario);
        return kSalidaPreProcesoNoIniciado;
    }
    const QString python = RutaPython();
    // An empty path means that no Python was found, and the message then names the system PATH
    // instead of a file.
    if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
        dialogs().message(QStringLiteral("No se encuentra python3 en:\n") +
                              (python.isEmpty() ? QStringLiteral("(PATH del sistema)") : python),
                          MsgStyle::OKOnly | MsgStyle::Critical, kAvisoUsuario);
        return kSalidaPreProcesoNoIniciado;
    }

    int codigo = kSalidaPreProcesoNoIniciado;
    OpcionesPreProceso opciones;
    opciones.usuario = campos.Usuario;
    opciones.clave = campos.Pasword;
    const QString resultado = EjecutarPreProceso(script, origen, codigo, genera, true, opciones);
    // Both conditions are needed: a script can end with code 0 and still leave no result, which
    // counts as a failure too and is shown with code 0.
    if (resultado.isEmpty() || codigo != 0) {
        if (codigo == kSalidaPreProcesoTiempoAgotado)
            dialogs().message(
                QStringLiteral("El script se excedio del tiempo maximo permitido (10 minutos) y se cancelo."),
                MsgStyle::OKOnly | MsgStyle::Exclamation, kPreProceso);
        else
            dialogs().message(
                QStringLiteral("El script termino con error (codigo ") + QString::number(codigo) +
                    QStringLiteral(").\nRevise el script, o corralo manualmente para ver el detalle."),
                MsgStyle::OKOnly | MsgStyle::Exclamation, kPreProceso);
        return codigo;
    }
    const QString generado =
        QStringLiteral("Pre-proceso OK.\nArchivo generado:\n") + resultado + QStringLiteral("\n\n");
    // The generated file becomes the source without asking when the script makes its own.
    // Otherwise the user had picked a source, so it is replaced only after a Yes; a No keeps it,
    // and the code returned is 0 either way.
    if (genera) {
        campos.Tabla = resultado;
        dialogs().message(
            generado +
                QStringLiteral("El archivo generado quedo seleccionado para continuar la configuracion."),
            MsgStyle::OKOnly | MsgStyle::Information, kPreProceso);
    } else if (dialogs().message(generado +
                                     QStringLiteral("Usar este archivo como origen para continuar (Si/No)?"),
                                 MsgStyle::YesNo | MsgStyle::Question, kPreProceso) == AnswerYes) {
        campos.Tabla = resultado;
    }
    return codigo;
}

} // namespace corvina
