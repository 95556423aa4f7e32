#include "pricing/AnulacionRecepcion.h"
#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "support/ForwardingBackend.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

namespace corvina::test {
namespace {

using namespace corvina::sync;

// The program stopping dead (a kill, a power cut): not an error the run can catch.
struct Corte {};

// How the run reaches the database, and so where the program dies. Statement by statement (a
// server database, or no transaction to be had) every statement commits on its own and the
// history row is written with its row: the program dies at the second history row, with what
// came before it committed. In stretches (the embedded database) the history rows of a stretch
// are written together just before its commit, and only a commit makes anything last: the
// program dies right after the commit that carries them, before the run's end.
enum class Via { FilaPorFila, EnTramos };

// The real SQLite backend until the program "dies" (every later call throws).
class BackendQueSeCorta : public ForwardingBackend {
public:
    explicit BackendQueSeCorta(Via via) : ForwardingBackend(ado::makeSqliteBackend()), via(via) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        if (!sql.contains(QLatin1String("INSERT INTO V_AV_AzeciosProvHis"), Qt::CaseInsensitive))
            return ForwardingBackend::execute(sql, params, timeout, errors);
        ++historial;
        if (via == Via::FilaPorFila && historial == 2) {
            EXPECT_FALSE(real().transactionActive().value_or(false));
            muerto = true;
            throw Corte{};
        }
        if (via == Via::EnTramos) {
            EXPECT_TRUE(real().transactionActive().value_or(false));
            filasHistorial += params.size() / 6;
        }
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool beginTransaction(ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        if (via == Via::FilaPorFila) {
            ado::Error e;
            e.description = QStringLiteral("sin transacciones");
            errors.add(e);
            return false;
        }
        return ForwardingBackend::beginTransaction(errors);
    }
    bool commit(ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        const bool hecho = ForwardingBackend::commit(errors);
        if (via == Via::EnTramos && filasHistorial > 0) {
            EXPECT_EQ(filasHistorial, 5u) << "every history row of the stretch before its commit";
            muerto = true;
            throw Corte{};
        }
        return hecho;
    }
    const Via via;
    int historial = 0;
    std::size_t filasHistorial = 0;
    bool muerto = false;
};

class AnulacionCorridaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        articulo(QStringLiteral("1"), QStringLiteral("E-1"), 15);
        articulo(QStringLiteral("2"), QStringLiteral("E-2"), 30);
        articulo(QStringLiteral("3"), QStringLiteral("E-3"), 40);
        base.exec(
            QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                           "('%1', '  10', 'C', 15, 18)")
                .arg(FmtCodigo(QStringLiteral("1"), 25)));
        escribirCsv(carpeta.filePath(QStringLiteral("lista.csv")),
                    {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
                     {QStringLiteral("N-1"), QStringLiteral("Nuevo uno"), QStringLiteral("10")},
                     {QStringLiteral("E-1"), QStringLiteral("Existente uno"), QStringLiteral("20")},
                     {QStringLiteral("E-2"), QStringLiteral("Existente dos"), QStringLiteral("35")},
                     {QStringLiteral("N-2"), QStringLiteral("Nuevo dos"), QStringLiteral("12")},
                     {QStringLiteral("E-3"), QStringLiteral("Existente tres"), QStringLiteral("45")}});
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES ('Proveedor', %1, %2, NULL, '  10', %3, 'Hoja1$', 0, 0, 1, "
                "0, 0, '', 0)")
                .arg(texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [lista.csv]")),
                     texto(carpeta.filePath(QStringLiteral("lista.csv")))));
        antes = estado();
    }
    void TearDown() override
    {
        // The signed-in user is the whole program's: the tests after these in the same process
        // expect the one they had.
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }
    QString usuarioAnterior;

    void articulo(const QString& id, const QString& codProv, int costo)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "PRECIO1, IDUNIDAD) VALUES (%1, 'Existente', %2, %3, %4, '   1')")
                .arg(texto(FmtCodigo(id, 25)), texto(FmtCodigo(codProv, 25)))
                .arg(costo)
                .arg(costo + 3));
    }

    ResultadoSincronizacion correr()
    {
        return correrLista(QStringLiteral("Proveedor"), carpeta.filePath(QStringLiteral("reportes")));
    }

    // Every article with its prices, and every price-list row, as text.
    QStringList estado()
    {
        QStringList filas;
        for (const QString& sql :
             {QStringLiteral(
                  "SELECT IDARTICULO, COSTO, PRECIO1, PRECIO2, UTILIDAD, FHULTIMOCOSTO FROM V_MA_ARTICULOS "
                  "ORDER BY IDARTICULO"),
              QStringLiteral(
                  "SELECT IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS ORDER BY "
                  "IDARTICULO, IDLISTA, TIPOLISTA")}) {
            ado::Recordset rs;
            EXPECT_TRUE(rs.open(sql, base.connection()));
            for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
                QStringList v;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    v << TextoCampo(rs.value(i));
                filas << v.join(QLatin1Char('|'));
            }
        }
        return filas;
    }

    QTemporaryDir carpeta;
    QStringList antes;
};

TEST_F(AnulacionCorridaTest, UndoOfARunPutsEveryPriceBackAndDeletesWhatItCreated)
{
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    ASSERT_GT(r.NroTransmision, 0);
    ASSERT_NE(estado(), antes);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 5);

    // A price-list row somebody adds after the run, to an article the run changed.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                       "('%1', '  20', 'V', 1, 1)")
            .arg(FmtCodigo(QStringLiteral("1"), 25)));
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.articulos, 3);
    EXPECT_EQ(a.creados, 2);
    // The run gave existing articles 2 and 3 their purchase rows: the undo names them as the
    // reception's, apart from the row added since.
    EXPECT_EQ(a.filasDeLaRecepcion, 2);
    EXPECT_EQ(a.filasAgregadas, 1);
    // Both are left, and named: the undo is not exact.
    const QString mensaje = pricing::MensajeAnulacion(r.NroTransmision, a);
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral(
        "No se pudo volver a todos los valores previos a la sincronizacion: 2 filas de listas de precios que "
        "agrego la sincronizacion a articulos que ya existian, que quedan; 1 filas de listas de precios "
        "agregadas despues, que quedan como estan.")))
        << mensaje.toStdString();
    // Price-list rows the run added to existing articles stay; every row there before is back.
    const QStringList despues = estado();
    for (const QString& fila : antes)
        EXPECT_TRUE(despues.contains(fila)) << fila.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO NOT IN (SELECT IDARTICULO FROM "
                                                                  "V_MA_ARTICULOS)")),
        0);
    const QString marca = pricing::ObservacionRecepcion(r.NroTransmision);
    EXPECT_TRUE(marca.startsWith(QStringLiteral("ANULA ana "))) << marca.toStdString();
    // A second undo is asked about first (the window's question): the reception reads as undone.
    EXPECT_TRUE(pricing::RecepcionAnulada(marca));
}

class AnulacionCorridaCortadaTest : public AnulacionCorridaTest, public ::testing::WithParamInterface<Via> {};

TEST_P(AnulacionCorridaCortadaTest, RunStoppedDeadHalfWayIsListedAndItsCommittedPartUndone)
{
    const Via via = GetParam();
    // The five rows of the list in one stretch, however slow the machine is today.
    struct UnTramo {
        UnTramo() { FijarFilasPorTramo(100); }
        ~UnTramo() { FijarFilasPorTramo(0); }
    } unTramo;
    auto cortado = std::make_unique<BackendQueSeCorta>(via);
    BackendQueSeCorta* backend = cortado.get();
    gDB().SinMensajes = true;
    gDB().gCnn.setBackend(std::move(cortado));
    gDB().OpenServerADODB(false, 3, base.connectionString());
    ASSERT_TRUE(gDB().gOpenFlag);
    EXPECT_THROW(correr(), Corte);
    ASSERT_TRUE(backend->muerto);

    // The next start of the program: a new connection on the same database.
    gDB().gCnn.setBackend(nullptr);
    openAsProgram(gDB(), base);
    ASSERT_NE(estado(), antes) << "the committed part of the run is in the database";
    const QStringList lineas = pricing::CargarControl();
    ASSERT_EQ(lineas.size(), 1);
    const int numero = pricing::NumeroDeLinea(lineas.front());
    ASSERT_GT(numero, 0);

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(numero, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    const QStringList despues = estado();
    for (const QString& fila : antes)
        EXPECT_TRUE(despues.contains(fila)) << fila.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
}

INSTANTIATE_TEST_SUITE_P(Vias, AnulacionCorridaCortadaTest,
                         ::testing::Values(Via::FilaPorFila, Via::EnTramos),
                         [](const ::testing::TestParamInfo<Via>& i) {
                             return std::string(i.param == Via::FilaPorFila ? "FilaPorFila" : "EnTramos");
                         });

} // namespace
} // namespace corvina::test
