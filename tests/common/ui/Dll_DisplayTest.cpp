#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/TemaCaptura.h"

#include "support/NextModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QExposeEvent>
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

// Counts the events of one kind that reach an object.
class ContarEventos : public QObject {
public:
    explicit ContarEventos(QEvent::Type tipo) : m_tipo(tipo) {}
    int cuenta = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_tipo)
            ++cuenta;
        return false;
    }

private:
    QEvent::Type m_tipo;
};

// A click that goes through the window system, as the mouse's does: on a check box's box, on
// anything else's middle.
void clic(QWidget* control)
{
    QWidget* superior = control->window();
    const QPoint punto =
        qobject_cast<QCheckBox*>(control) ? QPoint(8, control->height() / 2) : control->rect().center();
    QTest::mouseClick(superior->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                      control->mapTo(superior, punto));
}

// While the banner is up, the windows it stands over take no click and no key, as under a modal
// window: a click there raises the banner again, and Esc there or the window's own "Cancelar"
// press the banner's. A window the work opens afterwards (a message) takes its input as usual.
TEST_F(Cartel, TheWindowsBeneathTakeNoInputWhileItIsUpAndAClickThereRaisesIt)
{
    QWidget principal;
    principal.resize(400, 300);
    auto* casilla = new QCheckBox(QStringLiteral("Bloquear Altas"), &principal);
    casilla->setGeometry(10, 10, 200, 30);
    auto* propio = new QPushButton(QStringLiteral("Cancelar"), &principal);
    propio->setGeometry(10, 60, 120, 30);
    Lbf_CtrlDisplay::marcarCancelar(*propio);
    int propios = 0;
    QObject::connect(propio, &QPushButton::clicked, [&] { ++propios; });
    principal.show();
    QApplication::setActiveWindow(&principal);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal));
    casilla->setFocus();

    cartel.CartelInicio(QStringLiteral("Procesando"), true);
    Lbf_CtrlDisplay* v = ventana();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowHandle()->transientParent(), principal.windowHandle());
    ContarEventos alzadas(QEvent::ZOrderChange);
    v->installEventFilter(&alzadas);
    clic(casilla);
    EXPECT_FALSE(casilla->isChecked()) << "the window beneath took a click";
    QTest::keyClick(principal.windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(casilla->isChecked()) << "the window beneath took a key";
    EXPECT_GE(alzadas.cuenta, 1) << "a click on the window beneath did not raise the banner";
    bool cancelado = true;
    cartel.CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);

    QWidget aviso;
    auto* respuesta = new QCheckBox(QStringLiteral("Si"), &aviso);
    respuesta->setGeometry(10, 10, 100, 30);
    aviso.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aviso));
    clic(respuesta);
    EXPECT_TRUE(respuesta->isChecked()) << "a window opened after the banner is not held";
    aviso.hide();

    QTest::keyClick(principal.windowHandle(), Qt::Key_Escape);
    cartel.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado) << "Esc on the window beneath is the banner's Cancelar";
    cartel.CartelCerrar();

    cartel.CartelInicio(QStringLiteral("Procesando"), true);
    clic(propio);
    EXPECT_EQ(propios, 1) << "the window's own Cancelar still takes its click";
    cartel.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado) << "and presses the banner's";
    cartel.CartelCerrar();

    // The window manager may give the banner itself the keyboard: Esc there is its Cancelar too.
    cartel.CartelInicio(QStringLiteral("Procesando"), true);
    QTest::keyClick(ventana()->windowHandle(), Qt::Key_Escape);
    cartel.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado) << "Esc on the banner";
    cartel.CartelCerrar();

    clic(casilla);
    EXPECT_TRUE(casilla->isChecked()) << "the banner is gone: the window takes clicks again";
}

// A click on a window beneath the modal dialog the banner stands over never reaches the program:
// the window manager raises that window, and the program sees it come to the front (exposed). The
// dialog and its banner go back in front of it, so that "Cancelar" stays in sight. A window manager
// may instead raise the dialog alone over its banner: the dialog is then uncovered (exposed) and the
// banner alone goes back in front of it. The banner's own exposure moves nothing.
TEST_F(Cartel, AWindowBeneathTheDialogThatComesToTheFrontSendsTheDialogAndTheBannerBackInFront)
{
    QWidget asistente;
    asistente.resize(500, 400);
    asistente.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&asistente));
    QDialog dialogo;
    dialogo.resize(300, 200);
    int delCartel = -1;
    int delDialogo = -1;
    int propias = -1;
    int trasElDialogo = -1;
    int dialogoTrasElDialogo = -1;
    test::onNextModal([&](QWidget&) {
        cartel.CartelInicio(QStringLiteral("Consulta ARCA"), true);
        Lbf_CtrlDisplay* v = ventana();
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
        ContarEventos alzadasCartel(QEvent::ZOrderChange);
        ContarEventos alzadasDialogo(QEvent::ZOrderChange);
        v->installEventFilter(&alzadasCartel);
        dialogo.installEventFilter(&alzadasDialogo);
        // The banner answers an exposure from a zero timer: letting the events in once runs it.
        const auto exponer = [](QWidget& w) {
            QExposeEvent expuesta(QRegion(QRect(QPoint(), w.size())));
            QCoreApplication::sendEvent(w.windowHandle(), &expuesta);
            QCoreApplication::processEvents();
        };
        exponer(*v);
        propias = alzadasCartel.cuenta + alzadasDialogo.cuenta;
        exponer(dialogo);
        trasElDialogo = alzadasCartel.cuenta;
        dialogoTrasElDialogo = alzadasDialogo.cuenta;
        alzadasCartel.cuenta = 0;
        exponer(asistente);
        delCartel = alzadasCartel.cuenta;
        delDialogo = alzadasDialogo.cuenta;
        cartel.CartelCerrar();
        dialogo.reject();
    });
    dialogo.exec();
    EXPECT_EQ(propias, 0) << "the banner's own exposure moved it or its dialog";
    EXPECT_GE(trasElDialogo, 1) << "the banner stayed behind its uncovered dialog";
    EXPECT_EQ(dialogoTrasElDialogo, 0) << "the uncovered dialog was raised over its banner again";
    EXPECT_GE(delDialogo, 1) << "the dialog stayed behind the window beneath it";
    EXPECT_GE(delCartel, 1) << "the banner stayed behind the window beneath its dialog";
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

// A line longer than the banner wraps, at a blank where it can and anywhere in a word longer than the
// line (a file's path): none is cut, the lines below and "Cancelar" move down and the banner grows
// with them; with short lines again it is as it was.
TEST_F(Cartel, ALongLineWrapsWithinTheBannerAndIsNeverCut)
{
    cartel.CartelInicio(QStringLiteral("Sincronizando listas"), true);
    Lbf_CtrlDisplay* v = ventana();
    const QSize antes = v->size();
    bool cancelado = false;
    cartel.CartelMostrar(cancelado, QStringLiteral("Proveedor Norte"), QStringLiteral("Leidos: 10"),
                         QStringLiteral("Esperando"));
    const int altoLinea = v->LblCtrol[0]->height();
    const int topeBoton = v->CmdDisplayCancelar->y();

    const QString espera = QStringLiteral(
        "Se espera a que termine una anulacion para sincronizar 'Proveedor Norte': la anulacion de "
        "la sincronizacion 1 esta en curso en el equipo deposito-central-02.");
    const QString ruta = QStringLiteral("/home/compras/listas_de_precios/") + QString(90, QLatin1Char('x')) +
                         QStringLiteral(".xlsx");
    cartel.CartelMostrar(cancelado, std::nullopt, espera, ruta);
    const auto& l = v->LblCtrol;
    EXPECT_EQ(l[1]->text(), espera);
    EXPECT_EQ(l[2]->text(), ruta);
    const int interlineado = QFontMetrics(l[1]->font()).lineSpacing();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(l[i]->x(), 0);
        EXPECT_LE(l[i]->geometry().right(), v->width());
        // As tall as the lines its text takes at its width.
        EXPECT_GE(l[i]->height(), l[i]->heightForWidth(l[i]->width()));
    }
    EXPECT_GE(l[1]->height(), 2 * interlineado);
    EXPECT_GE(l[2]->height(), 2 * interlineado) << "a path longer than the line is wrapped, not cut";
    EXPECT_EQ(l[0]->height(), altoLinea);
    EXPECT_GE(l[2]->y(), l[1]->geometry().bottom());
    EXPECT_GE(v->CmdDisplayCancelar->y(), topeBoton + l[1]->height() + l[2]->height() - 2 * altoLinea);
    EXPECT_LE(v->CmdDisplayCancelar->geometry().bottom(), v->height());
    EXPECT_EQ(v->width(), antes.width());
    EXPECT_GT(v->height(), antes.height());
    test::GuardarCaptura(*v, QStringLiteral("cartel_texto_largo"));

    cartel.CartelMostrar(cancelado, std::nullopt, QStringLiteral("Leidos: 20"), QStringLiteral("Esperando"));
    EXPECT_EQ(v->size(), antes);
    EXPECT_EQ(v->CmdDisplayCancelar->y(), topeBoton);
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
