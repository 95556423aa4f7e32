#pragma once
// The busy banner's window (see common/Dll_Display.h), and DibujarProgreso: a percentage bar with
// a centred label, painted into a label widget.

#include "common/Dll_Display.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace corvina {

class Lbf_CtrlDisplay : public QWidget, public VistaCartel {
    Q_OBJECT
public:
    explicit Lbf_CtrlDisplay(QWidget* parent = nullptr);

    // The three progress lines, top to bottom.
    std::array<QLabel*, 3> LblCtrol{};
    QLabel* Image1 = nullptr;
    QPushButton* CmdDisplayCancelar = nullptr;
    QTimer* Timer1 = nullptr;

    // Animation frame shown (1 to 12; 0 before the first tick).
    int cuadroActual() const { return m_contador; }
    // The animation frame n (1 to 12): a ring of twelve dots with the n-th one lit.
    static QPixmap Cuadro(int n);

    static constexpr const char* kCaptionCancelar = "&Cancelar";
    static constexpr const char* kCaptionAbortado = "Abortado";

    void mostrar(const QString& titulo, bool permiteCancelar) override;
    void ponerLinea(int i, const QString& texto) override;
    bool abortado() const override;
    void siempreVisible(bool activo) override;
    void cerrar() override;

    // The window the banner was put over when it opened: the active modal window (a dialog that
    // waits on the work), else the active window; nullptr when there was none.
    QWidget* ventanaDuena() const { return m_duena; }

private:
    void Tick();
    // Makes the banner a transient child of the window the user is working in, so that a modal
    // window does not block its "Cancelar" and a window manager keeps it above that window.
    void ponerSobreVentanaActiva();
    int m_contador = 0;
    QPointer<QWidget> m_duena;
    bool m_duenaModal = false;
};

// Makes the busy banner show this window, and the windows' thread show its waits for a locked
// database with it (EsperaBloqueoQt.h). The interactive program installs it at start.
void instalarCartelQt();

void DibujarProgreso(QLabel& caja, double porcentaje, std::int32_t color, const QString& texto);

} // namespace corvina
