// The built program started unattended, as a scheduler starts it: no display, input closed, the
// password in the environment, on the demo database and its demo list.
#include "unattended/SincronizacionDesatendida.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "support/Waiting.h"
#include "support/XlsWorkbook.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina::test {
namespace {

const QString kClave = QStringLiteral("Clave desatendida 7");
const QString kLista = QStringLiteral("Proveedor Demo");

QString md5(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
}

class CorvinaDesatendidoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QProcess demo;
        demo.setProcessEnvironment(entorno());
        demo.start(QStringLiteral(CORVINA_PROGRAMA), {QStringLiteral("--crear-demo")});
        ASSERT_TRUE(demo.waitForFinished(kGenerousWaitMs));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().constData();
        base = QString::fromLocal8Bit(demo.readAllStandardOutput()).trimmed();
        ASSERT_TRUE(QFile::exists(base)) << base.toStdString();
        origen = QDir(home.path()).filePath(QStringLiteral("demo/lista_demo.csv"));
        ASSERT_TRUE(QFile::exists(origen));
        // The pre-process environment is complete from the first start.
        EXPECT_TRUE(QFileInfo(QDir(home.path()).filePath(QStringLiteral("scripts_preproceso"))).isDir());

        QProcess clave;
        clave.setProcessEnvironment(entorno());
        clave.start(QStringLiteral(CORVINA_PROGRAMA),
                    {QStringLiteral("--asignar-clave"), QStringLiteral("SUPERVISOR"), conexion()});
        ASSERT_TRUE(clave.waitForStarted(kGenerousWaitMs));
        clave.write(kClave.toUtf8() + '\n');
        clave.closeWriteChannel();
        ASSERT_TRUE(clave.waitForFinished(kGenerousWaitMs));
        ASSERT_EQ(clave.exitCode(), 0) << clave.readAllStandardError().constData();
    }

    QProcessEnvironment entorno() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // As cron or a service starts it: no display and no desktop session.
        for (const char* variable :
             {"DISPLAY", "WAYLAND_DISPLAY", "CORVINA_CLAVE_SISTEMA", "XDG_RUNTIME_DIR"})
            e.remove(QString::fromLatin1(variable));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("CORVINA_HOME"), home.path());
        return e;
    }

    QString conexion() const
    {
        return QStringLiteral("@Server=sqlite:") + base + QStringLiteral("; @DbName=corvina-demo;");
    }

    // Starts the program for `lista`, in the environment `e` (the password in it), and leaves it running.
    std::unique_ptr<QProcess> iniciar(const QString& lista, const QProcessEnvironment& e) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        p->setChildProcessModifier([] { ::close(STDIN_FILENO); });
        p->start(QStringLiteral(CORVINA_PROGRAMA),
                 {conexion() + QStringLiteral(" @Usuario=SUPERVISOR; @ParametroAdicional=") + lista +
                  QLatin1Char(';')});
        return p;
    }

    // Starts the program for `lista` and gives its exit code (-1 when it crashed or hung).
    int correr(const QString& lista)
    {
        QProcess p;
        QProcessEnvironment e = entorno();
        e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
        p.setProcessEnvironment(e);
        p.setChildProcessModifier([] { ::close(STDIN_FILENO); });
        p.start(QStringLiteral(CORVINA_PROGRAMA),
                {conexion() + QStringLiteral(" @Usuario=SUPERVISOR; @ParametroAdicional=") + lista +
                 QLatin1Char(';')});
        EXPECT_TRUE(p.waitForFinished(kGenerousWaitMs)) << "the unattended program waited for something";
        const QByteArray errores = p.readAllStandardError();
        EXPECT_FALSE(errores.contains(kClave.toUtf8()));
        EXPECT_FALSE(errores.contains("QStandardPaths"))
            << "only the run's own lines: " << errores.constData();
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(kGenerousWaitMs);
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The first column of every row of `sql`, read on a connection of its own.
    QStringList consultar(const QString& sql) const
    {
        QStringList filas;
        ado::Connection cn;
        EXPECT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, cn)) << sql.toStdString();
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            filas << TextoCampo(rs.value(0)).trimmed();
        rs.close();
        cn.close();
        return filas;
    }
    int contar(const QString& tabla) const
    {
        return consultar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).value(0).toInt();
    }
    QString hashGuardado() const
    {
        return consultar(QStringLiteral("SELECT UltimoHashProcesado FROM V_TA_TREVALO WHERE Proveedor = '") +
                         kLista + QLatin1Char('\''))
            .value(0);
    }

    // Every line of the day's logs, without their time stamps.
    QStringList log() const { return logDe(home.path()); }
    // The same of the data folder `datos`.
    // The day's log lines as written, each with its time.
    QStringList logConHora() const
    {
        QStringList lineas;
        const QDir logs(home.filePath(QStringLiteral("logs")));
        for (const QString& nombre :
             logs.entryList({QStringLiteral("sync_*.log")}, QDir::Files, QDir::Name)) {
            QFile f(logs.filePath(nombre));
            if (f.open(QIODevice::ReadOnly))
                lineas << QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return lineas;
    }
    static QStringList logDe(const QString& datos)
    {
        static const QRegularExpression sello(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - "));
        QStringList lineas;
        const QDir logs(QDir(datos).filePath(QStringLiteral("logs")));
        for (const QString& nombre :
             logs.entryList({QStringLiteral("sync_*.log")}, QDir::Files, QDir::Name)) {
            QFile f(logs.filePath(nombre));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (QString l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                lineas << l.remove(sello);
        }
        return lineas;
    }

    // The connection's time-out of the program's next starts, as an installation sets it: the
    // setting "TimeOut" of the statistics database beside the main one.
    void fijarTiempoDeEspera(int segundos) const
    {
        const QString estadisticas = QFileInfo(base).absolutePath() + QStringLiteral("/BX_ESTADISTICAS.db");
        ASSERT_TRUE(QFile::exists(estadisticas) || QFile::copy(base, estadisticas));
        ado::Connection bx;
        ASSERT_TRUE(bx.open(QStringLiteral("Provider=SQLite;Data Source=") + estadisticas));
        bx.execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"));
        bx.execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('BaseDeDatos', "
                                  "'TimeOut', '%1')")
                       .arg(segundos));
        ASSERT_TRUE(bx.errors().empty()) << bx.errors().descriptions().toStdString();
    }

    void agregarAlOrigen(const QByteArray& linea)
    {
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(linea);
    }
    int articulosConCodigo(const QString& codigo) const
    {
        return consultar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = '") +
                         codigo + QLatin1Char('\''))
            .value(0)
            .toInt();
    }

    // A price list of `filas` new articles "<prefijo>-1" .. "<prefijo>-<filas>" in `ruta`.
    static void escribirLista(const QString& ruta, const QString& prefijo, int filas)
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("CODIGO;DESCRIPCION;PRECIO;CODBARRA;UNIDAD\n");
        for (int i = 1; i <= filas; ++i)
            f.write(QStringLiteral("%1-%2;ARTICULO %1 %2;%3;;UNIDAD\n")
                        .arg(prefijo)
                        .arg(i)
                        .arg(100 + i)
                        .toUtf8());
    }
    // Starts the demo list and "Proveedor Demo 2" together and waits for both: each must end 0 (the
    // day's log from line `desde` says why when one does not).
    void correrJuntas(const QProcessEnvironment& e, int desde = 0) const
    {
        std::vector<std::unique_ptr<QProcess>> corridas;
        for (const QString& lista : {kLista, QStringLiteral("Proveedor Demo 2")})
            corridas.push_back(iniciar(lista, e));
        for (auto& p : corridas) {
            ASSERT_TRUE(p->waitForFinished(300000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), SalidaDesatendida::Correcta)
                << log().mid(desde).join(QLatin1Char('\n')).toStdString();
        }
    }
    // A second list, "Proveedor Demo 2", as the demo list but with its source in a folder of its own
    // and its own price list; returns the path of that source.
    QString agregarSegundaLista() const
    {
        const QString carpeta2 = QDir(home.path()).filePath(QStringLiteral("demo2"));
        EXPECT_TRUE(QDir().mkpath(carpeta2));
        ado::Connection cn;
        EXPECT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
        const QString demo = QFileInfo(origen).absolutePath();
        cn.executeNative(QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM V_TA_TREVALO WHERE Proveedor = "
                                        "'Proveedor Demo'"));
        cn.executeNative(
            QStringLiteral("UPDATE t SET Proveedor = 'Proveedor Demo 2', Lista = '  11', "
                           "odbc = replace(odbc, '%1', '%2'), Tabla = replace(Tabla, '%1', '%2')")
                .arg(demo, carpeta2));
        cn.executeNative(QStringLiteral("INSERT INTO V_TA_TREVALO SELECT * FROM t"));
        EXPECT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        cn.close();
        return QDir(carpeta2).filePath(QStringLiteral("lista_demo.csv"));
    }

    QTemporaryDir home;
    QString base;
    QString origen;
};

TEST_F(CorvinaDesatendidoTest, SynchronizesTheListOnceThenSkipsItUntilItsSourceChanges)
{
    const int articulosAntes = contar(QStringLiteral("V_MA_ARTICULOS"));
    const int transmisionesAntes = contar(QStringLiteral("MV_TRANSMISIONES"));

    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta) << log().join(QLatin1Char('\n')).toStdString();
    const QStringList primera = log();
    EXPECT_TRUE(primera.contains(QStringLiteral("Inicio sincronizacion automatica: ") + kLista));
    EXPECT_TRUE(primera.contains(QStringLiteral("Fin sincronizacion automatica: ") + kLista));
    const QRegularExpression contadores(QStringLiteral(
        "^Lista 'Proveedor Demo': altas (\\d+), actualizados \\d+, sin cambios \\d+, errores 0$"));
    const QStringList lineasContadores = primera.filter(contadores);
    ASSERT_EQ(lineasContadores.size(), 1) << primera.join(QLatin1Char('\n')).toStdString();
    const int altas = contadores.match(lineasContadores.first()).captured(1).toInt();
    EXPECT_GT(altas, 0);
    EXPECT_EQ(contar(QStringLiteral("V_MA_ARTICULOS")), articulosAntes + altas);
    EXPECT_EQ(articulosConCodigo(QStringLiteral("DL-1004")), 1);
    const QStringList auditoria = consultar(
        QStringLiteral("SELECT SYSTEMUSER FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN' AND IdComprobante = '") +
        kLista + QStringLiteral("' ORDER BY ID"));
    ASSERT_FALSE(auditoria.isEmpty());
    EXPECT_EQ(auditoria.first(), QStringLiteral("Inicio sincronizacion automatica"));
    EXPECT_EQ(auditoria.last(), QStringLiteral("Fin sincronizacion automatica"));
    const QString hash = md5(origen);
    ASSERT_FALSE(hash.isEmpty());
    EXPECT_EQ(hashGuardado().compare(hash, Qt::CaseInsensitive), 0) << hashGuardado().toStdString();
    const int transmisiones = contar(QStringLiteral("MV_TRANSMISIONES"));
    EXPECT_EQ(transmisiones, transmisionesAntes + 1);

    // Same source: nothing is synchronized again.
    const int articulos = contar(QStringLiteral("V_MA_ARTICULOS"));
    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta);
    EXPECT_EQ(
        log().mid(primera.size()).filter(QStringLiteral("Sin cambios en 'Proveedor Demo', se omite")).size(),
        1);
    EXPECT_EQ(contar(QStringLiteral("MV_TRANSMISIONES")), transmisiones);
    EXPECT_EQ(contar(QStringLiteral("V_MA_ARTICULOS")), articulos);

    // A changed source under the name in other letters is synchronized and its new hash kept.
    agregarAlOrigen("DL-1007;SERRUCHO 22 PULGADAS;5100;;UNIDAD\n");
    ASSERT_EQ(correr(QStringLiteral("  PROVEEDOR demo ")), SalidaDesatendida::Correcta)
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contar(QStringLiteral("MV_TRANSMISIONES")), transmisiones + 1);
    EXPECT_EQ(articulosConCodigo(QStringLiteral("DL-1007")), 1);
    EXPECT_EQ(hashGuardado().compare(md5(origen), Qt::CaseInsensitive), 0);
}

// A list with a price-list code matches its articles by the list's presentation: a run that reads
// the list again finds the articles that the demo data and the earlier run hold.
TEST_F(CorvinaDesatendidoTest, ASecondRunOfAChangedSourceAddsNoArticleTwice)
{
    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta);
    agregarAlOrigen("DL-1007;SERRUCHO 22 PULGADAS;5100;;UNIDAD\n");
    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta);
    for (const char* codigo : {"DL-1001", "DL-1004", "DL-1006", "DL-1007"})
        EXPECT_EQ(articulosConCodigo(QString::fromLatin1(codigo)), 1) << codigo;
}

// The program finds its .xls reader process beside itself, as installed, and a damaged workbook
// ends the run with its cause. The program decodes no workbook cell itself.
TEST_F(CorvinaDesatendidoTest, AWorkbookIsReadBesideTheProgramAndADamagedOneEndsWithItsCause)
{
    const QString libro = QDir(home.path()).filePath(QStringLiteral("demo/lista.xls"));
    const QByteArray stream =
        xls::workbookStream({xls::priceList(QStringLiteral("Hoja1"), 400, QStringLiteral("X"))});
    auto escribirLibro = [&](const QByteArray& bytes) {
        QFile f(libro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    escribirLibro(xls::compoundFile(stream));
    {
        ado::Connection cn;
        ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
        cn.execute(QStringLiteral(
                       "UPDATE V_TA_TREVALO SET odbc = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                       "Extended Properties=''Excel 8.0;HDR=Yes'';', Tabla = '%1', Hoja = 'Hoja1$', "
                       "Sentencia = 'Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                       "[PRECIO] as ART_PRECIOPROV from [Hoja1$]' WHERE Proveedor = '%2'")
                       .arg(libro, kLista));
        cn.close();
    }
    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(articulosConCodigo(QStringLiteral("X-400")), 1);

    xls::Container cortada;
    cortada.chainSectors = 3;
    escribirLibro(xls::compoundFile(stream, cortada));
    EXPECT_EQ(correr(kLista), SalidaDesatendida::SincronizacionFallida);
    EXPECT_TRUE(log()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("No se puede leer la planilla lista.xls: el archivo esta danado "
                                             "(la cadena de sectores del libro termina "
                                             "antes de su tamano declarado).")))
        << log().join(QLatin1Char('\n')).toStdString();

    const auto enlazadas = [](const QString& programa) {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), programa});
        EXPECT_TRUE(readelf.waitForFinished(kGenerousWaitMs));
        return QString::fromLocal8Bit(readelf.readAllStandardOutput());
    };
    const QString programa = QStringLiteral(CORVINA_PROGRAMA);
    EXPECT_TRUE(enlazadas(programa).contains(QStringLiteral("libQt6Core")));
    EXPECT_FALSE(enlazadas(programa).contains(QStringLiteral("freexl")));
    // The reader process beside it decodes the workbook with nothing of the program.
    const QString lector =
        enlazadas(QFileInfo(programa).dir().filePath(QStringLiteral("corvina-xls-reader")));
    EXPECT_TRUE(lector.contains(QStringLiteral("libc.so"))) << lector.toStdString();
    EXPECT_FALSE(lector.contains(QStringLiteral("libQt6Core"))) << lector.toStdString();
}

TEST_F(CorvinaDesatendidoTest, AnUnknownListIsLoggedAndEndsWithItsOwnCode)
{
    const int transmisiones = contar(QStringLiteral("MV_TRANSMISIONES"));
    EXPECT_EQ(correr(QStringLiteral("Lista Z")), SalidaDesatendida::ListaNoEncontrada);
    EXPECT_TRUE(log().contains(QStringLiteral("No se encontro la lista 'Lista Z' configurada. Se aborta.")))
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contar(QStringLiteral("MV_TRANSMISIONES")), transmisiones);
}

// The program started unattended on a database that asks for a later version: it ends with its own
// code and a line that names the version, numbering no reception and writing no price.
TEST_F(CorvinaDesatendidoTest, ADatabaseThatAsksForALaterVersionEndsWithItsOwnCode)
{
    {
        ado::Connection cn;
        ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
        cn.executeNative(QStringLiteral("UPDATE CORVINA_PROGRAMA SET VersionMinima = '0.10.0'"));
        ASSERT_TRUE(cn.errors().empty());
    }
    const int transmisiones = contar(QStringLiteral("MV_TRANSMISIONES"));
    const QStringList costos = consultar(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS ORDER BY ID"));
    EXPECT_EQ(correr(kLista), SalidaDesatendida::VersionAnterior)
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log().filter(QStringLiteral("pide la version 0.10.0 de Corvina")).size(), 1)
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contar(QStringLiteral("MV_TRANSMISIONES")), transmisiones);
    EXPECT_EQ(consultar(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS ORDER BY ID")), costos);
}

// Another program holds the database's write lock from before the start for longer than any wait
// (600 s in the field; here until the test lets it go). Nobody waits for the run: it waits once
// the connection's time-out in all (the statistics database's TimeOut, short here), stops at the
// first statement that timed out with exit 12 and a line that says why, writes nothing, and says
// in the day's log which audit and access-log rows it could not write. Once the lock is gone the
// next run synchronizes the list.
TEST_F(CorvinaDesatendidoTest, ALockHeldPastTheTimeOutEndsTheRunAfterOneWaitInAll)
{
    constexpr int kSegundos = 3;
    fijarTiempoDeEspera(kSegundos);
    ASSERT_EQ(correr(QStringLiteral("Lista Z")), SalidaDesatendida::ListaNoEncontrada);
    const int articulos = contar(QStringLiteral("V_MA_ARTICULOS"));
    const int transmisiones = contar(QStringLiteral("MV_TRANSMISIONES"));
    const int auditoria = contar(QStringLiteral("V_MV_CPTEACCIONES"));
    const int accesos = contar(QStringLiteral("Control_Acceso"));

    ado::Connection otro;
    ASSERT_TRUE(otro.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
    ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    const int codigo = correr(kLista);
    otro.executeNative(QStringLiteral("ROLLBACK"));
    const QString todo = log().join(QLatin1Char('\n'));
    EXPECT_EQ(codigo, SalidaDesatendida::SincronizacionFallida) << todo.toStdString();
    // The first write waits the time-out, and says how long it waited; every write after it fails
    // without waiting, so that the run ends well within one more time-out by its own log's clock
    // (each waiting on its own, the four after it would take four).
    QDateTime finDeLaEspera, fin;
    for (const QString& linea : logConHora()) {
        const QDateTime hora = QDateTime::fromString(linea.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (linea.contains(QStringLiteral("siguio bloqueada por otro programa durante")))
            finDeLaEspera = hora;
        fin = hora;
    }
    ASSERT_TRUE(finDeLaEspera.isValid()) << todo.toStdString();
    EXPECT_LT(finDeLaEspera.secsTo(fin), 2 * kSegundos) << todo.toStdString();
    EXPECT_EQ(log().filter(QStringLiteral("No se pudo sincronizar la lista 'Proveedor Demo': ")).size(), 1)
        << todo.toStdString();
    EXPECT_FALSE(log().filter(QStringLiteral("bloqueada por otr")).isEmpty()) << todo.toStdString();
    EXPECT_FALSE(
        log().filter(QStringLiteral("No se pudo registrar el ingreso en el registro de accesos")).isEmpty())
        << todo.toStdString();
    for (const char* fila : {"Inicio sincronizacion automatica", "Fin sincronizacion automatica"})
        EXPECT_FALSE(log()
                         .filter(QStringLiteral("No se pudo escribir la fila de auditoria \"") +
                                 QString::fromLatin1(fila))
                         .isEmpty())
            << fila << "\n"
            << todo.toStdString();
    EXPECT_EQ(contar(QStringLiteral("V_MA_ARTICULOS")), articulos);
    EXPECT_EQ(contar(QStringLiteral("MV_TRANSMISIONES")), transmisiones);
    EXPECT_EQ(contar(QStringLiteral("V_MV_CPTEACCIONES")), auditoria);
    EXPECT_EQ(contar(QStringLiteral("Control_Acceso")), accesos);
    EXPECT_TRUE(hashGuardado().isEmpty());

    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(articulosConCodigo(QStringLiteral("DL-1001")), 1);
    EXPECT_EQ(hashGuardado().compare(md5(origen), Qt::CaseInsensitive), 0);
}

// The disk fills part-way through the list (the process may not grow a file past a limit, as on a
// full disk): the run fails with nothing half written and no hash stored; once there is room,
// the next run completes the list.
TEST_F(CorvinaDesatendidoTest, ADiskThatFillsPartWayFailsTheRunAndTheNextOneCompletesTheList)
{
    {
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::Append));
        for (int i = 1; i <= 3000; ++i)
            f.write(QStringLiteral("F-%1;ARTICULO F %1;%2;;UNIDAD\n").arg(i).arg(100 + i).toUtf8());
    }
    const rlim_t limite = static_cast<rlim_t>(QFileInfo(base).size() + 400 * 1024);
    QProcess p;
    QProcessEnvironment e = entorno();
    e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
    p.setProcessEnvironment(e);
    p.setChildProcessModifier([limite] {
        ::close(STDIN_FILENO);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit tope{limite, limite};
        ::setrlimit(RLIMIT_FSIZE, &tope);
    });
    p.start(QStringLiteral(CORVINA_PROGRAMA),
            {conexion() + QStringLiteral(" @Usuario=SUPERVISOR; @ParametroAdicional=") + kLista +
             QLatin1Char(';')});
    ASSERT_TRUE(p.waitForFinished(kGenerousWaitMs));
    EXPECT_EQ(p.exitCode(), SalidaDesatendida::SincronizacionFallida)
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log().filter(QStringLiteral("No se pudo sincronizar la lista 'Proveedor Demo'")).isEmpty())
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(hashGuardado().isEmpty());
    const QString sinPrecio = QStringLiteral(
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE CODIGOARTPROVEEDOR LIKE '%F-%' AND NOT EXISTS (SELECT 1 "
        "FROM V_MA_PRECIOS p WHERE p.IDARTICULO = a.IDARTICULO AND p.TIPOLISTA = 'C')");
    EXPECT_EQ(consultar(sinPrecio).value(0), QStringLiteral("0"));
    EXPECT_LT(
        consultar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE '%F-%'"))
            .value(0)
            .toInt(),
        3000);

    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta) << log().join(QLatin1Char('\n')).toStdString();
    // Every row once, as one uninterrupted run leaves the list.
    EXPECT_EQ(
        consultar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE '%F-%'"))
            .value(0),
        QStringLiteral("3000"));
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(DISTINCT CODIGOARTPROVEEDOR) FROM V_MA_ARTICULOS WHERE "
                                       "CODIGOARTPROVEEDOR LIKE '%F-%'"))
                  .value(0),
              QStringLiteral("3000"));
    EXPECT_EQ(consultar(sinPrecio).value(0), QStringLiteral("0"));
    EXPECT_EQ(hashGuardado().compare(md5(origen), Qt::CaseInsensitive), 0);
}

// Two scheduled runs started together, each creating new articles: neither takes a code the other
// has taken, and both lists end whole.
TEST_F(CorvinaDesatendidoTest, TwoListsRunTogetherCreatingArticlesBothComplete)
{
    const int filas = 15000;
    escribirLista(origen, QStringLiteral("A"), filas);
    escribirLista(agregarSegundaLista(), QStringLiteral("B"), filas);
    const int articulosAntes = contar(QStringLiteral("V_MA_ARTICULOS"));
    const int accesosAntes = contar(QStringLiteral("Control_Acceso"));

    QProcessEnvironment e = entorno();
    e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
    correrJuntas(e);
    EXPECT_TRUE(log().filter(QStringLiteral("PRIMARY KEY")).isEmpty())
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contar(QStringLiteral("V_MA_ARTICULOS")), articulosAntes + 2 * filas);
    for (const char* codigo : {"A-1", "A-15000", "B-1", "B-15000"})
        EXPECT_EQ(articulosConCodigo(QString::fromLatin1(codigo)), 1) << codigo;
    // Every new article has its purchase price-list row.
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE (CODIGOARTPROVEEDOR LIKE "
                                       "'%A-%' OR CODIGOARTPROVEEDOR LIKE '%B-%') AND NOT EXISTS (SELECT 1 "
                                       "FROM V_MA_PRECIOS p WHERE p.IDARTICULO = a.IDARTICULO AND "
                                       "p.TIPOLISTA = 'C')"))
                  .value(0),
              QStringLiteral("0"));
    EXPECT_EQ(hashGuardado().compare(md5(origen), Qt::CaseInsensitive), 0);
    // Each start wrote its access-log row while the other run was writing.
    EXPECT_EQ(contar(QStringLiteral("Control_Acceso")), accesosAntes + 2);
}

// Two scheduled lists that start at the same minute on one database, a few thousand new articles
// each: their stretches interleave and each run waits for the other's again and again, each wait
// short. A run's bound on waiting is for one lock held past the time-out, so neither stops the
// other: both end 0 with every row written, with the default time-out and with a short one.
TEST_F(CorvinaDesatendidoTest, TwoListsStartedTogetherBothSynchronizeWhateverTheTimeOut)
{
    constexpr int kFilas = 4000;
    const QString origen2 = agregarSegundaLista();
    QProcessEnvironment e = entorno();
    e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
    for (const int segundos : {0, 5}) {
        SCOPED_TRACE(segundos == 0 ? "default time-out" : "time-out of 5 s");
        if (segundos > 0)
            fijarTiempoDeEspera(segundos);
        const QString a = QStringLiteral("T%1A").arg(segundos);
        const QString b = QStringLiteral("T%1B").arg(segundos);
        escribirLista(origen, a, kFilas);
        escribirLista(origen2, b, kFilas);
        const int lineasAntes = log().size();
        correrJuntas(e, lineasAntes);
        EXPECT_TRUE(log().mid(lineasAntes).filter(QStringLiteral("bloqueada")).isEmpty())
            << log().mid(lineasAntes).join(QLatin1Char('\n')).toStdString();
        for (const QString& prefijo : {a, b}) {
            const QString nuestros = QStringLiteral("CODIGOARTPROVEEDOR LIKE '%1-%'").arg(prefijo);
            EXPECT_EQ(
                consultar(QStringLiteral("SELECT COUNT(DISTINCT CODIGOARTPROVEEDOR) FROM V_MA_ARTICULOS "
                                         "WHERE %1")
                              .arg(nuestros))
                    .value(0),
                QString::number(kFilas))
                << prefijo.toStdString();
            EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS p JOIN V_MA_ARTICULOS a ON "
                                               "a.IDARTICULO = p.IDARTICULO WHERE p.TIPOLISTA = 'C' AND a.%1")
                                    .arg(nuestros))
                          .value(0),
                      QString::number(kFilas))
                << prefijo.toStdString();
        }
        // Each run's audit rows and lines are whole.
        for (const QString& lista : {kLista, QStringLiteral("Proveedor Demo 2")})
            EXPECT_EQ(log().mid(lineasAntes).count(QStringLiteral("Fin sincronizacion automatica: ") + lista),
                      1)
                << lista.toStdString();
    }
}

// Two runs of one list started together on one database, as two computers (each with a data folder
// of its own) or two scheduled starts on one computer do, pair after pair over newly generated
// lists: whatever the order in which their stretches commit, every supplier code ends with one
// article, created once, with its purchase price-list row.
TEST_F(CorvinaDesatendidoTest, TwoRunsOfOneListAtOnceCreateEveryArticleOnce)
{
    constexpr int kPares = 8;
    constexpr int kFilas = 2500;
    QTemporaryDir otraCarpeta;
    ASSERT_TRUE(otraCarpeta.isValid());
    QProcessEnvironment e = entorno();
    e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
    const int transmisionesAntes = contar(QStringLiteral("MV_TRANSMISIONES"));
    for (int par = 1; par <= kPares; ++par) {
        escribirLista(origen, QStringLiteral("N%1").arg(par), kFilas);
        // Every other pair, the second run has a data folder of its own (another computer).
        QProcessEnvironment otra = e;
        if (par % 2 == 1)
            otra.insert(QStringLiteral("CORVINA_HOME"), otraCarpeta.path());
        std::vector<std::unique_ptr<QProcess>> corridas;
        corridas.push_back(iniciar(kLista, e));
        corridas.push_back(iniciar(kLista, otra));
        for (auto& p : corridas) {
            ASSERT_TRUE(p->waitForFinished(300000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), SalidaDesatendida::Correcta)
                << log().join(QLatin1Char('\n')).toStdString();
        }
    }
    // Both runs of a pair read the list (each numbered its reception) nearly always; a run that
    // started after the other one stored the list's fingerprint skips it.
    const int ambas = contar(QStringLiteral("MV_TRANSMISIONES")) - transmisionesAntes - kPares;
    EXPECT_GT(ambas, 0) << "no pair of runs wrote at the same time";
    const QString nuestros = QStringLiteral("CODIGOARTPROVEEDOR LIKE 'N%-%'");
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS "
                                       "WHERE %1 GROUP BY CODIGOARTPROVEEDOR HAVING COUNT(*) > 1) d")
                            .arg(nuestros))
                  .value(0),
              QStringLiteral("0"))
        << "supplier codes with two articles";
    EXPECT_EQ(
        consultar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE %1").arg(nuestros)).value(0),
        QString::number(kPares * kFilas));
    // Each created once (one history row of its creation), with one purchase price-list row.
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosProvHis h JOIN V_MA_ARTICULOS a ON "
                                       "a.IDARTICULO = h.IdArticulo WHERE h.Tipo = 'A' AND a.%1")
                            .arg(nuestros))
                  .value(0),
              QString::number(kPares * kFilas));
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS p JOIN V_MA_ARTICULOS a ON "
                                       "a.IDARTICULO = p.IDARTICULO WHERE p.TIPOLISTA = 'C' AND a.%1")
                            .arg(nuestros))
                  .value(0),
              QString::number(kPares * kFilas));
}

// The source changes while its fingerprint is taken (a supplier's upload still writing it): the
// run could not say what it applied, so it applies nothing, stores no hash and ends with 12,
// saying why. Once the file has settled the next run synchronizes it.
TEST_F(CorvinaDesatendidoTest, ASourceThatChangesWhileItIsFingerprintedIsNotApplied)
{
    {
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::Append));
        for (int i = 1; i <= 20000; ++i)
            f.write(QStringLiteral("H-%1;ARTICULO H %1 CON UNA DESCRIPCION LARGA;%2;;UNIDAD\n")
                        .arg(i)
                        .arg(100 + i)
                        .toUtf8());
    }
    const int transmisiones = contar(QStringLiteral("MV_TRANSMISIONES"));
    std::atomic<bool> escribiendo{true};
    std::thread subida([&] {
        const QByteArray ruta = QFile::encodeName(origen);
        for (long n = 1; escribiendo; ++n) {
            const timespec tiempos[2] = {{0, UTIME_OMIT}, {1700000000 + n, 0}};
            ::utimensat(AT_FDCWD, ruta.constData(), tiempos, 0);
        }
    });
    const int salida = correr(kLista);
    escribiendo = false;
    subida.join();
    EXPECT_EQ(salida, SalidaDesatendida::SincronizacionFallida)
        << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(hashGuardado().isEmpty());
    // The file changes all through the run, and the run notices it wherever the thread that
    // touches it got its turns: nearly always during the first fingerprint; on a loaded machine
    // maybe only while the source is read (its reader checks the file at its end) or in the check
    // after the run. Each says why the run failed; the first two apply nothing.
    const bool sinHuella =
        log()
            .filter(QStringLiteral("No se pudo tomar la huella (MD5) del archivo origen de 'Proveedor Demo'"))
            .size() == 1;
    const bool alLeer =
        log()
            .filter(QStringLiteral("No se pudo sincronizar la lista 'Proveedor Demo': "))
            .filter(QStringLiteral("El archivo ") + origen + QStringLiteral(" cambio mientras se leia"))
            .size() == 1;
    const bool cambioAlFinal =
        log()
            .filter(QStringLiteral("El archivo origen de 'Proveedor Demo' cambio mientras se leia"))
            .size() == 1;
    EXPECT_EQ(int(sinHuella) + int(alLeer) + int(cambioAlFinal), 1)
        << log().join(QLatin1Char('\n')).toStdString();
    if (sinHuella || alLeer) {
        EXPECT_EQ(articulosConCodigo(QStringLiteral("H-1")), 0);
    }
    if (sinHuella) {
        EXPECT_EQ(contar(QStringLiteral("MV_TRANSMISIONES")), transmisiones);
    }

    ASSERT_EQ(correr(kLista), SalidaDesatendida::Correcta) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(hashGuardado().compare(md5(origen), Qt::CaseInsensitive), 0);
    EXPECT_EQ(articulosConCodigo(QStringLiteral("H-20000")), 1);
}

// The list's pre-process script (anybody's code: an AI service may have written it) looks for
// the sign-in password where a child can: in its own environment, and in the environment the
// program started with, which /proc/<parent>/environ shows. It finds it in neither, and gets
// nothing of the program's environment beyond what a program needs.
TEST_F(CorvinaDesatendidoTest, APreProcessScriptFindsThePasswordNeitherInItsEnvironmentNorInTheProgramsOne)
{
    const QString scripts = QDir(home.path()).filePath(QStringLiteral("scripts_preproceso"));
    const QString espia = QDir(scripts).filePath(QStringLiteral("espia.py"));
    const QString informe = QDir(home.path()).filePath(QStringLiteral("espia.json"));
    {
        QFile f(espia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"(import json, os, sys
padre = open("/proc/%d/environ" % os.getppid(), "rb").read().decode("utf-8", "replace")
json.dump({"padre": padre, "propio": dict(os.environ)}, open(r"%1", "w"))
)")
                    .arg(informe)
                    .toUtf8());
    }
    {
        ado::Connection cn;
        ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
        cn.executeNative(
            QStringLiteral("UPDATE V_TA_TREVALO SET PreProceso = '%1', PreProcesoGeneraArchivo = 0 "
                           "WHERE Proveedor = 'Proveedor Demo'")
                .arg(espia));
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        cn.close();
    }
    QProcess p;
    QProcessEnvironment e = entorno();
    e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
    e.insert(QStringLiteral("CORVINA_PRUEBA_AJENA"), QStringLiteral("no es para scripts"));
    p.setProcessEnvironment(e);
    p.setChildProcessModifier([] { ::close(STDIN_FILENO); });
    p.start(QStringLiteral(CORVINA_PROGRAMA),
            {conexion() + QStringLiteral(" @Usuario=SUPERVISOR; @ParametroAdicional=") + kLista +
             QLatin1Char(';')});
    ASSERT_TRUE(p.waitForFinished(kGenerousWaitMs));
    EXPECT_EQ(p.exitCode(), SalidaDesatendida::Correcta) << log().join(QLatin1Char('\n')).toStdString();

    QFile f(informe);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << "the script did not run: " << log().join(QLatin1Char('\n')).toStdString();
    const QJsonObject leido = QJsonDocument::fromJson(f.readAll()).object();
    const QString padre = leido.value(QStringLiteral("padre")).toString();
    ASSERT_TRUE(padre.contains(QStringLiteral("CORVINA_PRUEBA_AJENA=no es para scripts")))
        << "the script read the program's environment block";
    EXPECT_FALSE(padre.contains(kClave));
    EXPECT_FALSE(padre.contains(QStringLiteral("CORVINA_CLAVE_SISTEMA")));
    const QJsonObject propio = leido.value(QStringLiteral("propio")).toObject();
    EXPECT_FALSE(propio.contains(QStringLiteral("CORVINA_CLAVE_SISTEMA")));
    EXPECT_FALSE(propio.contains(QStringLiteral("CORVINA_PRUEBA_AJENA")));
    EXPECT_FALSE(propio.contains(QStringLiteral("CORVINA_HOME")));
    EXPECT_TRUE(propio.contains(QStringLiteral("PATH")));
    EXPECT_EQ(propio.value(QStringLiteral("TZ")).toString(), e.value(QStringLiteral("TZ")));
}

// The process and its children: a program started through another one (unshare) is its child.
QList<qint64> conHijos(qint64 pid)
{
    QList<qint64> pids{pid};
    QFile hijos(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (hijos.open(QIODevice::ReadOnly))
        for (const QByteArray& hijo : hijos.readAll().simplified().split(' '))
            if (!hijo.isEmpty())
                pids += conHijos(hijo.toLongLong());
    return pids;
}

// Other computers on one database, each with a data folder of its own: one whose processes this
// computer cannot see though it has the same host name (a container, a desktop cloned from one
// image: here a namespace of process ids of its own), and one whose clock is in a time zone an
// hour ahead. Runs started there while a run here writes its reception leave that reception
// alone: it is no reception a killed run left behind.
TEST_F(CorvinaDesatendidoTest, RunsOfOtherComputersAndTimeZonesLeaveALiveReceptionAlone)
{
    QProcess unshare;
    const QStringList aparte = ::geteuid() == 0
                                   ? QStringList{QStringLiteral("--pid"), QStringLiteral("--fork")}
                                   : QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                 QStringLiteral("--pid"), QStringLiteral("--fork")};
    unshare.start(QStringLiteral("unshare"), aparte + QStringList{QStringLiteral("true")});
    if (!unshare.waitForFinished(kGenerousWaitMs) || unshare.exitStatus() != QProcess::NormalExit ||
        unshare.exitCode() != 0)
        GTEST_SKIP() << "this machine gives no namespace of process ids to a user (unshare)";

    const int filas = 60000;
    {
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::Append));
        for (int i = 1; i <= filas; ++i)
            f.write(QStringLiteral("V-%1;ARTICULO V %1;%2;;UNIDAD\n").arg(i).arg(100 + i).toUtf8());
    }
    QProcessEnvironment e = entorno();
    e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
    struct OtraComputadora {
        const char* lista;
        const char* codigo;
        bool procesosAparte;
        const char* zona;
        std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
        std::unique_ptr<QProcess> corrida = std::make_unique<QProcess>();
    };
    OtraComputadora otras[] = {
        {"Proveedor Contenedor", "W-1", true, "UTC"},
        {"Proveedor Adelantado", "W-2", false, "<+01>-1"},
    };
    for (OtraComputadora& o : otras) {
        ASSERT_TRUE(o.home->isValid());
        const QString otroOrigen = o.home->filePath(QStringLiteral("lista_otra.csv"));
        QFile f(otroOrigen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("CODIGO;DESCRIPCION;PRECIO;CODBARRA;UNIDAD\n%1;ARTICULO %1;10;;UNIDAD\n")
                    .arg(QLatin1String(o.codigo))
                    .toUtf8());
        f.close();
        ado::Connection cn;
        ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
        const QString demo = QFileInfo(origen).absolutePath();
        cn.executeNative(QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM V_TA_TREVALO WHERE Proveedor = "
                                        "'Proveedor Demo'"));
        cn.executeNative(QStringLiteral("UPDATE t SET Proveedor = '%4', Lista = '  12', "
                                        "odbc = replace(odbc, '%1', '%2'), Tabla = '%3', "
                                        "Sentencia = replace(Sentencia, 'lista_demo', 'lista_otra')")
                             .arg(demo, o.home->path(), otroOrigen, QLatin1String(o.lista)));
        cn.executeNative(QStringLiteral("INSERT INTO V_TA_TREVALO SELECT * FROM t"));
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        cn.close();
    }
    const int transmisionesAntes = contar(QStringLiteral("MV_TRANSMISIONES"));
    const QString ultima =
        consultar(QStringLiteral("SELECT ISNULL(MAX(Transmision), 0) FROM MV_TRANSMISIONES WHERE Tipo = 'P'"))
            .value(0);

    QProcess larga;
    larga.setProcessEnvironment(e);
    larga.setChildProcessModifier([] { ::close(STDIN_FILENO); });
    larga.start(QStringLiteral(CORVINA_PROGRAMA),
                {conexion() + QStringLiteral(" @Usuario=SUPERVISOR; @ParametroAdicional=") + kLista +
                 QLatin1Char(';')});
    ASSERT_TRUE(larga.waitForStarted(kGenerousWaitMs));
    // Its reception is numbered and being written.
    const QString abierta =
        QStringLiteral(
            "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND registros_recibidos IS NULL "
            "AND observaciones NOT LIKE '%(interrumpida)%' AND Transmision > ") +
        ultima;
    ASSERT_TRUE(waitUntil(
        [&] { return consultar(abierta).value(0).toInt() == 1 || larga.state() == QProcess::NotRunning; }));
    ASSERT_EQ(larga.state(), QProcess::Running) << "the long run ended before the others could start";
    // A writer of a third program holds the long run at its next commit, its reception open, while
    // the other runs start and look for receptions left behind.
    ado::Connection tercero;
    ASSERT_TRUE(tercero.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
    ASSERT_TRUE(tercero.beginTrans());
    for (OtraComputadora& o : otras) {
        QProcessEnvironment eOtra = e;
        eOtra.insert(QStringLiteral("CORVINA_HOME"), o.home->path());
        eOtra.insert(QStringLiteral("TZ"), QLatin1String(o.zona));
        o.corrida->setProcessEnvironment(eOtra);
        o.corrida->setChildProcessModifier([] { ::close(STDIN_FILENO); });
        const QStringList argumentos{conexion() +
                                     QStringLiteral(" @Usuario=SUPERVISOR; @ParametroAdicional=") +
                                     QLatin1String(o.lista) + QLatin1Char(';')};
        if (o.procesosAparte)
            o.corrida->start(QStringLiteral("unshare"),
                             aparte + QStringList{QStringLiteral(CORVINA_PROGRAMA)} + argumentos);
        else
            o.corrida->start(QStringLiteral(CORVINA_PROGRAMA), argumentos);
        ASSERT_TRUE(o.corrida->waitForStarted(kGenerousWaitMs));
    }
    // The other runs get as far as the database (their start-up writes wait for the lock), then all
    // go on together.
    const auto abrioLaBase = [destino = QFileInfo(base).canonicalFilePath()](QProcess& p) {
        for (const qint64 pid : conHijos(p.processId())) {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == destino)
                    return true;
        }
        return p.state() == QProcess::NotRunning;
    };
    for (OtraComputadora& o : otras)
        ASSERT_TRUE(waitUntil([&] { return abrioLaBase(*o.corrida); })) << o.lista;
    tercero.commitTrans();
    tercero.close();
    for (OtraComputadora& o : otras) {
        ASSERT_TRUE(o.corrida->waitForFinished(kGenerousWaitMs)) << o.lista;
        QString registro; // its day's log, to say why when it failed
        const QDir logs(QDir(o.home->path()).filePath(QStringLiteral("logs")));
        for (const QString& nombre : logs.entryList({QStringLiteral("sync_*.log")}, QDir::Files)) {
            QFile f(logs.filePath(nombre));
            if (f.open(QIODevice::ReadOnly))
                registro += QString::fromUtf8(f.readAll());
        }
        EXPECT_EQ(o.corrida->exitCode(), SalidaDesatendida::Correcta)
            << o.lista << ": " << o.corrida->readAllStandardError().constData() << registro.toStdString();
    }
    // The other runs started (and looked for receptions left behind) while the long one wrote its
    // reception; none labelled it while it still ran. (Whether it is still open now depends on how
    // fast the long run went on once the lock went, so only the label is looked at.)
    const QString mientras =
        consultar(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE observaciones LIKE "
                                 "'%(interrumpida)%'"))
            .value(0);
    const bool solapadas = larga.state() == QProcess::Running;

    ASSERT_TRUE(larga.waitForFinished(kGenerousWaitMs));
    EXPECT_EQ(larga.exitCode(), SalidaDesatendida::Correcta) << log().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(solapadas) << "the long run ended before the others: nothing was tried";
    EXPECT_EQ(mientras, QStringLiteral("0")) << "the live reception was taken for one left behind";
    EXPECT_EQ(contar(QStringLiteral("MV_TRANSMISIONES")), transmisionesAntes + 3);
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE observaciones LIKE "
                                       "'%(interrumpida)%'"))
                  .value(0),
              QStringLiteral("0"));
    for (const char* codigo : {"W-1", "W-2", "V-60000"})
        EXPECT_EQ(articulosConCodigo(QString::fromLatin1(codigo)), 1) << codigo;
}

// Another OS user of the same computer, as whose scheduled task a run starts: the tests start it so
// only when they run as root (as CI does), who may give a child another user.
constexpr uid_t kOtroUsuario = 65534; // nobody
constexpr gid_t kOtroGrupo = 65534;   // nogroup

bool puedeUsarOtroUsuario()
{
    return ::geteuid() == 0;
}

// The other user may pass through (never list) the test process's own temporary folders to the
// folders a test makes for it there.
void dejarPasarAlOtroUsuario()
{
    for (QDir d(QDir::tempPath()); !d.isRoot(); d.cdUp()) {
        struct stat carpeta = {};
        const QByteArray ruta = QFile::encodeName(d.absolutePath());
        if (::stat(ruta.constData(), &carpeta) != 0 || carpeta.st_uid != ::geteuid() ||
            (carpeta.st_mode & S_ISVTX) != 0)
            return;
        ::chmod(ruta.constData(), (carpeta.st_mode & 07777) | S_IXOTH);
    }
}

// The program as the other user can start it. The checkout it was built in may lie in a folder
// only its owner can enter (as `mktemp -d` makes them), which no test may open to others: the
// other user runs a copy of the program's folder (its files, as installed beside it) in a folder
// of this process's own, made once and open to everyone to read and run.
QString programaDelOtroUsuario()
{
    static QTemporaryDir carpeta;
    static const QString programa = [] {
        if (!carpeta.isValid())
            return QString();
        const QByteArray ruta = QFile::encodeName(carpeta.path());
        if (::chmod(ruta.constData(), 0755) != 0)
            return QString();
        const QFileInfo original(QStringLiteral(CORVINA_PROGRAMA));
        const QDir origen = original.absoluteDir();
        for (const QFileInfo& archivo : origen.entryInfoList(QDir::Files)) {
            const QString destino = QDir(carpeta.path()).filePath(archivo.fileName());
            const QByteArray desde = QFile::encodeName(archivo.absoluteFilePath());
            const QByteArray hacia = QFile::encodeName(destino);
            const mode_t modo = archivo.isExecutable() ? 0755 : 0644;
            // A hard link when the file is open to everyone already and both are on one file
            // system (the build's own files keep their mode), else a copy made so.
            struct stat datos = {};
            const bool abierto = ::stat(desde.constData(), &datos) == 0 && (datos.st_mode & modo) == modo;
            if (abierto && ::link(desde.constData(), hacia.constData()) == 0)
                continue;
            if (!QFile::copy(archivo.absoluteFilePath(), destino) || ::chmod(hacia.constData(), modo) != 0)
                return QString();
        }
        return QDir(carpeta.path()).filePath(original.fileName());
    }();
    return programa;
}

// Starts the program unattended for `lista` on the database `baseDatos`, as the other user when
// `otroUsuario` (from a copy it can reach), with the data folder `datos`.
std::unique_ptr<QProcess> iniciarEn(const QString& baseDatos, const QString& datos, const QString& lista,
                                    bool otroUsuario)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        e.remove(QString::fromLatin1(variable));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("CORVINA_HOME"), datos);
    e.insert(QStringLiteral("HOME"), datos);
    e.insert(QStringLiteral("CORVINA_CLAVE_SISTEMA"), kClave);
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(e);
    p->setChildProcessModifier([otroUsuario] {
        ::close(STDIN_FILENO);
        if (!otroUsuario)
            return;
        const gid_t grupos[] = {kOtroGrupo};
        if (::setgroups(1, grupos) != 0 || ::setgid(kOtroGrupo) != 0 || ::setuid(kOtroUsuario) != 0)
            ::_exit(70);
    });
    const QString programa = otroUsuario ? programaDelOtroUsuario() : QStringLiteral(CORVINA_PROGRAMA);
    EXPECT_FALSE(programa.isEmpty()) << "no copy of the program for the other user";
    p->start(programa, {QStringLiteral("@Server=sqlite:") + baseDatos +
                        QStringLiteral("; @DbName=empresa; @Usuario=SUPERVISOR; @ParametroAdicional=") +
                        lista + QLatin1Char(';')});
    return p;
}

// The shared locks that open files hold on the file (/proc/locks: "1: OFDLCK ADVISORY READ -1
// 08:01:<inode> 0 0"), each a program waiting for the database's write lock.
int esperasEnTurnos(const QString& ruta)
{
    struct stat archivo = {};
    if (::stat(QFile::encodeName(ruta).constData(), &archivo) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray& linea : locks.readAll().split('\n')) {
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.size() >= 6 && campos.at(1) == "OFDLCK" && campos.at(3) == "READ" &&
            campos.at(5).split(':').value(2).toULongLong() == archivo.st_ino)
            ++n;
    }
    return n;
}

// A database shared by two OS users in a folder of their group, as an installation has it: the
// demo database copied there (owner root, group nogroup, 0660) with two lists whose sources are
// there too; the other user's data folder of its own.
class BaseCompartidaTest : public CorvinaDesatendidoTest {
protected:
    void SetUp() override
    {
        if (!puedeUsarOtroUsuario())
            GTEST_SKIP() << "starting a run as another OS user needs root (CI runs the tests as root)";
        CorvinaDesatendidoTest::SetUp();
        dejarPasarAlOtroUsuario();
        ASSERT_TRUE(compartida.isValid() && datosOtro.isValid());
        ASSERT_EQ(::chown(QFile::encodeName(compartida.path()).constData(), 0, kOtroGrupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(compartida.path()).constData(), 0770), 0);
        ASSERT_EQ(::chown(QFile::encodeName(datosOtro.path()).constData(), kOtroUsuario, kOtroGrupo), 0);
        empresa = QDir(compartida.path()).filePath(QStringLiteral("empresa.db"));
        {
            ado::Connection cn;
            ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
            ASSERT_EQ(cn.executeNative(QStringLiteral("VACUUM INTO '%1'").arg(empresa)).failedStatements, 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(empresa).constData(), 0, kOtroGrupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(empresa).constData(), 0660), 0);
        ado::Connection cn;
        ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + empresa));
        const QString demo = QFileInfo(origen).absolutePath();
        for (const char* nombre : {"A", "B"}) {
            const QString archivo = QStringLiteral("%1.csv").arg(QLatin1String(nombre).toString().toLower());
            escribirLista(QDir(compartida.path()).filePath(archivo), QString::fromLatin1(nombre), 200);
            cn.executeNative(QStringLiteral("DROP TABLE IF EXISTS temp.t"));
            cn.executeNative(
                QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM V_TA_TREVALO WHERE Proveedor = "
                               "'Proveedor Demo'"));
            cn.executeNative(QStringLiteral("UPDATE t SET Proveedor = 'Lista %1', Lista = '  1%2', odbc = "
                                            "replace(odbc, '%3', '%4'), Tabla = '%4/%5', Sentencia = "
                                            "replace(Sentencia, 'lista_demo.csv', '%5'), Hoja = '%5'")
                                 .arg(QLatin1String(nombre))
                                 .arg(*nombre == 'A' ? 1 : 2)
                                 .arg(demo, compartida.path(), archivo));
            cn.executeNative(QStringLiteral("INSERT INTO V_TA_TREVALO SELECT * FROM t"));
        }
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
    }
    int articulos(const QString& prefijo) const
    {
        ado::Connection cn;
        EXPECT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + empresa));
        ado::Recordset rs;
        EXPECT_TRUE(
            rs.open(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE "
                                   "'%1-%'")
                        .arg(prefijo),
                    cn));
        return rs.isOpen() && !rs.eof() ? static_cast<int>(rs.value(0).toInt64()) : -1;
    }
    QStringList avisosDeTurnos() const
    {
        return logDe(datosOtro.path()).filter(QStringLiteral("No se pueden tomar turnos"));
    }

    QTemporaryDir compartida;
    QTemporaryDir datosOtro;
    QString empresa;
};

// The first run to wait makes "<database>-waiting" with the database's mode and group, whatever
// its own umask, so that the other user's run opens it and both take turns. A file that the other
// user cannot open (one made by a third user's umask) leaves that run waiting as SQLite makes it
// wait: it says so once in its day's log, and it still synchronizes its list once the lock goes.
TEST_F(BaseCompartidaTest, AnotherUsersRunTakesItsTurnsAndOneThatCannotSaysSoOnceAndGoesOn)
{
    const QString turnos = empresa + QStringLiteral("-waiting");
    ado::Connection otro;
    ASSERT_TRUE(otro.open(QStringLiteral("Provider=SQLite;Data Source=") + empresa));
    ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    const mode_t mascara = ::umask(077); // the root run's children inherit it
    auto nuestra = iniciarEn(empresa, home.path(), QStringLiteral("Lista A"), false);
    ::umask(mascara);
    ASSERT_TRUE(waitUntil([&] { return esperasEnTurnos(turnos) >= 1; })) << "the first run never waited";
    struct stat archivo = {};
    ASSERT_EQ(::stat(QFile::encodeName(turnos).constData(), &archivo), 0);
    EXPECT_EQ(archivo.st_mode & 0777, 0660u);
    EXPECT_EQ(archivo.st_gid, kOtroGrupo);
    EXPECT_EQ(archivo.st_uid, 0u);
    auto ajena = iniciarEn(empresa, datosOtro.path(), QStringLiteral("Lista B"), true);
    ASSERT_TRUE(ajena->waitForStarted(kGenerousWaitMs)) << ajena->errorString().toStdString();
    // A run that could not start or ended at once is said at once, not after the whole bound. (The
    // waits come and go as the runs take their turns: the count seen is kept.)
    bool ambas = false;
    EXPECT_TRUE(waitUntil([&] {
        ambas = esperasEnTurnos(turnos) >= 2;
        return ambas || processGone(ajena->processId());
    }));
    ASSERT_TRUE(ambas) << "the other user's run never took part in the turns: "
                       << ajena->readAllStandardError().constData();
    otro.executeNative(QStringLiteral("ROLLBACK"));
    for (auto* p : {nuestra.get(), ajena.get()}) {
        ASSERT_TRUE(p->waitForFinished(kGenerousWaitMs));
        EXPECT_EQ(p->exitCode(), SalidaDesatendida::Correcta) << p->readAllStandardError().constData();
    }
    EXPECT_EQ(articulos(QStringLiteral("A")), 200);
    EXPECT_EQ(articulos(QStringLiteral("B")), 200);
    EXPECT_TRUE(avisosDeTurnos().isEmpty()) << avisosDeTurnos().join(u'\n').toStdString();

    // A file only its maker may open.
    ASSERT_TRUE(QFile::remove(turnos));
    {
        QFile plantado(turnos);
        ASSERT_TRUE(plantado.open(QIODevice::WriteOnly));
        ASSERT_TRUE(plantado.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    escribirLista(QDir(compartida.path()).filePath(QStringLiteral("b.csv")), QStringLiteral("B2"), 200);
    ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    ajena = iniciarEn(empresa, datosOtro.path(), QStringLiteral("Lista B"), true);
    ASSERT_TRUE(ajena->waitForStarted(kGenerousWaitMs)) << ajena->errorString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !avisosDeTurnos().isEmpty() || processGone(ajena->processId()); }));
    otro.executeNative(QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(ajena->waitForFinished(kGenerousWaitMs));
    EXPECT_EQ(ajena->exitCode(), SalidaDesatendida::Correcta) << ajena->readAllStandardError().constData();
    EXPECT_EQ(articulos(QStringLiteral("B2")), 200);
    ASSERT_EQ(avisosDeTurnos().size(), 1) << logDe(datosOtro.path()).join(u'\n').toStdString();
    EXPECT_TRUE(
        avisosDeTurnos().front().contains(turnos + QStringLiteral(" no se puede usar: este usuario no tiene "
                                                                  "permiso para abrirlo o crearlo.")))
        << avisosDeTurnos().front().toStdString();
}

// A database in a folder its user cannot write: SQLite cannot make the files it keeps beside the
// database, and the start says so in Spanish, naming the folder, instead of "attempt to write a
// readonly database". (Run as the other user under root, for whom no folder is read-only.)
TEST_F(CorvinaDesatendidoTest, ADatabaseInAReadOnlyFolderIsSaidNamingTheFolder)
{
    const bool otroUsuario = puedeUsarOtroUsuario();
    if (otroUsuario)
        dejarPasarAlOtroUsuario();
    // As the program leaves its databases (a write-ahead log, its files gone with the last
    // connection), and as another program may have left one (a rollback journal).
    for (const bool conRegistro : {true, false}) {
        SCOPED_TRACE(conRegistro ? "write-ahead log" : "rollback journal");
        QTemporaryDir soloLectura;
        QTemporaryDir datos;
        ASSERT_TRUE(soloLectura.isValid() && datos.isValid());
        const QString copia = QDir(soloLectura.path()).filePath(QStringLiteral("empresa.db"));
        {
            ado::Connection cn;
            ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + base));
            ASSERT_EQ(cn.executeNative(QStringLiteral("VACUUM INTO '%1'").arg(copia)).failedStatements, 0);
        }
        if (conRegistro) {
            ado::Connection cn;
            ASSERT_TRUE(cn.open(QStringLiteral("Provider=SQLite;Data Source=") + copia));
        }
        ASSERT_FALSE(QFile::exists(copia + QStringLiteral("-wal")));
        const QByteArray carpeta = QFile::encodeName(soloLectura.path());
        if (otroUsuario) {
            for (const QString& ruta : {soloLectura.path(), copia, datos.path()})
                ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), kOtroUsuario, kOtroGrupo), 0);
        }
        ASSERT_EQ(::chmod(carpeta.constData(), 0555), 0);
        auto p = iniciarEn(copia, datos.path(), kLista, otroUsuario);
        ASSERT_TRUE(p->waitForFinished(kGenerousWaitMs));
        ::chmod(carpeta.constData(), 0755);
        EXPECT_EQ(p->exitCode(), 2) << p->readAllStandardError().constData(); // no connection
        const QString todo = logDe(datos.path()).join(u'\n');
        EXPECT_TRUE(
            todo.contains(QStringLiteral("la carpeta ") + soloLectura.path() +
                          QStringLiteral(" es de solo lectura para este usuario, y la base necesita crear en "
                                         "ella sus archivos empresa.db-wal y empresa.db-shm")))
            << todo.toStdString();
        EXPECT_FALSE(todo.contains(QStringLiteral("readonly"))) << todo.toStdString();
    }
}

} // namespace
} // namespace corvina::test
