/*
 * Adapts the general synchronization run to the one-list interface of the unattended road. A
 * request naming a single list goes in, and the run's per-list result comes back flattened into
 * outcome, counters, notices and, on failure, a Spanish reason for the log.
 */
#include "unattended/EjecutorCorrida.h"

#include "sync/run/Sincronizacion.h"

namespace corvina {

ResultadoSincronizacion EjecutorCorrida::sincronizar(const QString& nombreLista)
{
    sync::PedidoSincronizacion pedido;
    pedido.listas = QStringList{nombreLista};
    pedido.silencioso = true;
    const sync::ResultadoSincronizacion corrida = sync::SincronizarListas(pedido);

    ResultadoSincronizacion resultado;
    bool leida = false;
    for (const sync::ResultadoLista& lista : corrida.listas) {
        if (lista.lista.compare(nombreLista, Qt::CaseInsensitive) != 0)
            continue;
        leida = true;
        // The run must have started, not been cancelled, and have completed the list: a list
        // finished before a cancellation still counts as failed.
        resultado.correcto = corrida.iniciada && !corrida.cancelada && lista.completa;
        resultado.sinFilas = lista.completa && lista.filas == 0;
        resultado.motivo = lista.falla;
        resultado.pendiente = lista.pendiente;
        resultado.avisos = lista.avisos;
        resultado.altas = static_cast<long>(lista.contadores.Altas);
        resultado.actualizados = static_cast<long>(lista.contadores.Actualizados);
        resultado.sinCambios = static_cast<long>(lista.contadores.SinCambios);
        resultado.errores = static_cast<long>(lista.contadores.Errores);
    }
    // A reason given by the run itself is kept. The tests below go from the widest cause to the
    // narrowest, so that a run that never started is not blamed on the list's configuration.
    if (!resultado.correcto && resultado.motivo.trimmed().isEmpty()) {
        if (!corrida.iniciada)
            resultado.motivo =
                QStringLiteral("La sincronizacion no pudo iniciarse (ver las lineas anteriores).");
        else if (!leida)
            resultado.motivo =
                QStringLiteral("La lista no se leyo: su configuracion o su archivo origen no es "
                               "valido (ver las lineas anteriores).");
        else if (corrida.cancelada)
            resultado.motivo = QStringLiteral("La sincronizacion se cancelo antes del final de la lista.");
        else
            resultado.motivo =
                QStringLiteral("La lista no pudo leerse hasta el final (ver el reporte de la lista).");
    }
    return resultado;
}

} // namespace corvina
