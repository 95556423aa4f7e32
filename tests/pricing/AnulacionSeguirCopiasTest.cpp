// Rows a reception with versions copied without changing them, over a reception of a program without
// versions that had changed them and was undone first: the later undo, following its article down to
// what stood before both receptions, takes them down with it.

#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"
#include "pricing/EstadoDeLaBase.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionSeguirCopiasTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        gDB().SinMensajes = true;
        CrearTablaSnapshot();
        QuitarVersiones(base);
        for (int i = 1; i <= 2; ++i) {
            base.exec(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                               "COSTO, PRECIO1) VALUES ('%1', 'art %2', 'K-%2', 100, 100)")
                    .arg(id(i))
                    .arg(i));
            for (const char* tipo : {"C", "V"})
                base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, "
                                         "PRECIO1) VALUES ('%1', '  10', '%2', 100, 100)")
                              .arg(id(i), QLatin1String(tipo)));
        }
    }
    void TearDown() override
    {
        FijarFilasPorPasoAnulacion(0);
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    void recepcion(int n, const QString& momento)
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '%2', '%3', "
                           "'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n)
                .arg(momento.left(10), momento.mid(11, 5)));
    }
    // A reception of a program without versions: articles 1 and 2 copied, their costs and those of
    // their purchase rows set to `costo`, with the record such a program keeps of what it left.
    void sinVersiones(int n, const QString& momento, int costo)
    {
        recepcion(n, momento);
        for (int i = 1; i <= 2; ++i) {
            ASSERT_EQ(GuardarSnapshotArticulo(n, id(i)), QString());
            base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %2, PRECIO1 = %2 WHERE IDARTICULO = "
                                     "'%1'; UPDATE V_MA_PRECIOS SET COSTO = %2 WHERE IDARTICULO = '%1' AND "
                                     "TIPOLISTA = 'C'")
                          .arg(id(i))
                          .arg(costo));
            base.exec(
                QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                               "PrecioProvAnt, Transmision) VALUES ('M', GETDATE(), '%1', %2, 0, %3)")
                    .arg(id(i))
                    .arg(costo)
                    .arg(n));
        }
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET FechaHora = '%1' WHERE Transmision = %2; "
                           "UPDATE V_AV_AzeciosProvHis SET FechaHora = '%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
        base.execNative(
            QStringLiteral(
                "UPDATE V_MA_PRECIOS SET ACTUALIZABASE = 1 WHERE TIPOLISTA = 'C'; "
                "INSERT INTO V_AV_AzeciosGrabados (Transmision, IdArticulo, IdLista, TipoLista, Articulo, "
                "IdFila, Costo, Impuestos, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, "
                "Precio8, Utilidad, TasaIVA, FhUltimoCosto, Texto, Descripcion) SELECT %1, IDARTICULO, '', "
                "'', IDARTICULO, ID, COSTO, IMPUESTOS, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, "
                "PRECIO6, PRECIO7, PRECIO8, UTILIDAD, TASAIVA, FHULTIMOCOSTO, OBSERVACIONES, DESCRIPCION "
                "FROM V_MA_ARTICULOS; INSERT INTO V_AV_AzeciosGrabados (Transmision, IdArticulo, IdLista, "
                "TipoLista, Articulo, IdFila, Costo, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, "
                "Precio7, Precio8, Utilidad) SELECT %1, IDARTICULO, IDLISTA, IFNULL(TIPOLISTA, ''), "
                "IDARTICULO, ID, COSTO, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, "
                "PRECIO8, UTILIDAD FROM V_MA_PRECIOS")
                .arg(n));
    }
    // A reception with versions that copies article `i` with its rows and writes only what `sql`
    // changes (the article's code in %1).
    void conVersiones(int n, const QString& momento, int i, const QString& sql)
    {
        recepcion(n, momento);
        ado::Connection& cn = gDB().gCnn;
        ASSERT_TRUE(cn.beginTrans());
        ASSERT_EQ(AbrirVersionesRecepcion(n), QString());
        ASSERT_EQ(GuardarSnapshotArticulo(n, id(i)), QString());
        cn.errors().clear();
        cn.executeBatch(sql.arg(id(i)));
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        ASSERT_EQ(CerrarVersionesRecepcion(), QString());
        ASSERT_TRUE(cn.commitTrans());
    }
    // Each undo is a program's own: a new connection, without what an earlier undo left on its own.
    ResultadoAnulacion anular(int n)
    {
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        return AnularRecepcion(n, QStringLiteral("COSTO"));
    }
    QStringList estado()
    {
        return base.lines(
                   QStringLiteral("SELECT 'A', ID, IDARTICULO, COSTO, PRECIO1 FROM V_MA_ARTICULOS ORDER BY "
                                  "ID")) +
               base.lines(
                   QStringLiteral("SELECT 'P', ID, IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1 FROM "
                                  "V_MA_PRECIOS ORDER BY ID"));
    }

    QString usuarioAnterior;
};

// What reception 6 writes (the article's code in %1), and another program's write after it, if any.
struct Caso {
    const char* nombre;
    const char* escribe;
    const char* otro;
};

class SeguirCopiasCasoTest : public AnulacionSeguirCopiasTest, public ::testing::WithParamInterface<Caso> {};

// Reception 5, of a program before the versions, sets the costs of articles 1 and 2 and of their
// purchase rows; this version opens the database; reception 6 copies article 1 with its rows and
// writes only some of them. 5 is undone first (it leaves article 1's unit: 6 wrote it since), then 6:
// the rows 6 copied and did not write go down with those it wrote to what stood before both, and are
// named as not checked before the versions began. Where another program wrote one of the unit's rows
// after 6, the unit stays whole, named by its article.
TEST_P(SeguirCopiasCasoTest, RowsCopiedAndNotWrittenGoBackWithTheirArticle)
{
    const Caso& caso = GetParam();
    const QStringList inicial = estado();
    sinVersiones(5, QStringLiteral("2026-03-10 10:00:05"), 110);
    ensureChangeRecord(gDB().gCnn);
    base.execNative(QStringLiteral("UPDATE CORVINA_VERSION SET Desde = '2026-03-10 12:00:00'"));
    conVersiones(6, QStringLiteral("2026-03-11 10:00:05"), 1, QString::fromLatin1(caso.escribe));
    if (caso.otro)
        base.exec(QString::fromLatin1(caso.otro).arg(id(1)));
    ResultadoAnulacion r = anular(5);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-1 (articulo 1)")});
    const QStringList antes = estado();
    r = anular(6);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(6, r);
    if (caso.otro) {
        // Nothing of the unit goes back: it stays as it was, named by its article.
        EXPECT_EQ(estado(), antes);
        EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-1 (articulo 1)")})
            << mensaje.toStdString();
        EXPECT_EQ(r.sinComprobar.cuenta, 0) << mensaje.toStdString();
        return;
    }
    EXPECT_EQ(estado(), inicial);
    EXPECT_EQ(r.articulosCambiados.cuenta, 0) << mensaje.toStdString();
    // The article and both its rows, given back to what stood before 5.
    EXPECT_EQ(r.sinComprobar.cuenta, 3) << mensaje.toStdString();
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("Se completo la anulacion de una sincronizacion anterior al registro "
                                        "de versiones (que empezo el 10/03/2026 12:00:00)")))
        << mensaje.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SeguirCopiasCasoTest,
    ::testing::Values(
        Caso{"ElArticuloYSuFilaDeVenta",
             "UPDATE V_MA_ARTICULOS SET PRECIO1 = 130 WHERE IDARTICULO = '%1'; UPDATE V_MA_PRECIOS SET "
             "PRECIO1 = 130 WHERE IDARTICULO = '%1' AND TIPOLISTA = 'V'",
             nullptr},
        Caso{"SoloLaFilaDeCompra",
             "UPDATE V_MA_PRECIOS SET PRECIO1 = 130 WHERE IDARTICULO = '%1' AND TIPOLISTA = 'C'", nullptr},
        Caso{"OtroProgramaEscribeLaFilaDeVentaDespues",
             "UPDATE V_MA_ARTICULOS SET PRECIO1 = 130 WHERE IDARTICULO = '%1'",
             "UPDATE V_MA_PRECIOS SET PRECIO1 = 140 WHERE IDARTICULO = '%1' AND TIPOLISTA = 'V'"}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
} // namespace corvina::test
