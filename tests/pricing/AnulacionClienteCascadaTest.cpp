// The completion of earlier undos across a gap of the version triggers: an article and its
// price-list rows go down the undone receptions' copies together or stay together, and what a gap
// keeps is named as not checked, never as changed since. The database is one the undo's model left
// just before the undo tried here (fixtures/cadena/README.md says what it holds).

#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"
#include "pricing/BaseGuardadaFixture.h"

#include <QFile>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionClienteCascadaTest : public BaseGuardadaTest<> {
protected:
    AnulacionClienteCascadaTest() : BaseGuardadaTest<>("cadena") {}
    // The cost of the first row the statement reads, or "-" when there is none.
    QString costo(const QString& sql)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, base.connection()))
            << base.connection().errors().descriptions().toStdString();
        const QString r = rs.isOpen() && !rs.eof() ? TextoCampo(rs.value(0)) : QStringLiteral("-");
        base.connection().errors().clear();
        return r;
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
};

// 982b021 created article 19 (Q5) at 7.25; e90dd5e's reception 2 wrote it and its purchase row at
// 8.5; the price-list rows' update trigger lapsed; this version's receptions 3 and 4 wrote it, and 2
// and 3 were undone, each leaving it for the later one. Reception 4's undo goes down to reception 3's
// copy, whose purchase row holds reception 2's version given before the gap: what that row held when
// reception 3 copied it cannot be told from another program's write in the gap. The article stays
// with its row at reception 3's copy, reception 2's undo (and 982b021's) is not completed there, and
// it is named as not checked across the gap, not as an article that changed since.
TEST_F(AnulacionClienteCascadaTest, ARowStoppedByAGapKeepsItsArticleOutOfTheOlderCompletions)
{
    abrir("hueco-antes-de-la-copia.db");
    ASSERT_EQ(costoArticulo(19), QStringLiteral("30.5"));
    const ResultadoAnulacion r = anular(4);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(4, r);
    EXPECT_EQ(costoArticulo(19), QStringLiteral("8.5")) << mensaje.toStdString();
    EXPECT_EQ(costoCompra(19), QStringLiteral("8.5")) << mensaje.toStdString();
    const QString q5 = QStringLiteral("Q5 (articulo 19)");
    EXPECT_TRUE(r.anterioresSinComprobar.codigos.contains(q5)) << mensaje.toStdString();
    EXPECT_FALSE(r.creadosCambiados.codigos.contains(q5)) << mensaje.toStdString();
    // Article 26 (Q501), which reception 4 created, was written by another program since.
    EXPECT_TRUE(r.creadosCambiados.codigos.contains(QStringLiteral("Q501 (articulo 26)")))
        << mensaje.toStdString();
}

} // namespace
} // namespace corvina::test
