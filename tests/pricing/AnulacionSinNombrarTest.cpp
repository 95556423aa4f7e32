// The undo of this version's reception where the versions failed between an earlier undone reception
// of this version and it, and a reception of an older program (without versions) copied the same
// articles in between and was undone too. Each database is one the undo's model left just before the
// undo tried here (fixtures/sin-nombrar/README.md says what each holds).

#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"

#include <QFile>

#include <memory>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionSinNombrarTest : public ::testing::Test {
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
    // A database of its own for each case, holding the stored one.
    void abrir(const char* nombre)
    {
        DB_Dll& db = gDB();
        db.gCnn.close();
        db.gOpenFlag = false;
        base = std::make_unique<TestDatabase>();
        for (const char* sufijo : {"", "-wal", "-shm"})
            QFile::remove(base->path() + QLatin1String(sufijo));
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(CORVINA_FIXTURES_PRECIOS "/sin-nombrar/") + QLatin1String(nombre), base->path()));
        QFile(base->path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    ResultadoAnulacion anular(int n)
    {
        openAsProgram(gDB(), *base);
        gDB().SinMensajes = true;
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
        return AnularRecepcion(n, QStringLiteral("COSTO"));
    }
    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    // The cost of a row, or "-" when it is gone.
    QString costo(const QString& sql)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, base->connection()))
            << base->connection().errors().descriptions().toStdString();
        const QString c = rs.isOpen() && !rs.eof() ? TextoCampo(rs.value(0)) : QStringLiteral("-");
        base->connection().errors().clear();
        return c;
    }
    QString costoArticulo(int n)
    {
        return costo(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(n)));
    }
    QString costoCompra(int n)
    {
        return costo(
            QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' AND TIPOLISTA = 'C'")
                .arg(id(n)));
    }

    std::unique_ptr<TestDatabase> base;
    QString usuarioAnterior;
    QTemporaryDir carpetaLog;
    ScopedScriptedDialogs dialogos;
};

// This version's reception 1 wrote or created the articles; 982b021's reception 2 wrote them; the
// versions failed (their table dropped, or the articles' update trigger), reception 2 was undone (its
// copies keep no version, so its undo gave the rows back without one), this version's later reception
// copied and wrote them, and reception 1 was undone, leaving them for that one's. Its undo gives them
// back to its own copies, but nothing tells whether those hold what reception 1 left or what another
// program wrote while the versions failed: reception 1's undo is not completed there, and each article
// is named with its rows as not checked, never said to be as before.
TEST_F(AnulacionSinNombrarTest, AnOlderProgramsUndoneReceptionBetweenDoesNotHideAGapBefore)
{
    struct Caso {
        const char* base;
        int recepcion;
        // The articles left at the reception's copies, with the cost of the copy, and their names.
        std::vector<std::pair<int, const char*>> dejados;
        QStringList nombres;
    };
    const Caso casos[] = {
        // The versions' table was dropped: article 12 written by reception 1, 17 created by it.
        {"versiones-perdidas.db",
         3,
         {{12, "12.5"}, {17, "7.25"}},
         {QStringLiteral("P12 (articulo 12)"), QStringLiteral("Q1 (articulo 17)")}},
        // The articles' update trigger was dropped: articles 17 and 23 created by reception 1 (their
        // purchase rows keep reception 1's version, and go with them).
        {"disparador-caido.db",
         4,
         {{17, "7.25"}, {23, "7.25"}},
         {QStringLiteral("Q1 (articulo 17)"), QStringLiteral("Q13 (articulo 23)")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.base);
        abrir(c.base);
        const ResultadoAnulacion r = anular(c.recepcion);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString mensaje = MensajeAnulacion(c.recepcion, r);
        for (const auto& [articulo, copia] : c.dejados) {
            EXPECT_EQ(costoArticulo(articulo), QLatin1String(copia)) << mensaje.toStdString();
            EXPECT_EQ(costoCompra(articulo), QLatin1String(copia)) << mensaje.toStdString();
        }
        EXPECT_EQ(r.anterioresSinComprobar.cuenta, static_cast<long>(c.dejados.size()))
            << mensaje.toStdString();
        EXPECT_EQ(r.anterioresSinComprobar.ordenados(), c.nombres) << mensaje.toStdString();
        EXPECT_FALSE(r.huecoAntesHasta.isEmpty());
        EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
        EXPECT_FALSE(mensaje.contains(QStringLiteral("cambio despues"))) << mensaje.toStdString();
    }
}

// 982b021's reception 1 created article 21 (Q9) at 7.25; e90dd5e's reception 2 wrote it, and this
// version's reception 3; reception 2 was undone (leaving it for reception 3's), then reception 3, whose
// undo went down to reception 2's copy (without a version: what reception 1 left). This version's
// receptions 4 and 5 wrote it; reception 4 was undone (leaving it for reception 5's), then reception 1
// (leaving it: changed since). Reception 5's undo goes down to reception 4's copy, and from there to
// reception 1's record: receptions 2 and 3 stand aside (their undos gave the row back to what stood
// before reception 2), so the article reception 1 created goes, with its purchase row, named with what
// that completion could not check.
TEST_F(AnulacionSinNombrarTest, AnUndoThatWentDownToAnEarlierCopyLeavesNothingInTheWay)
{
    abrir("anulada-entre.db");
    ASSERT_EQ(costoArticulo(21), QStringLiteral("14.5"));
    const ResultadoAnulacion primera = anular(1);
    ASSERT_TRUE(primera.ok) << primera.error.toStdString();
    ASSERT_EQ(costoArticulo(21), QStringLiteral("14.5"));
    gDB().gCnn.close();
    gDB().gOpenFlag = false;
    const ResultadoAnulacion r = anular(5);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_EQ(costoArticulo(21), QStringLiteral("-")) << mensaje.toStdString();
    EXPECT_EQ(costoCompra(21), QStringLiteral("-")) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("Q9 (articulo 21)"))) << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
}

} // namespace
} // namespace corvina::test
