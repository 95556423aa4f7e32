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
    for (const sync::ResultadoLista& lista : corrida.listas) {
        if (lista.lista.compare(nombreLista, Qt::CaseInsensitive) != 0)
            continue;
        resultado.correcto = corrida.iniciada && !corrida.cancelada && lista.completa;
        resultado.sinFilas = lista.completa && lista.filas == 0;
        resultado.motivo = lista.falla;
        resultado.altas = static_cast<long>(lista.contadores.Altas);
        resultado.actualizados = static_cast<long>(lista.contadores.Actualizados);
        resultado.sinCambios = static_cast<long>(lista.contadores.SinCambios);
        resultado.errores = static_cast<long>(lista.contadores.Errores);
    }
    if (!resultado.correcto && resultado.motivo.trimmed().isEmpty())
        resultado.motivo =
            corrida.iniciada
                ? QStringLiteral("La lista no pudo leerse hasta el final (ver el reporte de la lista).")
                : QStringLiteral("La sincronizacion no pudo iniciarse.");
    return resultado;
}

} // namespace corvina
