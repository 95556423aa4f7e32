#include "pricing/AnulacionRecepcion.h"
#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "support/ForwardingBackend.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"
#include "sync/run/ProcesoHijo.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvina::test {
namespace {

// The undo of a reception by the program in a process of its own (anulacion_hija) on the test's
// database file. With a pause it stops before it takes its turn, once it has asked whether the
// reception was undone, until the test lets it go on.
class AnulacionHija : public ProcesoHijo {
public:
    AnulacionHija(const QString& base, int recepcion, const QString& carpeta, bool pausa = false)
        : ProcesoHijo(QStringLiteral(ANULACION_HIJA), {base, QString::number(recepcion)}, carpeta, pausa)
    {
    }
};

// Articles "J-1" .. "J-n" with a purchase row each, and one reception ("Dos") that changed all of
// their prices and created two articles.
class AnulacionesAlLadoTest : public BaseFamiliaTest {
protected:
    static constexpr int kArticulos = 300;
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        base.execNative(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                           "COSTO, PRECIO1, IDUNIDAD) SELECT printf('%25d', 1000 + i), 'Articulo ' || "
                           "i, 'J-' || i, 100 + i, 150 + i, '   1' FROM n; INSERT INTO V_MA_PRECIOS "
                           "(IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) SELECT IDARTICULO, '  10', "
                           "'C', COSTO, 0 FROM V_MA_ARTICULOS")
                .arg(kArticulos));
        inicial = estado();
        std::vector<QStringList> lineas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
            {QStringLiteral("K-1"), QStringLiteral("Nuevo uno"), QStringLiteral("10")},
            {QStringLiteral("K-2"), QStringLiteral("Nuevo dos"), QStringLiteral("20")}};
        for (int i = 1; i <= kArticulos; ++i)
            lineas.push_back({QStringLiteral("J-%1").arg(i), QStringLiteral("Articulo %1").arg(i),
                              QString::number(200 + i)});
        escribirCsv(carpeta.filePath(QStringLiteral("Dos.csv")), lineas);
        base.exec(altaListaCsv(QStringLiteral("Dos"), carpeta.path(), QStringLiteral("Dos.csv")));
        dos = correrLista(QStringLiteral("Dos"), carpeta.filePath(QStringLiteral("reportes"))).NroTransmision;
        ASSERT_GT(dos, 0);
        ASSERT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), kArticulos + 2);
    }
    void TearDown() override
    {
        pricing::FijarFilasPorPasoAnulacion(0);
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }
    // Every article's prices and every price-list row.
    QStringList estado()
    {
        return base.lines(
                   QStringLiteral("SELECT IDARTICULO, COSTO, PRECIO1, FHULTIMOCOSTO FROM V_MA_ARTICULOS "
                                  "ORDER BY IDARTICULO")) +
               base.lines(
                   QStringLiteral("SELECT IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS "
                                  "ORDER BY IDARTICULO, IDLISTA, TIPOLISTA"));
    }
    // The undo of "Dos" on the program's connection, in steps of 50 rows; `trasTurno` runs once the
    // commit that carries its turn is done, `avance` hears it between its steps.
    pricing::ResultadoAnulacion anular(std::function<void()> trasTurno = {},
                                       const pricing::AvanceAnulacion& avance = {})
    {
        // The commit that carries the undo's mark: it has its turn, and other programs see it.
        gDB().gCnn.setBackend(
            std::make_unique<ActionAfterCommit>(QStringLiteral("|anula|"), std::move(trasTurno)));
        openAsProgram(gDB(), base);
        pricing::FijarFilasPorPasoAnulacion(50);
        const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"), avance);
        gDB().gCnn.setBackend(nullptr);
        openAsProgram(gDB(), base);
        return r;
    }
    // What the undo of "Dos" alone does: every price back, both created articles gone.
    void comoSola(const pricing::ResultadoAnulacion& a)
    {
        ASSERT_TRUE(a.ok) << a.error.toStdString();
        EXPECT_FALSE(a.yaAnulada);
        EXPECT_EQ(a.articulos, kArticulos);
        EXPECT_EQ(a.filas, kArticulos);
        EXPECT_EQ(a.creados, 2);
        EXPECT_TRUE(pricing::MensajeAnulacion(dos, a).endsWith(
            QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")))
            << pricing::MensajeAnulacion(dos, a).toStdString();
        EXPECT_EQ(estado(), inicial);
        EXPECT_TRUE(pricing::RecepcionAnulada(dos));
    }

    QString usuarioAnterior;
    QTemporaryDir carpeta;
    QStringList inicial;
    int dos = 0;
};

// Two undos of one reception asked at once (another window, another computer): the one that comes
// second, while the first works, changes nothing and says that the reception is being undone and
// where; the first does the whole undo and counts all of it. Asked again once the first ended, it
// finds the reception undone.
TEST_F(AnulacionesAlLadoTest, ASecondUndoOfTheSameReceptionWhileTheFirstWorksChangesNothingAndSaysSo)
{
    QString segunda;
    QStringList mientras;
    const pricing::ResultadoAnulacion a = anular([&] {
        mientras = estado();
        segunda = AnulacionHija(base.path(), dos, carpeta.path()).terminar();
    });
    ASSERT_FALSE(segunda.isEmpty()) << "the first undo took its turn";
    EXPECT_TRUE(segunda.startsWith(QStringLiteral("ok 0 ya 0 rechazada 1 articulos 0 filas 0 creados 0\n")))
        << segunda.toStdString();
    EXPECT_TRUE(segunda.contains(
        QStringLiteral(
            "No se puede anular la sincronizacion %1 ahora: la anulacion de la sincronizacion %1 "
            "esta en curso en el equipo %2. Vuelva a intentarlo cuando termine; no se cambio nada.")
            .arg(dos)
            .arg(QSysInfo::machineHostName())))
        << segunda.toStdString();
    comoSola(a);

    const QString despues = AnulacionHija(base.path(), dos, carpeta.path()).terminar();
    EXPECT_TRUE(despues.startsWith(QStringLiteral("ok 1 ya 1 rechazada 0 articulos 0 filas 0 creados 0\n")))
        << despues.toStdString();
    EXPECT_EQ(estado(), inicial);
}

// An undo that found the reception not yet undone, and then waited for its turn while another undo
// of it did the whole work, says that the reception was undone already and changes nothing.
TEST_F(AnulacionesAlLadoTest, AnUndoThatWaitedForItsTurnWhileAnotherDidItAllFindsTheReceptionUndone)
{
    AnulacionHija segunda(base.path(), dos, carpeta.path(), true);
    ASSERT_TRUE(segunda.enPausa());
    comoSola(anular());
    const QString salida = segunda.terminar();
    EXPECT_TRUE(salida.startsWith(QStringLiteral("ok 1 ya 1 rechazada 0 articulos 0 filas 0 creados 0\n")))
        << salida.toStdString();
    EXPECT_EQ(estado(), inicial);
    EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES"),
                         QStringLiteral("Tipo = 'P' AND Transmision = %1 AND MarcaEnCurso IS NULL").arg(dos)),
              1)
        << "no undo's mark is left";
}

// Two undos in one program: another of its windows asks for one while the first, between two of its
// steps, lets the program answer the user. Its turn is refused, and the first does the whole undo.
TEST_F(AnulacionesAlLadoTest, ASecondUndoInTheSameProgramWhileTheFirstWorksChangesNothingAndSaysSo)
{
    std::optional<pricing::ResultadoAnulacion> dentro;
    const pricing::ResultadoAnulacion a = anular({}, [&](long, long) {
        if (!dentro)
            dentro = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
        return true;
    });
    ASSERT_TRUE(dentro);
    EXPECT_FALSE(dentro->ok);
    EXPECT_TRUE(dentro->rechazada);
    EXPECT_EQ(dentro->error,
              QStringLiteral("No se puede anular la sincronizacion %1 ahora: la anulacion de la "
                             "sincronizacion %1 esta en curso en este programa. Vuelva a "
                             "intentarlo cuando termine; no se cambio nada.")
                  .arg(dos));
    comoSola(a);
}

} // namespace
} // namespace corvina::test
