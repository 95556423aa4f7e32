/*
 * Checks how a changed row of the main database is carried to the points of sale listed in
 * V_TA_TPV and to the company group's database. The first tests take the parts alone: the key
 * columns of a table, the group's table filter and the column lists read from a schema. The later
 * ones run ActualizaGEmpresas and ConectarServidorRemoto against SQLite files that stand for the
 * remote servers. Expected dialogs are queued before each call in the order of CODIGO, the order
 * in which the points of sale are served. The remote links and some settings are shared by the
 * whole process, so they are put back after use.
 */
#include "pricing/Replicacion.h"

#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "pricing/PreciosFixture.h"
#include "support/OdbcDrivers.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class ReplicacionTest : public PreciosFixture {
protected:
    void TearDown() override
    {
        // Both links are shared by the whole process and would otherwise still hold a test
        // database that is gone. gOpenFlag is kept apart from the connection, so it is reset as
        // well.
        for (DB_Dll* enlace : {&enlaceReplicacion(), &gDBRemoto()}) {
            enlace->gCnn.close();
            enlace->gOpenFlag = false;
        }
        // Also shared: a value left here would change what GRP_CHECKS allows in the next test.
        gParametroAdicional.clear();
        PreciosFixture::TearDown();
    }
    // Adds a point of sale named after its code, so "   3" becomes "Local    3", the text the
    // dialogs are matched against. The code must come in its stored form of four characters.
    // `cambio` is an SQL assignment such as BAJA=1, applied to the new row.
    void puntoDeVenta(const char* codigo, const QString& servidor, const QString& cambio = QString())
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, INTERNET, BAJA) VALUES "
                      "('%1', 'Local %1', %2, 'pdv', 0, 0)")
                      .arg(QString::fromLatin1(codigo), texto(servidor)));
        if (!cambio.isEmpty())
            base.exec(QStringLiteral("UPDATE V_TA_TPV SET %1 WHERE CODIGO = '%2'")
                          .arg(cambio, QString::fromLatin1(codigo)));
    }
    // sqlite(db) gives the server name under which the code under test opens that test database.
    // The same database gives the same name again, so it can also be compared with gServidor.
    ShortServerNames sqlite;
    static QString leerEn(TestDatabase& t, const QString& sql)
    {
        // Reads straight from the given database and not through the links under test. A failed
        // query gives "<error>", so it cannot pass for the empty text of a query without rows.
        ado::Recordset rs;
        if (!rs.open(sql, t.connection()))
            return QStringLiteral("<error>");
        return rs.eof() ? QString() : TextoCampo(rs.value(0));
    }
};

TEST_F(ReplicacionTest, KeyCatalogueByExactNamePrefixAndDerivedName)
{
    // Names match whatever their letter case, and a prefix such as @admin_ or brackets do not
    // count. V_MA_PRECIOS needs the exact name, so V_MA_PRECIOS_BORRADOR has no keys, while
    // MA_CLIENTES_X is still taken as a client table. V_TA_Cajas has its key built from the name,
    // IDCajas, and Rubros and rubros show that the key keeps the table's letter case.
    const struct {
        const char* tabla;
        QStringList claves;
    } casos[] = {
        {"v_ma_precios", {"IDLISTA", "TipoLista", "IDARTICULO"}},
        {"V_MA_PRECIOS_BORRADOR", {}},
        {"@admin_V_TA_Rubros", {"IDRubro"}},
        {"v_ta_rubros", {"IDrubro"}},
        {"V_TA_CPRA_VTA", {"IDCOND_CPRA_VTA"}},
        {"V_TA_Cajas", {"IDCajas"}},
        {"P_TA_Areas", {"IDAreas"}},
        {"P_TA_IDIOMAS", {"IDIDIOMA"}},
        {"P_TA_Funciones", {"IDFunciones"}},
        {"TA_TipoArticulo", {"IDTIPO"}},
        {"V_MA_ARTICULOS", {"IDARTICULO"}},
        {"MA_ARTICULOS", {"IDARTICULO", "DESCRIPCION"}},
        {"MA_CUENTASADIC", {"CODIGO"}},
        {"MA_CUENTAS", {"codigo"}},
        {"MA_CLIENTES_X", {"Codigo", "Codigo_sucursal"}},
        {"ma_proveedores", {"Codigo", "Razon_Social"}},
        {"TA_PAISES", {"CODIGO"}},
        {"ta_configuracion", {"Clave"}},
        {"TA_CONFIG_IMP_CPTE", {"tc", "usuario"}},
        {"MA_CASH-GRUPO", {"CODIGO_CASH"}},
        {"MA_OTRA", {"Codigo"}},
        {"[MA_CAJA]", {"Codigo", "nombre"}},
        {"MV_TRANSMISIONES", {}},
        {"MV_PROYECTOS", {"ID", "ASUNTO"}},
        {"MV_ASIENTOS",
         {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]", "MES_OPERATIVO"}},
    };
    for (const auto& c : casos) {
        const std::array<QString, 8> claves = CamposClaveTabla(QString::fromLatin1(c.tabla));
        // All eight places are compared, so a key too many fails like a missing one. Places
        // without a key hold an empty string, and MV_ASIENTOS uses all eight.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(claves[static_cast<std::size_t>(i)], i < c.claves.size() ? c.claves.at(i) : QString())
                << c.tabla << " key " << i + 1;
    }
}

TEST_F(ReplicacionTest, CompanyGroupTakesTheListedTablesAndTheAccountChecks)
{
    EXPECT_FALSE(GrupoHabilitadoParaTabla(QStringLiteral("ma_contactos_cuentas"))) << "disabled when missing";
    fila(QStringLiteral("GRP_Deshabilitado"), QStringLiteral("0"));
    // The list of tables is in VALORAUX, not in VALOR. With an empty list MA_CONTACTOS_CUENTAS is
    // still accepted and V_MV_CPTE is not.
    fila(QStringLiteral("GRP_Tablas"), QStringLiteral("x"), QStringLiteral("DATOS"), QString());
    EXPECT_TRUE(GrupoHabilitadoParaTabla(QStringLiteral("MA_CONTACTOS_CUENTAS")));
    EXPECT_FALSE(GrupoHabilitadoParaTabla(QStringLiteral("V_MV_CPTE")));
    // The list has no bar at either end. The first name is found all the same, but the last one is
    // not, since a name counts only with the bar that closes it.
    base.exec(QStringLiteral(
        "UPDATE TA_CONFIGURACION SET VALORAUX = 'V_MA_ARTICULOS|MA_CUENTAS|V_MA_PRECIOS' WHERE "
        "CLAVE = 'GRP_Tablas'"));
    EXPECT_TRUE(GrupoHabilitadoParaTabla(QStringLiteral("v_ma_articulos")));
    EXPECT_FALSE(GrupoHabilitadoParaTabla(QStringLiteral("V_MA_PRECIOS"))) << "no closing bar";
    // Accepted although the list does not name it.
    EXPECT_TRUE(GrupoHabilitadoParaTabla(QStringLiteral("V_MV_CPTEACCIONES")));
    EXPECT_TRUE(GrupoHabilitadoParaTabla(QStringLiteral("MA_CUENTAS")));
    // Without GRP_CHECKS the listed MA_CUENTAS was accepted. With "1 0" it also needs
    // gParametroAdicional: empty refuses it and "1" lets it through, while "0 1" refuses it for
    // the same "1".
    fila(QStringLiteral("GRP_CHECKS"), QStringLiteral("1 0"));
    EXPECT_FALSE(GrupoHabilitadoParaTabla(QStringLiteral("MA_CUENTAS")));
    gParametroAdicional = QStringLiteral("1");
    EXPECT_TRUE(GrupoHabilitadoParaTabla(QStringLiteral("MA_CUENTAS")));
    base.exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '0 1' WHERE CLAVE = 'GRP_CHECKS'"));
    EXPECT_FALSE(GrupoHabilitadoParaTabla(QStringLiteral("MA_CUENTAS")));
    // Now the name has its closing bar, so the table refused before is accepted, also with the
    // @ADMIN_ prefix.
    base.exec(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALORAUX = 'V_MA_PRECIOS|' WHERE CLAVE = 'GRP_Tablas'"));
    EXPECT_TRUE(GrupoHabilitadoParaTabla(QStringLiteral("@ADMIN_V_MA_PRECIOS")));
}

TEST_F(ReplicacionTest, ColumnListsComeFromTheTargetSchemaOnBothBackends)
{
    TestDatabase destino(TestDatabase::OwnTables{QStringLiteral(
        "CREATE TABLE T (ID INTEGER, CODIGO TEXT, IMAGEN BLOB, Descripcion TEXT, Observaciones TEXT)")});
    // One set of checks for both backends, so that the lists cannot differ between SQLite's own
    // schema and the one an ODBC driver reports.
    const auto comprobar = [](DB_Dll& enlace, const char* backend) {
        // The excluded names are matched without regard to case, as OBSERVACIONES leaves out
        // Observaciones, and names the table lacks do no harm. What remains keeps the order and
        // spelling of the schema.
        const QStringList excluidas{QStringLiteral("ID"), QStringLiteral("IMAGEN"),
                                    QStringLiteral("TRANSMISION"), QStringLiteral("RECEPCION"),
                                    QStringLiteral("OBSERVACIONES")};
        QString tipos;
        EXPECT_EQ(VerificaCampos(QStringLiteral("T"), enlace, excluidas, false, &tipos),
                  QStringLiteral("CODIGO,Descripcion"))
            << backend;
        // The types run parallel to the columns, one for each of the two that are left.
        EXPECT_EQ(tipos.split(QLatin1Char(',')).size(), 2) << backend;
        EXPECT_EQ(VerificaCampos(QStringLiteral("T"), enlace, excluidas, true),
                  QStringLiteral("[CODIGO],[Descripcion]"))
            << backend;
        // `tipos` still holds the types of the first call, so this also shows that an unknown
        // table empties it instead of leaving old values.
        EXPECT_EQ(VerificaCampos(QStringLiteral("NO_EXISTE"), enlace, excluidas, false, &tipos), QString())
            << backend;
        EXPECT_EQ(tipos, QString()) << backend;
    };
    DB_Dll& enlace = enlaceReplicacion();
    enlace.SinMensajes = true;
    enlace.gServidor = sqlite(destino);
    enlace.OpenServerADODB(false, 3, QString(), false, false);
    ASSERT_TRUE(enlace.gOpenFlag);
    comprobar(enlace, "sqlite");
    // The same link is used again for ODBC, so the SQLite connection is closed first.
    enlace.gCnn.close();
    enlace.gOpenFlag = false;

    const QString driver = sqliteOdbcDriver();
    // The SQLite half has already been checked at this point; only the ODBC half depends on an
    // installed driver.
    if (driver.isEmpty())
        GTEST_SKIP() << "the SQLite ODBC driver (Debian package libsqliteodbc) is not installed";
    enlace.gServidor.clear();
    enlace.OpenServerADODB(false, 3, QStringLiteral("DRIVER={%1};Database=%2").arg(driver, destino.path()),
                           false, false);
    ASSERT_TRUE(enlace.gOpenFlag);
    comprobar(enlace, "odbc");
}

TEST_F(ReplicacionTest, RowReachesEachPointOfSaleAndTheGroupAsTheirSettingsAllow)
{
    // Local 1 is served, Local 2 is closed to articles, Local 3 cannot be reached, Local 4 has a
    // blank server, Local 5 has no login and Local 6 is marked BAJA. Locals 2 and 6 share pdv2, so
    // an empty article table there proves that neither was served.
    TestDatabase pdv1, pdv2, grupo;
    puntoDeVenta("   1", sqlite(pdv1));
    puntoDeVenta("   2", sqlite(pdv2), QStringLiteral("OL_ExceptoArticulos=1"));
    puntoDeVenta("   3", QStringLiteral("sqlite:/no/existe/pdv.db"));
    puntoDeVenta("   4", QStringLiteral("   "));
    puntoDeVenta("   5", QStringLiteral("10.0.0.9"));
    puntoDeVenta("   6", sqlite(pdv2), QStringLiteral("BAJA=1"));
    fila(QStringLiteral("GRP_Deshabilitado"), QStringLiteral("0"));
    fila(QStringLiteral("GRP_Tablas"), QStringLiteral("x"), QStringLiteral("DATOS"),
         QStringLiteral("|V_MA_ARTICULOS|TA_CONFIGURACION|"));
    // These flags let updates through to the group but no inserts, so the row reaches it only
    // after the test has put one there.
    fila(QStringLiteral("GRP_Tipos"), QStringLiteral("010"));
    fila(QStringLiteral("GRP_Server"), sqlite(grupo));
    fila(QStringLiteral("GRP_Base"), QStringLiteral("grupo"));

    // The values are chosen to suffer if badly copied: a quote inside the text, four decimals, and
    // a date with a time.
    articulo(
        QStringLiteral("7"), QStringLiteral("12.3456"),
        {QStringLiteral("DESCRIPCION='O''Higgins'"), QStringLiteral("FHULTIMOCOSTO='2026-01-31 14:05:00'")});
    const CondicionFila articulo7{{QStringLiteral("IDARTICULO"), id(QStringLiteral("7"))}};
    // In CODIGO order: the point of sale that cannot be reached, the one without a server, the one
    // without a login; the others are served.
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo conectar al Punto de ventas Local    3"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Local    4 no tiene servidor"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No hay usuario configurado para la base \"pdv\""));
    // The prefix of the table name must be dropped, since the remote tables are called plain
    // V_MA_ARTICULOS.
    ActualizaGEmpresas(QStringLiteral("@admin_V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);

    EXPECT_EQ(leerEn(pdv1, QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS")),
              QStringLiteral("O'Higgins"));
    EXPECT_EQ(leerEn(pdv1, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("12.3456"));
    // Only the time is compared, as that is the part a careless copy of the date would lose.
    EXPECT_EQ(
        leerEn(pdv1, QStringLiteral("SELECT FHULTIMOCOSTO FROM V_MA_ARTICULOS")).section(QLatin1Char(' '), 1),
        QStringLiteral("14:05:00"));
    EXPECT_EQ(pdv2.count(QStringLiteral("V_MA_ARTICULOS")), 0) << "excluded from the articles class";
    EXPECT_EQ(grupo.count(QStringLiteral("V_MA_ARTICULOS")), 0) << "GRP_Tipos 010 sends no insert";
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TPV"), QStringLiteral("CODIGO = '   1' AND CONECTADO = 1")), 1);
    EXPECT_EQ(
        base.count(QStringLiteral("V_TA_TPV"),
                   QStringLiteral("CODIGO = '   3' AND CONECTADO = 0 AND ULTIMA_DETECCION IS NOT NULL")),
        1);
    // Just Local 3 gets a detection time. Locals 4 and 5 are given up before a connection is
    // tried, and a successful connection does not write one.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TPV"), QStringLiteral("ULTIMA_DETECCION IS NOT NULL")), 1);

    // The group has the row: only the differing column is sent; equal rows send nothing.
    grupo.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, usuario) VALUES (%1, "
                       "'o''higgins', 1, 'pos')")
            .arg(texto(id(QStringLiteral("7")))));
    // Locals 3, 4 and 5 complain again on each run, so three answers are queued each time.
    for (int i = 0; i < 3; ++i)
        dialogos->expectMessage(AnswerOK);
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);
    EXPECT_EQ(leerEn(grupo, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("12.3456"));
    EXPECT_EQ(leerEn(grupo, QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS")),
              QStringLiteral("o'higgins"))
        << "a change of letter case only is not sent";
    EXPECT_EQ(leerEn(grupo, QStringLiteral("SELECT usuario FROM V_MA_ARTICULOS")), QString())
        << "columns the main row has Null are sent too";
    // Equal now: no statement reaches the group (one would be refused and reported).
    grupo.execNative(QStringLiteral("CREATE TRIGGER sin_cambios BEFORE UPDATE ON V_MA_ARTICULOS BEGIN SELECT "
                                    "RAISE(ABORT, 'no debia llegar'); END"));
    for (int i = 0; i < 3; ++i)
        dialogos->expectMessage(AnswerOK);
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);

    // Settings reach every point of sale whatever its class flags; a rejected update is recorded.
    pdv2.execNative(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'X', 'viejo')"));
    pdv2.execNative(QStringLiteral("CREATE TRIGGER no_cambia BEFORE UPDATE ON TA_CONFIGURACION BEGIN SELECT "
                                   "RAISE(ABORT, 'rechazado por el punto de venta'); END"));
    fila(QStringLiteral("X"), QStringLiteral("nuevo"));
    // Queued first because Local 2 is served before Locals 3, 4 and 5.
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo actualizar la base de datos pdv"));
    for (int i = 0; i < 3; ++i)
        dialogos->expectMessage(AnswerOK);
    ActualizaGEmpresas(QStringLiteral("TA_CONFIGURACION"), OperacionReplicacion::Grabar,
                       {{QStringLiteral("CLAVE"), QStringLiteral("X")}});
    EXPECT_EQ(leerEn(pdv1, QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'X'")),
              QStringLiteral("nuevo"));
    // The rejected statement is recorded in the main database, with the server's message and the
    // SQL that failed.
    EXPECT_EQ(base.count(QStringLiteral("AUX_ERR"),
                         QStringLiteral("Descripcion LIKE '%rechazado%' AND sql LIKE 'UPDATE "
                                        "TA_CONFIGURACION%'")),
              1);

    // An empty condition would match all rows of the table, so the deletion is refused with a
    // message and the article at pdv1 stays.
    dialogos->expectMessage(AnswerOK, QStringLiteral("no indica qué fila"));
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Borrar, {});
    EXPECT_EQ(pdv1.count(QStringLiteral("V_MA_ARTICULOS")), 1);
}

TEST_F(ReplicacionTest, SchemaReadFailuresAndColumnsTheMainRowLacksGoToTheErrorDialog)
{
    // A link that is not connected cannot read the schema: the dialog, then the empty list.
    DB_Dll cerrado;
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("Ha ocurrido el Siguiente Error"));
    // Starts with a value so that the check below can see it was cleared and not merely left
    // untouched.
    QString tipos = QStringLiteral("viejo");
    EXPECT_EQ(VerificaCampos(QStringLiteral("V_MA_ARTICULOS"), cerrado, {}, false, &tipos), QString());
    // Stops the test here if no dialog was shown, because the next line reads the first one.
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_TRUE(dialogos->prompts()[0].title.contains(QStringLiteral("VerificaCampos")))
        << dialogos->prompts()[0].title.toStdString();
    EXPECT_EQ(tipos, QString());

    // Both points of sale have the row and a column the main database's table lacks.
    TestDatabase pdv1, pdv2;
    puntoDeVenta("   1", sqlite(pdv1));
    puntoDeVenta("   2", sqlite(pdv2));
    articulo(QStringLiteral("7"), QStringLiteral("5"));
    // The description already equals the main row's, so COSTO is the column whose arrival shows
    // that the rest of the row was sent.
    for (TestDatabase* pdv : {&pdv1, &pdv2}) {
        pdv->execNative(QStringLiteral("ALTER TABLE V_MA_ARTICULOS ADD COLUMN SOLO_LOCAL TEXT"));
        pdv->exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES (%1, "
                                 "'Articulo 7', 1)")
                      .arg(texto(id(QStringLiteral("7")))));
    }
    const CondicionFila articulo7{{QStringLiteral("IDARTICULO"), id(QStringLiteral("7"))}};
    // Ignore: the column is left out and the rest of the row is sent, to both.
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("SOLO_LOCAL"));
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("SOLO_LOCAL"));
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);
    EXPECT_EQ(leerEn(pdv1, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("5"));
    EXPECT_EQ(leerEn(pdv2, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("5"));
    EXPECT_TRUE(dialogos->prompts().back().title.contains(QStringLiteral("ActualizaGEmpresas")))
        << dialogos->prompts().back().title.toStdString();

    // Abort leaves the replication: the points of sale not yet served are not served.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 6"));
    // One answer is enough, since Abort at Local 1 ends the run. Local 2 keeps the 5 of the
    // earlier run instead of the new 6.
    dialogos->expectMessage(AnswerAbort, QStringLiteral("SOLO_LOCAL"));
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);
    EXPECT_EQ(leerEn(pdv2, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("5"));

    // Unattended nobody can choose: the error is logged, the column left out, and both are served.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 7"));
    QStringList registro;
    // setDialogs returns the dialogs that were in use. They are kept and put back right after the
    // call, because the unattended ones write to `registro`, a variable of this test.
    const auto interactivo =
        setDialogs(makeUnattendedDialogs([&registro](const QString& linea) { registro << linea; }));
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);
    setDialogs(interactivo);
    EXPECT_EQ(leerEn(pdv1, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("7"));
    EXPECT_EQ(leerEn(pdv2, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("7"));
    // One logged line for each point of sale. The count is asserted before the first line is read.
    ASSERT_EQ(registro.size(), 2) << registro.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(registro[0].contains(QStringLiteral("SOLO_LOCAL"))) << registro[0].toStdString();
}

TEST_F(ReplicacionTest, ConfiguredLoginIsTriedAndAnUnreachableServerIsRecorded)
{
    QTemporaryDir datos;
    ASSERT_TRUE(datos.isValid());
    // Read before it is changed, so that it can be restored at the end.
    const QByteArray anterior = qgetenv("CORVINA_HOME");
    qputenv("CORVINA_HOME", datos.path().toUtf8());
    // The key file is set before the password is encrypted, so that the replication later decrypts
    // it with the same key.
    FijarArchivoClaveParaPruebas(datos.filePath(QStringLiteral("clave.key")));
    {
        // The inner block closes the file, which puts its text on disk before the replication
        // reads it.
        QFile ini(datos.filePath(QStringLiteral("corvina.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The entries end in the database name: Usuario_pdv and Clave_pdv belong to the points of
        // sale whose Dbname is 'pdv', the name puntoDeVenta writes.
        ini.write(QStringLiteral("[Replicacion]\nUsuario_pdv=replica\nClave_pdv=%1\n")
                      .arg(EncriptarClave(QStringLiteral("secreta")))
                      .toUtf8());
    }
    // The login is configured, so the point of sale is tried: no SQL Server answers on this machine,
    // and the port after ":" is dropped as for every point of sale.
    puntoDeVenta("   1", QStringLiteral("127.0.0.1:1"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo conectar al Punto de ventas Local    1"));
    ActualizaGEmpresas(QStringLiteral("TA_CONFIGURACION"), OperacionReplicacion::Grabar,
                       {{QStringLiteral("CLAVE"), QStringLiteral("X")}});
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TPV"),
                         QStringLiteral("CONECTADO = 0 AND ULTIMA_DETECCION IS NOT NULL")),
              1);
    // The link keeps what was tried, even though the connection failed: the configured user, and
    // the address without its ":1".
    EXPECT_EQ(gDBRemoto().gUsuario, QStringLiteral("replica"));
    EXPECT_EQ(gDBRemoto().gServidor, QStringLiteral("127.0.0.1"));
    FijarArchivoClaveParaPruebas(QString());
    // A null value means the variable was not set at all. Writing it back would leave it set but
    // empty, so it is removed instead.
    if (anterior.isNull())
        qunsetenv("CORVINA_HOME");
    else
        qputenv("CORVINA_HOME", anterior);
}

// The program's data folder with its own settings file, for one test.
class CarpetaDatos {
public:
    // The old value is saved in the initialiser list, before the body points CORVINA_HOME at the
    // new folder. The file is closed when the constructor ends, so code that reads the settings
    // afterwards finds them on disk.
    explicit CarpetaDatos(const QString& ini) : m_anterior(qgetenv("CORVINA_HOME"))
    {
        qputenv("CORVINA_HOME", m_datos.path().toUtf8());
        QFile f(m_datos.filePath(QStringLiteral("corvina.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini.toUtf8());
    }
    // The body runs before the members are destroyed, so the variable is restored while the
    // temporary folder still exists and never names a deleted one.
    ~CarpetaDatos()
    {
        if (m_anterior.isNull())
            qunsetenv("CORVINA_HOME");
        else
            qputenv("CORVINA_HOME", m_anterior);
    }

private:
    QTemporaryDir m_datos;
    QByteArray m_anterior;
};

TEST_F(ReplicacionTest, EmptyServerReachesTheRemoteStatisticsServerFromTheStatisticsSettings)
{
    TestDatabase estadisticas, remoto;
    // This link is not among those the fixture closes, so the test closes it itself at the end.
    openAsProgram(gDBEstadisticas(), estadisticas);
    ASSERT_TRUE(gDBEstadisticas().gOpenFlag);
    const auto valor = [&](const char* clave) {
        return leerEn(estadisticas, QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = '%1'")
                                        .arg(QLatin1String(clave)));
    };
    {
        // Nothing configured in the statistics database: the first default cannot be reached, the
        // second can; the defaults of both attempts are written, never the password.
        CarpetaDatos datos(QStringLiteral("[Estadisticas]\nServidorRemoto=sqlite:/no/existe/bx.db\n"
                                          "ServidorRemoto2=%1\n")
                               .arg(sqlite(remoto)));
        // An empty server leads to the statistics settings. The first address fails and the second
        // connects, and the database is then the default PORMENORIZAR and not the "x" passed in.
        EXPECT_TRUE(ConectarServidorRemoto(QString(), QStringLiteral("x"), QStringLiteral("   1")));
        EXPECT_EQ(gDBRemoto().gServidor, sqlite(remoto));
        EXPECT_EQ(gDBRemoto().gDBName, QStringLiteral("PORMENORIZAR"));
        EXPECT_EQ(valor("GRSERVER"), QStringLiteral("sqlite:/no/existe/bx.db"));
        EXPECT_EQ(valor("GRSERVER1"), sqlite(remoto));
        for (const char* clave : {"GRDBNAME", "GRUSER", "GRDBNAME1", "GRUSER1"})
            EXPECT_EQ(valor(clave), QStringLiteral("PORMENORIZAR")) << clave;
        // The pattern covers the password keys of both attempts.
        EXPECT_EQ(
            estadisticas.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE LIKE 'GRPASS%'")),
            0);
        EXPECT_EQ(base.count(QStringLiteral("V_TA_TPV")), 0) << "this road writes no point of sale";
    }
    {
        // A retired host name stands for the configured address, which takes its place.
        estadisticas.exec(
            QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'Viejo-Servidor' WHERE CLAVE = 'GRSERVER'"));
        // The second attempt is made to fail, so a connection can only come from the first one,
        // through the replaced name. Left as it was, it would have reached `remoto` and hidden an
        // error.
        estadisticas.exec(
            QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'sqlite:/no/existe/bx2.db' WHERE "
                           "CLAVE = 'GRSERVER1'"));
        // The stored name is 'Viejo-Servidor', and the list has it in small letters after a comma
        // and a blank, so both case and blanks must be ignored.
        CarpetaDatos datos(QStringLiteral("[Estadisticas]\nServidorRemoto=%1\nServidoresRetirados=otro, "
                                          "viejo-servidor\n")
                               .arg(sqlite(remoto)));
        EXPECT_TRUE(ConectarServidorRemoto(QString(), QStringLiteral("x"), QString()));
        EXPECT_EQ(valor("GRSERVER"), sqlite(remoto));
        // Neither attempt reaches a server: false.
        estadisticas.exec(
            QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'sqlite:/no/existe/bx.db' WHERE "
                           "CLAVE = 'GRSERVER'"));
        EXPECT_FALSE(ConectarServidorRemoto(QString(), QStringLiteral("x"), QString()));
    }
    {
        // A default the statistics database refuses goes to the road's dialog; Cancel gives false.
        estadisticas.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        estadisticas.execNative(
            QStringLiteral("CREATE TRIGGER no_graba BEFORE INSERT ON TA_CONFIGURACION BEGIN "
                           "SELECT RAISE(ABORT, 'solo lectura'); END"));
        CarpetaDatos datos(QStringLiteral("[Estadisticas]\nServidorRemoto=%1\n").arg(sqlite(remoto)));
        dialogos->expectMessage(AnswerCancel, QStringLiteral("grServer"));
        EXPECT_FALSE(ConectarServidorRemoto(QString(), QStringLiteral("x"), QString()));
        ASSERT_FALSE(dialogos->prompts().empty());
        EXPECT_TRUE(dialogos->prompts().back().title.contains(QStringLiteral("Conexion Base Remota")))
            << dialogos->prompts().back().title.toStdString();
    }
    gDBEstadisticas().gCnn.close();
    gDBEstadisticas().gOpenFlag = false;
}

// A point of sale with no server at all is reached through the remote statistics server, and its
// database on the company group's server.
TEST_F(ReplicacionTest, PointOfSaleWithoutServerIsServedThroughTheStatisticsServerRoad)
{
    TestDatabase estadisticas, remoto, pdv;
    openAsProgram(gDBEstadisticas(), estadisticas);
    ASSERT_TRUE(gDBEstadisticas().gOpenFlag);
    // The point of sale names no server, so its own database is looked for on this one.
    fila(QStringLiteral("GRP_Server"), sqlite(pdv));
    // An empty server differs from one made of blanks: the blank one is reported as missing, while
    // this one goes through the statistics server.
    puntoDeVenta("   1", QString());
    articulo(QStringLiteral("7"), QStringLiteral("12.5"));
    const CondicionFila articulo7{{QStringLiteral("IDARTICULO"), id(QStringLiteral("7"))}};
    {
        CarpetaDatos datos(QStringLiteral("[Estadisticas]\nServidorRemoto=%1\n").arg(sqlite(remoto)));
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);
    }
    EXPECT_EQ(leerEn(pdv, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("12.5"));
    EXPECT_EQ(gDBRemoto().gServidor, sqlite(remoto)) << "the statistics server was asked first";
    EXPECT_EQ(estadisticas.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'GRSERVER'")),
              1);

    // Neither statistics server answers: the point of sale is told as not reachable, and not served.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 13"));
    // The first run stored its address as GRSERVER. Without this deletion that one would be used
    // again, and the unreachable address below would not be tried.
    estadisticas.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    {
        CarpetaDatos datos(QStringLiteral("[Estadisticas]\nServidorRemoto=sqlite:/no/existe/bx.db\n"));
        dialogos->expectMessage(AnswerOK,
                                QStringLiteral("No se pudo conectar al Punto de ventas Local    1"));
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), OperacionReplicacion::Grabar, articulo7);
    }
    // Still the value of the first run, so the new cost of 13 was not sent.
    EXPECT_EQ(leerEn(pdv, QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("12.5"));
    gDBEstadisticas().gCnn.close();
    gDBEstadisticas().gOpenFlag = false;
}

} // namespace
} // namespace corvina::test
