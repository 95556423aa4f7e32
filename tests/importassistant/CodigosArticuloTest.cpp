// Articles stored in the family's two code layouts: this program's (a code of digits right-aligned
// in 25, any other code trimmed) and the other programs' (every code right-aligned, letters
// included). The assistant must find each and write back to the very row it found.

#include "AsistenteProveedorFixture.h"

#include "importassistant/ComparadorArticulos.h"
#include "importassistant/PanelArticulo.h"
#include "importassistant/UnidadesBulto.h"

#include "common/CfgMasUsadas.h"

namespace corvina::test {
namespace {

using namespace importassistant;

// One article in the three forms a test needs. Keeping the shown and the stored code apart lets a
// test give one and check the other.
struct Caso {
    QString codigo;     // as the grid and the panel show it
    QString guardado;   // as the article row holds it
    QString codigoProv; // the supplier's code, for the candidate search
};

// The three storage forms: digits right-aligned (23 blanks and 10), letters trimmed, and letters
// right-aligned (23 blanks and 7B). The order matters: indice() depends on these being sorted as
// their descriptions are, "Articulo 10", "Articulo 12A", "Articulo 7B".
const Caso kCasos[] = {
    {QStringLiteral("10"), QStringLiteral("10").rightJustified(25), QStringLiteral("P-10")},
    {QStringLiteral("12A"), QStringLiteral("12A"), QStringLiteral("P-12A")},
    {QStringLiteral("7B"), QStringLiteral("7B").rightJustified(25), QStringLiteral("P-7B")},
};

class CodigosArticuloTest : public AsistenteProveedorTest {
protected:
    // The articles belong to account 300 while the assistant works for 211001, so only a search
    // across accounts can reach them by supplier's code. The fixed cost date is the one the panel
    // later shows as 05/03/2024.
    void SetUp() override
    {
        AsistenteProveedorTest::SetUp();
        a.mColumnaPrecio = QStringLiteral("COSTO");
        for (const Caso& c : kCasos)
            base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, "
                                     "PRECIO1, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, FHULTIMOCOSTO) VALUES "
                                     "(%1, %2, 10, '   1', 0, '300', %3, '2024-03-05 00:00:00')")
                          .arg(texto(c.guardado), texto(QStringLiteral("Articulo ") + c.codigo),
                               texto(c.codigoProv)));
    }
    // Adds a row as if it came from a price list, marked to apply and with a price of 12, and
    // returns its index. The id is the code as shown, without its stored blanks, so later steps
    // must find the stored form themselves. An empty id stands for a row not matched yet.
    int filaGrilla(const QString& id, const QString& codigoProv = QString())
    {
        GrillaPrecios& g = a.grdPrecios;
        const int f = g.NuevaFila();
        g.setTextMatrix(f, GrillaPrecios::Aplicar, QStringLiteral("SI"));
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, id);
        g.setTextMatrix(f, GrillaPrecios::CodigoProveedor, codigoProv);
        g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, QStringLiteral("Recibido"));
        g.setTextMatrix(f, GrillaPrecios::PrecioRecibido, QStringLiteral("12"));
        g.setTextMatrix(f, GrillaPrecios::PrecioNuevo, QStringLiteral("12"));
        return f;
    }
    // char(25) keeps its trailing blanks, which no comparison sees: only the leading ones tell the layout.
    static QString sinBlancosFinales(QString t)
    {
        // Leading blanks are kept: 23 blanks and 10 stay as they are, while 12A followed by 22
        // blanks becomes 12A.
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    }
    // Every article row, in description order: id (with its blanks), description, barcode, price 1.
    QStringList articulos()
    {
        // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion cannot be used in a function
        // that returns a value.
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT IDARTICULO, DESCRIPCION, CODIGOBARRA, PRECIO1 FROM "
                                           "V_MA_ARTICULOS ORDER BY DESCRIPCION"),
                            base.connection()));
        QStringList r;
        // The brackets make leading blanks visible in a failure. The price goes through a double,
        // so 25 and 25.00 give the same text. A saved row reads, for instance, [12A]|Articulo 12A
        // nuevo|77912A|25.
        for (; !rs.eof(); rs.moveNext())
            r << QLatin1Char('[') + sinBlancosFinales(TextoCampo(rs.value(0))) + QStringLiteral("]|") +
                     TextoCampo(rs.value(1)) + QLatin1Char('|') + TextoCampo(rs.value(2)) + QLatin1Char('|') +
                     QString::number(TextoADouble(TextoCampo(rs.value(3))));
        return r;
    }
    // Works on the address, so `c` must be a reference to an element of kCasos and never a copy.
    // The result is also the article's place in articulos(), as both follow the same order.
    int indice(const Caso& c) const { return static_cast<int>(&c - kCasos); }

    // Holds a reference to the assistant of the base class, which is built before the panel and
    // destroyed after it.
    PanelArticulo p{a};
};

// Each case goes through three ways in: the supplier's code, the manual choice and the panel.
// Whatever the stored layout, the grid and the panel must show the code without its blanks.
TEST_F(CodigosArticuloTest, EveryLookUpFindsTheArticleInEitherLayout)
{
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.guardado.toStdString());
        GrillaPrecios& g = a.grdPrecios;
        // The candidate search finds the supplier's code under another account.
        const int candidato = filaGrilla(QString(), c.codigoProv);
        ASSERT_TRUE(BuscarCandidato(g, candidato, a.contexto()));
        EXPECT_EQ(g.TextMatrix(candidato, GrillaPrecios::IdArticulo), c.codigo);
        EXPECT_EQ(g.TextMatrix(candidato, GrillaPrecios::DescripcionKora),
                  QStringLiteral("Articulo ") + c.codigo);

        // The manual choice gives the code as the lookup dialog returns it: as stored.
        const int elegida = filaGrilla(QString());
        a.ElegirArticulo(elegida, c.guardado);
        EXPECT_EQ(g.TextMatrix(elegida, GrillaPrecios::Estado), QStringLiteral("Elegido manualmente"));
        EXPECT_EQ(g.TextMatrix(elegida, GrillaPrecios::IdArticulo), c.codigo);

        // Refreshes from the candidate's row, so the panel starts from the shown code that the
        // search left in the grid.
        p.Refrescar(candidato, true);
        EXPECT_EQ(p.txtArtCodigo, c.codigo);
        EXPECT_EQ(p.txtArtDescripcion, QStringLiteral("Articulo ") + c.codigo);
        EXPECT_TRUE(p.cmdArtModificar);
        EXPECT_EQ(p.lblArtUltCosto, QStringLiteral("Ult. costo: 05/03/2024"));
    }
}

TEST_F(CodigosArticuloTest, SavesWriteTheRowFoundAndKeepItsLayout)
{
    // The sale price list is number 5 in the configuration and '   5' in the list table,
    // right-aligned in four. Both rows must exist before PrepararPrecioVenta().
    BaseFamiliaTest::fila(QStringLiteral("Velto_ListaPR"), QStringLiteral("5"));
    base.exec(QStringLiteral(
        "INSERT INTO V_MA_PRECIOSCAB (IDLISTA, NOMBRE, TIPOLISTA) VALUES ('   5', 'Mostrador', 'V')"));
    p.PrepararPrecioVenta();
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.guardado.toStdString());
        // Taken before saving and then changed only in this case's line, so the later comparison
        // also proves that the other two articles were left alone.
        QStringList esperado = articulos();
        const int f = filaGrilla(c.codigo);
        a.grdPrecios.setTextMatrix(f, GrillaPrecios::CodigoBarra, QStringLiteral("779") + c.codigo);
        p.Refrescar(f, true);
        ASSERT_EQ(p.txtArtCodigo, c.codigo);

        p.txtArtDescripcion = QStringLiteral("Articulo ") + c.codigo + QStringLiteral(" nuevo");
        p.txtArtUdsBulto = QStringLiteral("6");
        p.txtArtPrecioVenta = QStringLiteral("25");
        // Skips the question for this save only. It is switched back at once because the barcode
        // button below must ask, and an answer is queued for it.
        p.mSinConfirmar = true;
        p.cmdArtModificar_Click();
        p.mSinConfirmar = false;
        EXPECT_EQ(a.lblEstado, QStringLiteral("Articulo ") + c.codigo + QStringLiteral(" modificado."));
        dialogos->expectMessage(AnswerYes, QStringLiteral("como codigo de barras del articulo ") + c.codigo);
        p.cmdArtCodBarra_Click();

        // The expected line uses the stored code, blanks included: a save that trimmed 7B or
        // aligned 12A would differ here. The " nuevo" suffix does not change the order of the
        // descriptions, so indice() still points to the right line.
        esperado[indice(c)] = QLatin1Char('[') + c.guardado + QStringLiteral("]|Articulo ") + c.codigo +
                              QStringLiteral(" nuevo|779") + c.codigo + QStringLiteral("|25");
        EXPECT_EQ(articulos(), esperado);
        // The article's other rows carry the code as the article row holds it.
        EXPECT_EQ(
            base.count(QStringLiteral("S_TA_EQUIV"), QStringLiteral("IDARTICULO = ") + texto(c.guardado)), 1);
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                             QStringLiteral("TIPOLISTA = 'V' AND IDARTICULO = ") + texto(c.guardado)),
                  1);
        // A second sale price replaces the list row.
        p.txtArtPrecioVenta = QStringLiteral("26");
        QString mensaje;
        ASSERT_TRUE(p.GrabarPrecioVenta(c.codigo, mensaje)) << mensaje.toStdString();
        // LTRIM counts rows in either layout, so a second price written under the other form of
        // the code would make 2.
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                             QStringLiteral("TIPOLISTA = 'V' AND LTRIM(IDARTICULO) = ") + texto(c.codigo)),
                  1);
        // The price also reaches the article row itself, which is read by its exact stored code.
        EXPECT_EQ(TextoADouble(leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = ") +
                                    texto(c.guardado))),
                  26);
    }
    // No save added an article in place of updating the one it found.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
}

// Covers three ways for a save to write nothing: a code that never existed, an article deleted
// while the panel shows it, and an update the database ignores. In each the caller must get an
// error naming the article, and the tables must stay as they were.
TEST_F(CodigosArticuloTest, AnArticleThatIsNotThereIsSaidAndNothingIsWritten)
{
    const QStringList antes = articulos();
    // A code that no article holds, in either layout.
    p.txtArtDescripcion = QStringLiteral("Nada");
    p.txtArtUdsBulto = QStringLiteral("6");
    p.txtArtPrecioVenta = QStringLiteral("25");
    QString error;
    EXPECT_FALSE(p.GrabarArticulo(QStringLiteral("99X"), true, error));
    EXPECT_TRUE(error.contains(QLatin1String("No se encontro el articulo 99X"))) << error.toStdString();
    EXPECT_FALSE(p.GrabarPrecioVenta(QStringLiteral("99X"), error));
    EXPECT_TRUE(error.contains(QLatin1String("No se encontro el articulo 99X"))) << error.toStdString();
    EXPECT_EQ(articulos(), antes);
    EXPECT_EQ(base.count(QStringLiteral("S_TA_EQUIV")), 0);

    // The panel's article went away after it was shown.
    const int f = filaGrilla(QStringLiteral("7B"));
    a.grdPrecios.setTextMatrix(f, GrillaPrecios::CodigoBarra, QStringLiteral("555"));
    p.Refrescar(f, true);
    ASSERT_EQ(p.txtArtCodigo, QStringLiteral("7B"));
    // LTRIM is needed because 7B is stored right-aligned, so a plain comparison with '7B' would
    // delete nothing.
    base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE LTRIM(IDARTICULO) = '7B'"));
    // A new snapshot after the deletion, since `antes` still contains 7B.
    const QStringList sinArticulo = articulos();
    // Messages are answered in the order they are queued: first the confirmation, then the
    // failure. The association further down asks nothing, so it has one message only.
    dialogos->expectMessage(AnswerYes, QStringLiteral("Grabar los cambios del articulo 7B?"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo modificar el articulo.\r\nNo se encontro"));
    p.cmdArtModificar_Click();
    dialogos->expectMessage(AnswerYes, QStringLiteral("como codigo de barras del articulo 7B?"));
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("No se pudo actualizar el codigo de barras.\r\nNo se encontro"));
    p.cmdArtCodBarra_Click();
    p.txtArtCodigoProv = QStringLiteral("P-7B");
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo asociar el codigo.\r\nNo se encontro"));
    p.cmdArtAsociar_Click();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 0);
    EXPECT_NE(a.lblEstado, QStringLiteral("Articulo 7B modificado."));
    EXPECT_EQ(articulos(), sinArticulo);

    // An article that is there, but whose update the database skips: no row written is no success.
    base.execNative(QStringLiteral("CREATE TRIGGER salta BEFORE UPDATE ON V_MA_ARTICULOS "
                                   "BEGIN SELECT RAISE(IGNORE); END"));
    // In SQLite RAISE(IGNORE) skips the row without raising an error, so the statement itself
    // appears to work and only the number of rows changed reveals it. That is why the expected
    // text is "No se modifico" and not "No se encontro": 12A is there.
    p.txtArtUdsBulto = QStringLiteral("6");
    p.txtArtPrecioVenta = QStringLiteral("25");
    EXPECT_FALSE(p.GrabarArticulo(QStringLiteral("12A"), true, error));
    EXPECT_TRUE(error.contains(QLatin1String("No se modifico el articulo 12A"))) << error.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("S_TA_EQUIV")), 0); // the equivalence went back with it
    EXPECT_FALSE(p.GrabarPrecioVenta(QStringLiteral("12A"), error));
    EXPECT_TRUE(error.contains(QLatin1String("No se modifico el articulo 12A"))) << error.toStdString();
    EXPECT_EQ(articulos(), sinArticulo);
}

// The shown code cannot tell these two articles apart, so each grid row must carry the stored code
// as its key, and both the panel and the save must go by that key.
TEST_F(CodigosArticuloTest, OneCodeInBothLayoutsIsTwoArticlesAndEachRowKeepsItsOwn)
{
    // "12B" trimmed and "12B" right-aligned in 25: two articles of two suppliers' codes.
    const QString alineado = QStringLiteral("12B").rightJustified(25);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1, IDUNIDAD, "
                       "CUENTAPROVEEDOR, CODIGOARTPROVEEDOR) VALUES ('12B', 'Recortado', 10, 0, '   1', "
                       "'211001', 'T-1'), (%1, 'Alineado', 20, 0, '   1', '211001', 'A-1')")
            .arg(texto(alineado)));
    // Compares with the exact stored id. The leading blanks make the two codes differ, so each
    // call reads its own article.
    const auto costo = [this](const QString& id) {
        return TextoADouble(
            leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = ") + texto(id)));
    };
    a.mCuentaProveedor = QStringLiteral("211001");
    GrillaPrecios& g = a.grdPrecios;
    // Starts from an empty grid so that the two comparisons land in rows 1 and 2, in the order
    // they are made: A-1, the aligned article, and then T-1, the trimmed one.
    g.InicializarGrilla();
    a.comparador->CompararArticulo(g, a.contexto(), QStringLiteral("A-1"), QString(), QStringLiteral("a"),
                                   Money::fromInt(25), 0);
    a.comparador->CompararArticulo(g, a.contexto(), QStringLiteral("T-1"), QString(), QStringLiteral("t"),
                                   Money::fromInt(15), 0);
    ASSERT_EQ(g.FilasDatos(), 2);
    EXPECT_EQ(g.TextMatrix(1, GrillaPrecios::IdArticulo), QStringLiteral("12B")); // shown trimmed
    EXPECT_EQ(g.TextMatrix(1, GrillaPrecios::DescripcionKora), QStringLiteral("Alineado"));
    // The cell shows 12B in both rows; only ClaveArticulo() keeps the 23 leading blanks of the
    // first.
    EXPECT_EQ(g.ClaveArticulo(1), alineado);
    EXPECT_EQ(g.ClaveArticulo(2), QStringLiteral("12B"));

    // "Modificar" on each row writes that row's article, whichever layout it is stored in.
    const struct {
        int fila;
        const char* descripcion;
        const char* nuevoCosto;
    } pasos[] = {{1, "Alineado", "33"}, {2, "Recortado", "44"}};
    for (const auto& paso : pasos) {
        p.Refrescar(paso.fila, true);
        ASSERT_EQ(p.txtArtDescripcion, QLatin1String(paso.descripcion));
        // The costs differ, 20 and 10, so this shows that the panel loaded the row's own article
        // and not its twin.
        EXPECT_EQ(p.txtArtCosto, paso.fila == 1 ? QStringLiteral("20") : QStringLiteral("10"));
        p.txtArtCosto = QLatin1String(paso.nuevoCosto);
        p.mSinConfirmar = true;
        p.cmdArtModificar_Click();
        p.mSinConfirmar = false;
        // Saving refreshes the row, which must keep its key: falling back to the shown code would
        // turn row 1 into the trimmed article.
        EXPECT_EQ(g.ClaveArticulo(paso.fila), paso.fila == 1 ? alineado : QStringLiteral("12B"));
        EXPECT_EQ(g.TextMatrix(paso.fila, GrillaPrecios::DescripcionKora), QLatin1String(paso.descripcion));
    }
    // Checked after both saves, so a second save that hit the first article would show as 44 here.
    EXPECT_EQ(costo(alineado), 33);
    EXPECT_EQ(costo(QStringLiteral("12B")), 44);

    // The lookup's choice is the code as the chosen row holds it.
    a.ElegirArticulo(2, alineado);
    // Each row is now given the other's article. The description and the key must follow the
    // stored code passed in, though the shown code stays 12B.
    EXPECT_EQ(g.TextMatrix(2, GrillaPrecios::DescripcionKora), QStringLiteral("Alineado"));
    EXPECT_EQ(g.ClaveArticulo(2), alineado);
    a.ElegirArticulo(1, QStringLiteral("12B"));
    EXPECT_EQ(g.TextMatrix(1, GrillaPrecios::DescripcionKora), QStringLiteral("Recortado"));
}

// If the lookup ignored leading blanks, both codes would reach the same equivalence and the loose
// article would be priced as if it came by the box.
TEST_F(CodigosArticuloTest, TheUnitFactorIsThatOfTheRowsOwnArticle)
{
    // A code of digits stored trimmed by one program and right-aligned by another: two articles,
    // only the trimmed one bought by the box of 12.
    const QString alineado = QStringLiteral("55").rightJustified(25);
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, UD_CPRA) VALUES "
                             "('55', 'Caja', 'UN', 'CJ'), (%1, 'Suelto', 'UN', 'UN')")
                  .arg(texto(alineado)));
    base.exec(
        QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE) VALUES "
                       "('55', 'CJ', 'UN', 12)"));
    // A box holds 12 units, so the factor is 1/12, about 0.0833. The tolerance allows for rounding
    // in the division.
    EXPECT_NEAR(FactorUnidadCompra(QStringLiteral("55")), 1.0 / 12, 1e-12);
    // This article is bought in its own unit, UN, so the factor is exactly 1. Finding the other
    // article's equivalence would give 1/12.
    EXPECT_DOUBLE_EQ(FactorUnidadCompra(alineado), 1);
}

} // namespace
} // namespace corvina::test
