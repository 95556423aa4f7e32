/*
 * Holds the one banner that the accounting code shares and hands it out through cartelAsiento(),
 * which creates the default, forwarding to gCartel(), when none is installed.
 */
#include "accounting/CartelAsiento.h"

#include "common/Dll_Display.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina::asiento {

namespace {

class CartelPrograma : public CartelAsiento {
public:
    void inicio(const QString& titulo, bool permiteCancelar) override
    {
        gCartel().CartelInicio(titulo, permiteCancelar);
    }
    bool mostrar(const QString& linea1, const QString& linea2) override
    {
        bool cancelado = false;
        gCartel().CartelMostrar(cancelado, ado::Value(linea1), ado::Value(linea2));
        return cancelado;
    }
    void cerrar() override { gCartel().CartelCerrar(); }
    void siempreVisible(bool valor) override { gCartel().Siempre_Visible(valor); }
    void cursorEspera(bool activo) override { CursorEspera(activo); }
};

std::shared_ptr<CartelAsiento>& instalado()
{
    // A local static is built on first use, so other files' static initialisers may call this too.
    static std::shared_ptr<CartelAsiento> cartel;
    return cartel;
}

} // namespace

CartelAsiento& cartelAsiento()
{
    if (!instalado())
        instalado() = std::make_shared<CartelPrograma>();
    return *instalado();
}

std::shared_ptr<CartelAsiento> setCartelAsiento(std::shared_ptr<CartelAsiento> cartel)
{
    // This may be nullptr when no banner was in use yet; passing it back later is valid.
    // References from cartelAsiento() last only while someone holds the banner's pointer.
    std::shared_ptr<CartelAsiento> anterior = instalado();
    instalado() = std::move(cartel);
    return anterior;
}

} // namespace corvina::asiento
