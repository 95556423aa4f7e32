/*
 * Checks how a received price line becomes a row of the price grid: how the units per box are
 * worked out, how an article is found for the line, and how the row is coloured, filtered and
 * edited. The plain tests call the free functions directly. The parameterised ones fill the
 * article table in SetUp, pass lines to the matcher with a shared context, and read the results
 * back from the grid. Data rows start at 1 and are appended one per call, so the order of the
 * CompararArticulo calls fixes the row numbers that the later checks use.
 */
#include "AsistenteProveedorFixture.h"

#include "importassistant/AsistenteImportarPrecios.h"
#include "importassistant/ComparadorArticulos.h"
#include "importassistant/UnidadesBulto.h"

namespace corvina::test {
namespace {

using namespace importassistant;

TEST(UnidadesBulto, DescriptionPatternsAndPriceRatioGiveTheUnits)
{
    // Both readers run on each description, so a case also fixes what the other one must not pick
    // up: "YERBA 500 GR (10)" gives 10 from the parentheses and 0 from the X pattern.
    struct Caso {
        const char* descripcion;
        long patronX, parentesis;
    };
    // With a number on both sides of the X either may win: "24 X 200" and "6 X 750" give the left
    // one, "30 X 40" the right one. Zero means that nothing was found, which is also the answer
    // for "(1)", for letters in parentheses and for a seven-digit number. A lower-case x and
    // blanks inside the parentheses are accepted.
    const Caso casos[] = {{"GALLETITAS 24 X 200 GR", 24, 0},
                          {"ACEITE 1,5 LT X 12", 12, 0},
                          {"VINO 6 X 750", 6, 0},
                          {"CAJA 30 X 40", 40, 0},
                          {"YERBA 500 GR (10)", 0, 10},
                          {"TORNILLO (1)", 0, 0},
                          {"SIN NUMEROS", 0, 0},
                          {"FIDEOS X 1234567", 0, 0},
                          {"ARROZ 1 KG x 10 ( 20 )", 10, 20},
                          {"ALGO (abc)", 0, 0}};
    for (const Caso& c : casos) {
        EXPECT_EQ(UdsDePatronX(QLatin1String(c.descripcion)), c.patronX) << c.descripcion;
        EXPECT_EQ(UdsEntreParentesis(QLatin1String(c.descripcion)), c.parentesis) << c.descripcion;
    }
    // The ratio counts as units when it is a whole number: 1200 / 100 gives 12, while 12.3 and 1.5
    // give 0. A current price of 0 also gives 0 instead of a division.
    EXPECT_EQ(UdsPorRelacionPrecio(1200, 100), 12);
    EXPECT_EQ(UdsPorRelacionPrecio(1230, 100), 0);
    EXPECT_EQ(UdsPorRelacionPrecio(150, 100), 0);
    EXPECT_EQ(UdsPorRelacionPrecio(100, 0), 0);
    // The question is whether 12 units can agree with the numbers in the text. "12 U" names the
    // figure itself and "2 X 6" multiplies to it. "1 LT PACK 6" offers 1 and 6, which do not make
    // 12. A text without numbers contradicts nothing, so it is accepted.
    EXPECT_TRUE(DescripcionAdmiteUds(12, QStringLiteral("LECHE 12 U")));
    EXPECT_FALSE(DescripcionAdmiteUds(12, QStringLiteral("LECHE 1 LT")));
    EXPECT_FALSE(DescripcionAdmiteUds(12, QStringLiteral("LECHE 1 LT PACK 6")));
    EXPECT_TRUE(DescripcionAdmiteUds(12, QStringLiteral("YOGUR 2 X 6")));
    EXPECT_TRUE(DescripcionAdmiteUds(12, QStringLiteral("SIN NUMEROS")));
    // Numbers are written with a dot, at most four decimals here and no trailing zeros, whatever
    // the comma used in the price columns.
    EXPECT_EQ(FmtNumero(12), QStringLiteral("12"));
    EXPECT_EQ(FmtNumero(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(FmtNumero(1.0 / 3), QStringLiteral("0.3333"));
    // Reading skips leading blanks and stops at the first character that is not part of the
    // number; text without a number reads as 0, so a caller can't tell it from a typed zero.
    EXPECT_DOUBLE_EQ(LeerNumero(QStringLiteral(" 2.5 u")), 2.5);
    EXPECT_DOUBLE_EQ(LeerNumero(QStringLiteral("abc")), 0);
}

// One input is changed step by step so that each source drops out in turn: the document's units,
// the description pattern, then the price ratio. The result falls back to 1, never to 0, in these
// cases.
TEST(UnidadesBulto, TheFirstSourceAboveOneWins)
{
    EntradaUds e;
    e.descripcion = QStringLiteral("GALLETITAS 24 X 200 GR");
    e.idArticulo = QStringLiteral("1");
    e.recibido = Money::fromInt(1200);
    e.actual = Money::fromInt(100);
    // Starts as true so that the first check proves the function clears the flag itself and does
    // not leave the caller's value in it.
    bool sugerida = true;
    e.udsDocumento = 6;
    EXPECT_EQ(CalcularUdsXBl(e, sugerida), 6); // the document's own
    EXPECT_FALSE(sugerida);
    e.udsDocumento = 0;
    EXPECT_EQ(CalcularUdsXBl(e, sugerida), 1); // patterns and ratio only for documents
    e.documentoIA = true;
    // The pattern's 24 beats the ratio, which would give 1200 / 100 = 12 with the same input.
    EXPECT_EQ(CalcularUdsXBl(e, sugerida), 24);
    EXPECT_FALSE(sugerida);
    e.descripcion = QStringLiteral("ALFAJORES");
    EXPECT_EQ(CalcularUdsXBl(e, sugerida), 12); // ratio, proposed by the program
    EXPECT_TRUE(sugerida);
    // Both prices are still set, yet the ratio is no longer used: without an article there is no
    // current price to compare with.
    e.idArticulo.clear();
    EXPECT_EQ(CalcularUdsXBl(e, sugerida), 1);
    EXPECT_FALSE(sugerida);
}

TEST(GrillaRevision, ColourBandsAndFilters)
{
    EXPECT_EQ(ColorFila(false, 50), (ColorRGB{218, 235, 250}));
    EXPECT_EQ(ColorFila(true, -0.01), (ColorRGB{220, 235, 250}));
    // The upper limits belong to the lower band: exactly 10 is still in the 0 to 10 band and
    // exactly 25 still in the one above 10. The values just past each limit, 10.01 and 25.0001,
    // pin down that the comparison is inclusive.
    EXPECT_EQ(ColorFila(true, 0), (ColorRGB{220, 242, 224}));
    EXPECT_EQ(ColorFila(true, 10), (ColorRGB{220, 242, 224}));
    EXPECT_EQ(ColorFila(true, 10.01), (ColorRGB{255, 242, 204}));
    EXPECT_EQ(ColorFila(true, 25), (ColorRGB{255, 242, 204}));
    EXPECT_EQ(ColorFila(true, 25.0001), (ColorRGB{250, 218, 218}));

    GrillaPrecios g;
    // Sets just the four columns the filter checks depend on; the other cells of the new row stay
    // as NuevaFila leaves them.
    const auto fila = [&](const char* aplicar, const char* estado, const char* id, const char* desc) {
        const int f = g.NuevaFila();
        g.setTextMatrix(f, GrillaPrecios::Aplicar, QLatin1String(aplicar));
        g.setTextMatrix(f, GrillaPrecios::Estado, QLatin1String(estado));
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, QLatin1String(id));
        g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, QLatin1String(desc));
    };
    fila("SI", "Codigo proveedor", "10", "Yerba");
    fila("NO", "Alta a revisar", "", "Azucar");
    fila("SI", "Alta seleccionada", "", "Harina");
    fila("NO", "Sin coincidencia", "", "Sal");
    fila("NO", "Descripcion probable - Revisar", "11", "Arroz");
    // Turns the visibility of the data rows into a string with one digit per row, so "10001" means
    // that rows 1 and 5 are shown. Row 0 is skipped because it holds no data.
    const auto visibles = [&](const QString& filtro, int vista, bool solo) {
        QString r;
        for (int f = 1; f < g.Rows(); ++f)
            r += FilaVisible(g, f, filtro, vista, solo) ? QLatin1Char('1') : QLatin1Char('0');
        return r;
    };
    EXPECT_EQ(visibles(QString(), 0, false), QStringLiteral("11111"));
    // The text is trimmed and compared without regard to case, and it may be a part of the
    // description: "  yer " finds "Yerba".
    EXPECT_EQ(visibles(QStringLiteral("  yer "), 0, false), QStringLiteral("10000"));
    // View 1 keeps the rows that have an article id, view 2 those whose state is one of the two
    // "Alta" states, and view 3 those with "NO" in the apply column.
    EXPECT_EQ(visibles(QString(), 1, false), QStringLiteral("10001"));
    EXPECT_EQ(visibles(QString(), 2, false), QStringLiteral("01100"));
    EXPECT_EQ(visibles(QString(), 3, false), QStringLiteral("01011"));
    // The last flag narrows the chosen view further: of rows 2 and 3, just row 3 has "SI".
    EXPECT_EQ(visibles(QString(), 2, true), QStringLiteral("00100"));
}

// The article codes of the fixture are stored in the layout of the parameter.
class ComparadorTest : public BaseFamiliaTest, public ::testing::WithParamInterface<Disposicion> {
protected:
    // The test:: qualifier is needed because this member hides the namespace function of the same
    // name.
    QString guardado(const QString& id) const { return test::guardado(id, 25, GetParam()); }
    // An empty bar code is stored as NULL, not as an empty string. The cost is filled in by a
    // separate arg call because it is a number, while the call before it takes strings.
    void articulo(const QString& id, const QString& cuenta, const QString& codigoProv, const QString& desc,
                  const QString& barra, int costo)
    {
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, "
                                 "CODIGOARTPROVEEDOR, CODIGOBARRA, COSTO) VALUES (%1, %2, %3, %4, %5, %6)")
                      .arg(texto(guardado(id)), texto(desc), texto(cuenta), texto(codigoProv),
                           barra.isEmpty() ? QStringLiteral("NULL") : texto(barra))
                      .arg(costo));
    }
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // Articles 1 and 2 share the code X-1 under different accounts, so the tests can tell the
        // order of preference between suppliers. Account 200 is stored with blanks around it while
        // the context names it as "200", so the comparison has to ignore padding.
        articulo(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("X-1"),
                 QStringLiteral("Principal"), QString(), 50);
        articulo(QStringLiteral("2"), QStringLiteral("  200 "), QStringLiteral("X-1"),
                 QStringLiteral("Asociado"), QString(), 50);
        articulo(QStringLiteral("3"), QStringLiteral("  200 "), QStringLiteral("AB 123"),
                 QStringLiteral("Otro"), QString(), 100);
        // The cost of 0 is deliberate: it gives the tests a matched article whose percentage
        // difference can't be calculated by division.
        articulo(QStringLiteral("4"), QStringLiteral("900"), QStringLiteral("Z"), QStringLiteral("Con barra"),
                 QStringLiteral("7790001"), 0);
        // A code made of a dash alone, which must not act as a key, and an apostrophe in the
        // description, which has to survive quoting in the SQL.
        articulo(QStringLiteral("5"), QStringLiteral("900"), QStringLiteral("-"),
                 QStringLiteral("Leche D'Oro"), QString(), 80);
        articulo(QStringLiteral("6"), QStringLiteral("900"), QString(),
                 QStringLiteral("LECHE EN POLVO ENTERA 400G"), QString(), 80);
        ctx.cuenta = QStringLiteral("100");
        ctx.asociados = QStringLiteral("200");
        ctx.columnaPrecio = QStringLiteral("COSTO");
    }
    // Returns the whole row as text, so that the column constants can index it. It hides the base
    // class's fila, which must be called with its class name.
    QStringList fila(int f)
    {
        QStringList r;
        for (int c = 0; c < GrillaPrecios::kColumnas; ++c)
            r << g.TextMatrix(f, c);
        return r;
    }
    GrillaPrecios g;
    ContextoComparacion ctx;
    ComparadorMaestro comparador;
};

// Runs each TEST_P once per storage layout, so a lookup that depends on how the codes are padded
// fails in one of the two runs.
INSTANTIATE_TEST_SUITE_P(Disposiciones, ComparadorTest,
                         ::testing::Values(Disposicion::Alineada, Disposicion::Recortada));

// One line per way of matching, followed by one that matches nothing. The codes differ from the
// stored ones in case and punctuation, "ab-12.3/" against "AB 123", because they are compared with
// both removed.
TEST_P(ComparadorTest, RowsMatchBySupplierCodeBarcodeOrDescriptionWithTheirScores)
{
    comparador.CompararArticulo(g, ctx, QStringLiteral("x1"), QString(), QStringLiteral("a"),
                                Money::fromInt(55), 0);
    comparador.CompararArticulo(g, ctx, QStringLiteral("ab-12.3/"), QString(), QStringLiteral("b"),
                                Money::fromInt(100), 0);
    // The dash is no usable code, so article 5, whose own code is a dash, is passed over and the
    // bar code decides.
    comparador.CompararArticulo(g, ctx, QStringLiteral("-"), QStringLiteral("7790001"), QStringLiteral("c"),
                                Money::fromInt(10), 0);
    comparador.CompararArticulo(g, ctx, QString(), QString(), QStringLiteral("Leche D'Oro"),
                                Money::fromInt(80), 0);
    comparador.CompararArticulo(g, ctx, QStringLiteral("NADA"), QString(), QStringLiteral("Nada"),
                                Money::fromInt(1), 0);
    // Stops the test if a row is missing, since the checks below read rows 1 to 5 directly.
    ASSERT_EQ(g.Rows(), 6);
    EXPECT_EQ(fila(1).mid(0, 2), (QStringList{"SI", "Codigo proveedor"}));
    EXPECT_EQ(fila(1)[GrillaPrecios::IdArticulo], QStringLiteral("1"));
    EXPECT_EQ(g.ClaveArticulo(1), guardado(QStringLiteral("1"))); // the row goes on by the code as stored
    EXPECT_EQ(fila(1)[GrillaPrecios::Score], QStringLiteral("100%"));
    // 55 against a cost of 50 is 10 percent more.
    EXPECT_EQ(fila(1)[GrillaPrecios::DiferenciaPct], QStringLiteral("10,00%"));
    EXPECT_EQ(fila(2)[GrillaPrecios::Estado], QStringLiteral("Proveedor asociado 200"));
    EXPECT_EQ(fila(2)[GrillaPrecios::Score], QStringLiteral("97%"));
    EXPECT_EQ(fila(3)[GrillaPrecios::Estado], QStringLiteral("Codigo de barra"));
    EXPECT_EQ(fila(3)[GrillaPrecios::Score], QStringLiteral("98%"));
    EXPECT_EQ(fila(3)[GrillaPrecios::DiferenciaPct], QStringLiteral("0,00%")); // current price 0
    EXPECT_EQ(fila(4)[GrillaPrecios::Estado], QStringLiteral("Descripcion exacta"));
    EXPECT_EQ(fila(5).mid(0, 2), (QStringList{"NO", "Alta a revisar"}));
    EXPECT_EQ(fila(5)[GrillaPrecios::Score], QString());

    ctx.bloquearAltas = true;
    // The same unmatched line gets another state now that new articles are blocked; the context is
    // read at each call, so the rows already written keep theirs.
    comparador.CompararArticulo(g, ctx, QString(), QString(), QStringLiteral("Nada"), Money::fromInt(1), 0);
    EXPECT_EQ(fila(6)[GrillaPrecios::Estado], QStringLiteral("Sin coincidencia"));
}

TEST_P(ComparadorTest, CandidatesComeFromAnySupplierOrUpToThreeLongWords)
{
    // No article belongs to account 999 and there are no associates, so the matcher itself leaves
    // the lines unmatched and BuscarCandidato has to look further.
    ctx.cuenta = QStringLiteral("999");
    ctx.asociados.clear();
    comparador.CompararArticulo(g, ctx, QStringLiteral("x.1"), QString(), QStringLiteral("a"),
                                Money::fromInt(55), 0);
    comparador.CompararArticulo(g, ctx, QString(), QString(), QStringLiteral("LECHE EN POLVO ENTERA 800G"),
                                Money::fromInt(90), 0);
    comparador.CompararArticulo(g, ctx, QString(), QString(), QStringLiteral("SAL DE MAR"), Money::fromInt(9),
                                0);
    ASSERT_TRUE(BuscarCandidato(g, 1, ctx));
    EXPECT_EQ(fila(1)[GrillaPrecios::IdArticulo], QStringLiteral("1")); // the lowest id of any supplier
    EXPECT_EQ(fila(1)[GrillaPrecios::Estado], QStringLiteral("Codigo en otro proveedor - Revisar"));
    EXPECT_EQ(fila(1)[GrillaPrecios::Aplicar], QStringLiteral("NO"));
    ASSERT_TRUE(BuscarCandidato(g, 2, ctx)); // LECHE, POLVO, ENTERA: "800G" is not used
    EXPECT_EQ(fila(2)[GrillaPrecios::IdArticulo], QStringLiteral("6"));
    EXPECT_EQ(fila(2)[GrillaPrecios::Score], QStringLiteral("70%"));
    EXPECT_FALSE(BuscarCandidato(g, 3, ctx)); // no word of four letters

    // The code is passed in padded form, but the row must end up with the key as the table stores
    // it, whichever layout is running. The article is checked first: an unknown one returns false
    // and leaves the row's article as it was.
    EXPECT_TRUE(AsignarArticuloFila(g, 3, FmtCodigo(QStringLiteral("5"), 25),
                                    QStringLiteral("Elegido manualmente"), 100, true, ctx));
    EXPECT_EQ(fila(3).mid(0, 2), (QStringList{"SI", "Elegido manualmente"}));
    EXPECT_EQ(g.ClaveArticulo(3), guardado(QStringLiteral("5")));
    EXPECT_EQ(g.ClaveArticulo(1), guardado(QStringLiteral("1")));
    EXPECT_FALSE(
        AsignarArticuloFila(g, 3, FmtCodigo(QStringLiteral("77"), 25), QStringLiteral("x"), 1, true, ctx));
    EXPECT_EQ(fila(3)[GrillaPrecios::IdArticulo], QStringLiteral("5"));
    // The column name is compared without blanks or case, and the second argument makes the answer
    // true for a column that isn't the cost.
    EXPECT_TRUE(PrecioNuevoEsCosto(QStringLiteral(" costo "), false));
    EXPECT_FALSE(PrecioNuevoEsCosto(QStringLiteral("PRECIO1"), false));
    EXPECT_TRUE(PrecioNuevoEsCosto(QStringLiteral("PRECIO1"), true));
}

TEST_P(ComparadorTest, ThePurchaseUnitGivesTheUnitsAndTheDraftsPrice)
{
    base.exec(QStringLiteral(
                  "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
                  "IDUNIDAD, UD_CPRA, COSTO) VALUES (%1, 'Caja', '100', 'CJ-1', 'UN', 'CJ', 10)")
                  .arg(texto(guardado(QStringLiteral("800")))));
    base.exec(QStringLiteral(
                  "INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) VALUES (%1, "
                  "'CJ', 'UN', 12)")
                  .arg(texto(guardado(QStringLiteral("800")))));
    // The two factors are reciprocal: a box (CJ) holds 12 units (UN), so one function gives 1/12
    // and the other 12. An article without a purchase unit gives the neutral factor 1.
    EXPECT_NEAR(FactorUnidadCompra(QStringLiteral("800")), 1.0 / 12, 1e-12);
    EXPECT_DOUBLE_EQ(FactorUnidadInverso(QStringLiteral("800")), 12);
    EXPECT_DOUBLE_EQ(FactorUnidadCompra(QStringLiteral("1")), 1); // no purchase unit
    EXPECT_DOUBLE_EQ(FactorUnidadBorrador(QString(), QStringLiteral("L")), 1);
    // Turns the unit conversion off for class L; after that article 800 gives 1 despite its box of
    // 12.
    BaseFamiliaTest::fila(QStringLiteral("PreciosSinUnidad_L"), QStringLiteral("SI"));
    EXPECT_DOUBLE_EQ(FactorUnidadBorrador(QStringLiteral("800"), QStringLiteral("L")), 1);

    // A box of 12 priced 120 from a spreadsheet: 12 units proposed, a unit price of 10.
    comparador.CompararArticulo(g, ctx, QStringLiteral("cj 1"), QString(), QStringLiteral("Caja"),
                                Money::fromInt(120), 0);
    EXPECT_EQ(fila(1)[GrillaPrecios::UdsXBl], QStringLiteral("12"));
    // RowData 1 marks the units as proposed by the program, not given by the document.
    EXPECT_EQ(g.RowData(1), 1);
    EXPECT_EQ(fila(1)[GrillaPrecios::PrecioNuevo], QStringLiteral("10,00"));
}

TEST_P(ComparadorTest, TypedUnitsAreRememberedForTheSupplierAndArticle)
{
    AsistenteImportarPrecios a;
    a.mCuentaProveedor = QStringLiteral("100");
    a.mColumnaPrecio = QStringLiteral("COSTO");
    a.comparador->CompararArticulo(a.grdPrecios, a.contexto(), QStringLiteral("x1"), QString(),
                                   QStringLiteral("a"), Money::fromInt(100), 0);
    a.comparador->CompararArticulo(a.grdPrecios, a.contexto(), QString(), QString(), QStringLiteral("nueva"),
                                   Money::fromInt(100), 0);
    // The table has to exist before units are edited, since the remembered values are stored
    // there.
    CrearTablaUdsXBl();
    // Dialog answers are queued before the call that opens the dialogs: first the typed value,
    // then the warning that it causes.
    dialogos->expectInput(QStringLiteral("0"), QStringLiteral("Unidades por bulto para:"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Ingrese un numero mayor a cero."));
    a.EditarUdsXBl(1);
    // A number beyond any amount is refused like one not above zero.
    dialogos->expectInput(QStringLiteral("7790001234567890"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Ingrese un numero mayor a cero."));
    a.EditarUdsXBl(1);
    // The typed comma is a decimal sign, though the grid shows the value with a dot. The new price
    // is the received one divided by the units: 100 / 2.5 = 40.
    dialogos->expectInput(QStringLiteral("2,5"));
    a.EditarUdsXBl(1);
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, GrillaPrecios::UdsXBl), QStringLiteral("2.5"));
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, GrillaPrecios::PrecioNuevo), QStringLiteral("40,00"));
    EXPECT_EQ(a.lblEstado,
              QStringLiteral("Uds x Bl actualizadas y recordadas para este proveedor y articulo."));
    EXPECT_DOUBLE_EQ(LeerUdsXBlRecordada(QStringLiteral("100"), QStringLiteral("1")), 2.5);
    // A row without article keeps its units but nothing is remembered, and the status says so.
    dialogos->expectInput(QStringLiteral("6"));
    a.EditarUdsXBl(2);
    EXPECT_EQ(a.grdPrecios.TextMatrix(2, GrillaPrecios::UdsXBl), QStringLiteral("6"));
    EXPECT_FALSE(a.lblEstado.contains(QStringLiteral("y recordadas")));

    // The next reading uses the remembered value, marked as proposed; a remembered 1 is never used.
    a.grdPrecios.InicializarGrilla();
    a.comparador->CompararArticulo(a.grdPrecios, a.contexto(), QStringLiteral("x1"), QString(),
                                   QStringLiteral("a"), Money::fromInt(100), 0);
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, GrillaPrecios::UdsXBl), QStringLiteral("2.5"));
    EXPECT_EQ(a.grdPrecios.RowData(1), 1);
    // Overwrites the remembered 2.5 with 1. The grid is not emptied this time, so the next line
    // lands in row 2.
    ASSERT_TRUE(GrabarUdsXBl(QStringLiteral("100"), QStringLiteral("1"), 1));
    a.comparador->CompararArticulo(a.grdPrecios, a.contexto(), QStringLiteral("x1"), QString(),
                                   QStringLiteral("a"), Money::fromInt(100), 0);
    EXPECT_EQ(a.grdPrecios.TextMatrix(2, GrillaPrecios::UdsXBl), QStringLiteral("1"));
    EXPECT_EQ(a.grdPrecios.RowData(2), 0);
}

TEST_P(ComparadorTest, APriceFarAboveTheCurrentOneIsShownWithItsPercentage)
{
    // A bar code read in the price column against an article costing 0.50.
    articulo(QStringLiteral("7"), QStringLiteral("100"), QStringLiteral("BC-1"), QStringLiteral("Chicle"),
             QString(), 0);
    // The helper takes a whole number as cost, so the half is written afterwards.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 0.5 WHERE IDARTICULO = ") +
              texto(guardado(QStringLiteral("7"))));
    comparador.CompararArticulo(g, ctx, QStringLiteral("BC-1"), QString(), QStringLiteral("Chicle"),
                                Money::fromInt(7790001234567), 0);
    ASSERT_EQ(g.FilasDatos(), 1);
    EXPECT_EQ(fila(1)[GrillaPrecios::IdArticulo], QStringLiteral("7"));
    EXPECT_EQ(fila(1)[GrillaPrecios::PrecioNuevo], QStringLiteral("7790001234567,00"));
    // About 1.558e15 %, written with two decimals: beyond any amount, so not through one.
    const QString pct = fila(1)[GrillaPrecios::DiferenciaPct];
    // The comma must stand four characters from the end, that is, before two decimals and the
    // percent sign.
    EXPECT_TRUE(pct.startsWith(QLatin1String("15580002469132")) && pct.endsWith(QLatin1String("%")) &&
                pct.indexOf(QLatin1Char(',')) == pct.size() - 4)
        << pct.toStdString();
}

} // namespace
} // namespace corvina::test
