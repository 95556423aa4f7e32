// A gap of the versions between an earlier reception, undone after a later one wrote its rows, and
// that later reception: the later one's undo gives the rows back to its own copies and cannot tell
// whether they hold what the earlier one left (the versions that would tell were lost, or another
// program may have written them meanwhile), so it names them as not checked, never completing the
// earlier undo on a guess nor splitting an article from its rows. A gap elsewhere costs nothing.

#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"

#include <functional>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

constexpr int kArticulos = 4;

QString id(int n)
{
    return FmtCodigo(QString::number(n), 25);
}

// Receptions of this version over articles 1..4 (cost 100 + i, and their purchase rows alike).
class HuecosAntesTest : public BaseFamiliaTest {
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
    // Another program takes the versions away (`sql`), and the program notes the gap when it opens.
    void hueco(const char* sql)
    {
        base.execNative(QString::fromLatin1(sql));
        ASSERT_TRUE(ensureChangeRecord(base.connection()));
    }
    // The undo of reception n, at once or stopped after its first step and run again.
    ResultadoAnulacion anular(int n, bool detener)
    {
        if (detener) {
            FijarFilasPorPasoAnulacion(1);
            const ResultadoAnulacion r =
                AnularRecepcion(n, QStringLiteral("COSTO"), [](long hechos, long) { return hechos < 1; });
            FijarFilasPorPasoAnulacion(0);
            EXPECT_TRUE(r.cancelada);
        }
        return AnularRecepcion(n, QStringLiteral("COSTO"));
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

    // The next round starts from the same rows, with no reception and the versions whole.
    void reiniciar()
    {
        base.execNative(QStringLiteral(
            "DELETE FROM V_AV_AzeciosSnapshot; DELETE FROM V_AV_AzeciosTramos; DELETE FROM "
            "V_AV_AzeciosAnuladas; DELETE FROM MV_TRANSMISIONES; DELETE FROM CORVINA_VERSIONES_HUECOS; "
            "DELETE FROM CORVINA_VERSIONES"));
        for (int i = 1; i <= kArticulos; ++i)
            base.execNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %1 WHERE IDARTICULO = '%2'; "
                                           "UPDATE V_MA_PRECIOS SET COSTO = %1 WHERE IDARTICULO = '%2'")
                                .arg(100 + i)
                                .arg(id(i)));
    }

    QString usuarioAnterior;
};

const char* const kPierdeVersiones = "DROP TABLE CORVINA_VERSIONES";
const char* const kFaltaDisparadorFilas = "DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_CAMBIO";

// Reception 5, a gap, reception 6 over the same rows; 5 is undone and leaves them all for 6. The
// undo of 6 gives every article and its row back to 6's copies (what 5 left, as far as anything
// tells) and names them as not checked: not one goes on down to 5's copy alone (the articles kept
// 5's version where only the price-list triggers lapsed), and none is named as changed since. The
// same when the undo is stopped after its first step and run again.
TEST_F(HuecosAntesTest, AGapBetweenAnUndoneReceptionAndALaterOneKeepsTheLaterUndoAtItsCopies)
{
    for (const char* gap : {kPierdeVersiones, kFaltaDisparadorFilas})
        for (const bool detener : {false, true}) {
            SCOPED_TRACE(std::string(gap) + (detener ? ", detenida tras un paso" : ""));
            recepcion(5, 1000);
            hueco(gap);
            recepcion(6, 2000);
            ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            ASSERT_EQ(r.articulosCambiados.cuenta, kArticulos);

            r = anular(6, detener);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(costos(), QStringLiteral("1101/1101 1102/1102 1103/1103 1104/1104"));
            EXPECT_EQ(r.anterioresSinComprobar.cuenta, kArticulos);
            EXPECT_EQ(r.anterioresSinComprobar.codigos.size(), kArticulos) << "each by its article";
            EXPECT_FALSE(r.huecoAntesHasta.isEmpty());
            EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.dejadosSinComprobar.cuenta +
                          r.devueltosSinComprobar.cuenta,
                      0);
            EXPECT_TRUE(RecepcionAnulada(6));

            reiniciar();
        }
}

// Where the records do tell, the gap costs nothing: a gap before both receptions leaves the undo to
// follow 6's copies down to 5's; an earlier reception undone before the gap gave its rows back, and
// the later one's copies hold what its copies hold, whose versions no undone reception gave; neither
// is named. An earlier undo that gave rows back to what a reception undone later had left (that one's
// version) is no such case: those rows are named.
TEST_F(HuecosAntesTest, OnlyWhatTheGapHidesIsNamed)
{
    struct Caso {
        const char* nombre;
        std::function<void()> historia;
        const char* costos;
        long nombrados;
    };
    const Caso casos[] = {
        {"hueco antes de ambas",
         [this] {
             hueco(kPierdeVersiones);
             recepcion(5, 1000);
             recepcion(6, 2000);
             EXPECT_TRUE(AnularRecepcion(5, QStringLiteral("COSTO")).ok);
         },
         "101/101 102/102 103/103 104/104", 0},
        {"anulada antes del hueco",
         [this] {
             recepcion(5, 1000);
             EXPECT_TRUE(AnularRecepcion(5, QStringLiteral("COSTO")).ok);
             hueco(kPierdeVersiones);
             recepcion(6, 2000);
         },
         "101/101 102/102 103/103 104/104", 0},
        {"devuelta a lo que dejo otra anulada despues",
         [this] {
             recepcion(4, 1000);
             recepcion(5, 2000);
             EXPECT_TRUE(AnularRecepcion(5, QStringLiteral("COSTO")).ok);
             hueco(kPierdeVersiones);
             recepcion(6, 4000);
             EXPECT_TRUE(AnularRecepcion(4, QStringLiteral("COSTO")).ok);
         },
         "1101/1101 1102/1102 1103/1103 1104/1104", kArticulos},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.historia();
        const ResultadoAnulacion r = AnularRecepcion(6, QStringLiteral("COSTO"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(costos(), QString::fromLatin1(c.costos));
        EXPECT_EQ(r.anterioresSinComprobar.cuenta, c.nombrados);
        EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta, 0);
        reiniciar();
    }
}

} // namespace
} // namespace corvina::test
