// A lapse of the article triggers after a reception that created articles: an older program's undo
// of a later reception writes those articles back across the lapse and cannot tell who wrote them
// last, so they hold no version. The undo of the reception that created them then names them as not
// checked, with the gap's moment, never as changed since; one another program wrote in the lapse is
// still named as changed.

#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/RecepcionesPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"

#include <QFile>
#include <QTemporaryDir>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// This version's reception 1 (it created articles 17..24), then 982b021's reception 2 over the same
// rows (a stored database).
class HuecosAltasTest : public ::testing::Test {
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

// The article-update trigger lapses and another program changes created article 23 meanwhile. The
// undo of reception 2 notes the gap and writes the other created articles back to what reception 1
// left, without a version. The undo of reception 1 leaves all eight: seven named as not checked (the
// gap's moment given), article 23 as changed since.
TEST_F(HuecosAltasTest, CreatedArticlesAnUndoWroteBackAcrossALapseAreNotChecked)
{
    gDB().gCnn.executeNative(
        QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_ARTICULO_CAMBIO; UPDATE V_MA_ARTICULOS SET PRECIO3 = "
                       "28.5 WHERE IDARTICULO = '                       23'"));
    ASSERT_TRUE(gDB().gCnn.errors().empty());
    const QString creados = QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CAST(IDARTICULO AS "
                                           "INTEGER) BETWEEN 17 AND 24");
    ASSERT_EQ(leer(creados), QStringLiteral("8"));

    ResultadoAnulacion r = AnularRecepcion(2, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(leer(QStringLiteral("SELECT Tablas FROM CORVINA_VERSIONES_HUECOS")),
              QStringLiteral("V_MA_ARTICULOS"));
    ASSERT_EQ(leer(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS A WHERE CAST(A.IDARTICULO AS INTEGER) "
                                  "BETWEEN 17 AND 24 AND NOT EXISTS (SELECT 1 FROM CORVINA_VERSIONES V "
                                  "WHERE V.Fila = A.ID * 4 + 1)")),
              QStringLiteral("7"))
        << "the undo of reception 2 gives the articles it wrote back across the lapse no version";

    r = AnularRecepcion(1, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(1, r);
    EXPECT_EQ(leer(creados), QStringLiteral("8")) << mensaje.toStdString();
    EXPECT_EQ(r.creados, 0) << mensaje.toStdString();
    EXPECT_EQ(r.creadosCambiados.cuenta, 1) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("que dio de alta cambio despues de esta sincronizacion y "
                                                "queda como esta: Q13 (articulo 23)")))
        << mensaje.toStdString();
    EXPECT_EQ(r.dejadosSinComprobar.cuenta, 15) << mensaje.toStdString();
    EXPECT_FALSE(r.huecoHasta.isEmpty()) << mensaje.toStdString();
    EXPECT_TRUE(r.huecoSoloDisparadores) << "only the article trigger lapsed";
}

} // namespace
} // namespace corvina::test
