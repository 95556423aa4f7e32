#pragma once
// The paged data grid control: a filter bar (rows per page, search box, field list, search,
// refresh, fit columns and export buttons), the inner table "MsFlexGrid" that shows the current
// page, a command bar (page label and list, the four page buttons, sort mode and direction,
// column chooser, row count) and a status line with the current sort. Every rule lives in
// BxDbGridModelo; this widget shows it and passes the user's commands on.

#include "grid/BxDbGridModelo.h"
#include "grid/ModExportarExcel.h"

#include <QAbstractTableModel>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class QVBoxLayout;
class QToolButton;
class QFrame;

namespace corvina {

// The shown page as a Qt table model: column 0 holds the row numbers.
class ModeloTablaGrilla : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloTablaGrilla(BxDbGridModelo& grilla, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void recargar();

private:
    BxDbGridModelo& m_grilla;
};

class BxDbGrid : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint64 PageSize READ pageSize WRITE setPageSize)
    Q_PROPERTY(QString CamposSel READ camposSel WRITE setCamposSel)
public:
    explicit BxDbGrid(QWidget* parent = nullptr);

    BxDbGridModelo& modelo() { return m_modelo; }
    // The inner table (the original's public MsFlexGrid).
    QTableView* MsFlexGrid() const { return m_tabla; }
    // The in-cell edit box (the original's public txtEdit).
    QLineEdit* txtEdit() const { return m_txtEdit; }

    // Set-up as the host calls it: properties first, then LoadBxDBGrid, then CargarPagina(1).
    void LoadBxDBGrid();
    void CargarPagina(qint64 cual) { m_modelo.CargarPagina(cual); }
    // Clears the inner table and disables the control until the next set-up.
    void Inicializa();

    qint64 pageSize() const { return m_modelo.PageSize; }
    void setPageSize(qint64 v) { m_modelo.PageSize = v; }
    QString camposSel() const { return m_modelo.CamposSel; }
    void setCamposSel(const QString& v) { m_modelo.CamposSel = v; }

    // Commands, also reached from the bars (tests drive them directly).
    void cmdColumnas_Click();
    void exportar();
    // The grid's own export: progress drawn in the message strip beside "Cancelar carga...",
    // which stops it.
    ResultadoExportacion ExportarExcelPorRsOSCX(const QString& sql, bool Preview, const QString& ElTitulo,
                                                const QString& ElTitulo1, const QString& ElNombre,
                                                int cantHojas, const QString& CamposTotaliza);
    void ProgressBar(QLabel& picture, double Percent, std::int32_t Color, const QString& mensaje);
    QLabel* PicMsg() const { return m_picMsg; }
    QPushButton* CmdCancel() const { return m_cmdCancel; }
    void AjustarColumnas();

    // Widgets, by their original names.
    QLineEdit* txtBuscar() const { return m_txtBuscar; }
    QComboBox* CboFiltroCampo() const { return m_cboFiltroCampo; }
    QComboBox* cboPagSelect() const { return m_cboPagSelect; }
    QComboBox* CboRegistros() const { return m_cboRegistros; }
    QLabel* lblPaginas() const { return m_lblPaginas; }
    QLabel* LblTotalReg() const { return m_lblTotalReg; }
    QPushButton* cmdColumnas() const { return m_cmdColumnas; }
    QStatusBar* StatusBar1() const { return m_statusBar; }

    // A key as the family's hosts receive it: the Windows virtual-key code (0 for keys that have
    // none) and the Shift/Ctrl/Alt bits 1/2/4.
    static int CodigoTecla(int teclaQt);
    static int BitsShift(Qt::KeyboardModifiers modificadores);

signals:
    // Every event of the inner table and the edit box reaches the host, in this order. Key
    // codes and characters are passed by reference: a host that sets one to 0 stops the
    // control's own handling of that key (and the edit box drops the character).
    void PaginaCargada(qint64 PageNumber);
    void ColumnasAjustadas();
    void MsFlexGridClick();
    void MsFlexGridDblClick();
    void MsFlexGridGotFocus();
    void MsFlexGridLostFocus();
    void MsFlexGridEnterCell();
    void MSFlexGridKeyDown(int& KeyCode, int& Shift);
    void MSFlexGridKeyPress(int& KeyAscii);
    void MSFlexGridLeaveCell();
    void MSFlexGridMouseDown(int& Button, int& Shift, float& x, float& Y);
    void MSFlexGridRowColChange();
    void MSFlexGridKeyUp(int& KeyCode, int& Shift);
    void txtEditChange();
    void txtEditClick();
    void txtEditDblClick();
    void txtEditGotFocus();
    void txtEditLostFocus();
    void txtEditKeyDown(int& KeyCode, int& Shift);
    void txtEditKeyPress(int& KeyAscii);
    // Raised when the mouse moves over the edit box (the family's name for it is kept).
    void txtEditMouseDown(int& Button, int& Shift, float& x, float& Y);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void construir();
    // The handling of the inner table's and the edit box's input events; true when consumed.
    bool eventoTabla(QEvent* evento);
    bool eventoEditor(QEvent* evento);
    void refrescar();
    void refrescarPaginas();
    void refrescarCampos();
    void buscar();
    void marcarMenu(QMenu* menu, int elegida);
    void ordenar(int sentido);

    BxDbGridModelo m_modelo;
    ModeloTablaGrilla* m_modeloTabla = nullptr;
    QFrame* m_frmFiltros = nullptr;
    QFrame* m_frmComandos = nullptr;
    QTableView* m_tabla = nullptr;
    QComboBox* m_cboRegistros = nullptr;
    QLineEdit* m_txtBuscar = nullptr;
    QComboBox* m_cboFiltroCampo = nullptr;
    QToolButton* m_btnBuscar = nullptr;
    QMenu* m_menuBuscar = nullptr;
    QMenu* m_menuOrden = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QProgressBar* m_pbar = nullptr;
    QLabel* m_picMsg = nullptr;
    QVBoxLayout* m_raiz = nullptr;
    QLabel* m_lblPaginas = nullptr;
    QComboBox* m_cboPagSelect = nullptr;
    QToolButton* m_imgOrdenN = nullptr;
    QToolButton* m_imgOrdenAsc = nullptr;
    QToolButton* m_imgOrdenDesc = nullptr;
    QToolButton* m_toolbar2 = nullptr;
    QPushButton* m_cmdColumnas = nullptr;
    QLabel* m_lblTotalReg = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLineEdit* m_txtEdit = nullptr;
};

} // namespace corvina
