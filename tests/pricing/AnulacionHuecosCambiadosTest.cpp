// A gap of the versions costs the undo only the rows it could have touched, and never names a row as
// changed since when the records show nobody wrote it: a gap noted on a counter another program made
// again at 1, a gap after a later reception whose copies the undo follows down, and a gap that made an
// older program's undo give up the versions of the rows it wrote back.

#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"

#include <QFile>
#include <QTemporaryDir>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

constexpr int kArticulos = 4;

QString id(int n)
{
    return FmtCodigo(QString::number(n), 25);
}

// Receptions of this version over articles 1..4 (cost 100 + i, and their purchase rows alike).
class HuecosCambiadosTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        CrearTablaSnapshot();
        for (int i = 1; i <= kArticulos; ++i) {
            base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES "
                                     "('%1', 'art', %2)")
                          .arg(id(i))
                          .arg(100 + i));
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES "
                               "('%1', '  10', 'C', %2)")
                    .arg(id(i))
                    .arg(100 + i));
        }
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }
    // Reception n, with its versions: every article and price-list row `suma` up.
    void recepcion(int n, int suma)
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '2026-03-1%1', "
                           "'10:00', 'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n));
        ado::Connection& cn = gDB().gCnn;
        ASSERT_TRUE(cn.beginTrans());
        ASSERT_EQ(AbrirVersionesRecepcion(n), QString());
        for (int i = 1; i <= kArticulos; ++i)
            ASSERT_EQ(GuardarSnapshotArticulo(n, id(i)), QString());
        for (const char* tabla : {"V_MA_ARTICULOS", "V_MA_PRECIOS"}) {
            cn.executeBatch(
                QStringLiteral("UPDATE %1 SET COSTO = COSTO + %2").arg(QLatin1String(tabla)).arg(suma));
            ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        }
        ASSERT_EQ(CerrarVersionesRecepcion(), QString());
        ASSERT_TRUE(cn.commitTrans());
    }
    // Each article's cost and its price-list row's, "articulo/fila", in the order of their codes.
    QString costos()
    {
        QStringList c;
        for (int i = 1; i <= kArticulos; ++i)
            c << leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(i))) +
                     QLatin1Char('/') +
                     leer(
                         QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(id(i)));
        return c.join(QLatin1Char(' '));
    }

    QString usuarioAnterior;
};

// Another program drops the counter and makes it again at 1 (as an earlier version does), then the
// versions' table is lost. The undo that makes the table again notes the gap above every version in
// use, after the reception: every row is left and named as not checked, none as changed since.
TEST_F(HuecosCambiadosTest, AGapNotedOnACounterMadeAgainAtOneComesAfterTheReception)
{
    recepcion(5, 1000);
    {
        ado::Connection otro;
        ASSERT_TRUE(otro.open(base.connectionString()));
        otro.executeNative(QStringLiteral(
            "DROP TABLE CORVINA_VERSION; CREATE TABLE CORVINA_VERSION (Clave INTEGER PRIMARY KEY CHECK "
            "(Clave = 1), Ultima INTEGER NOT NULL, Desde TEXT NOT NULL); INSERT INTO CORVINA_VERSION VALUES "
            "(1, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')); DROP TABLE CORVINA_VERSIONES"));
        EXPECT_TRUE(otro.errors().empty()) << otro.errors().descriptions().toStdString();
    }

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_EQ(leer(QStringLiteral("SELECT COUNT(*) FROM CORVINA_VERSIONES_HUECOS WHERE Version > (SELECT "
                                  "MAX(Version) FROM V_AV_AzeciosTramos)")),
              QStringLiteral("1"));
    EXPECT_EQ(costos(), QStringLiteral("1101/1101 1102/1102 1103/1103 1104/1104"));
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta, 0) << mensaje.toStdString();
    EXPECT_EQ(r.dejadosSinComprobar.cuenta, kArticulos) << mensaje.toStdString();
    EXPECT_FALSE(r.huecoSoloDisparadores) << "the versions' table itself was lost";
    EXPECT_FALSE(mensaje.contains(QStringLiteral("despues de esta sincronizacion y qued")))
        << mensaje.toStdString();
}

// Reception 6 wrote every row after reception 5, whose undo left them all for it. The price-list
// triggers lapse after reception 6. Its undo gives the rows back to its copies, which hold reception
// 5's version, and on down to reception 5's copies: the gap came after reception 6 took them, so
// what they tell stands. Every row ends where it stood before both; the price-list rows are named as
// not checked (another program may have written them in the gap), none as changed since. The same
// when the undo is stopped after its first step and run again.
TEST_F(HuecosCambiadosTest, AGapAfterALaterReceptionLetsItsUndoFollowItsCopiesDown)
{
    for (const int detener : {0, 1}) {
        SCOPED_TRACE(detener ? "detenida tras un paso" : "de una vez");
        recepcion(5, 1000);
        recepcion(6, 2000);
        ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.articulosCambiados.cuenta, kArticulos);
        base.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_CAMBIO"));
        ASSERT_TRUE(ensureChangeRecord(base.connection()));

        if (detener) {
            FijarFilasPorPasoAnulacion(1);
            r = AnularRecepcion(6, QStringLiteral("COSTO"), [](long hechos, long) { return hechos < 1; });
            FijarFilasPorPasoAnulacion(0);
            ASSERT_TRUE(r.cancelada);
        }
        r = AnularRecepcion(6, QStringLiteral("COSTO"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString mensaje = MensajeAnulacion(6, r);
        EXPECT_EQ(costos(), QStringLiteral("101/101 102/102 103/103 104/104")) << mensaje.toStdString();
        EXPECT_EQ(r.filasCambiadas.cuenta + r.dejadosSinComprobar.cuenta, 0) << mensaje.toStdString();
        if (!detener) {
            EXPECT_EQ(r.articulosCambiados.cuenta, 0) << mensaje.toStdString();
        }
        EXPECT_EQ(r.devueltosSinComprobar.cuenta, kArticulos) << mensaje.toStdString();
        EXPECT_TRUE(RecepcionAnulada(6));

        // The next round starts from the same rows.
        base.execNative(QStringLiteral(
            "DELETE FROM V_AV_AzeciosSnapshot; DELETE FROM V_AV_AzeciosTramos; DELETE FROM "
            "V_AV_AzeciosAnuladas; DELETE FROM MV_TRANSMISIONES; DELETE FROM CORVINA_VERSIONES_HUECOS"));
    }
}

// This version's reception 1, then 982b021's reception 2 over the same rows (a stored database). The
// price-list triggers lapse; the undo of reception 2 notes the gap and gives the rows back to what
// reception 1 left. The articles keep reception 1's version (no gap on their table); the price-list
// rows cannot (another program may have written them in the gap), and lose theirs. The undo of
// reception 1 then names nothing as changed since: its units with such a row, its created articles
// among them, are left and named as not checked.
class HuecosGuardadaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpetaLog.isValid());
        FijarRutaLogAvisoErrorParaPruebas(carpetaLog.filePath(QStringLiteral("BXERR.LOG")));
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        for (const char* sufijo : {"", "-wal", "-shm"})
            QFile::remove(base.path() + QLatin1String(sufijo));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_FIXTURES_PRECIOS "/esta-luego-982.db"), base.path()));
        QFile(base.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The record of stages the model test reads goes (its codes would read as a customer's table
        // naming the created articles).
        base.execNative(QStringLiteral("DROP TABLE MODELO_ETAPAS"));
        for (const char* tabla : {"A", "P", "B"})
            for (int etapa = 0; etapa <= 2; ++etapa)
                base.execNative(
                    QStringLiteral("DROP TABLE MODELO_%1_%2").arg(QLatin1String(tabla)).arg(etapa));
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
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
    QString leer(const QString& sql)
    {
        const ado::BatchResult r = base.connection().executeNative(sql);
        EXPECT_TRUE(r.rows && !r.rows->rows.empty()) << sql.toStdString();
        return r.rows && !r.rows->rows.empty() ? TextoCampo(r.rows->rows.front().front()) : QString();
    }

    TestDatabase base;
    QString usuarioAnterior;
    QTemporaryDir carpetaLog;
    ScopedScriptedDialogs dialogos;
};

TEST_F(HuecosGuardadaTest, RowsAnOlderProgramsUndoGaveBackAcrossAGapAreNotChecked)
{
    gDB().gCnn.executeNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_CAMBIO"));
    ASSERT_TRUE(gDB().gCnn.errors().empty());

    ResultadoAnulacion r = AnularRecepcion(2, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(leer(QStringLiteral("SELECT Tablas FROM CORVINA_VERSIONES_HUECOS")),
              QStringLiteral("V_MA_PRECIOS"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COUNT(*) FROM CORVINA_VERSIONES V JOIN V_AV_AzeciosSnapshot S ON "
                                  "V.Fila = S.IdFila * 4 + 1 WHERE S.Transmision = 1 AND S.IdLista = '' AND "
                                  "S.TipoLista = '' AND V.Version = (SELECT MIN(Version) FROM "
                                  "V_AV_AzeciosTramos WHERE Transmision = 1)")),
              leer(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot WHERE Transmision = 1 AND "
                                  "IdLista = '' AND TipoLista = ''")))
        << "the articles keep reception 1's version";

    r = AnularRecepcion(1, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(1, r);
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta, 0)
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("cambiaron despues"))) << mensaje.toStdString();
    EXPECT_EQ(r.dejadosSinComprobar.cuenta, 16) << mensaje.toStdString();
    EXPECT_TRUE(r.huecoSoloDisparadores) << "only the price-list trigger lapsed";
}

} // namespace
} // namespace corvina::test
