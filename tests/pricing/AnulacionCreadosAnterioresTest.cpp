// An article created by a reception of a program without versions, then copied and written by two
// receptions with versions, the first of them undone before the second copied it. The older
// reception's undo leaves the article (the second wrote it since); the second's undo gives it back to
// what the older one created and, where the versions tell that nothing but the undone reception wrote
// it between, completes the older undo by deleting it. Where another program wrote the unit between,
// or the versions lapsed, the article stays.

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

class AnulacionCreadosAnterioresTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        gDB().SinMensajes = true;
        CrearTablaSnapshot();
        QuitarVersiones(base);
        articulo(1, 100);
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    // An article with its purchase row.
    void articulo(int n, int costo)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                           "COSTO, PRECIO1) VALUES ('%1', 'art %2', 'K-%2', %3, %3); INSERT INTO "
                           "V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES ('%1', "
                           "'  10', 'C', %3, %3)")
                .arg(id(n))
                .arg(n)
                .arg(costo));
    }
    void recepcion(int n, const QString& momento)
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '%2', '%3', "
                           "'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n)
                .arg(momento.left(10), momento.mid(11, 5)));
    }
    // Reception 5, of a program before the versions, at `momento`: creates article 900 with its
    // purchase row (its history row 'A'), and keeps its record of what it left there.
    void creaSinVersiones(int n, const QString& momento)
    {
        recepcion(n, momento);
        articulo(900, 110);
        base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 110, 0, %2)")
                      .arg(id(900))
                      .arg(n));
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosProvHis SET FechaHora = '%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
        base.execNative(
            QStringLiteral(
                "UPDATE V_MA_PRECIOS SET ACTUALIZABASE = 1 WHERE TIPOLISTA = 'C' AND IDARTICULO = '%2'; "
                "INSERT INTO V_AV_AzeciosGrabados (Transmision, IdArticulo, IdLista, TipoLista, Articulo, "
                "IdFila, Costo, Impuestos, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, "
                "Precio8, Utilidad, TasaIVA, FhUltimoCosto, Texto, Descripcion) SELECT %1, IDARTICULO, '', "
                "'', IDARTICULO, ID, COSTO, IMPUESTOS, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, "
                "PRECIO6, PRECIO7, PRECIO8, UTILIDAD, TASAIVA, FHULTIMOCOSTO, OBSERVACIONES, DESCRIPCION "
                "FROM V_MA_ARTICULOS WHERE IDARTICULO = '%2'; INSERT INTO V_AV_AzeciosGrabados "
                "(Transmision, IdArticulo, IdLista, TipoLista, Articulo, IdFila, Costo, Precio1, Precio2, "
                "Precio3, Precio4, Precio5, Precio6, Precio7, Precio8, Utilidad) SELECT %1, IDARTICULO, "
                "IDLISTA, IFNULL(TIPOLISTA, ''), IDARTICULO, ID, COSTO, PRECIO1, PRECIO2, PRECIO3, "
                "PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8, UTILIDAD FROM V_MA_PRECIOS WHERE "
                "IDARTICULO = '%2'")
                .arg(n)
                .arg(id(900)));
    }
    // A reception with versions: one stretch that copies 900 and sets its cost, in the article and its
    // purchase row.
    void conVersiones(int n, const QString& momento, int costo)
    {
        recepcion(n, momento);
        ado::Connection& cn = gDB().gCnn;
        ASSERT_TRUE(cn.beginTrans());
        ASSERT_EQ(AbrirVersionesRecepcion(n), QString());
        ASSERT_EQ(GuardarSnapshotArticulo(n, id(900)), QString());
        cn.errors().clear();
        cn.executeBatch(
            QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %2, PRECIO1 = %2 WHERE IDARTICULO = "
                           "'%1'; UPDATE V_MA_PRECIOS SET COSTO = %2 WHERE IDARTICULO = '%1'")
                .arg(id(900))
                .arg(costo));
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
               base.lines(QStringLiteral(
                   "SELECT 'P', ID, IDARTICULO, IDLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS ORDER BY ID"));
    }
    QStringList filaDe900()
    {
        return base.lines(
            QStringLiteral("SELECT COSTO, PRECIO1 FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(id(900)));
    }

    QString usuarioAnterior;
};

// What happens between the undo of 6 and the run of 7 (the article's code in %1), if anything.
struct Caso {
    const char* nombre;
    const char* entre;
    // The article 5 created is deleted by the undo of 7.
    bool borrado;
};

class CreadosAnterioresCasoTest : public AnulacionCreadosAnterioresTest,
                                  public ::testing::WithParamInterface<Caso> {};

// 5 (before the versions) creates 900; this version opens the database; 6 writes 900 and is undone
// (900 holds again what 5 created, without a version); 7 writes it; 5's undo leaves it, changed since.
// 7's undo gives 900 back and, where 6's copy holds the version 7's does (nothing else wrote it), goes
// down to 5 and deletes it, named as not checked before the versions began. Another program's write
// between, or a lapse of the version triggers, keeps 6 in the way: 900 stays as 7 found it.
TEST_P(CreadosAnterioresCasoTest, TheUndoOfTheLastReceptionCompletesTheOlderOnesCreatedArticle)
{
    const Caso& caso = GetParam();
    const QStringList inicial = estado();
    creaSinVersiones(5, QStringLiteral("2026-03-10 10:00:05"));
    ensureChangeRecord(gDB().gCnn);
    base.execNative(QStringLiteral("UPDATE CORVINA_VERSION SET Desde = '2026-03-10 12:00:00'"));
    conVersiones(6, QStringLiteral("2026-03-11 10:00:05"), 120);
    ResultadoAnulacion r = anular(6);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    if (caso.entre) {
        base.execNative(QString::fromLatin1(caso.entre).arg(id(900)));
        // The program opens the database again: triggers made again are a gap of the versions.
        ensureChangeRecord(gDB().gCnn);
    }
    const QStringList antesDe7 = filaDe900();
    conVersiones(7, QStringLiteral("2026-03-12 10:00:05"), 130);
    r = anular(5);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.creadosCambiados.cuenta, 1) << MensajeAnulacion(5, r).toStdString();
    r = anular(7);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(7, r);
    EXPECT_TRUE(RecepcionAnulada(7));
    if (caso.borrado) {
        EXPECT_EQ(estado(), inicial) << mensaje.toStdString();
        EXPECT_EQ(r.creados, 1) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.contains(
                        QStringLiteral("Se completo la anulacion de una sincronizacion anterior al registro "
                                       "de versiones (que empezo el 10/03/2026 12:00:00)")) &&
                    mensaje.contains(QStringLiteral("K-900 (articulo 900)")))
            << mensaje.toStdString();
        return;
    }
    // 900 stays, with its row holding what stood before 7.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
              1)
        << mensaje.toStdString();
    EXPECT_EQ(filaDe900(), antesDe7) << mensaje.toStdString();
    EXPECT_EQ(r.creados, 0) << mensaje.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CreadosAnterioresCasoTest,
    ::testing::Values(
        Caso{"NadaEntreLasDos", nullptr, true},
        Caso{"OtroProgramaEscribeLaFilaEntreLasDos",
             "UPDATE V_MA_PRECIOS SET PRECIO1 = 115 WHERE IDARTICULO = '%1'", false},
        Caso{"LasVersionesDeLasFilasFaltanEntreLasDos",
             "DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_CAMBIO; UPDATE V_MA_PRECIOS SET PRECIO1 = 110 WHERE "
             "IDARTICULO = '%1'",
             false}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
} // namespace corvina::test
