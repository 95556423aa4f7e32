// The main window's load while another program holds the database's write lock: the access log's
// row waits under start-up's banner "Conectando Base de Datos", which shows its "Cancelar" for the
// wait. One Esc, or its close box, gives the wait up and the start with it: one message says how
// long it waited and the program ends, without going on to the window's load and a second wait. A
// wait given up in an earlier step (the settings' own write) ends the start there, with its one
// message. A lock that goes lets the start go on.

#include "startup/EntornoInicio.h"

#include "common/Configuracion.h"
#include "common/Dll_Display.h"
#include "common/ui/EsperaBloqueoQt.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "platform/ado/Connection.h"
#include "platform/ado/LockWait.h"
#include "platform/system/AppInfo.h"
#include "startup/ServiciosInicio.h"
#include "startup/ui/MainCorvina.h"
#include "startup/ui/VentanaPrincipal.h"
#include "support/ScriptedDialogs.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>

using namespace corvina;
using namespace corvina::test;

namespace {

class CargaBajoBloqueo : public EntornoInicio {
protected:
    void SetUp() override
    {
        EntornoInicio::SetUp();
        cerrarBase();
        instalarCartelQt();
        InstalarCartelInicio();
        AppInfo::setCommandLine(parametros());
        ASSERT_TRUE(otro.open(m_base->connectionString()));
        ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    }
    void TearDown() override
    {
        otro.executeNative(QStringLiteral("ROLLBACK"));
        AppInfo::setCommandLine(QString());
        qunsetenv("CORVINA_CLAVE_SISTEMA");
        serviciosInicio().cartelAbrir = nullptr;
        serviciosInicio().cartelCerrar = nullptr;
        setFabricaVistaCartel(nullptr);
        ado::setLockWaitObserver(nullptr);
        EntornoInicio::TearDown();
    }
    ado::Connection otro; // the other program, holding the write lock
};

} // namespace

TEST_F(CargaBajoBloqueo, OneEscOrTheCloseBoxEndsTheStartAfterOneMessageAndALockThatGoesLetsItGoOn)
{
    enum class Fin { Esc, Cierre, Soltar };
    struct Caso {
        const char* nombre;
        Fin fin;
        // The stored colours cannot be read (letters the colour of the background): loading the
        // settings writes them first, and that write is the first to meet the lock.
        bool coloresIguales;
        // What the one message says, whole (empty: no message).
        const char* mensaje;
    };
    const char* const kDelRegistro =
        "^No se pudo registrar el ingreso en el registro de accesos "
        "\\(Control_Acceso\\): se dejo de esperar a la base de datos, bloqueada "
        "por otro programa, despues de \\d+ segundos?\\. El programa se cierra\\.$";
    const Caso casos[] = {
        {"Esc at the access log", Fin::Esc, false, kDelRegistro},
        {"close box at the access log", Fin::Cierre, false, kDelRegistro},
        {"Esc at the settings", Fin::Esc, true,
         "^Se dejo de esperar a la base de datos, bloqueada por otro programa\\. El programa se cierra\\.$"},
        {"lock released", Fin::Soltar, false, ""},
    };
    const long listas = m_base->count(QStringLiteral("V_TA_TREVALO"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Fin fin = caso.fin;
        if (caso.coloresIguales) {
            otro.executeNative(QStringLiteral("ROLLBACK"));
            m_base->exec(
                QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '16774118' WHERE CLAVE = 'CLetra'"));
            ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
        }
        ScopedScriptedDialogs mensajes;
        if (fin != Fin::Soltar)
            mensajes->expectMessage(AnswerOK, QStringLiteral("e dejo de esperar a la base de datos"));
        // Each wait is answered once: with Esc, the banner's close box, or the other program letting go.
        int esperas = 0;
        QWidget* atendida = nullptr;
        QString titulo;
        bool cancelarVisible = false;
        QTimer prueba; // the test's own: not a window's
        prueba.setInterval(5);
        QObject::connect(&prueba, &QTimer::timeout, [&] {
            auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(esperaBloqueoQt()->cartel());
            if (!cartel || cartel == atendida)
                return;
            atendida = cartel;
            ++esperas;
            titulo = cartel->windowTitle();
            cancelarVisible = cartel->CmdDisplayCancelar->isVisible();
            if (fin == Fin::Esc)
                QTest::keyClick(cartel, Qt::Key_Escape);
            else if (fin == Fin::Cierre)
                cartel->close();
            else
                otro.executeNative(QStringLiteral("ROLLBACK"));
        });
        // Start-up takes the password out of the environment.
        qputenv("CORVINA_CLAVE_SISTEMA", kClaveDemo.toUtf8());
        prueba.start();
        sync::FrmSincronizar ventana;
        int salida = -1;
        try {
            CargarVentanaPrincipal(ventana);
        } catch (const TerminateRequested& termino) {
            salida = termino.exitCode;
        }
        prueba.stop();
        EXPECT_EQ(esperas, 1) << "start-up met the lock more than once";
        EXPECT_EQ(titulo, QStringLiteral("Conectando Base de Datos"));
        EXPECT_TRUE(cancelarVisible) << "start-up's banner showed no Cancelar for the wait";
        EXPECT_EQ(gCartel().vista(), nullptr) << "start-up's banner stayed up";
        EXPECT_EQ(mensajes->pending(), 0u);
        if (fin == Fin::Soltar) {
            EXPECT_EQ(salida, -1);
            EXPECT_TRUE(mensajes->prompts().empty());
            EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 1);
            EXPECT_GT(ventana.LvwDiario->topLevelItemCount(), 0) << "the window's load did not run";
            continue;
        }
        EXPECT_EQ(salida, CodigoSalida::Cancelado);
        // One message: the time it really waited, in Spanish, and that the program closes.
        ASSERT_EQ(mensajes->prompts().size(), 1u);
        const QString texto = mensajes->prompts().front().text;
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(caso.mensaje)).match(texto).hasMatch())
            << texto.toStdString();
        EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 0);
        EXPECT_EQ(m_base->count(QStringLiteral("V_TA_TREVALO")), listas) << "the window's load wrote lists";
        EXPECT_EQ(ventana.LvwDiario->topLevelItemCount(), 0) << "the window's load ran";
        gDB().gCnn.close();
        gDB().gOpenFlag = false;
        esperaBloqueoQt()->nuevaAccion();
        if (caso.coloresIguales) {
            otro.executeNative(QStringLiteral("ROLLBACK"));
            m_base->exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '0' WHERE CLAVE = 'CLetra'"));
            ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
        }
    }
}

// Another program holds the lock past the time-out (the statistics database's TimeOut, short here)
// and nobody presses anything. The access log's row waits once, the time-out: one message says so
// and that the program goes on without the row. Nothing after it waits for the same lock again
// (neither the failed row's error row nor the window's load), and the window opens about one
// time-out after an ordinary start would have. Its own commands wait again afterwards.
TEST_F(CargaBajoBloqueo, AWaitThatReachesTheTimeOutIsSaidOnceAndTheWindowOpensAfterOneTimeOut)
{
    constexpr int kSegundos = 3;
    otro.executeNative(QStringLiteral("ROLLBACK"));
    const QString estadisticas =
        QFileInfo(m_base->path()).absolutePath() + QStringLiteral("/BX_ESTADISTICAS.db");
    ASSERT_EQ(otro.executeNative(QStringLiteral("VACUUM INTO '%1'").arg(estadisticas)).failedStatements, 0);
    {
        ado::Connection bx;
        ASSERT_TRUE(bx.open(QStringLiteral("Provider=SQLite;Data Source=") + estadisticas));
        bx.execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"));
        bx.execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('BaseDeDatos', "
                                  "'TimeOut', '%1')")
                       .arg(kSegundos));
        ASSERT_TRUE(bx.errors().empty()) << bx.errors().descriptions().toStdString();
    }
    const auto arrancar = [&](sync::FrmSincronizar& ventana) {
        qputenv("CORVINA_CLAVE_SISTEMA", kClaveDemo.toUtf8());
        EXPECT_NO_THROW(CargarVentanaPrincipal(ventana));
    };
    {
        ScopedScriptedDialogs mensajes;
        sync::FrmSincronizar ventana;
        arrancar(ventana);
        EXPECT_TRUE(mensajes->prompts().empty());
        gDB().gCnn.close();
        gDB().gOpenFlag = false;
    }
    // As at the first start on a database: the window's load has its default list to write.
    m_base->exec(QStringLiteral("DELETE FROM V_TA_TREVALO WHERE Proveedor = 'Lista Default'"));
    const long accesos = m_base->count(QStringLiteral("Control_Acceso"));
    const long errores = m_base->count(QStringLiteral("AUX_ERR"));
    ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);

    ScopedScriptedDialogs mensajes;
    mensajes->expectMessage(AnswerOK, QStringLiteral("siguio bloqueada por otro programa"));
    // The waits, seen on their way to the windows' observer: those of a second or more, and how
    // long they all took together (the program's own measure, whatever the machine's speed).
    struct Contador : ado::LockWaitObserver {
        ado::LockWaitObserver* real = nullptr;
        std::chrono::milliseconds esta{0};
        std::chrono::milliseconds todas{0};
        int largas = 0;
        bool waiting(std::chrono::milliseconds esperado) override
        {
            esta = std::max(esta, esperado);
            return real->waiting(esperado);
        }
        void waitEnded() override
        {
            if (esta >= std::chrono::seconds(1))
                ++largas;
            todas += esta;
            esta = {};
            real->waitEnded();
        }
    } esperas;
    esperas.real = ado::lockWaitObserver();
    ASSERT_NE(esperas.real, nullptr);
    ado::setLockWaitObserver(&esperas);
    sync::FrmSincronizar ventana;
    arrancar(ventana);
    ado::setLockWaitObserver(esperas.real);
    EXPECT_EQ(mensajes->pending(), 0u);
    ASSERT_EQ(mensajes->prompts().size(), 1u);
    const QString texto = mensajes->prompts().front().text;
    // The time it waited, as the program measured it: the time-out, or a little more on a busy
    // machine.
    const QRegularExpressionMatch dicho =
        QRegularExpression(
            QStringLiteral("^No se pudo registrar el ingreso en el registro de accesos "
                           "\\(Control_Acceso\\): la base de datos siguio bloqueada por otro programa "
                           "durante (\\d+) segundos\\. El programa sigue sin registrar este ingreso\\.$"))
            .match(texto);
    ASSERT_TRUE(dicho.hasMatch()) << texto.toStdString();
    EXPECT_GE(dicho.captured(1).toInt(), kSegundos) << texto.toStdString();
    EXPECT_EQ(esperas.largas, 1) << "start-up waited for the lock more than once";
    // The error row and the window's load did not wait as long again.
    EXPECT_LT(esperas.todas, std::chrono::seconds(2 * kSegundos))
        << "start-up waited " << esperas.todas.count() << " ms for the lock in all";
    EXPECT_GT(ventana.LvwDiario->topLevelItemCount(), 0) << "the window's load did not run";
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), accesos);
    EXPECT_EQ(m_base->count(QStringLiteral("AUX_ERR")), errores);
    EXPECT_FALSE(ado::lockWaitAllowanceLeft().has_value()) << "the window's own commands would not wait";
    EXPECT_EQ(gCartel().vista(), nullptr) << "start-up's banner stayed up";
    gDBEstadisticas().gCnn.close();
    gDBEstadisticas().gOpenFlag = false;
}
