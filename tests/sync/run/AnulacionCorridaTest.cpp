#include "pricing/AnulacionRecepcion.h"
#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "support/ForwardingBackend.h"
#include "support/Waiting.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// Every row of a query, each as its values joined by "|".
QStringList lineasDe(ado::Connection& cn, const QString& sql)
{
    QStringList filas;
    ado::Recordset rs;
    EXPECT_TRUE(rs.open(sql, cn)) << sql.toStdString();
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        QStringList v;
        for (int i = 0; i < rs.fieldCount(); ++i)
            v << TextoCampo(rs.value(i));
        filas << v.join(QLatin1Char('|'));
    }
    return filas;
}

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
            filas << lineasDe(base.connection(), sql);
        }
        return filas;
    }

    QTemporaryDir carpeta;
    QStringList antes;
};

// Rows another program adds after the run under the trimmed code of an article the run changed
// (its code right-aligned): counted among those added since, and left.
TEST_F(AnulacionCorridaTest, UndoCountsTheRowsAddedSinceUnderTheOtherLayoutOfAnArticlesCode)
{
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                       "('1', '  20', 'V', 1, 1)"));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, costo, Precio4) "
                       "VALUES ('1', 'V', '  20', 5, 6)"));
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.filasAgregadas, 1);
    EXPECT_EQ(a.borradoresAgregados, 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '1'")), 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("IDARTICULO = '1'")), 1);
}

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
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral("No se pudo volver a todos los valores previos a la "
                                                "sincronizacion:\r\n- 2 filas de listas de precios "
                                                "que agrego la sincronizacion a articulos que ya existian, "
                                                "que quedan\r\n- 1 fila de lista de precios "
                                                "agregada despues, que queda como esta")))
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
    EXPECT_TRUE(pricing::RecepcionAnulada(r.NroTransmision));
}

TEST_F(AnulacionCorridaTest, AnUndoStoppedBetweenTwoStepsIsNotMarkedAndTheNextUndoCompletesIt)
{
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    const QStringList corrida = estado();
    pricing::FijarFilasPorPasoAnulacion(1);
    const auto pasos = qScopeGuard([] { pricing::FijarFilasPorPasoAnulacion(0); });

    // Stopped after its first step: that step stays, nothing else changes, nothing is marked.
    std::vector<std::pair<long, long>> oido;
    const pricing::ResultadoAnulacion parada =
        pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"), [&oido](long hechos, long total) {
            oido.emplace_back(hechos, total);
            return oido.size() < 2;
        });
    EXPECT_FALSE(parada.ok);
    EXPECT_TRUE(parada.cancelada);
    EXPECT_TRUE(parada.parcial);
    EXPECT_TRUE(parada.error.contains(QStringLiteral("anulela de nuevo para completarla")))
        << parada.error.toStdString();
    ASSERT_EQ(oido.size(), 2u);
    // One row a step, out of what the reception copied and created.
    const long total = oido[0].second;
    EXPECT_GE(total, 5);
    EXPECT_EQ(oido[0].first, 0);
    EXPECT_EQ(oido[1], (std::pair<long, long>{1, total}));
    EXPECT_FALSE(pricing::RecepcionAnulada(r.NroTransmision));
    const QStringList aMedias = estado();
    EXPECT_NE(aMedias, corrida);
    EXPECT_NE(aMedias, antes);

    // The next undo, heard to its end, completes it.
    long ultimo = -1;
    long deTotal = 0;
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(
        r.NroTransmision, QStringLiteral("COSTO"), [&ultimo, &deTotal](long hechos, long total) {
            EXPECT_LE(hechos, total);
            ultimo = hechos;
            deTotal = total;
            return true;
        });
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(ultimo, deTotal);
    EXPECT_TRUE(pricing::RecepcionAnulada(r.NroTransmision));
    const QStringList despues = estado();
    for (const QString& fila : antes)
        EXPECT_TRUE(despues.contains(fila)) << fila.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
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

// A list run by the program's run in a process of its own (corrida_lista) on the test's database
// file, beside what the test does on its own connection (stretches of 50 rows). With a pause it
// stops after that many of its stretches (holding nothing) until the test lets it go on.
class CorridaHija {
public:
    CorridaHija(const QString& base, const QString& lista, const QString& carpeta, int pausaTrasTramos = 0)
        : m_listo(carpeta + QStringLiteral("/listo-%1").arg(++s_hijas)),
          m_sigue(carpeta + QStringLiteral("/sigue-%1").arg(s_hijas))
    {
        QStringList args{base, lista};
        if (pausaTrasTramos > 0)
            args << QString::number(pausaTrasTramos) << m_listo << m_sigue;
        m_proceso.setProcessChannelMode(QProcess::MergedChannels);
        m_proceso.start(QStringLiteral(CORRIDA_LISTA), args);
    }
    ~CorridaHija()
    {
        seguir();
        if (!m_proceso.waitForFinished(kGenerousWaitMs))
            m_proceso.kill();
    }
    // The child stopped at its pause: its reception is numbered and partly written.
    bool enPausa() const
    {
        return waitUntil(
                   [this] { return QFile::exists(m_listo) || m_proceso.state() == QProcess::NotRunning; }) &&
               QFile::exists(m_listo);
    }
    // The child said `texto` (a line of its output), before it ended.
    bool dice(const QString& texto)
    {
        return waitUntil([&] {
                   m_proceso.waitForReadyRead(50);
                   m_salida += QString::fromUtf8(m_proceso.readAll());
                   return m_salida.contains(texto) || m_proceso.state() == QProcess::NotRunning;
               }) &&
               m_salida.contains(texto);
    }
    void seguir()
    {
        QFile sigue(m_sigue);
        if (!QFile::exists(m_sigue))
            sigue.open(QIODevice::WriteOnly);
    }
    // Its output once it ended (with its exit code 0: the list ran whole).
    QString terminar()
    {
        seguir();
        EXPECT_TRUE(m_proceso.waitForFinished(kGenerousWaitMs));
        m_salida += QString::fromUtf8(m_proceso.readAll());
        EXPECT_EQ(m_proceso.exitCode(), 0) << m_salida.toStdString();
        return m_salida;
    }

private:
    static inline int s_hijas = 0;
    QString m_salida;
    QString m_listo;
    QString m_sigue;
    QProcess m_proceso;
};

// Articles "J-1" .. "J-n" with a purchase row each, their lists of supplier codes in csv files: the
// runs side by side and the undo beside a run work on these.
class AlLadoTest : public BaseFamiliaTest {
protected:
    static constexpr int kArticulos = 400;
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        QStringList articulos;
        QStringList precios;
        for (int i = 1; i <= kArticulos; ++i) {
            const QString id = texto(FmtCodigo(QString::number(1000 + i), 25));
            articulos << QStringLiteral("(%1, 'Articulo %2', %3, %4, %5, '   1')")
                             .arg(id)
                             .arg(i)
                             .arg(texto(FmtCodigo(QStringLiteral("J-%1").arg(i), 25)))
                             .arg(100 + i)
                             .arg(150 + i);
            precios << QStringLiteral("(%1, '  10', 'C', %2, 0)").arg(id).arg(100 + i);
        }
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "PRECIO1, IDUNIDAD) VALUES ") +
            articulos.join(QLatin1Char(',')));
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES ") +
                  precios.join(QLatin1Char(',')));
        inicial = estado();
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }
    // The list `nombre` whose rows set each article's supplier price to `precio` + its number, and
    // then article 1's to `otraVez` + 1 when given.
    void lista(const QString& nombre, int precio, int otraVez = 0)
    {
        const QString archivo = carpeta.filePath(nombre + QStringLiteral(".csv"));
        std::vector<QStringList> lineas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (int i = 1; i <= kArticulos; ++i)
            lineas.push_back({QStringLiteral("J-%1").arg(i), QStringLiteral("Articulo %1").arg(i),
                              QString::number(precio + i)});
        if (otraVez > 0)
            lineas.push_back(
                {QStringLiteral("J-1"), QStringLiteral("Articulo 1"), QString::number(otraVez + 1)});
        escribirCsv(archivo, lineas);
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, "
                           "Tabla, Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, "
                           "NombreCampoF1, CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, NULL, "
                           "'  10', %4, 'Hoja1$', 0, 0, 1, 0, 0, '', 0)")
                .arg(texto(nombre), texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [%1.csv]")
                               .arg(nombre)),
                     texto(archivo)));
    }
    // Every article's prices and every price-list row.
    QStringList estado()
    {
        QStringList filas;
        for (const QString& sql :
             {QStringLiteral(
                  "SELECT IDARTICULO, COSTO, PRECIO1, FHULTIMOCOSTO FROM V_MA_ARTICULOS ORDER BY IDARTICULO"),
              QStringLiteral(
                  "SELECT IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS ORDER BY "
                  "IDARTICULO, IDLISTA, TIPOLISTA")}) {
            filas << lineasDe(base.connection(), sql);
        }
        return filas;
    }
    int numeroDe(const QString& salida)
    {
        static const QRegularExpression recepcion(QStringLiteral("recepcion (\\d+) "));
        return recepcion.match(salida).captured(1).toInt();
    }
    QString usuarioAnterior;
    QTemporaryDir carpeta;
    QStringList inicial;
};

// Two runs side by side on one database file, each with its own list: "Dos" writes its first 100
// rows, "Tres" all its rows, "Dos" the rest. Each reception holds one copy of each article (its own
// row and its purchase row), with what the article held before that reception's change: its first
// price, or the one the other run had written. Undoing "Dos" leaves the articles "Tres" wrote over
// (named); undoing "Tres" then gives every article its first price back, completing "Dos"'s.
TEST_F(AlLadoTest, RunsSideBySideCopyEachArticleOnceBeforeTheirOwnChangeAndBothUndosGiveItBack)
{
    lista(QStringLiteral("Dos"), 200);
    lista(QStringLiteral("Tres"), 300);
    QString salidaDos;
    QString salidaTres;
    {
        CorridaHija dos(base.path(), QStringLiteral("Dos"), carpeta.path(), 2);
        ASSERT_TRUE(dos.enPausa());
        salidaTres = CorridaHija(base.path(), QStringLiteral("Tres"), carpeta.path()).terminar();
        salidaDos = dos.terminar();
    }
    const int dos = numeroDe(salidaDos);
    const int tres = numeroDe(salidaTres);
    ASSERT_GT(dos, 0) << salidaDos.toStdString();
    ASSERT_EQ(tres, dos + 1) << salidaTres.toStdString();
    const QString numero = QStringLiteral("(CAST(LTRIM(A.IDARTICULO) AS INT) - 1000)");
    const auto articulos = [&](const QString& condicion) {
        return base.count(QStringLiteral("V_MA_ARTICULOS A"), condicion);
    };
    EXPECT_EQ(articulos(numero + QStringLiteral(" <= 100 AND COSTO = %1 + 300").arg(numero)), 100);
    EXPECT_EQ(articulos(numero + QStringLiteral(" > 100 AND COSTO = %1 + 200").arg(numero)), 300);

    EXPECT_EQ(base.countNative(
                  QStringLiteral("(SELECT 1 FROM V_AV_AzeciosSnapshot GROUP BY Transmision, IdArticulo, "
                                 "IdLista, TipoLista HAVING COUNT(*) > 1)")),
              0);
    // The copies of each reception: [first article, last article] and the price each holds.
    const struct {
        int recepcion;
        int desde;
        int hasta;
        int precio;
    } copias[] = {
        {dos, 1, 100, 100}, {dos, 101, kArticulos, 300}, {tres, 1, 100, 200}, {tres, 101, kArticulos, 100}};
    for (const auto& c : copias)
        for (const char* fila : {"S.IdLista = ''", "S.IdLista = '  10' AND S.TipoLista = 'C'"})
            EXPECT_EQ(
                base.count(
                    QStringLiteral("V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON A.IDARTICULO = "
                                   "S.IdArticulo"),
                    QStringLiteral("S.Transmision = %1 AND %2 AND %3 BETWEEN %4 AND %5 AND S.Costo = %3 "
                                   "+ %6")
                        .arg(c.recepcion)
                        .arg(QString::fromLatin1(fila), numero)
                        .arg(c.desde)
                        .arg(c.hasta)
                        .arg(c.precio)),
                c.hasta - c.desde + 1)
                << c.recepcion << " " << c.desde << " " << fila;
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot")), 4 * kArticulos);

    const pricing::ResultadoAnulacion primera = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
    ASSERT_TRUE(primera.ok) << primera.error.toStdString();
    EXPECT_EQ(primera.articulos, 300);
    EXPECT_EQ(primera.articulosCambiados.cuenta, 100);
    EXPECT_EQ(primera.filasCambiadas.cuenta, 0) << "each article named once, its row with it";
    EXPECT_EQ(articulos(numero + QStringLiteral(" > 100 AND COSTO = %1 + 300").arg(numero)), 300);
    const pricing::ResultadoAnulacion segunda = pricing::AnularRecepcion(tres, QStringLiteral("COSTO"));
    ASSERT_TRUE(segunda.ok) << segunda.error.toStdString();
    EXPECT_EQ(segunda.articulos, kArticulos);
    EXPECT_EQ(segunda.completadas, 200) << "the 100 articles and rows the first undo left";
    EXPECT_TRUE(
        pricing::MensajeAnulacion(tres, segunda)
            .endsWith(QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")));
    EXPECT_EQ(estado(), inicial);
}

// The same list of 200 new articles run twice side by side, the first run pausing after its first
// 100 rows: each article is created once, by one reception, and the other finds it with its price
// ("sin cambios"): it writes no copy of it, and names it nowhere. Each undo deletes the articles its
// own reception created, whatever the other did.
TEST_F(AlLadoTest, TheSameListSideBySideCreatesEachArticleOnceAndTheOtherCopiesNothingItDidNotChange)
{
    const QString archivo = carpeta.filePath(QStringLiteral("Nuevos.csv"));
    std::vector<QStringList> lineas{
        {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
    for (int i = 1; i <= 200; ++i)
        lineas.push_back(
            {QStringLiteral("K-%1").arg(i), QStringLiteral("Nuevo %1").arg(i), QString::number(500 + i)});
    lista(QStringLiteral("Nuevos"), 0);
    escribirCsv(archivo, lineas);
    QString salidas[2];
    {
        CorridaHija primera(base.path(), QStringLiteral("Nuevos"), carpeta.path(), 2);
        ASSERT_TRUE(primera.enPausa());
        salidas[1] = CorridaHija(base.path(), QStringLiteral("Nuevos"), carpeta.path()).terminar();
        salidas[0] = primera.terminar();
    }
    const int a = numeroDe(salidas[0]);
    const int b = numeroDe(salidas[1]);
    EXPECT_TRUE(salidas[0].contains(QStringLiteral("altas 100 actualizados 0 sincambios 100 ")))
        << salidas[0].toStdString();
    EXPECT_TRUE(salidas[1].contains(QStringLiteral("altas 100 actualizados 0 sincambios 100 ")))
        << salidas[1].toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), kArticulos + 200);
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                         QStringLiteral("Transmision IN (%1, %2)").arg(a).arg(b)),
              0);

    for (const int recepcion : {a, b}) {
        const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(recepcion, QStringLiteral("COSTO"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.creados, 100);
        EXPECT_EQ(r.creadosCambiados.cuenta + r.creadosNombrados.cuenta, 0);
        EXPECT_TRUE(pricing::MensajeAnulacion(recepcion, r)
                        .endsWith(QStringLiteral(
                            "Se volvio exactamente a los valores previos a la sincronizacion.")));
    }
    EXPECT_EQ(estado(), inicial);
}

// The test's own connection, running a given action once, right after its first commit from the
// moment it is armed (the undo's first stretch, which takes its turn).
class AccionTrasCommit : public ForwardingBackend {
public:
    AccionTrasCommit() : ForwardingBackend(ado::makeSqliteBackend()) {}
    bool commit(ado::ErrorList& errors) override
    {
        const bool hecho = ForwardingBackend::commit(errors);
        if (accion)
            std::exchange(accion, nullptr)();
        return hecho;
    }
    std::function<void()> accion;
};

// An undo asked for while a run writes its reception changes nothing and says why; the run ends as
// it would alone. A run that comes to number its reception while an undo works waits for it, then
// writes its list over what the undo left. Each ends as one of the two serial orders, and says what
// it did.
TEST_F(AlLadoTest, AnUndoAndARunBesideItTakeTurnsAndEachSaysWhatItDid)
{
    lista(QStringLiteral("Dos"), 200);
    lista(QStringLiteral("Tres"), 300);
    const QString reportes = carpeta.filePath(QStringLiteral("reportes"));
    const int dos = correrLista(QStringLiteral("Dos"), reportes).NroTransmision;
    ASSERT_GT(dos, 0);
    const auto costos = [&](int precio) {
        return base.count(QStringLiteral("V_MA_ARTICULOS"),
                          QStringLiteral("COSTO = CAST(LTRIM(IDARTICULO) AS INT) - 1000 + %1").arg(precio)) ==
                   kArticulos &&
               base.count(QStringLiteral("V_MA_PRECIOS"),
                          QStringLiteral("COSTO = CAST(LTRIM(IDARTICULO) AS INT) - 1000 + %1").arg(precio)) ==
                   kArticulos;
    };
    ASSERT_TRUE(costos(200));

    // "Tres" is being written: the undo of "Dos" does not start, and says so.
    {
        CorridaHija tres(base.path(), QStringLiteral("Tres"), carpeta.path(), 3);
        ASSERT_TRUE(tres.enPausa());
        const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.rechazada);
        EXPECT_TRUE(a.error.startsWith(QStringLiteral("No se puede anular la sincronizacion %1 ahora: la "
                                                      "sincronizacion %2 se esta grabando en este momento")
                                           .arg(dos)
                                           .arg(dos + 1)))
            << a.error.toStdString();
        EXPECT_TRUE(
            a.error.endsWith(QStringLiteral("Vuelva a intentarlo cuando termine; no se cambio nada.")));
        const QString salida = tres.terminar();
        EXPECT_TRUE(salida.contains(QStringLiteral("actualizados %1 ").arg(kArticulos)))
            << salida.toStdString();
    }
    EXPECT_TRUE(costos(300)) << "the run wrote its whole list";
    EXPECT_FALSE(pricing::RecepcionAnulada(dos));
    // Its undo now finds every article changed since: "Tres" stands.
    const pricing::ResultadoAnulacion despues = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
    ASSERT_TRUE(despues.ok) << despues.error.toStdString();
    EXPECT_EQ(despues.articulos, 0);
    EXPECT_EQ(despues.articulosCambiados.cuenta, kArticulos);
    EXPECT_TRUE(costos(300));

    // Undo "Tres" while "Cuatro" comes to number its reception: it waits for the undo to end.
    lista(QStringLiteral("Cuatro"), 400);
    const int tres = dos + 1;
    auto backend = std::make_unique<AccionTrasCommit>();
    AccionTrasCommit* conexion = backend.get();
    gDB().gCnn.setBackend(std::move(backend));
    const auto devolverConexion = qScopeGuard([] { gDB().gCnn.setBackend(nullptr); });
    openAsProgram(gDB(), base);
    std::unique_ptr<CorridaHija> cuatro;
    conexion->accion = [&] {
        cuatro = std::make_unique<CorridaHija>(base.path(), QStringLiteral("Cuatro"), carpeta.path());
        EXPECT_TRUE(cuatro->dice(
            QStringLiteral("Se espera a que termine la anulacion de la sincronizacion %1").arg(tres)));
    };
    pricing::FijarFilasPorPasoAnulacion(50);
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(tres, QStringLiteral("COSTO"));
    pricing::FijarFilasPorPasoAnulacion(0);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_TRUE(cuatro);
    // "Tres" had changed every article, and nobody since: all go back, to what "Dos" had written, and
    // then (the undo of "Dos" had left them for "Tres") to their first prices.
    EXPECT_EQ(a.articulos, kArticulos);
    EXPECT_EQ(a.filas, kArticulos);
    EXPECT_EQ(a.completadas, 2 * kArticulos);
    EXPECT_TRUE(pricing::MensajeAnulacion(tres, a).endsWith(
        QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")));
    const QString salida = cuatro->terminar();
    EXPECT_TRUE(salida.contains(
        QStringLiteral("recepcion %1 altas 0 actualizados %2 ").arg(tres + 1).arg(kArticulos)))
        << salida.toStdString();
    EXPECT_TRUE(costos(400));
    // "Cuatro" copied the prices the undo had given back.
    EXPECT_EQ(base.count(QStringLiteral(
                             "V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON A.IDARTICULO = S.IdArticulo"),
                         QStringLiteral("S.Transmision = %1 AND S.IdLista = '' AND S.Costo = "
                                        "CAST(LTRIM(A.IDARTICULO) AS INT) - 1000 + 100")
                             .arg(tres + 1)),
              kArticulos);
}

// The test's own connection failing every statement once it has committed a given number of times
// (the undo's stretches): as a full disk or a lost link stops an undo part way.
class FallaTrasCommits : public ForwardingBackend {
public:
    explicit FallaTrasCommits(int commits) : ForwardingBackend(ado::makeSqliteBackend()), m_faltan(commits) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (m_faltan > 0)
            return ForwardingBackend::execute(sql, params, timeout, errors);
        ado::Error e;
        e.nativeError = 10;
        e.description = QStringLiteral("disk I/O error");
        errors.add(e);
        ado::BatchResult r;
        r.failedStatements = 1;
        return r;
    }
    bool commit(ado::ErrorList& errors) override
    {
        const bool hecho = ForwardingBackend::commit(errors);
        --m_faltan;
        return hecho;
    }

private:
    int m_faltan;
};

// The undo of "Dos" stops after giving back its first 100 articles; "Tres" then writes every price.
// Undoing "Dos" again completes it without touching "Tres"'s prices: the 300 articles it had not
// given back are left, and named (the first 100 are no longer "Dos"'s to leave). The undo of "Tres"
// then gives every article its first price back, completing "Dos"'s.
TEST_F(AlLadoTest, AnUndoCompletedAfterALaterReceptionLeavesThatReceptionsPrices)
{
    lista(QStringLiteral("Dos"), 200);
    lista(QStringLiteral("Tres"), 300);
    const QString reportes = carpeta.filePath(QStringLiteral("reportes"));
    const int dos = correrLista(QStringLiteral("Dos"), reportes).NroTransmision;
    {
        gDB().gCnn.setBackend(std::make_unique<FallaTrasCommits>(2));
        const auto devolverConexion = qScopeGuard([] { gDB().gCnn.setBackend(nullptr); });
        openAsProgram(gDB(), base);
        // Steps of 100 snapshot rows: 50 articles with their purchase rows, a commit each.
        pricing::FijarFilasPorPasoAnulacion(100);
        const pricing::ResultadoAnulacion parcial = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
        pricing::FijarFilasPorPasoAnulacion(0);
        EXPECT_FALSE(parcial.ok);
        EXPECT_TRUE(parcial.parcial) << parcial.error.toStdString();
    }
    openAsProgram(gDB(), base);
    const QString numero = QStringLiteral("(CAST(LTRIM(IDARTICULO) AS INT) - 1000)");
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         numero + QStringLiteral(" <= 100 AND COSTO = ") + numero + QStringLiteral(" + 100")),
              100);
    EXPECT_FALSE(pricing::RecepcionAnulada(dos));
    const int tres = correrLista(QStringLiteral("Tres"), reportes).NroTransmision;
    const QStringList trasTres = estado();

    const pricing::ResultadoAnulacion completa = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
    ASSERT_TRUE(completa.ok) << completa.error.toStdString();
    EXPECT_EQ(completa.articulos, 0);
    EXPECT_EQ(completa.articulosCambiados.cuenta, kArticulos - 100);
    EXPECT_EQ(completa.filasCambiadas.cuenta, 0) << "each article named once, its row with it";
    EXPECT_EQ(estado(), trasTres);
    const QString mensaje = pricing::MensajeAnulacion(dos, completa);
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("300 articulos cambiaron despues de esta sincronizacion y quedan "
                                        "como estan: J-101 (articulo 1101), J-102 (articulo 1102), J-103 "
                                        "(articulo 1103), J-104 (articulo 1104), J-105 (articulo 1105), "
                                        "J-106 (articulo 1106), J-107 (articulo 1107), J-108 (articulo "
                                        "1108), J-109 (articulo 1109), J-110 (articulo 1110) y 290 mas")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));

    const pricing::ResultadoAnulacion ultima = pricing::AnularRecepcion(tres, QStringLiteral("COSTO"));
    ASSERT_TRUE(ultima.ok) << ultima.error.toStdString();
    EXPECT_EQ(ultima.articulos, kArticulos);
    EXPECT_EQ(ultima.completadas, 2 * (kArticulos - 100));
    EXPECT_EQ(estado(), inicial);
}

// A list that writes article 1 in its first stretch and again in its last, while another program
// changed that article's sale price in between: what the article holds is not all the reception's,
// so its undo leaves it (and its purchase row), naming it; every other article goes back.
TEST_F(AlLadoTest, AnArticleAnotherProgramWroteBetweenTwoStretchesOfTheReceptionIsLeftToIt)
{
    lista(QStringLiteral("Dos"), 200, 250);
    QString salida;
    {
        CorridaHija dos(base.path(), QStringLiteral("Dos"), carpeta.path(), 2);
        ASSERT_TRUE(dos.enPausa());
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = 999 WHERE IDARTICULO = '%1'")
                      .arg(FmtCodigo(QStringLiteral("1001"), 25)));
        salida = dos.terminar();
    }
    const int dos = numeroDe(salida);
    const QStringList trasDos = estado();
    ASSERT_TRUE(
        trasDos.front().startsWith(FmtCodigo(QStringLiteral("1001"), 25) + QStringLiteral("|251|999|")))
        << trasDos.front().toStdString();

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.articulos, kArticulos - 1);
    // Written by another program during the reception (between two of its stretches), named once.
    EXPECT_EQ(a.articulosDurante.codigos, QStringList{QStringLiteral("J-1 (articulo 1001)")});
    EXPECT_EQ(a.articulosCambiados.cuenta + a.filasCambiadas.cuenta, 0);
    QStringList esperado = inicial;
    for (int i = 0; i < esperado.size(); ++i)
        if (esperado[i].startsWith(FmtCodigo(QStringLiteral("1001"), 25) + QLatin1Char('|')))
            esperado[i] = trasDos[i];
    EXPECT_EQ(estado(), esperado);
}

// Another program gives article 1001 the code 9001 (its purchase row too) and its own sale price,
// while a list that names it again in its last stretch pauses after its second: the reception holds
// one copy of the article and one of its purchase row, keyed by their IDs, with what they held
// before its first change. Its undo never takes a value of its own for the one before, nor writes
// over the other program's price: the article, which the other program wrote between two of its
// stretches, is left as it is and named by its new code; every other article goes back.
TEST_F(AlLadoTest, AnArticleWhoseCodeAnotherProgramChangesBetweenTwoStretchesIsCopiedOnceAndLeftToIt)
{
    lista(QStringLiteral("Dos"), 200, 250);
    const QString viejo = FmtCodigo(QStringLiteral("1001"), 25);
    const QString nuevo = FmtCodigo(QStringLiteral("9001"), 25);
    QString salida;
    {
        CorridaHija dos(base.path(), QStringLiteral("Dos"), carpeta.path(), 2);
        ASSERT_TRUE(dos.enPausa());
        base.exec(
            QStringLiteral("UPDATE V_MA_ARTICULOS SET IDARTICULO = '%1', PRECIO1 = 999 WHERE IDARTICULO = "
                           "'%2'; UPDATE V_MA_PRECIOS SET IDARTICULO = '%1' WHERE IDARTICULO = '%2'")
                .arg(nuevo, viejo));
        salida = dos.terminar();
    }
    const int dos = numeroDe(salida);
    const QStringList trasDos = estado();
    const QString copias =
        QStringLiteral("SELECT S.IdLista, S.Costo FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = %1 AND "
                       "S.IdFila IN (SELECT ID FROM V_MA_ARTICULOS WHERE IDARTICULO = '%2' UNION SELECT ID "
                       "FROM V_MA_PRECIOS WHERE IDARTICULO = '%2') ORDER BY S.IdLista")
            .arg(dos)
            .arg(nuevo);
    EXPECT_EQ(lineasDe(base.connection(), copias),
              (QStringList{QStringLiteral("|101"), QStringLiteral("  10|101")}));

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    const QString mensaje = pricing::MensajeAnulacion(dos, a);
    EXPECT_EQ(a.articulos, kArticulos - 1) << mensaje.toStdString();
    EXPECT_EQ(a.articulosDurante.codigos, QStringList{QStringLiteral("J-1 (articulo 9001)")})
        << mensaje.toStdString();
    EXPECT_EQ(a.articulosCambiados.cuenta + a.filasCambiadas.cuenta, 0) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("1 articulo cambio durante esta sincronizacion")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    QStringList esperado = inicial;
    esperado.removeIf([&](const QString& l) { return l.startsWith(viejo + QLatin1Char('|')); });
    for (const QString& l : trasDos)
        if (l.startsWith(nuevo + QLatin1Char('|')))
            esperado << l;
    std::sort(esperado.begin(), esperado.end());
    QStringList obtenido = estado();
    std::sort(obtenido.begin(), obtenido.end());
    EXPECT_EQ(obtenido, esperado);
}

} // namespace
} // namespace corvina::test
