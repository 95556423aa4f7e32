/*
 * Tests how a changed input's cost climbs to the composites made with it.
 * ActualizarCostoCompuestos starts from one changed article and ActualizarCostoCompuestosDeLista
 * from several; both sum the recipe's lines and the labour, write the composite's cost, and go on
 * to the composites that use it, up to two levels. Depending on the settings, the cost also
 * reaches a price class, the sale lists or their drafts. The cases store articles, recipes and
 * settings first, run the roll-up, and read the tables back; messages are caught by scripted
 * dialogs or by a log.
 */
#include "pricing/CostosCompuestos.h"

#include "data/CodigoDisposiciones.h"
#include "platform/system/Dialogs.h"
#include "pricing/PreciosFixture.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// Remembers what the roll-up tells its progress bar. Both limits start at -1, so one that was
// never set cannot pass for 0 or 100.
class BarraRegistrada : public BarraProgreso {
public:
    void setMin(int v) override { minimo = v; }
    void setMax(int v) override { maximo = v; }
    void setValue(int v) override { valores.push_back(v); }
    int minimo = -1;
    int maximo = -1;
    std::vector<int> valores;
};

class CompuestosTest : public PreciosFixture {
protected:
    void SetUp() override
    {
        PreciosFixture::SetUp();
        // A task worth 100 an hour. Its code is written right-aligned to four in both layouts, and
        // the labour row of the first case repeats it in the same form.
        base.exec(QStringLiteral("INSERT INTO V_TA_Tareas (IdTarea, ValorCosto) VALUES ('   1', 100)"));
    }
    void rollUp(const QString& codigo, BarraProgreso* barra = nullptr)
    {
        // The single-input cases go through here with the third argument empty and the last one
        // true, so other combinations are not exercised. The several-input cases call the list
        // function directly.
        ActualizarCostoCompuestos(barra, codigo, QString(), true);
    }
    Money m(const char* t) { return *Money::parse(QString::fromLatin1(t)); }
};

// The look-up cases, with the fixture's codes stored trimmed and right-aligned.
using CompuestosEnDisposicion = EnDisposicion<CompuestosTest>;
INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, CompuestosEnDisposicion, ambasDisposiciones(),
                         nombreDisposicion);

TEST_P(CompuestosEnDisposicion, CompositeCostIsItsRoundedLinesPlusLabour)
{
    articulo(QStringLiteral("A"), QStringLiteral("10.25"));
    articulo(QStringLiteral("7"), QStringLiteral("3"));
    compuesto(QStringLiteral("CMP-1"));
    insumo(QStringLiteral("CMP-1"), QStringLiteral("A"), QStringLiteral("2"));
    insumo(QStringLiteral("CMP-1"), QStringLiteral("7"), QStringLiteral("0.5"));
    // 90 minutes and 30 seconds are 90.5 minutes, that is 1.5083 hours.
    base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOSTAREAS (IDARTICULO, IdTarea, Minutos, Segundos) VALUES "
                             "(%1, '   1', 90, 30)")
                  .arg(texto(id(QStringLiteral("CMP-1")))));
    rollUp(QStringLiteral("A"));
    // 20.50 + 1.50 + 1.5083 hours at 100 (150.83).
    EXPECT_EQ(costo(QStringLiteral("CMP-1")), QStringLiteral("172.83"));
    EXPECT_EQ(columna(QStringLiteral("CMP-1"), QStringLiteral("usuario")), QStringLiteral("ana"));
    EXPECT_EQ(columna(QStringLiteral("CMP-1"), QStringLiteral("OBSERVACIONES")), QString())
        << "without a supplier class the remark is left alone";
    // With no supplier class and no RETAIL setting, the new cost goes to COSTO and the sale price
    // keeps its 0.
    EXPECT_EQ(columna(QStringLiteral("CMP-1"), QStringLiteral("PRECIO1")), QStringLiteral("0"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3) << "no article written in another layout";

    // The input changed, given as the user types it: the composite follows.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 11 WHERE IDARTICULO = %1")
                  .arg(texto(id(QStringLiteral("7")))));
    // The blanks on both sides must not hide the article. Its half unit now costs 5.50 instead of
    // 1.50, so the total rises by 4.00 to 176.83.
    rollUp(QStringLiteral(" 7 "));
    EXPECT_EQ(costo(QStringLiteral("CMP-1")), QStringLiteral("176.83"));
}

TEST_F(CompuestosTest, HoursOfMinutesAndSecondsRoundAtFourDecimals)
{
    const struct {
        const char* minutos;
        std::int16_t segundos;
        const char* horas;
        const char* suma;
    } casos[] = {{"90", 30, "1.5083", "90.5"}, {"0", 1, "0.0003", "0.0167"}, {"45", 0, "0.75", "45"}};
    for (const auto& c : casos) {
        // A fresh variable for each case, because the function changes its first argument: it adds
        // the seconds to the minutes as a fraction, 90 + 30 / 60 = 90.5, and returns that divided
        // by 60. One second gives 0.0167 minutes and 0.0003 hours.
        Money minutos = m(c.minutos);
        std::int16_t s = c.segundos;
        EXPECT_EQ(HorasDeMinutosSegundos(minutos, s), m(c.horas)) << c.minutos;
        EXPECT_EQ(minutos, m(c.suma)) << c.minutos;
    }
}

TEST_F(CompuestosTest, UnitEquivalencesConvertTheInputCostAndAMissingOneCountsZero)
{
    articulo(QStringLiteral("C1"), QStringLiteral("10"));
    articulo(QStringLiteral("C2"), QStringLiteral("120"));
    articulo(QStringLiteral("C3"), QStringLiteral("7"));
    compuesto(QStringLiteral("K"));
    insumo(QStringLiteral("K"), QStringLiteral("C1"), QStringLiteral("0.25"), QStringLiteral("CAJA"));
    insumo(QStringLiteral("K"), QStringLiteral("C2"), QStringLiteral("3"), QStringLiteral("DOC"));
    insumo(QStringLiteral("K"), QStringLiteral("C3"), QStringLiteral("1"), QStringLiteral("KG"));
    // A box holds 12 units of C1; C2 is bought by the dozen of its unit "DOC".
    base.exec(QStringLiteral("INSERT INTO S_TA_EQUIV VALUES (%1, 'CAJA', 'UN', 12)")
                  .arg(texto(id(QStringLiteral("C1")))));
    // This equivalence is stored the other way round, from the article's unit to the recipe's, so
    // the cost is divided by 12 where the box's cost is multiplied.
    base.exec(QStringLiteral("INSERT INTO S_TA_EQUIV VALUES (%1, 'UN', 'DOC', 12)")
                  .arg(texto(id(QStringLiteral("C2")))));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No tiene equivalencia informada"));
    // The roll-up starts from the very input that has no equivalence, and K is still costed from
    // its whole recipe, not just from the line that changed.
    rollUp(QStringLiteral("C3"));
    // 10 x 12 x 0.25 = 30; 120 / 12 x 3 = 30; the kilo line has no equivalence: 0.
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("60"));
    // A single prompt shows that the other two lines found their equivalences.
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral("ATENCION"));
}

TEST_F(CompuestosTest, TwoLevelsAboveTheChangedArticleAreRecomputedAndNoMore)
{
    articulo(QStringLiteral("A"), QStringLiteral("5"));
    for (const char* c : {"B", "C", "D"})
        compuesto(QString::fromLatin1(c));
    // X uses A directly but is stored without the mark that makes a composite follow its inputs,
    // so its cost must stay at 0.
    compuesto(QStringLiteral("X"), false);
    insumo(QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("2"));
    insumo(QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("3"));
    insumo(QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("1"));
    insumo(QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("1"));
    BarraRegistrada barra;
    rollUp(QStringLiteral("A"), &barra);
    // B is 2 x 5 = 10 and C is 3 x 10 = 30, which shows that C was computed after B was written. D
    // would also be 30 if the walk went one level further.
    EXPECT_EQ(costo(QStringLiteral("B")), QStringLiteral("10"));
    EXPECT_EQ(costo(QStringLiteral("C")), QStringLiteral("30"));
    EXPECT_EQ(costo(QStringLiteral("D")), QStringLiteral("0")) << "three levels up is not reached";
    EXPECT_EQ(costo(QStringLiteral("X")), QStringLiteral("0"))
        << "a composite that does not follow its inputs";
    EXPECT_EQ(barra.minimo, 0);
    EXPECT_EQ(barra.maximo, 100);
    // B is the one composite counted at the first level, since X does not follow its inputs, so
    // the bar goes to 100 in one step. C is computed in the nested call and adds no value.
    EXPECT_EQ(barra.valores, std::vector<int>{100}) << "only the outermost call moves the bar";

    // A circle of recipes still ends.
    insumo(QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("1"));
    // A was stored as a plain article, so it needs the mark before it can be recomputed. This
    // closes the circle A, B, C, A.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET ActualizaCosto = 1 WHERE IDARTICULO = %1")
                  .arg(texto(id("A"))));
    // From C, the first level holds A and D and the second holds B; the walk stops there without
    // coming back to C. A takes one unit of C at 30.
    rollUp(QStringLiteral("C"));
    EXPECT_EQ(costo(QStringLiteral("A")), QStringLiteral("30"));
}

TEST_F(CompuestosTest, ProgressMovesByCompositeInTheOutermostCall)
{
    articulo(QStringLiteral("A"), QStringLiteral("1"));
    for (const char* c : {"K1", "K2", "K3", "K4"}) {
        compuesto(QString::fromLatin1(c));
        insumo(QString::fromLatin1(c), QStringLiteral("A"), QStringLiteral("1"));
    }
    BarraRegistrada barra;
    rollUp(QStringLiteral("A"), &barra);
    // Four composites use A, so each one finished is worth a quarter of the bar.
    EXPECT_EQ(barra.valores, (std::vector<int>{25, 50, 75, 100}));
}

TEST_F(CompuestosTest, SupplierClassReceivesTheCostWithARemark)
{
    articulo(QStringLiteral("A"), QStringLiteral("4"));
    compuesto(QStringLiteral("K"));
    insumo(QStringLiteral("K"), QStringLiteral("A"), QStringLiteral("2"));
    // The blanks around the 3 must be dropped before the class is turned into the column PRECIO3.
    // The changed code is also given with leading blanks below, and the remark must name it
    // without them.
    fila(QStringLiteral("CLASEPRECIOLISTAPROV"), QStringLiteral(" 3 "));
    rollUp(QStringLiteral("  A"));
    EXPECT_EQ(columna(QStringLiteral("K"), QStringLiteral("PRECIO3")), QStringLiteral("8"));
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("8"));
    EXPECT_EQ(columna(QStringLiteral("K"), QStringLiteral("OBSERVACIONES")),
              QStringLiteral("CAMBIA COSTO A"));

    // The settings are emptied so that class 3 no longer applies. RETAIL alone then sends the cost
    // to PRECIO1: 2 x 5 = 10.
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    fila(QStringLiteral("RETAIL"), QStringLiteral("SI"));
    base.exec(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 5 WHERE IDARTICULO = %1").arg(texto(id("A"))));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(columna(QStringLiteral("K"), QStringLiteral("PRECIO1")), QStringLiteral("10"));

    // A setting that names no price class is reported and the rest goes on.
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    // The class becomes part of a column name, so a text that is more than a class number is
    // refused with a message. The articles' table still holds its two rows afterwards.
    fila(QStringLiteral("CLASEPRECIOLISTAPROV"), QStringLiteral("3; DROP TABLE X"));
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("no es valida"));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 2);
}

TEST_P(CompuestosEnDisposicion, SalePricesFollowTheCostWithMarginAndVat)
{
    articulo(QStringLiteral("A"), QStringLiteral("50"));
    compuesto(QStringLiteral("CMP-1"));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET TasaIVA = 21 WHERE IDARTICULO = %1")
                  .arg(texto(id("CMP-1"))));
    insumo(QStringLiteral("CMP-1"), QStringLiteral("A"), QStringLiteral("2"));
    // Three lists that differ in margin and VAT. From a cost of 2 x 50 = 100, the first gives 100
    // x 1.30 x 1.21 = 157.3 and the second, without VAT, stops at 130. The third asks for VAT but
    // has margin 0, and receives the bare cost.
    listaVenta(QStringLiteral("CMP-1"), QStringLiteral("1"), QStringLiteral("30"), true);
    listaVenta(QStringLiteral("CMP-1"), QStringLiteral("2"), QStringLiteral("30"), false);
    listaVenta(QStringLiteral("CMP-1"), QStringLiteral("3"), QStringLiteral("0"), true);
    const auto deLista = [&](const char* columna, const char* l) {
        return leer(QStringLiteral("SELECT %1 FROM V_MA_PRECIOS WHERE IDLISTA = %2")
                        .arg(QString::fromLatin1(columna), texto(lista(QString::fromLatin1(l)))));
    };
    // Run first without the setting: the composite's cost is computed, but the lists must keep
    // their price of 0. The same call is repeated once RespetarMKUP is on.
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(deLista("PRECIO4", "1"), QStringLiteral("0")) << "without RespetarMKUP no sale list changes";
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(deLista("PRECIO4", "1"), QStringLiteral("157.3"));
    EXPECT_EQ(deLista("PRECIO4", "2"), QStringLiteral("130"));
    EXPECT_EQ(deLista("PRECIO4", "3"), QStringLiteral("100")) << "margin 0: the cost, without VAT";
    EXPECT_EQ(deLista("COSTO", "2"), QStringLiteral("100"));
    // The three list rows were updated where they stood, and no draft was made because drafts were
    // not asked for.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 3);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 0);
}

// The family's other programs write labour and sale-list rows: a task, and the composite's own
// code, held there in the layout the fixture does not use.
TEST_P(CompuestosEnDisposicion, LabourAndSaleRowsInTheOtherLayoutOfTheirCodesCount)
{
    // The layout that this run's fixture does not use, for the rows that another program would
    // have written.
    const Disposicion otra =
        disposicion == Disposicion::Alineada ? Disposicion::Recortada : Disposicion::Alineada;
    articulo(QStringLiteral("A"), QStringLiteral("50"));
    compuesto(QStringLiteral("CMP-1"));
    insumo(QStringLiteral("CMP-1"), QStringLiteral("A"), QStringLiteral("2"));
    base.exec(QStringLiteral("INSERT INTO V_TA_Tareas (IdTarea, ValorCosto) VALUES ('%1', 60)")
                  .arg(guardado(QStringLiteral("T7"), 4, disposicion)));
    // Both codes of the labour row are in the other layout, while the task and the composite are
    // stored in the fixture's. Comparing them as plain texts would miss the half hour and leave
    // the cost at 100.
    base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOSTAREAS (IDARTICULO, IdTarea, Minutos, Segundos) VALUES "
                             "(%1, '%2', 30, 0)")
                  .arg(texto(guardado(QStringLiteral("CMP-1"), 25, otra)),
                       guardado(QStringLiteral("T7"), 4, otra)));
    // The price starts at 1 so that a row passed over shows up. Found, it becomes 130 x 1.30 =
    // 169, with no VAT.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, ConIva, PRECIO4) "
                       "VALUES (%1, 'V', %2, 30, 0, 1)")
            .arg(texto(lista(QStringLiteral("1"))), texto(guardado(QStringLiteral("CMP-1"), 25, otra))));
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    rollUp(QStringLiteral("A"));
    // 2 x 50 and half an hour at 60.
    EXPECT_EQ(costo(QStringLiteral("CMP-1")), QStringLiteral("130"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS")), QStringLiteral("130"));
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS")), QStringLiteral("169"));
    // The row was updated under its own form of the code, without a second one being added in the
    // fixture's layout.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 1);
}

// The family's other programs write recipes: a recipe row holding the composite's and the input's
// codes in the other layout reaches the composite, which is written back under its own code, by a
// single change and by a list's roll-up.
TEST_P(CompuestosEnDisposicion, RecipeRowsInTheOtherLayoutReachTheCompositeUnderItsOwnCode)
{
    // As in the case before, the layout opposite to the fixture's; here it is the recipes that use
    // it.
    const Disposicion otra =
        disposicion == Disposicion::Alineada ? Disposicion::Recortada : Disposicion::Alineada;
    articulo(QStringLiteral("A"), QStringLiteral("50"));
    compuesto(QStringLiteral("C1"));
    compuesto(QStringLiteral("C2"));
    // C1 takes 2 of A and C2 takes 3 of C1, so the foreign codes have to be matched at both
    // levels: 2 x 50 = 100, then 3 x 100 = 300.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                       "VALUES (%1, %2, 2, 'UN'), (%3, %4, 3, 'UN')")
            .arg(texto(guardado(QStringLiteral("C1"), 25, otra)),
                 texto(guardado(QStringLiteral("A"), 25, otra)),
                 texto(guardado(QStringLiteral("C2"), 25, otra)),
                 texto(guardado(QStringLiteral("C1"), 25, otra))));
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    listaVenta(QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("30"), false);
    rollUp(id(QStringLiteral("A")));
    EXPECT_EQ(costo(QStringLiteral("C1")), QStringLiteral("100"));
    EXPECT_EQ(costo(QStringLiteral("C2")), QStringLiteral("300"));
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS")), QStringLiteral("130"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3) << "no article written in another layout";

    // A new cost for the list's roll-up, so that its results cannot be mistaken for the earlier
    // ones: 2 x 7 = 14, 3 x 14 = 42, and the sale price 14 x 1.30 = 18.2.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 7 WHERE IDARTICULO = %1")
                  .arg(texto(id(QStringLiteral("A")))));
    // The function returns the circles it met among the recipes, so an empty list means that there
    // were none.
    EXPECT_TRUE(ActualizarCostoCompuestosDeLista({id(QStringLiteral("A"))}, QString()).isEmpty());
    EXPECT_EQ(costo(QStringLiteral("C1")), QStringLiteral("14"));
    EXPECT_EQ(costo(QStringLiteral("C2")), QStringLiteral("42"));
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS")), QStringLiteral("18.2"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
}

// Two composites holding one code in the two layouts, each with its own recipe: a list's roll-up
// computes both, each under its own code.
TEST_F(CompuestosTest, ListRollUpComputesEachOfTwoCompositesHoldingOneCodeInTheTwoLayouts)
{
    articulo(QStringLiteral("A"), QStringLiteral("5"));
    // C1 with 23 blanks before it to fill the 25 places. As a stored key it differs from the plain
    // C1, so both articles can exist side by side.
    const QString alineado = CodigoAlineadoEn(QStringLiteral("C1"), 25);
    compuesto(QStringLiteral("C1"));
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, "
                             "ActualizaCosto) VALUES (%1, 'Otro', 0, 'UN', 1)")
                  .arg(texto(alineado)));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                       "VALUES ('C1', 'A', 2, 'UN'), (%1, 'A', 3, 'UN')")
            .arg(texto(alineado)));
    // With 5 for each A, the trimmed C1 must come to 10 and the aligned one to 15. Treating the
    // two codes as one would mix the recipes or leave one of the articles uncomputed.
    EXPECT_TRUE(ActualizarCostoCompuestosDeLista({QStringLiteral("A")}, QString()).isEmpty());
    EXPECT_EQ(costo(QStringLiteral("C1")), QStringLiteral("10"));
    EXPECT_EQ(
        leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(texto(alineado))),
        QStringLiteral("15"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
}

// Inputs held by two articles each, one in each layout of the code: each recipe line costs the
// article its code as written answers first (digits right-aligned, letters trimmed, a code written
// with its leading blanks as it stands), whatever the other lines name.
TEST_F(CompuestosTest, EachRecipeLineTakesTheArticleItsCodeAnswersFirst)
{
    // Four articles whose costs tell them apart: 12 costs 1 trimmed and 100 aligned, and AB costs
    // 2 trimmed and 200 aligned.
    for (const auto& [codigo, costo] : {std::pair{"12", 1}, std::pair{"AB", 2}}) {
        const QString c = QString::fromLatin1(codigo);
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD) VALUES "
                           "(%1, 'Recortado', %2, 'UN'), (%3, 'Alineado', %4, 'UN')")
                .arg(texto(c))
                .arg(costo)
                .arg(texto(CodigoAlineadoEn(c, 25)))
                .arg(costo * 100));
    }
    compuesto(QStringLiteral("K"));
    // The three lines must pick the aligned 12, the trimmed AB and the aligned AB. A wrong choice
    // changes the sum: with the trimmed 12 it would be 1 + 2 + 2000 = 2003.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                       "VALUES (%1, '12', 1, 'UN'), (%1, 'AB', 1, 'UN'), (%1, %2, 10, 'UN')")
            .arg(texto(id(QStringLiteral("K"))), texto(CodigoAlineadoEn(QStringLiteral("AB"), 25))));
    EXPECT_TRUE(ActualizarCostoCompuestosDeLista({QStringLiteral("AB")}, QString()).isEmpty());
    // 100 + 2 + 10 x 200.
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("2102"));
}

TEST_P(CompuestosEnDisposicion, DraftRowsAreInsertedWithTheListNameThenUpdatedInPlace)
{
    articulo(QStringLiteral("A"), QStringLiteral("50"));
    compuesto(QStringLiteral("CMP-1"));
    insumo(QStringLiteral("CMP-1"), QStringLiteral("A"), QStringLiteral("2"));
    // The list starts at a price of 77, which must survive the roll-ups once drafts are in use.
    listaVenta(QStringLiteral("CMP-1"), QStringLiteral("1"), QStringLiteral("30"), false,
               QStringLiteral("77"));
    // The list's heading, where the draft takes its name from.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOSCAB VALUES (%1, 'V', 'Mostrador')").arg(texto(lista("1"))));
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    // With this setting the new price goes to the drafts' table instead of the list. RespetarMKUP
    // is on as well, since these are still the prices that follow the cost.
    fila(QStringLiteral("PreciosArticulosPorBorrador"), QStringLiteral("SI"));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS")), QStringLiteral("77"))
        << "the list is untouched";
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                   QStringLiteral("idLista = %1 AND IdArticulo = %2 AND TIPOLISTA = 'V' AND Nombre = "
                                  "'Mostrador' AND costo = 100 AND Precio4 = 130 AND Usuario = 'ana' AND "
                                  "desdetrigger = 0")
                       .arg(texto(lista("1")), texto(id("CMP-1")))),
        1);
    // A second change must update the draft already there: 2 x 60 x 1.30 = 156.
    base.exec(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 60 WHERE IDARTICULO = %1").arg(texto(id("A"))));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT Precio4 FROM V_MA_PRECIOS_BORRADOR")), QStringLiteral("156"));

    // A draft stored under the list's other layout is the one updated, under its own code.
    const QString otra = disposicion == Disposicion::Recortada ? QStringLiteral("   1") : QStringLiteral("1");
    // The stored draft is moved to the other form of list code 1. The next roll-up has to find it
    // and leave that code as it is, with a price of 2 x 70 x 1.30 = 182, instead of adding a draft
    // of its own.
    base.exec(QStringLiteral("UPDATE V_MA_PRECIOS_BORRADOR SET idLista = %1").arg(texto(otra)));
    base.exec(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 70 WHERE IDARTICULO = %1").arg(texto(id("A"))));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                         QStringLiteral("idLista = %1 AND Precio4 = 182").arg(texto(otra))),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 1);
}

TEST_F(CompuestosTest, RejectedStatementIsShownAndNullsStopOnlyTheirStep)
{
    articulo(QStringLiteral("A"), QStringLiteral("3"));
    compuesto(QStringLiteral("K"));
    compuesto(QStringLiteral("L"));
    insumo(QStringLiteral("K"), QStringLiteral("A"), QStringLiteral("1"));
    // A recipe line with NULL as its quantity, which cannot be multiplied.
    insumo(QStringLiteral("L"), QStringLiteral("A"), QStringLiteral("NULL"));
    // A user name longer than its column: the write is refused and said so, never taken as done.
    gUsuarioSistema = QString(60, QLatin1Char('u'));
    // The replies follow the order of the work: K's write is refused, then L's quantity is found
    // to be NULL, then L's write is refused. The second message, answered with Ignore, does not
    // keep L from being written.
    dialogos->expectMessage(AnswerOK, QStringLiteral("truncated"));
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("Cantidad"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("truncated"));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("0"));

    // With a name that fits, the NULL quantity is the one message left, and K receives its 3.
    gUsuarioSistema = QStringLiteral("ana");
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("Cantidad"));
    rollUp(QStringLiteral("A"));
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("3"));
    EXPECT_EQ(costo(QStringLiteral("L")), QStringLiteral("0"))
        << "the Null line was ignored, the cost written";
}

TEST_F(CompuestosTest, UnattendedRollUpLogsItsMessagesAndNeverWaits)
{
    articulo(QStringLiteral("A"), QStringLiteral("3"));
    compuesto(QStringLiteral("K"));
    // Two faults in one run: K's line has no equivalence for KG, and L's below has no quantity.
    // Each must leave one line in the log.
    insumo(QStringLiteral("K"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("KG"));
    compuesto(QStringLiteral("L"));
    insumo(QStringLiteral("L"), QStringLiteral("A"), QStringLiteral("NULL"));
    QStringList log;
    // The messages go to `log`, which the function given here holds by reference. The former
    // dialogs are therefore put back right after the roll-up, before `log` ends its life.
    auto anterior = setDialogs(makeUnattendedDialogs([&](const QString& linea) { log << linea; }));
    rollUp(QStringLiteral("A"));
    setDialogs(anterior);
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("0"));
    EXPECT_TRUE(log.filter(QStringLiteral("No tiene equivalencia informada")).size() == 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("Cantidad")).size(), 1) << log.join('\n').toStdString();
}

TEST_F(CompuestosTest, SupplierClassZeroIsTheCostAndUnattendedFaultsSkipOnlyTheirStep)
{
    // Class 0 names the cost column: the demo database and many installations hold it.
    articulo(QStringLiteral("A"), QStringLiteral("3"));
    articulo(QStringLiteral("B"), QStringLiteral("1"));
    compuesto(QStringLiteral("K"));
    compuesto(QStringLiteral("L"));
    // K has a good line, 4 x 3 = 12, and one without a quantity that adds nothing. L, worked on
    // afterwards, must still reach 3 x 3 = 9.
    insumo(QStringLiteral("K"), QStringLiteral("A"), QStringLiteral("4"));
    insumo(QStringLiteral("K"), QStringLiteral("B"), QStringLiteral("NULL"));
    insumo(QStringLiteral("L"), QStringLiteral("A"), QStringLiteral("3"));
    fila(QStringLiteral("CLASEPRECIOLISTAPROV"), QStringLiteral("0"));
    QStringList log;
    auto anterior = setDialogs(makeUnattendedDialogs([&](const QString& linea) { log << linea; }));
    rollUp(QStringLiteral("A"));
    setDialogs(anterior);
    // K's faulty line is logged and counts nothing; the roll-up still reaches L.
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("12"));
    EXPECT_EQ(costo(QStringLiteral("L")), QStringLiteral("9"));
    // Class 0 counts as a supplier class, so the remark is written as it is for class 3, though
    // the cost goes to no other price column.
    EXPECT_EQ(columna(QStringLiteral("L"), QStringLiteral("OBSERVACIONES")),
              QStringLiteral("CAMBIA COSTO A"));
    EXPECT_EQ(log.filter(QStringLiteral("Cantidad")).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("no es valida")).isEmpty()) << log.join('\n').toStdString();
}

TEST_P(CompuestosEnDisposicion, ArticleSalePriceFromCostTable)
{
    // The four VAT situations: the general rate, a rate of its own, a rate of 0, and an exempt
    // article that has a rate nonetheless.
    articulo(QStringLiteral("1"), QStringLiteral("0"), {QStringLiteral("TasaIVA=21")});
    articulo(QStringLiteral("IVA-105"), QStringLiteral("0"), {QStringLiteral("TasaIVA=10.5")});
    articulo(QStringLiteral("2"), QStringLiteral("0"), {QStringLiteral("TasaIVA=0")});
    articulo(QStringLiteral("3"), QStringLiteral("0"),
             {QStringLiteral("TasaIVA=21"), QStringLiteral("Exento=1")});
    // The general rate, used when the article gives none: article 2 with its 0 and the unknown 404
    // are both priced with 21 %.
    fila(QStringLiteral("piva"), QStringLiteral("21"));
    // With `margen` false the result is a price made from `base` and `utilidad`; with it true, the
    // result is the margin that leads from `base` to `final`. For example, 157.3 / 1.21 = 130 over
    // 100 gives 30. From a base of 0 the margin is 100 when there is a final price and 0 when
    // there is none.
    const struct {
        const char* articulo;
        const char* base;
        const char* utilidad;
        const char* final;
        bool margen;
        bool conIva;
        const char* esperado;
    } casos[] = {
        {"1", "100", "30", "0", false, true, "157.3"},
        {"2", "100", "30", "0", false, true, "157.3"},
        {"3", "100", "30", "0", false, true, "130"},
        {"1", "100", "30", "0", false, false, "130"},
        {"1", "100", "0", "0", false, true, "100"},
        {"1", "100", "0", "157.3", true, true, "30"},
        {"1", "100", "0", "0", true, false, "-100"},
        {"1", "0", "0", "50", true, false, "100"},
        {"1", "0", "0", "0", true, false, "0"},
        {"1", "-5", "0", "0", true, false, "0"},
        {"404", "100", "30", "0", false, true, "157.3"},
        {"1", "3", "0", "10", true, true, "175.3333"},
        {"IVA-105", "100", "30", "0", false, true, "143.65"},
    };
    // The case with base 3 and final 10 shows the rounding on the way: 10 / 1.21 is taken as 8.26,
    // and (8.26 - 3) / 3 gives 175.3333 %. Keeping all the decimals would give about 175.48.
    for (const auto& c : casos) {
        // A variable of its own, because the call rewrites the code it is given; the last check of
        // the loop looks at the result.
        QString codigo = QString::fromLatin1(c.articulo);
        EXPECT_EQ(CalcularPrecioArticulo(codigo, m(c.base), m(c.utilidad), m(c.final), c.margen, c.conIva),
                  m(c.esperado))
            << c.articulo << " " << c.base << " " << c.final;
        // The code as the article's row holds it; an unknown one in this program's layout.
        const QString dado = QString::fromLatin1(c.articulo);
        EXPECT_EQ(codigo, dado == QLatin1String("404") ? FmtCodigo(dado, 25) : id(dado));
    }
}

// Several changed inputs at once (a list's end): each composite within two levels is computed
// once, after the composites of the set it uses, from its inputs as they stand, whatever the order
// of the changed inputs.
TEST_F(CompuestosTest, ChangedInputsComputeEachCompositeOnceAfterTheCompositesItUses)
{
    articulo(QStringLiteral("A1"), QStringLiteral("5"));
    articulo(QStringLiteral("A2"), QStringLiteral("7"));
    for (const char* c : {"B", "Y", "X", "W"})
        compuesto(QString::fromLatin1(c));
    // Y needs both A1 and B, and B needs A2. X is three levels above A2 but two above A1, so it
    // belongs to the set, while W is three above the nearer of them.
    insumo(QStringLiteral("B"), QStringLiteral("A2"), QStringLiteral("2"));
    insumo(QStringLiteral("Y"), QStringLiteral("A1"), QStringLiteral("1"));
    insumo(QStringLiteral("Y"), QStringLiteral("B"), QStringLiteral("1"));
    insumo(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("3"));
    insumo(QStringLiteral("W"), QStringLiteral("X"), QStringLiteral("1"));
    fila(QStringLiteral("CLASEPRECIOLISTAPROV"), QStringLiteral("3"));
    // The same two inputs in both orders and with different blanks around A2; the results must not
    // depend on either.
    for (const QStringList& cambiados : {QStringList{QStringLiteral("A1"), id(QStringLiteral("A2"))},
                                         QStringList{QStringLiteral("A2 "), QStringLiteral("A1")}}) {
        // Puts the composites back to nothing, so that the second round cannot pass on figures
        // left by the first.
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 0, PRECIO3 = 0, OBSERVACIONES = NULL "
                                 "WHERE ActualizaCosto = 1"));
        QStringList calculados;
        QStringList circulos;
        {
            // Called with the code of each composite that is computed, which records both the
            // order and any repetition. It is in force while `resguardo` lives, so the block ends
            // before the checks.
            const ResguardoCompuestos resguardo([&](const QString& idArticulo) {
                calculados << idArticulo.trimmed();
                return true;
            });
            circulos = ActualizarCostoCompuestosDeLista(cambiados, QString());
        }
        EXPECT_TRUE(circulos.isEmpty());
        // Y comes after B although A1 reaches it directly. Computed before B it would have taken B
        // at 0 and come to 5 instead of 5 + 14 = 19, and X would have carried the error on.
        EXPECT_EQ(calculados, (QStringList{QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("X")}));
        EXPECT_EQ(costo(QStringLiteral("B")), QStringLiteral("14"));
        EXPECT_EQ(costo(QStringLiteral("Y")), QStringLiteral("19"));
        EXPECT_EQ(costo(QStringLiteral("X")), QStringLiteral("57"));
        EXPECT_EQ(columna(QStringLiteral("X"), QStringLiteral("PRECIO3")), QStringLiteral("57"));
        EXPECT_EQ(costo(QStringLiteral("W")), QStringLiteral("0")) << "three levels up is not reached";
        // The remark names the first changed input by code that reaches the composite.
        EXPECT_EQ(columna(QStringLiteral("Y"), QStringLiteral("OBSERVACIONES")),
                  QStringLiteral("CAMBIA COSTO A1"));
    }
}

} // namespace
} // namespace corvina::test
