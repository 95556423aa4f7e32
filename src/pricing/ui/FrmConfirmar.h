#pragma once
// The confirmation window for cost changes: what the change of an article's cost will update,
// and the command that carries the update out. A thin view over ConfirmarActualizacion.

#include "pricing/ConfirmarActualizacion.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace corvina::pricing {

class FrmConfirmar : public QDialog {
    Q_OBJECT
public:
    explicit FrmConfirmar(QWidget* parent = nullptr);
    ~FrmConfirmar() override;

    ConfirmarActualizacion& modelo() { return m_modelo; }

    // Fills the list from the model (also when the window is shown); hides the window when
    // nothing is affected.
    void Form_Activate();
    void cmdAutorizar_Click();
    void CmdCancelar_Click();

    QLabel* LblTitulo = nullptr;
    QTreeWidget* LvwActualizar = nullptr;
    QProgressBar* PBActualizando = nullptr;
    QPushButton* cmdAutorizar = nullptr;
    QPushButton* cmdCancelar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CargarColumnasLista();
    void CargarArticulosLista();

    ConfirmarActualizacion m_modelo;
    std::unique_ptr<BarraProgreso> m_barra;
    bool m_activando = false;
};

} // namespace corvina::pricing
