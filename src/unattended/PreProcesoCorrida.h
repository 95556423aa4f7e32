#pragma once
// The pre-process of the synchronization run: the scripts runner of this folder (scripts only
// from the scripts folder, an argument list, a time limit) and the lists' anchor files. The
// program installs it into the run at start.

#include "unattended/PreProceso.h"

#include "sync/run/PreProcesoLista.h"

namespace corvina {

class PreProcesoCorrida : public sync::PreProcesoLista {
public:
    // `limiteMs`: the time a script may take (ten minutes unless a test asks for less).
    explicit PreProcesoCorrida(int limiteMs = kLimitePreProcesoMs) : m_limiteMs(limiteMs) {}

    QString EjecutarPreProceso(const QString& script, const QString& origen, int& codigoSalida,
                               bool origenPuedeNoExistir, bool visible, const QString& usuario,
                               const QString& clave, const std::function<bool()>& alEsperar) override;
    QString RutaAnclaLista(const QString& nombreLista, bool grabar) override;

private:
    int m_limiteMs;
};

} // namespace corvina
