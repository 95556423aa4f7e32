#include "accounts/CuentasFixture.h"

#include "accounts/ui/FrmCliEventual.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "controls/ui/BusquedaCodigoControl.h"
#include "platform/system/ui/QtDialogs.h"
#include "support/NextModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace corvina::test {
namespace {

using FrmCliEventualTest = CuentasTest;

// Types into whatever has the focus, one key at a time, as a person does.
void teclear(const QString& texto)
{
    for (const QChar c : texto)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// For the record (CORVINA_CAPTURA names the folder; on a real display under a window manager):
// a real click of the window system on `ventana` at `punto` (the window manager raises what it
// clicks), then the whole screen as the window manager stacks it.
void capturarTrasClic(QWidget& ventana, QPoint punto, const QString& nombre)
{
    const QString carpeta = qEnvironmentVariable("CORVINA_CAPTURA");
    if (carpeta.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QPoint global = ventana.mapToGlobal(punto);
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(500); // the window manager restacks after the click
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       carpeta + QLatin1Char('/') + nombre + QStringLiteral(".png")});
}

// Runs `accion` on the account dialog once its modal show has started (within the generous
// bound); the dialog is closed afterwards whatever the action did, so that a failing check never
// leaves the show waiting.
void alAbrir(std::function<void(FrmCliEventual&)> accion, std::shared_ptr<QDeadlineTimer> limite = nullptr)
{
    if (!limite)
        limite = std::make_shared<QDeadlineTimer>(kGenerousWaitMs);
    QTimer::singleShot(10, [accion, limite] {
        FrmCliEventual* v = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FrmCliEventual*>(w); f && f->isVisible())
                v = f;
        if (!v) {
            if (!limite->hasExpired())
                alAbrir(accion, limite);
            return;
        }
        accion(*v);
        if (v->isVisible())
            v->done(QDialog::Rejected);
    });
}

// The window's own focus follows the keyboard only while it is the active window.
void mostrar(FrmCliEventual& v)
{
    v.show();
    QApplication::setActiveWindow(&v);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
}

TEST_F(FrmCliEventualTest, KeyboardRoadToANewSupplier)
{
    FrmCliEventual v;
    mostrar(v);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Carga de Datos de Proveedores"));
    EXPECT_EQ(v.boton(QStringLiteral("CmdAceptar"))->text(), QStringLiteral("Nuevo Proveedor "));
    EXPECT_TRUE(v.ChkServicios()->isVisible());
    EXPECT_EQ(v.lblDetalle(2)->text(), QStringLiteral("RESPONSABLE INSCRIPTO"));

    QLineEdit* cuenta = v.campo(QStringLiteral("CUENTA"));
    cuenta->setFocus();
    EXPECT_TRUE(v.boton(QStringLiteral("cmdConsultar"))->isEnabled());
    // F2 proposes the next free code.
    QTest::keyClick(cuenta, Qt::Key_F2);
    EXPECT_EQ(cuenta->text(), QStringLiteral("211000003"));
    QTest::keyClick(cuenta, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), v.campo(QStringLiteral("NUMERO_DOCUMENTO")));

    // A free-text field moves on; a wrong province keeps the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QLineEdit* razon = v.campo(QStringLiteral("RAZON_SOCIAL"));
    EXPECT_EQ(QApplication::focusWidget(), razon);
    QTest::keyClicks(razon, QStringLiteral("Nuevo S.A."));
    v.campo(QStringLiteral("PROVINCIA"))->setFocus();
    EXPECT_TRUE(v.boton(QStringLiteral("cmdConsultar"))->isEnabled());
    // The first key typed opens the code lookup over the box and the rest goes into its search;
    // Esc closes it and gives the box back its text.
    teclear(QStringLiteral("77"));
    ASSERT_TRUE(v.BusquedaCodigo1()->isVisible());
    EXPECT_EQ(v.BusquedaCodigo1()->TxtBusqueda()->text(), QStringLiteral("77"));
    QTest::keyClick(v.BusquedaCodigo1()->TxtBusqueda(), Qt::Key_Escape);
    EXPECT_EQ(v.campo(QStringLiteral("PROVINCIA"))->text(), QStringLiteral("7"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("La Provincia ingresada no existe"));
    QTest::keyClick(v.campo(QStringLiteral("PROVINCIA")), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), v.campo(QStringLiteral("PROVINCIA")));
    EXPECT_EQ(v.LblProceso()->text(), QStringLiteral("La Provincia ingresada no existe"));
    v.campo(QStringLiteral("PROVINCIA"))->clear();
    teclear(QStringLiteral("21"));
    QTest::keyClick(v.BusquedaCodigo1()->TxtBusqueda(), Qt::Key_Escape);
    v.campo(QStringLiteral("PROVINCIA"))->setText(QStringLiteral("21"));
    QTest::keyClick(v.campo(QStringLiteral("PROVINCIA")), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), v.campo(QStringLiteral("IVA")));
    EXPECT_EQ(v.lblDetalle(1)->text(), QStringLiteral("SANTA FE"));
    v.campo(QStringLiteral("MAIL"))->setFocus();
    EXPECT_FALSE(v.boton(QStringLiteral("cmdConsultar"))->isEnabled());

    // A box that loses the focus is white with black letters.
    EXPECT_EQ(v.campo(QStringLiteral("PROVINCIA"))->palette().color(QPalette::Base), QColor(255, 255, 255));

    if (const QByteArray carpeta = qgetenv("CORVINA_SCREENSHOTS"); !carpeta.isEmpty())
        v.grab().save(QString::fromLocal8Bit(carpeta) + QStringLiteral("/FrmCliEventual.png"));

    QTest::mouseClick(v.boton(QStringLiteral("CmdSoloAceptar")), Qt::LeftButton);
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_TRUE(v.modelo().Aceptar);
    EXPECT_EQ(v.modelo().gCodigo, QStringLiteral("211000003"));
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE CODIGO = '211000003'")),
              QStringLiteral("Nuevo S.A."));
}

TEST_F(FrmCliEventualTest, ModifyWritesOnlyWhatTheOperatorChangedAndNeverACutValue)
{
    base.exec(QStringLiteral("UPDATE MA_CUENTASADIC SET CPOSTAL = 'S2000ABC' WHERE CODIGO = '211000001'"));
    FrmCliEventual v;
    mostrar(v);
    QLineEdit* cuenta = v.campo(QStringLiteral("CUENTA"));
    cuenta->setFocus();
    cuenta->setText(QStringLiteral("211000001"));
    QTest::keyClick(cuenta, Qt::Key_Return);
    ASSERT_EQ(v.campo(QStringLiteral("RAZON_SOCIAL"))->text(), QStringLiteral("Ferreteria Norte"));
    // The box shows the stored postal code whole, though it was drawn for 4 characters.
    EXPECT_EQ(v.campo(QStringLiteral("CPOSTAL"))->text(), QStringLiteral("S2000ABC"));

    QLineEdit* mail = v.campo(QStringLiteral("MAIL"));
    mail->setFocus();
    mail->selectAll();
    QTest::keyClicks(mail, QStringLiteral("ventas@norte.example"));
    QLineEdit* razon = v.campo(QStringLiteral("RAZON_SOCIAL"));
    razon->setFocus();
    razon->selectAll();
    QTest::keyClicks(razon, QStringLiteral("Ferreteria Norte SRL"));
    QTest::mouseClick(v.boton(QStringLiteral("CmdModificar")), Qt::LeftButton);

    EXPECT_EQ(leer(QStringLiteral("SELECT CPOSTAL FROM MA_CUENTASADIC WHERE CODIGO = '211000001'")),
              QStringLiteral("S2000ABC"));
    EXPECT_EQ(leer(QStringLiteral("SELECT MAIL FROM MA_CUENTASADIC WHERE CODIGO = '211000001'")),
              QStringLiteral("ventas@norte.example"));
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE CODIGO = '211000001'")),
              QStringLiteral("Ferreteria Norte SRL"));
    EXPECT_TRUE(v.isVisible());

    if (const QByteArray carpeta = qgetenv("CORVINA_SCREENSHOTS"); !carpeta.isEmpty()) {
        const QString destino = QString::fromLocal8Bit(carpeta);
        v.grab().save(destino + QStringLiteral("/FrmCliEventual-Modificar.png"));
        // Under a real X server (-platform xcb) the whole screen as well.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QTest::qWait(200);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                destino + QStringLiteral("/FrmCliEventual-Modificar-x.png"));
        }
    }
}

TEST_F(FrmCliEventualTest, EscapeCancelsAndTheCallerGetsNoAccount)
{
    AperturaCliEventual apertura;
    apertura.valores.insert(QStringLiteral("CUENTA"), QStringLiteral("211000001"));
    apertura.validarCuenta = true;
    apertura.servicios = true;
    apertura.caption = QStringLiteral("Proveedor del documento");
    alAbrir([](FrmCliEventual& v) {
        EXPECT_EQ(v.windowTitle(), QStringLiteral("Proveedor del documento"));
        EXPECT_EQ(v.campo(QStringLiteral("RAZON_SOCIAL"))->text(), QStringLiteral("Ferreteria Norte"));
        EXPECT_TRUE(v.ChkServicios()->isChecked());
        QTest::keyClick(v.campo(QStringLiteral("CUENTA")), Qt::Key_Escape);
        EXPECT_FALSE(v.isVisible());
    });
    const ResultadoCliEventual r = AbrirCliEventual(nullptr, apertura);
    EXPECT_FALSE(r.Aceptar);
    EXPECT_EQ(r.gCodigo, QStringLiteral("211000001"));
    EXPECT_TRUE(r.servicios);

    // Accepting an existing supplier hands its code back.
    alAbrir([](FrmCliEventual& v) { v.boton(QStringLiteral("CmdSoloAceptar"))->click(); });
    const ResultadoCliEventual aceptado = AbrirCliEventual(nullptr, apertura);
    EXPECT_TRUE(aceptado.Aceptar);
    EXPECT_EQ(aceptado.gCodigo, QStringLiteral("211000001"));
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS")), 5) << "nothing created";
}

// While the registry is asked the busy banner stands over the modal account dialog: the dialog
// takes no click meanwhile (a click there raises the banner again), and a click on the banner's
// "Cancelar" that goes through the window system ends the query, as Esc on the dialog does and as
// closing the dialog does; nothing is said afterwards and nothing of the account changes.
TEST_F(FrmCliEventualTest, TheRegistryQueryBannerStaysInFrontAndEndsFromItsCancelEscOrTheDialogsClose)
{
    TaxRegistryStandIn peer;
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";
    peer.trickle = true;
    gTiempoEsperaPadronMs = kGenerousWaitMs; // only a cancel ends the exchange before the test's bound
    instalarCartelQt();
    const auto sinCartel = qScopeGuard([] { setFabricaVistaCartel({}); });
    enum class Fin { Clic, Escape, Cierre };
    for (const Fin fin : {Fin::Clic, Fin::Escape, Fin::Cierre}) {
        SCOPED_TRACE(fin == Fin::Clic ? "click" : fin == Fin::Escape ? "Esc" : "close");
        bool visto = false;
        int alzadas = 0;
        alAbrir([&](FrmCliEventual& v) {
            EXPECT_EQ(QApplication::activeModalWidget(), &v);
            v.campo(QStringLiteral("NUMERO_DOCUMENTO"))->setFocus();
            QTimer vigia;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
                if (visto || !cartel || !cartel->isVisible() || peer.logins == 0)
                    return;
                visto = true;
                ASSERT_NE(cartel->windowHandle(), nullptr);
                EXPECT_EQ(cartel->windowHandle()->transientParent(), v.windowHandle());
                // A click meant for the banner that lands on the dialog beneath is not taken.
                struct Alzada : QObject {
                    int& cuenta;
                    explicit Alzada(int& c) : cuenta(c) {}
                    bool eventFilter(QObject*, QEvent* e) override
                    {
                        cuenta += e->type() == QEvent::ZOrderChange;
                        return false;
                    }
                } alzada(alzadas);
                cartel->installEventFilter(&alzada);
                QCheckBox* servicios = v.ChkServicios();
                EXPECT_TRUE(servicios->isVisible() && servicios->isEnabled());
                QTest::mouseClick(v.windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                                  servicios->mapTo(&v, QPoint(8, servicios->height() / 2)));
                cartel->removeEventFilter(&alzada);
                capturarTrasClic(v, QPoint(v.width() / 2, 8),
                                 QStringLiteral("consulta_tras_clic_en_dialogo"));
                if (fin == Fin::Escape) {
                    QTest::keyClick(v.focusWidget() ? v.focusWidget() : &v, Qt::Key_Escape);
                } else if (fin == Fin::Cierre) {
                    v.close();
                } else {
                    // Through the window system, where a modal window drops what it blocks.
                    const QPoint boton = cartel->CmdDisplayCancelar->geometry().center();
                    QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(), boton);
                }
            });
            vigia.start(20);
            QElapsedTimer reloj;
            reloj.start();
            v.boton(QStringLiteral("CmdValidaCuit"))->click();
            vigia.stop();
            EXPECT_TRUE(visto) << v.LblProceso()->text().toStdString();
            EXPECT_LT(reloj.elapsed(), kGenerousWaitMs) << "the query went on after the cancel";
            EXPECT_EQ(gCartel().vista(), nullptr);
            EXPECT_FALSE(v.ChkServicios()->isChecked()) << "the dialog beneath took a click";
            EXPECT_GE(alzadas, 1) << "a click on the dialog did not raise the banner";
            EXPECT_EQ(v.isVisible(), fin != Fin::Cierre);
            EXPECT_EQ(v.campo(QStringLiteral("CONTACTO"))->text(), QString());
        });
        AperturaCliEventual apertura;
        apertura.valores.insert(QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("30700000008"));
        const ResultadoCliEventual r = AbrirCliEventual(nullptr, apertura);
        EXPECT_FALSE(r.Aceptar);
        EXPECT_TRUE(visto);
    }
    EXPECT_EQ(peer.queries, 0);
}

// A registry that never answers, at its login and then at its person query: each gives one box,
// "Consulta ARCA", that names the wait and the service's address and gives no advice on the
// certificate (nothing was refused). What the operator typed stays, and nothing is filled.
//
// Only the silent service's wait is short: the login that should answer has all the time it
// needs, and the person query's limit is set as the stand-in answers the login. A limit spent
// before the silent service even got the request (a loaded machine's slow connection) proves
// nothing: the case runs again with more room.
TEST_F(FrmCliEventualTest, ARegistryThatNeverAnswersGivesOneBoxNamingTheWaitAndTheServer)
{
    TaxRegistryStandIn peer;
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";
    instalarCartelQt();
    const auto sinCartel = qScopeGuard([] { setFabricaVistaCartel({}); });
    const auto sinAviso = qScopeGuard([&peer] { peer.onLoginAnswered = nullptr; });
    struct Caso {
        const char* nombre;
        bool loginMudo;
        QString direccion;
    };
    const Caso casos[] = {{"login", true, peer.loginUrl()}, {"person query", false, peer.registryUrl()}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        peer.loginSilent = c.loginMudo;
        peer.registrySilent = !c.loginMudo;
        // What one try saw.
        struct Visto {
            int logins = 0, consultas = 0;
            std::size_t pendientes = 0;
            std::vector<Prompt> cajas;
            bool cartel = false;
            QString documento, contacto;
            bool aceptada = true;
        } visto;
        for (const int limite : kGrowingTimeLimitsMs) {
            taxregistry::LoginTicketClient::clearCache();
            const int loginsAntes = peer.logins;
            const int consultasAntes = peer.queries;
            gTiempoEsperaPadronMs = c.loginMudo ? limite : kGenerousWaitMs;
            peer.onLoginAnswered = [limite] { gTiempoEsperaPadronMs = limite; };
            ScopedScriptedDialogs mensajes;
            mensajes->expectMessage(AnswerOK, QStringLiteral("no respondio a tiempo"));
            visto = Visto();
            alAbrir([&](FrmCliEventual& v) {
                v.boton(QStringLiteral("CmdValidaCuit"))->click();
                visto.pendientes = mensajes->pending();
                visto.cajas = mensajes->prompts();
                visto.cartel = gCartel().vista() != nullptr;
                visto.documento = v.campo(QStringLiteral("NUMERO_DOCUMENTO"))->text();
                visto.contacto = v.campo(QStringLiteral("CONTACTO"))->text();
            });
            AperturaCliEventual apertura;
            apertura.valores.insert(QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("30700000008"));
            visto.aceptada = AbrirCliEventual(nullptr, apertura).Aceptar;
            visto.logins = peer.logins - loginsAntes;
            visto.consultas = peer.queries - consultasAntes;
            const bool oyo = c.loginMudo ? visto.logins > 0 : visto.consultas > 0;
            if (oyo || visto.cajas.size() != 1)
                break;
        }
        EXPECT_EQ(visto.pendientes, 0u);
        ASSERT_EQ(visto.cajas.size(), 1u);
        const Prompt& caja = visto.cajas.front();
        EXPECT_EQ(caja.title, QStringLiteral("Consulta ARCA"));
        EXPECT_TRUE(caja.text.contains(c.direccion)) << caja.text.toStdString();
        EXPECT_TRUE(caja.text.contains(QStringLiteral("Se agotó el tiempo de espera")))
            << caja.text.toStdString();
        EXPECT_FALSE(caja.text.contains(QStringLiteral("certificado"), Qt::CaseInsensitive))
            << caja.text.toStdString();
        EXPECT_FALSE(visto.cartel);
        EXPECT_EQ(visto.documento, QStringLiteral("30700000008"));
        EXPECT_EQ(visto.contacto, QString());
        EXPECT_FALSE(visto.aceptada);
        EXPECT_EQ(visto.logins, 1);
        EXPECT_EQ(visto.consultas, c.loginMudo ? 0 : 1);
    }
    peer.onLoginAnswered = nullptr;
    gTiempoEsperaPadronMs = 600;

    // For the record: the box as the interactive message service shows it.
    const QString carpeta = qEnvironmentVariable("CORVINA_CAPTURA");
    if (!carpeta.isEmpty()) {
        peer.loginSilent = true;
        peer.registrySilent = false;
        taxregistry::LoginTicketClient::clearCache();
        const auto anterior = setDialogs(makeQtDialogs());
        onNextModal([carpeta](QWidget& caja) {
            QTest::qWait(300);
            caja.grab().save(carpeta + QStringLiteral("/arca_sin_respuesta.png"));
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"),
                                   carpeta + QStringLiteral("/arca_sin_respuesta_pantalla.png")});
            caja.close();
        });
        QString nombre, dir, loc, cp, prov, iva, mensaje;
        bool errorAut = false;
        consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov, iva,
                                         errorAut, mensaje);
        setDialogs(anterior);
    }
}

// Screenshots for the record (CORVINA_CAPTURA names the folder; on a real display under a window
// manager): the dialog at its default size with the focus at each Tab stop, each stop visible.
TEST_F(FrmCliEventualTest, ScreenshotsOfEveryTabStop)
{
    const QString carpeta = qEnvironmentVariable("CORVINA_CAPTURA");
    if (carpeta.isEmpty())
        GTEST_SKIP() << "screenshots only";
    FrmCliEventual v;
    mostrar(v);
    QList<QWidget*> vistos;
    for (int i = 0; i < 40; ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        if (vistos.contains(w))
            break;
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        vistos << w;
        QApplication::processEvents();
        const QString nombre = carpeta + QStringLiteral("/cuenta_tab_%1").arg(i, 2, 10, QLatin1Char('0'));
        v.grab().save(nombre + QStringLiteral(".png"));
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                         nombre + QStringLiteral("_pantalla.png")});
        QTest::keyClick(w, Qt::Key_Tab);
    }
    EXPECT_GT(vistos.size(), 10);
}

} // namespace
} // namespace corvina::test
