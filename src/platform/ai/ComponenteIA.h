#pragma once
// The AI component of the script assistant: writes and improves Python pre-process scripts and
// answers questions, over an HTTP chat-completions endpoint of the common JSON shape (a hosted
// service or a local model server). Every operation reports its failure through
// ObtenerUltimoError (TextoUltimoError is the same text): "" after a success, else a Spanish text
// for the user. A produced script is always a new file; the given script is never written.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace corvina {

// Settings of section [IA] of "corvina.ini" in the data folder: Direccion (the endpoint's full
// address, e.g. https://host/v1/chat/completions; plain http only on this computer), Modelo, Clave
// (encrypted as corvina --cifrar-clave prints it; sent as a bearer token to that address only,
// never logged nor shown) and TiempoLimite (seconds the whole exchange may take, 120 by default).
struct ConfiguracionIA {
    QString direccion;
    QString modelo;
    QString clave;
    int limiteMs = 120000;
};
ConfiguracionIA LeerConfiguracionIA();

class ComponenteIA {
public:
    virtual ~ComponenteIA() = default;
    // False when the Python runtime in `carpetaPython` cannot be used.
    virtual bool ConfigurarRuntime(const QString& carpetaPython) = 0;
    virtual void CrearPythonDesdeTexto(const QString& reglas, const QString& pedido,
                                       const QString& salida) = 0;
    virtual void CrearPythonDesdeTextoConArchivo(const QString& reglas, const QString& pedido,
                                                 const QString& salida, const QString& adjunto) = 0;
    virtual void CrearPythonMejorado(const QString& script, const QString& pedido) = 0;
    virtual void CrearPythonDesdeArchivoConAdjunto(const QString& script, const QString& pedido,
                                                   const QString& extra, const QString& adjunto) = 0;
    virtual QString ObtenerUltimoError() const = 0;
    virtual QString ObtenerUltimoArchivo() const = 0;
    virtual QString ResponderPrompt(const QString& pedido) = 0;
    virtual QString ResponderPromptConAdjunto(const QString& pedido, const QString& adjunto) = 0;
    QString TextoUltimoError() const { return ObtenerUltimoError(); }
    // nullopt: the component has no such operation (the caller falls back to ResponderPrompt).
    virtual std::optional<QString> MejorarPrompt(const QString& instruccion, const QString& tipo,
                                                 const QString& contrato) = 0;
    // Asked now and then while a reply is awaited; true ends the wait with an error and no result.
    virtual void FijarCancelacion(std::function<bool()> cancelado) { (void)cancelado; }
};

// The component over HTTP with the given settings.
class ClienteIA : public ComponenteIA {
public:
    explicit ClienteIA(ConfiguracionIA configuracion);
    bool ConfigurarRuntime(const QString& carpetaPython) override;
    void CrearPythonDesdeTexto(const QString& reglas, const QString& pedido, const QString& salida) override;
    void CrearPythonDesdeTextoConArchivo(const QString& reglas, const QString& pedido, const QString& salida,
                                         const QString& adjunto) override;
    void CrearPythonMejorado(const QString& script, const QString& pedido) override;
    void CrearPythonDesdeArchivoConAdjunto(const QString& script, const QString& pedido, const QString& extra,
                                           const QString& adjunto) override;
    QString ObtenerUltimoError() const override { return m_error; }
    QString ObtenerUltimoArchivo() const override { return m_archivo; }
    QString ResponderPrompt(const QString& pedido) override;
    QString ResponderPromptConAdjunto(const QString& pedido, const QString& adjunto) override;
    std::optional<QString> MejorarPrompt(const QString& instruccion, const QString& tipo,
                                         const QString& contrato) override;
    void FijarCancelacion(std::function<bool()> cancelado) override { m_cancelado = std::move(cancelado); }

private:
    QString conversar(const QString& sistema, const QString& pedido, const QString& adjunto);
    void crear(const QString& sistema, const QString& pedido, const QString& adjunto, const QString& salida,
               const QString& junto);
    ConfiguracionIA m_config;
    QString m_error;
    QString m_archivo;
    std::function<bool()> m_cancelado;
};

// The script inside a reply: the first fenced block (its language word dropped), else the whole
// reply trimmed.
QString ExtraerScript(const QString& respuesta);

// Writes `texto` to a file that did not exist before: `deseada` when free, else a name beside it
// with a number added. Returns the path written, "" on failure.
QString EscribirArchivoNuevo(const QString& deseada, const QString& texto);

} // namespace corvina
