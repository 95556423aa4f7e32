#pragma once
// The script assistant: the AI writes or improves a list's pre-process script as a temporary
// version beside it; the user tests that version on the list's source and, once it passed,
// accepts it, which backs up the old script into "backup/" and puts the version in its place.
// The window (unattended/ui/FrmPromptIA) only shows this state and forwards its buttons here.

#include "platform/ai/ComponenteIA.h"
#include "unattended/PreProceso.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace corvina {

// Texts given to the AI and the helpers that build, read, shorten and clean them.
QString RecortarTexto(const QString& texto, int limite);
QString LimpiarRespuestaIA(QString texto);
QString ReglaDeRutas();
// The contract file "instructivo_pedir_preproceso_gpt.md" of the scripts folder ("" when missing).
QString ContratoPreProceso();
// The public instructions page: [IA] Instructivo of corvina.ini.
QString UrlInstructivo();
QString LeerTextoUtf8(const QString& ruta, int limite);
// Names of a script's versions (time stamp "yyyyMMdd_hhmmss"); the base revision adds the
// milliseconds as three digits.
QString NombreTemporal(const QString& ruta, const QDateTime& momento);
QString NombreBaseRevision(const QString& ruta, const QDateTime& momento);
QString RutaBackupScript(const QString& ruta, const QDateTime& momento);
// A line diff of two texts ("- " removed, "+ " added, "  " kept), for reviewing a generated version.
QString DiferenciaTextos(const QString& antes, const QString& despues);

// The improved instruction: the component's MejorarPrompt, or, when it has none, the same request
// through ResponderPrompt. The component's error, if any, is left in its TextoUltimoError.
QString MejorarInstruccion(ComponenteIA& componente, const QString& instruccion);

// The web domain of the supplier whose validated template script the scripts folder holds
// (kProveedorPlantilla).
inline constexpr const char* kDominioProveedorPlantilla = "tiendavolta.com.ar";
QString RutaPlantillaValidada();

// Error numbers of the acceptance (the object-defined errors 2100 to 2102).
constexpr long kErrorRutaOriginal = -2147219404;
constexpr long kErrorBackupOriginal = -2147219403;
constexpr long kErrorReemplazoOriginal = -2147219402;

// The error being handled (call it inside a catch): its number (51, the family's "internal
// error", when it carries none) and its description as a person reads it.
struct ErrorAsistente {
    long numero = 51;
    QString detalle;
};
ErrorAsistente ErrorEnCursoAsistente();

// The text of the window's error boxes for that error: `encabezado` + CR LF CR LF + "Nro: " +
// number + CR LF + "Detalle: " + description (the error being handled when none is given).
QString TextoErrorAsistente(const QString& encabezado);
QString TextoErrorAsistente(const QString& encabezado, const ErrorAsistente& error);

// The largest file that may be attached for the AI.
constexpr qint64 kLimiteAdjunto = 15728640;
// How long a test run of a version may take.
constexpr int kLimitePruebaMs = 500000;

class AsistenteScript {
public:
    using FabricaIA = std::function<std::unique_ptr<ComponenteIA>()>;
    // Without a factory the component is the HTTP client with the settings of corvina.ini.
    explicit AsistenteScript(FabricaIA fabrica = {});

    // What the opener reads back once the window has closed.
    QString RutaPyOriginal;
    QString RutaArchivoOrigen;
    bool CambioAceptado = false;
    QString PromptParaContinuar;
    QString HistorialParaContinuar;
    QString AdjuntoParaContinuar;

    void CargarScript(const QString& rutaPy, const QString& rutaOrigen, bool permitirOrigenInexistente);
    void PrepararPrompt(const QString& textoInicial, const QString& historialInicial,
                        const QString& adjuntoInicial);

    // The instruction box; every change voids a passed test.
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString& texto);

    // Commands. Those that close the window return true when it may close.
    void MejorarConsulta();
    void GenerarScriptTemporal();
    void ProbarScript();
    bool AceptarCambio();
    bool CancelarEditor();
    bool PuedeCerrar(); // the window is about to close for any other reason
    void Adjuntar();
    void QuitarAdjunto();
    void ConsultarAsistente();
    QString ArmarPromptExterno() const;
    // True when the request (with the script's path) names the supplier that has a template.
    bool MencionaProveedorConPlantilla(const QString& pedido) const;
    // Ends the wait for the AI or for a test run under way; nothing changes.
    void CancelarEspera() { m_cancelarEspera = true; }
    // The script shown in the read-only panel (or why it cannot be shown).
    QString textoScriptOriginal() const { return m_scriptOriginal; }

    // What the window shows.
    QString resultado;
    QString estado;
    bool probarHabilitado = false;
    bool aceptarHabilitado = false;
    bool ocupado = false;
    QString textoBotonAdjunto() const;
    QString ayudaBotonAdjunto() const;
    bool quitarAdjuntoHabilitado() const { return !m_rutaAdjunto.isEmpty(); }
    // Called around the AI's and Python's waits so that the window can repaint.
    std::function<void()> alCambiar;

    QString rutaPyTemporal() const { return m_rutaPyTemporal; }
    bool pruebaExitosa() const { return m_pruebaExitosa; }
    QString ultimaSalidaPrueba() const { return m_ultimaSalidaPrueba; }
    QString historial() const { return m_historial; }
    bool esScriptNuevo() const { return m_esScriptNuevo; }

private:
    std::unique_ptr<ComponenteIA> crearComponente() const;
    void mostrarResultadoGeneracion(bool ok, const QString& detalle);
    // The generation's steps after the banner opened; `copiaBase` receives the base revision copy.
    void generar(QString& copiaBase);
    void probar();
    void consultar(const QString& pregunta);
    // Backs the script up and puts the tested version in its place; returns the backup's path.
    // Raises the acceptance's numbered errors.
    QString reemplazarOriginal();
    bool revisarVersion(const QString& pregunta, bool soloSiNoRevisada);
    void avisar();
    // Opens the busy banner (with its "Cancelar") for a wait; false once the user cancelled.
    void empezarEspera(const QString& linea);
    bool esperaCancelada();
    void terminarEspera();

    FabricaIA m_fabrica;
    QString m_prompt;
    QString m_rutaPyTemporal;
    QString m_versionRevisada;
    bool m_esScriptNuevo = false;
    bool m_permitirOrigenInexistente = false;
    bool m_pruebaExitosa = false;
    bool m_cierreConfirmado = false;
    QString m_archivoPrueba;
    QString m_historial;
    QString m_ultimaSalidaPrueba;
    QString m_rutaAdjunto;
    QString m_scriptOriginal;
    bool m_cancelarEspera = false;
};

} // namespace corvina
