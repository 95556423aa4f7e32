#pragma once
// The list record: the state and rules of the list editor of the main window with no window.
// One row of V_TA_TREVALO (source, statement, options, supplier account, statistics), its mapping
// rows in V_TA_INTERFACES_ASIGNACIONCAMPOS and its settings rows. The window is a view over
// this object; the synchronization run loads and validates every list through it and reads the
// boxes and check boxes as the load left them.
//
// The option check boxes and their click handlers live in OpcionesLista.cpp (same class).

#include "platform/ado/Recordset.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace corvina::sync {

// Texts of the list editor's messages.
namespace MensajesLista {
inline const QString CuentaInexistente = QStringLiteral("No existe el codigo de cuenta es inexistente");
inline const QString PoliticaInexistente = QStringLiteral("No existe la politica de precios indicada");
inline const QString FaltaNombre = QStringLiteral("Debe ingresar el nombre de la lista");
inline const QString NombreConPuntoYComa = QStringLiteral("El nombre de la lista no puede contener \";\"");
inline const QString FaltaOdbc = QStringLiteral("Debe ingresar el nombre del ODBC");
inline const QString FaltaOrigen =
    QStringLiteral("Debe indicar el Archivo de Origen de la lista (use \"Buscar >\"); la lista no se grabo.");
inline const QString TituloAviso = QStringLiteral("Aviso al operador...");
inline const QString ConfirmaBaja = QStringLiteral("Confirma la baja de este registro?");
inline const QString BloqueoGeneral =
    QStringLiteral("No se puede cambiar, porque ya esta configurado en la configuracion general.");
} // namespace MensajesLista

// One row of the mapping grid: column 0 ("Campo", the target name) and column 2 ("Campo
// Origen", the source field or fields).
struct FilaMapeo {
    QString campo;
    QString origen;
};

class RegistroLista {
public:
    // The elements of the control array txtFields by index (element 11, the main tab's supplier
    // box, has no DataField).
    enum Campo {
        Proveedor = 0,
        Odbc = 1,
        Sentencia = 2,
        CuentaProveedor = 3,
        PoliticaPrecios = 4,
        Tabla = 5,
        Usuario = 6,
        Pasword = 7,
        SqlPrevio = 8,
        Condicion = 9,
        Lista = 10,
        ProveedorPrincipal = 11,
        RangoDesde = 12,
        RangoHasta = 13,
        Notas = 14,
        PreProceso = 15,
        CantidadCampos = 16
    };
    static const std::array<QString, CantidadCampos>& DataFields();
    // The element whose DataField is `dataField` (case ignored); -1 when none.
    static int IndiceCampo(const QString& dataField);

    RegistroLista();

    // --- Editor boxes ---------------------------------------------------------------------
    std::array<QString, CantidadCampos> txtFields;
    std::array<QString, 3> txtFieldsProv; // associated suppliers
    QString TxtDescuento;
    QString cmbTabla;          // the chosen sheet or table
    QStringList cmbTablaItems; // the sheets and tables offered
    std::vector<FilaMapeo> MSFlexGrid1;

    // --- Check boxes (setters run the click handlers when the value changes) -------------
    bool ChkSoloAltas() const { return m_soloAltas; }
    bool ChkSoloUpdate() const { return m_soloUpdate; }
    bool ChkListaCompras() const { return m_listaCompras; }
    bool ChkListaVentas() const { return m_listaVentas; }
    bool ChkHDR() const { return m_hdr; }
    bool ChkClave(int i) const { return m_clave.at(i); }
    bool ChkNombreAutomatico() const { return m_nombreAutomatico; }
    bool ChkSinUnidad() const { return m_sinUnidad; }
    bool ChkBloquerTodasLasAltas() const { return m_bloquearTodas; }
    bool ChkActualizarInsumos() const { return m_actualizarInsumos; }
    bool chkAltas() const { return m_chkAltas; }
    bool chkUpdates() const { return m_chkUpdates; }
    bool ChkTodo = false;       // not stored: full update of existing articles
    bool ChkUnaPorHoja = false; // not stored: one SELECT per sheet

    void setChkSoloAltas(bool v) { m_soloAltas = v; }
    void setChkSoloUpdate(bool v);
    void setChkListaCompras(bool v) { m_listaCompras = v; }
    void setChkListaVentas(bool v) { m_listaVentas = v; }
    void setChkHDR(bool v);
    void setChkClave(int i, bool v);
    void setChkNombreAutomatico(bool v);
    void setChkSinUnidad(bool v) { m_sinUnidad = v; }
    void setChkBloquerTodasLasAltas(bool v);
    void setChkActualizarInsumos(bool v);
    void setChkAltas(bool v);
    void setChkUpdates(bool v) { m_chkUpdates = v; }
    // The choice of a sheet: writes the preview statement (cmbTabla_Click).
    void cmbTabla_Click();

    // --- State ----------------------------------------------------------------------------
    QString mTablaListas = QStringLiteral("v_ta_trevalo");
    ado::Recordset mRsListas;
    bool mAgregando = false;
    bool mEditando = false;
    bool mBorrando = false;
    bool mConfigInvalida = false;
    bool mValidando = false;
    bool mEnEjecucion = false;
    bool mSinVerificarOrigen = false;
    bool mSinMensajesOrigen = false;
    bool mSilencioso = false;
    bool mRetail = false;
    bool mRespetarMKUP = false;
    QString mClasePrecioListaProv;

    // --- Operations -----------------------------------------------------------------------
    // Positions mRsListas on the stored list of that name; false when there is none.
    bool PosicionarLista(const QString& nombre);
    // Loads the row on which mRsListas stands into the editor (with the source check in a run).
    void AsignarDatos();
    // Validates one box by its element index.
    bool CampoValida(int indice);
    bool ValidarCampos();
    // Saves the list in the editor, or deletes it in delete mode.
    void ActualizarDatos(bool reiniciar);
    void InicializarFormulario();
    void CargarProveedoresAsociados(const QString& cuenta);
    QString ObtenerProveedoresAsociados() const;
    QString ListaSqlProveedoresAsociados() const;
    // The same accounts as values (each in both layouts), as that list names them.
    QStringList CuentasProveedoresAsociados() const;
    // The list has a script of its own that produces the source file.
    bool TieneScriptGenerador() const;

    // The source connection of the load (ConectarProveedor): fills cmbTablaItems. The default
    // opens the connection string of the editor through the source layer; the window or a test
    // may install another. Returns false when the source could not be opened.
    std::function<bool(RegistroLista&)> conectarProveedor;
    // Lets the operator choose another source file (CmdBuscar_Click): writes the chosen path into
    // the box "Tabla" (empty when cancelled). The default asks through the message service.
    std::function<void(RegistroLista&)> buscarArchivo;

    // The messages of the editor and the run: a box, or a log line answered No when unattended.
    int MostrarMensaje(const QString& texto, int estilo, const QString& titulo) const;

private:
    bool m_soloAltas = false;
    bool m_soloUpdate = false;
    bool m_listaCompras = false;
    bool m_listaVentas = false;
    bool m_hdr = false;
    std::array<bool, 4> m_clave{};
    bool m_nombreAutomatico = false;
    bool m_sinUnidad = false;
    bool m_bloquearTodas = false;
    bool m_actualizarInsumos = false;
    bool m_chkAltas = false;
    bool m_chkUpdates = false;

    QString nombre() const { return txtFields[Proveedor].trimmed(); }
    // What a save that did not get through tells the operator, and the statement the database
    // refused (for the failed-statement rows).
    struct FalloGrabacion {
        QString causa;
        QString sentencia;
        long numero = 0;
        QString descripcion;
    };
    void guardar(bool reiniciar);
    bool grabarEnTransaccion(const QStringList& lote, FalloGrabacion& fallo);
    void borrar();
};

} // namespace corvina::sync
