#pragma once
// The busy banner: a small translucent window in the middle of the screen with a title, three
// lines of progress text, a running animation and, when the work can be stopped, a cancel
// button. Long operations open it with CartelInicio, call CartelMostrar once per step (it lets
// pending events run and reports a cancel) and close it with CartelCerrar, also when they stop
// early. gCartel() is the program-wide banner.
//
// The banner keeps the state; the window is a view that the windows' library installs. With no
// view (an unattended run) the banner shows nothing and is never cancelled.

#include "platform/ado/Value.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace corvina {

// What the banner needs of its window.
class VistaCartel {
public:
    virtual ~VistaCartel() = default;
    // Shows the window with this title; the cancel button only when the work can stop.
    virtual void mostrar(const QString& titulo, bool permiteCancelar) = 0;
    // Sets line i (0 to 2) to the text.
    virtual void ponerLinea(int i, const QString& texto) = 0;
    // True once the user pressed cancel.
    virtual bool abortado() const = 0;
    // Above every other window (true) or not, without moving or resizing it.
    virtual void siempreVisible(bool activo) = 0;
    virtual void cerrar() = 0;
};

using FabricaVistaCartel = std::function<std::unique_ptr<VistaCartel>()>;
void setFabricaVistaCartel(FabricaVistaCartel fabrica);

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
    // Whether the user pressed cancel since the banner opened, as CartelMostrar reports it, but
    // without letting any event run: a loop that lets events run on its own asks this between two
    // steps, so that a press handled meanwhile stops it before the next step.
    bool Cancelado() const;
    // Closes the banner; the next call starts with a new, uncancelled window.
    void CartelCerrar();
    // Keeps the banner above every other window (true) or ends that (false), without moving or
    // resizing it.
    void Siempre_Visible(bool vNewValue);

    // The window while it exists (tests and screenshots); nullptr after CartelCerrar or when no
    // view is installed.
    VistaCartel* vista() const { return m_vista.get(); }

private:
    VistaCartel* Vista();
    std::unique_ptr<VistaCartel> m_vista;
};

// The program-wide banner, created on first use.
Dll_Display& gCartel();

// The label of a progress bar: the text, a blank, the rounded percentage (nothing for 0) and "%".
QString TextoProgreso(const QString& texto, double porcentaje);

} // namespace corvina
