#pragma once
// The busy banner: a small translucent window in the middle of the screen with a title, three
// lines of progress text, a running animation and, when the work can be stopped, a cancel
// button. Long operations open it with CartelInicio, call CartelMostrar once per step (it lets
// pending events run and reports a cancel) and close it with CartelCerrar, also when they stop
// early. gCartel() is the program-wide banner.
//
// Also DibujarProgreso: a percentage bar with a centred label, painted into a label widget.

#include "platform/ado/Value.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace corvina {

// The banner window itself; only Dll_Display creates it.
class Lbf_CtrlDisplay : public QWidget {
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

private:
    void Tick();
    int m_contador = 0;
};

class Dll_Display {
public:
    Dll_Display();
    ~Dll_Display();
    Dll_Display(const Dll_Display&) = delete;
    Dll_Display& operator=(const Dll_Display&) = delete;

    // Opens the banner with this title; the cancel button shows only when the work can stop.
    void CartelInicio(const QString& Titulo, bool PermiteCancelar);
    // Updates the lines that are given (a Null empties its line, a number shows as its text),
    // reports in Cancelado whether the user pressed cancel since the banner opened, and lets
    // pending events run once.
    void CartelMostrar(bool& Cancelado, const std::optional<ado::Value>& L1 = std::nullopt,
                       const std::optional<ado::Value>& l2 = std::nullopt,
                       const std::optional<ado::Value>& l3 = std::nullopt);
    // Closes the banner; the next call starts with a new, uncancelled window.
    void CartelCerrar();
    // Keeps the banner above every other window (true) or ends that (false), without moving or
    // resizing it.
    void Siempre_Visible(bool vNewValue);

    // The window while it exists (tests and screenshots); nullptr after CartelCerrar.
    Lbf_CtrlDisplay* ventana() const { return m_ventana.get(); }

private:
    Lbf_CtrlDisplay& Ventana();
    std::unique_ptr<Lbf_CtrlDisplay> m_ventana;
};

// The program-wide banner, created on first use.
Dll_Display& gCartel();

// The label of a progress bar: text + " " + the percentage rounded to a whole number (no digit
// at all for 0) + "%".
QString TextoProgreso(const QString& texto, double porcentaje);

// Paints into `caja` a bar from 0 to `porcentaje` of its width in `color` (red in the lowest
// byte), drawn so that it inverts the centred label where they overlap.
void DibujarProgreso(QLabel& caja, double porcentaje, std::int32_t color, const QString& texto);

} // namespace corvina
