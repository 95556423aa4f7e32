// A statement of a modal dialog that waits for another program's lock: the wait's banner belongs
// to the dialog, takes a real click on its "Cancelar", and the dialog takes none meanwhile; a
// timer of the dialog fires only once the database answers.

#include "common/ui/EsperaBloqueoQt.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "platform/ado/Connection.h"
#include "platform/ado/LockWait.h"

#include "support/NextModal.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QDialog>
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

} // namespace
} // namespace corvina
