#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/TemaCaptura.h"

#include "support/NextModal.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <iostream>

namespace corvina {
namespace {

class Cartel : public ::testing::Test {
protected:
    void SetUp() override { instalarCartelQt(); }
    void TearDown() override
    {
        cartel.CartelCerrar();
        setFabricaVistaCartel(nullptr);
    }
    Lbf_CtrlDisplay* ventana() const { return dynamic_cast<Lbf_CtrlDisplay*>(cartel.vista()); }
    Dll_Display cartel;
};

TEST_F(Cartel, CancelSticksUntilClosedAndANewBannerStartsFresh)
{
    cartel.CartelInicio(QStringLiteral("Importando"), true);
    Lbf_CtrlDisplay* v = ventana();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Importando"));
    EXPECT_FALSE(v->CmdDisplayCancelar->isHidden());
    EXPECT_EQ(v->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));

    bool cancelado = true;
    cartel.CartelMostrar(cancelado, QStringLiteral("Paso 1"));
    EXPECT_FALSE(cancelado);

    v->CmdDisplayCancelar->click();
    for (int i = 0; i < 3; ++i) {
        cancelado = false;
        cartel.CartelMostrar(cancelado, QStringLiteral("Paso %1").arg(i + 2));
        EXPECT_TRUE(cancelado) << "call " << i;
    }

    cartel.CartelCerrar();
    EXPECT_EQ(ventana(), nullptr);

    cartel.CartelInicio(QStringLiteral("Otra tarea"), true);
    cancelado = true;
    cartel.CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(ventana()->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(ventana()->LblCtrol[0]->text(), QString());
}

TEST_F(Cartel, WithoutCancelTheButtonIsHiddenAndNothingCancels)
{
    cartel.CartelInicio(QStringLiteral("Exportando"), false);
    EXPECT_TRUE(ventana()->CmdDisplayCancelar->isHidden());
    bool cancelado = true;
    cartel.CartelMostrar(cancelado, 1, 2, 3);
    EXPECT_FALSE(cancelado);
}

TEST_F(Cartel, OnlyTheGivenLinesChange)
{
    cartel.CartelInicio(QStringLiteral("Proceso"), true);
    bool cancelado = false;
    cartel.CartelMostrar(cancelado, QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres"));
    cartel.CartelMostrar(cancelado, std::nullopt, 42);
    const auto& l = ventana()->LblCtrol;
    EXPECT_EQ(l[0]->text(), QStringLiteral("uno"));
    EXPECT_EQ(l[1]->text(), QStringLiteral("42"));
    EXPECT_EQ(l[2]->text(), QStringLiteral("tres"));
    cartel.CartelMostrar(cancelado, ado::Value(ado::Null{}), std::nullopt, 2.5);
    EXPECT_EQ(l[0]->text(), QString());
    EXPECT_EQ(l[1]->text(), QStringLiteral("42"));
    EXPECT_EQ(l[2]->text(), QStringLiteral("2.5"));
}

TEST_F(Cartel, ShowingWithoutStartLoadsTheWindowHidden)
{
    bool cancelado = true;
    cartel.CartelMostrar(cancelado, QStringLiteral("x"));
    ASSERT_NE(ventana(), nullptr);
    EXPECT_FALSE(ventana()->isVisible());
    EXPECT_FALSE(cancelado);
}

TEST_F(Cartel, AnimationTurnsWhileEventsAreProcessed)
{
    cartel.CartelInicio(QStringLiteral("Proceso"), false);
    Lbf_CtrlDisplay* v = ventana();
    EXPECT_TRUE(v->Timer1->isActive());
    EXPECT_EQ(v->Timer1->interval(), 100);
    // Twelve ticks make a full turn and start again.
    for (int i = 1; i <= 13; ++i)
        QMetaObject::invokeMethod(v->Timer1, "timeout", Qt::DirectConnection);
    EXPECT_EQ(v->cuadroActual(), 1);
}

// A banner opened while a modal dialog waits on the work belongs to that dialog: its "Cancelar"
// takes a click that goes through the window system (where the dialog blocks every window that is
// not its own), and closing the dialog ends the work too.
TEST_F(Cartel, OverAModalDialogTheBannerTakesARealClickAndClosingTheDialogCancels)
{
    QDialog dialogo;
    dialogo.setWindowTitle(QStringLiteral("Dialogo"));
    dialogo.resize(300, 200);
    bool hecho = false;
    test::onNextModal([&](QWidget& modal) {
        ASSERT_EQ(&modal, &dialogo);
        cartel.CartelInicio(QStringLiteral("Consulta"), true);
        Lbf_CtrlDisplay* v = ventana();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->ventanaDuena(), &dialogo);
        ASSERT_NE(v->windowHandle(), nullptr);
        EXPECT_EQ(v->windowHandle()->transientParent(), dialogo.windowHandle());
        bool cancelado = true;
        cartel.CartelMostrar(cancelado, QStringLiteral("Esperando"));
        EXPECT_FALSE(cancelado);
        QTest::mouseClick(v->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          v->CmdDisplayCancelar->geometry().center());
        cartel.CartelMostrar(cancelado);
        EXPECT_TRUE(cancelado) << "the click did not reach the banner's button";
        cartel.CartelCerrar();

        cartel.CartelInicio(QStringLiteral("Consulta"), true);
        cartel.CartelMostrar(cancelado);
        EXPECT_FALSE(cancelado);
        dialogo.reject();
        cartel.CartelMostrar(cancelado);
        EXPECT_TRUE(cancelado) << "the dialog that waited on the work is gone";
        cartel.CartelCerrar();
        hecho = true;
    });
    dialogo.exec();
    EXPECT_TRUE(hecho);

    // With no window up the banner stands alone, and nothing cancels it but its button.
    cartel.CartelInicio(QStringLiteral("Sola"), true);
    EXPECT_EQ(ventana()->ventanaDuena(), nullptr);
    bool cancelado = true;
    cartel.CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);
}

TEST_F(Cartel, AlwaysOnTopKeepsPlaceAndSize)
{
    cartel.CartelInicio(QStringLiteral("Proceso"), false);
    Lbf_CtrlDisplay* v = ventana();
    const QRect antes = v->geometry();
    cartel.Siempre_Visible(true);
    EXPECT_TRUE(v->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->geometry(), antes);
    cartel.Siempre_Visible(false);
    EXPECT_FALSE(v->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(v->geometry(), antes);
}

TEST_F(Cartel, BannerCanBeCapturedOffscreen)
{
    cartel.CartelInicio(QStringLiteral("Procesando Datos"), true);
    bool cancelado = false;
    cartel.CartelMostrar(cancelado, QStringLiteral("Lista: Proveedor Norte"),
                         QStringLiteral("Artículo 120 de 900"), QStringLiteral("Actualizando precios..."));
    const QString ruta = test::GuardarCaptura(*ventana(), QStringLiteral("cartel"));
    ASSERT_FALSE(ruta.isEmpty());
    EXPECT_GT(QFileInfo(ruta).size(), 0);
    std::cout << "captura: " << ruta.toStdString() << std::endl;
}

TEST(Progreso, LabelShowsTheRoundedPercentage)
{
    const std::pair<double, const char*> casos[] = {{0, "Exportando %"},
                                                    {45.6, "Exportando 46%"},
                                                    {100, "Exportando 100%"},
                                                    {0.4, "Exportando %"},
                                                    {2.5, "Exportando 3%"}};
    for (const auto& [porcentaje, texto] : casos)
        EXPECT_EQ(TextoProgreso(QStringLiteral("Exportando"), porcentaje), QString::fromLatin1(texto))
            << porcentaje;
}

TEST(Progreso, BarFillsItsShareOfTheBoxInTheColour)
{
    QLabel caja;
    caja.resize(200, 20);
    QPalette p = caja.palette();
    p.setColor(QPalette::Base, Qt::white);
    caja.setPalette(p);
    const std::int32_t azul = 0xC00000; // red in the lowest byte: this is blue

    const auto pixel = [&](int x) { return caja.pixmap().toImage().pixelColor(x, 1); };
    DibujarProgreso(caja, 0, azul, QStringLiteral("Hoja"));
    EXPECT_EQ(pixel(1), QColor(Qt::white));
    DibujarProgreso(caja, 50, azul, QStringLiteral("Hoja"));
    EXPECT_EQ(pixel(1), QColor(0, 0, 0xC0));
    EXPECT_EQ(pixel(198), QColor(Qt::white));
    DibujarProgreso(caja, 100, azul, QStringLiteral("Hoja"));
    EXPECT_EQ(pixel(198), QColor(0, 0, 0xC0));
}

} // namespace
} // namespace corvina
