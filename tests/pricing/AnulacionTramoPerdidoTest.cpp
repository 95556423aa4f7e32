// The undo of a reception whose created article another program may have written while the articles'
// update trigger was missing, where the undo names nothing else for that gap: the message names the
// article deleted as not checked with the moment the gap ended, whether the undo runs at once or is
// run again after a stretch that deleted it. Each database is one the undo's model left just before
// the undo tried here (fixtures/tramo-perdido/README.md says what each holds).

#include "platform/ado/Recordset.h"
#include "pricing/AnulacionRecepcion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"
#include "pricing/BaseGuardadaFixture.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionTramoPerdidoTest : public BaseGuardadaTest<::testing::TestWithParam<const char*>> {
protected:
    AnulacionTramoPerdidoTest() : BaseGuardadaTest<::testing::TestWithParam<const char*>>("tramo-perdido") {}
};

// This version's reception 3 created article 25 (Q500) and wrote article 14; reception 4 wrote article
// 14 again; then another program dropped the articles' update trigger and changed article 25. The undo
// of reception 3 makes the trigger again (the gap's record), leaves article 14 as changed since, and
// deletes article 25, which still holds reception 3's version, naming it as not checked: with the
// moment the gap ended and as a lapse of the triggers only (the versions' table was kept), also when
// an earlier stretch of the same undo deleted it and only its kept name is left.
TEST_P(AnulacionTramoPerdidoTest, ACreatedArticleDeletedAcrossAGapIsNamedWithTheGapsEnd)
{
    abrir(GetParam());
    const ResultadoAnulacion r = anular(3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(3, r);
    const QStringList huecos = leer(QStringLiteral("SELECT FechaHora FROM CORVINA_VERSIONES_HUECOS"));
    ASSERT_EQ(huecos.size(), 1);
    EXPECT_EQ(r.huecoHasta, huecos.first()) << mensaje.toStdString();
    EXPECT_TRUE(r.huecoSoloDisparadores) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("Faltaron disparadores del registro de versiones despues de "
                                                "esta sincronizacion (hasta el ")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("(1): Q500 (articulo 25)"))) << mensaje.toStdString();
    EXPECT_TRUE(
        leer(QStringLiteral("SELECT ID FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(25))).isEmpty())
        << mensaje.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Bases, AnulacionTramoPerdidoTest,
                         ::testing::Values("antes-de-anular.db", "anulacion-detenida.db"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("DeUnaVez")
                                                    : std::string("TrasUnaDetenida");
                         });

} // namespace
} // namespace corvina::test
