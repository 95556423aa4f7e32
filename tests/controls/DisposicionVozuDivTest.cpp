/*
 * Pins down the twip geometry of a button bar in its three shapes: row, column and title-only
 * chips. Disponer feeds a fixed text height to DisponerItems, so the expected rectangles depend on
 * the items, the settings, the bar's size and, for chips, the measured captions. PlaceItemParts
 * and LayoutTitleOnly are also called directly, which ties a failure to one stage of the layout.
 * The tests share no state, but they share constants such as the 840 body width and the 120 left
 * margin, so changing one of those breaks several tests together.
 */
#include "controls/VozuDivModelo.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

// The icon flag defaults to true because an item without an icon has its caption moved into the
// body, which would change the caption rectangles that the row test expects.
BarItem Item(const char* clave, bool visible = true, bool conIcono = true)
{
    BarItem b;
    b.Key = QString::fromLatin1(clave);
    b.Caption = b.Key.toLower();
    b.Visible = visible;
    b.HasFileIcon = conIcono;
    return b;
}

// The caption band is the text height plus 45, but at least 400: 200 gives 245, raised to 400,
// while 500 gives 545. A value above 355 here would change the caption heights expected below.
constexpr double kAltoTexto = 200; // "Ag" measured smaller than the 400 minimum

// Leaving medidas out passes an empty list, which is enough for rows and columns; chips without a
// measure take their minimum width of 780.
Disposicion Disponer(const QVector<BarItem>& items, const PropiedadesDisposicion& pr, double ancho,
                     double alto, const QVector<MedidasItem>& medidas = {})
{
    return DisponerItems(items, medidas, pr, ancho, alto, kAltoTexto);
}

TEST(DisposicionVozuDiv, RowOfTheMainWindowBar)
{
    PropiedadesDisposicion pr;
    pr.ItemHeight = 600;
    const QVector<BarItem> items{Item("NUEVO"), Item("BORRAR"), Item("GRABAR")};
    const Disposicion d = Disponer(items, pr, 12000, 855);
    ASSERT_TRUE(d.EnFila);
    // Bodies advance by 960, the 840 width plus 120 between them. The block starts above the bar's
    // edge and runs from -50 to 960: body 600, space 10, caption 400. The side bar covers that
    // whole 1010.
    EXPECT_EQ(d.Items[0].Cuerpo, QRectF(120, -50, 840, 600));
    EXPECT_EQ(d.Items[1].Cuerpo, QRectF(1080, -50, 840, 600));
    EXPECT_EQ(d.Items[2].Cuerpo, QRectF(2040, -50, 840, 600));
    EXPECT_EQ(d.Items[0].Titulo, QRectF(120, 560, 840, 400));
    EXPECT_TRUE(d.Items[0].TituloVisible);
    EXPECT_EQ(d.Items[0].Barra, QRectF(40, -50, 60, 1010));
    EXPECT_EQ(d.Items[0].Icono, d.Items[0].Cuerpo);
    EXPECT_TRUE(d.Sobrante.isEmpty());

    // The surplus begins at 975, 15 below the captions' end, so a height of 1200 leaves 225 to
    // paint and 855 leaves nothing.
    EXPECT_EQ(Disponer(items, pr, 12000, 1200).Sobrante, QRectF(0, 975, 12000, 225));
}

TEST(DisposicionVozuDiv, OrientationFollowsShapeOrTheHorizontalProperty)
{
    struct Caso {
        bool automatica, horizontal;
        double ancho, alto;
        bool enFila;
    };
    // A square bar counts as a row (first case). While orientation is automatic, Horizontal is
    // ignored (third case); once it is off, Horizontal alone decides, so 5000x800 can still be a
    // column.
    const Caso casos[] = {
        {true, false, 1000, 1000, true},  {true, false, 900, 1000, false}, {true, true, 900, 1000, false},
        {false, false, 5000, 800, false}, {false, true, 800, 5000, true},
    };
    for (const Caso& c : casos) {
        PropiedadesDisposicion pr;
        pr.AutoOrientacion = c.automatica;
        pr.Horizontal = c.horizontal;
        EXPECT_EQ(Disponer({Item("A")}, pr, c.ancho, c.alto).EnFila, c.enFila)
            << c.ancho << "x" << c.alto << " auto " << c.automatica;
    }
}

TEST(DisposicionVozuDiv, ColumnStepSpreadsCaptionsIntoTheHeight)
{
    struct Caso {
        bool titulos;
        double separacion, alto, paso;
    };
    // With captions the step is body 600 + caption 400 + gap + air, the air being capped at 20: a
    // gap of 100 gives 1120. Without captions there is no air, so the step is 600 plus the gap,
    // and -300 leaves 300.
    const Caso casos[] = {
        {true, 0, 10000, 1020}, // plenty of room: 20 of air
        {true, 0, 3160, 1005},  // free (3160 - 60 - 90 - 3000) / 2 = 5
        {true, 0, 2000, 1000},  // too little height: no air, items run past the edge
        {true, 100, 10000, 1120}, {false, 0, 10000, 600}, {false, -300, 10000, 300}, // bodies overlap
    };
    for (const Caso& c : casos) {
        PropiedadesDisposicion pr;
        pr.ItemHeight = 600;
        pr.ShowCaptions = c.titulos;
        pr.ItemGap = c.separacion;
        // The width of 1000 is below each height in the table, so automatic orientation gives a
        // column. Three items have two spaces to share the free height, so another item count
        // would need other expected steps.
        const Disposicion d = Disponer({Item("A"), Item("B"), Item("C")}, pr, 1000, c.alto);
        ASSERT_FALSE(d.EnFila);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(d.Items[i].Cuerpo, QRectF(120, 90 + i * c.paso, 840, 600))
                << "alto " << c.alto << " item " << i;
    }
}

TEST(DisposicionVozuDiv, HiddenItemsLeaveNoGapAndTheGroupBreakAddsItsGap)
{
    struct Caso {
        const char* etiqueta;
        double hueco;
        bool grabarVisible;
        QVector<double> izquierdas; // of A, GRABAR, B, hidden C, D (-1 = not placed)
    };
    // Visible items step by 960. The break adds 240 after GRABAR, so B moves from 2040 to 2280 and
    // D, past the hidden C, to 3240. The tag matches whatever its case; an empty or unknown one
    // adds nothing. When GRABAR itself is hidden, B takes its place at 1080 and no group gap
    // appears.
    const Caso casos[] = {
        {"grabar", 240, true, {120, 1080, 2280, -1, 3240}},  {"grabar", 0, true, {120, 1080, 2040, -1, 3000}},
        {"", 240, true, {120, 1080, 2040, -1, 3000}},        {"NADA", 240, true, {120, 1080, 2040, -1, 3000}},
        {" Grabar ", 240, false, {120, -1, 1080, -1, 2040}},
    };
    for (const Caso& c : casos) {
        PropiedadesDisposicion pr;
        pr.GroupBreakAfterTag = QString::fromLatin1(c.etiqueta);
        pr.GroupGap = c.hueco;
        const QVector<BarItem> items{Item("A"), Item("Grabar", c.grabarVisible), Item("B"), Item("C", false),
                                     Item("D")};
        const Disposicion d = Disponer(items, pr, 12000, 900);
        for (int i = 0; i < items.size(); ++i) {
            const double esperado = c.izquierdas[i];
            EXPECT_EQ(d.Items[i].Mostrado, esperado >= 0) << c.etiqueta << " item " << i;
            if (esperado >= 0) {
                EXPECT_EQ(d.Items[i].Cuerpo.left(), esperado) << c.etiqueta << " item " << i;
            }
        }
    }
}

TEST(DisposicionVozuDiv, CaptionBadgeAndAttentionSpotAroundTheBody)
{
    PropiedadesDisposicion pr;
    pr.ItemHeight = 600;
    pr.ShowCaptions = false;
    BarItem sinIcono = Item("SIN", true, false);
    sinIcono.Attention = true;
    BarItem conIcono = Item("CON");
    conIcono.Attention = true;
    conIcono.BadgeCount = 3;
    const Disposicion d = Disponer({sinIcono, conIcono}, pr, 1000, 5000);
    const PosicionItem& a = d.Items[0];
    // With no icon to show, the caption fills the body and stays visible even though ShowCaptions
    // is off.
    EXPECT_EQ(a.Titulo, a.Cuerpo);
    EXPECT_TRUE(a.TituloVisible);
    EXPECT_TRUE(a.TituloAjustado);
    EXPECT_EQ(a.Barra, QRectF(40, 90, 60, 600));
    // Attention alone gives a 180 square at x 750, y 150. InsigniaVisible stays false because
    // there is no count to show.
    EXPECT_EQ(a.Insignia, QRectF(120 + 840 - 210, 90 + 60, 180, 180));
    EXPECT_FALSE(a.InsigniaVisible);

    const PosicionItem& b = d.Items[1];
    // Captions are off, so this body starts right where the first one ends, 90 + 600. Its caption
    // rectangle is still computed, 10 below the body, and merely flagged as not visible.
    EXPECT_EQ(b.Cuerpo, QRectF(120, 690, 840, 600));
    EXPECT_EQ(b.Titulo, QRectF(120, 1300, 840, 400));
    EXPECT_FALSE(b.TituloVisible);
    // This item has both Attention and a count, and the count wins: the rectangle is the 240 by
    // 225 badge, not the 180 spot.
    EXPECT_EQ(b.Insignia, QRectF(120 + 840 - 315, 690 + 75, 240, 225));
    EXPECT_TRUE(b.InsigniaVisible);

    // A taller font makes a taller caption band under the body.
    const Disposicion alta = DisponerItems({conIcono}, {}, pr, 1000, 5000, 500);
    EXPECT_EQ(alta.Items[0].Titulo.height(), 545);
}

TEST(DisposicionVozuDiv, OneItemsPartsAndTheTitleOnlyModeUnderTheirOwnNames)
{
    // What LayoutItems does per item and in title-only mode, asked for directly.
    BarItem marcado = Item("CON");
    marcado.Attention = true;
    const PosicionItem p = PlaceItemParts(marcado, QRectF(120, 90, 840, 600), true, kAltoTexto);
    EXPECT_EQ(p.Titulo, QRectF(120, 700, 840, 400));
    EXPECT_EQ(p.Insignia, QRectF(120 + 840 - 210, 90 + 60, 180, 180));
    EXPECT_EQ(p.Barra, QRectF(40, 90, 60, 1010));

    PropiedadesDisposicion pr;
    pr.ItemHeight = 600;
    // Text 100 + 420 is under the 780 minimum. The second chip would span 960 to 1740, past the
    // right edge at 1800 - 90 = 1710, so it drops by 300 + 30 to 375.
    const Disposicion chips = LayoutTitleOnly({Item("A"), Item("B")}, {{100}, {100}}, pr, 1800);
    EXPECT_TRUE(chips.SoloTitulo);
    EXPECT_EQ(chips.Items[0].Cuerpo, QRectF(90, 45, 780, 300));
    EXPECT_EQ(chips.Items[1].Cuerpo, QRectF(90, 375, 780, 300)) << "the second chip wraps";
}

TEST(DisposicionVozuDiv, AllItemsHiddenStillPaintsTheSurplus)
{
    PropiedadesDisposicion pr;
    // Hidden items keep their entries, so indexes still match the input. The column also keeps its
    // width of 120 + 840 + 60 = 1020, which leaves 1980 of 3000; an empty list in a bar exactly
    // 1020 wide leaves nothing.
    const Disposicion d = Disponer({Item("A", false), Item("B", false)}, pr, 3000, 5000);
    EXPECT_FALSE(d.Items[0].Mostrado);
    EXPECT_FALSE(d.Items[1].Mostrado);
    EXPECT_EQ(d.Sobrante, QRectF(1020, 0, 1980, 5000));
    EXPECT_TRUE(Disponer({}, pr, 1020, 5000).Sobrante.isEmpty());
}

TEST(DisposicionVozuDiv, TitleOnlyChipHeights)
{
    // These heights are half the item height held between 255 and 420: 1000 would give 500 and is
    // cut, 480 would give 240 and is raised. Zero does not fall to the lower limit but gives 300,
    // the same as 600.
    const std::pair<double, double> casos[] = {{600, 300}, {1000, 420}, {480, 255}, {0, 300}};
    for (const auto& [altoItem, altoChip] : casos) {
        PropiedadesDisposicion pr;
        pr.SoloTitulo = true;
        pr.ItemHeight = altoItem;
        const Disposicion d = Disponer({Item("A")}, pr, 3000, 800);
        EXPECT_EQ(d.Items[0].Cuerpo, QRectF(90, 45, 780, altoChip)) << altoItem;
    }
}

TEST(DisposicionVozuDiv, TitleOnlyChipsWrapIntoRows)
{
    PropiedadesDisposicion pr;
    pr.SoloTitulo = true;
    pr.ItemHeight = 600;
    pr.ShowCaptions = false; // chips show their text whatever the setting
    const QVector<BarItem> items{Item("A"), Item("B"), Item("C", false), Item("D"),
                                 Item("E"), Item("F"), Item("G")};
    // Measured captions: chip width is the text + 420, at least 780; a failed measure gives 780.
    const QVector<MedidasItem> medidas{{400}, {-1}, {100}, {100}, {100}, {5000}, {100}};
    const Disposicion d = Disponer(items, pr, 3000, 800, medidas);
    ASSERT_TRUE(d.SoloTitulo);
    // right edge 2910: A 90..910, B 1000..1780, D 1870..2650, E wraps, F is cut to 2820 and
    // takes its own row, G follows on the next.
    EXPECT_EQ(d.Items[0].Cuerpo, QRectF(90, 45, 820, 300));
    EXPECT_EQ(d.Items[1].Cuerpo, QRectF(1000, 45, 780, 300));
    EXPECT_FALSE(d.Items[2].Mostrado);
    EXPECT_EQ(d.Items[3].Cuerpo, QRectF(1870, 45, 780, 300));
    // E would end at 2740 + 780 = 3520, so it wraps. Rows advance by 330, the chip height plus 30.
    EXPECT_EQ(d.Items[4].Cuerpo, QRectF(90, 375, 780, 300));
    EXPECT_EQ(d.Items[5].Cuerpo, QRectF(90, 705, 2820, 300));
    EXPECT_EQ(d.Items[6].Cuerpo, QRectF(90, 1035, 780, 300));
    EXPECT_TRUE(d.Items[6].TituloVisible);
    EXPECT_EQ(d.Items[6].MargenTitulo, 30);
    EXPECT_TRUE(d.Sobrante.isEmpty());
    EXPECT_EQ(d.AnchoCuerpo, 820); // icon mode then keeps the first chip's width

    pr.ItemGap = -200; // the gap never falls below 15
    const Disposicion junta = Disponer({Item("A"), Item("B")}, pr, 3000, 800);
    EXPECT_EQ(junta.Items[1].Cuerpo.left(), 90 + 780 + 15);
}

TEST(DisposicionVozuDiv, TooNarrowRowNeitherWrapsNorShrinksTheItems)
{
    PropiedadesDisposicion pr;
    pr.Horizontal = true;
    pr.AutoOrientacion = false;
    const QVector<BarItem> items{Item("NUEVO"), Item("BORRAR"), Item("GRABAR")};
    // 1500 twips hold one item and a half: the rest lie beyond the edge, on the same row.
    const Disposicion d = Disponer(items, pr, 1500, 900);
    ASSERT_TRUE(d.EnFila);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(d.Items[i].Mostrado);
        // ItemHeight is not set, so the bodies have the default 520. The third one starts at 2040,
        // wholly outside the 1500 width, and still counts as shown.
        EXPECT_EQ(d.Items[i].Cuerpo, QRectF(120 + i * 960.0, -50, 840, 520)) << i;
    }
}

} // namespace
} // namespace corvina
