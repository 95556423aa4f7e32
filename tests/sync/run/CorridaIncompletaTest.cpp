// A list counts as synchronized only when its source was read to the end and every row was
// applied or rejected for its own data: faults of the database end the list, sources that cannot
// be read write nothing, and new codes survive another writer taking the next one.
#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "common/FechaServidor.h"
#include "data/CodigoDisposiciones.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/LockWait.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "pricing/RecepcionesPrecios.h"
#include "support/ForwardingBackend.h"
#include "support/RecordingDesktopOpener.h"
#include "support/Waiting.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>

#include <cstdlib>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// The program stopping dead (a kill, a power cut): not an error the run can catch.
struct Corte {};

// The main connection's backend: fails the n-th new-article insert as a full disk does, lets
// another program take a code just before the run's insert uses it (or the next code, in the other
// layout, as the run's insert or commit ends), or lets another writer commit its own statement after
// one of the run's commits. The program can die at the n-th new-article insert.
class BackendConFallas : public ForwardingBackend {
public:
    BackendConFallas() : ForwardingBackend(ado::makeSqliteBackend()) {}

    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        if (sql.contains(QLatin1String("INSERT INTO V_MA_ARTICULOS"), Qt::CaseInsensitive) &&
            !params.empty()) {
            ++altas;
            if (altas == muerteEnAlta) {
                muerto = true;
                throw Corte{};
            }
            if (altas == siguienteRecortadoEnAlta && otro) {
                siguienteRecortado = QString::number(params[0].toString().trimmed().toLongLong() + 1);
                if (sinTransacciones)
                    otro->exec(
                        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) "
                                       "VALUES ('%1', 'Alta de otro programa', '   1')")
                            .arg(siguienteRecortado));
            }
            if (altas == discoLlenoEnAlta) {
                errors.add(ado::makeError(ado::kAdoFail, QStringLiteral("HY000"), 1105,
                                          QStringLiteral("database or disk is full"),
                                          QStringLiteral("SQLite")));
                ado::BatchResult r;
                r.failedStatements = 1;
                return r;
            }
            if (altas == otroEscritorEnAlta && otro) {
                otro->exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) "
                                          "VALUES ('%1', 'Alta de otro programa', '   1')")
                               .arg(params[0].toString()));
                codigoTomado = params[0].toString();
            }
        }
        ado::BatchResult r = ForwardingBackend::execute(sql, params, timeout, errors);
        if (otro && despuesDelHistorial && sql.contains(QLatin1String("V_AV_AzeciosProvHis")) &&
            ++historiales == historialDelOtro)
            std::exchange(despuesDelHistorial, nullptr)();
        return r;
    }
    // Without a transaction every statement commits on its own, so the other connection can write
    // between the run's statements.
    bool beginTransaction(ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        if (!sinTransacciones)
            return ForwardingBackend::beginTransaction(errors);
        errors.add(
            ado::layerError(ado::kAdoFail, QStringLiteral("HY000"), QStringLiteral("sin transacciones")));
        return false;
    }
    // In stretches the other writer waits for the run's commit.
    bool commit(ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        const bool hecho = ForwardingBackend::commit(errors);
        if (otro && !siguienteRecortado.isEmpty() && !sinTransacciones) {
            otro->exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) "
                                      "VALUES ('%1', 'Alta de otro programa', '   1')")
                           .arg(std::exchange(siguienteRecortado, QString())));
        }
        if (otro && despuesDelCommit && ++commits == commitDelOtro)
            std::exchange(despuesDelCommit, nullptr)();
        return hecho;
    }

    int altas = 0;
    int discoLlenoEnAlta = 0;
    int otroEscritorEnAlta = 0;
    int siguienteRecortadoEnAlta = 0;
    int muerteEnAlta = 0;
    bool muerto = false;
    bool sinTransacciones = false;
    TestDatabase* otro = nullptr;
    QString codigoTomado;
    QString siguienteRecortado;
    int commits = 0;
    int commitDelOtro = 0;
    std::function<void()> despuesDelCommit;
    // Statement by statement, after the run's history row number `historialDelOtro` (one for each
    // row that changes a price).
    int historiales = 0;
    int historialDelOtro = 0;
    std::function<void()> despuesDelHistorial;
};

// Stretches of `filas` rows while it lives, so that a test knows between which rows the run
// commits.
struct FilasPorTramo {
    explicit FilasPorTramo(int filas) { FijarFilasPorTramo(filas); }
    ~FilasPorTramo() { FijarFilasPorTramo(0); }
    FilasPorTramo(const FilasPorTramo&) = delete;
    FilasPorTramo& operator=(const FilasPorTramo&) = delete;
};

class CorridaIncompletaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        auto propio = std::make_unique<BackendConFallas>();
        backend = propio.get();
        gDB().gCnn.setBackend(std::move(propio));
        BaseFamiliaTest::SetUp();
        ASSERT_TRUE(carpeta.isValid());
        QDir().mkpath(carpeta.filePath(QStringLiteral("origen")));
        lista(QStringLiteral("Texto"));
    }
    void TearDown() override
    {
        BaseFamiliaTest::TearDown();
        gDB().gCnn.setBackend(nullptr);
    }

    QString ruta() const { return carpeta.filePath(QStringLiteral("origen/lista.csv")); }

    // A list over a file of the source folder; with a supplier account its articles are looked up
    // together, a few hundred rows at a time.
    void lista(const QString& nombre, const QString& archivo = QStringLiteral("lista.csv"),
               const QString& cuenta = QString())
    {
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, %5, '  10', %4, "
                "'Hoja1$', 0, 0, 1, 0, 0, '', 0)")
                .arg(texto(nombre),
                     texto(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                          "Properties=\"text;HDR=Yes;FMT=Delimited\"")
                               .arg(carpeta.filePath(QStringLiteral("origen")))),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [%1]")
                               .arg(archivo)),
                     texto(carpeta.filePath(QStringLiteral("origen/") + archivo)),
                     cuenta.isEmpty() ? QStringLiteral("NULL") : texto(cuenta)));
    }

    // `n` rows of new articles P-01, P-02, ... priced 10, 11, ... (`prefijo` for another list)
    void origen(int n, const QString& archivo = QStringLiteral("lista.csv"),
                const QString& prefijo = QStringLiteral("P-"))
    {
        std::vector<QStringList> filas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (int i = 1; i <= n; ++i)
            filas.push_back({prefijo + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("Articulo %1").arg(i), QString::number(9 + i)});
        escribirCsv(carpeta.filePath(QStringLiteral("origen/") + archivo), filas);
    }

    // No article number is held twice, in either layout.
    long numerosRepetidos()
    {
        return base.count(
            QStringLiteral("V_MA_ARTICULOS a"),
            QStringLiteral("EXISTS (SELECT 1 FROM V_MA_ARTICULOS b WHERE b.IDARTICULO <> "
                           "a.IDARTICULO AND LTRIM(RTRIM(b.IDARTICULO)) = LTRIM(RTRIM(a.IDARTICULO)))"));
    }

    // Articles A-1 .. A-n of supplier PRV1, each with its purchase row on list "  10" at cost 1,
    // the rows P-01 .. P-0n of the list "Con Cuenta" (n below 10).
    void articulosConCuenta(int n)
    {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('PRV1', 'Proveedor')"));
        for (int i = 1; i <= n; ++i)
            base.exec(QStringLiteral(
                          "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, CUENTAPROVEEDOR, "
                          "CODIGOARTPROVEEDOR, PRESENTACION, COSTO) VALUES ('A-%1', 'Articulo %1', '   1', "
                          "'PRV1', 'P-0%1', 'Con Cuenta', 1); INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, "
                          "TIPOLISTA, COSTO) VALUES ('A-%1', '  10', 'C', 1)")
                          .arg(i));
    }

    ResultadoSincronizacion correr()
    {
        return correrLista(QStringLiteral("Texto"), carpeta.filePath(QStringLiteral("reportes")));
    }

    // The list "Con Cuenta" of `filas` rows of supplier PRV1, run while another program does
    // `escribir` just after the run's commit number `commit`.
    ResultadoSincronizacion correrMientrasOtroEscribe(int filas, int commit, std::function<void()> escribir)
    {
        lista(QStringLiteral("Con Cuenta"), QStringLiteral("cuenta.csv"), QStringLiteral("PRV1"));
        origen(filas, QStringLiteral("cuenta.csv"));
        backend->otro = &base;
        backend->commitDelOtro = commit;
        backend->despuesDelCommit = std::move(escribir);
        return correrLista(QStringLiteral("Con Cuenta"), carpeta.filePath(QStringLiteral("reportes")));
    }

    long articulosDeLaLista()
    {
        return base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR LIKE '%P-%'"));
    }
    // Articles of the list without their purchase price-list row or their history row.
    long articulosIncompletos()
    {
        return base.count(
            QStringLiteral("V_MA_ARTICULOS"),
            QStringLiteral("CODIGOARTPROVEEDOR LIKE '%P-%' AND (NOT EXISTS (SELECT 1 FROM "
                           "V_MA_PRECIOS p WHERE p.IDARTICULO = V_MA_ARTICULOS.IDARTICULO AND "
                           "p.TIPOLISTA = 'C') OR NOT EXISTS (SELECT 1 FROM V_AV_AzeciosProvHis h "
                           "WHERE h.IdArticulo = V_MA_ARTICULOS.IDARTICULO))"));
    }
    // The state an uninterrupted run leaves: every row once, at its price, codes one after another.
    void comprobarListaCompleta(int n)
    {
        EXPECT_EQ(articulosDeLaLista(), n);
        EXPECT_EQ(articulosIncompletos(), 0);
        for (int i = 1; i <= n; ++i) {
            const QString codigo = QStringLiteral("P-%1").arg(i, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = '%1'")
                               .arg(FmtCodigo(codigo, 25))),
                      QString::number(9 + i))
                << codigo.toStdString();
        }
    }
    QString reporte(const ResultadoSincronizacion& r)
    {
        QFile f(r.listas.at(0).reporte);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    BackendConFallas* backend = nullptr;
    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

TEST_F(CorridaIncompletaTest, ADiskFullPartWayEndsTheListAndTheNextRunCompletesIt)
{
    origen(12);
    backend->discoLlenoEnAlta = 6;
    const ResultadoSincronizacion r = correr();
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(r.listas[0].completa);
    EXPECT_TRUE(r.listas[0].falla.contains(QLatin1String("disk is full"))) << r.listas[0].falla.toStdString();
    // No row is rejected for it: the report says what stays, and that the next run applies the rest.
    EXPECT_EQ(r.listas[0].contadores.Errores, 0);
    EXPECT_TRUE(
        reporte(r).contains(QStringLiteral("\t\tLista interrumpida por un error de la base de datos: ")))
        << reporte(r).toStdString();
    EXPECT_EQ(r.listas[0].filasGrabadas, articulosDeLaLista());
    EXPECT_TRUE(reporte(r).contains(TextoFilasGrabadas(r.listas[0].filasGrabadas)))
        << reporte(r).toStdString();
    // The rows after the fault were not read; those of the open stretch were undone whole.
    EXPECT_LT(articulosDeLaLista(), 6);
    EXPECT_EQ(articulosIncompletos(), 0);
    EXPECT_TRUE(
        leer(QStringLiteral("SELECT FHACTUALIZACION FROM V_TA_TREVALO WHERE Proveedor = 'Texto'")).isEmpty())
        << "an unfinished list keeps its last synchronization's stamp";
    EXPECT_EQ(r.listas[0].contadores.Altas, articulosDeLaLista());
    EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(r.NroTransmision)),
              QStringLiteral("Texto (interrumpida)"));

    backend->discoLlenoEnAlta = 0;
    const ResultadoSincronizacion r2 = correr();
    EXPECT_TRUE(r2.listas.at(0).completa) << r2.listas.at(0).falla.toStdString();
    comprobarListaCompleta(12);
    // Codes follow on as in one uninterrupted run.
    EXPECT_EQ(leer(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = '%1'")
                       .arg(FmtCodigo(QStringLiteral("P-12"), 25))),
              FmtCodigo(QStringLiteral("12"), 25));
}

// Another program's lock held past the time-out where nobody sees the wait (an unattended run, which
// waits for one such lock once): the run stops at that time-out and says so then, with nothing of it
// written; it never waits again and says the old time-out once the database is free. (The watcher
// stands for the other program letting the lock go at the run's next wait.)
TEST_F(CorridaIncompletaTest, ALockHeldPastTheTimeOutStopsTheRunThereWhileItIsStillHeld)
{
    origen(3);
    class SueltaEnLaSegundaEspera : public ado::LockWaitObserver {
    public:
        explicit SueltaEnLaSegundaEspera(ado::Connection& otro) : m_otro(otro) {}
        bool waiting(std::chrono::milliseconds esperado) override
        {
            if (esperado < m_ultima)
                ++esperas;
            m_ultima = esperado;
            if (esperas >= 2 && !soltada) {
                m_otro.executeNative(QStringLiteral("ROLLBACK"));
                soltada = true;
            }
            return true;
        }
        void waitEnded() override {}
        int esperas = 1;
        bool soltada = false;

    private:
        ado::Connection& m_otro;
        std::chrono::milliseconds m_ultima{0};
    };
    ado::Connection otro;
    ASSERT_TRUE(otro.open(base.connectionString()));
    ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    SueltaEnLaSegundaEspera vigia(otro);
    ado::setLockWaitAllowance(std::chrono::milliseconds(1000));
    ado::setLockWaitObserver(&vigia);
    const auto restaurar = qScopeGuard([&] {
        ado::setLockWaitObserver(nullptr);
        ado::setLockWaitAllowance(std::nullopt);
        if (!vigia.soltada)
            otro.executeNative(QStringLiteral("ROLLBACK"));
    });
    const ResultadoSincronizacion r = correr();
    EXPECT_FALSE(vigia.soltada) << "the run waited again after the time-out";
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(r.listas[0].completa);
    EXPECT_TRUE(r.listas[0].falla.contains(QLatin1String("No se pudo registrar la recepcion de precios")))
        << r.listas[0].falla.toStdString();
    EXPECT_TRUE(r.listas[0].falla.contains(QStringLiteral("siguió bloqueada por otra conexión")))
        << r.listas[0].falla.toStdString();
    EXPECT_EQ(r.NroTransmision, 0);
    EXPECT_EQ(r.listas[0].contadores.Errores, 0);
    EXPECT_EQ(articulosDeLaLista(), 0);
}

TEST_F(CorridaIncompletaTest, ACodeTakenByAnotherWriterGivesTheArticleTheNextFreeOne)
{
    origen(6);
    backend->sinTransacciones = true;
    backend->otro = &base;
    backend->otroEscritorEnAlta = 3;
    const ResultadoSincronizacion r = correr();
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_TRUE(r.listas[0].completa) << r.listas[0].falla.toStdString();
    EXPECT_EQ(r.listas[0].contadores.Altas, 6);
    EXPECT_EQ(r.listas[0].contadores.Errores, 0) << reporte(r).toStdString();
    ASSERT_FALSE(backend->codigoTomado.isEmpty());
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                       .arg(backend->codigoTomado)),
              QStringLiteral("Alta de otro programa"));
    comprobarListaCompleta(6);
}

// Another program takes the run's next number, stored trimmed ("4" where the run would store
// "                        4"): the run checks its number in both layouts, statement by statement
// right before its insert, and in stretches as each stretch begins when another writer committed
// since, and moves on to the next free one.
TEST_F(CorridaIncompletaTest, ANumberTakenMeanwhileInTheOtherLayoutIsNotRepeated)
{
    for (const bool enTramos : {false, true}) {
        SCOPED_TRACE(enTramos ? "en tramos" : "fila por fila");
        base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS"));
        // The first pass's history would keep its numbers from being given again.
        base.exec(QStringLiteral("DELETE FROM V_AV_AzeciosProvHis"));
        const FilasPorTramo unaFilaPorTramo(1);
        origen(6);
        backend->altas = 0;
        backend->siguienteRecortado.clear();
        backend->sinTransacciones = !enTramos;
        backend->otro = &base;
        backend->siguienteRecortadoEnAlta = 3;
        const ResultadoSincronizacion r = correr();
        ASSERT_EQ(r.listas.size(), 1u);
        EXPECT_EQ(r.listas[0].contadores.Altas, 6);
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '4'")), 1)
            << "the other program's article";
        EXPECT_EQ(numerosRepetidos(), 0);
        comprobarListaCompleta(6);
    }
}

// A second run of the list (another computer) commits an article the run's look-ahead of a few
// hundred rows found missing: the stretch that comes to that row asks again, finds it, and the
// supplier code keeps one article.
TEST_F(CorridaIncompletaTest, AnArticleAnotherRunInsertsAfterTheLookAheadIsNotCreatedTwice)
{
    const FilasPorTramo dosFilasPorTramo(2);
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('PRV1', 'Proveedor')"));
    const ResultadoSincronizacion r = correrMientrasOtroEscribe(6, 1, [this] {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, CUENTAPROVEEDOR, "
                           "CODIGOARTPROVEEDOR, PRESENTACION, COSTO) VALUES ('900', 'Alta de la otra "
                           "corrida', '   1', 'PRV1', 'P-05', 'Con Cuenta', 14)"));
    });
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(backend->despuesDelCommit) << "the other run wrote during this one";
    EXPECT_EQ(r.listas[0].contadores.Altas, 5);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                             QStringLiteral("CODIGOARTPROVEEDOR = 'P-%1'").arg(i, 2, 10, QLatin1Char('0'))),
                  1)
            << i;
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '900'")), 1);
}

// Another program commits, between two stretches of the run, a sale-list row under the other layout
// of the code of an article the run's look-up read with the stretch before: the stretch that comes
// to the article's row knows it (the look-up's knowledge of which codes have rows under their other
// layout is read again with it), gives the row the new supplier price and copies it for the undo.
TEST_F(CorridaIncompletaTest, ARowAnotherProgramAddsUnderTheOtherLayoutBetweenStretchesIsReached)
{
    const FilasPorTramo unaFilaPorTramo(1);
    articulosConCuenta(4);
    const QString otraDisposicion = CodigoAlineadoEn(QStringLiteral("A-4"), kAnchoArticulo);
    const ResultadoSincronizacion r = correrMientrasOtroEscribe(4, 1, [&] {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES (%1, "
                           "'   3', 'V', 1)")
                .arg(texto(otraDisposicion)));
    });
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(backend->despuesDelCommit) << "the other program wrote during the run";
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 4);
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDLISTA = '   3'")),
              QStringLiteral("13"));
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                         QStringLiteral("Transmision = %1 AND IdLista = '   3'").arg(r.NroTransmision)),
              1);
}

// What a long list reads once of the whole database is not trusted past another program's commit:
// that program gives an article a sale-list row after the run read which articles have them, and
// a variant to another one; the stretches after its commit still give the sale row the new
// supplier price and copy the variant for the undo.
TEST_F(CorridaIncompletaTest, ReadsOfTheWholeListAreNotTrustedAfterAnotherProgramCommits)
{
    const FilasPorTramo unaFilaPorTramo(1);
    articulosConCuenta(6);
    base.exec(QStringLiteral(
        "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('A-1', '   3', 'V', 1); "
        "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO, TALLEDEFAULT) VALUES "
        "('A-1|M', "
        "'Talle M', '   1', 1, 'M')"));
    lista(QStringLiteral("Con Cuenta"), QStringLiteral("cuenta.csv"), QStringLiteral("PRV1"));
    origen(6, QStringLiteral("cuenta.csv"));
    backend->otro = &base;
    backend->commitDelOtro = 3;
    backend->despuesDelCommit = [&] {
        base.exec(QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('A-6', '   3', 'V', "
            "1); "
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO, TALLEDEFAULT) VALUES "
            "('A-5|M', 'Talle M', '   1', 1, 'M')"));
    };
    const ResultadoSincronizacion r =
        correrLista(QStringLiteral("Con Cuenta"), carpeta.filePath(QStringLiteral("reportes")), true, {},
                    // Past the first row, which articles have sale rows is read once.
                    [](Sincronizacion& run) { run.setFilasVentaPorFila(1); });
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(backend->despuesDelCommit) << "the other program wrote during the run";
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 6);
    EXPECT_EQ(
        leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = 'A-1' AND IDLISTA = '   3'")),
        QStringLiteral("10"));
    EXPECT_EQ(
        leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = 'A-6' AND IDLISTA = '   3'")),
        QStringLiteral("15"));
    for (const char* variante : {"A-1|M", "A-5|M"})
        EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                             QStringLiteral("Transmision = %1 AND IdArticulo = '%2'")
                                 .arg(r.NroTransmision)
                                 .arg(QLatin1String(variante))),
                  1)
            << variante;
}

// With the composites' option, the recipes' inputs a long list reads once are not trusted past
// another program's commit either: that program makes A-4 the input of K-2 after the run read them,
// and K-2 is rolled up all the same. K-4's recipe names A-5 right-aligned; K-3 does not follow its
// inputs.
TEST_F(CorridaIncompletaTest, InputsOfCompositesAreAskedAgainAfterAnotherProgramCommits)
{
    const FilasPorTramo unaFilaPorTramo(1);
    articulosConCuenta(6);
    base.exec(QStringLiteral(
        "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO, ActualizaCosto) VALUES "
        "('K-1', 'Compuesto 1', '   1', 0, 1), ('K-2', 'Compuesto 2', '   1', 0, 1), ('K-3', 'Compuesto "
        "3', '   1', 0, 0), ('K-4', 'Compuesto 4', '   1', 0, 1); "
        "INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) VALUES ('K-1', "
        "'A-2', 2, '   1'), ('K-4', '                      A-5', 1, '   1'), ('K-3', 'A-6', 1, '   1')"));
    fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
    const ResultadoSincronizacion r = correrMientrasOtroEscribe(6, 3, [this] {
        base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, "
                                 "IdUnidadInsumo) VALUES ('K-2', 'A-4', 3, '   1')"));
    });
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(backend->despuesDelCommit) << "the other program wrote during the run";
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 6);
    // 2 x 11; 3 x 13; K-3 keeps its cost; 14.
    for (const auto& [compuesto, costo] :
         {std::pair{"K-1", "22"}, std::pair{"K-2", "39"}, std::pair{"K-3", "0"}, std::pair{"K-4", "14"}})
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                           .arg(QLatin1String(compuesto))),
                  QLatin1String(costo))
            << compuesto;
}

// Statement by statement (a server's road: no stretch, and nothing that tells of other programs'
// commits) what a list reads of the whole database is not trusted either. During the run's third
// row another program gives A-6 a sale-list row, makes A-4 the input of K-2 and gives A-5 a variant:
// the rows after its commit reach all three, whether the list is past the rows whose sale rows are
// asked one by one (1) or within them (the default).
class SinTramosTest : public CorridaIncompletaTest, public ::testing::WithParamInterface<long> {};

TEST_P(SinTramosTest, RowsAnotherProgramAddsDuringTheRunAreReached)
{
    articulosConCuenta(6);
    base.exec(QStringLiteral(
        "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO, ActualizaCosto) "
        "VALUES ('K-2', 'Compuesto 2', '   1', 7, 1)"));
    fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
    lista(QStringLiteral("Con Cuenta"), QStringLiteral("cuenta.csv"), QStringLiteral("PRV1"));
    origen(6, QStringLiteral("cuenta.csv"));
    backend->sinTransacciones = true;
    backend->otro = &base;
    backend->historialDelOtro = 3;
    backend->despuesDelHistorial = [this] {
        base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES "
                                 "('A-6', '   3', 'V', 1)"));
        base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, "
                                 "IdUnidadInsumo) VALUES ('K-2', 'A-4', 3, '   1')"));
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO, "
                                 "TALLEDEFAULT) VALUES ('A-5|M', 'Talle M', '   1', 1, 'M')"));
    };
    const ResultadoSincronizacion r =
        correrLista(QStringLiteral("Con Cuenta"), carpeta.filePath(QStringLiteral("reportes")), true, {},
                    [](Sincronizacion& run) {
                        run.setFilasVentaPorFila(GetParam());
                        // The variants are read again on every row that asks for them, not after
                        // a second.
                        run.setVigenciaVariantesMs(0);
                    });
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(backend->despuesDelHistorial) << "the other program wrote during the run";
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 6);
    EXPECT_EQ(
        leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = 'A-6' AND IDLISTA = '   3'")),
        QStringLiteral("15"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = 'K-2'")),
              QStringLiteral("39"))
        << "3 x 13";
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                         QStringLiteral("Transmision = %1 AND IdArticulo = 'A-5|M'").arg(r.NroTransmision)),
              1);
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = 'A-5|M'")),
              QStringLiteral("14"));
}

INSTANTIATE_TEST_SUITE_P(FilasVentaPorFila, SinTramosTest, ::testing::Values(1L, 2000L));

// A run of two lists dies in the second one, after the first one stored its counts in the
// reception: the next start completes the reception as interrupted all the same, from its history
// rows, because the run's mark stayed on it.
TEST_F(CorridaIncompletaTest, ARunKilledInItsSecondListIsCompletedAsInterrupted)
{
    const FilasPorTramo unaFilaPorTramo(1);
    lista(QStringLiteral("Uno"), QStringLiteral("uno.csv"));
    lista(QStringLiteral("Dos"), QStringLiteral("dos.csv"));
    origen(3, QStringLiteral("uno.csv"), QStringLiteral("U-"));
    origen(4, QStringLiteral("dos.csv"), QStringLiteral("D-"));
    backend->muerteEnAlta = 6;
    EXPECT_THROW(correrListas({QStringLiteral("Uno"), QStringLiteral("Dos")},
                              carpeta.filePath(QStringLiteral("reportes"))),
                 Corte);
    ASSERT_TRUE(backend->muerto);
    // The next start of the program: a new connection on the same database.
    gDB().gCnn.setBackend(nullptr);
    openAsProgram(gDB(), base);
    const QString numero =
        leer(QStringLiteral("SELECT MAX(Transmision) FROM MV_TRANSMISIONES WHERE Tipo = 'P'"));
    ASSERT_FALSE(numero.isEmpty());
    ASSERT_EQ(leer(QStringLiteral("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(numero)),
              QStringLiteral("3"))
        << "the first list stored its counts";

    origen(1);
    ASSERT_NE(correr().NroTransmision, 0);
    EXPECT_EQ(
        leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = %1").arg(numero)),
        QStringLiteral("Uno (interrumpida)"));
    // Its three articles of "Uno" and the two of "Dos" committed before it died.
    EXPECT_EQ(leer(QStringLiteral("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(numero)),
              QStringLiteral("5"));
    EXPECT_EQ(
        leer(QStringLiteral("SELECT MarcaEnCurso FROM MV_TRANSMISIONES WHERE Transmision = %1").arg(numero)),
        QString());
    // A run that ended keeps its counts and observations: nothing reads it as interrupted.
    const QString ultima =
        leer(QStringLiteral("SELECT MAX(Transmision) FROM MV_TRANSMISIONES WHERE Tipo = 'P'"));
    EXPECT_EQ(pricing::CompletarRecepcionesInterrumpidas(), 0);
    EXPECT_EQ(
        leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = %1").arg(ultima))
            .trimmed(),
        QStringLiteral("Texto"));
}

TEST_F(CorridaIncompletaTest, ASourceThatCannotBeReadWritesNothing)
{
    struct Caso {
        const char* nombre;
        std::function<void(const QString&)> crear;
    };
    const std::vector<Caso> casos{
        {"binario",
         [](const QString& r) {
             QFile f(r);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray("CODIGO;DESCRIPCION;PRECIO\r\nP-01;A") + '\0' + "B;10\r\n");
         }},
        {"carpeta", [](const QString& r) { ASSERT_TRUE(QDir().mkpath(r)); }},
        {"fifo", [](const QString& r) { ASSERT_EQ(::mkfifo(QFile::encodeName(r).constData(), 0600), 0); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QFile::remove(ruta());
        QDir(ruta()).removeRecursively();
        caso.crear(ruta());
        // A source the list editor does not find as a file makes the list invalid before it runs.
        const ResultadoSincronizacion r = correr();
        for (const ResultadoLista& l : r.listas) {
            EXPECT_FALSE(l.completa);
            EXPECT_FALSE(l.falla.isEmpty());
        }
        EXPECT_EQ(r.NroTransmision, 0);
        EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), 0);
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB"), QStringLiteral("IDLISTA = '  10'")), 0);
        EXPECT_TRUE(leer(QStringLiteral("SELECT FHACTUALIZACION FROM V_TA_TREVALO WHERE Proveedor = 'Texto'"))
                        .isEmpty());
    }
}

TEST_F(CorridaIncompletaTest, ASourceWithoutDataRowsNumbersNoReception)
{
    escribirCsv(ruta(),
                {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}});
    const ResultadoSincronizacion r = correr();
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_TRUE(r.listas[0].completa);
    EXPECT_EQ(r.listas[0].filas, 0);
    EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB"), QStringLiteral("IDLISTA = '  10'")), 0);
}

// The reception records the list that gave the run its rows, whoever started it.
TEST_F(CorridaIncompletaTest, TheReceptionRecordsTheSourceFileAndTheListName)
{
    origen(2);
    const ResultadoSincronizacion r = correr();
    ASSERT_NE(r.NroTransmision, 0);
    EXPECT_EQ(leer(QStringLiteral("SELECT Ubicacion_Archivo FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(r.NroTransmision)),
              ruta().leftJustified(100, QLatin1Char(' '), true))
        << "the column keeps 100 characters, however long the source's path";
    EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(r.NroTransmision)),
              QStringLiteral("Texto").leftJustified(50));
}

// A reception whose run was killed keeps NULL counts; the next run completes it from its history
// rows and marks it, but leaves alone the one a live run is writing.
TEST_F(CorridaIncompletaTest, AReceptionAKilledRunLeftWithoutCountsIsCompletedByTheNextRun)
{
    const QString home = carpeta.filePath(QStringLiteral("home"));
    const QByteArray homeAnterior = qgetenv("CORVINA_HOME");
    qputenv("CORVINA_HOME", home.toLocal8Bit());
    base.exec(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, observaciones, ANULADO) "
                             "VALUES ('P', 7, 'Texto', 0)"));
    for (const char* tipo : {"M", "M", "A"})
        base.exec(
            QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, IdArticulo, PrecioProv, PrecioProvAnt, "
                           "Transmision) VALUES ('%1', '1', 10, 9, 7)")
                .arg(QLatin1String(tipo)));
    {
        const pricing::RecepcionEnCurso viva(QStringLiteral("otra.csv"), QStringLiteral("Otra"));
        origen(1);
        const ResultadoSincronizacion r = correr();
        ASSERT_NE(r.NroTransmision, 0);
        EXPECT_EQ(
            leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = 7")),
            QStringLiteral("2"));
        EXPECT_EQ(
            leer(QStringLiteral("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Transmision = 7")),
            QStringLiteral("3"));
        EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 7")),
                  QStringLiteral("Texto (interrumpida)"));
        EXPECT_EQ(
            base.count(QStringLiteral("MV_TRANSMISIONES"),
                       QStringLiteral("Transmision = %1 AND registros_recibidos IS NULL").arg(viva.numero())),
            1)
            << "a reception a live run writes is not touched";
        EXPECT_NE(
            leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = %1")
                     .arg(r.NroTransmision)),
            QString());
    }
    if (homeAnterior.isEmpty())
        qunsetenv("CORVINA_HOME");
    else
        qputenv("CORVINA_HOME", homeAnterior);
}

// The mark of a reception is in its row, where the runs of every computer and data folder see
// it: a mark refreshed within the limit is a live run's, wherever it runs; an older one, or one
// naming a process of this computer that is gone, a killed run's. A process id says nothing of
// another computer, whatever its host name. A family database that lacks the mark's column gets
// it.
TEST_F(CorridaIncompletaTest, AReceptionIsInterruptedOnlyWhenItsMarkIsStaleOrItsProcessIsGone)
{
    base.exec(QStringLiteral("ALTER TABLE MV_TRANSMISIONES DROP COLUMN MarcaEnCurso"));
    {
        const pricing::RecepcionEnCurso viva(QStringLiteral("otra.csv"), QStringLiteral("Otra"));
        ASSERT_GT(viva.numero(), 0);
        const QString leida =
            leer(QStringLiteral("SELECT MarcaEnCurso FROM MV_TRANSMISIONES WHERE Transmision = %1")
                     .arg(viva.numero()));
        EXPECT_EQ(leida.section(QLatin1Char('|'), 1),
                  AppInfo::computerIdentity() + QLatin1Char('|') +
                      QString::number(QCoreApplication::applicationPid()) + QStringLiteral("|v2|") +
                      QSysInfo::machineHostName());
        // In UTC, as the server's clock gives it.
        const QDateTime sello = QDateTime::fromString(leida.section(QLatin1Char('|'), 0, 0), Qt::ISODate);
        EXPECT_EQ(sello.timeSpec(), Qt::UTC) << leida.toStdString();
        EXPECT_LT(std::abs(sello.secsTo(QDateTime::currentDateTimeUtc())), 60) << leida.toStdString();
    }
    QProcess terminado;
    terminado.start(QStringLiteral("true"), {});
    ASSERT_TRUE(terminado.waitForStarted(kGenerousWaitMs));
    const qint64 pidMuerto = terminado.processId();
    ASSERT_TRUE(terminado.waitForFinished(kGenerousWaitMs));

    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    const auto marca = pricing::TextoMarcaEnCurso;
    const QString aqui = AppInfo::computerIdentity();
    // Another computer with this one's host name (the mark carries this host name).
    const QString otra = QStringLiteral("0123456789abcdef0123456789abcdef");
    // As an earlier version wrote it: the server's local time and the host name.
    const auto anterior = [](const QDateTime& momento, qint64 pid) {
        return momento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('|') +
               QSysInfo::machineHostName() + QLatin1Char('|') + QString::number(pid);
    };
    // With counts (a list of the run ended), only a mark its run takes off when it ends tells a run
    // that died; an earlier version's mark stays on a finished reception, and no mark is a run that
    // ended.
    const QString stale = marca(ahora.addSecs(-pricing::kSegundosMarcaVencida - 60), otra, 4321);
    const struct {
        int nro;
        QString marca;
        bool interrumpida;
        const char* recibidos = nullptr;
    } casos[] = {
        {21, marca(ahora.addSecs(-60), otra, 4321), false},
        {22, stale, true},
        {23, marca(ahora, aqui, pidMuerto), true},
        {24, marca(ahora.addSecs(-60), aqui, ::getppid()), false},
        {25, marca(ahora.addSecs(-60), aqui, QCoreApplication::applicationPid()), true}, // its run ended
        {26, QString(), true}, // numbered by a program that does not mark
        {27, marca(ahora.addSecs(-60), otra, pidMuerto), false},
        {28, anterior(FechaServidor().addSecs(-60), pidMuerto), false},
        {29, anterior(FechaServidor().addSecs(-pricing::kSegundosMarcaVencida - 60), ::getppid()), true},
        {30, stale, true, "4"},
        {31, marca(ahora, aqui, pidMuerto), true, "4"},
        {32, marca(ahora.addSecs(-60), otra, 4321), false, "4"},
        {33, QString(stale).remove(QStringLiteral("|v2")), false, "4"},
        {34, QString(), false, "4"},
    };
    for (const auto& c : casos)
        base.exec(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, observaciones, ANULADO, "
                                 "MarcaEnCurso, registros_recibidos) VALUES ('P', %1, 'Texto', 0, %2, %3)")
                      .arg(c.nro)
                      .arg(c.marca.isEmpty() ? QStringLiteral("NULL") : texto(c.marca),
                           QString::fromLatin1(c.recibidos ? c.recibidos : "NULL")));
    origen(1);
    ASSERT_NE(correr().NroTransmision, 0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nro);
        EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = %1")
                           .arg(c.nro)),
                  c.interrumpida ? QStringLiteral("Texto (interrumpida)") : QStringLiteral("Texto"));
        EXPECT_EQ(
            leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = %1")
                     .arg(c.nro)),
            c.interrumpida ? QStringLiteral("0") : QString::fromLatin1(c.recibidos));
    }
}

// A run that took a live reception for one left behind labelled it: the final update of the run
// that writes it takes the label off again.
TEST_F(CorridaIncompletaTest, TheFinalUpdateOfALiveReceptionTakesOffALabelAnotherRunPutOnIt)
{
    const pricing::RecepcionEnCurso viva(QStringLiteral("otra.csv"), QStringLiteral("Otra"));
    ASSERT_GT(viva.numero(), 0);
    base.exec(QStringLiteral("UPDATE MV_TRANSMISIONES SET observaciones = 'Otra (interrumpida)', "
                             "registros_recibidos = 0, registros_enviados = 0 WHERE Transmision = %1")
                  .arg(viva.numero()));
    pricing::ActualizaTransmision(viva.numero(), 3, 4);
    EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(viva.numero())),
              QStringLiteral("Otra").leftJustified(50));
    EXPECT_EQ(leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(viva.numero())),
              QStringLiteral("3"));
}

} // namespace
} // namespace corvina::test
