// The unattended road with the real run over a family database: a run that did not apply its
// file whole stores no hash and ends with a non-zero code, so the next run is not skipped.
#include "unattended/EntornoDesatendido.h"

#include "unattended/EjecutorCorrida.h"
#include "unattended/HashArchivo.h"
#include "unattended/SincronizacionDesatendida.h"

#include "platform/ado/ErrorNumbers.h"
#include "platform/system/DesktopOpener.h"
#include "support/ForwardingBackend.h"
#include "support/RecordingDesktopOpener.h"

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
    bool fallarRecepcion = false;
    int fallarEnAlta = 0;
    int altas = 0;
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
