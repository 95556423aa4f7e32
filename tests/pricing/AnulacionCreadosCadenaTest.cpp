// An article created by a reception of a program without versions, written by a second such reception,
// which this version undoes once the versions began, and then written by a reception with versions.
// The first reception's undo leaves the article (the last wrote it since); the last one's undo gives
// it back and, where the versions tell that nothing wrote it since the second one's undo, completes
// the first undo by deleting it. Decided by versions, not by values: a write of the same values
// keeps it. An article such a completion leaves is named.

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

class AnulacionCreadosCadenaTest : public BaseFamiliaTest {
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
    // The record a program without versions keeps of what reception n left in article 900 and its row,
    // and its history rows' moment.
    void registrar(int n, const QString& momento)
    {
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosProvHis SET FechaHora = '%1' WHERE Transmision = %2; "
                           "UPDATE V_AV_AzeciosSnapshot SET FechaHora = '%1' WHERE Transmision = %2")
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
    // Reception 5, before the versions, creates article 900 with its purchase row (its history row 'A').
    void crea(int n, const QString& momento)
    {
        recepcion(n, momento);
        articulo(900, 110);
        base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 110, 0, %2)")
                      .arg(id(900))
                      .arg(n));
        registrar(n, momento);
    }
    // Reception 6, before the versions, copies 900 and sets its cost.
    void escribeSinVersiones(int n, const QString& momento, int costo)
    {
        recepcion(n, momento);
        ASSERT_EQ(GuardarSnapshotArticulo(n, id(900)), QString());
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %2, PRECIO1 = %2 WHERE IDARTICULO = "
                                 "'%1'; UPDATE V_MA_PRECIOS SET COSTO = %2 WHERE IDARTICULO = '%1'; INSERT "
                                 "INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('M', GETDATE(), '%1', %2, 110, %3)")
                      .arg(id(900))
                      .arg(costo)
                      .arg(n));
        registrar(n, momento);
    }
    // A reception with versions: one stretch that copies 900 and sets its cost.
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
    QStringList unidad900()
    {
        return base.lines(QStringLiteral("SELECT 'A', COSTO, PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = "
                                         "'%1' UNION ALL SELECT 'P', COSTO, PRECIO1 FROM V_MA_PRECIOS WHERE "
                                         "IDARTICULO = '%1'")
                              .arg(id(900)));
    }

    QString usuarioAnterior;
};

// What becomes of 900 at the undo of 7.
enum class Fin {
    Borrado,  // deleted, completing 5's undo, named as not checked before the versions began
    Queda,    // left as 7 found it: something not undone may have written it since 5
    Nombrado, // left as 7 found it, and named: other data name it
};

struct Caso {
    const char* nombre;
    // Whether 6 is undone (by this version, once the versions began) before 7 runs.
    bool anula6;
    // What happens between 6 (or its undo) and 7 (the article's code in %1), if anything.
    const char* entre;
    Fin fin;
};

class CreadosCadenaCasoTest : public AnulacionCreadosCadenaTest,
                              public ::testing::WithParamInterface<Caso> {};

// 5 (before the versions) creates 900; 6 (before the versions) sets its cost; this version opens the
// database; 6 is undone (900 holds again what 5 created, without a version); 7 writes 900; 5's undo
// leaves it, changed since. 7's undo gives it back and, where 7 found it without a version and no gap
// of the versions came after 6's undo, 6 left nothing of its own there: it goes down to 5 and deletes
// it. Another program's write since 6's undo (even of the same values) gives the row a version, and a
// gap of the triggers tells nothing: 900 stays as 7 found it; so it does where 6 stands.
TEST_P(CreadosCadenaCasoTest, TheUndoOfTheLastReceptionCompletesTheOldestOnesCreatedArticle)
{
    const Caso& caso = GetParam();
    const QStringList inicial = estado();
    crea(5, QStringLiteral("2026-03-10 10:00:05"));
    escribeSinVersiones(6, QStringLiteral("2026-03-10 11:00:05"), 120);
    ensureChangeRecord(gDB().gCnn);
    base.execNative(QStringLiteral("UPDATE CORVINA_VERSION SET Desde = '2026-03-10 12:00:00'"));
    ResultadoAnulacion r;
    if (caso.anula6) {
        r = anular(6);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(unidad900(), (QStringList{QStringLiteral("A|110|110"), QStringLiteral("P|110|110")}));
    }
    if (caso.entre) {
        base.execNative(QString::fromLatin1(caso.entre).arg(id(900)));
        // The program opens the database again: triggers made again are a gap of the versions.
        ensureChangeRecord(gDB().gCnn);
    }
    const QStringList antesDe7 = unidad900();
    conVersiones(7, QStringLiteral("2026-03-12 10:00:05"), 130);
    r = anular(5);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.creadosCambiados.cuenta, 1) << MensajeAnulacion(5, r).toStdString();
    r = anular(7);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(7, r);
    EXPECT_TRUE(RecepcionAnulada(7));
    if (caso.fin == Fin::Borrado) {
        EXPECT_EQ(estado(), inicial) << mensaje.toStdString();
        EXPECT_EQ(r.creados, 1) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.contains(
                        QStringLiteral("Se completo la anulacion de una sincronizacion anterior al registro "
                                       "de versiones (que empezo el 10/03/2026 12:00:00)")) &&
                    mensaje.contains(QStringLiteral("K-900 (articulo 900)")))
            << mensaje.toStdString();
        return;
    }
    EXPECT_EQ(unidad900(), antesDe7) << mensaje.toStdString();
    EXPECT_EQ(r.creados, 0) << mensaje.toStdString();
    if (caso.fin == Fin::Nombrado) {
        EXPECT_EQ(r.creadosNombrados.codigos, QStringList{QStringLiteral("K-900 (articulo 900)")})
            << mensaje.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CreadosCadenaCasoTest,
    ::testing::Values(
        Caso{"NadaEntreLaAnulacionY7", true, nullptr, Fin::Borrado},
        Caso{"OtroProgramaEscribeLosMismosValores", true,
             "UPDATE V_MA_PRECIOS SET COSTO = COSTO WHERE IDARTICULO = '%1'", Fin::Queda},
        // (Article 1 written first: the versions' table holds a row, so the triggers made again are
        // taken for a gap.)
        Caso{
            "FaltaUnDisparadorDeLasVersiones", true,
            "UPDATE V_MA_ARTICULOS SET PRECIO1 = 100 WHERE ID = 1; DROP TRIGGER "
            "TR_CAMBIOS_VERSION_PRECIO_CAMBIO; UPDATE V_MA_PRECIOS SET COSTO = COSTO WHERE IDARTICULO = '%1'",
            Fin::Queda},
        Caso{"LaDelMedioNoSeAnulo", false, nullptr, Fin::Queda},
        Caso{"UnaTablaDelClienteLoNombra", true,
             "CREATE TABLE \"MIS ARTICULOS\" (Id INTEGER PRIMARY KEY, \"Cod Art\" TEXT); INSERT INTO \"MIS "
             "ARTICULOS\" (\"Cod Art\") VALUES ('%1')",
             Fin::Nombrado}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
} // namespace corvina::test
