/*
 * Carries a price-list pre-processing script from a request in plain words to an installed file,
 * with an AI component writing it. CargarScript sets the paths and resets the session;
 * PrepararPrompt may then restore text, history and attachment. GenerarScriptTemporal leaves a
 * temporary version, ProbarScript runs it and sets m_pruebaExitosa, and AceptarCambio needs that
 * flag to replace the original. A new prompt or a new generation clears the flag. Long operations
 * run under a shared banner and poll esperaCancelada, while estado, resultado and the enabled
 * flags hold what the window shows.
 */
#include "unattended/AsistenteScript.h"

#include "common/Auditoria.h"
#include "common/Dll_Display.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Clock.h"
#include "platform/system/Dialogs.h"
#include "platform/system/IniFile.h"
#include "unattended/CarpetasDatos.h"
#include "unattended/PreProceso.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringConverter>
#include <QTextStream>
#include <vector>

namespace corvina {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kTitulo = QStringLiteral("Kora IA");

int mensaje(const QString& texto, int estilo)
{
    return dialogs().message(texto, estilo, kTitulo);
}

// Stricter than a plain existence test: the path is trimmed, and folders, hidden files and empty
// paths count as missing. The checks on scripts, attachments and test files go through here, so
// they agree on what "exists" means.
bool existeArchivo(const QString& ruta)
{
    const QFileInfo info(ruta.trimmed());
    return !ruta.trimmed().isEmpty() && info.isFile() && !info.isHidden();
}

// Joining the three parts in order gives a full path again; the naming functions below insert
// their suffix between base and extension.
struct PartesRuta {
    QString carpeta; // with its trailing separator
    QString base;
    QString extension; // with its dot
};

// A path without a folder takes the scripts folder. A name whose only "." is its first
// character keeps the whole name as its base and takes ".py".
PartesRuta partir(const QString& ruta)
{
    PartesRuta p;
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    p.carpeta = barra < 0 ? CarpetaScriptsPreProceso() : ruta.left(barra + 1);
    const QString nombre = barra < 0 ? ruta : ruta.mid(barra + 1);
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    // The last dot splits, so "lista.v2.py" gives "lista.v2" and ".py". With the test at 1 rather
    // than 0, ".lista" is not taken for an empty base with an extension.
    if (punto >= 1) {
        p.base = nombre.left(punto);
        p.extension = nombre.mid(punto);
    } else {
        p.base = nombre;
        p.extension = QStringLiteral(".py");
    }
    return p;
}

// A file that cannot be opened reads as empty text. LeerTextoUtf8 differs: it returns a message in
// place of the contents.
QString leerTodo(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The newest non-empty "<base>_procesado*" of `carpeta` written no earlier than `desde`.
QString procesadoNuevo(const QString& carpeta, QString base, const QDateTime& desde)
{
    // A source that is itself a processed file is brought back to its stem, or the search would
    // look for a doubled suffix: "lista_procesado_2" becomes "lista". A name that begins with the
    // suffix is kept whole, since cutting it would leave an empty base.
    const qsizetype pos = base.indexOf(QStringLiteral("_procesado"), 0, Qt::CaseInsensitive);
    if (pos > 0)
        base = base.left(pos);
    QString mejor;
    QDateTime cuando;
    for (const QFileInfo& f : QDir(carpeta).entryInfoList(QDir::Files, QDir::Name)) {
        if (!f.fileName().startsWith(base + QStringLiteral("_procesado"), Qt::CaseInsensitive) ||
            f.size() <= 0 || f.lastModified() < desde)
            continue;
        // The comparison is strict and the entries come sorted by name, so of two files with the
        // same time the first by name wins.
        if (mejor.isEmpty() || f.lastModified() > cuando) {
            mejor = f.filePath();
            cuando = f.lastModified();
        }
    }
    return mejor;
}

// Sent only when a new script is written with no earlier version to start from; revisions get just
// the assembled request. The points on exit code 0 and the "_procesado" output are the ones
// probar() checks, so the text and that check must change together.
const QString kReglasCreacion = QStringLiteral(
    "Crear un script Python completo para una automatizacion de listas de precios de Kora Gestion. "
    "El script recibe en sys.argv(1) la ruta estable del archivo origen. "
    "Si descarga una lista desde una web, la ruta recibida se usa como ancla y puede no existir. "
    "Debe generar la salida en la misma carpeta con el mismo nombre base y sufijo _procesado, "
    "preferentemente en "
    "formato .xls. "
    "Debe finalizar con codigo 0 si funciona y con codigo distinto de 0 si falla. "
    "Debe imprimir en stdout el avance y el detalle completo de cualquier error. "
    "Todo archivo de log debe abrirse con encoding='utf-8' y su escritura debe estar protegida para no "
    "ocultar el "
    "error original. "
    "Puede recibir --visible para mostrar el navegador durante una prueba. "
    "El Python portable incluye Playwright, openpyxl y pandas; no incluye requests ni Selenium. "
    "Para HTTP simple puede usar urllib.request de la biblioteca estandar. "
    "No debe depender de chromedriver.exe ni instalar paquetes durante la ejecucion. "
    "Debe cumplir sin excepciones el instructivo de pre-proceso incluido en la solicitud. "
    "Debe funcionar con el Python portable y las librerias disponibles en la aplicacion.");

// The family's "path/file access error", for a file that could not be copied.
constexpr long kErrorCopiaArchivo = 75;

// Used only when the component offers no prompt improvement of its own; MejorarInstruccion then
// sends this text with the contract and the instruction.
const QString kTextoMejora =
    QStringLiteral("Mejora esta instruccion tecnica para crear o modificar un pre-proceso Python. "
                   "Usa el contrato incluido, conserva la intencion original, no inventes credenciales, no "
                   "generes codigo ni explicaciones. Devolve solamente una instruccion clara y completa.");

} // namespace

// Rethrows the exception being handled to sort it by type, so it may be called only from inside a
// catch block: with no exception active, the bare throw ends the program. Only a NumberedError
// brings a number; the other kinds keep the default one of ErrorAsistente.
ErrorAsistente ErrorEnCursoAsistente()
{
    ErrorAsistente error;
    try {
        throw;
    } catch (const NumberedError& e) {
        error.numero = e.number();
        error.detalle = explainedError(e.info());
    } catch (const std::exception& e) {
        error.detalle = QString::fromUtf8(e.what());
    } catch (...) {
        error.detalle = QStringLiteral("Error desconocido.");
    }
    return error;
}

QString TextoErrorAsistente(const QString& encabezado, const ErrorAsistente& error)
{
    return encabezado + CRLF + CRLF + QStringLiteral("Nro: ") + QString::number(error.numero) + CRLF +
           QStringLiteral("Detalle: ") + error.detalle;
}

// Takes the exception in flight, so it too belongs inside a catch block. A handler that needs the
// detail a second time captures the error first and uses the other overload, as
// GenerarScriptTemporal does.
QString TextoErrorAsistente(const QString& encabezado)
{
    return TextoErrorAsistente(encabezado, ErrorEnCursoAsistente());
}

// Asks for the dedicated improvement first. An answer without a value means that the component has
// none, and the same work is then requested as an ordinary prompt. An empty string is a value, so
// it is returned as it is and MejorarConsulta reports it.
QString MejorarInstruccion(ComponenteIA& componente, const QString& instruccion)
{
    const QString contrato = ContratoPreProceso();
    std::optional<QString> respuesta =
        componente.MejorarPrompt(instruccion, QStringLiteral("crear_python"), contrato);
    if (!respuesta)
        respuesta = componente.ResponderPrompt(kTextoMejora + CRLF + CRLF + QStringLiteral("CONTRATO:") +
                                               CRLF + contrato + CRLF + CRLF +
                                               QStringLiteral("INSTRUCCION ORIGINAL:") + CRLF + instruccion);
    return *respuesta;
}

QString RutaPlantillaValidada()
{
    return CarpetaScriptsPreProceso() + QStringLiteral("procesar_lista_precios_") +
           QString::fromLatin1(kProveedorPlantilla) + QStringLiteral(".py");
}

// Shortens by dropping the middle, which keeps the beginning and the end. With a limit of 6000, a
// text of 10000 characters becomes its first 3000, the marker line and its last 3000. The marker
// comes on top, so the result is slightly longer than the limit.
QString RecortarTexto(const QString& texto, int limite)
{
    if (texto.size() <= limite)
        return texto;
    const int mitad = limite / 2;
    return texto.left(mitad) + CRLF + QStringLiteral("... contenido recortado ...") + CRLF +
           texto.right(mitad);
}

// Makes the answer plain text for the result pane: escape sequences written out as characters
// become real line breaks and spaces, Markdown marks go, and long gaps close up.
QString LimpiarRespuestaIA(QString t)
{
    // The written-out "\r\n" goes before the lone "\n"; the other way round would leave a stray
    // "\r" in the text at each break.
    t.replace(QStringLiteral("\\r\\n"), CRLF);
    t.replace(QStringLiteral("\\n"), CRLF);
    t.replace(QStringLiteral("\\t"), QStringLiteral("    "));
    // Longer marks come before the ones they contain. Removing "```" first would leave the word
    // "python" behind, and removing "# " first would turn "### Titulo" into "##Titulo".
    for (const char* marca : {"```python", "```text", "```", "**", "### ", "## ", "# "})
        t.remove(QString::fromLatin1(marca));
    const QString tres = CRLF + CRLF + CRLF;
    // One pass is not enough, because a replacement can leave three breaks in a row again: six
    // breaks become four, then three, then two, which is one blank line.
    while (t.contains(tres))
        t.replace(tres, CRLF + CRLF);
    return t.trimmed();
}

// Goes at the head of every generation request. Its demand that the output lie beside the source
// matches the check in probar(), which names the wrong folder as the cause when the file turns up
// among the scripts.
QString ReglaDeRutas()
{
    return QStringList{
        QStringLiteral("REGLA OBLIGATORIA DE RUTAS:"),
        QStringLiteral("- El script se guarda y se ejecuta desde la carpeta de scripts de la aplicacion: ") +
            CarpetaScriptsPreProceso(),
        QStringLiteral(
            "- ARCHIVO DE SALIDA (obligatorio, lo valida la prueba): se escribe en la MISMA carpeta del "
            "archivo origen, nunca en la carpeta del script. Ruta exacta: ORIGEN = "
            "Path(sys.argv[1]).resolve(); SALIDA = ORIGEN.parent / (ORIGEN.stem + '_procesado.xls')."),
        QStringLiteral(
            "- LOG: solo el archivo de log va en la carpeta del propio script: SCRIPT_DIR = "
            "Path(__file__).resolve().parent; LOG_PATH = SCRIPT_DIR / (Path(__file__).stem + '.log')."),
        QStringLiteral(
            "- No crear subcarpetas junto al archivo origen (por ejemplo 'scripts_preproceso') ni armar la "
            "ruta del log desde sys.argv[1]."),
        QStringLiteral("- Si se usa una carpeta auxiliar propia, crearla antes con mkdir(parents=True, "
                       "exist_ok=True)."),
    }
        .join(CRLF);
}

// The address comes from the application's ini file and is read on each call. Without one a fixed
// note takes its place, so the block of the external prompt never has an empty line where the
// address belongs.
QString UrlInstructivo()
{
    const QString url = IniFile::read(AppInfo::dataFolder() + QStringLiteral("/corvina.ini"),
                                      QStringLiteral("IA"), QStringLiteral("Instructivo"))
                            .trimmed();
    return url.isEmpty() ? QStringLiteral("(sin direccion configurada)") : url;
}

// Meant for text that goes into a prompt: a failure to open comes back as a readable note instead
// of an error, so a caller that must tell the two apart checks the file beforehand. The limit
// counts characters after decoding, not bytes.
QString LeerTextoUtf8(const QString& ruta, int limite)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(No se pudo leer el script: %1)").arg(f.errorString());
    return RecortarTexto(QString::fromUtf8(f.readAll()), limite);
}

// Read from disk on every call, so an edited contract applies from the next request. A missing
// file gives an empty string, and the request builders then leave the section out.
QString ContratoPreProceso()
{
    const QString ruta = CarpetaScriptsPreProceso() + QStringLiteral("instructivo_pedir_preproceso_gpt.md");
    return existeArchivo(ruta) ? LeerTextoUtf8(ruta, 18000) : QString();
}

// The temporary version lies in the folder of the script itself, not in a system temp folder. That
// matters for the test, since probar() only runs what is in the scripts folder.
QString NombreTemporal(const QString& ruta, const QDateTime& momento)
{
    const PartesRuta p = partir(ruta);
    return p.carpeta + p.base + QStringLiteral("_temporal_") +
           momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) + p.extension;
}

// Adds milliseconds, padded to three digits so that names keep one length: 7 is written "007". The
// copy made under this name lives only as long as one generation.
QString NombreBaseRevision(const QString& ruta, const QDateTime& momento)
{
    const PartesRuta p = partir(ruta);
    return p.carpeta + p.base + QStringLiteral("_base_revision_") +
           momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_') +
           QStringLiteral("%1").arg(momento.time().msec(), 3, 10, QLatin1Char('0')) + p.extension;
}

// Only builds the name; the "backup" subfolder may not exist yet, and reemplazarOriginal creates
// it before copying.
QString RutaBackupScript(const QString& ruta, const QDateTime& momento)
{
    const PartesRuta p = partir(ruta);
    return p.carpeta + QStringLiteral("backup/") + p.base + QLatin1Char('_') +
           momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) + p.extension;
}

// Line by line comparison with every line kept: "  " for common ones, "+ " for added, "- " for
// removed. From "a, b" to "a, c", one letter to a line, the result is "  a", "+ c", "- b". An
// empty text still counts as one empty line.
QString DiferenciaTextos(const QString& antes, const QString& despues)
{
    const QStringList a = antes.split(QLatin1Char('\n'));
    const QStringList b = despues.split(QLatin1Char('\n'));
    const qsizetype n = a.size(), m = b.size();
    // Longest common subsequence of lines; scripts are small enough for the table.
    std::vector<std::vector<int>> t(n + 1, std::vector<int>(m + 1, 0));
    // Cell t[i][j] holds the number of lines the tails a[i..] and b[j..] have in common. It is
    // filled from the end because each cell needs its right and lower neighbours; the extra row
    // and column of zeros serve the last lines.
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    QStringList salida;
    qsizetype i = 0, j = 0;
    // Walks from the start and follows the larger count, and a tie goes to the addition. The test
    // for i == n has to come before the table is read, as row n + 1 does not exist.
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            salida << QStringLiteral("  ") + a[i++];
            ++j;
        } else if (j < m && (i == n || t[i][j + 1] >= t[i + 1][j])) {
            salida << QStringLiteral("+ ") + b[j++];
        } else {
            salida << QStringLiteral("- ") + a[i++];
        }
    }
    return salida.join(QLatin1Char('\n'));
}

AsistenteScript::AsistenteScript(FabricaIA fabrica) : m_fabrica(std::move(fabrica)) {}

// A factory given to the constructor takes the place of the real client. Without one, the settings
// are read again for each operation, so a change to them applies at the next call.
std::unique_ptr<ComponenteIA> AsistenteScript::crearComponente() const
{
    if (m_fabrica)
        return m_fabrica();
    return std::make_unique<ClienteIA>(LeerConfiguracionIA());
}

void AsistenteScript::avisar()
{
    if (alCambiar)
        alCambiar();
}

// Starts a session and clears what the last one left: test file, history, attachment, temporary
// version and test result. It therefore has to come before PrepararPrompt, whose history and
// attachment it would wipe out.
void AsistenteScript::CargarScript(const QString& rutaPy, const QString& rutaOrigen,
                                   bool permitirOrigenInexistente)
{
    RutaPyOriginal = rutaPy.trimmed();
    RutaArchivoOrigen = rutaOrigen.trimmed();
    // Decided once, here: later methods go by this flag, which governs whether a missing original
    // is an error, whether a backup is made and what the differences are measured against.
    m_esScriptNuevo = !existeArchivo(RutaPyOriginal);
    // A new automation may download its own list, so its source need not exist yet, whatever the
    // caller passed.
    m_permitirOrigenInexistente = m_esScriptNuevo || permitirOrigenInexistente;
    CambioAceptado = false;
    PromptParaContinuar.clear();
    HistorialParaContinuar.clear();
    AdjuntoParaContinuar.clear();
    m_archivoPrueba.clear();
    m_historial.clear();
    m_ultimaSalidaPrueba.clear();
    m_rutaAdjunto.clear();
    if (m_esScriptNuevo) {
        m_scriptOriginal = QStringLiteral("No se encontró el archivo original.");
    } else {
        QFile f(RutaPyOriginal);
        m_scriptOriginal = f.open(QIODevice::ReadOnly)
                               ? QString::fromUtf8(f.readAll())
                               : QStringLiteral("No se pudo leer el script: %1").arg(f.errorString());
    }
    m_rutaPyTemporal.clear();
    m_versionRevisada.clear();
    m_pruebaExitosa = false;
    if (m_esScriptNuevo) {
        resultado.clear();
        estado = QStringLiteral("Nueva automatizacion. Describa el proceso que necesita.");
    } else {
        resultado = QStringLiteral("Script actual cargado correctamente.") + CRLF +
                    QStringLiteral("Escriba el cambio que necesita y presione Generar con IA.");
        estado = QStringLiteral("Script cargado. Puede continuar pidiendo cambios.");
    }
    probarHabilitado = false;
    aceptarHabilitado = false;
}

// Brings back an earlier conversation. An attachment that is gone from disk is dropped without a
// message, and the "ParaContinuar" copies are set along with the working fields so that they can
// be handed on again when the editor closes.
void AsistenteScript::PrepararPrompt(const QString& textoInicial, const QString& historialInicial,
                                     const QString& adjuntoInicial)
{
    PromptParaContinuar = textoInicial;
    m_historial = historialInicial;
    HistorialParaContinuar = historialInicial;
    m_rutaAdjunto = adjuntoInicial.trimmed();
    if (!m_rutaAdjunto.isEmpty() && !existeArchivo(m_rutaAdjunto))
        m_rutaAdjunto.clear();
    AdjuntoParaContinuar = m_rutaAdjunto;
    setPrompt(textoInicial);
    if (!historialInicial.trimmed().isEmpty()) {
        resultado = QStringLiteral("CONVERSACION ANTERIOR SOBRE ESTA LISTA") + CRLF + QString(42, u'-') +
                    CRLF + historialInicial;
        estado = QStringLiteral("Contexto anterior cargado. Puede continuar la conversacion.");
    }
}

// A changed request makes the last test result stale, so acceptance is withdrawn until
// ProbarScript succeeds again. The temporary version itself stays and can be tested as it is.
void AsistenteScript::setPrompt(const QString& texto)
{
    m_prompt = texto;
    PromptParaContinuar = texto;
    m_pruebaExitosa = false;
    aceptarHabilitado = false;
}

QString AsistenteScript::textoBotonAdjunto() const
{
    return m_rutaAdjunto.isEmpty() ? QStringLiteral("Adjuntar archivo...") : QStringLiteral("Adjunto listo");
}

QString AsistenteScript::ayudaBotonAdjunto() const
{
    return m_rutaAdjunto.isEmpty()
               ? QStringLiteral("Adjuntar una imagen, PDF, Excel u otro documento para esta conversacion")
               : m_rutaAdjunto;
}

void AsistenteScript::mostrarResultadoGeneracion(bool ok, const QString& detalle)
{
    resultado = ok ? QStringLiteral("El script se generó correctamente.") + CRLF + CRLF +
                         QStringLiteral("Ya podés probarlo con el botón 'Probar' antes de aceptar el cambio.")
                   : QStringLiteral("Ocurrió un error al generar el script.") + CRLF + CRLF +
                         detalle.trimmed() + CRLF + CRLF +
                         QStringLiteral("Si el error persiste, comunicate con soporte técnico.");
}

// The caller sets ocupado first, because avisar() at the end makes the window read the state. The
// cancel flag is cleared here, so a press from an earlier wait does not stop this one, and a press
// during the first display already counts.
void AsistenteScript::empezarEspera(const QString& linea)
{
    m_cancelarEspera = false;
    gCartel().CartelInicio(kTitulo, true);
    bool cancelado = false;
    gCartel().CartelMostrar(cancelado, ado::Value(linea), ado::Value(QStringLiteral("Por favor espere...")));
    if (cancelado)
        m_cancelarEspera = true;
    // The window shows the wait (its controls disabled) once the banner is up.
    avisar();
}

// Polled by the AI component and by the script runner while they wait. Once pressed, the cancel
// stays set until the next empezarEspera, so the code after the wait can still see it in
// m_cancelarEspera.
bool AsistenteScript::esperaCancelada()
{
    // The banner lets the window run meanwhile: it repaints, and its "Cancelar" (or the banner's)
    // can be pressed.
    bool cancelado = false;
    gCartel().CartelMostrar(cancelado);
    if (cancelado)
        m_cancelarEspera = true;
    return m_cancelarEspera;
}

// Every empezarEspera needs this, also on early returns and exceptions, which is why the callers
// hold it in a scope guard. Without it the banner would stay up and ocupado would stay true.
void AsistenteScript::terminarEspera()
{
    gCartel().CartelCerrar();
    ocupado = false;
}

// Replaces the prompt only when an answer with text arrived; cancellation, an error or an empty
// answer leave the user's wording alone. The old test result is dropped at the start in any case.
void AsistenteScript::MejorarConsulta()
{
    const QString instruccion = m_prompt.trimmed();
    if (instruccion.isEmpty()) {
        mensaje(QStringLiteral("Escribi primero una consulta para mejorar."), MsgStyle::Exclamation);
        return;
    }
    ocupado = true;
    m_pruebaExitosa = false;
    aceptarHabilitado = false;
    empezarEspera(QStringLiteral("Mejorando la consulta con IA..."));
    auto fin = qScopeGuard([this] { terminarEspera(); });
    try {
        std::unique_ptr<ComponenteIA> ia = crearComponente();
        ia->FijarCancelacion([this] { return esperaCancelada(); });
        const QString respuesta = MejorarInstruccion(*ia, instruccion);
        const QString error = ia->TextoUltimoError().trimmed();
        // The cancel is looked at before the error text, as a broken-off exchange may leave one,
        // and the user's own choice should not appear as a failure.
        if (m_cancelarEspera) {
            estado = QStringLiteral("Mejora cancelada. La consulta no cambió.");
            return;
        }
        if (!error.isEmpty()) {
            mensaje(error, MsgStyle::Critical);
            return;
        }
        QString texto = respuesta.trimmed();
        // Blank lines are removed altogether, since the improved request goes into the prompt box;
        // the loop is needed because four breaks in a row become two before they become one.
        while (texto.contains(CRLF + CRLF))
            texto.replace(CRLF + CRLF, CRLF);
        if (texto.isEmpty()) {
            mensaje(QStringLiteral("Kora IA no devolvio una consulta mejorada."), MsgStyle::Exclamation);
            return;
        }
        setPrompt(texto);
        estado = QStringLiteral("Consulta mejorada. Revisala antes de generar.");
    } catch (...) {
        mensaje(TextoErrorAsistente(QStringLiteral("Error al mejorar la consulta.")), MsgStyle::Critical);
    }
}

// The script's path is searched along with the request, so a fitting file name is enough. The text
// is lowered but the constants are not, so they have to be written in lower case to be found.
bool AsistenteScript::MencionaProveedorConPlantilla(const QString& pedido) const
{
    const QString texto = (pedido + QLatin1Char(' ') + RutaPyOriginal).toLower();
    return texto.contains(QString::fromLatin1(kDominioProveedorPlantilla)) ||
           texto.contains(QString::fromLatin1(kProveedorPlantilla));
}

// Checks what can be checked without the AI, withdraws the right to test or accept, and leaves the
// work to generar(). The original file is not written at any point here; the outcome is a separate
// temporary version.
void AsistenteScript::GenerarScriptTemporal()
{
    if (RutaPyOriginal.trimmed().isEmpty()) {
        mensaje(QStringLiteral("No se recibió la ruta del archivo Python original."), MsgStyle::Exclamation);
        return;
    }
    if (!existeArchivo(RutaPyOriginal) && !m_esScriptNuevo) {
        mensaje(QStringLiteral("No se encontró el archivo Python original:") + CRLF + CRLF + RutaPyOriginal,
                MsgStyle::Exclamation);
        return;
    }
    if (m_prompt.trimmed().isEmpty()) {
        mensaje(QStringLiteral("Ingresá una instrucción para ejecutar con IA."), MsgStyle::Exclamation);
        return;
    }
    m_pruebaExitosa = false;
    aceptarHabilitado = false;
    probarHabilitado = false;
    resultado = QStringLiteral("Generando versión temporal...");
    estado = QStringLiteral("Generando una versión temporal...");
    ocupado = true;
    empezarEspera(QStringLiteral("Generando script con IA..."));
    // Declared outside the guard and filled in by generar(), so the transient copy is deleted on
    // every way out, including an exception thrown halfway through the request.
    QString copiaBase;
    auto fin = qScopeGuard([&] {
        if (!copiaBase.isEmpty())
            QFile::remove(copiaBase);
        terminarEspera();
    });
    try {
        generar(copiaBase);
    } catch (...) {
        // Captured once because both the dialog and the result pane show it.
        const ErrorAsistente error = ErrorEnCursoAsistente();
        mensaje(TextoErrorAsistente(QStringLiteral("Error al generar el script temporal."), error),
                MsgStyle::Critical);
        mostrarResultadoGeneracion(false, error.detalle);
    }
}

// Prepares the runtime, assembles the request, obtains a file in one of several ways and accepts
// it only after checking it. m_rutaPyTemporal changes at the very end, so every earlier exit keeps
// the previous version on record.
void AsistenteScript::generar(QString& copiaBase)
{
    std::unique_ptr<ComponenteIA> ia = crearComponente();
    ia->FijarCancelacion([this] { return esperaCancelada(); });
    // Checked before the AI is asked, so that no request is spent when the runtime is missing.
    // ConfigurarRuntime wants the folder, not the program's own path.
    const QString python = RutaPython();
    if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
        mensaje(QStringLiteral("No se encontro el runtime Python del sistema en:") + CRLF + CRLF +
                    (python.isEmpty() ? QStringLiteral("python3") : python),
                MsgStyle::Critical);
        mostrarResultadoGeneracion(false,
                                   QStringLiteral("No se encontró el entorno Python necesario para generar "
                                                  "el script."));
        return;
    }
    const QString carpetaPython = QFileInfo(python).absolutePath();
    if (!ia->ConfigurarRuntime(carpetaPython)) {
        mensaje(QStringLiteral("KoraIA no pudo configurar el runtime Python en:") + CRLF + CRLF +
                    carpetaPython,
                MsgStyle::Critical);
        mostrarResultadoGeneracion(false,
                                   QStringLiteral("No se pudo configurar el entorno Python necesario para "
                                                  "generar el script."));
        return;
    }
    const QString anterior = m_rutaPyTemporal;
    const QString instruccion = m_prompt.trimmed();
    // Whether the request names the supplier that has a validated template: as typed.
    const bool plantilla = m_esScriptNuevo && MencionaProveedorConPlantilla(m_prompt);
    QString pedido = instruccion;
    const QString contrato = ContratoPreProceso();
    // From here the request grows in a fixed order: path rules, contract, user's request, output
    // of the last test, conversation. The path rules are put in front afterwards, so they lead
    // even when there is no contract.
    if (!contrato.isEmpty())
        pedido = QStringLiteral("CONTRATO OBLIGATORIO DEL PRE-PROCESO:") + CRLF + contrato + CRLF + CRLF +
                 QStringLiteral("SOLICITUD DEL USUARIO:") + CRLF + instruccion;
    pedido = ReglaDeRutas() + CRLF + CRLF + pedido;
    // The output of a failed test travels with the next request, which lets the user answer a
    // failure by simply generating again. It is cut to 6000 characters so that a long log does not
    // crowd out the rest.
    if (!m_ultimaSalidaPrueba.isEmpty())
        pedido += CRLF + CRLF + QStringLiteral("La ultima prueba produjo esta salida real de Python:") +
                  CRLF + RecortarTexto(m_ultimaSalidaPrueba, 6000);
    if (!m_historial.isEmpty())
        pedido += CRLF + CRLF + QStringLiteral("Contexto de la conversacion con el asistente:") + CRLF +
                  RecortarTexto(m_historial, 5000);

    const QDateTime ahora = currentDateTime();
    const QString temporal = NombreTemporal(RutaPyOriginal, ahora);
    const bool conAdjunto = !m_rutaAdjunto.isEmpty();
    QString producido;
    // The order of the branches matters. The template wins even over an existing temporary
    // version; then comes a revision of that version; then a first version of a new script; last,
    // a change to the installed original.
    if (plantilla) {
        // A new script for that supplier starts from its validated template, not from the AI.
        const QString ruta = RutaPlantillaValidada();
        if (!existeArchivo(ruta)) {
            mensaje(QStringLiteral("No se encontro la plantilla validada de %1:")
                            .arg(QString::fromLatin1(kProveedorPlantilla)) +
                        CRLF + CRLF + ruta,
                    MsgStyle::Critical);
            return;
        }
        if (!QFile::copy(ruta, temporal))
            throw NumberedError(
                kErrorCopiaArchivo,
                QStringLiteral("No se pudo copiar la plantilla validada a %1.").arg(temporal));
        producido = temporal;
    } else if (existeArchivo(anterior)) {
        // A revision starts from a copy, so the previous temporary version is still there if the
        // request fails or is cancelled.
        copiaBase = NombreBaseRevision(RutaPyOriginal, ahora);
        if (!QFile::copy(anterior, copiaBase)) {
            // The name is dropped when the copy fails, or the guard in GenerarScriptTemporal would
            // delete a file that this call did not create.
            copiaBase.clear();
            throw NumberedError(kErrorCopiaArchivo, QStringLiteral("No se pudo copiar la versión anterior."));
        }
        if (conAdjunto)
            ia->CrearPythonDesdeArchivoConAdjunto(copiaBase, pedido, QString(), m_rutaAdjunto);
        else
            ia->CrearPythonMejorado(copiaBase, pedido);
    } else if (m_esScriptNuevo) {
        if (conAdjunto)
            ia->CrearPythonDesdeTextoConArchivo(kReglasCreacion, pedido, temporal, m_rutaAdjunto);
        else
            ia->CrearPythonDesdeTexto(kReglasCreacion, pedido, temporal);
    } else if (conAdjunto) {
        ia->CrearPythonDesdeArchivoConAdjunto(RutaPyOriginal, pedido, QString(), m_rutaAdjunto);
    } else {
        ia->CrearPythonMejorado(RutaPyOriginal, pedido);
    }
    // The template branch never asked the AI, so there is no error or cancellation to look at. For
    // the others the component names the file it wrote.
    if (!plantilla) {
        const QString error = ia->ObtenerUltimoError().trimmed();
        if (m_cancelarEspera) {
            // The exchange ended without a reply: no version was written, the previous one stays.
            // The user chose it: nothing failed, and there is nothing to tell support.
            resultado = QStringLiteral("Generación cancelada. No se realizó ningún cambio.");
            estado = QStringLiteral("Generación cancelada. El original permanece sin cambios.");
            return;
        }
        if (!error.isEmpty()) {
            mensaje(error, MsgStyle::Critical);
            mostrarResultadoGeneracion(false, error);
            return;
        }
        producido = ia->ObtenerUltimoArchivo().trimmed();
    }
    // For the first version of a new script the target path was chosen here, so a file found there
    // is accepted even if the component did not report its name.
    if (producido.isEmpty() && anterior.isEmpty() && m_esScriptNuevo && existeArchivo(temporal))
        producido = temporal;
    if (producido.isEmpty() || !existeArchivo(producido)) {
        mensaje(QStringLiteral("KoraIA no devolvio un archivo temporal valido.") + CRLF + CRLF + producido,
                MsgStyle::Exclamation);
        mostrarResultadoGeneracion(false,
                                   QStringLiteral("No se pudo generar el archivo temporal del script."));
        return;
    }
    // Paths that differ only in case are taken as the same file, as they are on a case-insensitive
    // file system. On the checks below this errs towards refusing or keeping a file.
    const auto misma = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    // The base revision copy is transient: a component that answers with it has produced nothing.
    if (misma(producido, RutaPyOriginal) || (!copiaBase.isEmpty() && misma(producido, copiaBase))) {
        mensaje(QStringLiteral(
                    "KoraIA devolvio la ruta del original. No se reemplazara el archivo por seguridad."),
                MsgStyle::Critical);
        mostrarResultadoGeneracion(false, QStringLiteral("No se pudo generar una versión nueva del script."));
        return;
    }
    // The previous version goes only now that its successor has passed the checks. It is kept when
    // the component wrote the new version to the same path, and when the path is that of the
    // original.
    if (!anterior.isEmpty() && !misma(anterior, producido) && !misma(anterior, RutaPyOriginal))
        QFile::remove(anterior);
    m_rutaPyTemporal = producido;
    // That output belonged to the version just replaced and would mislead the next request.
    m_ultimaSalidaPrueba.clear();
    mostrarResultadoGeneracion(true, QString());
    estado = QStringLiteral("Temporal listo. Podés probarlo sin modificar el original.");
    probarHabilitado = true;
}

// Shows the differences and asks. The consent is remembered as the path of the version: a repeated
// test of that path does not ask again, while accepting passes false and always asks.
bool AsistenteScript::revisarVersion(const QString& pregunta, bool soloSiNoRevisada)
{
    if (soloSiNoRevisada && m_versionRevisada == m_rutaPyTemporal)
        return true;
    // A new script has nothing to compare with, so its lines appear as added.
    const QString antes = m_esScriptNuevo ? QString() : leerTodo(RutaPyOriginal);
    const QString texto = pregunta + CRLF + CRLF + QStringLiteral("Cambios respecto del script actual:") +
                          CRLF + RecortarTexto(DiferenciaTextos(antes, leerTodo(m_rutaPyTemporal)), 6000);
    if (mensaje(texto, MsgStyle::YesNo | MsgStyle::Question) != AnswerYes)
        return false;
    m_versionRevisada = m_rutaPyTemporal;
    return true;
}

// Turns an exception from the test into a message and a failed result, and closes the wait even if
// it broke off between the start of the banner and its normal end.
void AsistenteScript::ProbarScript()
{
    try {
        probar();
    } catch (...) {
        terminarEspera();
        m_pruebaExitosa = false;
        aceptarHabilitado = false;
        mensaje(TextoErrorAsistente(QStringLiteral("Error al probar el script temporal.")),
                MsgStyle::Critical);
    }
}

// Runs the temporary version against a test file and sets m_pruebaExitosa only for exit code 0
// together with a new processed file. The flag goes down first, so each early return counts as not
// tested.
void AsistenteScript::probar()
{
    m_pruebaExitosa = false;
    aceptarHabilitado = false;
    estado = QStringLiteral("Ejecutando la prueba con Python local...");
    if (m_rutaPyTemporal.isEmpty() || !existeArchivo(m_rutaPyTemporal)) {
        mensaje(QStringLiteral("No existe el archivo temporal para probar."), MsgStyle::Exclamation);
        return;
    }
    // A generated script is code from outside: it runs here only after the user has read it.
    if (!revisarVersion(QStringLiteral("Revisá el script generado antes de ejecutarlo en esta computadora. "
                                       "¿Querés ejecutar la prueba?"),
                        true)) {
        estado = QStringLiteral("Prueba cancelada. El original permanece sin cambios.");
        return;
    }
    // The test file is chosen in steps: the one used last, then the configured source, then a
    // made-up name in the scripts folder when the source may be missing. That last one is only an
    // anchor from which the script derives its output path.
    if (m_archivoPrueba.isEmpty())
        m_archivoPrueba = RutaArchivoOrigen;
    if (m_archivoPrueba.trimmed().isEmpty() && m_permitirOrigenInexistente)
        m_archivoPrueba = CarpetaScriptsPreProceso() + QStringLiteral("prueba_automatizacion.xls");
    if (!existeArchivo(m_archivoPrueba) && !m_permitirOrigenInexistente) {
        mensaje(QStringLiteral("No se encontró el archivo origen configurado:") + CRLF + CRLF +
                    m_archivoPrueba + CRLF + CRLF +
                    QStringLiteral("Seleccioná un archivo Excel para usar en esta prueba."),
                MsgStyle::Information);
        m_archivoPrueba = dialogs()
                              .openFile(QStringLiteral("Seleccionar archivo Excel para la prueba"),
                                        QStringLiteral("Archivos de Excel (*.xls *.xlsx)"))
                              .trimmed();
        if (m_archivoPrueba.isEmpty() || !existeArchivo(m_archivoPrueba)) {
            // Forgotten again, so the next test starts from the configured source instead of a bad
            // choice. A valid choice stays for later tests.
            m_archivoPrueba.clear();
            return;
        }
    }
    const QString python = RutaPython();
    if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
        mensaje(QStringLiteral("No se encuentra python.exe en:") + CRLF + CRLF +
                    (python.isEmpty() ? QStringLiteral("python3") : python),
                MsgStyle::Critical);
        return;
    }
    // Only the scripts folder's scripts are run: a version beside a script kept elsewhere is not.
    if (!EstaEnCarpetaScripts(m_rutaPyTemporal)) {
        estado = QStringLiteral("La prueba no se ejecutó. El original permanece sin cambios.");
        mensaje(
            QStringLiteral("La versión temporal no está en la carpeta de scripts de la aplicación:") + CRLF +
                CRLF + m_rutaPyTemporal + CRLF + CRLF + QStringLiteral("Solo se ejecutan los scripts de ") +
                CarpetaScriptsPreProceso() +
                QStringLiteral(". Guarde el script de la lista en esa carpeta y genere la versión de nuevo."),
            MsgStyle::Exclamation);
        return;
    }
    const auto comillas = [](const QString& ruta) { return QLatin1Char('"') + ruta + QLatin1Char('"'); };
    // For the user to read; the quotes belong to this text only. The run below receives the paths
    // as separate arguments, so a change to its options has to be repeated here by hand.
    resultado = QStringLiteral("COMANDO DE PRUEBA:") + CRLF + comillas(python) + QLatin1Char(' ') +
                comillas(m_rutaPyTemporal) + QLatin1Char(' ') + comillas(m_archivoPrueba) +
                QStringLiteral(" --visible") + CRLF + CRLF + QStringLiteral("Ejecutando Python...");
    ocupado = true;
    empezarEspera(QStringLiteral("Probando el script con Python..."));
    auto fin = qScopeGuard([this] { terminarEspera(); });
    // File times come from the system's clock, so the start is read from it too.
    const QDateTime inicio = QDateTime::currentDateTime();
    QString salida;
    // The runner writes the script's output through a pointer to the local salida and calls
    // alEsperar while it waits, where a true answer asks it to stop.
    OpcionesPreProceso opciones;
    opciones.limiteMs = kLimitePruebaMs;
    opciones.salida = &salida;
    opciones.alEsperar = [this] { return esperaCancelada(); };
    int codigo = 0;
    // A test always passes "--visible": the user watches a browser the script drives.
    QString producido = EjecutarPreProceso(m_rutaPyTemporal, m_archivoPrueba, codigo,
                                           m_permitirOrigenInexistente, true, opciones);
    // The wait is ended by hand so that the banner is down before the dialogs below. The guard was
    // only there in case the run threw.
    fin.dismiss();
    terminarEspera();
    if (codigo == kSalidaPreProcesoCancelado) {
        // Output cut short by a cancel would read like a failure in the next request to the AI, so
        // it is not kept.
        m_ultimaSalidaPrueba.clear();
        resultado += CRLF + CRLF + QStringLiteral("Prueba cancelada por el usuario.");
        estado = QStringLiteral("Prueba cancelada. El original permanece sin cambios.");
        return;
    }
    if (codigo == kSalidaPreProcesoNoIniciado) {
        // Not started: say why instead of a bare exit code.
        estado = QStringLiteral("La prueba no se ejecutó. El original permanece sin cambios.");
        resultado += CRLF + CRLF + QStringLiteral("Python no se pudo ejecutar.") +
                     (salida.trimmed().isEmpty() ? QString() : CRLF + salida.trimmed());
        mensaje(QStringLiteral("No se pudo ejecutar la prueba del script. El original no fue modificado.") +
                    (salida.trimmed().isEmpty() ? QString() : CRLF + CRLF + salida.trimmed()),
                MsgStyle::Exclamation);
        return;
    }
    // Only a new, non-empty "_procesado" file proves the version works (the runner also hands back
    // a source that already existed, which proves nothing here).
    if (!producido.isEmpty() &&
        (QFileInfo(producido).size() <= 0 || !QFileInfo(producido).completeBaseName().contains(
                                                 QStringLiteral("_procesado"), Qt::CaseInsensitive)))
        producido.clear();
    // On a timeout a plain statement replaces whatever the script had printed, and this is what
    // the next generation request will quote.
    m_ultimaSalidaPrueba = codigo == kSalidaPreProcesoTiempoAgotado
                               ? QStringLiteral("La ejecucion excedio el tiempo maximo permitido.")
                               : salida.trimmed();
    if (!m_ultimaSalidaPrueba.isEmpty())
        resultado += CRLF + CRLF + QStringLiteral("SALIDA DE PYTHON:") + CRLF + m_ultimaSalidaPrueba;
    if (codigo == 0 && producido.isEmpty()) {
        // Added to the output, not just shown, so that the next request tells the AI what went
        // wrong although the script itself reported success.
        m_ultimaSalidaPrueba +=
            CRLF + QStringLiteral("ERROR: el script termino con codigo 0 pero no genero un "
                                  "archivo _procesado nuevo.");
        const QString origen =
            m_permitirOrigenInexistente ? RutaOrigenDesdeProcesado(m_archivoPrueba) : m_archivoPrueba;
        // Looks for the usual mistake, an output written beside the script. The start is moved
        // back two seconds because file times may be coarser than the clock: a file written 0.6 s
        // after a start at 10.7 s can be stamped 10 s, which still passes the limit of 8.7 s.
        const QString enScripts = procesadoNuevo(
            CarpetaScriptsPreProceso(), QFileInfo(origen).completeBaseName(), inicio.addMSecs(-2000));
        if (!enScripts.isEmpty() && QFileInfo(enScripts).absolutePath() != QFileInfo(origen).absolutePath())
            m_ultimaSalidaPrueba +=
                CRLF + QStringLiteral("CAUSA: el _procesado se genero en la carpeta del script (") +
                enScripts +
                QStringLiteral(") y debe generarse junto al archivo origen: "
                               "Path(sys.argv[1]).resolve().parent / (stem + '_procesado.xls').");
        resultado +=
            CRLF + CRLF + QStringLiteral("ERROR DE VALIDACION: no se encontro un archivo _procesado nuevo.");
        // Gives "finished without output" its own code, so that the chain below does not take it
        // for a success or for an ordinary exit code.
        codigo = -2;
    }
    if (codigo == 0) {
        m_pruebaExitosa = true;
        aceptarHabilitado = true;
        estado = QStringLiteral("Prueba correcta. Podés aceptar y guardar el cambio.");
        resultado += CRLF + CRLF + QStringLiteral("Python finalizo correctamente (codigo 0).") + CRLF +
                     QStringLiteral("Archivo generado: ") + producido;
        mensaje(QStringLiteral("La prueba finalizó correctamente. Ya podés aceptar el cambio."),
                MsgStyle::Information);
    } else if (codigo == -2) {
        estado = QStringLiteral("La prueba fallo: el script no genero el archivo _procesado.");
        mensaje(QStringLiteral(
                    "El script termino sin informar un error, pero no genero un archivo _procesado nuevo.") +
                    CRLF + CRLF + QStringLiteral("La prueba no sera aceptada."),
                MsgStyle::Exclamation);
    } else if (codigo == kSalidaPreProcesoTiempoAgotado) {
        estado = QStringLiteral("La prueba excedió el tiempo máximo. El original permanece sin cambios.");
        resultado += CRLF + CRLF + QStringLiteral("La prueba excedió el tiempo máximo permitido.");
        mensaje(QStringLiteral("El script excedió el tiempo máximo permitido y fue cancelado."),
                MsgStyle::Exclamation);
    } else {
        estado = QStringLiteral("La prueba falló. El original permanece sin cambios.");
        resultado += CRLF + CRLF + QStringLiteral("Python finalizó con código %1.").arg(codigo);
        mensaje(QStringLiteral("La prueba del script no fue exitosa. El original no fue modificado.") + CRLF +
                    QStringLiteral("Código de salida: %1").arg(codigo),
                MsgStyle::Exclamation);
    }
}

// Checks everything again, since files may have gone since the test, and asks for a last
// confirmation. Any refusal or failure returns false, and m_pruebaExitosa is left as it was.
bool AsistenteScript::AceptarCambio()
{
    if (!m_pruebaExitosa) {
        mensaje(QStringLiteral("Primero debés probar correctamente el script temporal."),
                MsgStyle::Exclamation);
        return false;
    }
    if (!existeArchivo(RutaPyOriginal) && !m_esScriptNuevo) {
        mensaje(QStringLiteral("No se encontró el archivo original."), MsgStyle::Critical);
        return false;
    }
    if (!existeArchivo(m_rutaPyTemporal)) {
        mensaje(QStringLiteral("No se encontró el archivo temporal."), MsgStyle::Critical);
        return false;
    }
    if (!revisarVersion(QStringLiteral("La prueba finalizó correctamente.") + CRLF + CRLF +
                            QStringLiteral("¿Querés guardar esta versión como definitiva?"),
                        false))
        return false;
    QString backup;
    try {
        backup = reemplazarOriginal();
    } catch (...) {
        mensaje(TextoErrorAsistente(QStringLiteral("Error al aceptar el cambio del script.")),
                MsgStyle::Critical);
        return false;
    }
    // Recorded only after the replacement has succeeded. Exactly one of the two flags passed is
    // true: the first for a new script, the second for a changed one.
    QString complemento;
    RegistrarAccionComprobante(QStringLiteral("PSYN"), QFileInfo(RutaPyOriginal).fileName(), complemento,
                               m_esScriptNuevo, !m_esScriptNuevo, false,
                               QStringLiteral("Script de pre-proceso aceptado: ") + RutaPyOriginal, QString(),
                               false);
    if (m_esScriptNuevo)
        mensaje(QStringLiteral("La nueva automatizacion se creo correctamente en:") + CRLF + CRLF +
                    RutaPyOriginal,
                MsgStyle::Information);
    else
        mensaje(QStringLiteral("El script se actualizó correctamente.") + CRLF + CRLF +
                    QStringLiteral("Se guardó una copia de seguridad en:") + CRLF + backup,
                MsgStyle::Information);
    // The temporary file is already gone, so its path is cleared too. With m_cierreConfirmado set,
    // PuedeCerrar lets the window go without another question.
    m_rutaPyTemporal.clear();
    m_pruebaExitosa = false;
    CambioAceptado = true;
    m_cierreConfirmado = true;
    return true;
}

// Backs up, copies the new version beside the original, swaps it in and only then deletes the
// temporary version. Each step is verified and throws on failure; AceptarCambio turns that into a
// message. The returned backup path names a real file only when the script was not new.
QString AsistenteScript::reemplazarOriginal()
{
    // Without a folder in the path, the backup name would fall back to the scripts folder while
    // the script itself resolved against the current directory.
    if (!RutaPyOriginal.contains(QLatin1Char('/')))
        throw NumberedError(kErrorRutaOriginal, QStringLiteral("La ruta del original no es válida."));
    const QString backup = RutaBackupScript(RutaPyOriginal, currentDateTime());
    if (!m_esScriptNuevo) {
        const QString carpeta = QFileInfo(backup).absolutePath();
        if (!QFileInfo::exists(carpeta))
            QDir().mkpath(carpeta);
        // QFile::copy refuses to overwrite, so a file left under that name has to go first. The
        // copy is then checked on disk before the original is touched.
        QFile::remove(backup);
        if (!QFile::copy(RutaPyOriginal, backup) || !existeArchivo(backup))
            throw NumberedError(kErrorBackupOriginal,
                                QStringLiteral("No se pudo verificar el backup del original."));
    }
    // Copy beside, then rename over the script: the script is never left half-written.
    const QString nuevo = RutaPyOriginal + QStringLiteral(".nuevo");
    // A leftover from an interrupted attempt would make the copy fail, for the same reason. For
    // "lista.py" the new version waits as "lista.py.nuevo", in the same folder, so the rename does
    // not have to move it elsewhere.
    QFile::remove(nuevo);
    if (!QFile::copy(m_rutaPyTemporal, nuevo))
        throw NumberedError(kErrorReemplazoOriginal,
                            QStringLiteral("No se pudo verificar el reemplazo del original."));
    // QFile::rename does not replace an existing file, so the old script must be removed first. By
    // now both its backup and the complete new copy are in place.
    QFile::remove(RutaPyOriginal);
    if (!QFile::rename(nuevo, RutaPyOriginal) || !existeArchivo(RutaPyOriginal))
        throw NumberedError(kErrorReemplazoOriginal,
                            QStringLiteral("No se pudo verificar el reemplazo del original."));
    // Deleted last: if any step above throws, the tested version is still on disk.
    QFile::remove(m_rutaPyTemporal);
    return backup;
}

// Asks only when there is a temporary version to lose. Any answer but Yes keeps the editor open
// and the file in place; otherwise the closing is marked as confirmed, so PuedeCerrar does not ask
// a second time.
bool AsistenteScript::CancelarEditor()
{
    if (!m_rutaPyTemporal.isEmpty() && existeArchivo(m_rutaPyTemporal)) {
        if (mensaje(QStringLiteral("Existe una versión temporal generada. ¿Querés descartarla?"),
                    MsgStyle::YesNo | MsgStyle::Question) != AnswerYes)
            return false;
        QFile::remove(m_rutaPyTemporal);
    }
    m_rutaPyTemporal.clear();
    m_pruebaExitosa = false;
    m_cierreConfirmado = true;
    return true;
}

// For a window closed by other means than accepting or cancelling. After a Yes the path is
// cleared, so being asked again for the same closing does not repeat the question.
bool AsistenteScript::PuedeCerrar()
{
    if (m_cierreConfirmado)
        return true;
    if (!m_rutaPyTemporal.isEmpty() && existeArchivo(m_rutaPyTemporal)) {
        if (mensaje(QStringLiteral("Existe una version temporal generada. ¿Querés descartarla?"),
                    MsgStyle::YesNo | MsgStyle::Question) != AnswerYes)
            return false;
        QFile::remove(m_rutaPyTemporal);
        m_rutaPyTemporal.clear();
    }
    return true;
}

// Keeps only the path, so the file has to stay where it is until it is sent. Cancelling the dialog
// or picking an unusable file leaves the earlier attachment in force.
void AsistenteScript::Adjuntar()
{
    const QString ruta =
        dialogs()
            .openFile(
                QStringLiteral("Seleccionar archivo para Kora IA"),
                QStringLiteral("Archivos admitidos (*.png *.jpg *.jpeg *.gif *.webp *.pdf *.xls *.xlsx *.csv "
                               "*.txt *.md *.json *.html *.htm *.xml *.doc *.docx *.rtf *.odt *.ppt *.pptx);;"
                               "Imagenes (*.png *.jpg *.jpeg *.gif *.webp);;"
                               "Documentos (*.pdf *.xls *.xlsx *.csv *.txt *.md *.json *.html *.htm *.xml "
                               "*.doc *.docx *.rtf *.odt *.ppt *.pptx)"))
            .trimmed();
    if (ruta.isEmpty())
        return;
    const QFileInfo info(ruta);
    if (!info.isFile() || !info.isReadable()) {
        mensaje(QStringLiteral("No se pudo leer el archivo elegido:") + CRLF + CRLF + ruta,
                MsgStyle::Exclamation);
        return;
    }
    // A file of exactly the limit is still accepted. The message spells out its own figure, so it
    // has to be changed together with kLimiteAdjunto.
    if (info.size() > kLimiteAdjunto) {
        mensaje(QStringLiteral("El archivo supera el limite de 15 MB."), MsgStyle::Exclamation);
        return;
    }
    // Nothing clears this after sending: the attachment goes with every later question and
    // generation until QuitarAdjunto or another choice.
    m_rutaAdjunto = ruta;
    AdjuntoParaContinuar = ruta;
    estado = QStringLiteral("Adjunto listo. Se enviara con la proxima consulta o generacion.");
}

void AsistenteScript::QuitarAdjunto()
{
    m_rutaAdjunto.clear();
    AdjuntoParaContinuar.clear();
    estado = QStringLiteral("Adjunto quitado.");
}

// A question changes neither the script nor the test result, so a version that passed its test can
// still be accepted afterwards. The exchange itself is in consultar(); this method holds the wait
// and reports exceptions.
void AsistenteScript::ConsultarAsistente()
{
    const QString pregunta = m_prompt.trimmed();
    if (pregunta.isEmpty()) {
        mensaje(QStringLiteral("Escribi una pregunta sobre esta importacion de precios."),
                MsgStyle::Information);
        return;
    }
    ocupado = true;
    estado = QStringLiteral("Consultando al asistente de importacion de precios...");
    empezarEspera(QStringLiteral("Consultando al asistente de importacion de precios..."));
    auto fin = qScopeGuard([this] { terminarEspera(); });
    try {
        consultar(pregunta);
    } catch (...) {
        mensaje(TextoErrorAsistente(QStringLiteral("Error al consultar el asistente.")), MsgStyle::Critical);
    }
}

void AsistenteScript::consultar(const QString& pregunta)
{
    std::unique_ptr<ComponenteIA> ia = crearComponente();
    ia->FijarCancelacion([this] { return esperaCancelada(); });
    // The temporary version takes precedence, so the answers are about what the user is working on
    // now and not about the installed script.
    const QString script = existeArchivo(m_rutaPyTemporal) ? m_rutaPyTemporal : RutaPyOriginal;
    QString pedido =
        QStringLiteral(
            "Sos el asistente de importacion de listas de precios de Kora Gestion. "
            "Responde solamente consultas relacionadas con descargar, leer, transformar, validar o "
            "importar listas de precios; "
            "scraping de proveedores; archivos Excel, CSV o PDF; y diagnostico del script Python de esta "
            "pantalla. "
            "Si preguntan por otro tema, indica brevemente que este asistente solo atiende importacion de "
            "precios. "
            "No inventes resultados de pruebas ni credenciales. El Python portable tiene Playwright, "
            "openpyxl y pandas, pero no requests ni Selenium. "
            "No devuelvas codigo ni un script completo en esta consulta. Responde en texto simple, sin "
            "Markdown, con un maximo de 12 lineas y exactamente estas secciones: "
            "DIAGNOSTICO, QUE HACER, INSTRUCCION PARA GENERAR. La ultima seccion debe contener una "
            "instruccion breve que pueda usarse con Generar con IA.") +
        CRLF + CRLF;
    pedido += QStringLiteral("ARCHIVO ORIGEN O DESTINO: ") + RutaArchivoOrigen + CRLF +
              QStringLiteral("SCRIPT ACTUAL: ") + script + CRLF;
    const QString contrato = ContratoPreProceso();
    if (!contrato.isEmpty())
        pedido += CRLF + QStringLiteral("CONTRATO OBLIGATORIO DEL PRE-PROCESO:") + CRLF + contrato + CRLF;
    if (!m_ultimaSalidaPrueba.isEmpty())
        pedido += QStringLiteral("ULTIMA SALIDA DE PRUEBA:") + CRLF +
                  RecortarTexto(m_ultimaSalidaPrueba, 6000) + CRLF;
    // For a new automation with nothing generated yet there is no file, and the section is left
    // out instead of carrying a "could not read" note.
    if (existeArchivo(script))
        pedido += CRLF + QStringLiteral("CONTENIDO DEL SCRIPT:") + CRLF + LeerTextoUtf8(script, 12000) + CRLF;
    if (!m_historial.isEmpty())
        pedido +=
            CRLF + QStringLiteral("CONVERSACION RECIENTE:") + CRLF + RecortarTexto(m_historial, 6000) + CRLF;
    pedido += CRLF + QStringLiteral("PREGUNTA ACTUAL:") + CRLF + pregunta;
    QString respuesta = m_rutaAdjunto.isEmpty() ? ia->ResponderPrompt(pedido)
                                                : ia->ResponderPromptConAdjunto(pedido, m_rutaAdjunto);
    respuesta = LimpiarRespuestaIA(respuesta.trimmed());
    const QString error = ia->TextoUltimoError().trimmed();
    // As in the other AI calls, the cancel comes before the error. None of the three refusals
    // below reaches the history, which therefore holds complete exchanges only.
    if (m_cancelarEspera) {
        estado = QStringLiteral("Consulta cancelada. No se realizó ningún cambio.");
        return;
    }
    if (!error.isEmpty()) {
        mensaje(error, MsgStyle::Critical);
        estado = QStringLiteral("La consulta no pudo completarse.");
        return;
    }
    if (respuesta.isEmpty()) {
        mensaje(QStringLiteral("El asistente no devolvio una respuesta."), MsgStyle::Exclamation);
        return;
    }
    m_historial += QStringLiteral("USUARIO: ") + pregunta + CRLF + QStringLiteral("ASISTENTE: ") + respuesta +
                   CRLF + CRLF;
    // The cut takes out the middle: the opening of the conversation and the latest exchanges
    // remain, each side with 4000 characters. The prompts cut it further when they quote it.
    m_historial = RecortarTexto(m_historial, 8000);
    HistorialParaContinuar = m_historial;
    resultado =
        QStringLiteral("CONVERSACION SOBRE ESTA LISTA") + CRLF + QString(42, u'-') + CRLF + m_historial;
    estado = QStringLiteral(
        "Respuesta lista. Puede preguntar de nuevo o pedir una correccion con Generar con IA.");
}

// Builds a prompt to be pasted into some other chat, and neither calls the AI nor changes any
// state. That chat cannot open local files, so contract, script and test output are included as
// text, while the attachment is only named for the user to add.
QString AsistenteScript::ArmarPromptExterno() const
{
    QStringList bloques;
    bloques << QStringLiteral(
        "Necesito que generes o corrijas un script Python de pre-proceso para importar una "
        "lista de precios en Kora Gestion.");
    bloques << QStringLiteral("INSTRUCTIVO PUBLICO OBLIGATORIO:") + CRLF + UrlInstructivo() + CRLF +
                   QStringLiteral(
                       "Lee este instructivo antes de responder y cumple todas sus reglas. Si no puedes "
                       "acceder al enlace, utiliza el contrato tecnico incluido debajo.");
    bloques << QStringLiteral("SOLICITUD DEL USUARIO:") + CRLF + m_prompt.trimmed();
    bloques << QStringLiteral("RUTA FINAL ESPERADA DEL SCRIPT:") + CRLF + RutaPyOriginal;
    bloques << QStringLiteral("RUTA ANCLA DEL ARCHIVO ORIGEN O DESCARGADO:") + CRLF + RutaArchivoOrigen;
    const QString contrato = ContratoPreProceso();
    if (!contrato.isEmpty())
        bloques << QStringLiteral("CONTRATO TECNICO OBLIGATORIO:") + CRLF + contrato;
    if (!m_rutaAdjunto.isEmpty())
        bloques << QStringLiteral("ARCHIVO DE REFERENCIA QUE ADJUNTARE A ESTA CONVERSACION:") + CRLF +
                       m_rutaAdjunto;
    // Same precedence as in consultar(), but with 30000 characters instead of 12000, since here
    // the script has to come back complete and not merely be discussed.
    const QString script = existeArchivo(m_rutaPyTemporal) ? m_rutaPyTemporal : RutaPyOriginal;
    if (existeArchivo(script))
        bloques << QStringLiteral("SCRIPT PYTHON ACTUAL PARA CORREGIR O USAR COMO BASE:") + CRLF +
                       LeerTextoUtf8(script, 30000);
    if (!m_ultimaSalidaPrueba.isEmpty())
        bloques << QStringLiteral("ULTIMA SALIDA REAL DE LA PRUEBA:") + CRLF +
                       RecortarTexto(m_ultimaSalidaPrueba, 8000);
    bloques << QStringLiteral(
        "IMPORTANTE: devuelve unicamente el contenido completo del archivo .py, sin "
        "explicaciones, sin diferencias y sin bloques Markdown. No inventes URLs de descarga: "
        "navega desde la URL indicada y detecta el enlace real. El script debe comprobar que el "
        "archivo _procesado existe y no esta vacio antes de devolver codigo de salida 0.");
    return bloques.join(CRLF + CRLF);
}

} // namespace corvina
