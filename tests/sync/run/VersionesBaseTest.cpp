// What the database records about who may write its receptions and how far its versions can be
// trusted, through real runs and undos: the lowest program version that may run lists and undo
// (an older program refuses both and still reads), the counter of the versions made again after it
// was lost, and the gap a remade set of version triggers leaves, which the undo of an earlier
// reception does not vouch across.

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/RecepcionesPrecios.h"
#include "support/Waiting.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QProcess>
#include <QTemporaryDir>

namespace corvina::test {
namespace {

QString codigo(const QString& c)
{
    return FmtCodigo(c, 25);
}

class VersionesBaseTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        ASSERT_TRUE(carpeta.isValid());
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        for (int i = 1; i <= 3; ++i) {
            const QString id = texto(codigo(QString::number(i)));
            base.exec(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                               "COSTO, PRECIO1, IDUNIDAD) VALUES (%1, 'Articulo %2', %3, 100, 130, '   1')")
                    .arg(id)
                    .arg(i)
                    .arg(texto(codigo(QStringLiteral("K-%1").arg(i)))));
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES "
                               "(%1, '  10', 'C', 100)")
                    .arg(id));
        }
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
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    // The list's rows K-1..K-3 at `precio`.
    void lista(const QString& precio)
    {
        std::vector<QStringList> lineas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (int i = 1; i <= 3; ++i)
            lineas.push_back({QStringLiteral("K-%1").arg(i), QStringLiteral("Articulo %1").arg(i), precio});
        escribirCsv(carpeta.filePath(QStringLiteral("lista.csv")), lineas);
    }
    sync::ResultadoSincronizacion correr(const QString& precio, bool silencioso = true)
    {
        lista(precio);
        return correrLista(QStringLiteral("Proveedor"), carpeta.filePath(QStringLiteral("reportes")),
                           silencioso);
    }
    // Another program: the sqlite3 shell with the extension, on the database file. Its exit code and
    // what it said.
    std::pair<int, QString> otroPrograma(const QString& sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-batch"), QStringLiteral("-bail"), base.path(),
                 QStringLiteral(".load ") + QStringLiteral(CORVINA_SQLITE_EXT), sql});
        EXPECT_TRUE(p.waitForFinished(kGenerousWaitMs));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }
    // The version triggers lost (a repair, a partial restore), and another program's price of
    // article 2 (150, article and price-list row) written meanwhile without a version.
    void precioEnUnHueco()
    {
        for (const char* tabla : {"ARTICULO", "PRECIO", "BORRADOR"})
            for (const char* cambio : {"ALTA", "CAMBIO"})
                base.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_%1_%2").arg(tabla, cambio));
        const auto [salida, error] = otroPrograma(
            QStringLiteral(
                "UPDATE V_MA_ARTICULOS SET COSTO = 150 WHERE IDARTICULO = '%1'; UPDATE V_MA_PRECIOS SET "
                "COSTO = 150 WHERE IDARTICULO = '%1'")
                .arg(codigo("2")));
        ASSERT_EQ(salida, 0) << error.toStdString();
    }
    QString costo(int articulo)
    {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = %1")
                        .arg(texto(codigo(QString::number(articulo)))));
    }
    QString costos() { return QStringList{costo(1), costo(2), costo(3)}.join(QLatin1Char(' ')); }
    long long valor(const QString& sqliteText)
    {
        const ado::BatchResult r = base.connection().executeNative(sqliteText);
        EXPECT_EQ(r.failedStatements, 0) << sqliteText.toStdString();
        return r.rows && !r.rows->rows.empty() ? r.rows->rows.front().front().toInt64() : -1;
    }

    QString usuarioAnterior;
    QTemporaryDir carpeta;
};

// The database asks for a later program (0.10.0, which a comparison of texts would put below 0.2.0):
// the window's run says so in a box naming both versions and numbers no reception, the undo changes
// nothing and says the same, and the list of receptions still reads. Once the database asks for
// this version again, the run works, and it leaves what the database asked for where it was.
TEST_F(VersionesBaseTest, ADatabaseStampedForALaterVersionRefusesRunsAndUndosAndStillReads)
{
    const sync::ResultadoSincronizacion primera = correr(QStringLiteral("110"));
    ASSERT_TRUE(primera.completa);
    EXPECT_EQ(leer(QStringLiteral("SELECT VersionMinima FROM CORVINA_PROGRAMA")), builtProgramVersion());
    base.exec(QStringLiteral("UPDATE CORVINA_PROGRAMA SET VersionMinima = '0.10.0'"));

    dialogos->expectMessage(AnswerOK, QStringLiteral("pide la version 0.10.0 de Corvina o una posterior para "
                                                     "sincronizar listas y anular recepciones, y este "
                                                     "programa es la version 0.2.0"));
    const sync::ResultadoSincronizacion rechazada = correr(QStringLiteral("150"), false);
    EXPECT_FALSE(rechazada.iniciada);
    EXPECT_EQ(rechazada.NroTransmision, 0);
    EXPECT_EQ(costos(), QStringLiteral("110 110 110"));
    EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), 1);

    const pricing::ResultadoAnulacion r =
        pricing::AnularRecepcion(primera.NroTransmision, QStringLiteral("COSTO"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.rechazada);
    EXPECT_TRUE(r.error.contains(QStringLiteral("0.10.0"))) << r.error.toStdString();
    EXPECT_EQ(costos(), QStringLiteral("110 110 110"));
    EXPECT_FALSE(pricing::RecepcionAnulada(primera.NroTransmision));

    const QStringList recepciones = pricing::CargarControl();
    ASSERT_EQ(recepciones.size(), 1);
    EXPECT_EQ(pricing::NumeroDeLinea(recepciones.front()), primera.NroTransmision);
    EXPECT_EQ(leer(QStringLiteral("SELECT VersionMinima FROM CORVINA_PROGRAMA")), QStringLiteral("0.10.0"));

    base.exec(QStringLiteral("UPDATE CORVINA_PROGRAMA SET VersionMinima = '0.2.0'"));
    EXPECT_TRUE(correr(QStringLiteral("120")).completa);
    EXPECT_EQ(costos(), QStringLiteral("120 120 120"));
}

// The counter of the versions is lost (a repair, a partial restore): meanwhile another program's
// write fails, as its triggers need it. The next run makes it again above every version in use, so
// its stretches take numbers nobody holds and it works; another program's write then works and
// gets a number above the run's, which the run's undo leaves to it.
TEST_F(VersionesBaseTest, ACounterMadeAgainStartsAboveEveryVersionInUse)
{
    ASSERT_TRUE(correr(QStringLiteral("110")).completa);
    ASSERT_TRUE(correr(QStringLiteral("115")).completa);
    const long long usada = valor(QStringLiteral("SELECT MAX(Version) FROM V_AV_AzeciosTramos"));
    ASSERT_GT(usada, 1);
    base.execNative(QStringLiteral("DROP TABLE CORVINA_VERSION"));
    const auto [fallo, dijo] = otroPrograma(QStringLiteral("UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'X'"));
    EXPECT_NE(fallo, 0);
    EXPECT_TRUE(dijo.contains(QStringLiteral("CORVINA_VERSION"))) << dijo.toStdString();

    const sync::ResultadoSincronizacion tercera = correr(QStringLiteral("120"));
    ASSERT_TRUE(tercera.completa);
    EXPECT_EQ(costos(), QStringLiteral("120 120 120"));
    EXPECT_GT(valor(QStringLiteral("SELECT MIN(Version) FROM V_AV_AzeciosTramos WHERE Transmision = %1")
                        .arg(tercera.NroTransmision)),
              usada);

    const auto [codigoSalida, error] = otroPrograma(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 130 WHERE IDARTICULO = '%1'").arg(codigo("2")));
    ASSERT_EQ(codigoSalida, 0) << error.toStdString();
    EXPECT_GT(
        valor(QStringLiteral("SELECT V.Version FROM V_MA_ARTICULOS A JOIN CORVINA_VERSIONES V ON V.Fila "
                             "= A.ID * 4 + 1 WHERE A.IDARTICULO = '%1'")
                  .arg(codigo("2"))),
        valor(QStringLiteral("SELECT MAX(Version) FROM V_AV_AzeciosTramos")));

    const pricing::ResultadoAnulacion r =
        pricing::AnularRecepcion(tercera.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-2 (articulo 2)")});
    EXPECT_EQ(costos(), QStringLiteral("115 130 115"));
}

// The version triggers are lost after a reception, another program writes a price meanwhile (no
// version tells it), and they are made again when the program next opens the database (here the
// undo itself): the gap is noted on the tables whose triggers lapsed. The reception's rows there
// still hold its versions, which is all that can be told: they go back, the price written in the gap
// with them, and the message names them as not checked, and does not say it went back exactly. The
// versions of a reception after the gap vouch for its rows.
TEST_F(VersionesBaseTest, AReceptionBeforeAGapOfTheVersionsGivesBackWhatItsVersionsTellNamedAsNotChecked)
{
    const sync::ResultadoSincronizacion primera = correr(QStringLiteral("110"));
    ASSERT_TRUE(primera.completa);
    ASSERT_NO_FATAL_FAILURE(precioEnUnHueco());

    pricing::ResultadoAnulacion r = pricing::AnularRecepcion(primera.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = pricing::MensajeAnulacion(primera.NroTransmision, r);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CORVINA_VERSIONES_HUECOS")), 1);
    EXPECT_EQ(valor(QStringLiteral(
                  "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'TR\\_CAMBIOS\\_VERSION\\_%' "
                  "ESCAPE '\\'")),
              6);
    bool interrumpidas = false;
    QString motivo;
    ASSERT_TRUE(pricing::VersionesInterrumpidasDespues(primera.NroTransmision, interrumpidas, motivo));
    EXPECT_TRUE(interrumpidas);
    EXPECT_EQ(costos(), QStringLiteral("100 100 100")) << mensaje.toStdString();
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(codigo("2"))),
              QStringLiteral("100"));
    EXPECT_TRUE(r.devueltosSinComprobar.codigos.contains(QStringLiteral("K-2 (articulo 2)")))
        << mensaje.toStdString();
    EXPECT_EQ(r.articulosCambiados.cuenta, 0) << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();

    const sync::ResultadoSincronizacion tercera = correr(QStringLiteral("112"));
    ASSERT_TRUE(tercera.completa);
    ASSERT_TRUE(pricing::VersionesInterrumpidasDespues(tercera.NroTransmision, interrumpidas, motivo));
    EXPECT_FALSE(interrumpidas);
}

// The triggers lost after a reception, another program's price written in the gap, and a second
// reception after it: undoing the first and then the second never follows the second's copies down
// to the first's across the gap, so the price written in the gap stays.
TEST_F(VersionesBaseTest, AnUndoNeverFollowsCopiesDownAcrossAGapOfTheVersions)
{
    const sync::ResultadoSincronizacion primera = correr(QStringLiteral("110"));
    ASSERT_TRUE(primera.completa);
    ASSERT_NO_FATAL_FAILURE(precioEnUnHueco());
    const sync::ResultadoSincronizacion segunda = correr(QStringLiteral("120"));
    ASSERT_TRUE(segunda.completa);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CORVINA_VERSIONES_HUECOS")), 1);
    ASSERT_EQ(costos(), QStringLiteral("120 120 120"));

    pricing::ResultadoAnulacion r = pricing::AnularRecepcion(primera.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    r = pricing::AnularRecepcion(segunda.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = pricing::MensajeAnulacion(segunda.NroTransmision, r);
    EXPECT_EQ(costo(2), QStringLiteral("150")) << mensaje.toStdString();
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(codigo("2"))),
              QStringLiteral("150"));
    // What the first reception wrote before the gap cannot be told from what others wrote in it.
    EXPECT_EQ(costo(1), QStringLiteral("110")) << mensaje.toStdString();
}

// A reception keeps its source's whole path, however long; the family's column keeps its first
// 100 characters as the other programs read it.
TEST_F(VersionesBaseTest, AReceptionKeepsItsSourcesWholePath)
{
    QString sub = carpeta.path();
    while (sub.size() < 150)
        sub += QStringLiteral("/una carpeta de nombre largo");
    QDir().mkpath(sub);
    const QString archivo = sub + QStringLiteral("/lista.csv");
    ASSERT_GT(archivo.size(), 160);
    base.exec(QStringLiteral("UPDATE V_TA_TREVALO SET odbc = %1, Tabla = %2")
                  .arg(texto(conexionCsv(sub)), texto(archivo)));
    std::vector<QStringList> lineas{
        {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
        {QStringLiteral("K-1"), QStringLiteral("Articulo 1"), QStringLiteral("140")}};
    escribirCsv(archivo, lineas);
    const sync::ResultadoSincronizacion r =
        correrLista(QStringLiteral("Proveedor"), carpeta.filePath(QStringLiteral("reportes")));
    ASSERT_TRUE(r.completa);
    EXPECT_EQ(pricing::RutaRecepcion(r.NroTransmision), archivo);
    // The window's list of receptions shows it whole.
    const QStringList recepciones = pricing::CargarControl();
    ASSERT_FALSE(recepciones.isEmpty());
    EXPECT_TRUE(recepciones.front().contains(QStringLiteral(" / ") + archivo + QStringLiteral(" / ")))
        << recepciones.front().toStdString();
    EXPECT_EQ(leer(QStringLiteral("SELECT Ubicacion_Archivo FROM MV_TRANSMISIONES WHERE Transmision = %1")
                       .arg(r.NroTransmision)),
              archivo.left(100));

    // A database made before the column gets it with its first reception.
    base.execNative(QStringLiteral("ALTER TABLE MV_TRANSMISIONES DROP COLUMN Ubicacion_Completa"));
    gDB().gCnn.close();
    openAsProgram(gDB(), base);
    escribirCsv(archivo, {lineas.front(),
                          {QStringLiteral("K-1"), QStringLiteral("Articulo 1"), QStringLiteral("141")}});
    const sync::ResultadoSincronizacion otra =
        correrLista(QStringLiteral("Proveedor"), carpeta.filePath(QStringLiteral("reportes")));
    ASSERT_TRUE(otra.completa);
    EXPECT_EQ(pricing::RutaRecepcion(otra.NroTransmision), archivo);
    EXPECT_EQ(pricing::RutaRecepcion(r.NroTransmision), archivo.left(100).trimmed());
    const QStringList despues = pricing::CargarControl();
    ASSERT_GE(despues.size(), 2);
    EXPECT_TRUE(despues.at(0).contains(QStringLiteral(" / ") + archivo + QStringLiteral(" / ")));
    EXPECT_TRUE(despues.at(1).contains(QStringLiteral(" / ") + archivo.left(100) + QStringLiteral(" / ")))
        << despues.at(1).toStdString();
}

} // namespace
} // namespace corvina::test
