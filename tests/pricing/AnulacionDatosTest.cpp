// A full update ("Volver a Grabar todos los datos") rewrites an existing article's descriptive columns
// besides its prices: the copy keeps them and the undo gives them back, or leaves and names the article
// another program wrote since; a copy that kept none (an older program's) leaves them as they are.
// The receptions are real runs of a csv list; each case compares the whole of the articles and
// price-list rows but the columns that stamp their last writer (DESDETRIGGER, USUARIO).

#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"
#include "sync/run/Sincronizacion.h"
#include "sync/window/RegistroLista.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "pricing/EstadoDeLaBase.h"

#include <QDateTime>
#include <QFile>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionDatosTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        ASSERT_TRUE(origenes.isValid());
        // Articles P1..P3 of supplier 211001 on the purchase list 7 and the sale list 1, each with
        // descriptive columns the list rewrites.
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', "
                                "'Proveedor', 'PR')"),
                 QStringLiteral(
                     "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, DESCRIPABREV, CUENTAPROVEEDOR, "
                     "CODIGOARTPROVEEDOR, COSTO, PRECIO1, IDUNIDAD, PRESENTACION, CodigoBarra, PUNTOPEDIDO, "
                     "PUNTOMAXIMO) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                     "< 3) SELECT printf('%25d', i), 'Articulo ' || i, 'Art ' || i, '211001', 'P' || i, "
                     "10, 13, '   1', 'Bench', '77900' || i, 2, 20 FROM n"),
                 QStringLiteral(
                     "INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', '   7', "
                     "'Bench'), ('V', '   1', 'Venta 1')"),
                 QStringLiteral(
                     "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, "
                     "COSTO, IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, NOMBRE, ActualizaBase) "
                     "SELECT '   7', 'C', IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, CUENTAPROVEEDOR, "
                     "CODIGOARTPROVEEDOR, 'Bench', 0 FROM V_MA_ARTICULOS"),
                 QStringLiteral(
                     "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, "
                     "COSTO, PRECIO1, UTILIDAD, ConIva, IDUNIDAD, NOMBRE) SELECT '   1', 'V', "
                     "IDARTICULO, DESCRIPCION, COSTO, 13, 30, 0, IDUNIDAD, 'Venta 1' FROM "
                     "V_MA_ARTICULOS"),
             })
            base.execNative(sql);
        base.exec(QStringLiteral(
            "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
            "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
            "PreProcesoGeneraArchivo) VALUES ('Bench', '', 'Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] "
            "as ART_DESCRIPCION, [ABREVIADA] as ART_DESCRIPCIONABREV, [BARRA] as ART_CODIGODEBARRA, [PRECIO] "
            "as ART_PRECIOPROV, [PEDIDO] as ART_PUNTOPEDIDO, [MAXIMO] as ART_PUNTOMAXIMO from [lista.csv]', "
            "'211001', '7', '', 'lista.csv', 0, 0, 1, 0, 0, '', 0)"));
        ado::Connection& c = base.connection();
        c.errors().clear();
        c.executeNative(
            QStringLiteral("UPDATE V_TA_TREVALO SET odbc = ?, Tabla = ? WHERE Proveedor = 'Bench'"),
            {ado::Value(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                       "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                            .arg(origenes.path())),
             ado::Value(origenes.filePath(QStringLiteral("lista.csv")))});
        ASSERT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    // A full update of articles P1..P3: new descriptions, abbreviations, barcodes, order points and
    // prices. The reception's number.
    int correrTodo()
    {
        return correr("P1,Otra cosa 1,Otra 1,880001,11,5,50\r\n"
                      "P2,Otra cosa 2,Otra 2,880002,12,6,60\r\n"
                      "P3,Otra cosa 3,Otra 3,880003,13,7,70\r\n",
                      true);
    }
    // A run of the list with `filas` (CODIGO,DESCRIPCION,ABREVIADA,BARRA,PRECIO,PEDIDO,MAXIMO), a full
    // update with `todo`.
    int correr(const QByteArray& filas, bool todo)
    {
        QFile csv(origenes.filePath(QStringLiteral("lista.csv")));
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
        csv.write("CODIGO,DESCRIPCION,ABREVIADA,BARRA,PRECIO,PEDIDO,MAXIMO\r\n" + filas);
        csv.close();
        sync::RegistroLista registro;
        registro.InicializarFormulario();
        registro.ChkTodo = todo;
        sync::Sincronizacion corrida(registro);
        corrida.setCarpetaReportes(origenes.filePath(QStringLiteral("reportes")));
        sync::PedidoSincronizacion pedido;
        pedido.listas = {QStringLiteral("Bench")};
        pedido.silencioso = true;
        const sync::ResultadoSincronizacion r = corrida.CmdIniciar_Click(pedido);
        EXPECT_TRUE(r.completa);
        return r.NroTransmision;
    }

    // Every article and price-list row, each as every column but its ID and the stamps of its last
    // writer, sorted.
    QStringList estado() { return EstadoArticulosYListas(base.connection()); }
    QString columna(int i, const QString& nombre)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '%2'")
                        .arg(nombre, QString::number(i).rightJustified(25)));
    }
    ResultadoAnulacion anular(int n, QString& mensaje) { return AnularConMensaje(n, mensaje); }

    QTemporaryDir origenes;
    QString usuarioAnterior;
};

// The full update rewrote descriptions, barcodes, order points and the cost date:
// the undo gives every column back, and says so.
TEST_F(AnulacionDatosTest, AFullUpdateIsUndoneColumnByColumn)
{
    const QStringList antes = estado();
    const int n = correrTodo();
    ASSERT_GT(n, 0);
    ASSERT_EQ(columna(2, QStringLiteral("DESCRIPCION")), QStringLiteral("Otra cosa 2"));
    QString mensaje;
    anular(n, mensaje);
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
}

// Another program changed a descriptive column of one article after the reception: that article is
// left whole as it is and named; the others go back; the message does not say "exactamente".
TEST_F(AnulacionDatosTest, AnArticleAnotherProgramDescribedSinceIsLeftAndNamed)
{
    const int n = correrTodo();
    ASSERT_GT(n, 0);
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Escrita despues' WHERE IDARTICULO = "
                             "'%1'")
                  .arg(QStringLiteral("2").rightJustified(25)));
    QString mensaje;
    const ResultadoAnulacion r = anular(n, mensaje);
    EXPECT_EQ(columna(2, QStringLiteral("DESCRIPCION")), QStringLiteral("Escrita despues"));
    EXPECT_EQ(columna(2, QStringLiteral("CodigoBarra")).trimmed(), QStringLiteral("880002"));
    EXPECT_EQ(columna(2, QStringLiteral("COSTO")).toDouble(), 12.0);
    EXPECT_EQ(columna(1, QStringLiteral("DESCRIPCION")), QStringLiteral("Articulo 1"));
    EXPECT_EQ(columna(3, QStringLiteral("CodigoBarra")).trimmed(), QStringLiteral("779003"));
    EXPECT_EQ(r.articulosCambiados.cuenta, 1);
    EXPECT_TRUE(mensaje.contains(QStringLiteral("P2"))) << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
}

// An older program's reception changed the prices and kept no descriptive columns in its copies; a full
// update after it rewrote them; the older reception was undone first (its undo left the articles to the
// later one). The later undo goes down to the older copies for the prices and gives the descriptive
// columns back from its own copies: everything ends as before both.
TEST_F(AnulacionDatosTest, DownToAnOlderProgramsCopyTheDescriptiveColumnsComeFromTheLatestCopyThatKeptThem)
{
    const QStringList antes = estado();
    const int anterior =
        correr("P1,Articulo 1,Art 1,779001,21,2,20\r\nP2,Articulo 2,Art 2,779002,22,2,20\r\n", false);
    ASSERT_GT(anterior, 0);
    base.exec(
        QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET %1 = NULL, Descripcion = NULL, DescripAbrev = NULL, "
                       "CodigoBarra = NULL, PuntoPedido = NULL, PuntoMaximo = NULL WHERE Transmision = %2")
            .arg(QLatin1String(kSnapshotConDatos))
            .arg(anterior));
    const int n = correrTodo();
    ASSERT_GT(n, 0);
    QString mensaje;
    anular(anterior, mensaje);
    ASSERT_EQ(columna(1, QStringLiteral("DESCRIPCION")), QStringLiteral("Otra cosa 1"))
        << mensaje.toStdString();
    anular(n, mensaje);
    EXPECT_EQ(estado(), antes) << mensaje.toStdString();
    EXPECT_EQ(columna(2, QStringLiteral("COSTO")).toDouble(), 10.0);
    EXPECT_EQ(columna(2, QStringLiteral("DESCRIPCION")), QStringLiteral("Articulo 2"));
}

// The run copied article 1's columns onto its size-and-colour variant (a discount among them, which no
// copy keeps): the undo gives the variant its prices and descriptive columns back, leaves the rest as
// it is and names the variant; it does not say "exactamente".
TEST_F(AnulacionDatosTest, AVariantKeepsWhatTheRunCopiedFromItsParentNamed)
{
    base.execNative(QStringLiteral(
        "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, COSTO, PRECIO1, IDUNIDAD, "
        "TalleDefault, DTO1) VALUES ('1|M|40|ROJO', 'Articulo 1 M 40 ROJO', '211001', 9, 12, '   1', 'M', "
        "5)"));
    base.execNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET DTO1 = 7 WHERE IDARTICULO = '%1'")
                        .arg(QStringLiteral("1").rightJustified(25)));
    const QString variante = QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '1|M|40|ROJO'");
    const int n = correr("P1,Articulo 1,Art 1,779001,21,2,20\r\n", false);
    ASSERT_GT(n, 0);
    ASSERT_EQ(leer(variante.arg(QStringLiteral("DTO1"))).toDouble(), 7.0);
    ASSERT_EQ(leer(variante.arg(QStringLiteral("COSTO"))).toDouble(), 21.0);
    QString mensaje;
    anular(n, mensaje);
    EXPECT_EQ(leer(variante.arg(QStringLiteral("COSTO"))).toDouble(), 9.0);
    EXPECT_EQ(leer(variante.arg(QStringLiteral("DESCRIPCION"))), QStringLiteral("Articulo 1 M 40 ROJO"));
    EXPECT_EQ(leer(variante.arg(QStringLiteral("DTO1"))).toDouble(), 7.0);
    EXPECT_EQ(columna(1, QStringLiteral("COSTO")).toDouble(), 10.0);
    EXPECT_TRUE(mensaje.contains(QStringLiteral(
        "- 1 articulo de talle y color queda con los demas datos que esta sincronizacion le copio de su "
        "articulo padre (la copia guarda sus precios y su descripcion, no esos datos): articulo "
        "1|M|40|ROJO")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
}

// On the road of the receptions made before the versions: a copy of this version's keeps the
// descriptive columns and they go back; one of an older program (no such columns, its marker NULL)
// gives the prices back and leaves the descriptive columns as they are, without failing.
class AnulacionDatosSinVersionesTest : public AnulacionDatosTest,
                                       public ::testing::WithParamInterface<bool> {};

TEST_P(AnulacionDatosSinVersionesTest, OnlyACopyThatKeptThemGivesTheDescriptiveColumnsBack)
{
    const bool antigua = GetParam();
    CrearTablaSnapshot();
    QuitarVersiones(base);
    ASSERT_FALSE(VersionesDisponibles());
    const QStringList antes = estado();
    const QString codigo = QStringLiteral("1").rightJustified(25);
    const QDateTime ahora = QDateTime::currentDateTime();
    base.exec(
        QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                       "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', 1, '%1', '%2', 'Lista', "
                       "'ana', '/datos/l.csv')")
            .arg(ahora.toString(QStringLiteral("yyyy-MM-dd")), ahora.toString(QStringLiteral("HH:mm"))));
    ASSERT_EQ(GuardarSnapshotArticulo(1, codigo), QString());
    if (antigua)
        base.exec(QStringLiteral(
                      "UPDATE V_AV_AzeciosSnapshot SET %1 = NULL, Descripcion = NULL, PuntoPedido = NULL")
                      .arg(QLatin1String(kSnapshotConDatos)));
    base.exec(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 11, DESCRIPCION = 'Otra cosa', PUNTOPEDIDO = 9 "
                       "WHERE IDARTICULO = '%1'")
            .arg(codigo));
    base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                             "PrecioProvAnt, Transmision) VALUES ('M', GETDATE(), '%1', 11, 10, 1)")
                  .arg(codigo));
    QString mensaje;
    anular(1, mensaje);
    EXPECT_EQ(columna(1, QStringLiteral("COSTO")).toDouble(), 10.0);
    if (antigua) {
        EXPECT_EQ(columna(1, QStringLiteral("DESCRIPCION")), QStringLiteral("Otra cosa"));
        EXPECT_EQ(columna(1, QStringLiteral("PUNTOPEDIDO")), QStringLiteral("9"));
    } else {
        EXPECT_EQ(estado(), antes);
    }
}

INSTANTIATE_TEST_SUITE_P(Copias, AnulacionDatosSinVersionesTest, ::testing::Bool());

} // namespace
} // namespace corvina::test
