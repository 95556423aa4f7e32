#include "unattended/PreProcesoCorrida.h"

#include "unattended/CarpetasDatos.h"

namespace corvina {

static_assert(sync::kPreProcesoTiempoAgotado == kSalidaPreProcesoTiempoAgotado,
              "the run and the runner must agree on the code of a stopped script");

QString PreProcesoCorrida::EjecutarPreProceso(const QString& script, const QString& origen, int& codigoSalida,
                                              bool origenPuedeNoExistir, bool visible, const QString& usuario,
                                              const QString& clave)
{
    OpcionesPreProceso opciones;
    opciones.usuario = usuario;
    opciones.clave = clave;
    opciones.limiteMs = m_limiteMs;
    return corvina::EjecutarPreProceso(script, origen, codigoSalida, origenPuedeNoExistir, visible, opciones);
}

QString PreProcesoCorrida::RutaAnclaLista(const QString& nombreLista, bool grabar)
{
    return corvina::RutaAnclaLista(nombreLista, grabar);
}

} // namespace corvina
