/*
 * Exercises the confirmation step after an article's cost changes. Given ArticuloPrincipal,
 * Form_Activate lists what depends on it, composites when Insumos is set and quotes naming it as a
 * component otherwise, and cmdAutorizar_Click then recomputes the listed ones and writes their
 * articles. The tests follow that order, activate and then authorise, and read the costs back from
 * the database. With EnSilencio set no closing message is expected, but a quote that cannot be
 * computed is still reported.
 */
#include "pricing/ConfirmarActualizacion.h"

#include "pricing/PreciosFixture.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// Keeps what the form sends to its progress bar. The minimum starts at -1, so a bar that was never
// prepared differs from one set to 1; the maximum is dropped because no case here looks at it.
class Barra : public BarraProgreso {
public:
    void setMin(int v) override { minimo = v; }
    void setMax(int) override {}
    void setValue(int v) override { valores.push_back(v); }
    int minimo = -1;
    std::vector<int> valores;
};

class ConfirmarTest : public PreciosFixture {
protected:
    // A quote of article `articulo` whose ten components are given in order ("" for none).
    void cotizacion(const QString& articulo, const QStringList& componentes,
                    const QString& caras = QStringLiteral("2"))
    {
        // The order gives each position of `componentes` its meaning: the first is the material
        // and the sixth is Cot_Otros3, so a case reaches a later column by putting blanks before
        // it.
        static const char* const columnas[] = {
            "Cot_Material", "Cot_CodImpresion", "Cot_Extrusion", "Cot_Otros1", "Cot_Otros2",
            "Cot_Otros3",   "Cot_Otros4",       "Cot_Otros5",    "Cot_Otros6", "Cot_Otros7"};
        QStringList nombres, valores;
        // A short list is filled up with NULL, as is an empty entry. Given codes pass through
        // id(), so they are stored as the fixture stores its articles.
        for (int i = 0; i < 10; ++i) {
            nombres << QString::fromLatin1(columnas[i]);
            valores << (i < componentes.size() && !componentes[i].isEmpty() ? texto(id(componentes[i]))
                                                                            : QStringLiteral("NULL"));
        }
        // `caras` goes into the statement as it stands, not as a quoted text, which is what lets a
        // case pass NULL for a quote without faces. The other quantities are the same for each
        // quote, and the arithmetic case depends on them.
        base.exec(QStringLiteral(
                      "INSERT INTO V_MV_COTIZAR (IdArticulo, %1, cot_lista, Cot_fecha, cot_caras, Cot_Ancho, "
                      "Cot_Largo, Cot_micrones, Cot_Pesoesp, Cot_Bolsas, cot_colorpor, Cot_ColorValorKg, "
                      "Cot_Cant5, Cot_Cant6, Cot_Cant7, Cot_PorRecargo, Cot_porutilidad) VALUES (%2, %3, "
                      "NULL, '20260105', %4, 10, 20, 50, 0.92, 100, 20, 10, 4, 0, 0, 10, 50)")
                      .arg(nombres.join(QLatin1Char(',')), texto(id(articulo)),
                           valores.join(QLatin1Char(',')), caras));
    }
};

// The look-up cases, with the fixture's codes stored trimmed and right-aligned.
using ConfirmarEnDisposicion = EnDisposicion<ConfirmarTest>;
INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, ConfirmarEnDisposicion, ambasDisposiciones(), nombreDisposicion);

TEST_P(ConfirmarEnDisposicion, CompositeModeListsTheCompositesAndAuthorisingRollsThemUp)
{
    articulo(QStringLiteral("123"), QStringLiteral("4"));
    compuesto(QStringLiteral("K"));
    insumo(QStringLiteral("K"), QStringLiteral("123"), QStringLiteral("2"));
    ConfirmarActualizacion c;
    bool oculta = false, descargada = false;
    c.ocultar = [&] { oculta = true; };
    c.descargar = [&] { descargada = true; };
    c.ArticuloPrincipal = QStringLiteral("123");
    c.Insumos = true;
    c.Form_Activate();
    c.Form_Activate();
    EXPECT_TRUE(c.HayDatos);
    EXPECT_FALSE(oculta);
    ASSERT_EQ(c.filas().size(), 1u) << "activating twice leaves one list";
    EXPECT_EQ(c.filas()[0].Codigo.trimmed(), QStringLiteral("K"));
    EXPECT_EQ(c.filas()[0].Descripcion, QStringLiteral("Articulo K"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Actualizanción Finalizada!!!"));
    c.cmdAutorizar_Click();
    EXPECT_TRUE(descargada);
    // Two units of article 123 at 4 each.
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("8"));

    // No recipe uses K as an input, so the list comes out empty: HayDatos stays false and the form
    // asks to be hidden. Authorising with nothing listed must also end without a message.
    ConfirmarActualizacion nada;
    nada.ocultar = [&] { oculta = true; };
    nada.ArticuloPrincipal = QStringLiteral("K");
    nada.Insumos = true;
    nada.Form_Activate();
    EXPECT_FALSE(nada.HayDatos);
    EXPECT_TRUE(oculta);
    nada.EnSilencio = true;
    nada.cmdAutorizar_Click();
}

TEST_F(ConfirmarTest, QuoteRecalculationArithmetic)
{
    fila(QStringLiteral("CotizarCostoImpresionMts"), QStringLiteral("2"));
    fila(QStringLiteral("cotizarporcentajeimpresion"), QStringLiteral("10"));
    // The costs differ so that each term of the sum can be traced: M gives 5 x 0.92 = 4.60, E
    // gives 3 x 0.92 = 2.76, and the colour 10 x 0.92 x 20 % = 1.84.
    const struct {
        const char* codigo;
        const char* costo;
    } componentes[] = {{"M", "5"},    {"I", "2"},  {"E", "3"},  {"O1", "1"},
                       {"O2", "0.5"}, {"O3", "4"}, {"O4", "6"}, {"O5", "1.25"}};
    QStringList codigos;
    for (const auto& c : componentes) {
        articulo(QString::fromLatin1(c.codigo), QString::fromLatin1(c.costo));
        codigos << QString::fromLatin1(c.codigo);
    }
    articulo(QStringLiteral("Q"), QStringLiteral("0"));
    cotizacion(QStringLiteral("Q"), codigos);
    ConfirmarActualizacion c;
    c.ArticuloPrincipal = QStringLiteral("M");
    c.Form_Activate();
    ASSERT_TRUE(c.HayDatos);
    c.EnSilencio = true;
    c.cmdAutorizar_Click();
    EXPECT_EQ(c.pMonedaOriginal, QStringLiteral("1"));
    // W = 0.92, L = 20. Material 4.60 less 20 % colour (3.68) plus colour 1.84, extrusion 2.76,
    // items 0.92 and 0.46: 9.66. Printing 2 / 2 x 20 = 20; item 5 is 1.25 x 4. Total 34.66,
    // 10 % surcharge: 38.126; 50 % margin: 57.189.
    EXPECT_EQ(c.mCostoCotizacion(), *Money::parse(QStringLiteral("38.126")));
    EXPECT_EQ(c.mPrecioCotizacion(), *Money::parse(QStringLiteral("57.189")));
    // The form keeps the exact amounts, while the article receives them rounded to two decimals:
    // 38.126 becomes 38.13 and 57.189 becomes 57.19.
    EXPECT_EQ(costo(QStringLiteral("Q")), QStringLiteral("38.13"));
    EXPECT_EQ(columna(QStringLiteral("Q"), QStringLiteral("PRECIO1")), QStringLiteral("57.19"));
    // Two faces: 20 + 22 plus the items 3 and 4 per length (40 and 60).
    EXPECT_EQ(leer(QStringLiteral("SELECT cot_costoimpresion FROM V_MV_COTIZAR")), QStringLiteral("142,00"));
    // The quote also keeps the unit costs it was computed from: printing 2 / 2 = 1, and each
    // item's own cost. Only eight components were given, so item 6 is NULL and its cost is stored
    // as 0.
    EXPECT_EQ(base.count(QStringLiteral("V_MV_COTIZAR"),
                         QStringLiteral(
                             "Cot_CostoExtrusion = 3 AND cot_costootros1 = 1 AND cot_costootros2 = 0.5 AND "
                             "cot_costoimp = 1 AND cot_CostoOtros5 = 1.25 AND cot_CostoOtros6 = 0")),
              1);
}

TEST_P(ConfirmarEnDisposicion, ThreeQuotesOfTheArticleUpdateThreeArticlesWithProgress)
{
    articulo(QStringLiteral("M"), QStringLiteral("5"));
    for (const char* q : {"Q1", "Q2", "Q3", "Q4"})
        articulo(QString::fromLatin1(q), QStringLiteral("0"));
    // M stands in a different place in each quote: as material in Q1, as item 3 in Q2, and as
    // items 3 and 4 in Q3, which must still be listed once. Q4 names another code and must stay
    // out.
    cotizacion(QStringLiteral("Q1"), {QStringLiteral("M")}, QStringLiteral("1"));
    cotizacion(QStringLiteral("Q2"), {{}, {}, {}, {}, {}, QStringLiteral("M")}, QStringLiteral("1"));
    cotizacion(QStringLiteral("Q3"), {{}, {}, {}, {}, {}, QStringLiteral("M"), QStringLiteral("M")},
               QStringLiteral("1"));
    cotizacion(QStringLiteral("Q4"), {QStringLiteral("X")}, QStringLiteral("1"));
    ConfirmarActualizacion c;
    Barra barra;
    c.PBActualizando = &barra;
    c.ArticuloPrincipal = QStringLiteral("M");
    c.Form_Activate();
    ASSERT_EQ(c.filas().size(), 3u);
    c.EnSilencio = true;
    c.cmdAutorizar_Click();
    EXPECT_EQ(barra.minimo, 1);
    // Percentages of quotes done, cut to whole numbers: 1 of 3 is 33, 2 of 3 is 66, and the last
    // reaches 100.
    EXPECT_EQ(barra.valores, (std::vector<int>{33, 66, 100}));
    // M has a cost as well, so the user's name is needed to count just the rows that the form
    // wrote.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("COSTO > 0 AND usuario = 'ana'")),
              3);
    EXPECT_EQ(costo(QStringLiteral("Q4")), QStringLiteral("0"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 5) << "no article written in another layout";
}

TEST_F(ConfirmarTest, QuoteThatCannotBeComputedIsReportedAndTheOthersGoOn)
{
    articulo(QStringLiteral("M"), QStringLiteral("5"));
    articulo(QStringLiteral("Q1"), QStringLiteral("0"));
    articulo(QStringLiteral("Q2"), QStringLiteral("0"));
    // Q1 has NULL faces and Q2 one face; apart from that the two quotes are alike, so the faces
    // alone decide which can be computed.
    cotizacion(QStringLiteral("Q1"), {QStringLiteral("M")}, QStringLiteral("NULL"));
    cotizacion(QStringLiteral("Q2"), {QStringLiteral("M")}, QStringLiteral("1"));
    ConfirmarActualizacion c;
    c.ArticuloPrincipal = QStringLiteral("M");
    c.Form_Activate();
    // Scripted before the click because the message comes up while the quotes are being worked
    // through. Q1 then keeps its cost of 0 and Q2 still receives one.
    dialogos->expectMessage(AnswerOK, QStringLiteral("no tiene cot_caras"));
    c.EnSilencio = true;
    c.cmdAutorizar_Click();
    EXPECT_EQ(costo(QStringLiteral("Q1")), QStringLiteral("0"));
    EXPECT_NE(costo(QStringLiteral("Q2")), QStringLiteral("0"));
}

} // namespace
} // namespace corvina::test
