#pragma once
// The login form "Control de Acceso": application user, password, database and server, the
// connections registered on this computer, registration of a new connection and a desktop
// shortcut. A thin view over ModeloAcceso; installed as the data-access class's login prompt.

#include "data/DB_Dll.h"
#include "startup/ModeloAcceso.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvina {

class frmAcceso : public QDialog {
    Q_OBJECT
public:
    explicit frmAcceso(QWidget* parent = nullptr);

    // Set by "Conectar" (true) and "Cancelar" or Esc (false).
    bool Aceptar = false;

    QLineEdit* TxtUserId = nullptr;
    QLineEdit* TxtUserPassword = nullptr;
    QLineEdit* TxtDbName = nullptr;
    QLineEdit* TxtServidor = nullptr;
    QComboBox* CboPlataformaDB = nullptr;
    QLineEdit* TxtPuerto = nullptr;
    QListWidget* lstBases = nullptr;
    QPushButton* bcAceptar = nullptr;
    QPushButton* bcCancelar = nullptr;
    QPushButton* CmdRegistrar = nullptr;
    QPushButton* CmdLineaComando = nullptr;
    QLabel* Label8 = nullptr;
    QFrame* framAcceso = nullptr;

    // Fills the list with the keys of "BASES.TXT" and shows the first entry.
    void llenarlist();
    // Shows the chosen entry in the boxes.
    void AsignarDatosBase();
    // Registers the entered connection when "BASES.TXT" does not exist yet.
    void RegistrarBases();

    void bcAceptar_Click();
    void bcCancelar_Click();
    void CmdRegistrar_Click();
    void CmdLineaComando_Click();

    // The boxes as they stand.
    CamposAcceso campos() const;
    void mostrar(const CamposAcceso& campos);

    ModeloAcceso& modelo() { return *m_modelo; }
    void setModelo(std::unique_ptr<ModeloAcceso> modelo) { m_modelo = std::move(modelo); }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    std::unique_ptr<ModeloAcceso> m_modelo = std::make_unique<ModeloAcceso>();
};

// The login prompt of the data-access class: shows frmAcceso modally, filled with the values
// it is given.
class PromptAcceso : public LoginPrompt {
public:
    std::optional<DatosAcceso> pedirDatos(DB_Dll& db, const DatosAcceso& inicial) override;
};

} // namespace corvina
