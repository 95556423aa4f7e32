// The article numbers that the import assistant and the synchronization run hand out, with the
// assistant's codes filled with zeros: one number never becomes two articles.

#include "common/ConfiguracionFixture.h"

#include "importassistant/ModAsistenteFactura.h"
#include "support/ForwardingBackend.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <utility>

namespace corvina::test {
namespace {

// Codes filled with zeros to 8 ("ART_RellenarCodigo" SI), articles 6001 to 6003 made by the run,
// and a supplier's list of new articles the run numbers itself.
class NumeracionArticulosTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        fila(QStringLiteral("ART_RellenarCodigo"), QStringLiteral("Si"));
        fila(QStringLiteral("ART_AnchoCodigo"), QStringLiteral("8"));
        for (int n = 6001; n <= 6003; ++n)
            base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES "
                                     "(%1, 'Existente', '   1')")
                          .arg(texto(FmtCodigo(QString::number(n), 25))));
    }
    void TearDown() override
    {
        sync::FijarFilasPorTramo(0);
        BaseFamiliaTest::TearDown();
    }
    // The list "Nuevos" of the supplier codes given, each a new article.
    void lista(const QStringList& codigos)
    {
        std::vector<QStringList> lineas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (const QString& c : codigos)
            lineas.push_back({c, QStringLiteral("Nuevo ") + c, QStringLiteral("10")});
        escribirCsv(carpeta.filePath(QStringLiteral("Nuevos.csv")), lineas);
        base.exec(QStringLiteral("DELETE FROM V_TA_TREVALO"));
        base.exec(altaListaCsv(QStringLiteral("Nuevos"), carpeta.path(), QStringLiteral("Nuevos.csv")));
    }
    void correr()
    {
        const sync::ResultadoSincronizacion r =
            correrLista(QStringLiteral("Nuevos"), carpeta.filePath(QStringLiteral("reportes")));
        ASSERT_TRUE(r.completa);
    }
    // The article the assistant creates for an invoice's line: its code.
    QString delAsistente(const QString& descripcion)
    {
        QString mensaje;
        const QString codigo = importassistant::CrearArticuloDesdeFactura(
            descripcion, Money::fromInt(10), QStringLiteral("300"), QString(), QString(), false, mensaje);
        EXPECT_FALSE(codigo.isEmpty()) << mensaje.toStdString();
        return codigo;
    }
    // The article the run created for a supplier's code: its code, trimmed.
    QString delProveedor(const QString& codigoProveedor)
    {
        return leer(
            QStringLiteral("SELECT LTRIM(IDARTICULO) FROM V_MA_ARTICULOS WHERE LTRIM(CODIGOARTPROVEEDOR) "
                           "= %1")
                .arg(texto(codigoProveedor)));
    }
    // How many articles stand for each number: none twice.
    void cadaNumeroUnaVez()
    {
        EXPECT_EQ(leer(QStringLiteral("SELECT COUNT(*) FROM (SELECT CAST(LTRIM(IDARTICULO) AS INT) AS N FROM "
                                      "V_MA_ARTICULOS GROUP BY CAST(LTRIM(IDARTICULO) AS INT) HAVING "
                                      "COUNT(*) > 1) D")),
                  QStringLiteral("0"));
    }

    QTemporaryDir carpeta;
};

// The assistant's code filled with zeros is the number the run counts: the run goes on after it,
// and the assistant after the run's.
TEST_F(NumeracionArticulosTest, TheRunAndTheAssistantNumberOnFromEachOthersCodes)
{
    EXPECT_EQ(delAsistente(QStringLiteral("Yerba")), QStringLiteral("00006004"));
    lista({QStringLiteral("K-1")});
    ASSERT_NO_FATAL_FAILURE(correr());
    EXPECT_EQ(delProveedor(QStringLiteral("K-1")), QStringLiteral("6005"));
    EXPECT_EQ(delAsistente(QStringLiteral("Fideos")), QStringLiteral("00006006"));
    cadaNumeroUnaVez();

    // A filled number that only the supplier-price history still names (its article deleted) is
    // given to no other, by either.
    base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, IdArticulo, Transmision) VALUES ('A', "
                             "'00006020', 1)"));
    lista({QStringLiteral("K-2")});
    ASSERT_NO_FATAL_FAILURE(correr());
    EXPECT_EQ(delProveedor(QStringLiteral("K-2")), QStringLiteral("6021"));
    EXPECT_EQ(delAsistente(QStringLiteral("Arroz")), QStringLiteral("00006022"));
    cadaNumeroUnaVez();
}

// Another program (the assistant in another window) creates an article between two of the run's
// stretches: the run's later numbers go on after its number.
TEST_F(NumeracionArticulosTest, AnArticleTheAssistantCreatesWhileTheRunWorksRaisesTheRunsNextNumber)
{
    lista({QStringLiteral("K-1"), QStringLiteral("K-2"), QStringLiteral("K-3")});
    // Right after the run's first stretch that created an article.
    gDB().gCnn.setBackend(
        std::make_unique<ActionAfterCommit>(QStringLiteral("INSERT INTO V_MA_ARTICULOS"), [&] {
            base.exec(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES (%1, "
                               "'Del asistente', '   1')")
                    .arg(texto(FmtCodigo(QStringLiteral("00006010"), 25))));
        }));
    const auto devolverConexion = qScopeGuard([] { gDB().gCnn.setBackend(nullptr); });
    openAsProgram(gDB(), base);
    sync::FijarFilasPorTramo(1);
    ASSERT_NO_FATAL_FAILURE(correr());
    EXPECT_EQ(delProveedor(QStringLiteral("K-1")), QStringLiteral("6004"));
    EXPECT_EQ(delProveedor(QStringLiteral("K-2")), QStringLiteral("6011"));
    EXPECT_EQ(delProveedor(QStringLiteral("K-3")), QStringLiteral("6012"));
    cadaNumeroUnaVez();
}

} // namespace
} // namespace corvina::test
