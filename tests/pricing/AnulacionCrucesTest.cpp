// Where the roads of the undo cross: a reception of a program that kept no versions (made before
// them, or after them by such a program) and a later one that kept them, over the same articles,
// undone in either order, each undo in a program of its own (a new connection: nothing one undo left
// on its connection is there for the next), one of them stopped part way and completed by the next.
// And what the message says of a reception without versions: when the versions began, or when the
// reception wrote and that its program kept none.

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

class AnulacionCrucesTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        gDB().SinMensajes = true;
        CrearTablaSnapshot();
        QuitarVersiones(base);
        for (int i = 1; i <= 3; ++i) {
            articulo(i, 100);
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) "
                               "VALUES ('%1', '  10', 'C', 100, 100)")
                    .arg(id(i)));
        }
    }
    void TearDown() override
    {
        FijarFilasPorPasoAnulacion(0);
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    void articulo(int n, int costo)
    {
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                                 "COSTO, PRECIO1) VALUES ('%1', 'art %2', 'K-%2', %3, %3)")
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
    // This version opens the database: the versions begin at `desde`.
    void versionesDesde(const QString& desde)
    {
        ensureChangeRecord(gDB().gCnn);
        base.execNative(QStringLiteral("UPDATE CORVINA_VERSION SET Desde = '%1'").arg(desde));
    }
    // A reception of a program without versions at `momento` (its copies and history rows of that
    // second): `copias` copied and set to `costo` with their purchase rows, `altas` created with one;
    // then its record of what it left in each row, as such a program keeps it.
    void sinVersiones(int n, const QString& momento, const std::vector<int>& copias, int costo,
                      const std::vector<int>& altas = {})
    {
        recepcion(n, momento);
        QStringList suyos;
        for (const int i : copias) {
            ASSERT_EQ(GuardarSnapshotArticulo(n, id(i)), QString());
            base.exec(QStringLiteral(
                          "UPDATE V_MA_ARTICULOS SET COSTO = %2, PRECIO1 = %2, FHULTIMOCOSTO = '%3' "
                          "WHERE IDARTICULO = '%1'; UPDATE V_MA_PRECIOS SET COSTO = %2 WHERE IDARTICULO = "
                          "'%1'")
                          .arg(id(i))
                          .arg(costo)
                          .arg(momento));
            historial(n, 'M', i, costo);
            suyos << QLatin1Char('\'') + id(i) + QLatin1Char('\'');
        }
        for (const int i : altas) {
            articulo(i, costo);
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) "
                               "VALUES ('%1', '  10', 'C', %2, %2)")
                    .arg(id(i))
                    .arg(costo));
            historial(n, 'A', i, costo);
            suyos << QLatin1Char('\'') + id(i) + QLatin1Char('\'');
        }
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET FechaHora = '%1' WHERE Transmision = %2; "
                           "UPDATE V_AV_AzeciosProvHis SET FechaHora = '%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
        const QString articulos = QLatin1Char('(') + suyos.join(QLatin1Char(',')) + QLatin1Char(')');
        base.execNative(
            QStringLiteral(
                "UPDATE V_MA_PRECIOS SET ACTUALIZABASE = 1 WHERE TIPOLISTA = 'C' AND IDARTICULO IN %2; "
                "INSERT INTO V_AV_AzeciosGrabados (Transmision, IdArticulo, IdLista, TipoLista, Articulo, "
                "IdFila, "
                "Costo, Impuestos, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, Precio8, "
                "Utilidad, TasaIVA, FhUltimoCosto, Texto, Descripcion) SELECT %1, IDARTICULO, '', '', "
                "IDARTICULO, ID, COSTO, IMPUESTOS, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, "
                "PRECIO7, PRECIO8, UTILIDAD, TASAIVA, FHULTIMOCOSTO, OBSERVACIONES, DESCRIPCION FROM "
                "V_MA_ARTICULOS WHERE IDARTICULO IN %2; INSERT INTO V_AV_AzeciosGrabados (Transmision, "
                "IdArticulo, IdLista, TipoLista, Articulo, IdFila, Costo, Precio1, Precio2, Precio3, "
                "Precio4, "
                "Precio5, Precio6, Precio7, Precio8, Utilidad) SELECT %1, IDARTICULO, IDLISTA, "
                "IFNULL(TIPOLISTA, ''), IDARTICULO, ID, COSTO, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, "
                "PRECIO6, PRECIO7, PRECIO8, UTILIDAD FROM V_MA_PRECIOS WHERE IDARTICULO IN %2")
                .arg(n)
                .arg(articulos));
    }
    void historial(int n, char tipo, int articulo, int nuevo)
    {
        base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('%1', GETDATE(), '%2', %3, 0, %4)")
                      .arg(QLatin1Char(tipo))
                      .arg(id(articulo))
                      .arg(nuevo)
                      .arg(n));
    }
    // A reception of a program with versions: one stretch that copies `copias` and sets their cost,
    // in the article and its purchase row.
    void conVersiones(int n, const QString& momento, const std::vector<int>& copias, int costo)
    {
        recepcion(n, momento);
        ado::Connection& cn = gDB().gCnn;
        ASSERT_TRUE(cn.beginTrans());
        ASSERT_EQ(AbrirVersionesRecepcion(n), QString());
        for (const int i : copias) {
            ASSERT_EQ(GuardarSnapshotArticulo(n, id(i)), QString());
            cn.errors().clear();
            cn.executeBatch(
                QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %2, PRECIO1 = %2 WHERE IDARTICULO = "
                               "'%1'; UPDATE V_MA_PRECIOS SET COSTO = %2 WHERE IDARTICULO = '%1'")
                    .arg(id(i))
                    .arg(costo));
            ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        }
        ASSERT_EQ(CerrarVersionesRecepcion(), QString());
        ASSERT_TRUE(cn.commitTrans());
    }
    // Each undo is a program's own: a new connection, without what an earlier undo left on its own.
    ResultadoAnulacion anular(int n, const AvanceAnulacion& avance = {})
    {
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        return AnularRecepcion(n, QStringLiteral("COSTO"), avance);
    }
    QStringList estado()
    {
        return base.lines(
                   QStringLiteral("SELECT 'A', ID, IDARTICULO, COSTO, PRECIO1 FROM V_MA_ARTICULOS ORDER BY "
                                  "ID")) +
               base.lines(QStringLiteral(
                   "SELECT 'P', ID, IDARTICULO, IDLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS ORDER BY ID"));
    }

    QString usuarioAnterior;
};

// An undo as an order takes it: of a reception, or of one stopped after its first step (`detenida`).
struct Anular {
    int recepcion;
    bool detenida = false;
};

struct Orden {
    const char* nombre;
    std::vector<Anular> undos;
};

class CrucesOrdenTest : public AnulacionCrucesTest, public ::testing::WithParamInterface<Orden> {};

// The upgrade road: reception 5 of a program before the versions changes articles 1 and 2 and creates
// 900; this version opens the database; reception 6, with versions, changes 1 and 900. Undone in
// either order, one undo stopped part way and completed by the next: every row ends as it stood
// before 5, and 900 is gone.
TEST_P(CrucesOrdenTest, ReceptionsWithAndWithoutVersionsEndBeforeBoth)
{
    const QStringList inicial = estado();
    sinVersiones(5, QStringLiteral("2026-03-10 10:00:05"), {1, 2}, 110, {900});
    versionesDesde(QStringLiteral("2026-03-10 12:00:00"));
    conVersiones(6, QStringLiteral("2026-03-11 10:00:05"), {1, 900}, 120);

    FijarFilasPorPasoAnulacion(1);
    for (const Anular& undo : GetParam().undos) {
        SCOPED_TRACE(testing::Message()
                     << "anulacion de " << undo.recepcion << (undo.detenida ? " detenida" : ""));
        const ResultadoAnulacion r =
            anular(undo.recepcion, [&](long hechos, long) { return !undo.detenida || hechos == 0; });
        const QString mensaje = MensajeAnulacion(undo.recepcion, r);
        if (undo.detenida) {
            ASSERT_TRUE(r.cancelada) << r.error.toStdString();
            EXPECT_FALSE(RecepcionAnulada(undo.recepcion));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(RecepcionAnulada(undo.recepcion));
        // Reception 5 was made before the versions; 6 completes what 5's undo left of it.
        if (r.sinComprobar.cuenta > 0) {
            EXPECT_TRUE(mensaje.contains(
                undo.recepcion == 5
                    ? QStringLiteral(
                          "Esta sincronizacion es anterior al registro de versiones (que empezo el "
                          "10/03/2026 12:00:00): no se pudo comprobar que otro programa no haya "
                          "cambiado antes de esa fecha")
                    : QStringLiteral("Se completo la anulacion de una sincronizacion anterior al registro de "
                                     "versiones (que empezo el 10/03/2026 12:00:00)")))
                << mensaje.toStdString();
        }
    }
    EXPECT_EQ(estado(), inicial);
}

INSTANTIATE_TEST_SUITE_P(Ordenes, CrucesOrdenTest,
                         ::testing::Values(Orden{"AnteriorYDespuesLaDeVersiones", {{5}, {6}}},
                                           Orden{"LaDeVersionesYDespuesLaAnterior", {{6}, {5}}},
                                           Orden{"LaDeVersionesDetenidaYCompletada", {{5}, {6, true}, {6}}},
                                           Orden{"LaAnteriorDetenidaYCompletada", {{5, true}, {5}, {6}}}),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Two receptions of a program without versions made after they began: 5 creates article 900, 6 (which
// creates none) changes it. 5's undo leaves it (6 wrote it since); 6's undo completes 5's and deletes
// it as 5's undo would have, unless a customer's table names it: then it stays.
TEST_F(AnulacionCrucesTest,
       AnUndoThatCreatedNothingKeepsTheArticlesACustomersTableNamesWhileCompletingAnother)
{
    base.exec(QStringLiteral("CREATE TABLE MIS_PEDIDOS (Codigo varchar(40) NULL)"));
    for (const bool nombrado : {false, true}) {
        SCOPED_TRACE(nombrado ? "nombrado" : "sin nombrar");
        if (nombrado)
            base.exec(
                QStringLiteral("INSERT INTO MIS_PEDIDOS (Codigo) VALUES ('%1')").arg(id(900 + nombrado)));
        const int a = nombrado ? 7 : 5;
        const int b = a + 1;
        const int alta = 900 + (nombrado ? 1 : 0);
        versionesDesde(QStringLiteral("2026-03-01 12:00:00"));
        sinVersiones(a, QStringLiteral("2026-03-10 10:00:05"), {1}, 110 + a, {alta});
        sinVersiones(b, QStringLiteral("2026-03-11 10:00:05"), {1, alta}, 120 + a);
        ResultadoAnulacion r = anular(a);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.creados, 0);
        r = anular(b);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_GT(r.completadas, 0);
        EXPECT_EQ(
            base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(alta))),
            nombrado ? 1 : 0);
        EXPECT_EQ(r.creados, nombrado ? 0 : 1);
        EXPECT_EQ(
            base.lines(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(1))),
            QStringList{QStringLiteral("100")});
    }
}

// The undo of a reception without versions names what it gave back without being able to check it,
// and says why: made before the versions began (and when they began), or made after they began by a
// program that kept none (and when it wrote). A later reception's undo that completes the latter's
// says so too.
TEST_F(AnulacionCrucesTest, TheMessageSaysWhenTheVersionsBeganOrWhenTheReceptionWasMadeWithoutThem)
{
    const QString desde = QStringLiteral("2026-12-17 11:39:39");
    const QString devuelto = QStringLiteral(
        "lo que se devolvio o se borro (4): K-1 (articulo 1), K-2 (articulo 2), K-1 (articulo 1, lista 10), "
        "K-2 (articulo 2, lista 10)");
    struct Caso {
        const char* momento;
        const char* porque;
    };
    const Caso casos[] = {
        {"2026-12-17 10:05:00", "Esta sincronizacion es anterior al registro de versiones (que empezo el "
                                "17/12/2026 11:39:39): no se pudo comprobar que otro programa no haya "
                                "cambiado antes de esa fecha "},
        {"2026-12-17 12:23:59", "Esta sincronizacion (del 17/12/2026 12:23:59) la hizo un programa que no "
                                "llevaba el registro de versiones: no se pudo comprobar que otro programa no "
                                "haya cambiado despues de ella "},
    };
    int n = 5;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.momento);
        const QString momento = QString::fromLatin1(caso.momento);
        const bool antes = momento < desde;
        if (!antes)
            versionesDesde(desde);
        sinVersiones(n, momento, {1, 2}, 110 + n);
        if (antes)
            versionesDesde(desde);
        const ResultadoAnulacion r = anular(n);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.articulos, 2);
        EXPECT_EQ(r.programaSinVersiones, !antes);
        const QString mensaje = MensajeAnulacion(n, r);
        EXPECT_TRUE(
            mensaje.endsWith(QStringLiteral("\r\n\r\n") + QString::fromLatin1(caso.porque) + devuelto))
            << mensaje.toStdString();
        ++n;
    }

    // Another one of that program after the versions began, and one with versions over the same
    // articles: the first one's undo leaves them, the later one's completes it.
    sinVersiones(7, QStringLiteral("2026-12-17 13:00:05"), {1, 2}, 130);
    conVersiones(8, QStringLiteral("2026-12-17 14:00:05"), {1, 2}, 140);
    ResultadoAnulacion r = anular(7);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulosCambiados.cuenta, 2);
    r = anular(8);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(8, r);
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("\r\n\r\nSe completo la anulacion de una sincronizacion "
                                        "anterior hecha sin el registro de versiones: no se pudo "
                                        "comprobar que otro programa no haya cambiado despues de ella "
                                        "lo que se devolvio o se borro (4): ")))
        << mensaje.toStdString();
    EXPECT_EQ(base.lines(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE ID <= 3 ORDER BY ID")),
              (QStringList{QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100")}));
}

// A reception of a program without versions sets the cost of articles 1 and 2 and stamps the date of
// the change; another program then puts article 1's prices back, but not its date. The article was
// written since and cannot go back whole: it stays, named, and its purchase row stays with it. (Once
// the article was taken for back already, with the reception's date, while its row went back.)
TEST_F(AnulacionCrucesTest, AnArticleWhosePricesAnotherProgramPutBackStaysWithItsRowsNamed)
{
    versionesDesde(QStringLiteral("2026-03-01 12:00:00"));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET FHULTIMOCOSTO = '2026-03-09 08:00:00'"));
    sinVersiones(5, QStringLiteral("2026-03-10 10:00:05"), {1, 2}, 110);
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 100, PRECIO1 = 100 WHERE IDARTICULO = '%1'")
                  .arg(id(1)));

    const ResultadoAnulacion r = anular(5);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_EQ(r.articulos, 1);
    EXPECT_EQ(r.articulosCambiados.cuenta, 1);
    EXPECT_TRUE(mensaje.contains(QStringLiteral(
        "- 1 articulo cambio despues de esta sincronizacion y queda como esta: K-1 (articulo 1)")))
        << mensaje.toStdString();
    EXPECT_EQ(
        base.lines(QStringLiteral("SELECT IDARTICULO, COSTO, FHULTIMOCOSTO FROM V_MA_ARTICULOS WHERE ID "
                                  "<= 2 ORDER BY ID")),
        (QStringList{id(1) + QStringLiteral("|100|2026-03-10 10:00:05"),
                     id(2) + QStringLiteral("|100|2026-03-09 08:00:00")}));
    EXPECT_EQ(
        base.lines(QStringLiteral("SELECT IDARTICULO, COSTO FROM V_MA_PRECIOS WHERE ID <= 2 ORDER BY ID")),
        (QStringList{id(1) + QStringLiteral("|110"), id(2) + QStringLiteral("|100")}));
}

} // namespace
} // namespace corvina::test
