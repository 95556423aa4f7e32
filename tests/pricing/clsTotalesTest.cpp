/*
 * Checks clsTotales against rows written through the fixture's database: settings, VAT rates, list
 * prices with their offers, exchange rates and the display of totals. A test stores its settings
 * and articles first and creates clsTotales afterwards, because the object reads the settings when
 * it is created. A price lookup goes through one PedidoPrecio that is both request and answer:
 * ImporteLista returns the amount and writes the class, date and VAT details back into it. Lookups
 * that must warn the user have their message queued in dialogos before the call.
 */
#include "pricing/clsTotales.h"

#include "common/CfgMasUsadas.h"
#include "common/FechaServidor.h"
#include "pricing/PreciosFixture.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// Base of the plain tests and, through EnDisposicion, of the parameterised ones, so helpers added
// here serve both.
class TotalesTest : public PreciosFixture {
protected:
    void TearDown() override
    {
        // The flag is a global that outlives the test object; clearing it keeps a value set in one
        // test from reaching the next.
        gUsaMultiplesMonedas = false;
        PreciosFixture::TearDown();
    }
    // Deletes the key before inserting it, so a test can change a setting repeatedly and still
    // leave one row per key. An existing clsTotales keeps what it loaded; create a new one, as the
    // callers do, to see the change.
    void ajuste(const QString& clave, const QString& valor)
    {
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = %1").arg(texto(clave)));
        fila(clave, valor);
    }
    // The parse result is dereferenced unchecked, so pass only literals that are valid amounts.
    Money m(const char* t) { return *Money::parse(QString::fromLatin1(t)); }
};

TEST_F(TotalesTest, CreationLoadsThePriceSettingsWithTheirConversions)
{
    {
        clsTotales t;
        EXPECT_EQ(t.ClasePrecioOferta(), 0);
        EXPECT_FALSE(t.PreciosFinales());
        EXPECT_FALSE(t.MaestroArticuloConIVA());
        // With no settings stored, the company condition is a single space, not an empty string.
        EXPECT_EQ(t.mCondicionIvaEmpresa, QStringLiteral(" "));
        EXPECT_EQ(t.gAlicIVA, 0.0);
        EXPECT_EQ(t.gAlicIvaRec, 0.0);
    }
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text is read up to the
    // first character that is not part of a number: " 7x" gives 7 and "abc" gives 0.
    const struct {
        const char* valor;
        int clase;
    } clases[] = {{"3", 3}, {"2.5", 2}, {"3.5", 4}, {"abc", 0}, {" 7x", 7}};
    for (const auto& c : clases) {
        ajuste(QStringLiteral("ClasePrecioOferta"), QString::fromLatin1(c.valor));
        EXPECT_EQ(clsTotales().ClasePrecioOferta(), c.clase) << c.valor;
    }
    // Case is ignored but blanks are not trimmed: "si" switches the setting on, while " SI" leaves
    // it off.
    ajuste(QStringLiteral("PreciosFinales"), QStringLiteral("si"));
    EXPECT_TRUE(clsTotales().PreciosFinales());
    ajuste(QStringLiteral("PreciosFinales"), QStringLiteral(" SI"));
    EXPECT_FALSE(clsTotales().PreciosFinales());
    ajuste(QStringLiteral("ClasePrecioOferta"), QStringLiteral("70000"));
    EXPECT_THROW(clsTotales(), NumberedError) << "a class beyond 16 bits fails the creation";
}

TEST_F(TotalesTest, VatConditionFiveOrSevenClearsTheRatesUnlessTheDocumentIsAPurchase)
{
    fila(QStringLiteral("PIVA"), QStringLiteral("21"));
    fila(QStringLiteral("PIVARec"), QStringLiteral("10.5"));
    // "05" behaves like "5", so the condition is matched by its numeric value and not by its exact
    // text. Condition 6 is the control that keeps both rates.
    const struct {
        const char* condicion;
        double iva;
    } casos[] = {{"5", 0}, {"05", 0}, {"7", 0}, {"6", 21}};
    for (const auto& c : casos) {
        ajuste(QStringLiteral("CONDIVAEMPRESA"), QString::fromLatin1(c.condicion));
        clsTotales t;
        EXPECT_EQ(t.gAlicIVA, c.iva) << c.condicion;
        EXPECT_EQ(t.gAlicIvaRec, c.iva == 0 ? 0 : 10.5) << c.condicion;
    }
    ajuste(QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("5"));
    // Creation has already cleared the rates for condition 5. The purchase flag can only be set
    // afterwards, so VerAlicIVA must run again to bring back 21 and 10.5.
    clsTotales compra;
    compra.mEsProveedores = true;
    compra.VerAlicIVA();
    EXPECT_EQ(compra.gAlicIVA, 21.0);
    EXPECT_EQ(compra.gAlicIvaRec, 10.5);
}

TEST_F(TotalesTest, BusinessUnitWithATaxNumberTakesItsOwnCondition)
{
    fila(QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("1"));
    // The key ends in the unit's code without its padding, and the stored " 4 " is trimmed when
    // read.
    fila(QStringLiteral("CONDICIONIVA_UN_1"), QStringLiteral(" 4 "));
    base.exec(QStringLiteral("INSERT INTO v_ta_unidadNegocio (codigo, Cuit) VALUES ('   1', '20123456789')"));
    base.exec(QStringLiteral("INSERT INTO v_ta_unidadNegocio (codigo, Cuit) VALUES ('   2', NULL)"));
    clsTotales t;
    t.mUnegocio = QStringLiteral("   1");
    t.VerAlicIVA();
    EXPECT_EQ(t.mCondicionIvaEmpresa, QStringLiteral("4"));
    // Unit 2 has a Null tax number and unit 3 has no row; both fall back to the company's
    // condition 1. Reusing t also proves that the 4 found for unit 1 does not linger.
    for (const char* unidad : {"2", "3"}) {
        t.mUnegocio = QString::fromLatin1(unidad);
        t.VerAlicIVA();
        EXPECT_EQ(t.mCondicionIvaEmpresa, QStringLiteral("1")) << unidad;
    }
}

TEST_F(TotalesTest, AmountFunctionsRoundTheirPartOnceAtFourDecimals)
{
    EXPECT_EQ(clsTotales::ImporteConIva(m("100"), 21), m("121"));
    EXPECT_EQ(clsTotales::ImporteConIva(m("200"), 10.5), m("221"));
    EXPECT_EQ(clsTotales::ImporteSinAlicIva(m("121"), 21), m("100"));
    EXPECT_EQ(clsTotales::ImporteSinAlicIva(m("37.13"), 0), m("37.13"));
    // 10 / 1.21 is 8.26446..., kept as 8.2645.
    EXPECT_EQ(clsTotales::ImporteSinAlicIva(m("10"), 21), m("8.2645"));
    // A rate of -100 makes the divisor 1 + rate/100 zero, which must surface as an error and not
    // as an amount.
    EXPECT_THROW(clsTotales::ImporteSinAlicIva(m("10"), -100), NumberedError);
    EXPECT_EQ(clsTotales::ImporteMenosPorcDto(m("10"), 15), m("8.5"));
    EXPECT_EQ(clsTotales::ImportePorcentajeDto(m("10"), -15), m("-1.5"));
    EXPECT_EQ(clsTotales::ImportePorcentajeDto(m("10"), 0), Money());
    EXPECT_EQ(clsTotales::ImportePorcentajeDto(Money(), 15), Money());
    EXPECT_EQ(clsTotales::ImporteMenosPorcDto(m("10"), 0), m("10"));
}

TEST_F(TotalesTest, LookupPreparationFillsTheDateAndRefusesClassesBeyondEight)
{
    clsTotales t;
    PedidoPrecio p;
    p.CodArticulo = QStringLiteral("   ");
    EXPECT_EQ(t.ImporteLista(p), Money());
    EXPECT_FALSE(p.FechaCPte.isEmpty()) << "the date is filled before the blank code ends the lookup";

    // Class 9 is refused as a request, although ImporteLista itself can answer with 9 or 10 when a
    // quantity offer applies.
    dialogos->expectMessage(AnswerOK, QStringLiteral("La Clase de Precio informada no es valida"));
    PedidoPrecio nueve;
    nueve.CodArticulo = QStringLiteral("1");
    nueve.ClasePR = 9;
    EXPECT_EQ(t.ImporteLista(nueve), Money());

    dialogos->expectMessage(AnswerOK, QStringLiteral("El Articulo informado no existe!!!"));
    PedidoPrecio falta;
    falta.CodArticulo = QStringLiteral("404");
    EXPECT_EQ(t.ImporteLista(falta), Money());
}

// The look-up cases, with the fixture's codes stored trimmed and right-aligned.
using TotalesEnDisposicion = EnDisposicion<TotalesTest>;
// Each TEST_P body runs once per layout, so SQL inside one should take its codes from lista() and
// id() instead of spelling out the padding.
INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, TotalesEnDisposicion, ambasDisposiciones(), nombreDisposicion);

TEST_P(TotalesEnDisposicion, ArticleMasterOfferClassReplacesTheRequestedClassAndFinalPricesLoseTheirTaxes)
{
    articulo(QStringLiteral("1"), QStringLiteral("10"),
             {QStringLiteral("PRECIO5=12"), QStringLiteral("Impuestos=1.5")});
    // No class is requested here, yet the offer class picks PRECIO5 and is written back to
    // ClasePR. The 1.5 of taxes stays in the price because final prices are off.
    fila(QStringLiteral("ClasePrecioOferta"), QStringLiteral("5"));
    {
        clsTotales t;
        PedidoPrecio p;
        p.CodArticulo = QStringLiteral("1");
        EXPECT_EQ(t.ImporteLista(p), m("12"));
        EXPECT_EQ(p.ClasePR, 5);
        EXPECT_FALSE(p.TieneIVA);
    }
    fila(QStringLiteral("PreciosFinales"), QStringLiteral("SI"));
    fila(QStringLiteral("MaestroArticuloConIVA"), QStringLiteral("SI"));
    clsTotales t;
    PedidoPrecio p;
    p.CodArticulo = QStringLiteral("1");
    p.ClasePR = 1;
    p.TasaIVA = 21;
    // Offer class 5: 12 less the taxes 1.5 is 10.5 with VAT, 8.6777 without.
    EXPECT_EQ(t.ImporteLista(p), m("8.6777"));
    EXPECT_TRUE(p.TieneIVA);
    EXPECT_EQ(p.PrecioConIVA, m("10.5"));
}

TEST_F(TotalesTest, ListRowQuantityOffersPricePacksAndUnits)
{
    articulo(QStringLiteral("1"), QStringLiteral("10"));
    base.exec(QStringLiteral(
                  "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1, precio9, precio10, "
                  "cantidadof2, cantidadof3) VALUES ('   3', 'V', %1, 6, 30, 48, 6, 12)")
                  .arg(texto(id(QStringLiteral("1")))));
    // Builds a fresh request for every quantity, since the lookup overwrites ClasePR and a reused
    // one would start from the previous answer.
    const auto consulta = [&](clsTotales& t, double cantidad, std::int16_t& clase) {
        PedidoPrecio p;
        p.idLista = QStringLiteral("3");
        p.ClasePR = 1;
        p.CodArticulo = QStringLiteral("1");
        p.CantidadOferta = cantidad;
        const Money r = t.ImporteLista(p);
        clase = p.ClasePR;
        return r;
    };
    {
        clsTotales packs;
        std::int16_t clase = 0;
        // Packs of 6 at 30 and of 12 at 48: 12 units are both, class 10 wins, 4 per unit.
        EXPECT_EQ(consulta(packs, 18, clase), m("5"));
        EXPECT_EQ(clase, 9);
        EXPECT_EQ(consulta(packs, 24, clase), m("4"));
        EXPECT_EQ(clase, 10);
        EXPECT_EQ(consulta(packs, 7, clase), m("6"));
        EXPECT_EQ(clase, 1);
    }
    // With unit pricing, whole packs no longer matter: 20 is a multiple of neither 6 nor 12 but
    // still gets class 10, and its 48 is returned undivided.
    fila(QStringLiteral("OfertaCantidadPrecioUnitario"), QStringLiteral("SI"));
    clsTotales unitario;
    std::int16_t clase = 0;
    EXPECT_EQ(consulta(unitario, 20, clase), m("48"));
    EXPECT_EQ(clase, 10);
}

TEST_F(TotalesTest, DatedOfferCoversItsLastDayOnlyWithoutATimeOfDay)
{
    fila(QStringLiteral("ClasePrecioOferta"), QStringLiteral("2"));
    articulo(QStringLiteral("1"), QStringLiteral("10"));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1, PRECIO2, "
                       "fhofertadesde, fhofertahasta) VALUES ('   3', 'V', %1, 9, 7, '20260101', '20260110')")
            .arg(texto(id(QStringLiteral("1")))));
    clsTotales t;
    // The offer ends at midnight opening 10/01/2026. A bare date equals that instant and still
    // gets class 2 at 7; 10:00 the same day is past it and falls back to class 1 at 9.
    const struct {
        const char* fecha;
        int clase;
    } casos[] = {{"10/01/2026", 2}, {"10/01/2026 10:00:00", 1}, {"31/12/2025", 1}, {"01/01/2026", 2}};
    for (const auto& c : casos) {
        PedidoPrecio p;
        p.idLista = QStringLiteral("3");
        p.ClasePR = 1;
        p.CodArticulo = QStringLiteral("1");
        p.FechaCPte = QString::fromLatin1(c.fecha);
        const Money r = t.ImporteLista(p);
        EXPECT_EQ(p.ClasePR, c.clase) << c.fecha;
        EXPECT_EQ(r, c.clase == 2 ? m("7") : m("9")) << c.fecha;
    }
}

TEST_P(TotalesEnDisposicion, ListRowMissingFallsBackToTheMasterWithAMessage)
{
    articulo(QStringLiteral("CMP-1"), QStringLiteral("10"), {QStringLiteral("PRECIO1=25.456")});
    clsTotales t;
    dialogos->expectMessage(AnswerOK, QStringLiteral("se tomaran los precios de la lista base"));
    PedidoPrecio p;
    p.idLista = QStringLiteral("3");
    p.ClasePR = 1;
    p.CodArticulo = QStringLiteral("CMP-1");
    EXPECT_EQ(t.ImporteLista(p), m("25.46")) << "the master's price at the configured decimals";

    // Silencing the message also drops the fallback: the result is zero, not the master's 25.46,
    // so a silent caller has to treat zero as no price found.
    PedidoPrecio silencio = p;
    silencio.SinMensajeError = true;
    EXPECT_EQ(t.ImporteLista(silencio), Money());
}

TEST_P(TotalesEnDisposicion, VatIncludedListRowAndPurchaseDiscountsAndSurcharges)
{
    articulo(QStringLiteral("CMP-1"), QStringLiteral("10"),
             {QStringLiteral("Dto4=10"), QStringLiteral("Rec1=10")});
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1, ConIva) VALUES "
                       "(%1, 'C', %2, 100, 1)")
            .arg(texto(lista(QStringLiteral("3"))), texto(id(QStringLiteral("CMP-1")))));
    clsTotales t;
    PedidoPrecio p;
    p.idLista = QStringLiteral("3");
    p.ClasePR = 1;
    p.TipoLista = QStringLiteral("C");
    p.CodArticulo = QStringLiteral("CMP-1");
    // Rate 0: VAT is removed at 0, so the price with VAT equals the result.
    EXPECT_EQ(t.ImporteLista(p), m("100"));
    EXPECT_TRUE(p.TieneIVA);
    EXPECT_EQ(p.PrecioConIVA, m("100"));

    // The copy carries the previous answer, so the VAT flag and the price with VAT are reset
    // before it serves as a new request.
    PedidoPrecio compra = p;
    compra.TieneIVA = false;
    compra.PrecioConIVA = Money();
    compra.esproveedores = true;
    compra.TasaIVA = 0;
    // Both discount dates empty: the first group applies; 10 % off then 10 % on gives 99.
    EXPECT_EQ(t.ImporteLista(compra), m("99"));
    EXPECT_EQ(compra.Precio_Lista, m("100"));

    // Only the discount depends on the dates. With the window closed the 10 % surcharge still
    // applies, giving 110; in the 99 above it was taken on the discounted 90.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET FhDtoDesde = '20200101'"));
    PedidoPrecio unaFecha = compra;
    EXPECT_EQ(t.ImporteLista(unaFecha), m("110")) << "one date and one Null close the window";
}

TEST_F(TotalesTest, ExchangeRateOfTheDayIsFoundWhateverTheTimeOfDay)
{
    clsTotales t;
    bool error = false;
    // A rate of -1 asks for a lookup; another value, such as the 3.5 below, is used as given.
    // Currency 1 needs no stored rate and sets it to 1.
    Money cot = Money::fromInt(-1);
    std::int32_t idCot = -5;
    QString fecha;
    EXPECT_EQ(t.ImporteMoneda(m("10"), error, QStringLiteral(" 1 "), cot, idCot, fecha), m("10"));
    EXPECT_EQ(cot, Money::fromInt(1));
    EXPECT_FALSE(fecha.isEmpty());

    cot = m("3.5");
    EXPECT_EQ(t.ImporteMoneda(m("10"), error, QStringLiteral("2"), cot, idCot, fecha), m("35"));

    // The day's rate was entered in the morning; a blank date becomes now, with its time.
    base.exec(
        QStringLiteral("INSERT INTO TA_COTIZACION (FECHA_HORA, Moneda2, Moneda3) VALUES (%1, 950.5, 0)")
            .arg(texto(
                QDateTime(FechaServidor().date(), QTime(0, 5)).toString(Qt::ISODate).replace('T', ' '))));
    fecha.clear();
    // Each call leaves the rate it used in cot, so it goes back to -1 before the next lookup;
    // otherwise the old rate would be taken as supplied.
    cot = Money::fromInt(-1);
    EXPECT_EQ(t.ImporteMoneda(m("2"), error, QStringLiteral("2"), cot, idCot, fecha), m("1901"));
    EXPECT_EQ(cot, m("950.5"));
    EXPECT_EQ(idCot, 1);
    EXPECT_FALSE(error);
    cot = Money::fromInt(-1);
    EXPECT_EQ(t.ImporteMoneda(m("2"), error, QStringLiteral("3"), cot, idCot, fecha), m("2"))
        << "rate 0 counts as 1";
    cot = Money::fromInt(-1);
    EXPECT_THROW(t.ImporteMoneda(m("2"), error, QStringLiteral("2 OR 1=1"), cot, idCot, fecha),
                 NumberedError);

    base.exec(QStringLiteral("INSERT INTO TA_MONEDAS (CODIGO, DESCRIPCION) VALUES ('   2', 'Dolar')"));
    dialogos->expectMessage(
        AnswerOK, QStringLiteral("No se ha informado la cotizacion de Dolar, para el dia 01/02/2020"));
    // No rate exists for this day: the amount is zero, error is set and idCot becomes 0, while cot
    // keeps its -1. Callers must check error, as zero alone is ambiguous.
    fecha = QStringLiteral("01/02/2020");
    cot = Money::fromInt(-1);
    EXPECT_EQ(t.ImporteMoneda(m("2"), error, QStringLiteral("2"), cot, idCot, fecha), Money());
    EXPECT_TRUE(error);
    EXPECT_EQ(idCot, 0);
    EXPECT_EQ(cot, Money::fromInt(-1));
}

TEST_F(TotalesTest, TotalShowsInTheLastPanelAndTheKeyedPanelsGetTheirTotals)
{
    clsTotales t;
    t.mTotalKG = m("3.5");
    // Panel keys match regardless of case, so "kg" receives the weight. Panel text has no
    // thousands separator, unlike the label's "1.234,50".
    std::vector<PanelEstado> panels{{QStringLiteral("kg"), {}}, {QStringLiteral("NETO"), {}}, {{}, {}}};
    QString etiqueta;
    t.MuestraImporte(QStringLiteral("1234.5"), &panels, &etiqueta, QStringLiteral("100"));
    EXPECT_EQ(panels[0].Text, QStringLiteral("KG: 3,50"));
    EXPECT_EQ(panels[1].Text, QStringLiteral("1234,50")) << "with a net, the panel before the last";
    EXPECT_EQ(etiqueta, QStringLiteral("1.234,50"));
    std::vector<PanelEstado> sinNeto{{QStringLiteral("NETO"), {}}};
    // A blank net counts as none, so the total goes to the last panel, here the only one. The
    // label is optional and may be null.
    t.MuestraImporte(QStringLiteral("5"), &sinNeto, nullptr, QStringLiteral(" "));
    EXPECT_EQ(sinNeto[0].Text, QStringLiteral("5,00"));
}

} // namespace
} // namespace corvina::test
