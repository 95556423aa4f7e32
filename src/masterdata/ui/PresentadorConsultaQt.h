#pragma once
// Shows the lookups in their dialogs, modal over the active window.

#include "masterdata/Lib_ClsCons3.h"

#include <memory>

namespace corvina {

class PresentadorConsultaQt : public PresentadorConsulta {
public:
    void mostrarLista(ConsultaLista& consulta) override;
    void mostrarArbol(ConsultaArbol& consulta) override;
};

// Installs the dialogs as the engine's presenter; returns the previous one.
std::shared_ptr<PresentadorConsulta> instalarPresentadorConsultaQt();

} // namespace corvina
