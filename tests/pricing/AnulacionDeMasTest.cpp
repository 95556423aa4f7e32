// The completion of earlier undos by the undo of this version's reception, where the records show that
// something else wrote an article's row after the older receptions did: the undo goes no further down
// there, and never takes the article, or the rows it gives back, further alone. Each database is one
// the undo's model left just before the undo tried here (fixtures/demas/README.md says what each holds).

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

class AnulacionDeMasTest : public BaseGuardadaTest<> {
protected:
    AnulacionDeMasTest() : BaseGuardadaTest<>("demas") {}
    // The first column of each row a query gives ("-" for none).
    QString leer(const QString& sql)
    {
        QStringList r;
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, base.connection()))
            << base.connection().errors().descriptions().toStdString();
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            r << TextoCampo(rs.value(0));
        base.connection().errors().clear();
        return r.isEmpty() ? QStringLiteral("-") : r.join(QLatin1Char(','));
    }
    QString articulo(int n)
    {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(n)));
    }
    // A price-list row's cost and ActualizaBase, "cost/ActualizaBase" ("-" when it is gone).
    QString fila(int idFila)
    {
        const QString costo =
            leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE ID = %1").arg(idFila));
        return costo == QStringLiteral("-")
                   ? costo
                   : costo + QLatin1Char('/') +
                         leer(QStringLiteral("SELECT ActualizaBase FROM V_MA_PRECIOS WHERE ID = %1")
                                  .arg(idFila));
    }
};

// A program without versions created article 23 (Q13, reception 1) and wrote it again (reception 2);
// before the versions began another program added a sale row to it and deleted its purchase row and
// inserted it again (a new ID). This version's reception 3 wrote the article and both rows, and the
// two older receptions were undone after it, leaving the article for reception 3's undo. The
// article goes down their copies, but neither row holds their write (their record names neither row):
// the rows go back to reception 3's copies, and the article is not deleted, with them, as the reception
// that created it: it stays with them, at the copy it reached, named.
TEST_F(AnulacionDeMasTest, AnArticleStaysWithTheRowsAnotherProgramWroteAfterTheReceptionThatCreatedIt)
{
    abrir("filas-de-otro-programa.db");
    const ResultadoAnulacion r = anular(3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(3, r);
    EXPECT_EQ(articulo(23), QStringLiteral("7.25")) << mensaje.toStdString();
    EXPECT_EQ(fila(41), QStringLiteral("16.5/0")) << mensaje.toStdString();
    EXPECT_EQ(fila(42), QStringLiteral("8.5/1")) << mensaje.toStdString();
    EXPECT_EQ(r.creados, 0) << mensaje.toStdString();
    EXPECT_EQ(r.anterioresConOtraEscritura.cuenta, 1) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral(
        "1 articulo que dio de alta una sincronizacion anterior ya anulada queda con sus filas de listas de "
        "precios, sin completar ahi su anulacion: otro programa u otra sincronizacion escribio alguna de sus "
        "filas despues de aquella: Q13 (articulo 23)")))
        << mensaje.toStdString();
}

// A program without versions created article 20 (Q7, reception 1) and wrote it again (reception 2).
// Once this version had undone reception 1 (the versions began), another program changed the purchase
// row's ActualizaBase, which gave the row a version of its own; reception 2 was undone, leaving the row
// (changed since), and this version's reception 3 wrote the article. The copy reception 3 took of the
// row holds that other program's version: the row holds its write, not reception 2's, whatever its
// prices; it goes back to that copy, and the article stays with it, not deleted as reception 1 created
// it.
TEST_F(AnulacionDeMasTest, ARowWithAnotherProgramsVersionDoesNotGoDownToAnOlderReceptionsWrite)
{
    abrir("version-de-otro-programa.db");
    const ResultadoAnulacion r = anular(3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(3, r);
    EXPECT_EQ(articulo(20), QStringLiteral("7.25")) << mensaje.toStdString();
    EXPECT_EQ(fila(36), QStringLiteral("8.5/0")) << mensaje.toStdString();
    EXPECT_EQ(r.anterioresConOtraEscritura.cuenta, 1) << mensaje.toStdString();
    EXPECT_TRUE(r.anterioresConOtraEscritura.codigos.join(QLatin1Char(' ')).contains(QStringLiteral("Q7")))
        << mensaje.toStdString();
}

// Programs without versions created article 21 (Q9, reception 1) and wrote it again (reception 2);
// this version undid reception 2, the update trigger of the price-list rows lapsed, and this version's
// reception 3 wrote the article; reception 1 was undone after it. Reception 2 stands between reception
// 3's copy and reception 1's record, and what its undo left cannot be told from another program's
// write in the gap: the article goes back with its row to reception 3's copy, reception 1's undo is not
// completed there, and it is named as not checked, with the gap's moment.
TEST_F(AnulacionDeMasTest, AGapAfterTheUndoOfAReceptionWithoutVersionsBetweenKeepsTheUnitNamed)
{
    abrir("hueco-tras-anulada-sin-versiones.db");
    const ResultadoAnulacion r = anular(3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(3, r);
    EXPECT_EQ(articulo(21), QStringLiteral("7.25")) << mensaje.toStdString();
    EXPECT_EQ(fila(37), QStringLiteral("7.25/1")) << mensaje.toStdString();
    EXPECT_TRUE(r.anterioresSinComprobar.codigos.join(QLatin1Char(' ')).contains(QStringLiteral("Q9")))
        << mensaje.toStdString();
}

} // namespace
} // namespace corvina::test
