#pragma once
// The lookup list: the state and rules of the list dialog Lib_FrmCons3, without a window. It runs
// the lookup statement, builds one column and one search box per field, keeps the rows with
// their marks and stock colours, searches, filters (F5), sorts, and turns the operator's choice
// into the returned values. The dialog is a view over it; a test drives it directly.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace corvina {

class ConsultaLista : public QAbstractTableModel {
    Q_OBJECT
public:
    // Item data role carrying a row's stock colour (0x00BBGGRR number) when it has one.
    static constexpr int RolColorStock = Qt::UserRole + 1;
    // Item data role: true for the columns of amounts and numbers (shown right-aligned).
    static constexpr int RolNumerico = Qt::UserRole + 2;
    // Caption of the quantity column.
    static QString TituloCantidad() { return QStringLiteral("**Cantidad**"); }

    struct Columna {
        QString titulo;         // caption shown
        QString campo;          // field name of the statement
        int letras = 0;         // width in letters "X" of the dialog's font
        double anchoTwips = -1; // width read from the column-width file (-1: none)
        bool numerico = false;  // amounts and numbers
    };
    struct Fila {
        QStringList celdas;
        bool marcada = false;
        QVariant color; // stock colour; invalid: none
    };

    explicit ConsultaLista(QObject* parent = nullptr);

    // ---- Public variables (the contract with the engine) ----------------------------------
    QVariant StkNivel1 = 0, StkNivel2 = 0, StkNivel3 = 0, StkNivel4 = 0;
    QString MuestraStock;
    QString sql;
    QString CampoDevuelto;
    QStringList CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;
    QVariant ValorDevuelto;
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = false;
    // The returned values; std::nullopt ("nothing") after a cancel.
    std::optional<QStringList> Valores = QStringList();
    QVariantList Cantidades;
    bool UsaCantidades = false;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;
    bool UsarUDBC = false;
    // Window caption; the option lists put their title here.
    QString Titulo = QStringLiteral("Consulta...");
    // Whether "&Nueva Busqueda" is shown (the option lists hide it).
    bool MostrarNuevaBusqueda = true;
    // Window width wanted by the option lists, in twips (0: from the columns).
    int AnchoPedidoTwips = 0;

    // ---- Loading ----------------------------------------------------------------------------
    // Runs the statement and rebuilds columns and rows, then applies the saved widths.
    void Cargar();
    // Fills a one-column list of fixed texts (option lists and file lists). `marcas` gives the
    // initial mark of each row when the list has check boxes.
    void CargarTextos(const QString& titulo, const QStringList& textos, const std::vector<bool>& marcas = {});
    // 1-based position of the first column whose caption matches (trimmed, any case); 0 if none.
    int IndiceColumna(const QString& Columna) const;
    const std::vector<Columna>& columnas() const { return m_columnas; }
    const std::vector<Fila>& filas() const { return m_filas; }
    QString celda(int fila, int columna) const;
    bool marcada(int fila) const;
    void setMarcada(int fila, bool marca);
    bool consultaArticulos() const { return mConsultaArticulos; }
    QString tablaConsulta() const { return mTablaConsulta; }
    QString sqlInicial() const { return mSqlInicial; }

    // ---- Selection and search ---------------------------------------------------------------
    int filaActual() const { return m_filaActual; }
    void setFilaActual(int fila);
    // 1-based index of the first row whose column `Clave` (0-based) starts with `QueValor`
    // (trimmed, any case); an empty text matches the first row; 0 when none.
    int Busqueda(int Clave, const QString& QueValor) const;
    // Search box texts and the box that last had the focus.
    QString textoBusqueda(int k) const;
    void setTextoBusqueda(int k, const QString& texto); // runs the incremental positioning
    int indiceBusqueda() const { return mIndiceBusqueda; }
    void setIndiceBusqueda(int k) { mIndiceBusqueda = k; }
    // A character typed in the list goes to the search box that last had the focus.
    void Teclear(const QString& texto);
    // F5 in search box k: narrows the statement with a LIKE condition on that column and reloads.
    void BuscarF5(int k);
    // "&Nueva Busqueda": back to the first statement.
    void NuevaBusqueda();

    // ---- Sorting ----------------------------------------------------------------------------
    void ClickEncabezado(int columna);
    void OrdenarPorFecha(const QString& Cual);
    bool ordenActivo() const { return m_ordenActivo; }
    int columnaOrden() const { return m_columnaOrden; }
    bool ordenDescendente() const { return m_descendente; }

    // ---- Choice and actions -----------------------------------------------------------------
    // Accept: fills the returned values; true when the dialog is to close.
    bool Aceptar();
    void Cancelar();
    // "&Marcar": inverts every row's mark.
    void MarcarTodos();
    // Quantity keys on the selected row (only with UsaCantidades).
    void PedirCantidad();
    void SumarCantidad();
    void RestarCantidad();
    // F12: records the selected article as out of stock. False when the key is not for us.
    bool InformarFaltante();
    // "N&uevo": starts the table's maintenance program.
    void Nuevo();

    // ---- Column widths ----------------------------------------------------------------------
    void LeeAnchosColumnas();
    // `anchosTwips`: the widths the view shows, first column first.
    void GrabaAnchosColumnas(const std::vector<double>& anchosTwips);

    // ---- QAbstractTableModel ----------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void filaActualCambiada(int fila);
    // The dialog is to close (accept or cancel).
    void cerrar();

private:
    bool mConsultaArticulos = false;
    QString mTablaConsulta;
    QString mSqlInicial;
    QString mSqlBase;
    QString mSqlOrden;
    int mIndiceBusqueda = 0;
    std::vector<Columna> m_columnas;
    std::vector<Fila> m_filas;
    QStringList m_textosBusqueda;
    int m_filaActual = -1;
    bool m_ordenActivo = false;
    int m_columnaOrden = 0;
    bool m_descendente = false;

    void ordenar();
    void cambiarCantidad(double nueva, int decimales, bool marcar);
    int columnaCantidad() const;
};

// The maintenance program that "N&uevo" starts for a table: the "SHELL:" target and the
// additional parameter.
struct ProgramaMantenimiento {
    QString destino;
    QString parametro;
};
ProgramaMantenimiento ProgramaMantenimientoDe(const QString& tabla);
// Starts a maintenance program; installed by the program. Without one "N&uevo" says so.
using LanzadorMantenimiento = std::function<void(const QString& destino, const QString& parametro)>;
void setLanzadorMantenimiento(LanzadorMantenimiento lanzador);

} // namespace corvina
