// The unattended road with the real run over a family database: a run that did not apply its
// file whole stores no hash and ends with a non-zero code, so the next run is not skipped.
#include "unattended/EntornoDesatendido.h"

#include "unattended/EjecutorCorrida.h"
#include "unattended/HashArchivo.h"
#include "unattended/SincronizacionDesatendida.h"

#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/LockWait.h"
#include "platform/system/DesktopOpener.h"
#include "support/DiscoLleno.h"
#include "support/ForwardingBackend.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/Sincronizacion.h"

#include <QScopeGuard>
#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

namespace corvina::test {
namespace {

// Fails the n-th new-article insert as a full disk does.
class BackendDiscoLleno : public ForwardingBackend {
public:
    BackendDiscoLleno() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (fallarEnAlta > 0 && !params.empty() &&
            sql.contains(QLatin1String("INSERT INTO V_MA_ARTICULOS"), Qt::CaseInsensitive) &&
            ++altas == fallarEnAlta) {
            errors.add(ado::makeError(ado::kAdoFail, QStringLiteral("HY000"), 1105,
                                      QStringLiteral("database or disk is full"), QStringLiteral("SQLite")));
            ado::BatchResult r;
            r.failedStatements = 1;
            return r;
        }
        // The disk fills just before the write and has room again after it (another program's
        // file came and went): only that write meets the full disk.
        if (disco && !llenarEn.isEmpty() && sql.contains(llenarEn, Qt::CaseInsensitive)) {
            disco->llenar(true);
            ado::BatchResult r = ForwardingBackend::execute(sql, params, timeout, errors);
            disco->llenar(false);
            return r;
        }
        if (fallarRecepcion &&
            sql.contains(QLatin1String("INSERT INTO MV_TRANSMISIONES"), Qt::CaseInsensitive)) {
            errors.add(ado::makeError(ado::kAdoFail, QStringLiteral("HY000"), 1105,
                                      QStringLiteral("database or disk is full"), QStringLiteral("SQLite")));
            ado::BatchResult r;
            r.failedStatements = 1;
            return r;
        }
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    // Another program takes the lock right after the run's n-th commit.
    bool commit(ado::ErrorList& errors) override
    {
        const bool ok = ForwardingBackend::commit(errors);
        if (ok && ++confirmaciones == bloquearTrasConfirmacion && alBloquear)
            alBloquear();
        return ok;
    }
    int bloquearTrasConfirmacion = 0;
    int confirmaciones = 0;
    std::function<void()> alBloquear;
    bool fallarRecepcion = false;
    int fallarEnAlta = 0;
    int altas = 0;
    DiscoLleno* disco = nullptr;
    QString llenarEn; // a text of the statement before which the disk fills
};

// The real run, with something done to the source while it runs.
class EjecutorConMolestia : public EjecutorSincronizacion {
public:
    ResultadoSincronizacion sincronizar(const QString& nombreLista) override
    {
        if (durante)
            durante();
        ResultadoSincronizacion r = real.sincronizar(nombreLista);
        if (despues)
            despues();
        return r;
    }
    EjecutorCorrida real;
    std::function<void()> durante;
    std::function<void()> despues;
};

class CorridaDesatendidaFallasTest : public EntornoDesatendido {
protected:
    void SetUp() override
    {
        auto propio = std::make_unique<BackendDiscoLleno>();
        backend = propio.get();
        gDB().gCnn.setBackend(std::move(propio));
        EntornoDesatendido::SetUp();
        m_dialogosAnteriores = setDialogs(makeDialogosDesatendidos());
        m_ejecutorAnterior = setEjecutorSincronizacion(ejecutor);
        gUsuarioSistema = QStringLiteral("ANA");
        QDir().mkpath(enDatos(QStringLiteral("origen")));
        listaDeArchivo(QStringLiteral("Lista A"),
                       QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                      "Properties=\"text;HDR=Yes;FMT=Delimited\"")
                           .arg(enDatos(QStringLiteral("origen"))),
                       QStringLiteral("lista.csv"), origen());
    }
    void TearDown() override
    {
        setEjecutorSincronizacion(m_ejecutorAnterior);
        setDialogs(m_dialogosAnteriores);
        gUsuarioSistema.clear();
        EntornoDesatendido::TearDown();
        gDB().gCnn.setBackend(nullptr);
    }

    QString origen() const { return enDatos(QStringLiteral("origen/lista.csv")); }
    static QByteArray filas(int n)
    {
        QByteArray t = "CODIGO;DESCRIPCION;PRECIO\r\n";
        for (int i = 1; i <= n; ++i)
            t += QStringLiteral("P-%1;Articulo %1;%2\r\n").arg(i).arg(9 + i).toUtf8();
        return t;
    }
    int correr() { return SincronizarListaSilenciosa(QStringLiteral("Lista A")); }
    QString hash() { return dato(QStringLiteral("UltimoHashProcesado")); }
    QString dato(const QString& columna)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_TA_TREVALO WHERE Proveedor = 'Lista A'").arg(columna));
    }
    // Every row of the list once, at its price, with its price-list row: as one uninterrupted run.
    void comprobarCompleta(int n)
    {
        EXPECT_EQ(
            base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR LIKE '%P-%'")),
            n);
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                             QStringLiteral("TIPOLISTA = 'C' AND IDLISTA = '  10'")),
                  n);
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = '%1'")
                           .arg(FmtCodigo(QStringLiteral("P-%1").arg(n), 25))),
                  QString::number(9 + n));
        EXPECT_EQ(hash(), HashArchivo(origen()));
    }
    QString log() const { return lineasLog().join(QLatin1Char('\n')); }

    BackendDiscoLleno* backend = nullptr;
    std::shared_ptr<EjecutorConMolestia> ejecutor = std::make_shared<EjecutorConMolestia>();

private:
    std::shared_ptr<Dialogs> m_dialogosAnteriores;
    std::shared_ptr<EjecutorSincronizacion> m_ejecutorAnterior;
    RecordingDesktopOpener m_escritorio; // opens nothing
};

TEST_F(CorridaDesatendidaFallasTest, ASourceCutShortWhileTheRunReadsItIsReadAgainByTheNextRun)
{
    escribir(origen(), filas(10));
    // A supplier's upload rewrites the file while the run reads it: the run sees three rows,
    // the file ends up whole again.
    ejecutor->durante = [this] { escribir(origen(), filas(3)); };
    ejecutor->despues = [this] { escribir(origen(), filas(10)); };
    EXPECT_EQ(correr(), SalidaDesatendida::SincronizacionFallida);
    EXPECT_TRUE(log().contains(QLatin1String("cambio mientras se leia"))) << log().toStdString();
    EXPECT_EQ(hash(), QString());

    ejecutor->durante = nullptr;
    ejecutor->despues = nullptr;
    EXPECT_EQ(correr(), SalidaDesatendida::Correcta) << log().toStdString();
    EXPECT_FALSE(log().contains(QLatin1String("se omite"))) << "the next run is not skipped";
    comprobarCompleta(10);
    EXPECT_EQ(correr(), SalidaDesatendida::Correcta);
    EXPECT_TRUE(lineasLog().last().startsWith(QLatin1String("Sin cambios en 'Lista A'")));
}

// The source is deleted once the run has read it whole: the log says so, not that it changed.
TEST_F(CorridaDesatendidaFallasTest, ASourceDeletedAfterTheRunReadItIsLoggedAsDeleted)
{
    escribir(origen(), filas(3));
    ejecutor->despues = [this] { QFile::remove(origen()); };
    EXPECT_EQ(correr(), SalidaDesatendida::SincronizacionFallida);
    EXPECT_TRUE(
        log().contains(QLatin1String("El archivo origen de 'Lista A' fue borrado durante la corrida")))
        << log().toStdString();
    EXPECT_FALSE(log().contains(QLatin1String("cambio mientras se leia"))) << log().toStdString();
    EXPECT_EQ(hash(), QString());
}

TEST_F(CorridaDesatendidaFallasTest, ADiskFullPartWayFailsTheRunAndTheNextOneCompletesTheList)
{
    escribir(origen(), filas(10));
    backend->fallarEnAlta = 4;
    EXPECT_EQ(correr(), SalidaDesatendida::SincronizacionFallida);
    EXPECT_TRUE(log().contains(
        QStringLiteral("No se pudo sincronizar la lista 'Lista A': La base de datos no tiene más "
                       "espacio. Detalle: database or disk is full")))
        << log().toStdString();
    EXPECT_EQ(hash(), QString());
    EXPECT_TRUE(dato(QStringLiteral("FHACTUALIZACION")).isEmpty());

    backend->fallarEnAlta = 0;
    EXPECT_EQ(correr(), SalidaDesatendida::Correcta) << log().toStdString();
    comprobarCompleta(10);
}

// The disk fills once the list's rows are in, just as one of the writes that follow them is made:
// the changes owed to the points of sale (taken off their queue), the reception's totals, the
// list's date and counters, the source's hash. Each failure ends the run with code 12 and its log
// line, no hash is stored, and the next start completes what is owed.
TEST_F(CorridaDesatendidaFallasTest, AWriteAfterTheRowsThatMeetsAFullDiskEndsTheRunUnfinished)
{
    DiscoLleno disco(base.folder());
    ASSERT_TRUE(disco.instalado());
    backend->disco = &disco;
    // P-1 is an input of a composite on a sale list: the roll-up at the end of the list writes the
    // composite's draft price and queues it for the points of sale.
    const QString insumo = texto(FmtCodigo(QStringLiteral("901"), 25));
    const QString compuesto = texto(FmtCodigo(QStringLiteral("910"), 25));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                       "IDUNIDAD, ActualizaCosto) VALUES (%1, 'Insumo', %2, 5, '   1', 0), (%3, "
                       "'Compuesto', NULL, 0, '   1', 1)")
            .arg(insumo, texto(FmtCodigo(QStringLiteral("P-1"), 25)), compuesto));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                       "VALUES (%1, %2, 2, '   1')")
            .arg(compuesto, insumo));
    base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, ConIva) "
                             "VALUES ('   1', 'V', %1, 30, 0)")
                  .arg(compuesto));
    fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    fila(QStringLiteral("PreciosArticulosPorBorrador"), QStringLiteral("SI"));

    struct Caso {
        const char* nombre;
        const char* escritura;
        const char* enLog;
    };
    const Caso casos[] = {
        {"cola de los puntos de venta", "DELETE FROM V_AV_ReplicacionPendiente",
         "No se pudo terminar el envio de los cambios a los puntos de venta (quedan en su cola) de la lista "
         "'Lista A': La base de datos no tiene más espacio."},
        {"totales de la recepcion", "SET registros_recibidos",
         "No se pudo grabar los totales de la recepcion"},
        {"fecha y contadores de la lista", "SET FHACTUALIZACION",
         "No se pudo grabar la fecha y los contadores de esta sincronizacion de la lista 'Lista A': La base "
         "de "
         "datos no tiene más espacio."},
        {"huella del origen", "SET UltimoHashProcesado",
         "No se pudo guardar el hash de 'Lista A': La base de datos no tiene más espacio."},
    };
    int precio = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A new price each time: the input's cost changes, and with it the composite's.
        ++precio;
        escribir(origen(), QStringLiteral("CODIGO;DESCRIPCION;PRECIO\r\nP-1;Insumo;%1\r\nP-2;Otro;7\r\n")
                               .arg(10 * precio)
                               .toUtf8());
        const QString fechaAntes = dato(QStringLiteral("FHACTUALIZACION"));
        const QString hashAntes = hash();
        backend->llenarEn = QLatin1String(caso.escritura);
        const int rechazadasAntes = disco.rechazadas();
        const qsizetype antes = lineasLog().size();
        EXPECT_EQ(correr(), SalidaDesatendida::SincronizacionFallida);
        backend->llenarEn.clear();
        EXPECT_GT(disco.rechazadas(), rechazadasAntes) << "the disk was never full";
        const QString lineas = lineasLog().mid(antes).join(QLatin1Char('\n'));
        EXPECT_TRUE(lineas.contains(QString::fromUtf8(caso.enLog))) << lineas.toStdString();
        EXPECT_EQ(hash(), hashAntes) << "no hash of a run that did not end whole";
        // The rows are in all the same.
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(insumo)),
                  QString::number(10 * precio));
        // What the full disk kept from being written is still missing.
        const QByteArray escritura(caso.escritura);
        if (escritura.contains("Replicacion")) {
            EXPECT_GT(base.count(QStringLiteral("V_AV_ReplicacionPendiente")), 0);
        } else if (escritura.contains("registros")) {
            EXPECT_EQ(
                base.count(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("registros_recibidos IS NULL")),
                1);
        } else if (escritura.contains("FHACTUALIZACION")) {
            EXPECT_EQ(dato(QStringLiteral("FHACTUALIZACION")), fechaAntes);
        }

        // The next start completes what is owed, and this time the list ends whole.
        EXPECT_EQ(correr(), SalidaDesatendida::Correcta)
            << lineasLog().mid(antes).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(base.count(QStringLiteral("V_AV_ReplicacionPendiente")), 0);
        EXPECT_EQ(
            base.count(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("registros_recibidos IS NULL")), 0);
        EXPECT_FALSE(dato(QStringLiteral("FHACTUALIZACION")).isEmpty());
        EXPECT_EQ(hash(), HashArchivo(origen()));
    }
}

// The rejected rows' report on a full disk (here the device that refuses every write): the log
// says it could not be written instead of naming an empty file as the report.
TEST_F(CorridaDesatendidaFallasTest, AReportTheFullDiskKeptEmptyIsNotNamedAsWritten)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    escribir(origen(),
             QByteArrayLiteral("CODIGO;DESCRIPCION;PRECIO\r\nP-1;Bien;10\r\nP-2;Mal;consultar\r\n"));
    QDir().mkpath(enDatos(QStringLiteral("reportes")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), enDatos(QStringLiteral("reportes/Lista A.TXT"))));
    const qsizetype antes = lineasLog().size();
    correr();
    const QString lineas = lineasLog().mid(antes).join(QLatin1Char('\n'));
    EXPECT_TRUE(
        lineas.contains(QStringLiteral("Filas rechazadas de 'Lista A': 1; no se pudo escribir su reporte.")))
        << lineas.toStdString();
    EXPECT_FALSE(lineas.contains(QStringLiteral("Filas rechazadas de 'Lista A': /"))) << lineas.toStdString();
}

// Another program takes the lock part-way through the list and keeps it past the time-out (400 s
// in the field). Nobody waits for the run: it waits once the time-out in all (the allowance an
// unattended start gives it), stops at the first statement that timed out with the stretches it
// wrote whole, says why, and leaves its reception marked. The next start completes that reception
// as interrupted and synchronizes the rest.
TEST_F(CorridaDesatendidaFallasTest, ALockTakenPartWayStopsTheRunAfterOneWaitAndTheNextCompletesItsReception)
{
    escribir(origen(), filas(60));
    sync::FijarFilasPorTramo(10);
    ado::Connection otro;
    ASSERT_TRUE(otro.open(base.connectionString()));
    backend->bloquearTrasConfirmacion = 3;
    backend->alBloquear = [&] {
        ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    };
    gDB().gCnn.setCommandTimeout(30);
    ado::setLockWaitAllowance(std::chrono::milliseconds(500));
    const auto fin = qScopeGuard([&] {
        ado::setLockWaitAllowance(std::nullopt);
        sync::FijarFilasPorTramo(0);
        otro.executeNative(QStringLiteral("ROLLBACK"));
    });
    EXPECT_EQ(correr(), SalidaDesatendida::SincronizacionFallida);
    const QString primera = log();
    otro.executeNative(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(primera.contains(QLatin1String("No se pudo sincronizar la lista 'Lista A': ")))
        << primera.toStdString();
    EXPECT_TRUE(primera.contains(QStringLiteral("bloqueada por otra conexión"))) << primera.toStdString();
    // Whole stretches only, each article with its price row; the reception still marked.
    const long escritos =
        base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR LIKE '%P-%'"));
    EXPECT_GT(escritos, 0);
    EXPECT_LT(escritos, 60);
    EXPECT_EQ(escritos % 10, 0);
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("TIPOLISTA = 'C' AND IDLISTA = '  10'")),
        escritos);
    EXPECT_EQ(hash(), QString());
    ASSERT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo = 'P'")), 1);
    EXPECT_FALSE(
        leer(QStringLiteral("SELECT MarcaEnCurso FROM MV_TRANSMISIONES WHERE Tipo = 'P'")).isEmpty());

    ado::setLockWaitAllowance(std::nullopt);
    EXPECT_EQ(correr(), SalidaDesatendida::Correcta) << log().toStdString();
    comprobarCompleta(60);
    EXPECT_TRUE(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P' ORDER BY "
                                    "Transmision"))
                    .endsWith(QLatin1String("(interrumpida)")));
}

TEST_F(CorridaDesatendidaFallasTest, ASourceThatCannotBeReadNamesItsCauseAndWritesNothing)
{
    struct Caso {
        const char* nombre;
        std::function<void()> crear;
        int salida;
        const char* enLog;
    };
    const std::vector<Caso> casos{
        {"carpeta", [this] { QDir().mkpath(origen()); }, SalidaDesatendida::OrigenIlegible, "es una carpeta"},
        {"fifo", [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(origen()).constData(), 0600), 0); },
         SalidaDesatendida::OrigenIlegible, "no es un archivo comun"},
        {"sin permiso",
         [this] {
             escribir(origen(), filas(2));
             QFile::setPermissions(origen(), QFileDevice::WriteOwner);
         },
         SalidaDesatendida::OrigenIlegible, "sin permiso de lectura"},
        {"binario",
         [this] { escribir(origen(), QByteArray("CODIGO;DESCRIPCION;PRECIO\r\nP-1;") + '\0' + ";1\r\n"); },
         SalidaDesatendida::SincronizacionFallida, "no es un archivo de texto delimitado"},
        {"vacio", [this] { escribir(origen(), QByteArray()); }, SalidaDesatendida::OrigenSinFilas,
         "esta vacio (0 bytes)"},
        {"encabezado", [this] { escribir(origen(), filas(0)); }, SalidaDesatendida::OrigenSinFilas,
         "no tiene filas de datos"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The superuser reads any file.
        if (QByteArray(caso.nombre) == "sin permiso" && ::geteuid() == 0)
            continue;
        QFile::remove(origen());
        QDir(origen()).removeRecursively();
        caso.crear();
        EXPECT_EQ(correr(), caso.salida);
        EXPECT_TRUE(log().contains(QLatin1String(caso.enLog))) << log().toStdString();
        EXPECT_FALSE(log().contains(QLatin1String("Archivo origen no existe")));
        // The source is at fault, not the program's database.
        if (caso.salida == SalidaDesatendida::SincronizacionFallida) {
            EXPECT_TRUE(
                log().contains(QLatin1String("Error al leer el origen: No se pudo leer el origen de la "
                                             "lista '")))
                << log().toStdString();
        }
        EXPECT_FALSE(log().contains(QLatin1String("Error de conexion a base de datos")))
            << log().toStdString();
        EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), 0);
        // Nor is the list stamped as synchronized, a source with a header alone included.
        EXPECT_TRUE(dato(QStringLiteral("FHACTUALIZACION")).isEmpty());
        EXPECT_EQ(hash(), QString());
    }
}

// A run that ends before reading its list says why in the log, not that the list could not be
// read to its end, and asks nothing of nobody.
TEST_F(CorridaDesatendidaFallasTest, ARunEndedBeforeItsRowsSaysWhatHappened)
{
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        const char* enLog;
    };
    const std::vector<Caso> casos{
        {"el origen desaparece tras la huella",
         [this] { ejecutor->durante = [this] { QFile::remove(origen()); }; },
         "el archivo origen ya no existe (se borro o se movio durante la corrida)"},
        {"la recepcion no se numera", [this] { backend->fallarRecepcion = true; },
         "No se pudo registrar la recepcion de precios"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        escribir(origen(), filas(3));
        ejecutor->durante = nullptr;
        backend->fallarRecepcion = false;
        caso.preparar();
        const qsizetype antes = lineasLog().size();
        EXPECT_EQ(correr(), SalidaDesatendida::SincronizacionFallida);
        const QString lineas = lineasLog().mid(antes).join(QLatin1Char('\n'));
        EXPECT_TRUE(lineas.contains(QLatin1String(caso.enLog))) << lineas.toStdString();
        EXPECT_FALSE(lineas.contains(QLatin1String("hasta el final"))) << lineas.toStdString();
        EXPECT_FALSE(lineas.contains(QLatin1String("buscarla"))) << lineas.toStdString();
        EXPECT_EQ(hash(), QString());
        EXPECT_TRUE(dato(QStringLiteral("FHACTUALIZACION")).isEmpty());
    }
}

} // namespace
} // namespace corvina::test
