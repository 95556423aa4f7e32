/*
 * Checks the access log and the time-outs and timings that start-up works with.
 * RegistraIngresoTarea adds a row to Control_Acceso and leaves its ID in gIdControlAcceso;
 * RegistrarEgreso later closes that row. The two lock tests hold the table from a second thread
 * with a connection of its own, and use promises to fix the order of the steps instead of
 * sleeping. The remaining tests cover the command time-out taken from the statistics database and
 * the arithmetic and layout of the timing lines.
 */
#include "startup/EntornoInicio.h"

#include "common/Configuracion.h"
#include "platform/ado/LockWait.h"
#include "platform/schema/FamilySchema.h"
#include "startup/Estadisticas.h"
#include "support/ScriptedDialogs.h"
#include "support/Waiting.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

using namespace corvina;
using namespace corvina::test;

namespace {

// Adds only a suite name: EntornoInicio opens the demo database as gDB() before each test and sets
// gIdControlAcceso back to 0 after it.
class ControlAcceso : public EntornoInicio {};

} // namespace

TEST_F(ControlAcceso, ExitTimeIsWrittenOnceAndOnlyOnTheRunsOwnRow)
{
    // The apostrophe shows how names are stored: o'brien becomes OBRIEN in Usuario and obrien in
    // NombreUsuario.
    gUsuarioSistema = QStringLiteral("o'brien");
    RegistraIngresoTarea(QString());
    ASSERT_NE(gIdControlAcceso, 0);
    const std::int32_t propia = gIdControlAcceso;
    // Another run signs in after us: its row must stay open when we leave.
    m_base->exec(QStringLiteral("INSERT INTO Control_Acceso (Maquina, Usuario, Ingreso) VALUES ('OTRA', 'X', "
                                "'01/01/26 10:00')"));
    EXPECT_EQ(m_base->count(
                  QStringLiteral("Control_Acceso"),
                  QStringLiteral("ID = %1 AND Usuario = 'OBRIEN' AND NombreUsuario = 'obrien'").arg(propia)),
              1)
        << "values lose their apostrophes as the family stores them";

    // The row is closed by hand first, so RegistrarEgreso finds an exit time already there and
    // must not overwrite it.
    m_base->exec(QStringLiteral("UPDATE Control_Acceso SET EGRESO = 'a mano' WHERE ID = %1").arg(propia));
    RegistrarEgreso();
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"), QStringLiteral("EGRESO = 'a mano'")), 1)
        << "a closed row keeps its first exit time";
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"),
                            QStringLiteral("Maquina = 'OTRA' AND EGRESO IS NULL")),
              1);
}

// Another program writing when this one starts: the access-log row waits for the lock, as every
// statement does, instead of being lost.
TEST_F(ControlAcceso, TheRowWaitsForAnotherWritersLockAndIsWritten)
{
    // The other writer lets go once the row waits for it, however long the row takes to get there.
    struct AlEsperar : ado::LockWaitObserver {
        std::promise<void> esperando;
        // waiting can be called many times during one wait, and a second set_value on the promise
        // would throw. The exchange lets only the first call through, and the flag also tells the
        // test that a wait took place.
        bool dicho = false;
        bool waiting(std::chrono::milliseconds) override
        {
            if (!std::exchange(dicho, true))
                esperando.set_value();
            return true;
        }
        void waitEnded() override {}
    } observador;
    std::future<void> esperando = observador.esperando.get_future();
    // The observer is a local object, so the earlier one is put back before this function ends;
    // otherwise a dangling pointer would stay registered.
    ado::LockWaitObserver* anterior = ado::lockWaitObserver();
    ado::setLockWaitObserver(&observador);
    std::promise<void> bloqueada;
    std::thread otro([&] {
        ado::Connection cn;
        ASSERT_TRUE(cn.open(m_base->connectionString()));
        ASSERT_TRUE(cn.beginTrans());
        // The insert takes the database's write lock, and the open transaction keeps it until
        // commitTrans.
        cn.executeNative(
            QStringLiteral("INSERT INTO Control_Acceso (Maquina, Usuario) VALUES ('OTRA', 'X')"));
        bloqueada.set_value();
        // The wait has a limit so that a row which does not wait for the lock ends in a failed
        // check on dicho, not in a test that hangs.
        esperando.wait_for(std::chrono::milliseconds(kGenerousWaitMs));
        cn.commitTrans();
        cn.close();
    });
    // Without this the row could be written before the other thread holds the lock, and there
    // would be nothing to wait for.
    bloqueada.get_future().wait();
    gUsuarioSistema = QStringLiteral("ANA");
    RegistraIngresoTarea(QString());
    otro.join();
    ado::setLockWaitObserver(anterior);
    EXPECT_TRUE(observador.dicho) << "the row did not wait for the lock";
    EXPECT_NE(gIdControlAcceso, 0);
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"), QStringLiteral("Usuario = 'ANA'")), 1);
}

// A lock held past the session's command time-out: the row is given up, and that is said.
TEST_F(ControlAcceso, ARowGivenUpToALockIsSaid)
{
    // One signal in each direction: bloqueada says that the lock is held, soltar that it may be
    // let go.
    std::promise<void> bloqueada;
    std::promise<void> soltar;
    std::thread otro([&] {
        ado::Connection cn;
        ASSERT_TRUE(cn.open(m_base->connectionString()));
        ASSERT_TRUE(cn.beginTrans());
        cn.executeNative(
            QStringLiteral("INSERT INTO Control_Acceso (Maquina, Usuario) VALUES ('OTRA', 'X')"));
        bloqueada.set_value();
        soltar.get_future().wait();
        cn.commitTrans();
        cn.close();
    });
    bloqueada.get_future().wait();
    // Cut to one second so that the row is given up quickly. The connection is shared by the
    // program, so the old value is put back below.
    const int tiempo = gDB().gCnn.commandTimeout();
    gDB().gCnn.setCommandTimeout(1);
    ScopedScriptedDialogs mensajes;
    mensajes->expectMessage(AnswerOK,
                            QStringLiteral("No se pudo registrar el ingreso en el registro de accesos "
                                           "(Control_Acceso): la base de datos siguio bloqueada"));
    gUsuarioSistema = QStringLiteral("ANA");
    // Started before the call, so the time measured here covers the whole wait and can serve as
    // the upper limit for the seconds in the message.
    QElapsedTimer reloj;
    reloj.start();
    RegistraIngresoTarea(QString());
    // Released only after RegistraIngresoTarea has returned, so the row had no chance to get the
    // lock late. The join needs it too, as the other thread waits for this signal.
    soltar.set_value();
    otro.join();
    gDB().gCnn.setCommandTimeout(tiempo);
    EXPECT_EQ(mensajes->pending(), 0u);
    // The time it really waited, in Spanish: neither the error's number nor the database's own words.
    ASSERT_FALSE(mensajes->prompts().empty());
    // Anchored at both ends, so any extra text, such as the database's own error, makes the match
    // fail. The number of seconds is captured for the limits below.
    const QRegularExpressionMatch dicho =
        QRegularExpression(QStringLiteral("^No se pudo registrar el ingreso en el registro de accesos "
                                          "\\(Control_Acceso\\): la base de datos siguio bloqueada por otro "
                                          "programa durante (\\d+) segundos?\\. El programa sigue sin "
                                          "registrar este ingreso\\.$"))
            .match(mensajes->prompts().back().text);
    ASSERT_TRUE(dicho.hasMatch()) << mensajes->prompts().back().text.toStdString();
    EXPECT_GE(dicho.captured(1).toInt(), 1);
    // Milliseconds are rounded up to whole seconds: 1350 ms gives (1350 + 999) / 1000 = 2, so a
    // message saying 1 or 2 seconds passes.
    EXPECT_LE(dicho.captured(1).toInt(), (reloj.elapsed() + 999) / 1000);
    EXPECT_EQ(gIdControlAcceso, 0);
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"), QStringLiteral("Usuario = 'ANA'")), 0);
}

TEST_F(ControlAcceso, RightsLookupLabelsTheRowWithTheTaskAndTakesNamesLiterally)
{
    m_base->exec(
        QStringLiteral("INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('', 'T1', 'hx_ventas', "
                       "'Ventas mostrador')"));
    // Read as a LIKE pattern, hx_ventas would also match hxAventas. This user holds both tasks,
    // and T2 is inserted first, so a pattern match could pick the wrong label.
    m_base->exec(
        QStringLiteral("INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('', 'T2', 'hxAventas', "
                       "'Otra tarea')"));
    m_base->exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ANA', 'T2')"));
    m_base->exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ANA', 'T1')"));
    gUsuarioSistema = QStringLiteral("ANA");
    RegistraIngresoTarea(QStringLiteral("hx_ventas"));
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"),
                            QStringLiteral("Tarea = 'VENTAS MOSTRADOR' AND Formulario = 'HX_VENTAS'")),
              1)
        << "\"_\" in a program name is no wildcard";

    // Under this program's own name the rights are not read.
    RegistraIngresoTarea(QStringLiteral("Corvina"));
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso"),
                            QStringLiteral("Formulario = 'CORVINA' AND (Tarea = '' OR Tarea IS NULL)")),
              1);
}

TEST_F(ControlAcceso, StatisticsDatabaseGivesTheCommandTimeOut)
{
    // Without a statistics database start-up goes on with 45 seconds.
    gTimeOut = 0;
    VerificaConexionBX();
    EXPECT_EQ(gTimeOut, 45);

    // The statistics database is looked for beside the main one under this name, so creating the
    // file is enough for the next call to find it.
    const QString estadisticas =
        QFileInfo(m_base->path()).absolutePath() + QStringLiteral("/BX_ESTADISTICAS.db");
    QString error;
    ASSERT_TRUE(createFamilyDatabase(estadisticas, false, &error)) << error.toStdString();
    VerificaConexionBX();
    EXPECT_EQ(gTimeOut, 45);
    EXPECT_EQ(CfgBX(QStringLiteral("TimeOut")), QStringLiteral("0")) << "a missing row is written as 0";

    // Only 120 is taken as it stands. A number that is too large, a text and zero all fall back to
    // 45.
    const std::pair<const char*, int> casos[] = {{"120", 120}, {"99999", 45}, {"abc", 45}, {"0", 45}};
    for (const auto& [valor, esperado] : casos) {
        GrabaCfgBX(QStringLiteral("TimeOut"), ado::Value(QString::fromLatin1(valor)), QString(), false,
                   QStringLiteral("BaseDeDatos"));
        VerificaConexionBX();
        EXPECT_EQ(gTimeOut, esperado) << valor;
    }
    // The fixture's TearDown closes gDB() but not the statistics connection, so this test closes
    // it and restores the default time-out itself.
    gDBEstadisticas().gCnn.close();
    gDBEstadisticas().gOpenFlag = false;
    gTimeOut = 45;
}

TEST(TiemposInicio, ElapsedTimeAcrossMidnightAndTheSwitchedOffLog)
{
    // Seconds since midnight wrap at 86400: from 86398 to 3 there are 2 seconds before midnight
    // and 3 after it, 5 in all.
    EXPECT_NEAR(SegundosTranscurridos(86398.0f, 3.0f), 5.0f, 0.01f);
    // A difference as small as 0.005 s counts as exactly zero.
    EXPECT_EQ(SegundosTranscurridos(100.0f, 100.005f), 0.0f);
    EXPECT_NEAR(SegundosTranscurridos(100.0f, 102.5f), 2.5f, 0.001f);
    EXPECT_TRUE(
        LineaPerf(QStringLiteral("VerificaConexion inicio"), 10.0f, QStringLiteral("UltimoValor=False"), 0.0f)
            .endsWith(QStringLiteral(" | PERF | VerificaConexion inicio | 0") + SeparadorDecimal() +
                      QStringLiteral("000s | UltimoValor=False")));
    // A negative time leaves out the seconds and a blank detail leaves out the last column, so the
    // line ends with its text.
    EXPECT_TRUE(LineaPerf(QStringLiteral("fin"), -1.0f, QStringLiteral("  "), 0.0f)
                    .endsWith(QStringLiteral("| PERF | fin")));
}
