/*
 * Exercises the status bar of the main window against a prepared database. InstalarBarraEstado
 * puts the bar into the window, and the first MostrarBarraEstado fills its panels from the globals
 * gUsuarioSistema, gCaja and gDB(), so the tests set those before calling it. Each panel is a
 * label named "panel_" plus its key, with its full text in the property "texto". One test goes
 * through CargarVentanaPrincipal instead, where the load itself connects and fills the bar.
 */
#include "startup/EntornoInicio.h"

#include "common/ui/TemaCaptura.h"
#include "platform/system/AppInfo.h"
#include "startup/ui/BarraEstadoVista.h"
#include "startup/ui/VentanaPrincipal.h"
#include "support/ScriptedDialogs.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

using namespace corvina;
using namespace corvina::test;

namespace {

class BarraEstado : public EntornoInicio {
protected:
    // Reads the property rather than the label's text(), which depends on the room the panel has.
    // A missing panel returns a marker, so the comparison fails with a readable message instead of
    // following a null pointer.
    QString texto(QStatusBar& barra, const char* clave)
    {
        const QLabel* l = barra.findChild<QLabel*>(QLatin1String("panel_") + QLatin1String(clave));
        return l ? l->property("texto").toString() : QStringLiteral("<sin panel>");
    }
};

} // namespace

TEST_F(BarraEstado, FirstFillShowsTheSignInAndCreatesAMissingCashBox)
{
    sync::FrmSincronizar ventana;
    InstalarBarraEstado(ventana);
    ventana.resize(1000, 500);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana, kGenerousWaitMs));
    QStatusBar& barra = *ventana.sbStatusBar;
    EXPECT_EQ(barra.objectName(), QStringLiteral("sbStatusBar"));
    gUsuarioSistema = QStringLiteral("SUPERVISOR");
    gCaja = QStringLiteral("7");
    MostrarBarraEstado(barra, QString());
    EXPECT_EQ(texto(barra, "SERVER"), QStringLiteral("Srv: ") + servidor());
    EXPECT_EQ(texto(barra, "BASEDEDATOS"), QStringLiteral("Db: demo"));
    EXPECT_EQ(texto(barra, "USUARIO"), QStringLiteral("Uid: SUPERVISOR"));
    // Cash box 7 is not in the database yet, so the fill creates it with the description "CAJA 7"
    // and shows number and description together.
    EXPECT_EQ(texto(barra, "CAJA"), QStringLiteral("7 CAJA 7"));
    EXPECT_TRUE(texto(barra, "VERSION").startsWith(QStringLiteral("V.")));
    EXPECT_EQ(barra.findChild<QLabel*>(QStringLiteral("panel_CAJA"))->toolTip(), QStringLiteral("7 CAJA 7"));
    // The stored number is padded on the left to four characters, so a query for '7' alone would
    // not match this text.
    EXPECT_EQ(m_base->count(QStringLiteral("V_TA_Cajas"),
                            QStringLiteral("IdCajas = '   7' AND Descripcion = 'CAJA 7'")),
              1);

    // Later calls change only the message.
    gUsuarioSistema = QStringLiteral("OTRO");
    MostrarBarraEstado(barra, QStringLiteral("Listo"));
    EXPECT_EQ(texto(barra, "MENSAJE"), QStringLiteral("Listo"));
    EXPECT_EQ(texto(barra, "USUARIO"), QStringLiteral("Uid: SUPERVISOR"));
}

TEST_F(BarraEstado, WithoutAnApplicationUserTheDatabaseLoginShowsAndADefaultCashBoxIsTaken)
{
    sync::FrmSincronizar ventana;
    InstalarBarraEstado(ventana);
    // gUsuarioSistema is not set in this test, so the bar falls back to the database login.
    gDB().gUsuario = QStringLiteral("login_base");
    gCaja.clear();
    MostrarBarraEstado(*ventana.sbStatusBar, QString());
    EXPECT_EQ(texto(*ventana.sbStatusBar, "USUARIO"), QStringLiteral("Uid: login_base"));
    // The default is written back to the global, not just shown, so code that reads gCaja later
    // sees "1" too.
    EXPECT_EQ(gCaja, QStringLiteral("1"));
    EXPECT_EQ(texto(*ventana.sbStatusBar, "CAJA"), QStringLiteral("1 CAJA PRINCIPAL"));
    // gDB() is shared by the whole process, so the login is taken out again before the next test.
    gDB().gUsuario.clear();
}

TEST_F(BarraEstado, Screenshot)
{
    sync::FrmSincronizar ventana;
    InstalarBarraEstado(ventana);
    ventana.resize(1100, 420);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana, kGenerousWaitMs));
    gUsuarioSistema = QStringLiteral("SUPERVISOR");
    MostrarBarraEstado(*ventana.sbStatusBar, QStringLiteral("Listo"));
    EXPECT_FALSE(GuardarCaptura(ventana, QStringLiteral("corvina-FrmSincronizar")).isEmpty());
}

TEST_F(BarraEstado, MainWindowLoadFillsTheBarAtTheWidthTheWindowWillHave)
{
    // The load has to open its own connection from the command line and the password in the
    // environment, both set before the call.
    cerrarBase();
    ScopedScriptedDialogs mensajes;
    sync::FrmSincronizar ventana;
    ventana.resize(1000, 500);
    qputenv("CORVINA_CLAVE_SISTEMA", kClaveDemo.toUtf8());
    AppInfo::setCommandLine(parametros());
    // The window has been resized but not shown, so the bar must be laid out from the 1000 pixels
    // it will have.
    CargarVentanaPrincipal(ventana);
    // The command line is kept for the whole process, so it is cleared as soon as the load has
    // used it.
    AppInfo::setCommandLine(QString());
    const QLabel* mensaje = ventana.sbStatusBar->findChild<QLabel*>(QStringLiteral("panel_MENSAJE"));
    ASSERT_NE(mensaje, nullptr);
    // A quarter of 1000 pixels is 250; the limit of 225 leaves some slack.
    EXPECT_GE(mensaje->width(), 225) << "at least a quarter of a 1000-pixel bar";
    EXPECT_EQ(texto(*ventana.sbStatusBar, "USUARIO"), QStringLiteral("Uid: SUPERVISOR"));
    // The list gets one top-level item for each row of V_TA_TREVALO.
    EXPECT_EQ(ventana.LvwDiario->topLevelItemCount(), m_base->count(QStringLiteral("V_TA_TREVALO")));
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana, kGenerousWaitMs));
    EXPECT_FALSE(GuardarCaptura(ventana, QStringLiteral("corvina-FrmSincronizar-cargada")).isEmpty());
}

TEST_F(BarraEstado, PanelsAreLaidOutAgainWhenTheWindowGrowsAndTheServerShowsWhole)
{
    sync::FrmSincronizar ventana;
    InstalarBarraEstado(ventana);
    ventana.resize(700, 400);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana, kGenerousWaitMs));
    gUsuarioSistema = QStringLiteral("SUPERVISOR");
    // A long text, set before the first fill, that needs much more room than a short host name.
    gDB().gServidor = QStringLiteral("sqlite:/tmp/corvina-prueba/carpeta-de-datos/demo/corvina-demo.db");
    MostrarBarraEstado(*ventana.sbStatusBar, QStringLiteral("Listo"));
    const QLabel* servidor = ventana.sbStatusBar->findChild<QLabel*>(QStringLiteral("panel_SERVER"));
    ASSERT_NE(servidor, nullptr);
    // As a maximised window on a 1366-pixel screen.
    ventana.resize(1366, 700);
    // Lets the pending resize and layout events run before anything is measured.
    QApplication::processEvents();
    // The visible text equals the full one, so nothing was cut at this width.
    EXPECT_EQ(servidor->text(), servidor->property("texto").toString());
    EXPECT_EQ(servidor->text(), QStringLiteral("Srv: ") + gDB().gServidor);
    EXPECT_EQ(texto(*ventana.sbStatusBar, "MENSAJE"), QStringLiteral("Listo"));
}

TEST_F(BarraEstado, AWidenedWindowNarrowsAgainAndThePanelsShrinkWithIt)
{
    sync::FrmSincronizar ventana;
    InstalarBarraEstado(ventana);
    ventana.resize(900, 600);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana, kGenerousWaitMs));
    gUsuarioSistema = QStringLiteral("SUPERVISOR");
    MostrarBarraEstado(*ventana.sbStatusBar, QStringLiteral("Listo"));
    // Maximised on a 1366-pixel screen, then back.
    ventana.resize(1364, 700);
    QApplication::processEvents();
    ventana.resize(800, 600);
    QApplication::processEvents();
    QStatusBar& barra = *ventana.sbStatusBar;
    // A widget can be kept wide by a minimum set explicitly or by the one its layout asks for, so
    // the larger of the two counts. Panels still fixed to the 1364-pixel layout would push it
    // above 800.
    auto anchoMinimo = [](const QWidget& w) {
        return std::max(w.minimumWidth(), w.minimumSizeHint().width());
    };
    EXPECT_LE(anchoMinimo(ventana), 800);
    EXPECT_LE(anchoMinimo(*ventana.centralWidget()), 800);
    EXPECT_LE(anchoMinimo(barra), 800);
    // resize() does not go below the minimum size, so a leftover minimum would show here as a
    // width above 800.
    EXPECT_EQ(ventana.width(), 800);
    EXPECT_LE(barra.width(), 800);
    int suma = 0;
    // The name pattern leaves out other labels the bar may hold.
    for (const QLabel* p : barra.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^panel_"))))
        suma += p->width();
    EXPECT_LE(suma, barra.width()) << "the panels fit the narrowed bar";
    EXPECT_EQ(texto(barra, "MENSAJE"), QStringLiteral("Listo"));
}
