// What an undo writes keeps who wrote the row last, an article and its price-list rows stay one unit
// when one of them was deleted and inserted again, and every column a reception changed goes back,
// the purchase rows' ActualizaBase included. The receptions are written by hand as the programs
// write them: this version's inside its versions, an older program's (copies without the newer
// columns, no versions of its own, no record of what it wrote) by plain statements. Each case
// compares the whole of the articles and price-list rows but the columns that stamp their last
// writer (DESDETRIGGER, USUARIO).

#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"
#include "pricing/EstadoDeLaBase.h"

#include <QDateTime>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionProcedenciaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        CrearTablaSnapshot();
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    // A database without the rows' versions (made before them): a reception written on it keeps
    // none, and its undo takes the road of the receptions made before the versions.
    void sinVersiones() { QuitarVersiones(base); }
    // The versions began a day ago (this version opened the database then).
    void versionesDesdeAyer()
    {
        base.execNative(
            QStringLiteral("UPDATE CORVINA_VERSION SET Desde = datetime('now', 'localtime', '-1 day')"));
    }

    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    // Articles 1..3 (supplier's code K-n) with a purchase row (list 10) and a sale row (list 1);
    // the purchase rows hold ActualizaBase 0, but article 3's, which holds none.
    void articulos()
    {
        for (int i = 1; i <= 3; ++i) {
            base.exec(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                               "COSTO, PRECIO1, UTILIDAD, IDUNIDAD) VALUES ('%1', 'Articulo %2', 'K-%2', "
                               "100, 130, 30, '   1')")
                    .arg(id(i))
                    .arg(i));
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1, "
                               "ActualizaBase) VALUES ('%1', '  10', 'C', 100, 0, %2), ('%1', '   1', "
                               "'V', 100, 130, 0)")
                    .arg(id(i), i == 3 ? QStringLiteral("NULL") : QStringLiteral("0")));
        }
    }
    void recepcion(int n)
    {
        const QDateTime ahora = QDateTime::currentDateTime();
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '%2', '%3', "
                           "'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n)
                .arg(ahora.toString(QStringLiteral("yyyy-MM-dd")), ahora.toString(QStringLiteral("HH:mm"))));
    }
    // A reception of this version: each article copied, then the statements, inside its versions
    // where the database keeps them.
    void recepcionPropia(int n, const std::vector<int>& copias, const QStringList& sentencias)
    {
        recepcion(n);
        EscribirRecepcionPropia(n, copias, sentencias);
    }
    // A reception of an older program: its copies hold the columns that program knew, and it keeps
    // neither versions nor a record of what it wrote.
    void recepcionAnterior(int n, const std::vector<int>& copias, const QStringList& sentencias)
    {
        recepcion(n);
        const QString columnas = QStringLiteral(
            "INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista, Costo, "
            "Impuestos, "
            "Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, Precio8, Utilidad, TasaIVA, "
            "FhUltimoCosto, Usuario) ");
        for (const int i : copias) {
            base.exec(columnas +
                      QStringLiteral("SELECT %1, IDARTICULO, '', '', COSTO, IMPUESTOS, PRECIO1, "
                                     "PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8, "
                                     "UTILIDAD, TASAIVA, FHULTIMOCOSTO, 'ana' FROM V_MA_ARTICULOS "
                                     "WHERE IDARTICULO = '%2'")
                          .arg(n)
                          .arg(id(i)));
            base.exec(columnas +
                      QStringLiteral("SELECT %1, IDARTICULO, ISNULL(IDLISTA,''), ISNULL(TIPOLISTA,''), "
                                     "COSTO, NULL, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, "
                                     "PRECIO6, PRECIO7, PRECIO8, UTILIDAD, NULL, NULL, 'ana' FROM "
                                     "V_MA_PRECIOS WHERE IDARTICULO = '%2'")
                          .arg(n)
                          .arg(id(i)));
        }
        for (const QString& sql : sentencias)
            base.exec(sql);
    }

    // Every article and price-list row, each as its code (and list) and every column but its ID and
    // the stamps of its last writer, sorted.
    QStringList estado() { return EstadoArticulosYListas(base.connection()); }
    static void comparar(const QStringList& esperado, const QStringList& obtenido)
    {
        QStringList faltan;
        QStringList sobran;
        for (const QString& l : esperado)
            if (!obtenido.contains(l))
                faltan << l;
        for (const QString& l : obtenido)
            if (!esperado.contains(l))
                sobran << l;
        EXPECT_TRUE(faltan.isEmpty() && sobran.isEmpty())
            << "esperadas:\n  " << faltan.join(QStringLiteral("\n  ")).toStdString() << "\nobtenidas:\n  "
            << sobran.join(QStringLiteral("\n  ")).toStdString();
    }
    ResultadoAnulacion anular(int n, QString& mensaje) { return AnularConMensaje(n, mensaje); }

    QString usuarioAnterior;
};

// The run's writes of a reception: costs and sale prices of articles 1..3, their rows' costs, and
// ActualizaBase set on the purchase rows.
const QStringList kEscriturasRecepcion{
    QStringLiteral(
        "UPDATE V_MA_ARTICULOS SET COSTO = 110, PRECIO1 = 143, FHULTIMOCOSTO = '2026-12-17 10:00:00'"),
    QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = 110, ActualizaBase = CASE WHEN TIPOLISTA = 'C' THEN 1 "
                   "ELSE ActualizaBase END")};

// This version runs A over articles 1..3 and creates article 900; an older program runs B over the
// same articles, 900 included; this version undoes B, then A. B's undo gives back what A left; A's
// undo finds its rows as it left them (B's undo wrote them back, and nobody else wrote them), gives
// every one back and deletes the article it created: the whole state is the one before A.
TEST_F(AnulacionProcedenciaTest, AnOlderProgramsReceptionUndoneInBetweenLeavesTheEarlierOneItsRows)
{
    articulos();
    versionesDesdeAyer();
    const QStringList antes = estado();
    QStringList a = kEscriturasRecepcion;
    a << QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                        "IDUNIDAD) VALUES ('%1', 'Alta', 'K-900', 50, '   1')")
             .arg(id(900))
      << QStringLiteral(
             "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, ActualizaBase) VALUES "
             "('%1', '  10', 'C', 50, 1)")
             .arg(id(900))
      << QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                        "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 50, 0, 2)")
             .arg(id(900));
    recepcionPropia(2, {1, 2, 3}, a);
    const QStringList trasA = estado();
    recepcionAnterior(3, {1, 2, 3, 900},
                      {QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 120, PRECIO1 = 156"),
                       QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = 120")});

    QString mensaje;
    ResultadoAnulacion r = anular(3, mensaje);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulos, 4);
    EXPECT_EQ(r.filas, 7);
    comparar(trasA, estado());

    r = anular(2, mensaje);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta +
                  r.creadosNombrados.cuenta,
              0);
    EXPECT_EQ(r.articulos, 3);
    EXPECT_EQ(r.filas, 6);
    EXPECT_EQ(r.creados, 1);
    // B's undo could not tell whether another program wrote those rows: A's names them as not checked.
    EXPECT_EQ(r.devueltosPorOtraAnulacion.cuenta, 4);
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    comparar(antes, estado());
}

// After a reception, another program deletes article 2's purchase row and inserts it again with the
// same values (a new row), and does the same with article 3 itself. Each of those articles stays
// with all its rows as the reception left them, named once by the row inserted again; article 1
// goes back with its rows; the message says so, never that a row no longer exists.
TEST_F(AnulacionProcedenciaTest, AnArticleStaysWithItsRowsWhenOneOfThemWasDeletedAndInsertedAgain)
{
    articulos();
    const QStringList antes = estado();
    recepcionPropia(2, {1, 2, 3}, kEscriturasRecepcion);
    const QStringList trasRecepcion = estado();
    // Another program, in new rows (IDs no row held).
    const auto deNuevo = [&](const QString& tabla, const QString& donde) {
        base.execNative(
            QStringLiteral("CREATE TABLE Copia AS SELECT * FROM %1 WHERE %2; UPDATE Copia SET ID = "
                           "(SELECT MAX(ID) + 100 FROM %1); DELETE FROM %1 WHERE %2; INSERT INTO %1 "
                           "SELECT * FROM Copia; DROP TABLE Copia")
                .arg(tabla, donde));
    };
    deNuevo(QStringLiteral("V_MA_PRECIOS"),
            QStringLiteral("IDARTICULO = '%1' AND IDLISTA = '  10'").arg(id(2)));
    deNuevo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(3)));
    ASSERT_EQ(estado(), trasRecepcion) << "the same values, in new rows";

    QString mensaje;
    const ResultadoAnulacion r = anular(2, mensaje);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.filasReinsertadas.codigos, QStringList{QStringLiteral("K-2 (articulo 2, lista 10)")});
    EXPECT_EQ(r.articulosReinsertados.codigos, QStringList{QStringLiteral("K-3 (articulo 3)")});
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta, 0) << "each named once";
    EXPECT_EQ(r.articulosSinRestaurar + r.filasSinRestaurar, 0);
    EXPECT_EQ(r.articulos, 1);
    EXPECT_EQ(r.filas, 2);
    EXPECT_TRUE(mensaje.contains(
        QStringLiteral("1 fila de lista de precios se borro y se volvio a insertar despues de esta "
                       "sincronizacion; queda como esta, con su articulo: K-2 (articulo 2, lista 10)")));
    EXPECT_TRUE(mensaje.contains(
        QStringLiteral("1 articulo se borro y se volvio a insertar despues de esta sincronizacion; queda "
                       "como esta, con sus filas de listas de precios: K-3 (articulo 3)")));
    EXPECT_FALSE(mensaje.contains(QStringLiteral("ya no existe")));
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    // Article 1 and its rows as before; articles 2 and 3 and theirs as the reception left them.
    QStringList esperado;
    for (const QString& l : antes)
        if (l.contains(QStringLiteral("IDARTICULO=") + id(1)))
            esperado << l;
    for (const QString& l : trasRecepcion)
        if (!l.contains(QStringLiteral("IDARTICULO=") + id(1)))
            esperado << l;
    esperado.sort();
    comparar(esperado, estado());
}

// A reception that sets ActualizaBase on purchase rows that held 0 or none (article 3's, whose cost
// it wrote again unchanged) is undone to the whole state before it, on both roads: with versions,
// and on a database without them.
class ActualizaBaseTest : public AnulacionProcedenciaTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ActualizaBaseTest, EveryColumnTheReceptionChangedGoesBack)
{
    if (!GetParam())
        sinVersiones();
    articulos();
    const QStringList antes = estado();
    recepcionPropia(
        2, {1, 2, 3},
        {QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 110, PRECIO1 = 143 WHERE IDARTICULO <> '%1'")
             .arg(id(3)),
         QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = CASE WHEN IDARTICULO = '%1' THEN COSTO ELSE "
                        "110 END, ActualizaBase = CASE WHEN TIPOLISTA = 'C' THEN 1 ELSE ActualizaBase "
                        "END")
             .arg(id(3))});
    ASSERT_EQ(base.lines(QStringLiteral("SELECT ActualizaBase FROM V_MA_PRECIOS WHERE TIPOLISTA = 'C'")),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));

    QString mensaje;
    const ResultadoAnulacion r = anular(2, mensaje);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulos, 2);
    EXPECT_EQ(r.filas, 5) << "article 3's purchase row for its ActualizaBase alone";
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta, 0);
    EXPECT_EQ(mensaje.contains(QStringLiteral("exactamente")), GetParam());
    comparar(antes, estado());
}

// The same reception, its copies as a program that kept no ActualizaBase took them: the purchase
// rows keep the 1 the run set, and the message names them instead of saying "exactamente".
// The purchase rows whose ActualizaBase the copies did not keep (this version's copies emptied of it,
// or an older program's on a database without versions) keep the 1 the run set and are named, on
// both roads, also when the undo was stopped after its first step and completed by another: the rows
// the stopped part gave back are named by the undo that completes it.
TEST_F(AnulacionProcedenciaTest, APurchaseRowsActualizaBaseACopyDidNotKeepIsNamed)
{
    const struct {
        const char* caso;
        bool conVersiones;
        bool detenida;
    } casos[] = {
        {"con versiones", true, false},
        {"con versiones, detenida y completada", true, true},
        {"sin versiones", false, false},
        {"sin versiones, detenida y completada", false, true},
    };
    int n = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ++n;
        base.execNative(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        base.execNative(QStringLiteral("DELETE FROM V_MA_PRECIOS"));
        base.execNative(QStringLiteral("DELETE FROM V_AV_AzeciosSnapshot"));
        if (!c.conVersiones)
            sinVersiones();
        articulos();
        if (c.conVersiones) {
            recepcionPropia(n, {1, 2, 3}, kEscriturasRecepcion);
            base.execNative(QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET ActualizaBase = NULL"));
        } else {
            recepcionAnterior(n, {1, 2, 3}, kEscriturasRecepcion);
        }
        if (c.detenida) {
            FijarFilasPorPasoAnulacion(1);
            int pasos = 0;
            const ResultadoAnulacion parte =
                AnularRecepcion(n, QStringLiteral("COSTO"), [&pasos](long, long) { return ++pasos < 2; });
            ASSERT_TRUE(parte.cancelada) << parte.error.toStdString();
            EXPECT_GE(base.count(QStringLiteral("V_AV_AzeciosAnulacionNombres")), 1);
        }
        QString mensaje;
        const ResultadoAnulacion r = anular(n, mensaje);
        FijarFilasPorPasoAnulacion(0);
        SCOPED_TRACE(mensaje.toStdString());
        EXPECT_EQ(r.filasSinActualizaBase.ordenados(),
                  (QStringList{QStringLiteral("K-1 (articulo 1, lista 10)"),
                               QStringLiteral("K-2 (articulo 2, lista 10)"),
                               QStringLiteral("K-3 (articulo 3, lista 10)")}));
        EXPECT_TRUE(
            mensaje.contains(QStringLiteral("3 filas de listas de compra quedan con ActualizaBase en 1")));
        EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
        EXPECT_EQ(
            base.lines(QStringLiteral("SELECT ActualizaBase, COSTO FROM V_MA_PRECIOS WHERE TIPOLISTA = 'C'")),
            (QStringList{QStringLiteral("1|100"), QStringLiteral("1|100"), QStringLiteral("1|100")}));
        // Marked undone, the reception keeps no names.
        EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosAnulacionNombres")), 0);
    }
}

// An undo stopped after its stretches had given every row back, before its mark (a reception whose
// supplier prices did not change: no price history to undo). Run again it finds nothing left to do:
// the versions its earlier part took say that part wrote, so the reception is marked undone, not
// called one that left nothing to undo and left open.
TEST_F(AnulacionProcedenciaTest, AnUndoStoppedBeforeItsMarkEndsWhenRunAgainWithNothingLeft)
{
    articulos();
    const QStringList antes = EstadoArticulosYListas(gDB().gCnn);
    recepcionPropia(2, {1, 2, 3}, kEscriturasRecepcion);
    FijarFilasPorPasoAnulacion(1);
    int avisos = 0;
    // The start and a notice after each of the three steps: stopped at the last one.
    const ResultadoAnulacion parte =
        AnularRecepcion(2, QStringLiteral("COSTO"), [&avisos](long, long) { return ++avisos < 4; });
    FijarFilasPorPasoAnulacion(0);
    ASSERT_TRUE(parte.cancelada) << parte.error.toStdString();
    ASSERT_FALSE(RecepcionAnulada(2));
    ASSERT_EQ(EstadoArticulosYListas(gDB().gCnn), antes);

    QString mensaje;
    const ResultadoAnulacion r = anular(2, mensaje);
    EXPECT_FALSE(r.nada);
    EXPECT_TRUE(r.parteAnterior);
    EXPECT_TRUE(RecepcionAnulada(2));
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Sincronizacion 2 anulada."))) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
    EXPECT_EQ(EstadoArticulosYListas(gDB().gCnn), antes);
}

// Reception 2 created articles 900 and 901; reception 3 wrote them (and articles 1..3); the undo of
// reception 2 left them for reception 3's. The undo of reception 3 gives them back to what reception
// 2 left and completes its undo: it deletes them. Stopped after the step that deleted article 900,
// or after its last step (before its mark), and run again: an article gone whose copy holds the write
// of the undone reception that created it is where that undo leaves it, not "ya no existe", and the
// undo ends exactly where the database stood before both receptions.
TEST_F(AnulacionProcedenciaTest, ACreatedArticleAStoppedPartDeletedToCompleteAnEarlierUndoIsNotNamedGone)
{
    for (const int detenerEn : {5, 6}) {
        SCOPED_TRACE(detenerEn);
        for (const char* tabla : {"V_MA_ARTICULOS", "V_MA_PRECIOS", "V_AV_AzeciosSnapshot",
                                  "V_AV_AzeciosProvHis", "MV_TRANSMISIONES", "V_AV_AzeciosAnuladas"})
            base.execNative(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabla)));
        articulos();
        const QStringList antes = EstadoArticulosYListas(gDB().gCnn);
        recepcionPropia(
            2, {},
            {QStringLiteral(
                 "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', 'alta', "
                 "50), ('%2', 'alta', 50)")
                 .arg(id(900), id(901)),
             QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('%1', "
                            "'  10', 'C', 50), ('%2', '  10', 'C', 50)")
                 .arg(id(900), id(901)),
             QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                            "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 50, 0, 2), ('A', "
                            "GETDATE(), '%2', 50, 0, 2)")
                 .arg(id(900), id(901))});
        recepcionPropia(3, {1, 2, 3, 900, 901}, kEscriturasRecepcion);
        QString mensaje;
        anular(2, mensaje);
        ASSERT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 5) << mensaje.toStdString();

        // The start, then a notice after each article's step.
        FijarFilasPorPasoAnulacion(1);
        int avisos = 0;
        const ResultadoAnulacion parte = AnularRecepcion(
            3, QStringLiteral("COSTO"), [&avisos, detenerEn](long, long) { return ++avisos < detenerEn; });
        ASSERT_TRUE(parte.cancelada) << parte.error.toStdString();
        ASSERT_EQ(
            base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
            0);
        anular(3, mensaje);
        FijarFilasPorPasoAnulacion(0);
        EXPECT_TRUE(RecepcionAnulada(3));
        EXPECT_FALSE(mensaje.contains(QStringLiteral("ya no exist"))) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
        EXPECT_EQ(EstadoArticulosYListas(gDB().gCnn), antes);
    }
}

INSTANTIATE_TEST_SUITE_P(Caminos, ActualizaBaseTest, ::testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "ConVersiones" : "SinVersiones");
});

} // namespace
} // namespace corvina::test
