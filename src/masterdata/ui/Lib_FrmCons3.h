#pragma once
// The lookup list dialog: a view over a ConsultaLista. One search box per column above the
// list, the rows below, Aceptar / Cancelar / Nueva Busqueda at the bottom. Keys: typing searches,
// F5 filters, Enter accepts, Esc cancels, F12 reports a missing article, Insert / Delete /
// Shift+Insert edit quantities, arrows and pages move from the search boxes to the list.

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;
class QWidget;

namespace corvina {

class ConsultaLista;
class VistaFilasConsulta;

class Lib_FrmCons3 : public QDialog {
    Q_OBJECT
public:
    explicit Lib_FrmCons3(ConsultaLista& consulta, QWidget* parent = nullptr);
    ~Lib_FrmCons3() override;

    ConsultaLista& consulta() { return m_consulta; }
    QTreeView* ListView1() const { return m_lista; }
    QComboBox* CmbSearch(int k) const;
    int cantidadCmbSearch() const { return static_cast<int>(m_busquedas.size()); }
    QPushButton* CmdAceptar() const { return m_aceptar; }
    QPushButton* CmdCancelar() const { return m_cancelar; }
    QPushButton* CmdNueva() const { return m_nueva; }
    // The widths the list shows, in twips.
    std::vector<double> anchosTwips() const;

    void reject() override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    ConsultaLista& m_consulta;
    VistaFilasConsulta* m_vista = nullptr;
    QLabel* m_titulo = nullptr;
    QPushButton* m_nuevo = nullptr;
    QPushButton* m_todos = nullptr;
    QWidget* m_campos = nullptr;
    QTreeView* m_lista = nullptr;
    std::vector<QComboBox*> m_busquedas;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_nueva = nullptr;
    bool m_porCajaDeCierre = false;
    bool m_sincronizando = false;

    void recargado();
    void ubicarBusquedas();
    void ajustarTamano();
    void seleccionarFila(int fila);
    bool teclaLista(QKeyEvent* tecla);
    bool teclaBusqueda(int k, QKeyEvent* tecla);
};

} // namespace corvina
