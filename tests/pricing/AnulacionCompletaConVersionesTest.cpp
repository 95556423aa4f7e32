// A reception of this version (with versions) followed by one of a program that kept no versions, over
// the same rows. The earlier one is undone first: its undo leaves the rows the later one wrote since.
// The later one's undo gives them back to its copy, which holds what the earlier one wrote, and goes
// on down to the earlier one's copy where that undo came after the copy (its record and the copy's
// moment tell it): the rows end where they stood before both, and the articles the earlier one
// created go.

#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"

#include <QFile>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// What the rows of a table hold, by ID, every column but those that stamp who wrote them and
// `omitida`.
QStringList filas(TestDatabase& base, const QString& tabla, const QString& omitida = QString())
{
    QStringList r;
    ado::Recordset rs;
    EXPECT_TRUE(rs.open(QStringLiteral("SELECT * FROM \"%1\" ORDER BY ID").arg(tabla), base.connection()))
        << base.connection().errors().descriptions().toStdString();
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        QStringList valores;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const ado::Field f = rs.field(i);
            const QString nombre = f.name.toUpper();
            if (nombre != QLatin1String("DESDETRIGGER") && nombre != QLatin1String("USUARIO") &&
                nombre != omitida)
                valores << nombre + QLatin1Char('=') +
                               (f.value.isNull() ? QStringLiteral("NULL") : TextoCampo(f.value));
        }
        r << valores.join(QLatin1Char('|'));
    }
    base.connection().errors().clear();
    return r;
}

class AnulacionCompletaConVersionesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpetaLog.isValid());
        FijarRutaLogAvisoErrorParaPruebas(carpetaLog.filePath(QStringLiteral("BXERR.LOG")));
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
    }
    void TearDown() override
    {
        DB_Dll& db = gDB();
        db.gCnn.close();
        db.gOpenFlag = false;
        db.gCnn.errors().clear();
        gUsuarioSistema = usuarioAnterior;
        FijarRutaLogAvisoErrorParaPruebas(QString());
    }
    // The stored database that this version's run (reception 1) and then 982b021's (reception 2) left,
    // with what stood before reception 1 taken from its record of stages, which goes (its codes would
    // read as a customer's table naming the created articles).
    void abrirGuardada()
    {
        for (const char* sufijo : {"", "-wal", "-shm"})
            QFile::remove(base.path() + QLatin1String(sufijo));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_FIXTURES_PRECIOS "/esta-luego-982.db"), base.path()));
        QFile(base.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        articulosAntes = filas(base, QStringLiteral("MODELO_A_0"));
        preciosAntes = filas(base, QStringLiteral("MODELO_P_0"), QStringLiteral("ACTUALIZABASE"));
        ASSERT_FALSE(articulosAntes.isEmpty());
        base.execNative(QStringLiteral("DROP TABLE MODELO_ETAPAS"));
        for (const char* tabla : {"A", "P", "B"})
            for (int etapa = 0; etapa <= 2; ++etapa)
                base.execNative(
                    QStringLiteral("DROP TABLE MODELO_%1_%2").arg(QLatin1String(tabla)).arg(etapa));
        ASSERT_EQ(base.countNative(QStringLiteral("sqlite_master"), QStringLiteral("name LIKE 'MODELO%'")),
                  0);
    }
    ResultadoAnulacion anular(int n)
    {
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
        return AnularRecepcion(n, QStringLiteral("COSTO"));
    }

    TestDatabase base;
    QStringList articulosAntes;
    QStringList preciosAntes;
    QString usuarioAnterior;
    QTemporaryDir carpetaLog;
    ScopedScriptedDialogs dialogos;
};

TEST_F(AnulacionCompletaConVersionesTest, OlderProgramsReceptionUndoneLastEndsBeforeTheFirst)
{
    abrirGuardada();
    ResultadoAnulacion r = anular(1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Reception 2 wrote every row reception 1 wrote: its undo leaves them all.
    const QString primero = MensajeAnulacion(1, r);
    EXPECT_EQ(r.articulos, 0) << primero.toStdString();
    EXPECT_EQ(r.creados, 0) << primero.toStdString();
    r = anular(2);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(2, r);
    EXPECT_EQ(filas(base, QStringLiteral("V_MA_ARTICULOS")), articulosAntes) << mensaje.toStdString();
    // Neither reception's copies kept the purchase rows' ActualizaBase (this version's copies did not
    // when the database was made): the rows keep the 1 a run sets, and are named.
    EXPECT_EQ(filas(base, QStringLiteral("V_MA_PRECIOS"), QStringLiteral("ACTUALIZABASE")), preciosAntes)
        << mensaje.toStdString();
    EXPECT_GE(r.filasSinActualizaBase.cuenta, 8) << mensaje.toStdString();
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta, 0)
        << mensaje.toStdString();
    EXPECT_GT(r.completadas, 0) << mensaje.toStdString();
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("Valores que una anulacion anterior dejo y ahora se devolvieron")))
        << mensaje.toStdString();
}

// A gap of the version triggers noted after both receptions moves the counter's own moment to its
// end, but reception 2 was made after this version's first stretch: its writes got versions, and its
// undo decides its rows by them. Every row it wrote goes back (named as not checked, as the rows of a
// program that kept no versions are), and none is said to have changed after it.
TEST_F(AnulacionCompletaConVersionesTest, AGapAfterAnOlderProgramsReceptionLeavesItMadeAfterTheVersions)
{
    abrirGuardada();
    base.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_CAMBIO"));
    const ResultadoAnulacion r = anular(2);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(2, r);
    EXPECT_EQ(base.countNative(QStringLiteral("CORVINA_VERSIONES_HUECOS")), 1) << mensaje.toStdString();
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta, 0)
        << mensaje.toStdString();
    EXPECT_EQ(r.articulos, 16) << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("cambiaron despues"))) << mensaje.toStdString();
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("la hizo un programa que no llevaba el registro de versiones")))
        << mensaje.toStdString();
}

// The same on a database of this version, with the order of the earlier undo told by its record: this
// version's reception 5 writes article 1 and its purchase row; a reception of a program without
// versions (6) copies the article and writes both again; reception 5 is undone before or after 6 ran.
class CompletarConVersionesTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        gDB().SinMensajes = true;
        CrearTablaSnapshot();
        ASSERT_TRUE(ensureChangeRecord(gDB().gCnn));
        base.execNative(QStringLiteral("UPDATE CORVINA_VERSION SET Desde = '2026-03-01 08:00:00'"));
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                                 "COSTO, PRECIO1) VALUES ('%1', 'art 1', 'K-1', 100, 100)")
                      .arg(id()));
        for (const char* tipo : {"C", "V"})
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) "
                               "VALUES ('%1', '  10', '%2', 100, 100)")
                    .arg(id(), QLatin1String(tipo)));
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    static QString id() { return FmtCodigo(QStringLiteral("1"), 25); }
    void recepcion(int n, const QString& momento)
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '%2', '%3', "
                           "'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n)
                .arg(momento.left(10), momento.mid(11, 5)));
    }
    // The article's cost and its purchase row's set to `costo`.
    QString escribir(int costo) const
    {
        return QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %2 WHERE IDARTICULO = '%1'; UPDATE "
                              "V_MA_PRECIOS SET COSTO = %2 WHERE IDARTICULO = '%1' AND TIPOLISTA = 'C'")
            .arg(id())
            .arg(costo);
    }
    void conVersiones(int n, const QString& momento, int costo)
    {
        recepcion(n, momento);
        ado::Connection& cn = gDB().gCnn;
        ASSERT_TRUE(cn.beginTrans());
        ASSERT_EQ(AbrirVersionesRecepcion(n), QString());
        ASSERT_EQ(GuardarSnapshotArticulo(n, id()), QString());
        cn.errors().clear();
        cn.executeBatch(escribir(costo));
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        ASSERT_EQ(CerrarVersionesRecepcion(), QString());
        ASSERT_TRUE(cn.commitTrans());
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET FechaHora = '%1' WHERE Transmision = "
                           "%2; UPDATE V_AV_AzeciosTramos SET FechaHora = '%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
    }
    // A program that keeps no versions: its copies name no row nor version, its writes get the
    // versions of their time from the triggers.
    void sinVersiones(int n, const QString& momento, int costo)
    {
        recepcion(n, momento);
        ASSERT_EQ(GuardarSnapshotArticulo(n, id()), QString());
        base.exec(escribir(costo));
        base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('M', GETDATE(), '%1', %2, 0, %3)")
                      .arg(id())
                      .arg(costo)
                      .arg(n));
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET FechaHora = '%1', IdFila = NULL, Version "
                           "= NULL WHERE Transmision = %2; UPDATE V_AV_AzeciosProvHis SET FechaHora = "
                           "'%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
    }
    // Each undo is a program's own, on a connection of its own; its record dated `momento`.
    ResultadoAnulacion anular(int n, const QString& momento)
    {
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        ResultadoAnulacion r = AnularRecepcion(n, QStringLiteral("COSTO"));
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosAnuladas SET FechaHora = '%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
        return r;
    }
    QStringList costos()
    {
        return base.lines(QStringLiteral("SELECT 'A', COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                              .arg(id())) +
               base.lines(
                   QStringLiteral("SELECT TIPOLISTA, COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' ORDER "
                                  "BY TIPOLISTA")
                       .arg(id()));
    }

    QString usuarioAnterior;
};

struct Orden {
    const char* nombre;
    bool anuladaAntes;    // reception 5 was undone before 6 ran
    bool contadorPerdido; // the versions' counter was lost before 6 is undone, and made again
    QStringList esperado;
};

class CompletarConVersionesOrdenTest : public CompletarConVersionesTest,
                                       public ::testing::WithParamInterface<Orden> {};

// Undone after 6 copied the rows, 5's undo left them (6 wrote them since), and 6's undo takes them down
// to what stood before 5. Undone before, 5's undo found the article written by another program and
// left it with its purchase row: 6 copied what stood then, and its undo gives back just that (going
// down to 5's copy would undo another program's write). A counter made again keeps the moment the
// versions began as far as their records tell: 6 stays a reception made after it.
TEST_P(CompletarConVersionesOrdenTest, TheLaterUndoGoesDownOnlyWhereTheEarlierUndoCameAfterItsCopy)
{
    const Orden& orden = GetParam();
    conVersiones(5, QStringLiteral("2026-03-10 10:00:05"), 110);
    if (orden.anuladaAntes) {
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 130 WHERE IDARTICULO = '%1'").arg(id()));
        ResultadoAnulacion r = anular(5, QStringLiteral("2026-03-10 12:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.articulosCambiados.cuenta, 1) << MensajeAnulacion(5, r).toStdString();
    }
    sinVersiones(6, QStringLiteral("2026-03-11 10:00:05"), 120);
    if (!orden.anuladaAntes) {
        ResultadoAnulacion r = anular(5, QStringLiteral("2026-03-12 09:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.articulosCambiados.cuenta, 1) << MensajeAnulacion(5, r).toStdString();
    }
    if (orden.contadorPerdido)
        base.execNative(QStringLiteral("DROP TABLE CORVINA_VERSION"));
    const ResultadoAnulacion r = anular(6, QStringLiteral("2026-03-12 10:00:00"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(6, r);
    EXPECT_EQ(costos(), orden.esperado) << mensaje.toStdString();
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta, 0) << mensaje.toStdString();
    EXPECT_EQ(r.completadas > 0, !orden.anuladaAntes) << mensaje.toStdString();
    // Whatever was given back is named as not checked: what another program wrote between the two
    // receptions cannot be told.
    EXPECT_TRUE(r.sinComprobar.codigos.contains(QStringLiteral("K-1 (articulo 1)"))) << mensaje.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ordenes, CompletarConVersionesOrdenTest,
    ::testing::Values(Orden{"AnuladaDespues",
                            false,
                            false,
                            {QStringLiteral("A|100"), QStringLiteral("C|100"), QStringLiteral("V|100")}},
                      Orden{"AnuladaDespuesYContadorPerdido",
                            false,
                            true,
                            {QStringLiteral("A|100"), QStringLiteral("C|100"), QStringLiteral("V|100")}},
                      Orden{"AnuladaAntes",
                            true,
                            false,
                            {QStringLiteral("A|130"), QStringLiteral("C|110"), QStringLiteral("V|100")}}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
} // namespace corvina::test
