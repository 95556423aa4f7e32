// The completion of earlier undos by the undo of this version's reception, where what the records of
// the older receptions tell does not reach the row as it is now. Each database is one the undo's
// model left just before the undo tried here (fixtures/restos/README.md says what each holds).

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

class AnulacionRestosTest : public BaseGuardadaTest<> {
protected:
    AnulacionRestosTest() : BaseGuardadaTest<>("restos") {}
    // The cost of a row, or "-" when it is gone.
    QString costo(const QString& sql)
    {
        const QStringList r = leer(sql);
        return r.isEmpty() ? QStringLiteral("-") : r.first();
    }
    QString costoArticulo(int n)
    {
        return costo(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(n)));
    }
    QString costoFila(int n, const char* tipo)
    {
        return costo(
            QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' AND TIPOLISTA = '%2'")
                .arg(id(n), QLatin1String(tipo)));
    }
};

// Receptions 1 and 2 of a program without versions wrote article 12 and its rows at 12.5 (from 10),
// each recording its writes; another program then deleted the purchase row and inserted it again
// with the same values (another ID, a version of its own); both receptions were undone, and left the
// article for this version's reception 6, which wrote it at 39.5. Its undo completes theirs for the
// article and its sale row, but the purchase row holds the other program's insert, not what those
// receptions recorded writing (their record names the row deleted): it goes back to reception 6's
// copy and no further, and is not named as completed.
TEST_F(AnulacionRestosTest, ARowInsertedAgainDoesNotGoDownToTheOlderReceptionsCopies)
{
    abrir("fila-reinsertada.db");
    const QString compra =
        QStringLiteral("SELECT ID FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' AND TIPOLISTA = 'C'").arg(id(12));
    const QStringList antes = leer(compra);
    ASSERT_EQ(antes.size(), 1);
    const ResultadoAnulacion r = anular(6);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(6, r);
    EXPECT_EQ(costoFila(12, "C"), QStringLiteral("12.5")) << mensaje.toStdString();
    EXPECT_EQ(leer(compra), antes);
    EXPECT_EQ(costoArticulo(12), QStringLiteral("10")) << mensaje.toStdString();
    EXPECT_EQ(costoFila(12, "V"), QStringLiteral("10")) << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("P12 (articulo 12, lista 7)"))) << mensaje.toStdString();
}

// This version's reception 1 created article 23 (Q13); a program without versions (reception 2) wrote
// it, and this version's reception 3 again; receptions 1 and 2 were undone, each leaving it for the
// later one, and the IDs above it were deleted and given again by reception 4, whose stretch (that
// created nothing there) ends at article 23's ID. Reception 3's undo goes down to reception 2's copy
// and on to the reception that created the article: it goes, with its purchase row.
TEST_F(AnulacionRestosTest, AnArticleCreatedBeforeItsIdWasGivenAgainGoesWithTheCompletion)
{
    abrir("id-dado-otra-vez.db");
    ASSERT_NE(costoArticulo(23), QStringLiteral("-"));
    const ResultadoAnulacion r = anular(3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(3, r);
    EXPECT_EQ(costoArticulo(23), QStringLiteral("-")) << mensaje.toStdString();
    EXPECT_EQ(costoFila(23, "C"), QStringLiteral("-")) << mensaje.toStdString();
    EXPECT_GE(r.creados, 1) << mensaje.toStdString();
}

// A program without versions created article 23 (reception 1); e90dd5e's reception 2 copied it and was
// undone; the triggers of the price-list rows lapsed; this version's reception 3 wrote it and
// reception 1 was undone, leaving it for reception 3's. Reception 2 stands between the copy and
// reception 1's record, and its undo's rows cannot be told from another program's writes in the gap:
// the article goes back to reception 3's copy with its row, reception 1's undo is not completed there,
// and the article is named as not checked, with the gap's moment.
TEST_F(AnulacionRestosTest, AGapAfterAnUndoneReceptionBetweenKeepsTheUnitNamed)
{
    abrir("hueco-entre-anuladas.db");
    const ResultadoAnulacion r = anular(3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(3, r);
    EXPECT_EQ(costoArticulo(23), QStringLiteral("7.25")) << mensaje.toStdString();
    EXPECT_EQ(costoFila(23, "C"), QStringLiteral("7.25")) << mensaje.toStdString();
    EXPECT_TRUE(r.anterioresSinComprobar.codigos.join(QLatin1Char(' ')).contains(QStringLiteral("Q13")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("El registro de versiones falto entre una sincronizacion "
                                                "anterior ya anulada y esta")))
        << mensaje.toStdString();
}

} // namespace
} // namespace corvina::test
