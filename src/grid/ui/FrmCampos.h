#pragma once
// The data grid's column chooser: a small borderless window with the offered columns as a
// checked list, two arrows that move the selected entry, "Todos" (tick everything and apply),
// "Aplicar" and a close image that cancels. The list and its rules are FrmCamposModelo's.

#include "grid/FrmCamposModelo.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QToolButton;

namespace corvina {

class FrmCampos : public QDialog {
    Q_OBJECT
public:
    explicit FrmCampos(QWidget* parent = nullptr);

    FrmCamposModelo& modelo() { return m_modelo; }
    // Builds the list from the model's inputs (the window's loading).
    void cargar();

    QListWidget* LstLista() const { return m_lista; }
    QPushButton* CmdAplica() const { return m_aplicar; }
    QPushButton* CmdAll() const { return m_todos; }
    QToolButton* ImgCancelar() const { return m_cerrar; }
    QToolButton* ImgSube() const { return m_subir; }
    QToolButton* ImgBaja() const { return m_bajar; }

private:
    void mostrarLista();
    void leerMarcas();
    void mover(bool arriba);

    FrmCamposModelo m_modelo;
    QListWidget* m_lista = nullptr;
    QPushButton* m_aplicar = nullptr;
    QPushButton* m_todos = nullptr;
    QToolButton* m_cerrar = nullptr;
    QToolButton* m_subir = nullptr;
    QToolButton* m_bajar = nullptr;
};

} // namespace corvina
