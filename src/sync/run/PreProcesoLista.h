#pragma once
// The pre-process of a list's source as the run needs it. The scripts runner and the lists'
// anchor files live in a part of the program that is built after the run and knows it, so the
// program installs them here at start; with nothing installed the run reads every list
// unprocessed.

#include <QString>
#include <functional>
#include <memory>

namespace corvina::sync {

// Exit code of a script that was stopped at its time limit.
constexpr int kPreProcesoTiempoAgotado = -9999;
// Exit code of a script that its caller stopped (see EjecutarPreProceso's `alEsperar`).
constexpr int kPreProcesoCancelado = -9998;

class PreProcesoLista {
public:
    virtual ~PreProcesoLista() = default;

    // Runs the list's `script` on `origen` and returns the file it produced ("" when none);
    // `codigoSalida` receives its exit code (kPreProcesoTiempoAgotado when it was stopped).
    // With `origenPuedeNoExistir` the script creates the source itself. `usuario` and `clave` are
    // the list's source user and password, for the scripts that ask for them. `alEsperar`, when
    // given, is called about every 50 ms while the script runs; true stops it (and removes what it
    // wrote) with kPreProcesoCancelado.
    virtual QString EjecutarPreProceso(const QString& script, const QString& origen, int& codigoSalida,
                                       bool origenPuedeNoExistir, bool visible, const QString& usuario,
                                       const QString& clave, const std::function<bool()>& alEsperar) = 0;

    // The anchor file of a list whose script downloads its own source; with `grabar` it is also
    // stored as the list's source file.
    virtual QString RutaAnclaLista(const QString& nombreLista, bool grabar) = 0;
};

// Installs the pre-process and returns the previous one (tests restore it). None at first.
std::shared_ptr<PreProcesoLista> setPreProcesoLista(std::shared_ptr<PreProcesoLista> preProceso);
PreProcesoLista* preProcesoLista();

} // namespace corvina::sync
