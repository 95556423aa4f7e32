// The built program itself, started as a child process.
#include "startup/EntornoInicio.h"

#include "startup/ParametrosInicio.h"
#include "startup/ServiciosInicio.h"
#include "support/Waiting.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <unistd.h>

using namespace corvina;
using namespace corvina::test;

namespace {

// Runs the built program against the database that EntornoInicio prepares. cerrarBase() is called
// before the child starts, and m_base still serves afterwards to count the rows the child wrote.
class Programa : public EntornoInicio {
protected:
    void SetUp() override
    {
        EntornoInicio::SetUp();
        cerrarBase();
    }

    QProcessEnvironment entornoBase() const
    {
        // The child inherits the caller's environment, except that CORVINA_HOME points into the
        // test's own directory. The display variables and the password are removed, so the machine
        // running the tests cannot decide whether a start is interactive or signs in; each test
        // puts back just what it needs.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("CORVINA_HOME"), m_home.path());
        for (const char* variable :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CORVINA_CLAVE_SISTEMA"})
            e.remove(QString::fromLatin1(variable));
        return e;
    }
};

} // namespace

TEST_F(Programa, InteractiveStartSignsInShowsTheWindowAndRecordsTheExitTimeWhenClosed)
{
    QProcess programa;
    QProcessEnvironment entorno = entornoBase();
    // Qt's offscreen platform lets the child open its window without a display server.
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    entorno.insert(QString::fromLatin1(kVariableClaveSistema), kClaveDemo);
    programa.setProcessEnvironment(entorno);
    programa.start(QStringLiteral(CORVINA_PROGRAMA), {parametros(QStringLiteral(" @Caja=1;"))});
    ASSERT_TRUE(programa.waitForStarted(kGenerousWaitMs));

    QByteArray errores;
    // One deadline bounds the whole loop, while the 200 ms slices let it notice early that the
    // child has ended. The output is accumulated because the awaited text may arrive split over
    // two reads.
    const QDeadlineTimer limite(kGenerousWaitMs);
    while (!errores.contains("Ventana principal abierta") && programa.state() == QProcess::Running &&
           !limite.hasExpired()) {
        programa.waitForReadyRead(200);
        errores += programa.readAllStandardError();
    }
    ASSERT_TRUE(errores.contains("Ventana principal abierta")) << errores.constData();
    // While the window is open the access row exists with no exit time; closing the program has to
    // fill in EGRESO on it.
    EXPECT_EQ(
        m_base->count(QStringLiteral("Control_Acceso"),
                      QStringLiteral("Usuario = 'SUPERVISOR' AND Formulario = 'CORVINA' AND EGRESO IS NULL")),
        1);

    // The window is closed as a session end closes it.
    programa.terminate();
    // On Unix terminate() sends SIGTERM. A process killed by that signal would be reported as
    // CrashExit, so NormalExit with code 0 shows that the program caught it and closed in order.
    ASSERT_TRUE(programa.waitForFinished(kGenerousWaitMs));
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"), QStringLiteral("EGRESO IS NOT NULL")), 1);
    EXPECT_FALSE(errores.contains(kClaveDemo.toUtf8()));
}

TEST_F(Programa, UnattendedStartWithoutConnectionDataEndsAtOnceWithALogLine)
{
    QProcess programa;
    programa.setProcessEnvironment(entornoBase());
    // Runs in the child between fork and exec, where only async-signal-safe calls such as close()
    // are allowed. With standard input closed the child has nobody to ask.
    programa.setChildProcessModifier([] { ::close(STDIN_FILENO); });
    programa.start(QStringLiteral(CORVINA_PROGRAMA), {QStringLiteral("@ParametroAdicional=Proveedor Demo;")});
    // Ends by itself: nothing to answer, no reconnection attempts left running.
    ASSERT_TRUE(programa.waitForFinished(kGenerousWaitMs)) << "the unattended start waited for something";
    // Checked before the exit code, which has a meaning only after a normal exit.
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), CodigoSalida::SinConexion);
    // The path is worked out in this process but the file is written by the child, so both have to
    // resolve to the same directory.
    QFile log(RutaLogSincronizacion());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_TRUE(log.readAll().contains(" - Inicio desatendido sin datos de conexion"));
}

TEST_F(Programa, UnattendedStartWithAWrongPasswordEndsWithALogLine)
{
    QProcess programa;
    QProcessEnvironment entorno = entornoBase();
    // The user, server and database are right and only the password is wrong, so the start gets as
    // far as the sign-in and is refused there.
    entorno.insert(QString::fromLatin1(kVariableClaveSistema), QStringLiteral("equivocada"));
    programa.setProcessEnvironment(entorno);
    programa.setChildProcessModifier([] { ::close(STDIN_FILENO); });
    programa.start(QStringLiteral(CORVINA_PROGRAMA),
                   {parametros(QStringLiteral(" @ParametroAdicional=Proveedor Demo;"))});
    ASSERT_TRUE(programa.waitForFinished(kGenerousWaitMs));
    EXPECT_EQ(programa.exitCode(), CodigoSalida::UsuarioRechazado);
    QFile log(RutaLogSincronizacion());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("el usuario o la clave de \"SUPERVISOR\" no son validos"));
    // A refused sign-in leaves no row in the access log.
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 0);
}
