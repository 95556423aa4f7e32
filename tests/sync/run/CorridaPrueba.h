#pragma once
// Runs for the run tests: one list run from the list window's form as it opens.

#include "sync/run/Sincronizacion.h"

#include "sync/run/ExportarCorrida.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace corvina::test {

// The named lists run as one run, in that order, their reports written to `reportes`; `ajustes`
// sets the run's own limits before it starts. With CORVINA_EXPORTAR_CORRIDAS set, the run is
// written out first for another build of the program (sync/run/ExportarCorrida.h).
inline sync::ResultadoSincronizacion
correrListas(const QStringList& nombres, const QString& reportes, bool silencioso = true,
             const std::function<void(sync::RegistroLista&)>& opciones = {},
             const std::function<void(sync::Sincronizacion&)>& ajustes = {})
{
    if (nombres.size() != 1)
        noExportarCorrida(QStringLiteral("varias listas en una corrida"));
    else if (opciones || ajustes)
        noExportarCorrida(QStringLiteral("opciones o limites propios de la prueba"));
    else if (!silencioso)
        noExportarCorrida(QStringLiteral("corrida que pregunta al operador"));
    else
        exportarCorrida(nombres.front());
    sync::RegistroLista registro;
    registro.InicializarFormulario();
    if (opciones)
        opciones(registro);
    sync::Sincronizacion run(registro);
    run.setCarpetaReportes(reportes);
    if (ajustes)
        ajustes(run);
    sync::PedidoSincronizacion pedido;
    pedido.listas = nombres;
    pedido.silencioso = silencioso;
    return run.CmdIniciar_Click(pedido);
}

// The named list run, its reports written to `reportes`.
inline sync::ResultadoSincronizacion
correrLista(const QString& nombre, const QString& reportes, bool silencioso = true,
            const std::function<void(sync::RegistroLista&)>& opciones = {},
            const std::function<void(sync::Sincronizacion&)>& ajustes = {})
{
    return correrListas({nombre}, reportes, silencioso, opciones, ajustes);
}

// Compares a run's dump with its stored reference line by line; with CORVINA_GRABAR_REFERENCIA
// set it writes the reference anew instead.
inline void compararConReferencia(const QString& texto, const QString& referencia)
{
    if (qEnvironmentVariableIsSet("CORVINA_GRABAR_REFERENCIA")) {
        QFile f(referencia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
        return;
    }
    QFile f(referencia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << referencia.toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QStringList obtenido = texto.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(esperado.size(), obtenido.size()); ++i)
        ASSERT_EQ(obtenido.value(i).toStdString(), esperado.value(i).toStdString()) << "line " << i + 1;
}

// Two dumps of whole tables, line by line in any order: the failure lists the lines missing and
// the lines left over (under `que`, when given).
inline void compararLineas(const QStringList& esperado, const QStringList& obtenido,
                           const char* que = nullptr)
{
    if (esperado == obtenido)
        return;
    QStringList faltan, sobran;
    for (const QString& l : esperado)
        if (!obtenido.contains(l))
            faltan << l;
    for (const QString& l : obtenido)
        if (!esperado.contains(l))
            sobran << l;
    ADD_FAILURE() << (que ? que : "") << "\n  falta:\n    "
                  << faltan.join(QStringLiteral("\n    ")).toStdString() << "\n  sobra:\n    "
                  << sobran.join(QStringLiteral("\n    ")).toStdString();
}

} // namespace corvina::test
