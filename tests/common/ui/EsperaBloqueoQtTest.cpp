// A statement that waits for another program's lock: the wait's banner belongs to the window it
// stands over and takes a real click on its "Cancelar", the window takes none meanwhile, and
// none of its timers or queued keys runs before the database answers; a close asked for during the
// wait gives the wait up and is done once the statement has ended.

#include "common/ui/EsperaBloqueoQt.h"
#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "platform/ado/Connection.h"
#include "platform/ado/LockWait.h"

#include "support/NextModal.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace corvina {
namespace {

class EsperaBloqueo : public ::testing::Test {
protected:
    void SetUp() override
    {
        instalarCartelQt();
        const QString cs =
            QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("f.db"));
        ASSERT_TRUE(otro.open(cs));
        ASSERT_TRUE(propia.open(cs));
        propia.execute(QStringLiteral("CREATE TABLE t (n int)"));
        propia.setCommandTimeout(30);
        ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    }
    void TearDown() override
    {
        otro.executeNative(QStringLiteral("ROLLBACK"));
        setFabricaVistaCartel(nullptr);
        ado::setLockWaitObserver(nullptr);
    }
    QTemporaryDir dir;
    ado::Connection otro; // the other program, holding the write lock
    ado::Connection propia;
};

TEST_F(EsperaBloqueo, TheWaitOfAModalDialogShowsOverItAndOnlyItsBannerTakesARealClick)
{
    QDialog dialogo;
    dialogo.setWindowTitle(QStringLiteral("Dialogo"));
    dialogo.resize(300, 200);
    auto* caja = new QLineEdit(&dialogo);
    int disparos = 0;
    QTimer delDialogo(&dialogo);
    QObject::connect(&delDialogo, &QTimer::timeout, [&] { ++disparos; });
    bool visto = false;
    QWidget* duena = nullptr;
    int disparosDuranteLaEspera = -1;
    QTimer prueba; // the test's own: not a window's
    prueba.setInterval(5);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(esperaBloqueoQt()->cartel());
        if (!cartel || visto)
            return;
        visto = true;
        duena = cartel->ventanaDuena();
        disparosDuranteLaEspera = disparos;
        QTest::keyClick(dialogo.windowHandle(), Qt::Key_A);
        QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          cartel->CmdDisplayCancelar->geometry().center());
    });
    bool hecho = false;
    test::onNextModal([&](QWidget&) {
        caja->setFocus();
        delDialogo.start(1);
        prueba.start();
        propia.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        prueba.stop();
        ASSERT_EQ(propia.errors().count(), 1);
        EXPECT_TRUE(ado::isCancelledWait(propia.errors().first()));
        EXPECT_EQ(disparos, disparosDuranteLaEspera) << "a timer of the dialog fired during the wait";
        EXPECT_EQ(esperaBloqueoQt()->cartel(), nullptr);
        // Once the database answered, the dialog's timer fires again.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return disparos > disparosDuranteLaEspera; }, test::kGenerousWaitMs));
        hecho = true;
        dialogo.accept();
    });
    dialogo.exec();
    EXPECT_TRUE(hecho);
    EXPECT_TRUE(visto);
    EXPECT_EQ(duena, &dialogo);
    EXPECT_TRUE(caja->text().isEmpty()) << "the dialog took keys while the database kept it waiting";
}

// With no banner open the wait makes its own, and making it lets events run: the input filter
// and the held timers must be in place first. A window's timer that would run a statement on the
// waiting connection, and a key posted before the statement, reach nothing during the wait.
TEST_F(EsperaBloqueo, NoTimerOrQueuedKeyOfAWindowRunsWhileTheWaitsOwnBannerIsMade)
{
    QWidget ventana;
    ventana.resize(300, 200);
    auto* caja = new QLineEdit(&ventana);
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    caja->setFocus();
    int disparos = 0;
    ado::ErrorList delTemporizador;
    QTimer temporizador(&ventana);
    QObject::connect(&temporizador, &QTimer::timeout, [&] {
        ++disparos;
        propia.execute(QStringLiteral("SELECT count(*) FROM t"));
        if (!propia.errors().empty())
            delTemporizador = propia.errors();
    });
    QTimer prueba; // the test's own: not a window's
    prueba.setInterval(5);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(esperaBloqueoQt()->cartel());
        if (cartel && cartel->isVisible())
            QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                              cartel->CmdDisplayCancelar->geometry().center());
    });
    temporizador.start(1);
    prueba.start();
    QCoreApplication::postEvent(
        caja, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    propia.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    prueba.stop();
    temporizador.stop();
    ASSERT_EQ(propia.errors().count(), 1);
    EXPECT_TRUE(ado::isCancelledWait(propia.errors().first()));
    EXPECT_EQ(disparos, 0) << "a window's timer fired during the wait";
    EXPECT_TRUE(delTemporizador.empty()) << delTemporizador.descriptions().toStdString();
    EXPECT_TRUE(caja->text().isEmpty()) << "a key reached the window during the wait";
}

// Closing the window (its close button, or the session ending) during the wait is not lost: the
// wait is given up as "Cancelar" gives it up, and the window closes once the statement has ended.
TEST_F(EsperaBloqueo, ACloseDuringTheWaitGivesItUpAndIsDoneOnceTheStatementHasEnded)
{
    QWidget ventana;
    ventana.resize(300, 200);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    bool pedido = false;
    bool visibleAlTerminar = false;
    QTimer prueba;
    prueba.setInterval(5);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = esperaBloqueoQt()->cartel();
        if (!pedido && cartel && cartel->isVisible()) {
            pedido = true;
            ventana.close(); // what a termination signal does to the main window
        }
    });
    prueba.start();
    propia.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    prueba.stop();
    visibleAlTerminar = ventana.isVisible();
    ASSERT_TRUE(pedido);
    ASSERT_EQ(propia.errors().count(), 1);
    EXPECT_TRUE(ado::isCancelledWait(propia.errors().first()))
        << propia.errors().descriptions().toStdString();
    EXPECT_TRUE(visibleAlTerminar) << "the window closed under the statement that waited";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ventana.isVisible(); }, test::kGenerousWaitMs))
        << "the close asked for during the wait was lost";
}

// Start-up's banner ("Conectando Base de Datos") stands for work that cannot stop, but a wait for
// another program's lock under it can: for the wait the banner shows its "Cancelar", and one Esc
// (with no other window of the program, the banner has the keyboard) or its close box gives the
// wait up. After the wait the banner is as it was: no "Cancelar", and its work not cancelled (what
// that work does after a wait given up is its own: start-up ends, tests/startup/ui).
TEST_F(EsperaBloqueo, AWaitUnderABannerThatCannotBeCancelledIsGivenUpWithEscOrTheCloseBox)
{
    for (const bool conEsc : {true, false}) {
        SCOPED_TRACE(conEsc ? "Esc" : "close box");
        gCartel().CartelInicio(QStringLiteral("Conectando Base de Datos"), false);
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        ASSERT_NE(cartel, nullptr);
        ASSERT_TRUE(cartel->CmdDisplayCancelar->isHidden());
        bool cancelarVisible = false;
        QTimer prueba; // the test's own: not a window's
        prueba.setInterval(5);
        QObject::connect(&prueba, &QTimer::timeout, [&] {
            if (esperaBloqueoQt()->cartel() != cartel || cancelarVisible)
                return;
            cancelarVisible = cartel->CmdDisplayCancelar->isVisible();
            if (conEsc)
                QTest::keyClick(cartel, Qt::Key_Escape);
            else
                cartel->close();
        });
        prueba.start();
        propia.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        prueba.stop();
        EXPECT_TRUE(cancelarVisible);
        ASSERT_EQ(propia.errors().count(), 1);
        EXPECT_TRUE(ado::isCancelledWait(propia.errors().first()))
            << propia.errors().descriptions().toStdString();
        EXPECT_TRUE(cartel->CmdDisplayCancelar->isHidden());
        EXPECT_FALSE(cartel->abortado());
        EXPECT_TRUE(cartel->isVisible());
        gCartel().CartelCerrar();
        propia.errors().clear();
        esperaBloqueoQt()->nuevaAccion();
    }
}

// The database may hand one statement wait after wait, each counted from nothing, while another
// program writes in stretches: the banner counts the seconds of the whole wait, and once shown it
// takes a press of "Cancelar" at every call, however short the wait it is told of.
TEST_F(EsperaBloqueo, TheSecondsCountThroughWaitsThatStartAgainAndEveryCallTakesAPress)
{
    using std::chrono::milliseconds;
    EsperaBloqueoQt& espera = *esperaBloqueoQt();
    ASSERT_TRUE(espera.waiting(milliseconds(EsperaBloqueoQt::kMsAntesDelCartel)));
    auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(espera.cartel());
    ASSERT_NE(cartel, nullptr);
    const QLabel* linea = cartel->LblCtrol[2];
    EXPECT_EQ(linea->text(), QStringLiteral("Base de datos bloqueada por otra conexión: esperando (0 s)"));
    QElapsedTimer reloj;
    reloj.start();
    while (!linea->text().endsWith(QLatin1String("(1 s)")) && reloj.elapsed() < test::kGenerousWaitMs) {
        ASSERT_TRUE(espera.waiting(milliseconds(5)));
        QTest::qSleep(10);
    }
    EXPECT_EQ(linea->text(), QStringLiteral("Base de datos bloqueada por otra conexión: esperando (1 s)"));

    // A press that comes in while the statement sleeps is taken by the next call.
    QTimer::singleShot(0, [cartel] {
        QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          cartel->CmdDisplayCancelar->geometry().center());
    });
    EXPECT_FALSE(espera.waiting(milliseconds(5)));
    espera.waitEnded();
    EXPECT_EQ(espera.cartel(), nullptr);
    espera.nuevaAccion();
}

} // namespace
} // namespace corvina
