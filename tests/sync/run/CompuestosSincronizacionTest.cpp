#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/CostosCompuestos.h"
#include "sync/run/PlanillaPrueba.h"

namespace corvina::test {
namespace {

using namespace corvina::sync;

// A supplier list whose articles are inputs of composite articles, run with the list's option to
// update the composites on.
class CompuestosSincronizacionTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        gUsuarioSistema = QStringLiteral("ana");
        FijarCantidadDecimales(QStringLiteral("2"));
        pricing::ReiniciarTotalesCompuestos();
    }
    void TearDown() override
    {
        pricing::ReiniciarTotalesCompuestos();
        BaseFamiliaTest::TearDown();
    }

    void articulo(const QString& id, const QString& codProv, int costo, bool compuesto = false)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "IDUNIDAD, ActualizaCosto) VALUES (%1, %2, %3, %4, '   1', %5)")
                .arg(texto(FmtCodigo(id, 25)), texto(QStringLiteral("Articulo ") + id),
                     codProv.isEmpty() ? QStringLiteral("NULL") : texto(FmtCodigo(codProv, 25)))
                .arg(costo)
                .arg(compuesto ? 1 : 0));
    }
    void insumo(const QString& compuesto, const QString& insumo, int cantidad)
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                      "VALUES (%1, %2, %3, '   1')")
                      .arg(texto(FmtCodigo(compuesto, 25)), texto(FmtCodigo(insumo, 25)))
                      .arg(cantidad));
    }
    QString valor(const QString& sql) { return leer(sql); }
    QString costo(const QString& id)
    {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = %1")
                        .arg(texto(FmtCodigo(id, 25))));
    }

    ResultadoSincronizacion correr()
    {
        RegistroLista registro;
        registro.InicializarFormulario();
        Sincronizacion run(registro);
        run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes")));
        PedidoSincronizacion pedido;
        pedido.listas = {QStringLiteral("Compuestos")};
        pedido.silencioso = true;
        return run.CmdIniciar_Click(pedido);
    }

    QTemporaryDir carpeta;
};

TEST_F(CompuestosSincronizacionTest, ListWithTheOptionOnRollsNewCostsUpToCompositesAndTheirPrices)
{
    articulo(QStringLiteral("1"), QStringLiteral("E-1"), 15);
    articulo(QStringLiteral("2"), QStringLiteral("E-2"), 30);
    articulo(QStringLiteral("3"), QStringLiteral("E-3"), 8);
    articulo(QStringLiteral("10"), QString(), 0, true);
    articulo(QStringLiteral("11"), QString(), 0, true);
    articulo(QStringLiteral("12"), QString(), 0, false);
    insumo(QStringLiteral("10"), QStringLiteral("1"), 2);
    insumo(QStringLiteral("10"), QStringLiteral("2"), 1);
    insumo(QStringLiteral("11"), QStringLiteral("10"), 1);
    insumo(QStringLiteral("11"), QStringLiteral("3"), 1);
    insumo(QStringLiteral("12"), QStringLiteral("1"), 1);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, ConIva) VALUES "
                       "('   1', 'V', %1, 30, 0)")
            .arg(texto(FmtCodigo(QStringLiteral("10"), 25))));
    fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    escribirCsv(carpeta.filePath(QStringLiteral("compuestos.csv")),
                {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
                 {QStringLiteral("E-1"), QStringLiteral("Articulo 1"), QStringLiteral("20")},
                 {QStringLiteral("E-3"), QStringLiteral("Articulo 3"), QStringLiteral("8")}});
    base.exec(
        QStringLiteral(
            "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
            "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
            "CamposClave, PreProcesoGeneraArchivo) VALUES ('Compuestos', %1, %2, NULL, '  10', %3, "
            "'compuestos.csv', 0, 0, 0, 0, 0, '', 0)")
            .arg(texto(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                      "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                           .arg(carpeta.path())),
                 texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                                      "[PRECIO] as ART_PRECIOPROV from [compuestos.csv]")),
                 texto(carpeta.filePath(QStringLiteral("compuestos.csv")))));

    // Any window or message would fail the test: the scripted service has no answer queued.
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    EXPECT_EQ(r.listas.at(0).contadores.Actualizados, 1);
    EXPECT_EQ(costo(QStringLiteral("1")), QStringLiteral("20"));
    // 2 x 20 + 30; then 70 + 8 one level up; 12 does not follow its inputs.
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("70"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    EXPECT_EQ(costo(QStringLiteral("12")), QStringLiteral("0"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("91"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("70"));

    const ResultadoSincronizacion r2 = correr();
    EXPECT_EQ(r2.listas.at(0).contadores.Actualizados, 0);
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("70"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("91"));
}

} // namespace
} // namespace corvina::test
