/*
 * Runs the article panel of the import assistant against a test database and checks what it
 * writes, shows and asks. A test stores articles, adds grid rows that point to them or carry no
 * code, loads a row into the panel, fills its boxes and calls the same handlers a key or click
 * would. Results are read back from the tables, the grid, the panel's boxes and the status line.
 * The dialogs a handler will open are queued before the call, in the order they appear. Rejections
 * by the database are produced with triggers. Cases that look an article up run once for each
 * layout of stored codes.
 */
#include "AsistenteProveedorFixture.h"

#include "importassistant/PanelArticulo.h"

#include "common/CfgMasUsadas.h"

#include <QFile>
#include <QTemporaryDir>

namespace corvina::test {
namespace {

using namespace importassistant;

class PanelArticuloTest : public AsistenteProveedorTest {
protected:
    // Stores an article with base unit "1" and a sale price of 0, so a later price can only come
    // from the code under test. The cost goes into the SQL as a bare number and needs a decimal
    // point ("12.5"), unlike the panel's boxes, which use a comma.
    void articulo(const QString& id, const QString& desc, const QString& costo)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, PRECIO1) "
                           "VALUES (%1, %2, %3, '   1', 0)")
                .arg(texto(guardado(id)), texto(desc), costo));
    }
    // Appends a grid row marked to be applied and returns its index, which starts at 1 because row
    // 0 is not a data row. An empty id makes it a row for a new article; a given id is not checked
    // against the table, so a row can name an article that does not exist.
    int filaGrilla(const QString& id, const QString& desc, const QString& precioNuevo)
    {
        auto& g = a.grdPrecios;
        const int f = g.NuevaFila();
        g.setTextMatrix(f, GrillaPrecios::Aplicar, QStringLiteral("SI"));
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, id);
        g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, desc);
        g.setTextMatrix(f, GrillaPrecios::PrecioNuevo, precioNuevo);
        g.setTextMatrix(f, GrillaPrecios::Exento, QStringLiteral("NO"));
        return f;
    }
    // Reads one column of an article, finding it by the code as the current layout stores it. The
    // column name is placed in the SQL unquoted, so it must be a literal from the test. Padding is
    // trimmed off, so this cannot be used to check the alignment of a stored code.
    QString columna(const QString& id, const QString& col)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = %2")
                        .arg(col, texto(guardado(id))))
            .trimmed();
    }
    // The fixture's articles' codes as their rows hold them.
    QString guardado(const QString& id) const { return test::guardado(id, 25, disposicion); }
    // The layout guardado() uses; it has to be settled before the first articulo() call, or rows
    // would be stored one way and looked up another.
    Disposicion disposicion = Disposicion::Alineada;
    // Works on the fixture's assistant, a member of the base class and therefore built before the
    // panel and destroyed after it.
    PanelArticulo p{a};
};

// The cases that look an article up, with the fixture's codes stored in either layout.
class PanelArticuloDisposicionTest : public PanelArticuloTest,
                                     public ::testing::WithParamInterface<Disposicion> {
protected:
    // The layout is replaced after the base set-up and before the test's body, so the articles the
    // body stores and its later lookups agree on it.
    void SetUp() override
    {
        PanelArticuloTest::SetUp();
        disposicion = GetParam();
    }
};

// Each TEST_P below runs twice, with aligned and with trimmed codes; the TEST_F cases keep the
// aligned default.
INSTANTIATE_TEST_SUITE_P(Disposiciones, PanelArticuloDisposicionTest,
                         ::testing::Values(Disposicion::Alineada, Disposicion::Recortada));

// With false as its second argument, GrabarArticulo leaves the description and cost alone even
// when their boxes differ from the stored article, and writes the completing data: notes,
// weighable flag, purchase unit and bundle equivalence.
TEST_P(PanelArticuloDisposicionTest, PartialSaveWritesOnlyTheCompletingFieldsAndTheEquivalenceInStoredLayout)
{
    articulo(QStringLiteral("10"), QStringLiteral("Original"), QStringLiteral("5"));
    p.txtArtDescripcion = QStringLiteral("No se graba");
    p.txtArtCosto = QStringLiteral("99");
    p.txtArtUdsBulto = QStringLiteral("12");
    p.txtArtUnidadBulto = QStringLiteral("2");
    // The apostrophe checks that the text is quoted properly on its way into the SQL.
    p.txtArtObservaciones = QStringLiteral("Caja D'Oro");
    p.chkArtPesable = true;
    QString error;
    ASSERT_TRUE(p.GrabarArticulo(QStringLiteral("10"), false, error)) << error.toStdString();
    EXPECT_EQ(columna(QStringLiteral("10"), QStringLiteral("DESCRIPCION")), QStringLiteral("Original"));
    EXPECT_EQ(TextoADouble(columna(QStringLiteral("10"), QStringLiteral("COSTO"))), 5);
    EXPECT_EQ(columna(QStringLiteral("10"), QStringLiteral("OBSERVACIONES")), QStringLiteral("Caja D'Oro"));
    // The flag may read back as a number or as a word, depending on how the column's value is
    // turned into text, so both forms are accepted.
    EXPECT_TRUE(QStringList({QStringLiteral("1"), QStringLiteral("True")})
                    .contains(columna(QStringLiteral("10"), QStringLiteral("PESABLE"))));
    // A numeric bundle unit is right-aligned as unit codes are stored, so a second save replaces the
    // same row and the lookups of the equivalence find it.
    const QString cj = QStringLiteral("   2");
    // The unit typed as "2" is stored four characters wide, also as the article's purchase unit.
    EXPECT_EQ(leer(QStringLiteral("SELECT UD_CPRA FROM V_MA_ARTICULOS")), cj);
    p.txtArtUdsBulto = QStringLiteral("24");
    ASSERT_TRUE(p.GrabarArticulo(QStringLiteral("10"), false, error));
    EXPECT_EQ(base.count(QStringLiteral("S_TA_EQUIV")), 1);
    // Reads as one bundle "2" being 24 base units. The coefficient is a real number, which SQLite
    // joins into text as "24.0".
    EXPECT_EQ(leer(QStringLiteral(
                  "SELECT IDUNIDAD || '|' || IDUNIDAD_EQUIV || '|' || COEFICIENTE FROM S_TA_EQUIV")),
              cj + QStringLiteral("|   1|24.0"));

    // Without a bundle unit of its own the configured one is used and shown.
    p.txtArtUnidadBulto = QStringLiteral("1");
    // The box now names the article's own base unit, "1", which cannot stand as a bundle of
    // itself, so the save puts BL in its place and writes that back to the box.
    ASSERT_TRUE(p.GrabarArticulo(QStringLiteral("10"), false, error));
    EXPECT_EQ(p.txtArtUnidadBulto, QStringLiteral("BL"));
    EXPECT_EQ(base.count(QStringLiteral("S_TA_EQUIV"),
                         QStringLiteral("IDUNIDAD = ") + texto(FmtCodigo(QStringLiteral("BL"), 4))),
              1);
}

// A full save writes the description, cost and barcode too, but the date of the last cost must
// stay when the cost box equals the stored cost. The first save keeps 5 and the old date; the
// second changes the cost to 6.5 and the date moves.
TEST_P(PanelArticuloDisposicionTest, FullSaveMovesTheLastCostDateOnlyWhenTheCostChanges)
{
    articulo(QStringLiteral("10"), QStringLiteral("Original"), QStringLiteral("5"));
    // An old fixed date makes a later write of the current date visible; two saves close together
    // could otherwise leave equal values.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET FHULTIMOCOSTO = '2020-01-02 00:00:00'"));
    p.txtArtDescripcion = QStringLiteral("Nueva");
    p.txtArtCosto = QStringLiteral("5");
    p.txtArtCodigoBarra = QStringLiteral("779");
    const QString antes = columna(QStringLiteral("10"), QStringLiteral("FHULTIMOCOSTO"));
    // An empty value here would let the "unchanged" comparison pass without proving anything.
    ASSERT_FALSE(antes.isEmpty());
    QString error;
    ASSERT_TRUE(p.GrabarArticulo(QStringLiteral("10"), true, error)) << error.toStdString();
    EXPECT_EQ(columna(QStringLiteral("10"), QStringLiteral("DESCRIPCION")), QStringLiteral("Nueva"));
    EXPECT_EQ(columna(QStringLiteral("10"), QStringLiteral("CODIGOBARRA")), QStringLiteral("779"));
    EXPECT_EQ(columna(QStringLiteral("10"), QStringLiteral("FHULTIMOCOSTO")), antes);
    // The boxes take a decimal comma: "6,5" must reach the column as 6.5.
    p.txtArtCosto = QStringLiteral("6,5");
    ASSERT_TRUE(p.GrabarArticulo(QStringLiteral("10"), true, error));
    EXPECT_EQ(TextoADouble(columna(QStringLiteral("10"), QStringLiteral("COSTO"))), 6.5);
    EXPECT_NE(columna(QStringLiteral("10"), QStringLiteral("FHULTIMOCOSTO")), antes);
}

// The bundle equivalence and the article are saved as a unit: when the article's update is
// refused, no equivalence may remain, and the database's own text must reach the caller's error.
TEST_F(PanelArticuloTest, ARejectedArticleUpdateTakesBackTheEquivalence)
{
    articulo(QStringLiteral("10"), QStringLiteral("Original"), QStringLiteral("5"));
    // Refuses each update of an article, but leaves the equivalence table writable, so an
    // equivalence left behind would show up in the count.
    base.execNative(QStringLiteral("CREATE TRIGGER rechazo BEFORE UPDATE ON V_MA_ARTICULOS "
                                   "BEGIN SELECT RAISE(ABORT, 'actualizacion rechazada'); END"));
    p.txtArtUdsBulto = QStringLiteral("12");
    p.txtArtUnidadBulto = QStringLiteral("CJ");
    QString error;
    EXPECT_FALSE(p.GrabarArticulo(QStringLiteral("10"), false, error));
    EXPECT_TRUE(error.contains(QLatin1String("rechazada"))) << error.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("S_TA_EQUIV")), 0);
}

// Saving the sale price twice must leave one row in the sale list, holding the second price, and
// put that price on the article as well.
TEST_P(PanelArticuloDisposicionTest, SaleListRowIsInsertedThenUpdatedWithTheArticlePrice)
{
    // The configured list and the VAT setting must be in place before PrepararPrecioVenta(), which
    // turns them into the panel's caption and the target of the price.
    fila(QStringLiteral("Velto_ListaPR"), QStringLiteral("5"));
    fila(QStringLiteral("MaestroArticuloConIva"), QStringLiteral("SI"));
    base.exec(QStringLiteral(
        "INSERT INTO V_MA_PRECIOSCAB (IDLISTA, NOMBRE, TIPOLISTA) VALUES ('   5', 'Mostrador', 'V')"));
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("100"));
    p.PrepararPrecioVenta();
    EXPECT_EQ(p.fraArticulo,
              QStringLiteral("Articulo de la fila seleccionada   |   Precio de venta: lista 5 - "
                             "Mostrador + articulo, Precio 1, con IVA"));
    p.txtArtDescripcion = QStringLiteral("Yerba");
    p.txtArtCosto = QStringLiteral("100");
    p.txtArtTasaIVA = QStringLiteral("21");
    p.txtArtUtilidad = QStringLiteral("30");
    // The argument is the index of the box that changed: 17 for the markup here, 16 for the sale
    // price, 9 for the cost. The price follows from cost, markup and VAT: 100 x 1.30 = 130, and
    // 130 x 1.21 = 157.3.
    p.txtArt_Change(17);
    EXPECT_EQ(p.txtArtPrecioVenta, QStringLiteral("157,3"));
    QString mensaje;
    ASSERT_TRUE(p.GrabarPrecioVenta(QStringLiteral("10"), mensaje)) << mensaje.toStdString();
    p.txtArtPrecioVenta = QStringLiteral("160");
    // After a typed price the change handler must run before saving, because the markup box is
    // saved along with the price.
    p.txtArt_Change(16);
    ASSERT_TRUE(p.GrabarPrecioVenta(QStringLiteral("10"), mensaje)) << mensaje.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 1);
    // The expected markup is taken from the panel's box, rounded to six significant digits, so the
    // check is that box and row agree rather than that the markup has a given value.
    EXPECT_EQ(
        leer(QStringLiteral("SELECT NOMBRE || '|' || CONIVA || '|' || IDMONEDA || '|' || PRECIO1 || '|' || "
                            "UTILIDAD FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' AND IDLISTA = '   5'")),
        QStringLiteral("Mostrador|1|   1|160|") + QString::number(TextoADouble(p.txtArtUtilidad), 'g', 6));
    EXPECT_EQ(TextoADouble(columna(QStringLiteral("10"), QStringLiteral("PRECIO1"))), 160);
}

// Creating an article takes more than one write. Once the article exists, a failure in a later
// write does not undo it: the row is marked as created, and the message names the column that
// failed.
TEST_F(PanelArticuloTest, CreationFromARowCompletesTheArticleAndSaysWhatWasNotSaved)
{
    // The row's new price belongs to this column instead of the cost, which is why the cost has to
    // be typed below.
    a.mColumnaPrecio = QStringLiteral("PRECIO2");
    const int f = filaGrilla(QString(), QStringLiteral("Fideos 500g"), QStringLiteral("80,00"));
    p.CargarPanelArticulo(f, false);
    EXPECT_TRUE(p.txtArtCosto.isEmpty()); // a price class of a list is no cost
    EXPECT_TRUE(p.cmdArtAlta);
    p.txtArtCosto = QStringLiteral("60");
    p.txtArtPresentacion = QStringLiteral("Paquete");
    // The compared price column cannot be written: the creation stands, the failure is said.
    base.execNative(QStringLiteral("CREATE TRIGGER rechazo BEFORE UPDATE OF PRECIO2 ON V_MA_ARTICULOS "
                                   "BEGIN SELECT RAISE(ABORT, 'precio rechazado'); END"));
    // The confirmation shows the cost from the panel's box (60), not the row's price of 80. Both
    // dialogs are queued before the click, in the order they open.
    dialogos->expectMessage(AnswerYes,
                            QStringLiteral("Dar de alta el articulo:\r\nFideos 500g\r\n\r\nCosto: 60"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("pero no se grabaron algunos datos: PRECIO2: "));
    p.cmdArtAlta_Click();
    EXPECT_TRUE(dialogos->prompts().back().text.contains(QLatin1String("precio rechazado")));
    // The new code is written back to the grid row, which from then on counts as an existing
    // article.
    const QString id = a.grdPrecios.TextMatrix(f, GrillaPrecios::IdArticulo);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(a.grdPrecios.TextMatrix(f, GrillaPrecios::Estado), QStringLiteral("Alta realizada"));
    EXPECT_EQ(a.grdPrecios.TextMatrix(f, GrillaPrecios::Aplicar), QStringLiteral("NO"));
    EXPECT_EQ(a.grdPrecios.TextMatrix(f, GrillaPrecios::Score), QStringLiteral("100%"));
    // The presentation was saved although the price was refused, so one failed column does not
    // drop the others.
    EXPECT_EQ(columna(id, QStringLiteral("PRESENTACION")), QStringLiteral("Paquete"));
    EXPECT_EQ(a.lblEstado, QStringLiteral("Articulo ") + id + QStringLiteral(" dado de alta."));
    EXPECT_EQ(p.mFilaPanel, f);
    EXPECT_EQ(p.txtArtCodigo, id);
}

// Bulk creation goes on after a row that fails. The rows are 1 (has an article), 2 "Arroz", 3
// "Falla" and 4 "Azucar"; the last three are attempted and two succeed.
TEST_F(PanelArticuloTest, BulkCreationListsTheFailingRowUnderProblems)
{
    a.mEsFactura = true;
    // The condition on the description makes a single row fail while the others are inserted
    // normally.
    base.execNative(
        QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON V_MA_ARTICULOS WHEN NEW.DESCRIPCION = "
                       "'Falla' BEGIN SELECT RAISE(ABORT, 'alta rechazada'); END"));
    articulo(QStringLiteral("7"), QStringLiteral("Existente"), QStringLiteral("1"));
    filaGrilla(QStringLiteral("7"), QStringLiteral("Existente"), QStringLiteral("1"));
    const int uno = filaGrilla(QString(), QStringLiteral("Arroz"), QStringLiteral("50"));
    const int falla = filaGrilla(QString(), QStringLiteral("Falla"), QStringLiteral("40"));
    const int oculta = filaGrilla(QString(), QStringLiteral("Azucar"), QStringLiteral("30"));
    // Entry 0 belongs to the header position and entry 4 hides "Azucar". A hidden row is still
    // created, so the confirmation says 3 and not 2.
    a.visibles = {true, true, true, true, false};
    dialogos->expectMessage(AnswerYes, QStringLiteral("Se van a dar de alta 3 articulos nuevos"));
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("Se dieron de alta 2 de 3 articulos.\r\n\r\nCon problemas:\r\n"
                                           "- Falla: "));
    p.cmdArtAltaTodo_Click();
    EXPECT_TRUE(dialogos->prompts().back().text.contains(QLatin1String("alta rechazada")));
    EXPECT_EQ(a.lblEstado, QStringLiteral("Se dieron de alta 2 de 3 articulos nuevos."));
    EXPECT_FALSE(a.grdPrecios.TextMatrix(uno, GrillaPrecios::IdArticulo).isEmpty());
    EXPECT_FALSE(a.grdPrecios.TextMatrix(oculta, GrillaPrecios::IdArticulo).isEmpty());
    EXPECT_EQ(a.grdPrecios.TextMatrix(falla, GrillaPrecios::Estado), QStringLiteral("Error en alta"));
    // The row's new price becomes the cost of the created article.
    EXPECT_EQ(TextoADouble(
                  columna(a.grdPrecios.TextMatrix(uno, GrillaPrecios::IdArticulo), QStringLiteral("COSTO"))),
              50);
    // Bulk creation works from the grid and leaves the panel without a row.
    EXPECT_EQ(p.mFilaPanel, 0);

    // The failed row is still new; a second run that fails again reports none created.
    dialogos->expectMessage(AnswerYes, QStringLiteral("Se van a dar de alta 1 articulos nuevos"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Se dieron de alta 0 de 1 articulos."));
    p.cmdArtAltaTodo_Click();
}

// Loads a row with an article, then one without, then rows that do not exist or are hidden, so
// values left from an earlier load would show up in the next one.
TEST_P(PanelArticuloDisposicionTest, LoadingARowFillsTheArticleItsUnitsAndItsLists)
{
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("12.5"));
    // The purchase unit leads to the equivalence inserted below, whose coefficient 12 fills the
    // units per bundle. The NULL presentation must load as an empty box.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET UD_CPRA = 'CJ  ', EXENTO = 1, PRESENTACION = NULL"));
    base.exec(
        QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) VALUES "
                       "(%1, 'CJ  ', '   1', 12)")
            .arg(texto(guardado(QStringLiteral("10")))));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, CUENTAPROVEEDOR) "
                       "VALUES ('   2', 'C', %1, 'Compras Sur', '211001')")
            .arg(texto(guardado(QStringLiteral("10")))));
    const int f = filaGrilla(QStringLiteral("10"), QStringLiteral("YERBA 1KG"), QStringLiteral("13"));
    const int sinArt = filaGrilla(QString(), QStringLiteral("Nuevo"), QStringLiteral("9"));
    // Lower case on purpose: the flag of a new row comes from the grid, and the comparison is
    // exact.
    a.grdPrecios.setTextMatrix(sinArt, GrillaPrecios::Exento, QStringLiteral("si"));
    p.Refrescar(f, false);
    EXPECT_EQ(p.txtArtDescripcion, QStringLiteral("Yerba"));
    EXPECT_EQ(p.txtArtCosto, QStringLiteral("12,5"));
    EXPECT_EQ(p.txtArtUdsBulto, QStringLiteral("12"));
    EXPECT_TRUE(p.chkArtExento);
    EXPECT_TRUE(p.txtArtPresentacion.isEmpty());
    EXPECT_TRUE(p.cmdArtModificar && p.cmdArtAsociar && p.cmdArtCodBarra && !p.cmdArtAlta);
    ASSERT_EQ(p.lstArtListas.size(), 1u);
    // The supplier's article code was left out of the inserted row, so the text after "Cod" is
    // empty.
    EXPECT_EQ(p.lstArtListas[0].texto, QStringLiteral("Compra 2 - Compras Sur (Prov 211001 / Cod )"));
    EXPECT_EQ(p.lblArtUltCosto, QStringLiteral("Ult. costo: -"));

    p.Refrescar(sinArt, false);
    EXPECT_FALSE(p.chkArtExento);                  // only "SI" counts
    EXPECT_EQ(p.txtArtCosto, QStringLiteral("9")); // new prices are costs
    EXPECT_EQ(p.txtArtProveedor, QStringLiteral("211001"));
    EXPECT_TRUE(p.lstArtListas.empty());

    // With two rows in the grid, 0 is the header position, 3 is one past the end and -1 is
    // negative. Each clears the panel, even though the second argument is true.
    for (int fuera : {0, 3, -1}) {
        p.Refrescar(fuera, true);
        EXPECT_EQ(p.mFilaPanel, 0);
        EXPECT_TRUE(p.txtArtDescripcion.isEmpty());
    }
    // Row 1 is now hidden. With false as second argument a hidden row empties the panel; with true
    // it is loaded anyway.
    a.visibles = {true, false, true};
    p.Refrescar(f, false);
    EXPECT_EQ(p.mFilaPanel, 0);
    p.Refrescar(f, true);
    EXPECT_EQ(p.mFilaPanel, f);
}

// A barcode may have up to 15 characters: 16 are refused before the confirmation, 15 are saved.
// When the database refuses the update, the box keeps the code that is really stored.
TEST_P(PanelArticuloDisposicionTest, BarcodeLengthAndRejectedUpdate)
{
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    const int f = filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    a.grdPrecios.setTextMatrix(f, GrillaPrecios::CodigoProveedor, QStringLiteral("1234567890123456"));
    p.Refrescar(f, false);
    dialogos->expectMessage(AnswerOK, QStringLiteral("(maximo 15)."));
    p.cmdArtCodBarra_Click();

    // The grid is changed without reloading the panel, so the button must read the code from the
    // current row at the moment of the click.
    a.grdPrecios.setTextMatrix(f, GrillaPrecios::CodigoProveedor, QStringLiteral("123456789012345"));
    dialogos->expectMessage(AnswerYes,
                            QStringLiteral("Grabar 123456789012345 como codigo de barras del articulo 10?"));
    p.cmdArtCodBarra_Click();
    // The article had no barcode yet, so the question must not mention a current one; the next
    // question, below, must.
    EXPECT_FALSE(dialogos->prompts().back().text.contains(QLatin1String("Hoy tiene")));
    EXPECT_EQ(columna(QStringLiteral("10"), QStringLiteral("CODIGOBARRA")),
              QStringLiteral("123456789012345"));
    EXPECT_EQ(p.txtArtCodigoBarra, QStringLiteral("123456789012345"));

    base.execNative(QStringLiteral("CREATE TRIGGER rechazo BEFORE UPDATE ON V_MA_ARTICULOS "
                                   "BEGIN SELECT RAISE(ABORT, 'barra rechazada'); END"));
    a.grdPrecios.setTextMatrix(f, GrillaPrecios::CodigoBarra, QStringLiteral("999"));
    dialogos->expectMessage(AnswerYes, QStringLiteral("(Hoy tiene 123456789012345)"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo actualizar el codigo de barras.\r\n"));
    p.cmdArtCodBarra_Click();
    EXPECT_EQ(p.txtArtCodigoBarra, QStringLiteral("123456789012345"));
}

// The first run associates article 10 and reports 99 as a problem; the second finds 10 already
// associated and counts it apart, without an error.
TEST_F(PanelArticuloTest, BulkAssociationCountsWhatWasThereAndListsAnArticleWithoutCost)
{
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("12"));
    const int f = filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    a.grdPrecios.setTextMatrix(f, GrillaPrecios::CodigoProveedor, QStringLiteral("YB-1"));
    // Code 99 has no row in the article table, so there is no cost to put in the supplier's list.
    const int sinCosto = filaGrilla(QStringLiteral("99"), QStringLiteral("Borrado"), QStringLiteral("1"));
    a.grdPrecios.setTextMatrix(sinCosto, GrillaPrecios::CodigoProveedor, QStringLiteral("BR-9"));

    dialogos->expectMessage(AnswerYes,
                            QStringLiteral("Se va a asociar el codigo del proveedor de 2 articulos"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Codigos asociados: 1\r\nYa estaban asociados: 0\r\n\r\n"
                                                     "Con problemas:\r\n- 99 (BR-9): "));
    p.cmdArtAsociarTodo_Click();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                         QStringLiteral("IDARTICULO = ") + texto(FmtCodigo(QStringLiteral("99"), 25))),
              0); // never written at cost 0

    // A row without an article code cannot be associated and drops out of the count, which goes
    // from 2 to 1.
    a.grdPrecios.setTextMatrix(sinCosto, GrillaPrecios::IdArticulo, QString());
    dialogos->expectMessage(AnswerYes, QStringLiteral("de 1 articulos"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Codigos asociados: 0\r\nYa estaban asociados: 1"));
    p.cmdArtAsociarTodo_Click();
    // The icon follows the outcome: information when there are no problems, exclamation when some
    // are listed.
    EXPECT_EQ(dialogos->prompts().back().style & MsgStyle::IconMask, MsgStyle::Information);
    EXPECT_FALSE(dialogos->prompts().back().text.contains(QLatin1String("Con problemas")));
}

// The database refusing the row as a repeated key says "Ya existe un registro..." in its first
// sentence: the article was not associated, and that is a problem to list, not one "ya estaba".
TEST_F(PanelArticuloTest, BulkAssociationListsARowTheDatabaseRefusesAsRepeatedAsAProblem)
{
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("12"));
    articulo(QStringLiteral("11"), QStringLiteral("Mate"), QStringLiteral("8"));
    // The supplier's list holds article 11 for it, and article 10 under another account: the list
    // takes each article once (its unique index), whoever supplies it.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (IDLISTA, TIPOLISTA, NOMBRE) VALUES ('1001', 'C', 'P')"));
    for (const auto& [id, cuenta] : {std::pair{"11", "211001"}, std::pair{"10", "299999"}})
        base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, CUENTAPROVEEDOR, "
                                 "IDARTICULOPROVEEDOR, COSTO) VALUES ('1001', 'C', %1, '%2', 'X', 1)")
                      .arg(texto(guardado(QString::fromLatin1(id))), QString::fromLatin1(cuenta)));
    // Article 10 is in the list under account 299999, so it does not count as associated with this
    // supplier. The association is attempted and runs into the unique index.
    const int f = filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    a.grdPrecios.setTextMatrix(f, GrillaPrecios::CodigoProveedor, QStringLiteral("YB-1"));

    dialogos->expectMessage(AnswerYes, QStringLiteral("de 1 articulos"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Codigos asociados: 0\r\nYa estaban asociados: 0\r\n\r\n"
                                                     "Con problemas:\r\n- 10 (YB-1): Ya existe un registro"));
    p.cmdArtAsociarTodo_Click();
    EXPECT_EQ(dialogos->prompts().back().style & MsgStyle::IconMask, MsgStyle::Exclamation);
}

// Saving the draft by hand asks for a path, adds the extension when the name has none, and reports
// the final name both in the message and in the status line.
TEST_F(PanelArticuloTest, DraftSavedByHandGoesWhereTheUserChoosesWithItsExtension)
{
    filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("90"));
    a.txtLista = QStringLiteral("Lista Sur");
    // An empty path stands for a cancelled dialog; the call returns false and no message is
    // expected.
    dialogos->expectSaveFile(QString(), QStringLiteral("Guardar borrador de importacion"));
    EXPECT_FALSE(a.GenerarBorradorManual()); // cancelled: nothing said

    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("mi borrador"));
    dialogos->expectSaveFile(ruta);
    dialogos->expectMessage(AnswerOK, QStringLiteral("El borrador se genero correctamente.\r\n") + ruta +
                                          QStringLiteral(".xlsx"));
    ASSERT_TRUE(a.GenerarBorradorManual());
    EXPECT_TRUE(QFile::exists(ruta + QStringLiteral(".xlsx")));
    EXPECT_EQ(a.lblEstado, QStringLiteral("1 filas guardadas en ") + ruta + QStringLiteral(".xlsx"));
}

// Enter on the sale price saves it and moves on, skipping hidden rows: from row 1 the panel goes
// to row 3 because row 2 is hidden.
TEST_P(PanelArticuloDisposicionTest, EnterOnTheSalePriceSavesItAndMovesToTheNextVisibleRow)
{
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("100"));
    const int f = filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    const int nueva = filaGrilla(QString(), QStringLiteral("Oculta"), QStringLiteral("1"));
    const int siguiente = filaGrilla(QString(), QStringLiteral("Fideos"), QStringLiteral("1"));
    a.visibles = {true, true, false, true};
    p.PrepararPrecioVenta();
    p.Refrescar(f, false);
    p.txtArtPrecioVenta = QStringLiteral("150");
    EXPECT_TRUE(p.txtArt_Enter(16));
    EXPECT_EQ(TextoADouble(columna(QStringLiteral("10"), QStringLiteral("PRECIO1"))), 150);
    EXPECT_EQ(a.lblEstado, QStringLiteral("Precio de venta del articulo 10: 150 grabado."));
    EXPECT_EQ(p.mFilaPanel, siguiente);
    (void)nueva;

    // The panel is now on row 3, which has no article, so there is nothing to save the price to
    // and the user is told.
    p.txtArtPrecioVenta = QStringLiteral("10");
    dialogos->expectMessage(AnswerOK, QStringLiteral("La fila no tiene articulo"));
    // Enter in the markup box (17) saves the price just as in the price box (16). The true result
    // means the key was handled; box 9 has no such action and returns false.
    EXPECT_TRUE(p.txtArt_Enter(17));
    EXPECT_FALSE(p.txtArt_Enter(9));
}

// Amounts too large to hold must stop the recomputation and each way of saving, with the error
// shown, and leave both the article and the price lists as they were.
TEST_F(PanelArticuloTest, ANumberOutOfRangeIsRefusedWithItsErrorAndNothingIsWritten)
{
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("100"));
    const int f = filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    // Gives the panel a second row to move to; with one row, staying in place after the failed
    // save would prove nothing.
    filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    p.PrepararPrecioVenta();
    p.Refrescar(f, false);
    const auto articuloComoEsta = [this] {
        return leer(
            QStringLiteral("SELECT DESCRIPCION || '|' || COSTO || '|' || PRECIO1 FROM V_MA_ARTICULOS"));
    };
    const QString antes = articuloComoEsta();

    // A cost typed as 1e400: the price is not computed and the status line says why.
    p.txtArtUtilidad = QStringLiteral("30");
    // The largest double is about 1.8e308, so 1e400 cannot be represented.
    p.txtArtCosto = QStringLiteral("1e400");
    p.txtArt_Change(9);
    EXPECT_TRUE(p.txtArtPrecioVenta.isEmpty());
    EXPECT_TRUE(a.lblEstado.startsWith(QLatin1String("Error 6: "))) << a.lblEstado.toStdString();
    p.txtArtCosto = QStringLiteral("100");

    // A sale price beyond any amount, saved with Enter.
    p.txtArtPrecioVenta = QStringLiteral("7790001234567890");
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo grabar el precio de venta.\r\nError 6: "));
    EXPECT_TRUE(p.txtArt_Enter(16));
    EXPECT_EQ(p.mFilaPanel, f); // the panel stays on its row

    // The same price in "Modificar": the article is not saved.
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo modificar el articulo.\r\nError 6: "));
    // Skips the confirmation, so the error is the one dialog to queue for each click.
    p.mSinConfirmar = true;
    p.cmdArtModificar_Click();
    // The oversized price is removed first, so that the error that follows can only come from the
    // cost.
    p.txtArtPrecioVenta.clear();
    p.txtArtCosto = QStringLiteral("1e400");
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo modificar el articulo.\r\nError 6: "));
    p.cmdArtModificar_Click();
    EXPECT_EQ(articuloComoEsta(), antes);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 0);
}

// A box typed with no number in it ("abc", a date, separators out of place) is never written as 0:
// the recomputation says so, and "Modificar" and "Alta Articulo" refuse it before writing.
TEST_F(PanelArticuloTest, ABoxWithNoNumberInItIsRefusedAndNothingIsWritten)
{
    articulo(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("100"));
    const int f = filaGrilla(QStringLiteral("10"), QStringLiteral("Yerba"), QStringLiteral("1"));
    const int nueva = filaGrilla(QString(), QStringLiteral("Fideos"), QStringLiteral("1"));
    p.PrepararPrecioVenta();
    // The count shows an article created by mistake, and the maxima show a cost or price raised
    // above the stored one; a cost overwritten with 0 shows too while there is a single article.
    const auto comoEsta = [this] {
        return leer(QStringLiteral("SELECT COUNT(*) || '|' || MAX(COSTO) || '|' || MAX(PRECIO1) FROM "
                                   "V_MA_ARTICULOS"));
    };
    const QString antes = comoEsta();
    for (const QString& textoCaja :
         {QStringLiteral("1,5,5"), QStringLiteral("1.5.2024"), QStringLiteral("abc")}) {
        SCOPED_TRACE(textoCaja.toStdString());
        // The common start of the error: the status line ends it with a full stop, while the
        // dialogs and the creation message are matched by this beginning.
        const QString dice = QStringLiteral("Error 13: '") + textoCaja + QStringLiteral("' no es un numero");
        // The cost typed: the sale price is not computed from a cost of 0.
        p.Refrescar(f, false);
        // Each round begins by reloading row f, which clears what the previous round typed for the
        // new article.
        p.txtArtUtilidad = QStringLiteral("30");
        p.txtArtCosto = textoCaja;
        p.txtArt_Change(9);
        EXPECT_TRUE(p.txtArtPrecioVenta.isEmpty());
        EXPECT_EQ(a.lblEstado, dice + QLatin1Char('.'));

        // "Modificar" with that cost, and with a good cost but that sale price.
        p.mSinConfirmar = true;
        dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo modificar el articulo.\r\n") + dice);
        p.cmdArtModificar_Click();
        // With the cost valid again, the refusal must come from the sale price box.
        p.txtArtCosto = QStringLiteral("100");
        p.txtArtPrecioVenta = textoCaja;
        dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo modificar el articulo.\r\n") + dice);
        p.cmdArtModificar_Click();
        p.mSinConfirmar = false;

        // A new article with that cost.
        p.CargarPanelArticulo(nueva, false);
        p.txtArtCosto = textoCaja;
        QString mensaje;
        // AltaArticuloFila hands its error back in mensaje instead of opening a dialog, so none is
        // queued here.
        EXPECT_FALSE(p.AltaArticuloFila(nueva, false, mensaje));
        EXPECT_TRUE(mensaje.startsWith(dice)) << mensaje.toStdString();
        // Checked in each round, so a write is traced to the text that let it through.
        EXPECT_EQ(comoEsta(), antes);
    }
}

} // namespace
} // namespace corvina::test
