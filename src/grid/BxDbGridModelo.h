#pragma once
// The paged data grid without its window: the host hands it a SELECT statement and a key
// column; it probes the fields, counts the rows, loads one page at a time on gDB(), searches,
// filters, sorts, keeps the user's column choice in TA_CONFIG_FORM and finishes every page
// with row numbers, alternate colours and totals. The widget BxDbGrid shows what this holds.
//
// The saved column choice is keyed by FORMULARIO = the executable's name followed by the
// command line's "@Menu", "@ParametroAdicional" and "@Caja" items (never a password nor a
// database name, which older installations also use as credentials), USUARIO = the database
// login, NOMBRE = the grid's name.

#include "grid/SentenciasGrilla.h"

#include "platform/ado/Recordset.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace corvina {

struct CeldaGrilla {
    QString texto;
    std::optional<quint32> fondo; // 0xRRGGBB
    bool negrita = false;
    bool operator==(const CeldaGrilla&) const = default;
};

// The shown page: column 0 holds the row numbers; row 0 of the original grid is `encabezados`.
struct PaginaGrilla {
    QStringList encabezados;                     // encabezados[0] is the ordinal column ("")
    std::vector<std::vector<CeldaGrilla>> filas; // every row has encabezados.size() cells
    std::map<int, quint32> fondoEncabezado;      // the sorted column's header colour
    // By column: 'I' an amount (shown in the regional form with two decimals), 'N' a whole
    // number; both right-aligned. Empty, or any other mark, for text.
    QByteArray clases;
    char clase(int columna) const
    {
        return columna >= 0 && columna < clases.size() ? clases.at(columna) : ' ';
    }
    int columnas() const { return static_cast<int>(encabezados.size()); }
    int cantidadFilas() const { return static_cast<int>(filas.size()); }
};

class BxDbGridModelo : public QObject {
    Q_OBJECT
public:
    explicit BxDbGridModelo(QObject* parent = nullptr);

    // ---- Properties (stored values; the host sets them before LoadBxDBGrid) ----------------
    QString sql() const { return m_sql; }
    void setSql(const QString& valor) { m_sql = valor + QLatin1Char(' '); }
    QString PrimaryKey = QStringLiteral("ID");
    int Find = 2;  // 1 marks matches in the loaded page; 2 filters the statement
    int Order = 1; // 1 one sort column; 2 several
    int AlignCommandBar = 2;
    int AlignFilterBar = 1;
    qint64 PageSize = 4000;
    bool AnchoColFijo = false;
    QString CamposSel;
    QString Campos;
    QString OrdinalSel;
    bool Columnas = false;
    bool OcultarOrdenar = false;
    QString OrderBy;
    int OrdenSent = 0; // 0 the statement's order, 1 ascending, 2 descending, 3 unchanged
    int FormatDate = 103;
    qint64 PaginaActual = 1;
    qint64 UltimaPagina = 0;

    // The stored properties of a control placed on a window: read back with their defaults
    // ("PageSize" 5, "AnchoColFijo" True, a missing "Columnas" False, ...), written without the
    // values equal to their write defaults.
    void leerPropiedades(const QVariantMap& bolsa);
    QVariantMap propiedadesGuardadas() const;

    // The connection string property: reading gives pConnString; writing opens the program's
    // connection with it only when that connection is not open, and stores nothing.
    QString ConString() const { return pConnString; }
    void setConString(const QString& valor);

    // ---- Public fields ---------------------------------------------------------------------
    QString pConnString;
    bool pColorIntercalado = false;
    bool pPintaFilaSel = false;
    QString pCamposTotalizar;
    QString gCamposSum;
    QString gOperacion;
    QString gColumnaTotalF;
    QString gLeyendaTot;
    bool gTotalFinal = false;
    quint32 gColorTot = 0;
    bool gPintarFila = false;
    QString pOnlyObjectName;

    // ---- Set-up, probe, count and pages ----------------------------------------------------
    void LoadBxDBGrid();
    void CargarCampos();
    void CargarPaginas();
    // Moves to page `Cual` when it is not beyond the last page (0 ends on page 1).
    void CargarPagina(qint64 Cual);
    void CargarGrid();

    // ---- Navigation, page size, search, sort -----------------------------------------------
    void irAPagina(qint64 pagina); // the page list
    void cmdPrimero();
    void cmdAnterior();
    void cmdSiguiente();
    void cmdUltimo();
    // Enter in the records-per-page box: limits 1..2000 with their messages.
    void fijarTamPaginaTexto(const QString& texto);
    // An entry of the records-per-page list.
    void fijarTamPagina(qint64 tam);
    void Actualizar(); // "ACTUALIZAR": drops every filter condition
    // The search with the box's text and the chosen entry of the field list (0 = "Todos").
    // Returns false when a typed date was refused.
    bool AplicarBusqueda(const QString& textoCaja, int indiceCampo);
    // Sort images: 0 natural, 1 ascending, 2 descending, on the grid column `columna`.
    void Ordenar(int sentido, int columna);
    void cancelarCarga() { m_cancelarCarga = true; }

    // ---- Cells and keys of the inner grid (rows and columns of the page, rows from 1) ---------
    // A key going down in the inner grid, with the original's key codes (33 PageUp, 34 PageDown,
    // 38 Up, 40 Down). Raises GrillaKeyDown first; a host that sets KeyCode to 0 stops the
    // handling. A second Down on the last row shows the next page, a second Up on row 1 the
    // previous one. `fila` is the current row.
    void teclaGrilla(int& KeyCode, int& Shift, int fila);
    // With pPintaFilaSel: the entered cell cyan and bold, the left cell white and regular.
    void entrarCelda(int fila, int columna);
    void salirCelda(int fila, int columna);
    // Paints columns 1.. of a row grey (192, 192, 192) or back to white.
    void MarcarFila(int fila);
    void DesmarcarFila(int fila);

    // ---- Column choice ---------------------------------------------------------------------
    // The chooser's inputs for a new showing.
    QString camposOfrecidos() const; // gCampos
    QString eleccionAnterior() const { return m_listaCamposSel; }
    // After "Aplicar" of the chooser: its gCamposSel, gOrdinalSel and gCamposOrden.
    void AplicarEleccion(const QString& camposElegidos, const QString& ordinal, const QString& orden);
    void LeerCampos();
    bool GrabaCampos();
    // The three key values of the saved row.
    QString claveFormulario() const;
    QString claveUsuario() const;
    QString claveNombre() const;

    // ---- Page finishing and totals ---------------------------------------------------------
    void AsignarOrdinal();
    void TotalizadorFinal();
    // 0-based column whose trimmed header equals `titulo` (case ignored); columns() when none.
    int IndexColGrid(const QString& titulo) const;

    // ---- Export ----------------------------------------------------------------------------
    QString sqlExportar() const { return m_sqlExportar; }
    const std::vector<ado::Value>& parametrosExportar() const { return m_parametrosExportar; }

    // ---- What the view shows ---------------------------------------------------------------
    const PaginaGrilla& pagina() const { return m_pagina; }
    PaginaGrilla& pagina() { return m_pagina; }
    QStringList camposFiltro() const { return m_camposFiltro; } // "Todos" first
    QString listaCampos() const { return m_listaCampos; }
    QString tablaFrom() const { return m_tablaFrom; }
    const TablaEquivalencias& equivalencias() const { return m_equivalencias; }
    const FiltroGrilla& filtro() const { return m_filtro; }
    qint64 totalRegistros() const { return m_totalRegistros; }
    QString textoPaginas() const; // " Página 2 de 7"
    QString textoTotal() const;   // "Total Reg: 2000"
    QString textoOrden() const { return QStringLiteral(" Orden: ") + OrderBy; }
    QString aviso() const { return m_aviso; } // a note for the status line ("" none)
    int columnaActual = 1;
    int filaActual = 1;
    // The last page statement (SQL Server text) and whether it ran paged.
    QString ultimaSentencia() const { return m_ultimaSentencia; }

signals:
    void PaginaCargada(qint64 PageNumber);
    void GrillaKeyDown(int& KeyCode, int& Shift);
    void celdasPintadas();
    void paginasCambiadas(); // page list, labels
    void camposCambiados();  // field list of the filter bar
    void ajustarColumnas();  // fit the widths (AnchoColFijo false)

private:
    bool abrir(const QString& cuerpo, const QString& colaSqlite, const QString& colaServidor,
               const std::vector<ado::Value>& parametros, ado::Recordset& rs);
    DialectoPagina dialecto() const;
    bool paginado() const;
    // A join or a grouping with a search on: the filter applies to the statement's whole result.
    bool filtraEntera() const;
    QString columnaExpresion(const QString& nombre) const;
    QStringList desempate() const;
    void llenarPagina(ado::Recordset& rs);
    void pintarCelda(int fila, int columna, quint32 fondo, bool negrita);
    void pintarFila(int fila, quint32 fondo);
    void RestaurarEstado();
    QString listaSelectPagina();

    QString m_sql;
    TablaEquivalencias m_equivalencias;
    QString m_tablaFrom;
    qint64 m_totalRegistros = 0;
    FiltroGrilla m_filtro;
    QString m_listaCampos;
    QString m_listaCamposSel;
    QStringList m_camposFiltro;
    QStringList m_nombresCampos; // probed names, in order, skipped types left out
    QStringList m_nombresFecha;  // the probed date-time columns, upper case
    int m_colOrden = 0;
    int m_abajoEnUltima = 0;
    int m_arribaEnPrimera = 0;
    bool m_cancelarCarga = false;
    QString m_sqlExportar;
    std::vector<ado::Value> m_parametrosExportar;
    QString m_aviso;
    QString m_ultimaSentencia;
    PaginaGrilla m_pagina;
};

} // namespace corvina
