/*
 * Runs the whole start-up sign-in against a test database and checks how it ends: signed in,
 * refused, cancelled or without a connection. The fixture closes the database that EntornoInicio
 * opened, so that VerificaConexion has to connect by itself, and puts a scripted login form in
 * place of the real one. iniciar turns the end of the process into an exit code, while
 * ScopedScriptedDialogs holds the messages a test expects. The results are then read from the
 * program-wide session variables, the access log and the log files. Two further tests check
 * password hashing without a database.
 */
#include "startup/EntornoInicio.h"

#include "startup/ParametrosInicio.h"
#include "startup/ServiciosInicio.h"
#include "support/ScriptedDialogs.h"

#include "platform/koranet/KoraSistema.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>

using namespace corvina;
using namespace corvina::test;

namespace {

// The login form of the retry loop: gives the queued answers in order (std::nullopt: Cancelar).
class FormularioGuionado : public LoginPrompt {
public:
    std::deque<std::optional<DatosAcceso>> respuestas;
    // Counts each showing, including one that comes after the answers have run out.
    int veces = 0;
    std::optional<DatosAcceso> pedirDatos(DB_Dll&, const DatosAcceso& inicial) override
    {
        ++veces;
        EXPECT_FALSE(respuestas.empty()) << "the login form was shown once too often";
        // EXPECT_FALSE reports but does not return, and front() on an empty deque is undefined.
        // Answering as Cancelar also ends the retry loop instead of letting it go round forever.
        if (respuestas.empty())
            return std::nullopt;
        std::optional<DatosAcceso> r = respuestas.front();
        respuestas.pop_front();
        // An answer keeps the connection the form was offered, so a queued answer needs only a
        // user and a password. A cancelled one has nothing to fill in.
        if (r) {
            r->baseDatos = inicial.baseDatos;
            r->servidor = inicial.servidor;
        }
        return r;
    }
};

// The one message of a refused sign-in.
const QString kRechazo =
    QStringLiteral("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente");

// Server and database stay empty here; each login form fills them in its own way.
DatosAcceso conClave(const QString& clave)
{
    DatosAcceso d;
    d.usuarioSistema = QStringLiteral("SUPERVISOR");
    d.passwordSistema = clave;
    return d;
}

// The operator types a server and a database in the login form, with the demo password.
class FormularioConBase : public LoginPrompt {
public:
    // The parameters hide the members of the same name: inside the parentheses the name means the
    // parameter, outside them the member.
    FormularioConBase(QString servidor, QString baseDatos)
        : servidor(std::move(servidor)), baseDatos(std::move(baseDatos))
    {
    }
    // Ignores the connection it is offered and gives the same answer at each showing, so it suits
    // only tests in which that answer is accepted.
    std::optional<DatosAcceso> pedirDatos(DB_Dll&, const DatosAcceso&) override
    {
        DatosAcceso d = conClave(kClaveDemo);
        d.servidor = servidor;
        d.baseDatos = baseDatos;
        return d;
    }
    const QString servidor;
    const QString baseDatos;
};

class InicioSesion : public EntornoInicio {
protected:
    void SetUp() override
    {
        // The base class comes first: it needs the open database to store the password of
        // SUPERVISOR. Only then can the connection be closed and left for start-up to open.
        EntornoInicio::SetUp();
        cerrarBase();
        m_formulario = std::make_shared<FormularioGuionado>();
        // The fixture keeps its own pointer to the form so that tests can queue answers and read
        // veces. EntornoInicio's TearDown takes the form out again.
        setLoginPrompt(m_formulario);
    }

    // Runs start-up; the exit code when it ended the process, -1 when it returned.
    int iniciar(const QString& cadena)
    {
        QString conexion;
        long cursor = 3;
        // EntornoInicio installs a terminate handler that throws TerminateRequested, so a start
        // that would end the process comes back here with its exit code.
        try {
            VerificaConexion(false, cadena, conexion, cursor);
        } catch (const TerminateRequested& fin) {
            return fin.exitCode;
        }
        return -1;
    }

    // Failed sign-ins are recorded as actions in V_MV_CPTEACCIONES, apart from Control_Acceso,
    // which holds the accesses that succeeded.
    long intentosFallidos()
    {
        return m_base->count(QStringLiteral("V_MV_CPTEACCIONES"),
                             QStringLiteral("SYSTEMUSER = 'Intento de inicio de sesion fallido'"));
    }

    std::shared_ptr<FormularioGuionado> m_formulario;
};

} // namespace

TEST_F(InicioSesion, RightPasswordFromTheLaunchersEnvironmentSignsInAndRecordsTheAccess)
{
    ScopedScriptedDialogs mensajes;
    // The launcher hands the password over in this variable; start-up reads it and then removes it
    // from the environment.
    qputenv(kVariableClaveSistema, kClaveDemo.toUtf8());
    EXPECT_EQ(iniciar(parametros(QStringLiteral(" @Caja=2;"))), -1);
    EXPECT_FALSE(qEnvironmentVariableIsSet(kVariableClaveSistema))
        << "children must not inherit the password";
    EXPECT_EQ(gUsuarioSistema, QStringLiteral("SUPERVISOR"));
    EXPECT_TRUE(gEsAdministrador);
    EXPECT_TRUE(gDB().gEsAdmin);
    EXPECT_EQ(gCaja, QStringLiteral("2"));
    EXPECT_EQ(gDB().gCnn.isolationLevel(), 256) << "reads do not wait behind writers";
    // The password from the environment was enough, so the login form did not come up.
    EXPECT_EQ(m_formulario->veces, 0);
    EXPECT_EQ(
        m_base->count(
            QStringLiteral("Control_Acceso"),
            QStringLiteral("Usuario = 'SUPERVISOR' AND NombreUsuario = 'SUPERVISOR' AND EGRESO IS NULL")),
        1);
    EXPECT_NE(gIdControlAcceso, 0);

    RegistrarEgreso();
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"), QStringLiteral("EGRESO IS NOT NULL")), 1);
    EXPECT_TRUE(mensajes->prompts().empty());
}

// The error log goes to the data folder, and to the temporary folder when the data folder's
// "BXERR.LOG" cannot be written (here a folder has its name).
TEST_F(InicioSesion, StartUpPutsTheErrorLogInTheDataFolderElseInTheTemporaryFolder)
{
    ScopedScriptedDialogs mensajes;
    qputenv(kVariableClaveSistema, kClaveDemo.toUtf8());
    ASSERT_EQ(iniciar(parametros()), -1);
    EXPECT_EQ(RutaLogErrores(), m_home.filePath(QStringLiteral("BXERR.LOG")));

    // Ends the first run as a real exit would, so that the second start connects afresh.
    RegistrarEgreso();
    gDB().gCnn.close();
    gDB().gOpenFlag = false;
    // A file of this name would make mkdir fail. The result is not checked because the log may not
    // have been written yet.
    QFile::remove(m_home.filePath(QStringLiteral("BXERR.LOG")));
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("BXERR.LOG")));
    // Set again because the first start removed it; without it the second start would bring up the
    // login form, which has no answers queued.
    qputenv(kVariableClaveSistema, kClaveDemo.toUtf8());
    ASSERT_EQ(iniciar(parametros()), -1);
    EXPECT_EQ(RutaLogErrores(), Files::tempFolder() + QStringLiteral("/BXERR.LOG"));
}

TEST_F(InicioSesion, ThreeWrongPasswordsEndWithTooManyAttempts)
{
    ScopedScriptedDialogs mensajes;
    // The refusal of the password in the start-up string. The loop adds one for each of the three
    // answers in the form, so four refusals are shown before the final message.
    mensajes->expectMessage(AnswerOK, kRechazo);
    for (int i = 0; i < 3; ++i) {
        mensajes->expectMessage(AnswerOK, kRechazo);
        m_formulario->respuestas.push_back(conClave(QStringLiteral("clave-equivocada")));
    }
    mensajes->expectMessage(AnswerOK, QStringLiteral("Demasiados intentos para iniciar sesion!"));

    EXPECT_EQ(iniciar(parametros(QStringLiteral(" @Password=otra;"))), CodigoSalida::UsuarioRechazado);
    EXPECT_EQ(mensajes->pending(), 0u);
    // Three rows for four refusals: the answers given in the form are recorded, the password from
    // the start-up string is not among them.
    EXPECT_EQ(intentosFallidos(), 3);
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 0);
    EXPECT_FALSE(gEsAdministrador) << "a failed check grants nothing";
}

TEST_F(InicioSesion, CancelInTheRetryFormEndsAtOnceWithoutAMessage)
{
    ScopedScriptedDialogs mensajes;
    // No password was given: the form comes first, the message only after its refusal.
    mensajes->expectMessage(AnswerOK, kRechazo);
    // A wrong password and then Cancelar: the form is shown twice, but only the first answer
    // counts as a failed attempt.
    m_formulario->respuestas = {conClave(QStringLiteral("mala")), std::nullopt};

    EXPECT_EQ(iniciar(parametros()), CodigoSalida::Cancelado);
    EXPECT_EQ(mensajes->pending(), 0u);
    EXPECT_EQ(m_formulario->veces, 2);
    EXPECT_EQ(intentosFallidos(), 1);
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 0);
}

TEST_F(InicioSesion, WithoutAPasswordTheFormComesFirstAndNothingIsReportedRefused)
{
    ScopedScriptedDialogs mensajes; // nothing may be shown
    m_formulario->respuestas = {conClave(kClaveDemo)};
    EXPECT_EQ(iniciar(parametros()), -1);
    EXPECT_EQ(m_formulario->veces, 1);
    // Starting without a password is not an attempt, so bringing up the form must leave no failed
    // sign-in behind.
    EXPECT_EQ(intentosFallidos(), 0);
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 1);
}

TEST_F(InicioSesion, UserNamedLikeTheDatabaseNeedsAPasswordAsAnyOther)
{
    // The family's programs let a user named like the database in with any password.
    cerrarBase();
    // UsuarioValido looks the user up through gDB(), which SetUp left closed.
    abrirBase();
    // The row is an administrator named like the database, and its stored password "!" matches
    // nothing. Letting this user in would therefore also show in gEsAdministrador.
    m_base->exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador) "
                                "VALUES ('demo', 'KORA', '!', 1)"));
    EXPECT_FALSE(UsuarioValido(QStringLiteral("demo"), QString()));
    EXPECT_FALSE(UsuarioValido(QStringLiteral("DEMO"), QStringLiteral("demo")));
    EXPECT_FALSE(gEsAdministrador);
    EXPECT_TRUE(UsuarioValido(QStringLiteral("  SUPERVISOR "), kClaveDemo)) << "blanks around the user";
    // The blanks are ignored when the user is looked up, but the name is kept as it was typed.
    EXPECT_EQ(gUsuarioSistema, QStringLiteral("  SUPERVISOR "));
    // The quotes have to be taken as part of the name. Placed in the SQL as they are, OR '1'='1'
    // would hold for each row and find a user.
    EXPECT_FALSE(UsuarioValido(QStringLiteral("O'Brien' OR '1'='1"), kClaveDemo));
}

TEST_F(InicioSesion, UnattendedStartWithoutConnectionDataLeavesALogLineAndEnds)
{
    ScopedScriptedDialogs mensajes; // nothing may be asked
    // @ParametroAdicional makes the start unattended. With no server to connect to, it must end by
    // itself instead of bringing up the login form.
    EXPECT_EQ(iniciar(QStringLiteral("@ParametroAdicional=Proveedor Demo;")), CodigoSalida::SinConexion);
    EXPECT_EQ(m_formulario->veces, 0);
    QFile log(RutaLogSincronizacion());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Inicio desatendido sin datos de conexion"));
}

TEST_F(InicioSesion, PasswordSetByThisProgramLeavesTheFamilysStoredPasswordAlone)
{
    // A database made before this program kept passwords of its own: the table appears on the
    // first password stored, and the family's column keeps what the family wrote.
    m_base->exec(QStringLiteral("DROP TABLE CORVINA_CLAVES"));
    m_base->exec(
        QStringLiteral("UPDATE TA_USUARIOS SET Password = 'Z4#familia' WHERE NOMBRE = 'SUPERVISOR'"));
    // A second row for the same user under another system, so that storing one password has to
    // reach two rows.
    m_base->exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador) "
                                "VALUES ('SUPERVISOR', 'hx417pl', 'Q9#otra', 0)"));
    abrirBase();
    EXPECT_FALSE(UsuarioValido(QStringLiteral("SUPERVISOR"), kClaveDemo)) << "no password kept yet";
    // The name is given in lower case with a blank at the end and still finds both rows; the
    // result is the number of users whose password was set.
    ASSERT_EQ(AsignarClaveUsuario(QStringLiteral("supervisor "), kClaveDemo), 2) << "both systems' rows";
    cerrarBase();

    ScopedScriptedDialogs mensajes;
    EXPECT_EQ(iniciar(parametros(QStringLiteral(" @Password=") + kClaveDemo + QLatin1Char(';'))), -1);
    EXPECT_EQ(gUsuarioSistema, QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(m_base->count(QStringLiteral("TA_USUARIOS"), QStringLiteral("Password = 'Z4#familia'")), 1);
    EXPECT_EQ(m_base->count(QStringLiteral("TA_USUARIOS"), QStringLiteral("Password = 'Q9#otra'")), 1);
    // One entry for each of the two user rows, stored as a hash that names its method, not as the
    // password itself.
    EXPECT_EQ(m_base->count(QStringLiteral("CORVINA_CLAVES"), QStringLiteral("Clave LIKE 'pbkdf2-sha256$%'")),
              2);

    // Setting it again replaces this program's password; the family's stays.
    ASSERT_EQ(AsignarClaveUsuario(QStringLiteral("SUPERVISOR"), QStringLiteral("Nueva 2")), 2);
    EXPECT_FALSE(UsuarioValido(QStringLiteral("SUPERVISOR"), kClaveDemo));
    EXPECT_TRUE(UsuarioValido(QStringLiteral("SUPERVISOR"), QStringLiteral("Nueva 2")));
    // Still two entries: the new password took the place of the old one and added no rows.
    EXPECT_EQ(m_base->count(QStringLiteral("CORVINA_CLAVES")), 2);
    EXPECT_EQ(m_base->count(QStringLiteral("TA_USUARIOS"), QStringLiteral("Password = 'Z4#familia'")), 1);
}

TEST_F(InicioSesion, DatabaseTypedInTheLoginFormGetsTheLoginOfTheDatabaseNameRule)
{
    // Written before the start, because the setting is read from the data folder while connecting.
    QFile ini(m_home.filePath(QStringLiteral("corvina.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[BaseDeDatos]\nCredencialesPorNombreBase=SI\n");
    ini.close();
    setLoginPrompt(std::make_shared<FormularioConBase>(servidor(), QStringLiteral("demo")));
    ScopedScriptedDialogs mensajes;
    // The string names no server, and without @ParametroAdicional the start is attended, so the
    // login form is asked for the connection.
    EXPECT_EQ(iniciar(QString::fromLatin1(" ; @Caja=1;")), -1);
    EXPECT_EQ(gDB().gDBName, QStringLiteral("demo"));
    // With the setting on, the database name serves as login and as password too: "demo" for all
    // three.
    EXPECT_EQ(gDB().gUsuario, QStringLiteral("demo"));
    EXPECT_EQ(gDB().gUserPassWord, QStringLiteral("demo"));
}

TEST_F(InicioSesion, MissingDatabaseFileIsNotCreatedAndEndsTheStart)
{
    const QString falta = m_home.filePath(QStringLiteral("falta.db"));
    ScopedScriptedDialogs mensajes;
    // Answering No declines another try, so the start ends with SinConexion instead of asking
    // again.
    mensajes->expectMessage(AnswerNo, QStringLiteral("No existe la base de datos"));
    EXPECT_EQ(iniciar(QStringLiteral("@Server=sqlite:") + falta +
                      QStringLiteral("; @DbName=demo; @Usuario=SUPERVISOR; @Password=x;")),
              CodigoSalida::SinConexion);
    // SQLite creates a missing file when it opens one in its default mode. An empty database left
    // here would hide the mistake in the path at the next start.
    EXPECT_FALSE(QFile::exists(falta));
    EXPECT_EQ(mensajes->pending(), 0u);
}

// Unattended, nobody can answer whether to try again: the day's log says in a sentence that the
// database could not be reached, names the server as it was written, and asks nothing.
TEST_F(InicioSesion, AnUnattendedStartThatCannotReachTheDatabaseSaysSoInTheLog)
{
    const QString noEsBase = m_home.filePath(QStringLiteral("no_es_base.db"));
    QFile basura(noEsBase);
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    // A file that exists but lacks the SQLite header, so the failure comes from reading it and not
    // from its absence.
    basura.write(QByteArray(4096, 'x'));
    basura.close();
    const struct {
        QString servidor;
        const char* causa;
    } casos[] = {
        {QStringLiteral("sqlite:") + m_home.filePath(QStringLiteral("falta.db")),
         "No existe la base de datos"},
        {QStringLiteral("sqlite:") + noEsBase, "file is not a database"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor.toStdString());
        ScopedScriptedDialogs mensajes; // nothing may be asked
        EXPECT_EQ(iniciar(QStringLiteral("@Server=") + c.servidor +
                          QStringLiteral("; @DbName=demo; @Usuario=SUPERVISOR; @Password=x; "
                                         "@ParametroAdicional=Proveedor Demo;")),
                  CodigoSalida::SinConexion);
        EXPECT_TRUE(mensajes->prompts().empty());
        QFile log(RutaLogSincronizacion());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString lineas = QString::fromUtf8(log.readAll());
        const QString esperada =
            QStringLiteral("Inicio desatendido: no se pudo conectar con la base de datos "
                           "\"demo\" en el servidor \"") +
            c.servidor + QStringLiteral("\": ");
        ASSERT_TRUE(lineas.contains(esperada)) << lineas.toStdString();
        // The log may hold lines from the earlier case, so the cause is looked for only from the
        // last matching line onwards.
        EXPECT_TRUE(lineas.mid(lineas.lastIndexOf(esperada)).contains(QLatin1String(c.causa)))
            << lineas.toStdString();
        // The question about trying again belongs on the screen only, and the server has to appear
        // without \KORANET added to it.
        EXPECT_FALSE(lineas.contains(QStringLiteral("Intentarlo"))) << lineas.toStdString();
        EXPECT_FALSE(lineas.contains(QStringLiteral("\\KORANET"))) << lineas.toStdString();
    }
}

TEST(ClaveUsuario, OnlyTheExactPasswordMatchesItsSaltedHash)
{
    // A low count keeps the test quick. No fixture resets it here, so the test sets it back to 0
    // at its end.
    FijarIteracionesParaPruebas(1000);
    const QString hash = HashClaveUsuario(QStringLiteral("Secreta ñ 1"));
    EXPECT_NE(hash, HashClaveUsuario(QStringLiteral("Secreta ñ 1"))) << "every hash has its own salt";
    EXPECT_FALSE(hash.contains(QStringLiteral("Secreta")));
    EXPECT_TRUE(VerificarClaveUsuario(QStringLiteral("Secreta ñ 1"), hash));
    // Near misses: another case, a blank at the end and an empty password. Nothing is trimmed or
    // folded, unlike the user's name.
    for (const QString& otra : {QStringLiteral("secreta ñ 1"), QStringLiteral("Secreta ñ 1 "), QString()})
        EXPECT_FALSE(VerificarClaveUsuario(otra, hash)) << otra.toStdString();
    // Stored values that are no usable hash: a marker, nothing, the plain password itself, a hash
    // with zero iterations and one with another prefix. Each must be refused, even with the
    // password that would otherwise be right.
    for (const QString& guardada : {QStringLiteral("!"), QString(), QStringLiteral("Secreta ñ 1"),
                                    QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"), QStringLiteral("k1:abc")})
        EXPECT_FALSE(VerificarClaveUsuario(QStringLiteral("Secreta ñ 1"), guardada))
            << guardada.toStdString();
    FijarIteracionesParaPruebas(0);
}

// Hashes stored before keep matching: the derivation is PBKDF2-HMAC-SHA-256 as RFC 8018 gives it
// (the published vector for "password" and "salt"), and a hash of the default strength written by
// another implementation of it.
TEST(ClaveUsuario, HashesOfEveryImplementationOfTheDerivationMatch)
{
    // The stored form is method, iterations, salt and derived key, separated by "$", the last two
    // in Base64. The iteration count is read from the stored value, so hashes made with 4096 and
    // with 200000 can both be checked.
    const QString vector =
        QStringLiteral("pbkdf2-sha256$4096$") + QString::fromLatin1(QByteArrayLiteral("salt").toBase64()) +
        QLatin1Char('$') +
        QString::fromLatin1(
            QByteArray::fromHex("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a")
                .toBase64());
    EXPECT_TRUE(VerificarClaveUsuario(QStringLiteral("password"), vector));
    EXPECT_FALSE(VerificarClaveUsuario(QStringLiteral("Password"), vector));
    const QString guardada = QStringLiteral(
        "pbkdf2-sha256$200000$MDEyMzQ1Njc4OWFiY2RlZg==$i7IhT4hUqt96Vzv3YsbPZI+Mlw12eZ3L1/8wOShzRCY=");
    EXPECT_TRUE(VerificarClaveUsuario(QStringLiteral("Secreta ñ 1"), guardada));
}

TEST_F(InicioSesion, UnattendedStartTakesConnectionDataAndUserFromTheSharedIniFile)
{
    // A folder apart from CORVINA_HOME, since the shared ini file is looked for beside the
    // program.
    QTemporaryDir programa;
    AppInfo::setProgramFolder(programa.path());
    QFile ini(programa.filePath(QStringLiteral("hx417pl.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The section name joins the computer, "|", the Windows user and "BaseDeDatos" with nothing
    // before the last part. For computer caja1 and user ana it is [CAJA1|ANABaseDeDatos]. User and
    // password are written through EncriptarClave, server and database name as plain text.
    ini.write("[" + (NombrePC().toUpper() + QStringLiteral("|") + UsuarioWindows().toUpper()).toUtf8() +
              "BaseDeDatos]\nServidor=" + servidor().toUtf8() +
              "\nDbName=demo\nUsuario=" + EncriptarClave(QStringLiteral("SUPERVISOR")).toUtf8() +
              "\nUserPassWord=" + EncriptarClave(kClaveDemo).toUtf8() + "\n");
    ini.close();
    ScopedScriptedDialogs mensajes;
    const int codigo = iniciar(QStringLiteral("@ParametroAdicional=Proveedor Demo;"));
    // Put back before the checks, because the program folder is program-wide and this temporary
    // one is deleted when the test ends.
    AppInfo::setProgramFolder(QString());
    EXPECT_EQ(codigo, -1);
    EXPECT_EQ(gParametroAdicional, QStringLiteral("Proveedor Demo"));
    EXPECT_EQ(gUsuarioSistema, QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 1);
    EXPECT_EQ(m_formulario->veces, 0);
}

TEST_F(InicioSesion, RetryFormNamingAnotherDatabaseConnectsThereAndSignsIn)
{
    TestDatabase otra(true);
    // AsignarClaveUsuario works on whatever gDB() has open, so the connection is pointed at the
    // second database for a moment to give SUPERVISOR a password there.
    gDB().gServidor = QStringLiteral("sqlite:") + otra.path();
    gDB().gDBName = QStringLiteral("otra");
    gDB().OpenServerADODB(false, 3, QString(), false, false);
    ASSERT_TRUE(gDB().gOpenFlag);
    ASSERT_EQ(AsignarClaveUsuario(QStringLiteral("SUPERVISOR"), kClaveDemo), 1);
    cerrarBase();

    ScopedScriptedDialogs mensajes;
    // Only one refusal: the wrong password fails against the first database, and the answer in the
    // form is then checked against the second.
    mensajes->expectMessage(AnswerOK, kRechazo);
    // The operator types the other database's server and name in the retry form.
    setLoginPrompt(
        std::make_shared<FormularioConBase>(QStringLiteral("sqlite:") + otra.path(), QStringLiteral("otra")));

    EXPECT_EQ(iniciar(parametros(QStringLiteral(" @Password=equivocada;"))), -1);
    EXPECT_EQ(gDB().gDBName, QStringLiteral("otra"));
    // The access is recorded in the database the user ended up in, and the one tried first gets no
    // row.
    EXPECT_EQ(otra.count(QStringLiteral("Control_Acceso")), 1);
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 0);
    EXPECT_EQ(mensajes->pending(), 0u);
}
