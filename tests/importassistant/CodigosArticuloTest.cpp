// Articles stored in the family's two code layouts: this program's (a code of digits right-aligned
// in 25, any other code trimmed) and the other programs' (every code right-aligned, letters
// included). The assistant must find each and write back to the very row it found.

#include "common/ConfiguracionFixture.h"

#include "importassistant/AsistenteImportarPrecios.h"
#include "importassistant/ComparadorArticulos.h"
#include "importassistant/PanelArticulo.h"

#include "common/CfgMasUsadas.h"

namespace corvina::test {
namespace {

using namespace importassistant;

struct Caso {
    QString codigo;     // as the grid and the panel show it
    QString guardado;   // as the article row holds it
    QString codigoProv; // the supplier's code, for the candidate search
};

const Caso kCasos[] = {
    {QStringLiteral("10"), QStringLiteral("10").rightJustified(25), QStringLiteral("P-10")},
    {QStringLiteral("12A"), QStringLiteral("12A"), QStringLiteral("P-12A")},
    {QStringLiteral("7B"), QStringLiteral("7B").rightJustified(25), QStringLiteral("P-7B")},
};

class CodigosArticuloTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', "
                                 "'Distribuidora Sur', 'PR')"));
        a.mCuentaProveedor = QStringLiteral("211001");
        a.mColumnaPrecio = QStringLiteral("COSTO");
        gUnidadBL = QStringLiteral("BL");
        for (const Caso& c : kCasos)
            base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, "
                                     "PRECIO1, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, FHULTIMOCOSTO) VALUES "
                                     "(%1, %2, 10, '   1', 0, '300', %3, '2024-03-05 00:00:00')")
                          .arg(texto(c.guardado), texto(QStringLiteral("Articulo ") + c.codigo),
                               texto(c.codigoProv)));
    }
    void TearDown() override
    {
        gUnidadBL.clear();
        BaseFamiliaTest::TearDown();
    }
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
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    }
    // Every article row, in description order: id (with its blanks), description, barcode, price 1.
    QStringList articulos()
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT IDARTICULO, DESCRIPCION, CODIGOBARRA, PRECIO1 FROM "
                                           "V_MA_ARTICULOS ORDER BY DESCRIPCION"),
                            base.connection()));
        QStringList r;
        for (; !rs.eof(); rs.moveNext())
            r << QLatin1Char('[') + sinBlancosFinales(TextoCampo(rs.value(0))) + QStringLiteral("]|") +
                     TextoCampo(rs.value(1)) + QLatin1Char('|') + TextoCampo(rs.value(2)) + QLatin1Char('|') +
                     QString::number(TextoADouble(TextoCampo(rs.value(3))));
        return r;
    }
    int indice(const Caso& c) const { return static_cast<int>(&c - kCasos); }

    AsistenteImportarPrecios a;
    PanelArticulo p{a};
};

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

        p.Refrescar(candidato, true);
        EXPECT_EQ(p.txtArtCodigo, c.codigo);
        EXPECT_EQ(p.txtArtDescripcion, QStringLiteral("Articulo ") + c.codigo);
        EXPECT_TRUE(p.cmdArtModificar);
        EXPECT_EQ(p.lblArtUltCosto, QStringLiteral("Ult. costo: 05/03/2024"));
    }
}

} // namespace
} // namespace corvina::test
