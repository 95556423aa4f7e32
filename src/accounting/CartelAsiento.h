#pragma once
// The busy banner and the wait cursor as the subdiary report uses them. The program's banner
// serves by default; tests install one that records the calls and reports scripted cancels.

#include <QString>
#include <memory>

namespace corvina::asiento {

class CartelAsiento {
public:
    virtual ~CartelAsiento() = default;
    virtual void inicio(const QString& titulo, bool permiteCancelar) = 0;
    // Shows the first two lines; returns true when cancel was pressed since the banner opened.
    virtual bool mostrar(const QString& linea1, const QString& linea2) = 0;
    virtual void cerrar() = 0;
    virtual void siempreVisible(bool valor) = 0;
    virtual void cursorEspera(bool activo) = 0;
};

CartelAsiento& cartelAsiento();
// Installs a banner and returns the previous one (nullptr restores the program's banner).
std::shared_ptr<CartelAsiento> setCartelAsiento(std::shared_ptr<CartelAsiento> cartel);

} // namespace corvina::asiento
