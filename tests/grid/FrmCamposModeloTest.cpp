#include "grid/FrmCamposModelo.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

std::vector<EntradaColumna> entradas(std::initializer_list<std::pair<const char*, bool>> l)
{
    std::vector<EntradaColumna> v;
    for (const auto& [t, m] : l)
        v.push_back({QString::fromUtf8(t), m});
    return v;
}

TEST(FrmCamposModeloTest, FirstShowingListsTheOfferedColumnsWithoutTheKey)
{
    FrmCamposModelo f;
    f.gCampos = QStringLiteral("[Codigo]|[Descripcion]|[Precio]|IDArticulo|");
    f.Cargar();
    EXPECT_EQ(f.lista, entradas({{"Codigo", false}, {"Descripcion", false}, {"Precio", false}}));
    EXPECT_EQ(f.campoClave(), QStringLiteral("IDArticulo"));
    // Cargar uses up gCampos, so the string has to be set again before another load.
    EXPECT_TRUE(f.gCampos.isEmpty());

    f.lista[0].marcada = true;
    f.lista[2].marcada = true;
    f.Aplicar();
    EXPECT_EQ(f.gCamposSel, QStringLiteral("[Codigo], [Precio], [IDArticulo]"));
    // Positions count from 1 over lista, without the key: ticks at indexes 0 and 2 give "1|3|".
    EXPECT_EQ(f.gOrdinalSel, QStringLiteral("1|3|"));
    EXPECT_EQ(f.gCamposOrden, QStringLiteral("[Codigo], [Descripcion], [Precio], [IDArticulo]"));
    EXPECT_FALSE(f.Cancelar);
}

TEST(FrmCamposModeloTest, APreviousChoiceComesFirstTickedAndInItsOrder)
{
    FrmCamposModelo f;
    f.gCampos = QStringLiteral("[Codigo]|[Descripcion]|[Precio]|IDArticulo|");
    f.gCamposSel = QStringLiteral("[Precio], [Codigo], IDArticulo");
    f.gOrdinalSel = QStringLiteral("1|2|");
    f.Cargar();
    EXPECT_EQ(f.lista, entradas({{"Precio", true}, {"Codigo", true}, {"Descripcion", false}}));
    EXPECT_EQ(f.campoClave(), QStringLiteral("IDArticulo"));
}

TEST(FrmCamposModeloTest, EmptyChoiceAllAndNamesToTick)
{
    FrmCamposModelo f;
    f.gCampos = QStringLiteral("[A]|[B]|K|");
    f.Cargar();
    f.Aplicar();
    // With nothing ticked the choice is left empty instead of holding the key alone; only
    // gCamposOrden still lists every field.
    EXPECT_TRUE(f.gCamposSel.isEmpty());
    EXPECT_TRUE(f.gOrdinalSel.isEmpty());
    EXPECT_EQ(f.gCamposOrden, QStringLiteral("[A], [B], [K]"));
    f.Todos();
    EXPECT_EQ(f.gCamposSel, QStringLiteral("[A], [B], [K]"));
    EXPECT_EQ(f.gOrdinalSel, QStringLiteral("1|2|"));

    for (const auto& [check, esperado] : {std::pair{"A", false}, std::pair{"A,B", true}}) {
        FrmCamposModelo g;
        g.gCampos = QStringLiteral("[A]|[B]|K|");
        g.gCamposCheck = QString::fromUtf8(check);
        g.Cargar();
        // Index 1 is [B], so it is ticked only when the comma-separated names include B.
        EXPECT_EQ(g.lista[1].marcada, esperado) << check;
    }

    FrmCamposModelo soloClave;
    soloClave.gCampos = QStringLiteral("K|");
    soloClave.Cargar();
    EXPECT_TRUE(soloClave.lista.empty());
    soloClave.Aplicar();
    EXPECT_EQ(soloClave.gCamposOrden, QStringLiteral("[K]"));
}

TEST(FrmCamposModeloTest, MovingAnEntryUntiksItAndStopsAtTheEnds)
{
    FrmCamposModelo f;
    f.gCampos = QStringLiteral("[A]|[B]|[C]|K|");
    f.Cargar();
    f.Subir(); // no selection: nothing
    // Ticked beforehand so that the comparison after Subir shows the move clearing the mark.
    f.lista[1].marcada = true;
    f.seleccion = 1;
    f.Subir();
    EXPECT_EQ(f.lista, entradas({{"B", false}, {"A", false}, {"C", false}}));
    EXPECT_EQ(f.seleccion, 0);
    f.Subir();
    EXPECT_EQ(f.seleccion, 0);
    f.seleccion = 2;
    f.Bajar();
    EXPECT_EQ(f.seleccion, 2);
    f.seleccion = 0;
    f.Bajar();
    EXPECT_EQ(f.lista, entradas({{"A", false}, {"B", false}, {"C", false}}));
}

TEST(FrmCamposModeloTest, InputWithoutItsSeparatorsStillFinishesLoading)
{
    struct Caso {
        const char* campos;
        const char* sel;
        const char* ordinal;
    };
    const Caso casos[] = {
        {"[A]|[B]|K", "", ""},             // no closing bar
        {"[A]|[B]|K|", "[A], [B]", "1|2"}, // last position without its bar
        {"[A]|[B]|K|", "[A]", "1|2|3|"},   // fewer choices than positions
        {"[A]", "x", "|||"},
    };
    // The size is a loose bound; what matters is that Cargar returns. A scan that waits for a bar
    // that never comes would hang here.
    for (const auto& c : casos) {
        FrmCamposModelo f;
        f.gCampos = QString::fromUtf8(c.campos);
        f.gCamposSel = QString::fromUtf8(c.sel);
        f.gOrdinalSel = QString::fromUtf8(c.ordinal);
        f.Cargar();
        EXPECT_LE(f.lista.size(), 3u) << c.campos;
    }
}

} // namespace
} // namespace corvina::test
