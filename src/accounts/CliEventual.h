#pragma once
// The account dialog's model: confirms or creates the supplier or customer account a caller
// needs. It holds the twelve boxes' texts (found by their DataField, never by a fixed index),
// the description labels, the status line, the captions the mode sets, and every rule: the field
// checks, the lookups, the CUIT check and fill from the suppliers on file or the tax registry,
// the creation and numbering of accounts and the change-only update. The window FrmCliEventual
// shows it; the caller reads Aceptar and gCodigo afterwards.

#include "platform/ado/Recordset.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

namespace corvina {

// One text box of the dialog, by its index in txtFields.
struct CampoCliEventual {
    int indice;
    const char* dataField;
    const char* tag; // the table of its codes; "" for free text
    int largoMaximo;
    int ordenTab;
    const char* etiqueta;
    const char* tooltip;
};
inline constexpr int kCamposCliEventual = 12;
// Indexed by txtFields index.
const std::array<CampoCliEventual, kCamposCliEventual>& CamposCliEventual();
// Tables described by lblDetalle 0, 1 and 2.
inline constexpr std::array<const char*, 3> kTablasDetalle{"TA_TIPODOCUMENTO", "TA_ESTADOS", "TA_CONDIVA"};

// What a creation member did.
enum class ResultadoAlta {
    NadaEscrito, // nothing written; gCodigo as it was
    Creada,      // both rows written; gCodigo is the new account
    Existente,   // an account with the same document exists; gCodigo is it
    Error        // the database refused the account: nothing written, the operator was told
};

class CliEventual : public QObject {
    Q_OBJECT
public:
    explicit CliEventual(QObject* parent = nullptr);

    // ---- The caller's interface -----------------------------------------------------------
    bool Aceptar = false;
    QString gCodigo;
    bool EsEventual = false; // held for callers
    bool esCliente = false;
    bool EsDesdeMaestro = false;
    bool Automatico = false; // held for callers

    // ---- What the window shows --------------------------------------------------------------
    QString caption;
    QString captionAceptar;
    bool aceptarHabilitado = true;
    QString captionEventual;
    bool eventualVisible = true;
    bool eventualHabilitado = true;
    bool serviciosVisible = false;
    bool servicios = false; // ChkServicios, set and read by the caller
    bool consultarHabilitado = false;
    std::array<QString, 3> detalle{QStringLiteral("..."), QStringLiteral("..."), QStringLiteral("...")};
    std::array<QString, 3> detalleTooltip;
    QString proceso; // LblProceso
    bool procesoFondoBlanco = false;

    // ---- State ------------------------------------------------------------------------------
    int mIndiceActual = 0;
    bool mHayError = false;
    bool mValidandoTodo = false;
    bool mCuentaNueva = false;
    std::shared_ptr<ado::Recordset> mRsCuenta;
    QString mCuentaGuardada; // the account found by the CUENTA check, its code as stored
    QString mTablaCuentas;

    // ---- Boxes ------------------------------------------------------------------------------
    QString texto(int indice) const;
    // The view's edit: no signal back. Cut to the box's limit (largoMaximo).
    void setTexto(int indice, const QString& texto);
    // The box's limit: its design width, or the length of a longer value the program loaded.
    int largoMaximo(int indice) const;
    // The index of the box bound to `dataField` (any letter case); -1 when none.
    static int IndiceCampo(const QString& dataField);
    QString textoCampo(const QString& dataField) const;
    void asignarCampo(const QString& dataField, const QString& texto);

    // ---- Lifecycle and events ----------------------------------------------------------------
    // Load: the mode's captions, VAT condition 1 and its document type.
    void Cargar();
    // The dialog became active: "AltaClientesSoloEventuales" read again.
    void Activar();
    void focoRecibido(int indice);
    // Enter (or a chosen code) on a box: the field check; true when the focus may move on.
    bool confirmarCampo(int indice);

    // ---- Field checks -----------------------------------------------------------------------
    void CampoValida(int indice);
    bool LongitudCtaCli_Pro_Valida(const QString& Cuenta);
    void DisplayErrorLongitud(const QString& Titulo);
    void AsignarDatos();
    void MostrarDescripcionCodigo(const QString& dataField, QString& mensaje);
    void Inicializa();

    // ---- Lookups ----------------------------------------------------------------------------
    // F5: the lookup of the box at mIndiceActual.
    void Consultar();

    // ---- Creation ---------------------------------------------------------------------------
    ResultadoAlta AgregarProveedor(bool ProveedoresVarios);
    ResultadoAlta AgregarCliente(bool ConsFinal);
    // The next free code under the title; "" (after a message) when none can be proposed.
    QString UltimoClienteProveedor(const QString& Titulo, bool EsProveedor);

    // ---- CUIT -------------------------------------------------------------------------------
    void CmdValidaCuit_Click();
    QString BuscarCodigoProveedor(const QString& razonSocial, const QString& nroDocumento, QString& Nombre,
                                  QString& TipoDoc, QString& NumeroDoc, QString& Direccion,
                                  QString& Localidad, QString& CP, QString& prov, QString& CondicionIva,
                                  QString& mensaje);
    QString CodProvincia(const QString& prov);
    static QString SoloDigitos(const QString& s);

    // ---- Commands ---------------------------------------------------------------------------
    bool DatosValidos();
    void CmdAceptar_Click();
    // True when the dialog is to be hidden (accepted).
    bool CmdSoloAceptar_Click();
    void CmdEventual_Click();
    void CmdModificar_Click();
    void CmdConstancia_Click();
    // The address the certificate-of-registration command opens.
    QString DireccionConstancia() const;

signals:
    // The model changed the text of a box.
    void campoCambiado(int indice);
    // Captions, labels, the status line or the enabled states changed; `repintar` asks for an
    // immediate repaint (progress texts shown during a wait).
    void estadoCambiado(bool repintar = false);
    // A value was chosen for the box and passed its check: the focus moves to the next field.
    void pasarSiguiente(int indice);
    // The box receives the focus.
    void enfocar(int indice);

private:
    void fallar(const QString& texto);
    void mostrarProceso(const QString& texto, bool repintar = true);
    ResultadoAlta insertarCuenta(const QString& codigo, const QString& nombre, const QString& tipoVista,
                                 const QString& sqlAdic, const std::vector<ado::Value>& valoresAdic);
    bool buscarPorDocumento(const QString& vista, const QString& documento);
    // A value the program loads: kept whole, the box's limit widened to it.
    void cargarTexto(int indice, const QString& texto);
    std::array<QString, kCamposCliEventual> m_textos;
    std::array<int, kCamposCliEventual> m_largos{};
};

} // namespace corvina
