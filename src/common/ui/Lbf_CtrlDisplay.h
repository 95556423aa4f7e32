#pragma once
// The busy banner's window (see common/Dll_Display.h), and DibujarProgreso: a percentage bar with
// a centred label, painted into a label widget.

#include "common/Dll_Display.h"

#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTimer;

namespace corvina {

class Lbf_CtrlDisplay : public QWidget, public VistaCartel {
    Q_OBJECT
public:
    explicit Lbf_CtrlDisplay(QWidget* parent = nullptr);
    ~Lbf_CtrlDisplay() override;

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

    // While the banner is up it stays in front of the windows it blocks: the windows that were on
    // screen when it opened take no click and no key (as under a modal window), and a click on one
    // of them raises the banner again. Esc there, or a click on a button marked here (the window's
    // own "Cancelar" of the work the banner stands for, which still takes its click), presses the
    // banner's "Cancelar".
    static void marcarCancelar(QAbstractButton& boton);
    // Presses "Cancelar" when the work can be cancelled.
    void presionarCancelar();
    // Blocks every other window, also those opened after the banner (a statement waits for the
    // database: nothing else may run meanwhile).
    void bloquearTodas(bool activo) { m_bloquearTodas = activo; }
    // Whether the banner refuses this event (an input event for a window it blocks), doing what
    // the event means for the banner (Esc, the marked "Cancelar", a click that raises it).
    bool refusar(QObject* objeto, QEvent* evento);

    // The kinds of event a blocked window is refused.
    static bool esEntrada(QEvent::Type tipo);
    // The top-level window an object belongs to (a widget's, or a window system window's own).
    static QWidget* ventanaDe(QObject* objeto);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // Closing the banner is its "Cancelar": it stays up until the work ends. Esc on the banner
    // itself (the window manager may give it the keyboard) is its "Cancelar" too.
    void closeEvent(QCloseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void Tick();
    // Places the lines, each as tall as its wrapped text, and what is below them.
    void acomodar();
    void empezarBloqueo();
    void terminarBloqueo();
    bool bloqueada(const QWidget* ventana) const;
    bool esBotonCancelar(QObject* objeto, QEvent* evento);
    void volverAlFrente(QObject* objeto);
    // Makes the banner a transient child of the window the user is working in, so that a modal
    // window does not block its "Cancelar" and a window manager keeps it above that window.
    void ponerSobreVentanaActiva();
    int m_contador = 0;
    QPointer<QWidget> m_duena;
    bool m_duenaModal = false;
    std::vector<QPointer<QWidget>> m_bloqueadas;
    bool m_bloqueando = false;
    bool m_bloquearTodas = false;
    QPointer<QAbstractButton> m_botonPulsado; // a marked "Cancelar" whose press was let through
};

// Makes the busy banner show this window, and the windows' thread show its waits for a locked
// database with it (EsperaBloqueoQt.h). The interactive program installs it at start.
void instalarCartelQt();

void DibujarProgreso(QLabel& caja, double porcentaje, std::int32_t color, const QString& texto);

} // namespace corvina
