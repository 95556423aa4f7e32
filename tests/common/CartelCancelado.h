#pragma once
// A busy banner whose "Cancelar" was pressed before the work asked: for tests of work that must
// stop, with nothing changed, when the user cancels.

#include "common/Dll_Display.h"

namespace corvina::test {

class CartelCancelado : public VistaCartel {
public:
    void mostrar(const QString&, bool) override {}
    void ponerLinea(int, const QString&) override {}
    bool abortado() const override { return true; }
    void siempreVisible(bool) override {}
    void cerrar() override {}
};

} // namespace corvina::test
