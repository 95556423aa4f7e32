#pragma once
// The tree lookup dialog: a view over a ConsultaArbol. A search box above the tree (typing
// finds a node, F5 filters by description), the tree with optional check boxes, Aceptar /
// Cancelar / Nueva Busqueda below.

#include <QDialog>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvina {

class ConsultaArbol;

class Lib_FrmCons3Tree : public QDialog {
    Q_OBJECT
public:
    explicit Lib_FrmCons3Tree(ConsultaArbol& consulta, QWidget* parent = nullptr);

    QTreeWidget* TreeV() const { return m_arbol; }
    QComboBox* CmbSearch() const { return m_busqueda; }
    QTreeWidgetItem* item(int nodo) const;

    void reject() override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    ConsultaArbol& m_consulta;
    QTreeWidget* m_arbol = nullptr;
    QComboBox* m_busqueda = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_nueva = nullptr;
    std::vector<QTreeWidgetItem*> m_items;
    bool m_sincronizando = false;
    bool m_porCajaDeCierre = false;

    void reconstruir();
    void refrescarMarcas();
};

} // namespace corvina
