// An article and its price-list rows whose undo goes down past an undone reception to an earlier one
// whose write they already hold in value (the reception being undone wrote the same prices): the
// whole unit goes back to that earlier write, by its provenance too, so that the undo of the earlier
// reception takes it on down together. Each database is one the undo's model left just before the
// undo tried here (fixtures/partido/README.md says what each holds).

#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"
#include "pricing/BaseGuardadaFixture.h"

#include <QFile>
#include <QRegularExpression>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// A stored database, the reception to undo there, and the article it wrote as reception 1 had.
struct Caso {
    const char* base;
    int recepcion;
    int articulo;
};
void PrintTo(const Caso& caso, std::ostream* os)
{
    *os << caso.base;
}

class AnulacionPartidoTest : public BaseGuardadaTest<::testing::TestWithParam<Caso>> {
protected:
    AnulacionPartidoTest() : BaseGuardadaTest<::testing::TestWithParam<Caso>>("partido") {}
    // The costs of the article and of its purchase and sale rows, in that order.
    QStringList costos(int articulo)
    {
        const QString id = FmtCodigo(QString::number(articulo), 25);
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id)) +
               leer(
                   QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' ORDER BY TIPOLISTA")
                       .arg(id));
    }
    QStringList fechaUltimoCosto(int articulo)
    {
        return leer(QStringLiteral("SELECT FHULTIMOCOSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                        .arg(FmtCodigo(QString::number(articulo), 25)));
    }
    QStringList fechaEnCopia(int recepcion, int articulo)
    {
        return leer(
            QStringLiteral("SELECT FhUltimoCosto FROM V_AV_AzeciosSnapshot WHERE Transmision = %1 AND "
                           "IdArticulo = '%2' AND IdLista = ''")
                .arg(recepcion)
                .arg(FmtCodigo(QString::number(articulo), 25)));
    }
};

// Reception 1 (e90dd5e's, or this version's) wrote the article and its rows at 12.5 (from 10), an
// older program's reception 2 (e90dd5e's, or 982b021's) at 13.75, this version's reception
// `recepcion` at 12.5 again, and reception 2 was undone after it, leaving the unit for the later
// one. The undo of `recepcion` goes down past reception 2's copies to reception 1's write: the
// article gets its date of last cost back, and the rows, already at those prices, get reception 1's
// write as theirs (its version), with the article. So the undo of reception 1 then takes the
// article and both rows together down to what stood before it (10), none of them left as changed.
TEST_P(AnulacionPartidoTest, AUnitHoldingTheEarlierWriteInValueGoesBackWholeAndOnDown)
{
    const Caso& caso = GetParam();
    abrir(caso.base);
    const QStringList a125 = {QStringLiteral("12.5"), QStringLiteral("12.5"), QStringLiteral("12.5")};
    ASSERT_EQ(costos(caso.articulo), a125);
    const QStringList fechaDe1 = fechaEnCopia(2, caso.articulo);
    ASSERT_EQ(fechaDe1.size(), 1);
    ASSERT_NE(fechaUltimoCosto(caso.articulo), fechaDe1);

    ResultadoAnulacion r = anular(caso.recepcion);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QString mensaje = MensajeAnulacion(caso.recepcion, r);
    EXPECT_EQ(costos(caso.articulo), a125) << mensaje.toStdString();
    EXPECT_EQ(fechaUltimoCosto(caso.articulo), fechaDe1) << mensaje.toStdString();

    r = anular(1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    mensaje = MensajeAnulacion(1, r);
    EXPECT_EQ(costos(caso.articulo),
              QStringList({QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10")}))
        << mensaje.toStdString();
    // Nothing of the unit is left as changed since.
    const QRegularExpression codigo(QStringLiteral("\\(articulo %1[,)]").arg(caso.articulo));
    for (const QString& linea : mensaje.split(QStringLiteral("\r\n")))
        EXPECT_FALSE(linea.contains(QStringLiteral("cambi")) && linea.contains(codigo))
            << linea.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programas, AnulacionPartidoTest,
                         ::testing::Values(Caso{"misma-escritura-e90.db", 3, 2},
                                           Caso{"misma-escritura-982.db", 4, 6}),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             return info.index == 0 ? std::string("E90") : std::string("Programa982");
                         });

} // namespace
} // namespace corvina::test
