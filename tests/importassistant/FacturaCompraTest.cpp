/*
 * Runs the import assistant against a test database and checks what a synchronization writes, says
 * and hands on, for purchase invoices and for plain price lists. The fixture prepares a resolved
 * supplier, the tests fill the price grid by hand or from a JSON file, and SincronizarAhora or
 * CargarFilasJson does the work. Expected dialogs are queued before the call that raises them,
 * because the answer steers the flow. What leaves the assistant is caught by a small main window
 * that keeps the last hand-off.
 */
#include "common/ConfiguracionFixture.h"

#include "ComparadorGrabador.h"

#include "importassistant/AsistenteImportarPrecios.h"
#include "importassistant/BorradorAsistente.h"

#include "platform/sources/SourceDatabase.h"

#include <QFile>

namespace corvina::test {
namespace {

using namespace importassistant;

// Stands in for the main window and keeps what the assistant hands over. An empty entregas means
// that no hand-off took place.
class Principal : public VentanaPrincipalAsistente {
public:
    // In order: the list name, the connection string of the draft and the query that reads it. The
    // first test opens the draft with the last two.
    QStringList entregas;
    void AsignarDatosListaSilencioso(const QString&) override {}
    void PrepararSincronizacionAsistente(const QString& n, const QString& c, const QString& s) override
    {
        // Assigns instead of appending, so the size is 0 or 3 and the fixed indexes hold after
        // repeated synchronizations.
        entregas = {n, c, s};
    }
};

// Starts each test as an invoice with a known supplier. Tests about price lists or loading must
// first undo the invoice state set here.
class FacturaCompraTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // The account must exist before ResolverProveedor runs. Its description, not the text in
        // txtLista, is what the tests later expect as the list name.
        base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', "
                                 "'Distribuidora Sur', 'PR')"));
        a.principal = &principal;
        a.txtLista = QStringLiteral("Nueva importacion");
        a.txtProveedor = QStringLiteral("211001");
        a.ResolverProveedor(false);
        // The invoice state lives in two places, the assistant's own flag and the analysed
        // document. No file is loaded here, so both are set by hand.
        a.mEsFactura = true;
        a.mFactura.EsFactura = true;
        a.mFactura.DescripcionFactura = QStringLiteral("Factura A 0003-00001234");
    }
    // Adds one grid row from display texts, so prices use a decimal comma. An empty id makes the
    // row a new article and a filled one an existing article. Within this fixture the name hides
    // any inherited fila.
    void fila(const QString& aplicar, const QString& id, const QString& codigo, const QString& desc,
              const QString& precio)
    {
        auto& g = a.grdPrecios;
        const int f = g.NuevaFila();
        g.setTextMatrix(f, GrillaPrecios::Aplicar, aplicar);
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, id);
        g.setTextMatrix(f, GrillaPrecios::CodigoProveedor, codigo);
        g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, desc);
        g.setTextMatrix(f, GrillaPrecios::PrecioNuevo, precio);
    }
    // Declared before the assistant, which holds a pointer to it: members are destroyed in reverse
    // order, so the window outlives its user.
    Principal principal;
    AsistenteImportarPrecios a;
};

// Mixes three marked rows without id, one marked row with id and one unmarked row. Creation and
// hand-off are separate steps, and one failed creation must stop neither the other creations nor
// the hand-off.
TEST_F(FacturaCompraTest, NewRowsAreCreatedAndOnlyTheExistingOnesAreHandedOn)
{
    fila(QStringLiteral("SI"), QString(), QStringLiteral("N-1"), QStringLiteral("Nuevo uno"),
         QStringLiteral("10,00"));
    // The blank description makes this creation fail.
    fila(QStringLiteral("SI"), QString(), QStringLiteral("N-2"), QStringLiteral(" "),
         QStringLiteral("11,00"));
    fila(QStringLiteral("SI"), QString(), QStringLiteral("N-3"), QStringLiteral("Nuevo tres"),
         QStringLiteral("12,00"));
    fila(QStringLiteral("SI"), QStringLiteral("700"), QStringLiteral("0012"), QStringLiteral("Existente"),
         QStringLiteral("90,00"));
    // Has an id but no mark, so it must not reach the draft; the single draft row checked below
    // proves it.
    fila(QStringLiteral("NO"), QStringLiteral("701"), QStringLiteral("X"), QStringLiteral("Sin marcar"),
         QStringLiteral("1,00"));
    // The confirmation counts 3 because the blank description is found only when the article is
    // created; the result then reports 2 created and 1 failed.
    dialogos->expectMessage(AnswerYes, QStringLiteral("- Dar de alta 3 articulos nuevos"));
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("2 articulos dados de alta.\r\n\r\nNo se pudieron dar de alta:\r\n"
                                           "-  : Sin descripcion"));
    ASSERT_TRUE(a.SincronizarAhora());
    // The second prompt is the result. A partial failure shows the exclamation icon, while the
    // next test gets the information icon when all goes well.
    EXPECT_EQ(dialogos->prompts()[1].style & MsgStyle::IconMask, MsgStyle::Exclamation);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 2);
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, GrillaPrecios::Estado), QStringLiteral("Alta realizada"));
    // The created row now has an id. Were it still marked, it would look just like the existing
    // row and could be handed on as an update.
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, GrillaPrecios::Aplicar), QStringLiteral("NO"));
    EXPECT_FALSE(a.grdPrecios.TextMatrix(1, GrillaPrecios::IdArticulo).isEmpty());
    EXPECT_EQ(a.grdPrecios.TextMatrix(2, GrillaPrecios::Estado), QStringLiteral("Error en alta"));

    // The list is new: its configuration points at the draft, which holds the existing row only.
    ASSERT_EQ(principal.entregas.size(), 3);
    EXPECT_EQ(principal.entregas[0], QStringLiteral("Distribuidora Sur"));
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("Proveedor = 'Distribuidora Sur'")),
              1);
    // Reads the draft with nothing but the strings handed over, as a receiver would.
    sources::SourceDatabase borrador;
    ASSERT_TRUE(borrador.openConnectionString(principal.entregas[1])) << borrador.lastError().toStdString();
    sources::SourceResult r;
    ASSERT_TRUE(borrador.query(principal.entregas[2], &r)) << borrador.lastError().toStdString();
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.columns, (QStringList{"ART_CODIGO", "ART_CODIGOPROV", "ART_DESCRIPCION", "ART_PRESENTACION",
                                      "ART_PRECIOPROV"}));
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("700"));
    // The supplier code stays text, so its leading zeros survive; the price "90,00" arrives as the
    // number 90.
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("0012"));
    // The presentation column carries the supplier name.
    EXPECT_EQ(r.rows[0][3].toString(), QStringLiteral("Distribuidora Sur"));
    EXPECT_DOUBLE_EQ(r.rows[0][4].toDouble(), 90);
}

// A false result does not have to mean failure: it also comes back when creation succeeds but no
// existing row is left to hand on. The same grid row serves both attempts, so declining must leave
// its mark alone.
TEST_F(FacturaCompraTest, DecliningChangesNothingAndOnlyNewRowsStayInTheAssistant)
{
    fila(QStringLiteral("SI"), QString(), QStringLiteral("N-1"), QStringLiteral("Nuevo"),
         QStringLiteral("10,00"));
    dialogos->expectMessage(AnswerNo, QStringLiteral("La factura NO se registra como comprobante."));
    EXPECT_FALSE(a.SincronizarAhora());
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 0);

    dialogos->expectMessage(AnswerYes);
    dialogos->expectMessage(AnswerOK, QStringLiteral("1 articulos dados de alta."));
    EXPECT_FALSE(a.SincronizarAhora());
    EXPECT_EQ(dialogos->prompts().back().style & MsgStyle::IconMask, MsgStyle::Information);
    EXPECT_TRUE(principal.entregas.isEmpty());
    EXPECT_FALSE(a.cmdSincronizarAhoraHabilitado);

    // Blocked creation: nothing new counts, so nothing is marked to synchronize.
    fila(QStringLiteral("SI"), QString(), QStringLiteral("N-2"), QStringLiteral("Otro"),
         QStringLiteral("10,00"));
    a.mBloquearAltas = true;
    dialogos->expectMessage(AnswerOK, QStringLiteral("No hay articulos marcados para actualizar."));
    EXPECT_FALSE(a.SincronizarAhora());
}

// Loads a whole document and follows it to the comparer, the grid and the status label.
TEST_F(FacturaCompraTest, InvoiceRowsLoadFromTheReadersJson)
{
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("lectura.json"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray filas;
    // Each row but the first brings its own leading comma, which keeps the array valid JSON.
    for (int i = 1; i <= 20; ++i)
        filas +=
            QStringLiteral(
                R"(%1{"Codigo_Articulo":"C%2","Descripcion":"Ñandú %2","Importe_Lista":"10","IVA":"%3"})")
                .arg(i > 1 ? QStringLiteral(",") : QString())
                .arg(i)
                .arg(i == 1 ? QStringLiteral("Exento") : QStringLiteral("21"))
                .toUtf8();
    // The general discount is 20 on a net of 200, that is 10%.
    f.write(
        R"({"CAB":{"LETRA":"A","NUMERO":"5"},"TOTALES":{"Total":"200","Descuento general":"20","Neto gravado":"200"},"ROWS":[)" +
        filas + "]}");
    f.close();
    // Keeps the rows passed to the comparison, so prices can be checked before any matching
    // changes them.
    auto grabador = std::make_shared<ComparadorGrabador>();
    a.comparador = grabador;
    // Clears the fixture's preset so that the load itself has to recognise the invoice.
    a.mEsFactura = false;
    // A list discount left over from before must be reset for an invoice; with it, the price would
    // be 7.65 instead of 9.
    a.mDescuentoLista = 15;
    QStringList estados;
    // Collects each status text, since the final summary overwrites the progress shown at 10 and
    // 20 rows.
    a.alCambiarEstado = [&] { estados << a.lblEstado; };
    ASSERT_TRUE(a.CargarFilasJson(ruta));
    EXPECT_TRUE(a.mEsFactura);
    EXPECT_EQ(a.mDescuentoLista, 0);
    ASSERT_EQ(grabador->filas.size(), 20u);
    EXPECT_EQ(grabador->filas[0].descripcion, QStringLiteral("Ñandú 1"));
    // List price 10 less the general 10%.
    EXPECT_EQ(grabador->filas[0].precio.toString(), QStringLiteral("9"));
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, GrillaPrecios::Exento), QStringLiteral("SI"));
    EXPECT_EQ(a.grdPrecios.TextMatrix(2, GrillaPrecios::Exento), QString());
    EXPECT_TRUE(estados.contains(QStringLiteral("Cargando datos del documento... 10")));
    EXPECT_TRUE(estados.contains(QStringLiteral("Cargando datos del documento... 20")));
    // The document has no SUCURSAL, so nothing stands before the dash in "A -5".
    EXPECT_EQ(a.lblEstado,
              QStringLiteral("Factura A -5: 20 renglones. Costos netos de bonificaciones y descuento "
                             "general 10%. Los nuevos se dan de alta como en compras; la factura no se "
                             "registra."));

    // Reuses the same path with text that is not JSON: the load must tell the user and return
    // false.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("esto no es json");
    f.close();
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo interpretar el resultado de IA."));
    EXPECT_FALSE(a.CargarFilasJson(ruta));
}

// Walks one price list through three confirmations: declined, accepted with creation blocked, and
// declined again once the list exists.
TEST_F(FacturaCompraTest, APriceListSaysWhatItWillDoAndItsNewListKeepsTheSupplierAndTheBlock)
{
    // Both halves of the invoice state have to go, or the invoice wording would be used.
    a.mEsFactura = false;
    a.mFactura = DatosFactura{};
    fila(QStringLiteral("SI"), QStringLiteral("700"), QStringLiteral("A-1"), QStringLiteral("Yerba"),
         QStringLiteral("10,00"));
    fila(QStringLiteral("SI"), QString(), QStringLiteral("N-1"), QStringLiteral("Nuevo"),
         QStringLiteral("5,00"));
    const QString crlf = QStringLiteral("\r\n");
    dialogos->expectMessage(AnswerNo,
                            QStringLiteral("Se van a actualizar 1 articulos y dar de alta 1 nuevos.") + crlf +
                                crlf + QStringLiteral("Proveedor: Distribuidora Sur") + crlf +
                                QStringLiteral("Lista: Distribuidora Sur (se crea, es la primera vez)") +
                                crlf + crlf + QStringLiteral("Confirma la sincronizacion?"));
    EXPECT_FALSE(a.SincronizarAhora());
    EXPECT_EQ(dialogos->prompts().back().style & MsgStyle::IconMask, MsgStyle::Question);
    // The list is announced as "se crea" but is written only after a yes.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO")), 0);
    EXPECT_TRUE(principal.entregas.isEmpty());

    // "Bloquear altas" ticked: no new articles counted, and the new list creates none either.
    a.BloquearAltasPorUsuario(true);
    dialogos->expectMessage(AnswerYes,
                            QStringLiteral("Se van a actualizar 1 articulos.") + crlf + crlf +
                                QStringLiteral("Proveedor: Distribuidora Sur") + crlf +
                                QStringLiteral("Lista: Distribuidora Sur (se crea, es la primera vez)"));
    ASSERT_TRUE(a.SincronizarAhora());
    EXPECT_EQ(principal.entregas.value(0), QStringLiteral("Distribuidora Sur"));
    // Joins the columns into one value to compare them at once; a NULL in any of them makes the
    // whole text NULL and fails the check. The 1 is SoloModificacion, which carries the block over
    // to the new list.
    EXPECT_EQ(
        leer(QStringLiteral("SELECT CuentaProveedor || '|' || SoloModificacion || '|' || SoloAlta || '|' || "
                            "NombreCampoF1 FROM V_TA_TREVALO WHERE Proveedor = 'Distribuidora Sur'")),
        QStringLiteral("211001|1|0|0"));

    // The list is there now: said without "(se crea ...)" and left as it is.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Lista: Distribuidora Sur") + crlf + crlf +
                                          QStringLiteral("Confirma la sincronizacion?"));
    EXPECT_FALSE(a.SincronizarAhora());
    EXPECT_FALSE(dialogos->prompts().back().text.contains(QLatin1String("se crea")));
}

} // namespace
} // namespace corvina::test
