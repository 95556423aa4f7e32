#include "importassistant/ui/FichaProveedorAsistente.h"

#include "accounts/CuentasFixture.h"
#include "accounts/ui/FrmCliEventual.h"
#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "importassistant/ui/FrmAsistenteImportarPrecios.h"
#include "support/NextModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvina::test {
namespace {

using importassistant::AperturaProveedor;
using importassistant::PedidoCuentaProveedor;

PedidoCuentaProveedor pedido(const QString& cuenta)
{
    PedidoCuentaProveedor p;
    p.cuenta = cuenta;
    p.cabecera.nombre = QStringLiteral("Distribuidora O'Hara");
    p.cabecera.cuit = QStringLiteral("30-71234567-1");
    p.cabecera.domicilio = QStringLiteral("Calle 1 234");
    p.cabecera.localidad = QStringLiteral("Rosario");
    p.cabecera.codigoPostal = QStringLiteral("2000");
    p.servicios = true;
    return p;
}

TEST(FichaProveedorAsistente, AFullAccountIsCheckedAgainstTheFileAndTheDocumentFillsTheRest)
{
    const AperturaCliEventual conCuenta = AperturaProveedor(pedido(QStringLiteral(" 2110001 ")));
    EXPECT_FALSE(conCuenta.esCliente);
    EXPECT_FALSE(conCuenta.EsDesdeMaestro);
    EXPECT_EQ(conCuenta.caption, QStringLiteral("CONFIRME LOS DATOS DEL PROVEEDOR"));
    EXPECT_TRUE(conCuenta.servicios);
    EXPECT_EQ(conCuenta.valores.value(QStringLiteral("CUENTA")), QStringLiteral("2110001"));
    EXPECT_TRUE(conCuenta.validarCuenta);
    EXPECT_FALSE(conCuenta.valores.contains(QStringLiteral("CONTACTO")));

    // A short or empty account: the issuer's data from the document go into the boxes.
    const AperturaCliEventual sinCuenta = AperturaProveedor(pedido(QStringLiteral("211")));
    EXPECT_FALSE(sinCuenta.validarCuenta);
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("CONTACTO")), QStringLiteral("Distribuidora O'Hara"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("CALLE")), QStringLiteral("Calle 1 234"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("LOCALIDAD")), QStringLiteral("Rosario"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("NUMERO_DOCUMENTO")), QStringLiteral("30-71234567-1"));
    EXPECT_EQ(sinCuenta.valores.value(QStringLiteral("CPOSTAL")), QStringLiteral("2000"));
    EXPECT_TRUE(sinCuenta.obtenerDatos);

    // Without a document number the registry is not asked before the user asks for it.
    PedidoCuentaProveedor demo = pedido(QStringLiteral("211001"));
    demo.cabecera = {};
    EXPECT_FALSE(AperturaProveedor(demo).obtenerDatos);
    demo.cabecera.cuit = QStringLiteral(" - ");
    EXPECT_FALSE(AperturaProveedor(demo).obtenerDatos);
    EXPECT_TRUE(AperturaProveedor(pedido(QStringLiteral("2110001"))).obtenerDatos);
}

// The registry's banner stands over the supplier's dialog, which stands over the assistant. With
// real windows under a window manager (CORVINA_CAPTURA names the folder for the screenshot), a
// click on the assistant while the registry is asked makes the window manager restack the
// assistant's group: the banner stays above its dialog, the dialog above the assistant, and the
// banner's "Cancelar", in sight, ends the query. The restacking is the window manager's own, which
// Qt's offscreen platform does not have (the banner's answer to it is Cartel's test in common).
class FichaSobreAsistente : public CuentasTest {};

// Notes a press of the mouse that reaches a window (seen before the banner's filter refuses it).
class ContarPulsacion : public QObject {
public:
    ContarPulsacion(QWidget& ventana, bool& pulsado) : m_ventana(ventana), m_pulsado(pulsado) {}
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::MouseButtonPress && Lbf_CtrlDisplay::ventanaDe(objeto) == &m_ventana)
            m_pulsado = true;
        return false;
    }

private:
    QWidget& m_ventana;
    bool& m_pulsado;
};

// The program's windows bottom to top, as the window manager stacks them.
QList<WId> apiladas()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(kGenerousWaitMs);
    const QString salida = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> ventanas;
    static const QRegularExpression kId(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = kId.globalMatch(salida); it.hasNext();)
        ventanas << it.next().captured(0).toULongLong(nullptr, 16);
    return ventanas;
}

TEST_F(FichaSobreAsistente, AClickOnTheAssistantWhileTheRegistryIsAskedLeavesTheBannerAndItsCancelarInFront)
{
    const QString carpeta = qEnvironmentVariable("CORVINA_CAPTURA");
    if (carpeta.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real display under a window manager (CORVINA_CAPTURA)";
    TaxRegistryStandIn peer;
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";
    peer.trickle = true;
    gTiempoEsperaPadronMs = kGenerousWaitMs; // only the banner's Cancelar ends it before the test's bound
    instalarCartelQt();
    const auto sinCartel = qScopeGuard([] { setFabricaVistaCartel({}); });

    importassistant::FrmAsistenteImportarPrecios asistente;
    asistente.InicializarDesdeLista(QStringLiteral("Nueva importacion"), QString(), false, QString());
    asistente.resize(1000, 640);
    asistente.show();
    QApplication::setActiveWindow(&asistente);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&asistente));

    bool visto = false;
    QList<WId> orden;
    WId delCartel = 0, delDialogo = 0;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        FrmCliEventual* dialogo = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FrmCliEventual*>(w); f && f->isVisible())
                dialogo = f;
        if (visto || !cartel || !cartel->isVisible() || !dialogo || peer.logins == 0)
            return;
        visto = true;
        delCartel = cartel->window()->winId();
        delDialogo = dialogo->winId();
        // The window manager shows the banner over its dialog before the picture is taken.
        (void)QTest::qWaitFor(
            [&] {
                const QList<WId> pila = apiladas();
                return pila.contains(delDialogo) && pila.indexOf(delCartel) > pila.indexOf(delDialogo);
            },
            kGenerousWaitMs);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     carpeta + QStringLiteral("/padron_antes_del_clic.png")});
        // A real click of the window system on the assistant, away from its dialog. The window
        // manager restacks before it hands the press on, and the program answers the press (the
        // banner goes back in front): the order is read once the press has come and the banner
        // is on top again, or at the generous bound, where the checks below say what went wrong.
        bool pulsado = false;
        ContarPulsacion contar(asistente, pulsado);
        qApp->installEventFilter(&contar);
        const QPoint punto = asistente.mapToGlobal(QPoint(30, asistente.height() - 30));
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(punto.x()),
                           QString::number(punto.y()), QStringLiteral("click"), QStringLiteral("1")});
        (void)QTest::qWaitFor(
            [&] {
                orden = apiladas();
                return pulsado && !orden.isEmpty() && orden.last() == delCartel;
            },
            kGenerousWaitMs);
        qApp->removeEventFilter(&contar);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           carpeta + QStringLiteral("/padron_tras_clic_en_asistente.png")});
        orden = apiladas();
        // The banner's Cancelar, clicked as the user does when it is in sight; else straight on
        // the banner, so that the query ends and the checks below tell what went wrong.
        if (!orden.isEmpty() && orden.last() == delCartel) {
            const QPoint boton =
                cartel->CmdDisplayCancelar->mapToGlobal(cartel->CmdDisplayCancelar->rect().center());
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(boton.x()),
                               QString::number(boton.y()), QStringLiteral("click"), QStringLiteral("1")});
        } else {
            QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                              cartel->CmdDisplayCancelar->geometry().center());
        }
    });
    // In the supplier's dialog the user types the document number and asks the registry.
    onNextModal<FrmCliEventual>([&](FrmCliEventual& d) {
        d.modelo().asignarCampo(QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("30700000008"));
        vigia.start(20);
        d.boton(QStringLiteral("CmdValidaCuit"))->click();
        vigia.stop();
        if (d.isVisible())
            d.done(QDialog::Rejected);
    });
    PedidoCuentaProveedor sinDocumento;
    sinDocumento.cabecera.nombre = QStringLiteral("Distribuidora Nueva");
    QElapsedTimer reloj;
    reloj.start();
    const importassistant::RespuestaCuentaProveedor r =
        importassistant::FichaProveedorAsistente().ConfirmarProveedor(sinDocumento);
    ASSERT_TRUE(visto);
    EXPECT_FALSE(r.aceptado);
    EXPECT_LT(reloj.elapsed(), kGenerousWaitMs) << "the banner's Cancelar did not end the query";
    const qsizetype cartelEn = orden.indexOf(delCartel);
    const qsizetype dialogoEn = orden.indexOf(delDialogo);
    const qsizetype asistenteEn = orden.indexOf(asistente.winId());
    EXPECT_GE(cartelEn, 0);
    EXPECT_GT(cartelEn, dialogoEn) << "the banner went behind its dialog";
    EXPECT_GT(dialogoEn, asistenteEn) << "the dialog went behind the assistant";
    EXPECT_EQ(peer.queries, 0);
}

} // namespace
} // namespace corvina::test
