/*
 * Checks DB_Dll against small embedded databases: opening a connection, running statements,
 * looking rows up, reading and extending the schema, and reporting errors. The tests of the
 * opening build instances of their own or use gDB(); the DB_DllTest fixture gives the others a
 * database with the tables of kTablas and an instance already open on it. Dialogs are scripted: a
 * test queues the answers with expectMessage before the call, then reads prompts() for what was
 * shown and pending() for what was left over. Errors reach the caller through the connection's
 * list, a dialog or an exception, and much of the checking is about which of these a method uses.
 * gDB(), gUsuarioSistema and the login prompt outlive a test, so tests that open gDB() close it
 * when done.
 */
#include "support/ProgramDatabase.h"

#include "support/ScriptedDialogs.h"

#include "platform/ado/SqliteBackend.h"
#include "platform/koranet/KoraUtil.h"

#include <QFile>
#include <functional>

using namespace corvina;
using corvina::test::openAsProgram;
using corvina::test::TestDatabase;
using corvina::test::ThrowOnTerminate;

namespace {

// SS_V_TA_CAJAS gives another description than the table it reads, so the text that comes back
// tells which of the two was queried. SQLite does not enforce the 3 of varchar(3), so the CHECK on
// CORTO is what makes a longer value fail. ARTS holds two codes aligned to different widths, one
// of them with a letter.
const QString kTablas = QStringLiteral(
    "CREATE TABLE ARTS (Codigo varchar(25), Nombre varchar(50), Precio numeric(10,2), Alta varchar(10));"
    "INSERT INTO ARTS VALUES ('   12', 'Tornillo', 12.5, '2024-02-01');"
    "INSERT INTO ARTS VALUES ('  7A', 'O''Brien', 3, '2024-03-05');"
    "CREATE TABLE V_TA_CAJAS (IdCajas char(4), Descripcion varchar(30));"
    "INSERT INTO V_TA_CAJAS VALUES ('   1', 'Caja real');"
    "CREATE VIEW SS_V_TA_CAJAS AS SELECT IdCajas, 'Caja restringida' AS Descripcion FROM V_TA_CAJAS;"
    "CREATE TABLE CORTO (c varchar(3) CONSTRAINT CK_LEN_CORTO_c CHECK (length(c) <= 3));");

// Members are destroyed in reverse order, so `db` and its connection go before `base`, the
// database they are open on. Keep `base` declared first.
class DB_DllTest : public ::testing::Test {
protected:
    TestDatabase base{TestDatabase::OwnTables{kTablas}};
    DB_Dll db;
    ScopedScriptedDialogs dialogos;
    ThrowOnTerminate terminar;

    void SetUp() override
    {
        openAsProgram(db, base);
        // A global, not part of `db`: it is set for each test so that none depends on what ran
        // before.
        gSSConfidencialidad = false;
    }
};

// --- Opening ---------------------------------------------------------------------------------

class PromptFijo : public LoginPrompt {
public:
    // Empty stands for a form the operator cancelled; a value is handed back as the accepted form.
    std::optional<DatosAcceso> respuesta;
    // Stays empty until the form is asked for, so it also shows whether it was.
    std::optional<DatosAcceso> recibido;
    std::optional<DatosAcceso> pedirDatos(DB_Dll&, const DatosAcceso& inicial) override
    {
        // The initial values are kept before answering, so a cancelled form records them too.
        recibido = inicial;
        return respuesta;
    }
};

// Installs a PromptFijo for as long as the object lives and puts the former prompt back at the
// end, also when an ASSERT leaves the test early. `prompt` must stay declared before `anterior`,
// whose initializer uses it.
struct PromptInstalado {
    std::shared_ptr<PromptFijo> prompt = std::make_shared<PromptFijo>();
    std::shared_ptr<LoginPrompt> anterior = setLoginPrompt(prompt);
    ~PromptInstalado() { setLoginPrompt(anterior); }
};

// Goes through the three kinds of server text with one instance: a plain name, one with "#" and
// one with "sqlite:". Only the last can open here; for the other two it is the string built that
// counts.
TEST(DB_DllApertura, BuildsConnectionStringsWithoutLettingValuesAddAttributes)
{
    ScopedScriptedDialogs dialogos;
    DB_Dll db;
    db.gServidor = QStringLiteral("srv\\inst");
    db.gDBName = QStringLiteral("Empresa");
    db.gUsuario = QStringLiteral("sa");
    // Unquoted, the ";" would end the password and start a Driver attribute.
    db.gUserPassWord = QStringLiteral("x;Driver=otro");
    // An empty third argument makes the string come from the instance's fields. The fourth asks
    // for the administrator check and the fifth allows messages; with that one false the failed
    // opening shows no dialog, so none is queued.
    db.OpenServerADODB(false, 3, QString(), true, false);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(db.gProveedor, QStringLiteral("SQLOLEDB"));
    // The whole password stands between braces, so its ";" belongs to the value.
    EXPECT_EQ(db.gConnString, QStringLiteral("PROVIDER=SQLOLEDB;Server=srv\\inst;Database =Empresa;UId=sa;"
                                             "Pwd={x;Driver=otro};Connect Timeout=5;"));

    // A "#" anywhere in the server marks Oracle: the database is the data source, the server
    // text is not part of the string.
    db.gServidor = QStringLiteral("ora#1");
    // This password has no ";" and goes into the string without braces.
    db.gUserPassWord = QStringLiteral("clave");
    db.OpenServerADODB(false, 3, QString(), true, false);
    EXPECT_EQ(db.gConnString,
              QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=Empresa;User Id=sa;Password=clave;"));
    EXPECT_FALSE(db.gOpenFlag);

    // A server written "sqlite:<file>" names the embedded database.
    TestDatabase base{TestDatabase::OwnTables{}};
    db.gServidor = QStringLiteral("sqlite:") + base.path();
    db.OpenServerADODB(false, 3, QString(), false, false);
    // gDBName still holds "Empresa", yet the file named in the server text is the one opened.
    EXPECT_EQ(db.gConnString, base.connectionString());
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_TRUE(db.gCnn.isOpen());
}

// Runs the same instance through a cancelled form, an accepted one and one that chooses Oracle.
// Each opening passes true first, which asks for the form.
TEST(DB_DllApertura, LoginFormAnswersAndCancel)
{
    ScopedScriptedDialogs dialogos;
    PromptInstalado instalado;
    TestDatabase base{TestDatabase::OwnTables{}};
    DB_Dll db;
    db.gServidor = QStringLiteral("servidor");
    db.gDBName = QStringLiteral("Base");
    gUsuarioSistema = QStringLiteral("ana");

    // Cancelled: nothing is opened and the string built before the form stays.
    db.OpenServerADODB(true, 3, QStringLiteral("Provider=SQLite;Data Source=") + base.path());
    // `respuesta` has not been set yet, so the prompt answers as cancelled. The string passed in
    // would have opened `base`, so a closed connection shows that the cancel was obeyed.
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_FALSE(db.gCnn.isOpen());
    EXPECT_EQ(db.gConnString, QStringLiteral("Provider=SQLite;Data Source=") + base.path());
    // ASSERT rather than EXPECT, because the next lines dereference the optional.
    ASSERT_TRUE(instalado.prompt->recibido);
    EXPECT_EQ(instalado.prompt->recibido->servidor, QStringLiteral("servidor"));
    EXPECT_EQ(instalado.prompt->recibido->usuarioSistema, QStringLiteral("ana"));

    // Accepted: the given string is replaced by one built from the form; the database name is
    // not taken as login and password unless the compatibility switch says so.
    DatosAcceso datos;
    datos.servidor = QStringLiteral("otro");
    datos.baseDatos = QStringLiteral("Central");
    datos.usuarioSistema = QStringLiteral("ana");
    instalado.prompt->respuesta = datos;
    // The answer above fills in no login, so user and password come from these two fields.
    db.gUsuario = QStringLiteral("lector");
    db.gUserPassWord = QStringLiteral("secreto");
    db.OpenServerADODB(true, 3, base.connectionString(), true, false);
    // The string passed in pointed to the embedded file; the form's server and database have taken
    // its place.
    EXPECT_TRUE(db.gConnString.startsWith(
        QStringLiteral("PROVIDER=SQLOLEDB;Server=otro;Database =Central;UId=lector;Pwd=secreto;")));
    db.CredencialesPorNombreBase = true;
    db.OpenServerADODB(true, 3, base.connectionString(), true, false);
    // With the switch on, the database name "Central" serves as both user and password, in place
    // of "lector" and "secreto".
    EXPECT_TRUE(db.gConnString.contains(QStringLiteral("UId=Central;Pwd=Central;")));

    // Oracle chosen in the form.
    datos.plataforma = 1;
    // `respuesta` holds a copy, so a change to `datos` takes effect only once it is assigned
    // again.
    instalado.prompt->respuesta = datos;
    db.OpenServerADODB(true, 3, QString(), true, false);
    EXPECT_EQ(db.gProveedor, QStringLiteral("OraOLEDB.Oracle.1"));
    // "otro" gains the "#" by which a server text is recognised as Oracle.
    EXPECT_EQ(db.gServidor, QStringLiteral("otro#"));
}

TEST(DB_DllApertura, WithoutLoginFormTheOpeningFailsWithAMessage)
{
    ScopedScriptedDialogs dialogos;
    // No prompt is installed at all here, unlike a prompt that answers with a cancel; this case
    // shows a message.
    auto anterior = setLoginPrompt(nullptr);
    dialogos->expectMessage(AnswerOK, QStringLiteral("formulario de acceso"));
    DB_Dll db;
    db.OpenServerADODB(true);
    EXPECT_FALSE(db.gOpenFlag);
    // No guard object does it in this test, so the former prompt is put back by hand.
    setLoginPrompt(anterior);
}

TEST(DB_DllApertura, FailedOpenAsksToRetryAndNoLeavesItClosed)
{
    ScopedScriptedDialogs dialogos;
    DB_Dll db;
    // SQLite creates a missing file but not a missing folder, so this opening cannot succeed.
    db.gServidor = QStringLiteral("sqlite:/carpeta/que/no/existe/x.db");
    // The answer is queued before the call, since the dialog appears during it.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Desea Intentarlo Nuevamente"));
    db.OpenServerADODB(false, 3, QString(), false, true);
    EXPECT_FALSE(db.gOpenFlag);
    // A single prompt shows that No ends the retries. It is an ASSERT because the lines below
    // index the list.
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral(" Error de Conexion a Base de Datos"));
    EXPECT_TRUE(dialogos->prompts()[0].text.startsWith(QStringLiteral(" Estado de Sql: ")));
}

// Opens gDB() for several users and compares gEsAdmin with what TA_USUARIOS says. Only a row with
// 1 passes the check: the -1 of "cajero" and the missing row of "nadie" do not.
TEST(DB_DllApertura, AdministratorOnlyFromTheUsersRow)
{
    ScopedScriptedDialogs dialogos;
    TestDatabase base{TestDatabase::OwnTables{
        QStringLiteral("CREATE TABLE TA_USUARIOS (NOMBRE varchar(50), Administrador smallint);"
                       "INSERT INTO TA_USUARIOS VALUES ('jefe', 1);"
                       "INSERT INTO TA_USUARIOS VALUES ('cajero', -1);")}};
    struct Caso {
        const char* usuario;
        bool validaAdmin;
        bool muestraError;
        bool esperado;
    };
    // The fourth case gives true for the same user that the second refuses, because without
    // validaAdmin the table is not consulted. The fifth repeats the second with messages off and
    // must be refused as well.
    const Caso casos[] = {
        {"jefe", true, true, true},     {"cajero", true, true, false}, {"nadie", true, true, false},
        {"cajero", false, true, true},  // no check asked: the connection skips the synonym rewrite
        {"cajero", true, false, false}, // the message flag grants nothing
    };
    // The same instance serves all cases, so each one has to undo what the one before left.
    DB_Dll& principal = gDB();
    for (const Caso& c : casos) {
        principal.gCnn.close();
        // Without this, the true left by "jefe" could pass for the result of the next case.
        principal.gEsAdmin = false;
        // The file comes from the server text; "familia" below is no path.
        principal.gServidor = QStringLiteral("sqlite:") + base.path();
        principal.gDBName = QStringLiteral("familia");
        gUsuarioSistema = QString::fromLatin1(c.usuario);
        principal.OpenServerADODB(false, 3, QString(), c.validaAdmin, c.muestraError);
        EXPECT_TRUE(principal.gOpenFlag);
        EXPECT_EQ(principal.gEsAdmin, c.esperado) << c.usuario << " " << c.validaAdmin << c.muestraError;
    }
    // gDB() outlives this test and the temporary database, so it is left closed and without
    // administrator rights.
    principal.gCnn.close();
    principal.gEsAdmin = false;
}

// Opens a second instance with the administrator check on and messages off, for combinations of a
// main connection that is open or closed and databases with or without TA_USUARIOS. The opening
// must succeed each time; only gEsAdmin varies.
TEST(DB_DllApertura, SilentOpeningShowsNoDialogWhateverTheUsersTable)
{
    ScopedScriptedDialogs dialogos; // any dialog fails the test
    TestDatabase conUsuarios{TestDatabase::OwnTables{
        QStringLiteral("CREATE TABLE TA_USUARIOS (NOMBRE varchar(50), Administrador smallint);"
                       "INSERT INTO TA_USUARIOS VALUES ('jefe', 1);")}};
    TestDatabase sinUsuarios{TestDatabase::OwnTables{QStringLiteral("CREATE TABLE ESTADISTICAS (a int);")}};
    struct Caso {
        const char* que;
        const TestDatabase* principal; // where gDB is open; nullptr: closed
        const TestDatabase* propia;    // the database the instance opens
        bool esperado;
    };
    // In the second case the main database does name "jefe", but that gives no rights in another
    // database that has no users table. In the last two the instance's own table is enough.
    const Caso casos[] = {
        {"main closed, no users table", nullptr, &sinUsuarios, false},
        {"main has users, this one has none", &conUsuarios, &sinUsuarios, false},
        {"main closed, this one names the user", nullptr, &conUsuarios, true},
        {"main without users, this one names the user", &sinUsuarios, &conUsuarios, true},
    };
    gUsuarioSistema = QStringLiteral("jefe");
    DB_Dll& principal = gDB();
    for (const Caso& c : casos) {
        principal.gCnn.close();
        if (c.principal) {
            principal.gServidor = QStringLiteral("sqlite:") + c.principal->path();
            principal.gDBName = QStringLiteral("familia");
            // Opened without the administrator check, so a main database that lacks TA_USUARIOS
            // opens like the other.
            principal.OpenServerADODB(false, 3, QString(), false, true);
            ASSERT_TRUE(principal.gOpenFlag) << c.que;
        }
        DB_Dll db;
        db.gServidor = QStringLiteral("sqlite:") + c.propia->path();
        db.gDBName = QStringLiteral("estadisticas");
        // An entry placed before the opening: it must survive, and whatever the search for the
        // users table runs into must not be added to it.
        db.gCnn.errors().add(ado::Error{1, QString(), 0, QStringLiteral("anterior"), QString()});
        db.OpenServerADODB(false, 3, QString(), true, false);
        EXPECT_TRUE(db.gOpenFlag) << c.que;
        EXPECT_EQ(db.gEsAdmin, c.esperado) << c.que;
        // ASSERT, because first() below needs an entry.
        ASSERT_EQ(db.gCnn.errors().count(), 1) << c.que << ": the caller's list is left as it was";
        EXPECT_EQ(db.gCnn.errors().first().description, QStringLiteral("anterior"));
        EXPECT_TRUE(dialogos->prompts().empty()) << c.que;
    }
    principal.gCnn.close();
    // An opening without the check leaves gEsAdmin true, as the fourth case of the test above
    // shows, so it is reset for later tests.
    principal.gEsAdmin = false;
}

namespace {
// The embedded backend, recording the default database asked for; it can fail that step
// without leaving an entry.
class BackendConBase : public ado::SqliteBackend {
public:
    QStringList pedidas;
    // When set, the step fails and the error list stays empty, so the caller has only the return
    // value to go by.
    bool fallarSinError = false;
    bool setDefaultDatabase(const QString& name, ado::ErrorList&) override
    {
        // Recorded before the result is decided, so a refused request is listed too. The base
        // class's own step is not run.
        pedidas << name;
        return !fallarSinError;
    }
};
} // namespace

// Follows the name from gDBName to the backend. A request is made only when the administrator
// check is on and the name is not blank, and a refusal must leave the connection closed even
// though the backend reports no error.
TEST(DB_DllApertura, OpeningMakesTheNamedDatabaseTheDefaultOne)
{
    ScopedScriptedDialogs dialogos;
    TestDatabase base{TestDatabase::OwnTables{}};
    struct Caso {
        const char* que;
        const char* base;
        bool validaAdmin;
        bool muestraError;
        bool fallar;
        QStringList pedidas;
        bool abierta;
    };
    // " Central " reaches the backend trimmed, and a name of blanks gives no request. The last two
    // cases differ only in whether the refusal is shown.
    const Caso casos[] = {
        {"named database", " Central ", true, false, false, {"Central"}, true},
        {"blank name: nothing to set", "  ", true, false, false, {}, true},
        {"no administrator check: nothing to set", "Central", false, true, false, {}, true},
        {"the server refuses it without an error entry", "Central", true, true, true, {"Central"}, false},
        {"refused silently", "Central", true, false, true, {"Central"}, false},
    };
    for (const Caso& c : casos) {
        DB_Dll db;
        auto backend = std::make_unique<BackendConBase>();
        // The connection takes over the backend, so a plain pointer is kept to read it afterwards.
        // It is valid while `db` lives, that is, to the end of this turn of the loop.
        BackendConBase* visto = backend.get();
        visto->fallarSinError = c.fallar;
        db.gCnn.setBackend(std::move(backend));
        db.gServidor = QStringLiteral("sqlite:") + base.path();
        db.gDBName = QString::fromLatin1(c.base);
        // A message is queued only where one is due; in the silent case a dialog would find no
        // answer waiting.
        if (c.fallar && c.muestraError)
            dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo usar la base de datos \"Central\""));
        db.OpenServerADODB(false, 3, QString(), c.validaAdmin, c.muestraError);
        EXPECT_EQ(visto->pedidas, c.pedidas) << c.que;
        EXPECT_EQ(db.gOpenFlag, c.abierta) << c.que;
        // Flag and connection must agree: after a refusal the connection already made is closed
        // again.
        EXPECT_EQ(db.gCnn.isOpen(), c.abierta) << c.que;
    }
    // Checked once after the loop: the one queued message has been used.
    EXPECT_EQ(dialogos->pending(), 0u);
}

// --- Statements ------------------------------------------------------------------------------

TEST_F(DB_DllTest, FailingStatementLeavesItsErrorsForTheCaller)
{
    // Kept in a variable because the call rewrites the text it is given, and the rewritten form is
    // compared below.
    QString sql =
        QStringLiteral("INSERT INTO @Admin_ARTS (Codigo) VALUES ('1'); INSERT INTO NOEXISTE VALUES (1)");
    db.EjecutaConsultaSQL(sql);
    // The "@Admin_" mark is taken off before the statement runs, and the caller sees the result.
    EXPECT_EQ(sql, QStringLiteral("INSERT INTO ARTS (Codigo) VALUES ('1'); INSERT INTO NOEXISTE VALUES (1)"));
    ASSERT_EQ(db.gCnn.errors().count(), 1);
    // 208 is SQL Server's number for an invalid object name, given here although the engine is
    // SQLite.
    EXPECT_EQ(db.gCnn.errors().first().nativeError, 208);
    // Two rows from kTablas plus the one inserted: the first statement stands although the second
    // failed.
    EXPECT_EQ(base.countNative(QStringLiteral("ARTS")), 3);
}

// "demasiado" has 9 characters for a column of 3. The error must stay in the list, or the caller
// would take the row as written.
TEST_F(DB_DllTest, TruncationStaysInTheListBecauseNothingWasWritten)
{
    long filas = 0;
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTO (c) VALUES ('demasiado')"), &filas);
    ASSERT_EQ(db.gCnn.errors().count(), 1);
    // 8152 is SQL Server's number for text that would be truncated.
    EXPECT_EQ(db.gCnn.errors().first().nativeError, 8152);
    EXPECT_EQ(base.countNative(QStringLiteral("CORTO")), 0);
}

// Checks when a script is pointed to the SS_ views. One that drops and creates is rewritten, but a
// DELETE in the same script keeps the table names as written.
TEST_F(DB_DllTest, ScriptsThatDropAndCreateGetTheSynonyms)
{
    QString script =
        QStringLiteral("DROP VIEW IF EXISTS VCAJA; CREATE VIEW VCAJA AS SELECT * FROM V_TA_CAJAS ");
    db.EjecutaConsultaSQL(script);
    // The text in the caller's variable changes, which is how the substitution can be seen.
    EXPECT_TRUE(script.contains(QStringLiteral("FROM SS_V_TA_CAJAS ")));
    QString conDelete = QStringLiteral("DROP VIEW IF EXISTS VCAJA; CREATE VIEW VCAJA AS SELECT * "
                                       "FROM V_TA_CAJAS ; DELETE FROM CORTO");
    db.EjecutaConsultaSQL(conDelete);
    EXPECT_TRUE(conDelete.contains(QStringLiteral("FROM V_TA_CAJAS ")));
    // An ordinary statement is never pointed to a synonym here.
    QString simple = QStringLiteral("UPDATE V_TA_CAJAS SET Descripcion = 'x' WHERE 1 = 0");
    db.EjecutaConsultaSQL(simple);
    EXPECT_EQ(simple, QStringLiteral("UPDATE V_TA_CAJAS SET Descripcion = 'x' WHERE 1 = 0"));
    // Read after all three calls, so it covers the scripts as well as the plain update.
    EXPECT_TRUE(db.gCnn.errors().empty()) << db.gCnn.errors().descriptions().toStdString();
}

TEST_F(DB_DllTest, AbrirRecordsetReadsTheSynonymForNonAdministrators)
{
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT Descripcion FROM V_TA_CAJAS WHERE IdCajas = '   1'");
    db.AbrirRecordset(sql, rs);
    // The table name is replaced in the caller's text too, not only in what is sent.
    EXPECT_EQ(sql, QStringLiteral("SELECT Descripcion FROM SS_V_TA_CAJAS WHERE IdCajas = '   1'"));
    ASSERT_TRUE(rs.isOpen());
    // This description exists only in the view, so the row was read through it.
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Caja restringida"));

    // From here the same query reads the table itself. `rs` is still open and is passed again
    // without closing it first.
    db.gEsAdmin = true;
    db.AbrirRecordset(QStringLiteral("SELECT Descripcion FROM V_TA_CAJAS WHERE IdCajas = '   1'"), rs);
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Caja real"));
}

// Follows the two dialogs that take turns when the connection cannot be restored: the check's own,
// then the recordset's. Only Retry on the second starts another round.
TEST_F(DB_DllTest, AbrirRecordsetWithoutAUsableConnectionRetriesTheCheckItself)
{
    // A connection string the data layer refuses is no lost connection: the operator sees the
    // check's dialog, and Retry on the recordset's dialog runs the check again.
    db.gCnn.close();
    db.gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=x;");
    // Two rounds of two dialogs. Abort on the check ends only that check; Abort on the recordset's
    // dialog ends the call.
    dialogos
        ->expectMessage(AnswerAbort) // AsegurarConexion
        .expectMessage(AnswerRetry, QStringLiteral("No hay conexion con la base de datos."))
        .expectMessage(AnswerAbort) // AsegurarConexion again
        .expectMessage(AnswerAbort, QStringLiteral("No hay conexion con la base de datos."));
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM ARTS"), rs);
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(dialogos->pending(), 0u);
    // Index 1 is the first dialog of the recordset, as index 0 belongs to the check.
    EXPECT_TRUE(dialogos->prompts()[1].title.contains(QStringLiteral("AbrirRecordset")));

    // Silenced: no dialog at all.
    db.SinMensajes = true;
    // No answer is queued for this call, so a dialog here would fail the test.
    db.AbrirRecordset(QStringLiteral("SELECT * FROM ARTS"), rs);
    EXPECT_FALSE(rs.isOpen());
}

// The fourth argument of AbrirRecordset replaces the instance's own connection for that recordset.
// The test covers reading through it, then the case where it is closed while `db` has a
// transaction open.
TEST_F(DB_DllTest, ARecordsetOnAnotherConnectionLeavesThisConnectionAlone)
{
    // Table T exists only in this database, so the value 2 can only come from the connection
    // passed in.
    TestDatabase otra{
        TestDatabase::OwnTables{QStringLiteral("CREATE TABLE T (a int); INSERT INTO T VALUES (2);")}};
    DB_Dll enlace;
    openAsProgram(enlace, otra);
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT a FROM T"), rs, &enlace.gCnn);
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.value(0).toInt64(), 2);

    // The given connection is closed: reopening this instance's connection cannot cure that, and
    // would drop the transaction open on it. The operator sees the error instead.
    enlace.gCnn.close();
    ASSERT_TRUE(db.gCnn.beginTrans());
    // A row pending in the transaction: if `db` were reconnected during the failing call it would
    // be lost.
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO CORTO (c) VALUES ('abc')"));
    // 3709 is ADO's number for a connection that is closed or not valid in this context.
    dialogos->expectMessage(AnswerAbort, QStringLiteral("(3709)"));
    db.AbrirRecordset(QStringLiteral("SELECT a FROM T"), rs, &enlace.gCnn);
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(dialogos->pending(), 0u);
    // The commit and the row counted after it show that the transaction is still the one begun
    // above.
    ASSERT_TRUE(db.gCnn.commitTrans());
    EXPECT_EQ(base.countNative(QStringLiteral("CORTO")), 1);
}

// Without the fixture, `db` has no connection string. The error of the closed connection is then
// the only dialog, and Abort on it makes the lookup answer false.
TEST(DB_DllSinAbrir, AnInstanceNeverOpenedReportsTheErrorWithoutAskingAboutALostConnection)
{
    ScopedScriptedDialogs dialogos;
    ThrowOnTerminate terminar;
    DB_Dll db;
    dialogos->expectMessage(AnswerAbort, QStringLiteral("cerrada o no es v"));
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("T"), QStringLiteral("1")));
    EXPECT_EQ(dialogos->prompts().back().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(dialogos->pending(), 0u);
}

TEST_F(DB_DllTest, CierraRecordsetOnClosedAndEditedRecordsets)
{
    ado::Recordset rs;
    db.CierraRecordset(rs); // closed: nothing happens
    // The overload for shared pointers accepts an empty one.
    db.CierraRecordset(std::shared_ptr<ado::Recordset>());

    // A null connection means the instance's own.
    db.AbrirRecordset(QStringLiteral("SELECT * FROM CORTO"), rs, nullptr, 2, 3);
    ASSERT_TRUE(rs.isOpen());
    ASSERT_TRUE(rs.addNew());
    rs.setValue(QStringLiteral("c"), ado::Value(QStringLiteral("abc")));
    // The new row was never sent with an update, so closing has to discard it: the table stays
    // empty and no dialog appears.
    db.CierraRecordset(rs);
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(base.countNative(QStringLiteral("CORTO")), 0);
    EXPECT_TRUE(dialogos->prompts().empty());
}

// --- Lookups ---------------------------------------------------------------------------------

TEST_F(DB_DllTest, ALookupOnAMissingTableOrColumnAsksInSpanishWithTheEnginesTextAsDetail)
{
    // The error dialog (Abort, Retry, Ignore) leads with what failed; the engine's own words follow.
    dialogos
        ->expectMessage(AnswerRetry, QStringLiteral("La instrucción nombra una tabla o vista que no existe"))
        .expectMessage(AnswerAbort, QStringLiteral("\nDetalle: Invalid object name"));
    // Retry runs the statement again, which fails in the same way and brings the second dialog;
    // Abort there gives false.
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("NO_EXISTE"), QStringLiteral("1")));
    // This time the table exists and the column in the condition does not. Ignore gives an empty
    // result.
    dialogos->expectMessage(AnswerIgnore,
                            QStringLiteral("La instrucción SQL tiene un error de sintaxis o nombra "
                                           "una tabla o un campo que no existe.\nDetalle: Invalid "
                                           "column name"));
    EXPECT_TRUE(db.DatosTabla(QStringLiteral("ARTS"), QStringLiteral("12"), QStringLiteral("Nombre"),
                              QStringLiteral("Codigo"), 8, QStringLiteral("NoExiste = 1"))
                    .isEmpty());
    // Two dialogs from the retried lookup and one from DatosTabla. ASSERT, since the checks below
    // index up to 2.
    ASSERT_EQ(dialogos->prompts().size(), 3u);
    EXPECT_TRUE(dialogos->prompts()[0].text.startsWith(QStringLiteral("La instrucción nombra una tabla")));
    // In this dialog the text follows the error number in brackets, so the check looks for it
    // after the ")" and not at the start.
    EXPECT_TRUE(dialogos->prompts()[2].text.contains(
        QStringLiteral(") La instrucción SQL tiene un error de sintaxis o nombra una tabla o un campo que no "
                       "existe.\nDetalle: ")));
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral("Aviso al Operador"));
    EXPECT_TRUE(dialogos->prompts()[2].title.contains(QStringLiteral("AbrirRecordset")));
    for (const auto& p : dialogos->prompts())
        EXPECT_EQ(p.style, MsgStyle::AbortRetryIgnore | MsgStyle::Critical);
}

// Compares the two lookups on the code stored as "   12". One ignores blanks at both ends of value
// and column; the other needs the value exactly as stored.
TEST_F(DB_DllTest, ExisteEnTablaTrimsWhereExisteEnTablaSTDoesNot)
{
    gDB().gCnn.close();
    openAsProgram(gDB(), base);
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("ARTS"), QStringLiteral("12 ")));
    EXPECT_FALSE(db.ExisteEnTablaST(QStringLiteral("ARTS"), QStringLiteral("12")));
    EXPECT_TRUE(db.ExisteEnTablaST(QStringLiteral("ARTS"), QStringLiteral("   12")));
    // A value with an apostrophe is a value, not SQL.
    EXPECT_TRUE(
        db.ExisteEnTabla(QStringLiteral("ARTS"), QStringLiteral("O'Brien"), QStringLiteral("Nombre")));

    // With a recordset the found row stays current for the caller.
    ado::Recordset rs;
    // The recordset passed in is left open on the row found, and the caller has to close it.
    EXPECT_TRUE(
        db.ExisteEnTablaST(QStringLiteral("ARTS"), QStringLiteral("  7A"), QStringLiteral("Codigo"), &rs));
    EXPECT_EQ(rs.value(QStringLiteral("Nombre")).toString(), QStringLiteral("O'Brien"));
    db.CierraRecordset(rs);

    // A condition replaces the key test; one that already holds " WHERE " is appended as is.
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("ARTS"), QString(), QStringLiteral("Codigo"), nullptr, 8,
                                 QStringLiteral("Precio > 10")));
    // With a condition the empty value is not compared. The prices are 12.5 and 3, so "> 10" finds
    // a row and "> 100" none.
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("ARTS"), QString(), QStringLiteral("Codigo"), nullptr, 8,
                                  QStringLiteral(" WHERE Precio > 100")));
    EXPECT_TRUE(dialogos->prompts().empty());
    // gDB() is open on this test's database, which is about to go, so it is closed here.
    gDB().gCnn.close();
}

// Looks codes of width 4 up in a table that holds both layouts. 9Z is stored twice, and the row
// written exactly like the given code must be the current one.
TEST_F(DB_DllTest, ExisteCodigoEnTablaFindsACodeInEitherLayoutAndPrefersTheCodeAsGiven)
{
    base.exec(QStringLiteral("CREATE TABLE CODS (Codigo char(4), Nombre varchar(20), Baja int)"));
    base.exec(QStringLiteral("INSERT INTO CODS VALUES ('  AB', 'AB alineado', 0), ('CD', 'CD recortado', 0), "
                             "('  9Z', '9Z alineado', 0), ('9Z', '9Z recortado', 0), ('   1', 'Uno', 1)"));
    // The two cases for "1" differ only in the condition: the row has Baja = 1, so "Baja = 0" must
    // rule it out. "A" is only part of "  AB" and finds nothing.
    const struct {
        QString dado;
        QString condicion;
        QString nombre; // "" when no row answers
    } casos[] = {
        {QStringLiteral("AB"), QString(), QStringLiteral("AB alineado")},
        {QStringLiteral("  CD"), QString(), QStringLiteral("CD recortado")},
        {QStringLiteral("9Z"), QString(), QStringLiteral("9Z recortado")},
        {QStringLiteral("  9Z"), QString(), QStringLiteral("9Z alineado")},
        {QStringLiteral("1"), QString(), QStringLiteral("Uno")},
        {QStringLiteral("1"), QStringLiteral("Baja = 0"), QString()},
        {QStringLiteral("A"), QString(), QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dado.toStdString() + " " + c.condicion.toStdString());
        ado::Recordset rs;
        // The result is expected to be true just when the case names a row.
        EXPECT_EQ(db.ExisteCodigoEnTabla(QStringLiteral("CODS"), c.dado, QStringLiteral("Codigo"), 4, &rs,
                                         c.condicion),
                  !c.nombre.isEmpty());
        // The field is read only when a row is expected, since otherwise the recordset has no
        // current row.
        if (!c.nombre.isEmpty()) {
            EXPECT_EQ(TextoCampo(rs, QStringLiteral("Nombre")), c.nombre);
        }
    }
    // Read as SQL, this text would make the condition true for the whole table. Compared as a
    // value it matches no code.
    EXPECT_FALSE(db.ExisteCodigoEnTabla(QStringLiteral("CODS"), QStringLiteral("O' OR 1=1 --"),
                                        QStringLiteral("Codigo"), 4));
}

// Table and column names cannot be passed as values, so a name that is not plain is refused
// instead of being put into the statement.
TEST_F(DB_DllTest, LookupsRefuseNamesThatAreNotPlainNames)
{
    dialogos->expectMessage(AnswerAbort, QStringLiteral("no es válido"));
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("ARTS; DROP TABLE ARTS"), QStringLiteral("12")));
    EXPECT_EQ(dialogos->prompts().back().title, QStringLiteral("Aviso al Operador"));
    // Both rows are still there, so the second statement in the name was not run.
    EXPECT_EQ(base.countNative(QStringLiteral("ARTS")), 2);
    db.SinMensajes = true;
    // The column to read is checked as well. Silenced, the refusal gives an empty text and no
    // dialog.
    EXPECT_EQ(db.DatosTabla(QStringLiteral("ARTS"), QStringLiteral("12"), QStringLiteral("Nombre) --")),
              QString());
}

// Checks how the type argument decides the way the value is compared: as text with 8 or "'", as a
// number with 3 and 5, as a date with 7.
TEST_F(DB_DllTest, DatosTablaWritesTheValueByItsType)
{
    struct Caso {
        const char* campo;
        ado::Value tipo;
        const char* valor;
        const char* esperado;
    };
    // "12.50" finds 12.5 because numbers are compared, not texts. "3 unidades" counts as 3, its
    // leading number. "05/03/2024" is read day first and finds the row dated 2024-03-05.
    const Caso casos[] = {
        {"Codigo", 8, "12", "Tornillo"},
        {"Codigo", "'", " 12 ", "Tornillo"},
        {"Nombre", 8, "O'Brien", "O'Brien"},
        {"Precio", 5, "12.50", "Tornillo"},
        {"Precio", 3, "3 unidades", "O'Brien"},
        {"Alta", 7, "05/03/2024", "O'Brien"},
        {"Codigo", 8, "99", ""},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(db.DatosTabla(QStringLiteral("ARTS"), QString::fromLatin1(c.valor),
                                QStringLiteral("Nombre"), QString::fromLatin1(c.campo), c.tipo),
                  QString::fromLatin1(c.esperado))
            << c.campo << " " << c.valor;
    }
    // Untrimmed text comparison, and a condition joined with AND.
    EXPECT_EQ(db.DatosTabla(QStringLiteral("ARTS"), QStringLiteral("   12"), QStringLiteral("Nombre"),
                            QStringLiteral("Codigo"), 8, QString(), false),
              QStringLiteral("Tornillo"));
    // The code exists, but its price of 12.5 fails the added condition, so the result is empty.
    EXPECT_EQ(db.DatosTabla(QStringLiteral("ARTS"), QStringLiteral("12"), QStringLiteral("Nombre"),
                            QStringLiteral("Codigo"), 8, QStringLiteral("Precio > 100")),
              QString());
    // IgnoraError: a failing statement gives "" without any dialog.
    EXPECT_EQ(db.DatosTabla(QStringLiteral("NOEXISTE"), QStringLiteral("1"), QStringLiteral("x"),
                            QStringLiteral("Codigo"), 8, QString(), true, true),
              QString());
    // Covers the failing statement above too: ignoring the error means that nothing is shown.
    EXPECT_TRUE(dialogos->prompts().empty());
}

// Checks the searches for the highest, lowest and last code on codes with letters, then the rule
// that leaves out article codes beginning with 0, then an empty table.
TEST_F(DB_DllTest, MaximumAndLastCodeReadTheLeadingNumber)
{
    base.execNative(QStringLiteral("CREATE TABLE V_MA_ARTICULOS (idarticulo varchar(25));"
                                   "CREATE TABLE VACIA (c varchar(5));"));
    // "  12A" sorts above "    5": its number is read from the start of the text.
    base.execNative(QStringLiteral(
        "INSERT INTO V_MA_ARTICULOS VALUES ('    5'); INSERT INTO V_MA_ARTICULOS VALUES ('  12A');"));
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo")).toDouble(),
              12.0);
    EXPECT_EQ(db.BuscaUltimoCodigo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo")).toDouble(),
              12.0);
    // With 7 as the type the code comes back as stored, blanks and letter included, instead of its
    // number.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo"), 7).toString(),
              QStringLiteral("  12A"));
    EXPECT_EQ(db.BuscaMinimo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo")).toDouble(), 5.0);

    // A long code with leading zeros is skipped by the article rule.
    base.execNative(QStringLiteral("INSERT INTO V_MA_ARTICULOS VALUES ('000000000000099');"));
    // As a number the new code is 99 and would win, so 12 shows that it was left out. The rule
    // applies to the table name in lower case as well.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("v_ma_articulos"), QStringLiteral("idarticulo")).toDouble(),
              12.0);
    // With "  12A" excluded by the caller, the rule still leaves out the code with zeros, and only
    // 5 remains.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo"), ado::Value(),
                             QStringLiteral("idarticulo <> '  12A'"))
                  .toDouble(),
              5.0);

    // No row: empty for the maximum, which a caller adding 1 turns into 1; 0 for the minimum and
    // the last code (the number of an empty text).
    EXPECT_TRUE(db.BuscaMaximo(QStringLiteral("VACIA"), QStringLiteral("c")).isNull());
    const ado::Value ultimo = db.BuscaUltimoCodigo(QStringLiteral("VACIA"), QStringLiteral("c"));
    const ado::Value minimo = db.BuscaMinimo(QStringLiteral("VACIA"), QStringLiteral("c"));
    EXPECT_FALSE(ultimo.isNull());
    EXPECT_EQ(ultimo.toDouble(), 0.0);
    EXPECT_FALSE(minimo.isNull());
    EXPECT_EQ(minimo.toDouble(), 0.0);
    EXPECT_TRUE(db.gCnn.errors().empty()) << db.gCnn.errors().descriptions().toStdString();
}

// The highest code by text order is not the highest by number when both layouts are mixed, so the
// search has to compare numbers.
TEST_F(DB_DllTest, MaximumTakesTheHighestNumberOverBothLayouts)
{
    base.execNative(QStringLiteral("CREATE TABLE V_MA_ARTICULOS (idarticulo varchar(25));"
                                   "CREATE TABLE CODIGOS (c varchar(4));"));
    // "99" sorts above "  ...500" as text.
    const QString quinientos = QStringLiteral("500").rightJustified(25, QLatin1Char(' '));
    base.execNative(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS VALUES ('99'), ('%1'), ('0000999');").arg(quinientos));
    // "99" comes first as text but is less than 500, and "0000999" is left out because it begins
    // with 0.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo")).toDouble(),
              500.0);
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo"), 7).toString(),
              quinientos)
        << "the code as stored that holds the number";
    // A code that begins with letters or digits past its number keeps its leading number.
    base.execNative(QStringLiteral("INSERT INTO CODIGOS VALUES (' 013'), ('  14'), ('12A')"));
    // " 013" counts as 13, "  14" as 14 and "12A" as 12.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("CODIGOS"), QStringLiteral("c")).toDouble(), 14.0);
    EXPECT_EQ(db.BuscaUltimoCodigo(QStringLiteral("CODIGOS"), QStringLiteral("c")).toDouble(), 14.0);
    base.execNative(QStringLiteral("INSERT INTO CODIGOS VALUES ('15B')"));
    // "15B" holds a letter but its leading number, 15, is above 14.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("CODIGOS"), QStringLiteral("c")).toDouble(), 15.0);
    EXPECT_TRUE(db.gCnn.errors().empty()) << db.gCnn.errors().descriptions().toStdString();
}

// These searches show no dialog: they raise NumberedError and also leave the entry in the
// connection's list. Each case makes one of them fail in a different way.
TEST_F(DB_DllTest, MaximumLookupsRaiseTheirErrorsToTheCaller)
{
    base.execNative(QStringLiteral("CREATE TABLE VACIA (c varchar(5));"));
    struct Caso {
        const char* que;
        // Called inside the try of the loop below, so each case's exception is caught on its own.
        std::function<void()> buscar;
        long nativo; // 0: a name refused before any statement
    };
    const Caso casos[] = {
        {"maximum of a missing table",
         [&] { db.BuscaMaximo(QStringLiteral("NOEXISTE"), QStringLiteral("idarticulo")); }, 208},
        {"maximum with a given but empty condition",
         [&] { db.BuscaMaximo(QStringLiteral("VACIA"), QStringLiteral("c"), ado::Value(), QString()); }, -1},
        {"minimum of a missing column", [&] { db.BuscaMinimo(QStringLiteral("VACIA"), QStringLiteral("x")); },
         207},
        {"last code of a missing table",
         [&] { db.BuscaUltimoCodigo(QStringLiteral("NOEXISTE"), QStringLiteral("c")); }, 208},
        {"maximum of a name that is not plain",
         [&] { db.BuscaMaximo(QStringLiteral("VACIA; DROP TABLE VACIA"), QStringLiteral("c")); }, 0},
    };
    for (const Caso& c : casos) {
        // Emptied for each case, so that first() below is the error of this search and not of an
        // earlier one.
        db.gCnn.errors().clear();
        try {
            c.buscar();
            // Reached only when the search returns normally; without it a missing exception would
            // go unnoticed.
            ADD_FAILURE() << c.que << ": nothing raised";
        } catch (const NumberedError& e) {
            EXPECT_FALSE(e.description().isEmpty()) << c.que;
            ASSERT_FALSE(db.gCnn.errors().empty()) << c.que << ": the error also stays in the list";
            EXPECT_EQ(db.gCnn.errors().first().description, e.description()) << c.que;
            // Only positive numbers are compared. The cases with 0 and -1 just need an error with
            // a text.
            if (c.nativo > 0) {
                EXPECT_EQ(db.gCnn.errors().first().nativeError, c.nativo) << c.que;
            }
        }
    }
    EXPECT_TRUE(dialogos->prompts().empty());
    EXPECT_EQ(base.countNative(QStringLiteral("VACIA")), 0);
}

// Some arguments are taken by reference and changed. The test fixes which ones change, how, and
// when they stay as they were.
TEST_F(DB_DllTest, LookupsWriteBackTheArgumentsTheyChange)
{
    // "0000099" is the highest code by its number, so the article rule has to step in before 7 can
    // be the answer.
    base.execNative(QStringLiteral("CREATE TABLE V_MA_ARTICULOS (idarticulo varchar(25));"
                                   "INSERT INTO V_MA_ARTICULOS VALUES ('   7');"
                                   "INSERT INTO V_MA_ARTICULOS VALUES ('0000099');"));
    // The article rule extends the caller's condition as the caller wrote it.
    struct Caso {
        const char* condicion;
        const char* despues;
    };
    // The addition is joined as it is: the second condition ends in a blank, which stays and gives
    // two blanks before "and".
    const Caso casos[] = {
        {"idarticulo <> 'x'", "idarticulo <> 'x' and substring(ltrim(idarticulo),1,1)<>'0'"},
        {" idarticulo <> 'x' ", " idarticulo <> 'x'  and substring(ltrim(idarticulo),1,1)<>'0'"},
    };
    for (const Caso& c : casos) {
        // A new variable for each case, since the search writes into it.
        QString condicion = QString::fromLatin1(c.condicion);
        EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo"), ado::Value(),
                                 condicion)
                      .toDouble(),
                  7.0);
        EXPECT_EQ(condicion, QString::fromLatin1(c.despues));
    }
    // A highest code without a leading zero leaves the condition alone.
    QString sinCambio = QStringLiteral("idarticulo <> '0000099'");
    db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo"), ado::Value(), sinCambio);
    // Here the caller's condition already excludes the code with zeros, so the highest left is "
    // 7" and nothing is added.
    EXPECT_EQ(sinCambio, QStringLiteral("idarticulo <> '0000099'"));

    // DatosTabla reads "'" as text and leaves 8 in the caller's variable; other codes stay.
    const ado::Value tipos[] = {ado::Value(QStringLiteral("'")), ado::Value(8)};
    for (const ado::Value& t : tipos) {
        ado::Value tipo = t;
        EXPECT_EQ(db.DatosTabla(QStringLiteral("ARTS"), QStringLiteral("12"), QStringLiteral("Nombre"),
                                QStringLiteral("Codigo"), tipo),
                  QStringLiteral("Tornillo"));
        // Checked before the number, because it is the kind of value that must change, from the
        // text "'" to a numeric 8.
        EXPECT_FALSE(tipo.isText());
        EXPECT_EQ(tipo.toInt64(), 8);
    }
    ado::Value numero = 5;
    db.DatosTabla(QStringLiteral("ARTS"), QStringLiteral("12.5"), QStringLiteral("Nombre"),
                  QStringLiteral("Precio"), numero);
    EXPECT_EQ(numero.toInt64(), 5);
}

// --- Schema ------------------------------------------------------------------------------------

TEST_F(DB_DllTest, VerCampoDBAddsAMissingColumnOnce)
{
    // With the main instance closed, the schema questions below can only be answered through
    // `db`'s own connection.
    gDB().gCnn.close();
    // Blanks around the name and the case of its letters do not count.
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral("  arts ")));
    // A view counts as a table for this question.
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral("ss_v_ta_cajas")));
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("NOEXISTE")));

    // With the third argument false a missing column is not added, yet the result is true. The
    // next line shows that it is still missing.
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("ARTS"), QStringLiteral("Transmision"), false,
                              QStringLiteral("int"), true, ado::Value(0)));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("ARTS"), QStringLiteral("Transmision")));
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("ARTS"), QStringLiteral("Transmision"), true,
                              QStringLiteral("int"), true, ado::Value(0)));
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("ARTS"), QStringLiteral(" TRANSMISION")));
    // Asking again for a column that now exists gives true and adds nothing.
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("ARTS"), QStringLiteral("Transmision"), true,
                              QStringLiteral("int"), true, ado::Value(0)));
    // The default reached the two rows that were there before the column.
    EXPECT_EQ(base.countNative(QStringLiteral("ARTS"), QStringLiteral("Transmision = 0")), 2);
    // A missing table is not created and gives no message.
    EXPECT_TRUE(
        db.VerCampoDB(QStringLiteral("NOEXISTE"), QStringLiteral("x"), true, QStringLiteral("int"), true));
    EXPECT_TRUE(db.gCnn.errors().empty()) << db.gCnn.errors().descriptions().toStdString();
    EXPECT_TRUE(dialogos->prompts().empty());

    // A catalog that cannot be read goes to the error dialog; Retry reads it again.
    db.gCnn.close();
    dialogos->expectMessage(AnswerRetry).expectMessage(AnswerAbort);
    // Closing the connection makes the catalog unreadable. Retry brings the same dialog a second
    // time, and Abort then gives false.
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("ARTS")));
    ASSERT_EQ(dialogos->prompts().size(), 2u);
    EXPECT_TRUE(
        dialogos->prompts()[1].title.contains(QStringLiteral("- VerificaCampos Aviso al operador!!! - 5 ")));
}

// --- The class's error dialog ------------------------------------------------------------------

TEST_F(DB_DllTest, TratamientoErroresLogsTheAnswer)
{
    // The log goes to the test database's folder, apart from any real one.
    db.setArchivoErrores(base.folder() + QStringLiteral("/BXERR.LOG"));
    dialogos->expectMessage(AnswerIgnore,
                            QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259) falla"));
    EXPECT_EQ(
        db.TratamientoErrores(ErrorInfo{-2147467259, QStringLiteral(" falla "), QStringLiteral("Origen")},
                              std::nullopt, QStringLiteral("Cfg")),
        AnswerIgnore);
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral("Origen - Cfg Aviso al operador!!! - 5 "));
    // 18 is Abort, Retry, Ignore (2) plus the critical icon (16).
    EXPECT_EQ(dialogos->prompts()[0].style, 18);
    QFile log(db.ArchivoErrores());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString linea = QString::fromLatin1(log.readAll());
    // The line names the routine, repeats the message and ends with the answer in words, "Ignorar"
    // for AnswerIgnore.
    EXPECT_TRUE(linea.contains(
        QStringLiteral(" Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (-2147467259) falla "
                       "Respondio : Ignorar\r\n")))
        << linea.toStdString();
    log.close();
    // The log is removed so that the last check can tell whether the calls below wrote a new one.
    QFile::remove(db.ArchivoErrores());

    // Number 0, or silenced: nothing shown, no file.
    EXPECT_EQ(db.TratamientoErrores(ErrorInfo{0, QStringLiteral("x"), QString()}), 0);
    db.SinMensajes = true;
    // A real error number this time: it is SinMensajes that keeps both the dialog and the log
    // away, and 0 is returned in place of an answer.
    EXPECT_EQ(db.TratamientoErrores(ErrorInfo{5, QStringLiteral("x"), QString()}), 0);
    EXPECT_FALSE(QFile::exists(db.ArchivoErrores()));
}

} // namespace
