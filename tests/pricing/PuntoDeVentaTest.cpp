#include "data/DB_Dll.h"
#include "pricing/PreciosFixture.h"
#include "pricing/Replicacion.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// The reachability mark of a point of sale whose code is stored trimmed or right-aligned.
class PuntoDeVentaTest : public EnDisposicion<PreciosFixture> {
protected:
    void TearDown() override
    {
        gDBRemoto().gCnn.close();
        gDBRemoto().gOpenFlag = false;
        EnDisposicion<PreciosFixture>::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, PuntoDeVentaTest, ambasDisposiciones(), nombreDisposicion);

TEST_P(PuntoDeVentaTest, ReachabilityIsMarkedOnTheRowAsStored)
{
    const QString codigo = guardado(QStringLiteral("1"), 4, disposicion);
    base.exec(QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, INTERNET, BAJA, CONECTADO) VALUES "
                             "(%1, 'Local', 0, 0, 0)")
                  .arg(texto(codigo)));
    TestDatabase pdv;
    // The code as the replication reads it from the row.
    ASSERT_TRUE(ConectarServidorRemoto(QStringLiteral("sqlite:") + pdv.path(), QStringLiteral("pdv"),
                                       leer(QStringLiteral("SELECT CODIGO FROM V_TA_TPV"))));
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TPV"),
                         QStringLiteral("CONECTADO = 1 AND CODIGO = %1").arg(texto(codigo))),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TPV")), 1);
}

} // namespace
} // namespace corvina::test
