#pragma once
// Runs for the run tests: a silent desktop, and one list run from the list window's form as it
// opens.

#include "platform/system/DesktopOpener.h"
#include "sync/run/Sincronizacion.h"

#include <QString>
#include <functional>

namespace corvina::test {

// Opens nothing: the run shows its reports by opening them with the desktop.
class AbridorMudo : public DesktopOpener {
public:
    bool open(const QString&) override { return true; }
};

// The named list run, its reports written to `reportes`.
inline sync::ResultadoSincronizacion
correrLista(const QString& nombre, const QString& reportes, bool silencioso = true,
            const std::function<void(sync::RegistroLista&)>& opciones = {})
{
    sync::RegistroLista registro;
    registro.InicializarFormulario();
    if (opciones)
        opciones(registro);
    sync::Sincronizacion run(registro);
    run.setCarpetaReportes(reportes);
    sync::PedidoSincronizacion pedido;
    pedido.listas = {nombre};
    pedido.silencioso = silencioso;
    return run.CmdIniciar_Click(pedido);
}

} // namespace corvina::test
