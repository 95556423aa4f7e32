/*
 * Checks the way from a document's JSON to a stored article. AnalizarFacturaJson decides whether
 * the document is an invoice and finds its general discount, and FilasDocumento uses that result
 * to price the rows. CrearArticuloDesdeFactura then writes an article and its sale prices, steered
 * by configuration rows. The JSON tests need no database; the creation tests fill the
 * configuration first and read the stored values back.
 */
#include "common/ConfiguracionFixture.h"

#include "importassistant/DocumentoJson.h"
#include "importassistant/ModAsistenteFactura.h"

#include "platform/koranet/ValueFormats.h"
#include "json/JSON.h"

namespace corvina::test {
namespace {

using namespace importassistant;

json::ValorJson jsonDe(const char* texto)
{
    return json::JSON::ParseJson(QString::fromUtf8(texto));
}

// An invoice is recognised by its CAI, by its header together with a total, or by its raw document
// type, and a raw type naming a price list overrules the header.
TEST(FacturaJson, DocumentsAreClassifiedAsInvoicesOrNot)
{
    struct Caso {
        const char* json;
        bool factura;
        const char* descripcion;
    };
    // A CAI of digits is enough alone, "ABC-123" is not. A lower-case letter comes out as "A", the
    // date is added when present, and a missing SUCURSAL leaves "A -1". A "Total final" of 0 does
    // not rule the document out when Total is 1500.
    const Caso casos[] = {
        {R"({"CAB":{"NROCAI":"12345678901234"}})", true, "Factura"},
        {R"({"CAB":{"NROCAI":"ABC-123"}})", false, ""},
        {R"({"CAB":{"LETRA":"a","SUCURSAL":"0003","NUMERO":"00001234","Fecha":"05/03/2025"},
            "TOTALES":{"Total final":"1.500,00"}})",
         true, "Factura A 0003-00001234 del 05/03/2025"},
        {R"({"CAB":{"LETRA":"A","NUMERO":"1"},"TOTALES":{"Total final":0,"Total":1500}})", true,
         "Factura A -1"},
        {R"({"meta":{"comprobante_raw":"Nota de Credito B"}})", true, "Factura"},
        {R"({"CAB":{"LETRA":"A","NUMERO":"1"},"TOTALES":{"Total":1500},
            "meta":{"comprobante_raw":"Lista de precios mayorista"}})",
         false, ""},
        {R"({"ROWS":[]})", false, ""},
    };
    for (const Caso& c : casos) {
        // Names the failing document, since all cases share the same two checks.
        SCOPED_TRACE(c.json);
        const DatosFactura f = AnalizarFacturaJson(jsonDe(c.json));
        EXPECT_EQ(f.EsFactura, c.factura);
        EXPECT_EQ(f.DescripcionFactura, QString::fromUtf8(c.descripcion));
    }
    // The sign of the discount is dropped: -120 on a net of 1000 gives 12.
    EXPECT_DOUBLE_EQ(
        AnalizarFacturaJson(jsonDe(R"({"TOTALES":{"Descuento general":"-120","Neto gravado":"1000"}})"))
            .PorcDescuento,
        12);
}

// The list price comes first, then the net price or the total divided by the quantity.
TEST(FacturaJson, RowPricesComeFromListNetOrTotal)
{
    // The first row has list price 0, so 1500 / 3 gives 500. The third has no code but is kept for
    // its description, and "$ 80,5" is read as 80.5. The fourth and fifth are dropped, so index 3
    // below is the A6 row.
    const json::ValorJson raiz = jsonDe(R"({"ROWS":[
        {"Codigo_Articulo":"A1","Descripcion":"Tres","Importe_Lista":"0","Total":"1.500,00","Cantidad":"3"},
        {"Codigo_Articulo":"A2","Importe_Lista":100,"Total":100,"Cantidad":1},
        {"Descripcion":"Neto","Importe_Lista":null,"Importe_Neto":"$ 80,5","Bl/Pq":"12"},
        {"Codigo_Barra":"779","Importe_Lista":"10"},
        {"Codigo_Articulo":"A5","Importe_Lista":"0"},
        {"Codigo_Articulo":"A6","Importe_Lista":"100","% Dto1":"10","% Dto2":"5","IVA":"Exento"}
    ]})");
    std::vector<FilaDocumento> filas;
    QString error;
    ASSERT_TRUE(FilasDocumento(raiz, DatosFactura{}, filas, error));
    ASSERT_EQ(filas.size(), 4u); // a barcode alone, or no price, is no usable line
    EXPECT_EQ(filas[0].precio.toString(), QStringLiteral("500"));
    EXPECT_EQ(filas[1].precio.toString(), QStringLiteral("100"));
    EXPECT_EQ(filas[2].precio.toString(), QStringLiteral("80.5"));
    EXPECT_DOUBLE_EQ(filas[2].udsXBl, 12);
    // Not an invoice: the line discounts do not apply and nothing is exempt.
    EXPECT_EQ(filas[3].precio.toString(), QStringLiteral("100"));
    EXPECT_FALSE(filas[3].exento);

    DatosFactura factura;
    factura.EsFactura = true;
    factura.PorcDescuento = 2;
    // Emptied before reuse so that the indexes refer to this call's rows alone.
    filas.clear();
    ASSERT_TRUE(FilasDocumento(raiz, factura, filas, error));
    // The discounts apply one after the other, not as a sum: 100 becomes 90, then 85.5, then
    // 83.79.
    EXPECT_EQ(filas[3].precio, Cy(100 * 0.9 * 0.95 * 0.98));
    EXPECT_TRUE(filas[3].exento);

    filas.clear();
    // A document without ROWS is an error, not an empty list.
    EXPECT_FALSE(FilasDocumento(jsonDe(R"({"CAB":{}})"), factura, filas, error));
}

class CreacionArticuloTest : public BaseFamiliaTest {
protected:
    // Reads one column of an article. The stored id is trimmed on the left, so the code can be
    // given without padding.
    QString articulo(const QString& columna, const QString& codigo)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE LTRIM(IDARTICULO) = '%2'")
                        .arg(columna, codigo));
    }
};

// The configuration key starts with the supplier account, so the insurance belongs to that
// supplier. With a price of 100 and a value of 2, the cost becomes 102, PRECIO1 stays 100 and
// PRECIO3 holds the 2.
TEST_F(CreacionArticuloTest, TheInsuranceGoesIntoTheCostAndThirdPrice)
{
    fila(QStringLiteral("RETAIL"), QStringLiteral("SI"));
    fila(QStringLiteral("211001_Seguro"), QStringLiteral("2"));
    QString mensaje;
    const QString codigo = CrearArticuloDesdeFactura(
        QStringLiteral("  Yerba O'Higgins 1kg "), Money::fromInt(100), QStringLiteral("211001"),
        QStringLiteral("YE-1"), QStringLiteral("7790001"), true, mensaje);
    ASSERT_EQ(codigo, QStringLiteral("1")) << mensaje.toStdString();
    EXPECT_EQ(TextoAMoneda(articulo(QStringLiteral("COSTO"), codigo)), Money::fromInt(102));
    EXPECT_EQ(TextoAMoneda(articulo(QStringLiteral("PRECIO1"), codigo)), Money::fromInt(100));
    EXPECT_EQ(TextoAMoneda(articulo(QStringLiteral("PRECIO3"), codigo)), Money::fromInt(2));
    EXPECT_EQ(articulo(QStringLiteral("DESCRIPCION"), codigo), QStringLiteral("Yerba O'Higgins 1kg"));
    EXPECT_TRUE(TextoABooleano(articulo(QStringLiteral("EXENTO"), codigo)));
    EXPECT_EQ(articulo(QStringLiteral("CODIGOARTPROVEEDOR"), codigo).trimmed(), QStringLiteral("YE-1"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 0); // no sale lists asked for
}

// A cost of 10 with Utilidad 30 and Redondeo 5 ends as 15 in PRECIO4 of both lists of type V; the
// purchase list of type C gets no price.
TEST_F(CreacionArticuloTest, EverySaleListGetsTheRoundedMarginPrice)
{
    fila(QStringLiteral("RETAIL"), QStringLiteral("SI"));
    fila(QStringLiteral("300_TodasLasListas"), QStringLiteral("SI"));
    fila(QStringLiteral("300_Utilidad"), QStringLiteral("30"));
    fila(QStringLiteral("300_Redondeo"), QStringLiteral("5"));
    base.exec(QStringLiteral(
        "INSERT INTO V_MA_PRECIOSCAB (IDLISTA, TIPOLISTA, NOMBRE) VALUES ('   1','V','Mostrador'),"
        "('   2','V','Mayorista'),('   3','C','Compras')"));
    QString mensaje;
    const QString codigo =
        CrearArticuloDesdeFactura(QStringLiteral("Fideos"), Money::fromInt(10), QStringLiteral("300"),
                                  QString(), QString(), false, mensaje);
    ASSERT_FALSE(codigo.isEmpty()) << mensaje.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("TIPOLISTA = 'V' AND PRECIO4 = 15")),
              2);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("TIPOLISTA = 'C'")), 0);

    // A blank description gives an empty code and puts the reason in mensaje, so callers test the
    // code first.
    EXPECT_EQ(CrearArticuloDesdeFactura(QStringLiteral("  "), Money::fromInt(10), QStringLiteral("300"),
                                        QString(), QString(), false, mensaje),
              QString());
    EXPECT_EQ(mensaje, QStringLiteral("Sin descripcion"));
}

} // namespace
} // namespace corvina::test
