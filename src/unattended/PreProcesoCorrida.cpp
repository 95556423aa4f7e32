/*
 * Forwards the run's pre-process calls to the free functions of this folder, packing the
 * credentials, the wait callback and this object's time limit into the options.
 */
#include "unattended/PreProcesoCorrida.h"

#include "unattended/CarpetasDatos.h"

namespace corvina {

// The codes are declared on both sides; comparing them here stops the build when one is changed
// alone.
static_assert(sync::kPreProcesoTiempoAgotado == kSalidaPreProcesoTiempoAgotado &&
                  sync::kPreProcesoCancelado == kSalidaPreProcesoCancelado,
              "the run and the runner must agree on the codes of a stopped script");

QString PreProcesoCorrida::EjecutarPreProceso(const QString& script, const QString& origen, int& codigoSalida,
                                              bool origenPuedeNoExistir, bool visible, const QString& usuario,
                                              const QString& clave, const std::function<bool()>& alEsperar)
{
    OpcionesPreProceso opciones;
    opciones.usuario = usuario;
    opciones.clave = clave;
    opciones.limiteMs = m_limiteMs;
    opciones.alEsperar = alEsperar;
    // The qualification is needed: inside the class the bare name finds this member first.
    return corvina::EjecutarPreProceso(script, origen, codigoSalida, origenPuedeNoExistir, visible, opciones);
}

QString PreProcesoCorrida::RutaAnclaLista(const QString& nombreLista, bool grabar)
{
    return corvina::RutaAnclaLista(nombreLista, grabar);
}

} // namespace corvina
