// Filtering, marking and recolouring the review grid of 5,000 rows, beside the bare cost of the
// same grid widget: every cell's text and background set and every row's visibility, with no
// rule at all. Prints seconds (minimum of BENCH_RUNS) and the ratio ours / baseline.

#include "importassistant/ui/FrmAsistenteImportarPrecios.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>

using namespace corvina::importassistant;

namespace {

constexpr int kFilas = 5000;

// Fills the grid with a fixed pattern, the same on every run. Row i = 7 has an article (1007), the
// description "YERBA MATE 7" and a difference of "2,00%"; row i = 8 has no article, "ARTICULO 8"
// and "3,00%".
void llenar(GrillaPrecios& g)
{
    g.InicializarGrilla();
    for (int i = 0; i < kFilas; ++i) {
        const int f = g.NuevaFila();
        const bool conArticulo = i % 4 != 0;
        g.setTextMatrix(f, GrillaPrecios::Aplicar, conArticulo ? QStringLiteral("SI") : QStringLiteral("NO"));
        g.setTextMatrix(f, GrillaPrecios::Estado,
                        conArticulo ? QStringLiteral("Codigo proveedor") : QStringLiteral("Alta a revisar"));
        g.setTextMatrix(f, GrillaPrecios::CodigoProveedor, QStringLiteral("P-%1").arg(i));
        g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida,
                        (i % 7 ? QStringLiteral("ARTICULO %1") : QStringLiteral("YERBA MATE %1")).arg(i));
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, conArticulo ? QString::number(1000 + i) : QString());
        g.setTextMatrix(f, GrillaPrecios::UdsXBl, QStringLiteral("1"));
        // The differences run from -5 to 34, so negative, zero and positive ones all occur.
        g.setTextMatrix(f, GrillaPrecios::DiferenciaPct, QStringLiteral("%1,00%").arg(i % 40 - 5));
        g.setRowData(f, i % 9 == 0 ? 1 : 0);
    }
}

// Runs f `veces` times and gives the shortest time in seconds. State that f changes carries over
// from one round to the next. With no rounds the starting value of 1e9 comes back.
template <typename F> double minimo(int veces, F&& f)
{
    double mejor = 1e9;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        mejor = std::min(mejor, t.nsecsElapsed() / 1e9);
    }
    return mejor;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Unset, non-numeric, zero and negative values all give 5 rounds.
    const int veces =
        qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5;

    FrmAsistenteImportarPrecios ventana;
    llenar(ventana.modelo().grdPrecios);
    ventana.AplicarFiltro();
    // Lives outside the lambda so that rounds alternate: "yerb" in the first, "yerba" in the
    // second.
    int paso = 0;
    const double nuestro = minimo(veces, [&] {
        // A filter keystroke, marking the visible rows, and back to every row.
        ventana.modelo().filtroTexto = (paso++ % 2) ? QStringLiteral("yerba") : QStringLiteral("yerb");
        ventana.AplicarFiltro();
        ventana.modelo().MarcarVisibles(true);
        ventana.AplicarFiltro();
        ventana.modelo().filtroTexto.clear();
        ventana.AplicarFiltro();
    });

    // The items are created here, outside the timing, and belong to the widget. The baseline then
    // pays just for changing them.
    QTableWidget base(kFilas, GrillaPrecios::kColumnas);
    for (int f = 0; f < kFilas; ++f)
        for (int c = 0; c < GrillaPrecios::kColumnas; ++c)
            base.setItem(f, c, new QTableWidgetItem);
    const GrillaPrecios& g = ventana.modelo().grdPrecios;
    // Three passes, one for each AplicarFiltro call in a round of ours.
    const double linea = minimo(veces, [&] {
        for (int vuelta = 0; vuelta < 3; ++vuelta)
            for (int f = 0; f < kFilas; ++f) {
                for (int c = 0; c < GrillaPrecios::kColumnas; ++c) {
                    QTableWidgetItem* item = base.item(f, c);
                    // The review grid is read from row 1 and the widget written from row 0, hence
                    // the f + 1.
                    item->setText(g.TextMatrix(f + 1, c));
                    item->setBackground(QColor(220, 242, 224));
                }
                // The first pass leaves visible one row in seven (0, 7, 14...), the places where
                // llenar wrote "YERBA MATE"; the other two passes show every row again.
                base.setRowHidden(f, vuelta == 0 && f % 7 != 0);
            }
    });
    std::printf("filas=%d revision=%.3f s  base=%.3f s  ratio=%.2f\n", kFilas, nuestro, linea,
                nuestro / linea);
    return 0;
}
