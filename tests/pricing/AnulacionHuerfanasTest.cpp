// The completion of earlier undos where an article and its price-list row end their copy chains at
// different writers: the row reaches the undone reception that created it while the article reaches a
// write of someone else's since, or the row reaches a copy taken across a gap of the versions before
// its reception. The unit stays together, and the message names it. Each database is one the undo's
// model left just before the undo tried here (fixtures/huerfanas/README.md says what each holds).

#include "platform/ado/Recordset.h"
#include "pricing/AnulacionRecepcion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"
#include "pricing/BaseGuardadaFixture.h"

#include <QFile>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionHuerfanasTest : public BaseGuardadaTest<> {
protected:
    AnulacionHuerfanasTest() : BaseGuardadaTest<>("huerfanas") {}
    // The article's cost and its purchase row's ("-" for one that is gone).
    QStringList unidad(int n)
    {
        const QStringList articulo =
            leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(n)));
        const QStringList compra =
            leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' AND TIPOLISTA = 'C'")
                     .arg(id(n)));
        return {articulo.isEmpty() ? QStringLiteral("-") : articulo.first(),
                compra.isEmpty() ? QStringLiteral("-") : compra.first()};
    }
    // The price-list rows whose article is gone.
    QStringList huerfanas()
    {
        return leer(QStringLiteral("SELECT P.IDARTICULO FROM V_MA_PRECIOS P WHERE NOT EXISTS (SELECT 1 FROM "
                                   "V_MA_ARTICULOS A WHERE A.IDARTICULO = P.IDARTICULO)"));
    }
};

struct CasoCreado {
    const char* nombre;
    const char* base;
    int recepcion;
    int articulo;
    const char* proveedor;
    // The article as another program's write since its creation left it, and its purchase row as the
    // undone reception created it.
    const char* costoArticulo;
    const char* costoFila;
};

class CreadoCambiadoTest : public AnulacionHuerfanasTest, public ::testing::WithParamInterface<CasoCreado> {};

// An undone reception created the article and its purchase row; another program wrote the article
// since; the reception undone here wrote both, and the earlier undo had left them for it. The undo
// gives both back to its copies: the row reaches what the undone reception created it with, the article
// the other program's write. The article stays, and so does its row with it, named as a created
// article that changed since: never "exactamente".
TEST_P(CreadoCambiadoTest, ARowOfACreatedArticleChangedSinceStaysWithItNamed)
{
    const CasoCreado& caso = GetParam();
    abrir(caso.base);
    ASSERT_TRUE(huerfanas().isEmpty());
    const ResultadoAnulacion r = anular(caso.recepcion);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(caso.recepcion, r);
    EXPECT_EQ(unidad(caso.articulo),
              (QStringList{QLatin1String(caso.costoArticulo), QLatin1String(caso.costoFila)}))
        << mensaje.toStdString();
    EXPECT_TRUE(huerfanas().isEmpty()) << mensaje.toStdString();
    EXPECT_TRUE(
        r.creadosCambiados.codigos.join(QLatin1Char(' '))
            .contains(
                QStringLiteral("%1 (articulo %2)").arg(QLatin1String(caso.proveedor)).arg(caso.articulo)))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("Se volvio exactamente"))) << mensaje.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CreadoCambiadoTest,
    ::testing::Values(
        // This version's reception 2 created it (its copy chain ends at 2's stretches).
        CasoCreado{"CreadoPorEstaVersion", "creado-cambiado.db", 3, 15, "Q502", "57.5", "57.5"},
        // 982b021's reception 1 created it (the row's copy holds no version: 1's record tells it).
        CasoCreado{"CreadoPorUnProgramaAnterior", "creado-antes-cambiado.db", 3, 18, "Q3", "7.25", "7.25"}),
    [](const ::testing::TestParamInfo<CasoCreado>& i) { return std::string(i.param.nombre); });

// Reception 3 copied the purchase row across a gap of the versions that came after the undone
// reception 2's first stretch: its copy (8.5, no version) may hold reception 2's write or another
// program's in the gap. The undo of 4 goes back down past 3's write (3 was undone after the gap) to
// that copy and no further; the article, which another program wrote since, goes back with it. The
// unit is named as not checked, with the gap's moment.
TEST_F(AnulacionHuerfanasTest, ACopyTakenAcrossAGapBeforeItsReceptionStopsTheCompletionNamed)
{
    abrir("hueco-antes-de-la-copia.db");
    const ResultadoAnulacion r = anular(4);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(4, r);
    EXPECT_EQ(unidad(24), (QStringList{QStringLiteral("44.5"), QStringLiteral("8.5")}))
        << mensaje.toStdString();
    EXPECT_TRUE(
        r.anterioresSinComprobar.codigos.join(QLatin1Char(' ')).contains(QStringLiteral("Q15 (articulo 24)")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("El registro de versiones falto entre una sincronizacion "
                                                "anterior ya anulada y esta (hasta el ")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("Se volvio exactamente"))) << mensaje.toStdString();
}

} // namespace
} // namespace corvina::test
