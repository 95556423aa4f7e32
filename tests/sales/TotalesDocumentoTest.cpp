/*
 * Checks the document arithmetic of clsTotales at two levels. The TotalizaLinea methods complete a
 * single row of a grid, while ObtieneImporte walks the services, articles and other-concept grids,
 * returns the total and leaves its breakdown in UltimosAcumulados(). Settings come from
 * configuration rows, which the tests insert before creating the object, and from globals, which
 * the fixture resets. Fields such as mTc and mEsProveedores stay set between calls and change the
 * next result. The last test generates random documents and checks that the parts of the breakdown
 * add up to the total.
 */
#include "common/CfgMasUsadas.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/clsTotales.h"
#include "sales/TotalesFixture.h"

#include <random>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class TotalesDocumentoTest : public BaseTotalesTest {
protected:
    void SetUp() override
    {
        BaseTotalesTest::SetUp();
        // These globals outlive a test, so a value left by an earlier one would change the units
        // or perceptions computed here.
        gUnidadM3.clear();
        gUnidadBL.clear();
        gUnidadKG.clear();
        gMaderera = false;
        gPercepcionIBOnLine.clear();
    }
    void TearDown() override
    {
        // Tests below set these two globals; they are cleared before the base class takes its own
        // state down.
        gUnidadBL.clear();
        gPercepcionIBOnLine.clear();
        BaseTotalesTest::TearDown();
    }
    // The code passes through FmtCodigo before it is stored, so callers can give a short "1".
    void tarea(const QString& codigo, bool exento)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_TA_Tareas (IdTarea, Descripcion, Exento) VALUES (%1, 'Tarea', %2)")
                .arg(texto(FmtCodigo(codigo, 4)), exento ? QStringLiteral("1") : QStringLiteral("0")));
    }
    // The rate and the minimum go into the statement as bare numbers, so they must use a decimal
    // point, as in "2.5". An excluir of "1" marks a row whose perception is not charged.
    void percepcion(const QString& codigo, const QString& tasa, const QString& minimo = QStringLiteral("0"),
                    const QString& excluir = QStringLiteral("0"))
    {
        base.exec(QStringLiteral("INSERT INTO V_Ta_Percepcion (IdPercepcion, Percepcion, CIVA_Excluir3, "
                                 "MinimoNoImponible) VALUES (%1, %2, %3, %4)")
                      .arg(texto(FmtCodigo(codigo, 4)), tasa, texto(excluir), minimo));
    }
    // An article line: code, quantity, unit price, final price, VAT rate, discount.
    static int articulo(TablaLineas& g, const QString& cantidad, const QString& precio, const QString& final,
                        const QString& tasa = QString(), const QString& dto = QString())
    {
        // Column 8 is the quantity, 20 the unit price, 17 the final price, 36 the VAT rate and 14
        // the discount percentage. Arguments left out are stored as empty text, and an empty rate
        // means the company rate. The returned row number is what the line methods take.
        return g.agregar(
            {{0, QStringLiteral("A1")}, {8, cantidad}, {20, precio}, {17, final}, {36, tasa}, {14, dto}});
    }
};

TEST_F(TotalesDocumentoTest, InicializaClearsTheResultsAndKeepsContextAndPayments)
{
    // The values set here fall into two groups: results that Inicializa must wipe, and context
    // that must survive it. mAlicIVA and mNetoGravado1CDto belong to the second group, so a caller
    // cannot count on Inicializa to clear them.
    clsTotales t;
    t.mTotal = m("10");
    t.mImpuestoITC = m("2");
    t.mTotalKG = m("3");
    t.mCtaPercepcionesOTRAS = QStringLiteral("4100");
    t.mTotalDebitos = m("5");
    t.mCotizacion = m("6");
    t.mAlicIVA = QStringLiteral("21");
    t.mNetoGravado1CDto = m("7");
    t.Aceptar = true;
    t.mDescuento2 = 4;
    t.Inicializa();
    EXPECT_TRUE(t.mTotal.isZero());
    EXPECT_TRUE(t.mImpuestoITC.isZero());
    EXPECT_TRUE(t.mTotalKG.isZero());
    EXPECT_TRUE(t.mCtaPercepcionesOTRAS.isEmpty());
    EXPECT_EQ(t.mDescuento2, 0);
    EXPECT_EQ(t.mTotalDebitos, m("5"));
    EXPECT_EQ(t.mCotizacion, m("6"));
    EXPECT_EQ(t.mAlicIVA, QStringLiteral("21"));
    EXPECT_EQ(t.mNetoGravado1CDto, m("7"));
    EXPECT_TRUE(t.Aceptar);
    EXPECT_EQ(t.gAlicIVA, 21.0);
}

TEST_F(TotalesDocumentoTest, AmountsWithAndWithoutVatFollowTheLetter)
{
    clsTotales t;
    // The letter is passed by reference and may be rewritten by the call, so it is a variable that
    // is set again before a new case.
    QString letra = QStringLiteral("A");
    // Under letter A the amount counts as net already, so nothing is taken out.
    EXPECT_EQ(t.ImporteSinIvaSegunLetra(m("121"), letra), m("121"));
    EXPECT_EQ(letra, QStringLiteral("A"));
    letra = QStringLiteral("C");
    EXPECT_EQ(t.ImporteSinIvaSegunLetra(m("121"), letra, false, true), m("121")) << "exempt customer";
    // 121 / 1.21 = 100. The two flags after the letter, first for the article and then for the
    // customer, each switch this division off.
    EXPECT_EQ(t.ImporteSinIvaSegunLetra(m("121"), letra), m("100"));
    EXPECT_EQ(t.ImporteSinIvaSegunLetra(m("121"), letra, true), m("121")) << "exempt article";
    // Adding VAT is not the mirror image of removing it: letter C leaves the amount as it is,
    // while B adds 21 %, in upper or lower case.
    EXPECT_EQ(t.ImporteConIvaSegunLetra(m("100"), QStringLiteral("C")), m("100"));
    EXPECT_EQ(t.ImporteConIvaSegunLetra(m("100"), QStringLiteral("b")), m("121"));
    EXPECT_EQ(t.ImporteConIvaSegunLetra(m("100"), QStringLiteral("B"), false, true), m("100"));
    // A rate given by the caller replaces the company's: 100 + 10.5 = 110.5.
    EXPECT_EQ(t.ImporteConIvaSegunLetra(m("100"), QStringLiteral("B"), false, false, 10.5), m("110.5"));
    EXPECT_TRUE(t.ImportePercep5329().isZero());

    fila(QStringLiteral("PreciosFinales"), QStringLiteral("SI"));
    // A new object is created after the setting is stored, so that it works with final prices.
    clsTotales finales;
    letra = QStringLiteral("A");
    // With final prices even letter A has its VAT taken out, 121 / 1.21 = 100, and the caller's
    // letter is changed to B.
    EXPECT_EQ(finales.ImporteSinIvaSegunLetra(m("121"), letra), m("100"));
    EXPECT_EQ(letra, QStringLiteral("B"));
    letra = QStringLiteral("C");
    EXPECT_EQ(finales.ImporteSinIvaSegunLetra(m("121"), letra, false, true), m("100"))
        << "final prices carry VAT also for an exempt customer";
}

TEST_F(TotalesDocumentoTest, VatAndSurchargeAmountsUseTheCompanyRatesWhenNoneIsGiven)
{
    clsTotales t;
    // The VAT amount comes back as an unrounded double: 82.64 x 21 / 100 = 17.3544.
    EXPECT_DOUBLE_EQ(t.ImporteIVA(m("82.64")), 82.64 * 21 / 100);
    EXPECT_DOUBLE_EQ(t.ImporteIVA(m("100"), 10.5), 10.5);
    t.formTotales().pCondicionIVA = QStringLiteral("1");
    EXPECT_TRUE(t.ImporteIVAREC(m("100")).isZero()) << "only customers of condition 2 or 6 pay it";
    for (const char* condicion : {"2", "6"}) {
        t.formTotales().pCondicionIVA = QString::fromLatin1(condicion);
        // With no rate given the surcharge is half the VAT rate, 10.5 % of 100. The next call
        // gives 5 as the rate and gets 5 % of 100.
        EXPECT_EQ(t.ImporteIVAREC(m("100")), m("10.5"));
        EXPECT_EQ(t.ImporteIVAREC(m("100"), m("5")), m("5"));
    }
}

TEST_F(TotalesDocumentoTest, ArticleLineGetsPriceWithVatLineAmountAndTaxes)
{
    clsTotales t;
    TablaLineas g;
    // Columns 43 and 96 hold taxes per unit, which are multiplied by the quantity. Column 99 is an
    // additional amount for the whole line and is added once.
    const int l = g.agregar({{0, QStringLiteral("A1")},
                             {8, QStringLiteral("2")},
                             {20, QStringLiteral("100")},
                             {43, QStringLiteral("1.5")},
                             {96, QStringLiteral("0.5")},
                             {99, QStringLiteral("3")}});
    QString letra = QStringLiteral("C");
    t.TotalizaLineaArticulos(g, l, letra, QStringLiteral("A1"));
    // Letter C is treated as B, and the change reaches the caller through the reference.
    EXPECT_EQ(letra, QStringLiteral("B"));
    // 100 + 21 % = 121, which times the quantity 2 gives the 242 of column 18.
    EXPECT_EQ(g.TextMatrix(l, 17), QStringLiteral("121,00"));
    EXPECT_EQ(g.TextMatrix(l, 32), QStringLiteral("0"));
    EXPECT_EQ(g.TextMatrix(l, 18), QStringLiteral("242"));
    EXPECT_EQ(g.TextMatrix(l, 21), QStringLiteral("249")) << "242 + (1.5 + 0.5) x 2, formatted, + 3";
    EXPECT_EQ(g.TextMatrix(l, 117), QStringLiteral("3"));
    // This is the line with its unit taxes but without the additional amount: 242 + 4 = 246, or
    // 249 - 3.
    EXPECT_EQ(g.TextMatrix(l, 118), QStringLiteral("246"));

    // Letter A: the price stays without VAT and the final price is the price less the discount.
    TablaLineas a;
    const int la = a.agregar({{0, QStringLiteral("A1")},
                              {8, QStringLiteral("2")},
                              {20, QStringLiteral("100")},
                              {14, QStringLiteral("10")},
                              {36, QStringLiteral("21")}});
    letra = QStringLiteral("A");
    t.TotalizaLineaArticulos(a, la, letra, QString());
    EXPECT_EQ(letra, QStringLiteral("A"));
    EXPECT_EQ(a.TextMatrix(la, 17), QStringLiteral("100,00"));
    // The discount is an amount for the whole line: 10 % of 2 x 100 = 20, which leaves 180 in
    // column 18.
    EXPECT_EQ(a.TextMatrix(la, 32), QStringLiteral("20"));
    EXPECT_EQ(a.TextMatrix(la, 18), QStringLiteral("180"));
    EXPECT_EQ(a.TextMatrix(la, 30), QStringLiteral("108.9")) << "(100 - 10) with VAT at the line's rate";
}

TEST_F(TotalesDocumentoTest, ArticleLineRatesExemptionsAndProformas)
{
    clsTotales t;
    // All cases total the same line of 1 x 100 and differ in the exempt mark, the rate or the
    // document type. An empty rate falls back to the company's 21 %, giving 121,00, while 10.5
    // gives 110,50. Where no VAT applies the price stays at 100,00.
    struct Caso {
        const char* nombre;
        QString exento, tasa, tc;
        bool robaIva;
        const char* precio17;
    } casos[] = {
        {"company rate", {}, {}, {}, true, "121,00"},
        {"own rate", {}, QStringLiteral("10.5"), {}, true, "110,50"},
        {"exempt article keeps the price", QStringLiteral("1"), {}, {}, true, "100,00"},
        {"proforma without VAT", {}, {}, QStringLiteral("FP"), false, "100,00"},
        {"proforma with VAT by default", {}, {}, QStringLiteral("NCFP"), true, "121,00"},
    };
    for (const auto& c : casos) {
        TablaLineas g;
        const int l = g.agregar({{0, QStringLiteral("A1")},
                                 {8, QStringLiteral("1")},
                                 {20, QStringLiteral("100")},
                                 {19, c.exento},
                                 {36, c.tasa}});
        // Declared inside the loop because the call can rewrite the letter, which would otherwise
        // carry over into the next case.
        QString letra = QStringLiteral("B");
        t.TotalizaLineaArticulos(g, l, letra, QString(), false, false, true, c.tc, c.robaIva);
        EXPECT_EQ(g.TextMatrix(l, 17), QString::fromLatin1(c.precio17)) << c.nombre;
    }
}

TEST_F(TotalesDocumentoTest, ArticleLineTakesTheDiscountOfItsOwnRowWhateverTheCurrentRow)
{
    clsTotales t;
    TablaLineas g;
    const int uno = articulo(g, QStringLiteral("1"), QStringLiteral("100"), {}, {}, QStringLiteral("50"));
    const int dos = articulo(g, QStringLiteral("1"), QStringLiteral("100"), {}, {}, QStringLiteral("10"));
    // The cursor stands on the 50 % row while the 10 % row is totalled. Reading the discount from
    // the current row would give 50 here instead of 10.
    g.setRow(uno);
    QString letra = QStringLiteral("A");
    t.TotalizaLineaArticulos(g, dos, letra, QString());
    EXPECT_EQ(g.TextMatrix(dos, 32), QStringLiteral("10"));
    EXPECT_EQ(g.TextMatrix(dos, 18), QStringLiteral("90"));
    EXPECT_TRUE(g.TextMatrix(uno, 32).isEmpty()) << "the row under the cursor is left alone";
}

TEST_F(TotalesDocumentoTest, ArticleLineAtFinalPricesDoesNotAddTheTaxesTwice)
{
    fila(QStringLiteral("PreciosFinales"), QStringLiteral("SI"));
    clsTotales t;
    TablaLineas g;
    const int l = g.agregar({{0, QStringLiteral("A1")},
                             {8, QStringLiteral("1")},
                             {20, QStringLiteral("100")},
                             {43, QStringLiteral("5")}});
    QString letra = QStringLiteral("A");
    t.TotalizaLineaArticulos(g, l, letra, QString());
    EXPECT_EQ(letra, QStringLiteral("B"));
    // 100 + 21 % + 5 of tax = 126.
    EXPECT_EQ(g.TextMatrix(l, 17), QStringLiteral("126,00"));
    for (int vez = 0; vez < 2; ++vez) {
        // The fifth argument asks for the total only. Column 17 already holds the tax, so adding
        // it again would give 131 on the first repeat and 136 on the second.
        t.TotalizaLineaArticulos(g, l, letra, QString(), true);
        EXPECT_EQ(g.TextMatrix(l, 17), QStringLiteral("126,00")) << "repeated total-only call " << vez;
        EXPECT_EQ(g.TextMatrix(l, 18), QStringLiteral("0"));
    }
}

TEST_F(TotalesDocumentoTest, ServicesLineShowsThePriceByLetterAndProratesTheTime)
{
    tarea(QStringLiteral("1"), false);
    tarea(QStringLiteral("2"), true);
    clsTotales t;
    // Column 2 is the time, 6 the net price, 3 the price shown, 4 the amount and 5 the exempt
    // mark. Times are hours and minutes: 1:30 counts as 1.5, so 121 x 1.5 = 181,50, and 0:45 as
    // 0.75, so 121 x 0.75 = 90,75. A plain "2" is two hours. An exempt task writes 1 in column 5,
    // whereas an exempt document drops the VAT and leaves 0 there.
    struct Caso {
        const char* letra;
        const char* tarea;
        const char* tiempo;
        bool exentoDoc;
        const char* c3;
        const char* c4;
        const char* c5;
    } casos[] = {
        {"B", "1", "1:30", false, "121,00", "181,50", "0"},
        {"A", "1", "1:30", false, "100,00", "150,00", "0"},
        {"b", "1", "2", false, "121,00", "242,00", "0"},
        {"B", "1", "0:45", false, "121,00", "90,75", "0"},
        {"B", "2", "1", false, "100,00", "100,00", "1"},
        {"B", "1", "1", true, "100,00", "100,00", "0"},
    };
    for (const auto& c : casos) {
        TablaLineas g;
        const int l = g.agregar(
            {{0, QStringLiteral("S")}, {2, QString::fromLatin1(c.tiempo)}, {6, QStringLiteral("100")}});
        t.TotalizaLineaTareas(g, l, QString::fromLatin1(c.letra), QString::fromLatin1(c.tarea), false,
                              c.exentoDoc);
        EXPECT_EQ(g.TextMatrix(l, 3), QString::fromLatin1(c.c3)) << c.letra << c.tarea << c.tiempo;
        EXPECT_EQ(g.TextMatrix(l, 4), QString::fromLatin1(c.c4)) << c.letra << c.tarea << c.tiempo;
        EXPECT_EQ(g.TextMatrix(l, 5), QString::fromLatin1(c.c5)) << c.letra << c.tarea << c.tiempo;
    }
    // Total only: the amount follows the time, the price stays.
    TablaLineas g;
    // Column 3 is filled by hand and column 6 left empty, so the amount must come from the price
    // shown: 3 x 50 = 150,00.
    const int l = g.agregar({{0, QStringLiteral("S")}, {2, QStringLiteral("3")}, {3, QStringLiteral("50")}});
    t.TotalizaLineaTareas(g, l, QStringLiteral("B"), QStringLiteral("1"), true);
    EXPECT_EQ(g.TextMatrix(l, 3), QStringLiteral("50"));
    EXPECT_EQ(g.TextMatrix(l, 4), QStringLiteral("150,00"));
}

TEST_F(TotalesDocumentoTest, ServicesLineOfAnUnknownTaskReportsItAndGoesOnWhenIgnored)
{
    clsTotales t;
    TablaLineas g;
    const int l = g.agregar({{0, QStringLiteral("S")}, {2, QStringLiteral("1")}, {6, QStringLiteral("100")}});
    // Task 99 is not stored, and the call reports that twice. Both messages need an expected
    // answer, given before the call.
    dialogos->expectMessage(5, QStringLiteral("tarea")).expectMessage(5, QStringLiteral("tarea"));
    t.TotalizaLineaTareas(g, l, QStringLiteral("B"), QStringLiteral("99"));
    EXPECT_EQ(g.TextMatrix(l, 6), QStringLiteral("100"));
    EXPECT_TRUE(g.TextMatrix(l, 5).isEmpty());
    EXPECT_TRUE(g.TextMatrix(l, 3).isEmpty()) << "the price shown could not be decided";
    // With no price shown to multiply, the amount comes out as zero, while the net price in column
    // 6 is kept.
    EXPECT_EQ(g.TextMatrix(l, 4), QStringLiteral("0,00"));
}

TEST_F(TotalesDocumentoTest, OtherConceptLineAddsTheCompanyVatUnlessUntaxed)
{
    clsTotales t;
    TablaLineas g;
    const int gravado = g.agregar({{0, QStringLiteral("C")}, {1, QStringLiteral("100")}});
    // A -1 in column 6 marks the concept as untaxed; other values in that column are VAT rates.
    const int exento =
        g.agregar({{0, QStringLiteral("C")}, {1, QStringLiteral("100")}, {6, QStringLiteral("-1")}});
    t.TotalizaLineaOtrosConceptos(g, gravado);
    t.TotalizaLineaOtrosConceptos(g, exento);
    EXPECT_EQ(g.TextMatrix(gravado, 1), QStringLiteral("100,00"));
    EXPECT_EQ(g.TextMatrix(gravado, 2), QStringLiteral("121,00"));
    EXPECT_EQ(g.TextMatrix(exento, 2), QStringLiteral("100,00"));
    // The amount is changed on purpose: if the total-only call did recompute the line, column 2
    // would no longer read 121,00.
    g.setTextMatrix(gravado, 1, QStringLiteral("7"));
    t.TotalizaLineaOtrosConceptos(g, gravado, true);
    EXPECT_EQ(g.TextMatrix(gravado, 2), QStringLiteral("121,00")) << "total only changes nothing";
    // The last argument leaves out the VAT for the whole call, so the new amount passes to column
    // 2 unchanged.
    t.TotalizaLineaOtrosConceptos(g, gravado, false, true);
    EXPECT_EQ(g.TextMatrix(gravado, 2), QStringLiteral("7,00"));
}

TEST_F(TotalesDocumentoTest, EmptyDocumentTotalsZero)
{
    clsTotales t;
    TablaLineas s, a, o;
    // Grids without lines and missing grids give the same zero total, so a caller may pass null
    // for a kind of line it does not use.
    EXPECT_TRUE(t.ObtieneImporte(&s, &a, &o).isZero());
    EXPECT_TRUE(t.ObtieneImporte(nullptr, nullptr, nullptr).isZero());
    EXPECT_TRUE(t.mTotalDebitos.isZero());
    // After a run without VAT the rate text is a formatted zero, not an empty string.
    EXPECT_EQ(t.mAlicIVA, QStringLiteral("0,00"));
    EXPECT_TRUE(t.UltimosAcumulados().totalGeneral().isZero());
}

TEST_F(TotalesDocumentoTest, ServicesWalkProratesVatAndHalfRateSurchargeOverTheTime)
{
    clsTotales t;
    TablaLineas s;
    // 1:30 at 100 gives a taxed net of 150 with VAT of 31.5. The second row is marked exempt in
    // column 5, so its 40 goes to the untaxed net even though it carries a 27 % rate.
    s.agregar({{0, QStringLiteral("S")},
               {2, QStringLiteral("1:30")},
               {6, QStringLiteral("100")},
               {23, QStringLiteral("21")}});
    s.agregar({{0, QStringLiteral("S")},
               {2, QStringLiteral("1")},
               {6, QStringLiteral("40")},
               {5, QStringLiteral("1")},
               {23, QStringLiteral("27")}});
    // Condition 2 adds a surcharge of 10.5 % on the taxed net: 150 + 40 + 31.5 + 15.75 = 237.25.
    EXPECT_EQ(t.ObtieneImporte(&s, nullptr, nullptr, QStringLiteral("2")), m("237.25"));
    const auto& a = t.UltimosAcumulados();
    EXPECT_EQ(a.NetoGravado, m("150"));
    EXPECT_EQ(a.NetoNoGravado, m("40"));
    EXPECT_EQ(a.TotalIVA, m("31.5"));
    EXPECT_EQ(a.ImporteIVARec, m("15.75"));
    EXPECT_EQ(a.AlicIVA1, 21.0f);
    EXPECT_EQ(a.AlicIVA2, 0.0f) << "an untaxed row at its own rate is booked nowhere";
    EXPECT_EQ(a.ImporteIVA1, m("31.5"));
    EXPECT_EQ(t.ObtieneImporte(&s, nullptr, nullptr, QStringLiteral("1")), m("221.5")) << "no surcharge";
    // The net is 150 + 40, without VAT or surcharge.
    EXPECT_EQ(t.ObtieneImporteNeto(&s, nullptr, nullptr), m("190"));
}

TEST_F(TotalesDocumentoTest, ArticleAtFinalPriceIsCorrectedToTheCentForLetterB)
{
    clsTotales t;
    TablaLineas g;
    // 82.64 plus 21 % is 99.9944, short of the final price of 100. This gap is what the correction
    // closes.
    articulo(g, QStringLiteral("1"), QStringLiteral("82.64"), QStringLiteral("100"), QStringLiteral("21"));
    EXPECT_EQ(t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("B")), m("100"));
    const auto& a = t.UltimosAcumulados();
    // The net is worked back from the final price, 100 / 1.21 = 82.6446, and the VAT is the
    // remaining 17.3554. The two add up to exactly 100.
    EXPECT_EQ(a.NetoGravado, m("82.6446"));
    EXPECT_EQ(a.TotalIVA, m("17.3554"));
    EXPECT_EQ(a.ImporteIVA1, m("17.3554"));
    // The subtotals for articles keep the figures from before the correction, 82.64 and 17.3544,
    // so under letter B they need not add up to the document's net and VAT.
    EXPECT_EQ(a.NetoGravadoInsumos, m("82.64"));
    EXPECT_EQ(a.ImporteIvaInsumos, m("17.3544"));

    TablaLineas conDto;
    articulo(conDto, QStringLiteral("1"), QStringLiteral("82.64"), QStringLiteral("100"),
             QStringLiteral("21"), QStringLiteral("5"));
    t.ObtieneImporte(nullptr, &conDto, nullptr, QString(), QStringLiteral("B"));
    // 82.64 less 5 % = 78.508, taken from the unit price and not from the final price.
    EXPECT_EQ(t.UltimosAcumulados().NetoGravado, m("78.508")) << "a discounted row is not corrected";
    t.mTc = QStringLiteral("NP");
    t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("B"));
    EXPECT_EQ(t.UltimosAcumulados().TotalIVA, m("17.3544")) << "an order is not corrected";
    // The document type stays on the object, so it is cleared to let the next call show the effect
    // of letter A alone.
    t.mTc.clear();
    t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("A"));
    EXPECT_EQ(t.UltimosAcumulados().TotalIVA, m("17.3544"));
}

TEST_F(TotalesDocumentoTest, AFourthRateCountsInTheTotalsButInNoSlot)
{
    clsTotales t;
    TablaLineas g;
    // Slots are filled in the order in which the rates appear, so 21, 10.5 and 27 take the three
    // places and 5 finds none left.
    for (const char* tasa : {"21", "10.5", "27", "5"})
        articulo(g, QStringLiteral("1"), QStringLiteral("100"), {}, QString::fromLatin1(tasa));
    t.ObtieneImporte(nullptr, &g, nullptr);
    const auto& a = t.UltimosAcumulados();
    EXPECT_EQ(a.AlicIVA1, 21.0f);
    EXPECT_EQ(a.AlicIVA2, 10.5f);
    EXPECT_EQ(a.AlicIVA3, 27.0f);
    // 21 + 10.5 + 27 = 58.5. The missing 5 of VAT and 100 of net show up in TotalIVA and
    // NetoGravado, so the slots alone cannot rebuild a document with four rates.
    EXPECT_EQ(a.ImporteIVA1 + a.ImporteIVA2 + a.ImporteIVA3, m("58.5"));
    EXPECT_EQ(a.TotalIVA, m("63.5"));
    EXPECT_EQ(a.NetoGravado, m("400"));
    EXPECT_EQ(a.NetoGravado1 + a.NetoGravado2 + a.NetoGravado3, m("300"));
}

TEST_F(TotalesDocumentoTest, ArticleUnitsTaxesAndAdditionalAmounts)
{
    clsTotales t;
    TablaLineas g;
    g.agregar({{0, QStringLiteral("A")},
               {8, QStringLiteral("2")},
               {20, QStringLiteral("10")},
               {19, QStringLiteral("1")},
               {43, QStringLiteral("1")},
               {96, QStringLiteral("0.5")},
               {99, QStringLiteral("3")},
               {66, QStringLiteral("7")}});
    t.ObtieneImporte(nullptr, &g, nullptr);
    // Taken as a copy, because ObtieneImporte runs again further down.
    auto a = t.UltimosAcumulados();
    EXPECT_EQ(a.NetoNoGravado, m("23")) << "20 exempt + 3 additional with no taxed net";
    EXPECT_EQ(a.ImpuestoInterno, m("2"));
    EXPECT_EQ(a.ImpuestoITC, m("1"));
    EXPECT_EQ(t.mTotalBL, m("2")) << "without a bundle unit the quantities count";
    // 20 of exempt price + 3 additional + 2 and 1 of unit taxes = 26.
    EXPECT_EQ(t.mTotal, m("26"));
    // The unit is read when the totals are computed, so the same object picks it up. Column 66 is
    // then counted as it stands, 7, and is not multiplied by the quantity of 2.
    gUnidadBL = QStringLiteral("BL");
    t.ObtieneImporte(nullptr, &g, nullptr);
    EXPECT_EQ(t.mTotalBL, m("7"));
}

TEST_F(TotalesDocumentoTest, OtherConceptsPerceptionsAndCardSurcharge)
{
    clsTotales t;
    TablaLineas o;
    // Column 4 tells a typed perception from a plain concept: RI goes to VAT and RB to gross
    // income, in either case of letters. Perceptions stay out of the nets and of Parcial.
    o.agregar({{0, QStringLiteral("P")}, {1, QStringLiteral("5")}, {4, QStringLiteral("RI")}});
    o.agregar({{0, QStringLiteral("P")}, {1, QStringLiteral("3")}, {4, QStringLiteral("rb")}});
    // The account in column 3 marks the card surcharge and is matched without its surrounding
    // spaces. The surcharge is also a taxed concept: it is part of the 160 of Parcial and the 110
    // of taxed net.
    o.agregar({{0, QStringLiteral("R")}, {1, QStringLiteral("10")}, {3, QStringLiteral(" 43101 ")}});
    o.agregar({{0, QStringLiteral("X")}, {1, QStringLiteral("100")}, {6, QStringLiteral("10.5")}});
    o.agregar({{0, QStringLiteral("Y")}, {1, QStringLiteral("50")}, {6, QStringLiteral("-1")}});
    t.ObtieneImporte(nullptr, nullptr, &o, QStringLiteral("2"));
    const auto& a = t.UltimosAcumulados();
    EXPECT_EQ(a.PercepcionIVA, m("5"));
    EXPECT_EQ(a.PercepcionIBrutos, m("3"));
    EXPECT_EQ(a.RecargoTarjeta, m("10"));
    EXPECT_EQ(a.Parcial, m("160"));
    EXPECT_EQ(a.NetoGravado, m("110"));
    EXPECT_EQ(a.NetoNoGravado, m("50"));
    // 21 % of 110 = 23.1, although one concept carries 10.5.
    EXPECT_EQ(a.TotalIVA, m("23.1")) << "always at the company rate";
    EXPECT_EQ(a.ImporteIVARec, m("11.55"));
    EXPECT_EQ(a.AlicIVA1, 21.0f);
    EXPECT_EQ(a.AlicIVA2, 10.5f) << "the concept's rate chooses the slot only";
    // The slot labelled 10.5 receives 21 % of 100. The other 2.1, from the surcharge of 10, goes
    // to the slot for 21.
    EXPECT_EQ(a.ImporteIVA2, m("21"));
    // 160 + 23.1 + 11.55 + 5 + 3 = 202.65.
    EXPECT_EQ(t.mTotal, m("202.65"));
}

TEST_F(TotalesDocumentoTest, VatPerceptionAtFinalPricesComputesNetAndVatBackwards)
{
    fila(QStringLiteral("AGENTEDERETENCIONGAN"), QStringLiteral("SI"));
    fila(QStringLiteral("PreciosFinales"), QStringLiteral("SI"));
    percepcion(QStringLiteral("1"), QStringLiteral("3"));
    clsTotales t;
    TablaLineas g;
    articulo(g, QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("121"), QStringLiteral("21"));
    EXPECT_EQ(t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("B"), QString(),
                               QStringLiteral("1")),
              m("121"));
    const auto& a = t.UltimosAcumulados();
    // The final price has to hold net, VAT and perception together, so the net is 121 / (1 + 0.21
    // + 0.03) = 97.5806.
    EXPECT_EQ(a.NetoGravado, m("97.5806"));
    EXPECT_EQ(a.Parcial, m("97.5806"));
    EXPECT_EQ(a.TotalIVA, m("20.4919"));
    EXPECT_EQ(a.ImporteIVA1, m("20.4919"));
    // 3 % of 97.5806 is 2.9274, rounded to cents. The net, VAT and perception then come to
    // 121.0025, which rounds to the final price of 121.
    EXPECT_EQ(a.PercepcionIVA, m("2.93"));
    EXPECT_EQ(t.mPorcentajeRetIVA, m("3"));

    // Two rates: the walks' figures stay and the perception is on the net.
    articulo(g, QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("110.5"), QStringLiteral("10.5"));
    t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("B"), QString(), QStringLiteral("1"));
    // Each line adds its unit price of 100 to the net, and 3 % of 200 is 6. The division used for
    // a single rate is not applied.
    EXPECT_EQ(t.UltimosAcumulados().NetoGravado, m("200"));
    EXPECT_EQ(t.UltimosAcumulados().PercepcionIVA, m("6"));
}

TEST_F(TotalesDocumentoTest, PerceptionsRespectTheMinimumAndTheOnLineRate)
{
    fila(QStringLiteral("AGENTEDERETENCIONGAN"), QStringLiteral("SI"));
    fila(QStringLiteral("AGENTEDERETENCION"), QStringLiteral("SI"));
    // Each row isolates one rule: 1 has a minimum above the document's net of 100, 2 is a plain
    // rate, 3 has a rate of zero and 4 is excluded.
    percepcion(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("500"));
    percepcion(QStringLiteral("2"), QStringLiteral("2.5"));
    percepcion(QStringLiteral("3"), QStringLiteral("0"));
    percepcion(QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("1"));
    clsTotales t;
    TablaLineas g;
    articulo(g, QStringLiteral("1"), QStringLiteral("100"), {}, QStringLiteral("21"));
    TablaLineas o;
    o.agregar({{0, QStringLiteral("P")}, {1, QStringLiteral("4")}, {4, QStringLiteral("RI")}});
    // Asks the object again on each use, so each check sees the figures of the latest
    // ObtieneImporte call.
    const auto acum = [&] { return t.UltimosAcumulados(); };

    // The last two arguments are the perception codes, first gross income and then VAT. Row 1
    // needs a net of 500 and the document has 100.
    t.ObtieneImporte(nullptr, &g, &o, QString(), QStringLiteral("A"), QString(), QStringLiteral("1"));
    EXPECT_TRUE(acum().PercepcionIVA.isZero()) << "under the minimum even the typed perception goes";
    EXPECT_TRUE(t.mPorcentajeRetIVA.isZero());

    t.ObtieneImporte(nullptr, &g, &o, QString(), QStringLiteral("A"), QStringLiteral("2"),
                     QStringLiteral("4"));
    EXPECT_EQ(acum().PercepcionIVA, m("4")) << "an excluded row adds nothing";
    // The rate of an excluded row is still reported, even though no amount is computed from it.
    EXPECT_EQ(t.mPorcentajeRetIVA, m("5"));
    EXPECT_EQ(acum().PercepcionIBrutos, m("2.5"));
    EXPECT_EQ(t.mPorcentajeRetIB, m("2.5"));

    t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("A"), QStringLiteral("3"),
                     QStringLiteral("1"));
    EXPECT_TRUE(acum().PercepcionIBrutos.isZero()) << "the minimum read last, the VAT row's, applies";

    // When the on-line rate is set it replaces the row's 2.5 %, so 100 pays 1.5.
    gPercepcionIBOnLine = QStringLiteral("1.5");
    t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(acum().PercepcionIBrutos, m("1.5"));
    EXPECT_EQ(t.mPorcentajeRetIB, m("1.5"));

    // On a purchase no perception is computed from the codes. The typed 4 survives even with row
    // 1, whose minimum wiped it in the first call.
    t.mEsProveedores = true;
    t.ObtieneImporte(nullptr, &g, &o, QString(), QStringLiteral("A"), QStringLiteral("2"),
                     QStringLiteral("1"));
    EXPECT_EQ(acum().PercepcionIVA, m("4")) << "a purchase keeps the typed perceptions";
    EXPECT_TRUE(acum().PercepcionIBrutos.isZero());
}

TEST_F(TotalesDocumentoTest, ProportionalPerceptionSharesTheObjectsPerceptionsAmongPositiveLines)
{
    clsTotales t;
    TablaLineas s, a, o;
    // The line amount sits in a different column in each grid: 4 for services, 18 for articles and
    // 2 for other concepts.
    s.agregar({{4, QStringLiteral("10")}});
    a.agregar({{18, QStringLiteral("5")}});
    a.agregar({{18, QStringLiteral("-5")}});
    o.agregar({{2, QStringLiteral("1")}});
    EXPECT_TRUE(t.ImporteProporcionalPercep(&s, &a, &o).isZero());
    t.mPercepcionIVA = m("7");
    t.mRetencionGanancias = m("3");
    // Both amounts are shared, 7 + 3 = 10, among the three positive lines. The shares are equal
    // whatever the line amounts, and the line of -5 is not counted.
    EXPECT_EQ(t.ImporteProporcionalPercep(&s, &a, &o), m("3.3333"));
    TablaLineas vacia;
    // With no lines there is nothing to divide by, and the result is zero.
    EXPECT_TRUE(t.ImporteProporcionalPercep(&vacia, &vacia, &vacia).isZero());
}

TEST_F(TotalesDocumentoTest, CardSurchargeRowsAreEmptiedNotRemoved)
{
    clsTotales t;
    TablaLineas o;
    const int recargo =
        o.agregar({{0, QStringLiteral("R")}, {1, QStringLiteral("10")}, {3, QStringLiteral(" 43101 ")}});
    // This account begins with the same digits as the surcharge account and must be kept, so the
    // whole code has to match.
    const int otra = o.agregar({{0, QStringLiteral("X")}, {3, QStringLiteral("431011")}});
    // Row 0 holds the titles, so text in its account column must come through untouched.
    o.setTextMatrix(0, 3, QStringLiteral("Cuenta"));
    t.EliminaRecargoTjt(&o);
    // A missing grid is accepted and nothing happens.
    t.EliminaRecargoTjt(nullptr);
    // The header plus two lines: the emptied row stays in the grid, so the row numbers held in
    // recargo and otra remain valid.
    EXPECT_EQ(o.Rows(), 3);
    EXPECT_TRUE(o.TextMatrix(recargo, 0).isEmpty());
    EXPECT_TRUE(o.TextMatrix(recargo, 3).isEmpty());
    EXPECT_EQ(o.TextMatrix(otra, 3), QStringLiteral("431011"));
    EXPECT_EQ(o.TextMatrix(0, 3), QStringLiteral("Cuenta"));
}

// Generated documents: whatever the lines, the VAT by rate, the nets, the surcharge, the taxes
// and the typed perceptions add up to the document's total to the cent.
TEST_F(TotalesDocumentoTest, GeneratedDocumentsAddUpToTheirTotal)
{
    clsTotales t;
    // The fixed seed repeats the same documents on each run, so a failing document number can be
    // found again with the same standard library.
    std::mt19937 azar(36);
    const auto entre = [&](int desde, int hasta) {
        return std::uniform_int_distribution<int>(desde, hasta)(azar);
    };
    // Gives an amount from 1.00 to maximo with two decimals: 500 draws from 100 to 50000 and
    // divides by 100.
    const auto importe = [&](int maximo) {
        return QString::number(entre(100, maximo * 100) / 100.0, 'f', 2);
    };
    // An empty rate counts as the company's 21 %, so a document has at most three different rates.
    // A fourth would find no slot and break the checks that add up the slots.
    const QString tasas[] = {QString(), QStringLiteral("21"), QStringLiteral("10.5"), QStringLiteral("27")};
    for (int doc = 0; doc < 2000; ++doc) {
        TablaLineas s, a, o;
        // The number of lines is drawn once, when the loop starts, and zero is possible, so empty
        // grids are covered too.
        for (int i = entre(0, 3); i > 0; --i)
            s.agregar(
                {{0, QStringLiteral("S")},
                 {2, QStringLiteral("%1:%2").arg(entre(0, 8)).arg(entre(0, 59), 2, 10, QLatin1Char('0'))},
                 {6, importe(500)},
                 {5, entre(0, 4) == 0 ? QStringLiteral("1") : QStringLiteral("0")},
                 {23, tasas[entre(0, 3)]}});
        // Quantities run from 0.25 to 10 in quarter steps. About one line in three has a discount
        // and one in six is exempt. The final price is drawn independently of the unit price.
        for (int i = entre(0, 5); i > 0; --i)
            a.agregar({{0, QStringLiteral("A")},
                       {8, QString::number(entre(1, 40) / 4.0)},
                       {20, importe(1000)},
                       {17, importe(1200)},
                       {14, entre(0, 2) == 0 ? QString::number(entre(1, 30)) : QString()},
                       {19, entre(0, 5) == 0 ? QStringLiteral("1") : QString()},
                       {36, tasas[entre(0, 3)]},
                       {43, entre(0, 3) == 0 ? importe(20) : QString()},
                       {96, entre(0, 3) == 0 ? importe(10) : QString()},
                       {99, entre(0, 4) == 0 ? importe(50) : QString()}});
        for (int i = entre(0, 3); i > 0; --i) {
            // 0 and 1 make typed perceptions, 2 an untaxed concept, and 3 to 5 a concept with one
            // of the rates. Column 3 is left empty, so no card surcharge row is generated.
            const int tipo = entre(0, 5);
            o.agregar({{0, QStringLiteral("O")},
                       {1, importe(300)},
                       {4, tipo == 0   ? QStringLiteral("RI")
                           : tipo == 1 ? QStringLiteral("RB")
                                       : QString()},
                       {6, tipo == 2 ? QStringLiteral("-1") : tasas[entre(0, 3)]}});
        }
        const QString letra = entre(0, 1) ? QStringLiteral("B") : QStringLiteral("A");
        // Condition 2 pays the VAT surcharge and 1 does not, so the total is checked with and
        // without it.
        const QString condicion = entre(0, 1) ? QStringLiteral("2") : QStringLiteral("1");
        const Money total = t.ObtieneImporte(&s, &a, &o, condicion, letra);
        const auto& x = t.UltimosAcumulados();
        // Describes the document for a failure message. The assertion evaluates it only when it
        // fails, so passing documents do not pay for building the text.
        const auto contexto = [&] {
            ::testing::Message texto;
            texto << "document " << doc << " letter " << letra.toStdString() << " NG "
                  << x.NetoGravado.toString().toStdString() << " slots "
                  << x.NetoGravado1.toString().toStdString() << "/" << x.NetoGravado2.toString().toStdString()
                  << "/" << x.NetoGravado3.toString().toStdString() << " add "
                  << x.AdicionalArticulos.toString().toStdString();
            for (const TablaLineas* g : {&s, &a, &o})
                for (int f = 1; f < g->Rows(); ++f) {
                    texto << "\n ";
                    for (int c : {0, 1, 2, 4, 5, 6, 8, 14, 17, 19, 20, 23, 36, 43, 99})
                        texto << g->TextMatrix(f, c).toStdString() << "|";
                }
            return texto;
        };

        // ASSERT ends the test at the first document that does not add up, which keeps the output
        // to one case.
        ASSERT_EQ(x.ImporteIVA1 + x.ImporteIVA2 + x.ImporteIVA3, x.TotalIVA) << contexto();
        // The additional amounts join the taxed net when the services and articles left one.
        const Money adicional = (x.AdicionalArticulos > Money() &&
                                 x.NetoGravado - x.NetoGravadoOtrosC - x.AdicionalArticulos > Money())
                                    ? x.AdicionalArticulos
                                    : Money();
        // The slots hold no additional amounts, so those that joined the taxed net are added here.
        // When no taxed net is left they count as untaxed, and adding them here would count them
        // twice in the sum below.
        ASSERT_EQ(x.NetoGravado1 + x.NetoGravado2 + x.NetoGravado3 + adicional, x.NetoGravado) << contexto();
        ASSERT_EQ(x.ServiciosSinIVA + x.RepuestosSinIVA + x.OtrosSinIVA, x.Parcial) << contexto();
        const Money porTasa = x.ImporteIVA1 + x.ImporteIVA2 + x.ImporteIVA3 + x.NetoGravado1 +
                              x.NetoGravado2 + x.NetoGravado3 + adicional + x.NetoNoGravado +
                              x.ImporteIVARec + x.ImpuestoInterno + x.ImpuestoITC + x.PercepcionIVA +
                              x.PercepcionIBrutos;
        // The parts carry four decimals, such as 17.3554, so rounding is applied to their sum and
        // not to each part. The card surcharge needs no term of its own because the net already
        // includes it.
        ASSERT_EQ(porTasa.rounded(2), total) << contexto();
        // The net is computed by a separate call with the same arguments and must match the
        // breakdown of the full total.
        ASSERT_EQ(t.ObtieneImporteNeto(&s, &a, &o, condicion, letra), x.NetoGravado + x.NetoNoGravado)
            << contexto();
        // Under letter B the correction to the cent moves the net and the VAT but not the
        // subtotals by kind of line, so these two equalities are checked for A alone.
        if (letra == QLatin1String("A")) {
            ASSERT_EQ(x.NetoGravado + x.NetoNoGravado, x.Parcial) << contexto();
            ASSERT_EQ(x.ImporteIvaServicios + x.ImporteIvaInsumos + x.ImporteIvaOtrosC, x.TotalIVA)
                << contexto();
        }
    }
}

} // namespace
} // namespace corvina::test
