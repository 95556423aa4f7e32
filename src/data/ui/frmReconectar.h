#pragma once
// The window shown while the data-access class reconnects in series: a message, a progress
// bar, "Reintentar" (enabled during a series' last attempt) and "Cerrar Sistema".

#include "data/Reconexion.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvina {

class frmReconectar : public QDialog, public VistaReconexion {
    Q_OBJECT
public:
    explicit frmReconectar(QWidget* parent = nullptr);

    bool Cancelar = false;
    bool Reintentar = false;

    QLabel* lblMensaje = nullptr;
    QProgressBar* prgIntentos = nullptr;
    QPushButton* CmdReintentar = nullptr;
    QPushButton* cmdCancelar = nullptr;

    void iniciarSerie(const QString& mensaje) override;
    void mostrarIntento(int porcentaje, bool ultimoIntento) override;
    bool cancelar() const override { return Cancelar; }
    bool reintentar() const override { return Reintentar; }
    void cerrar() override;

    // The program's theme, applied when the window loads (installed by the layer that owns it).
    static void setAplicarEstilo(std::function<void(QWidget*)> aplicar);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool m_cerrando = false;
};

// Makes the data-access class show this window while it reconnects (interactive program).
void instalarVistaReconexionQt();

} // namespace corvina
