/*
 * Drives the two tax registry clients against a local TLS peer that records what it receives and
 * can be told to fail, stay silent, trickle or pad its answers. LoginTicketClient sends a signed
 * login request and gets a ticket, a token with its sign, which it caches for the whole process.
 * PersonRegistryClient takes that ticket, connects to the registry address and turns the XML
 * answer about a person into a record. The peer's login count tells a reused ticket from a new
 * one, and a refusal made before sending from one made after.
 */
#include "platform/taxregistry/LoginTicketClient.h"
#include "platform/taxregistry/PersonRegistryClient.h"

#include "platform/system/Clock.h"
#include "support/FixedClock.h"
#include "support/TaxRegistryStandIn.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace corvina;
using namespace corvina::taxregistry;
using corvina::test::kGenerousWaitMs;
using corvina::test::TaxRegistryFiles;
using corvina::test::TaxRegistryStandIn;

namespace {

class TaxRegistryClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so without the test certificates or TLS support in Qt the
        // test body does not run.
        const TaxRegistryFiles& f = TaxRegistryFiles::get();
        if (!f.ok || !QSslSocket::supportsSsl())
            GTEST_SKIP() << "no openssl: " << f.error.toStdString();
        // A ticket cached by an earlier test would be handed out without asking this test's peer,
        // and the login counts would be wrong.
        LoginTicketClient::clearCache();
    }
    void TearDown() override { LoginTicketClient::clearCache(); }

    // Settings for a login that succeeds: the certificate and key belong together, and the trust
    // anchors hold the CA made for the tests. Tests alter single fields of the result to provoke a
    // failure.
    LoginSettings settings(const TaxRegistryStandIn& peer) const
    {
        const TaxRegistryFiles& f = TaxRegistryFiles::get();
        LoginSettings s;
        s.service = QStringLiteral("ws_sr_constancia_inscripcion");
        s.certificatePath = f.clientCertificate;
        s.keyPath = f.clientKey;
        s.url = peer.loginUrl();
        s.trustAnchors = QSslCertificate::fromPath(f.caCertificate);
        s.timeoutMs = kGenerousWaitMs;
        return s;
    }
};

TEST_F(TaxRegistryClientTest, SignedLoginRequestIsVerifiedAndItsTicketReusedUntilItExpires)
{
    // A fixed clock lets the test pass the ticket's expiry by moving a day ahead instead of
    // waiting.
    corvina::test::ScopedFixedClock reloj(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    TaxRegistryStandIn peer;
    const LoginResult first = LoginTicketClient::obtain(settings(peer));
    ASSERT_TRUE(first.ticket) << first.error.toStdString();
    EXPECT_TRUE(peer.lastSignatureValid);
    EXPECT_EQ(peer.lastService, QStringLiteral("ws_sr_constancia_inscripcion"));
    EXPECT_EQ(first.ticket->token, QStringLiteral("TOKEN-1"));
    EXPECT_EQ(first.ticket->sign, QStringLiteral("FIRMA-1"));

    // The peer numbers its tickets, so TOKEN-1 again with the count still at 1 shows the answer
    // came from the cache.
    const LoginResult second = LoginTicketClient::obtain(settings(peer));
    ASSERT_TRUE(second.ticket);
    EXPECT_EQ(second.ticket->token, QStringLiteral("TOKEN-1"));
    EXPECT_EQ(peer.logins, 1);

    // Past the ticket's expiry a new one is asked for.
    reloj->set(reloj->now().addDays(1));
    const LoginResult renewed = LoginTicketClient::obtain(settings(peer));
    ASSERT_TRUE(renewed.ticket);
    EXPECT_EQ(renewed.ticket->token, QStringLiteral("TOKEN-2"));
    EXPECT_EQ(peer.logins, 2);
}

TEST_F(TaxRegistryClientTest, ExpiredTicketIsNotKept)
{
    TaxRegistryStandIn peer;
    // The ticket is already a minute past its expiry when issued. It is still handed to the
    // caller, but the next call logs in again, which makes two logins.
    peer.ticketLifetimeSecs = -60;
    ASSERT_TRUE(LoginTicketClient::obtain(settings(peer)).ticket);
    ASSERT_TRUE(LoginTicketClient::obtain(settings(peer)).ticket);
    EXPECT_EQ(peer.logins, 2);
}

TEST_F(TaxRegistryClientTest, LoginFaultsAndBadKeysGiveNoTicket)
{
    TaxRegistryStandIn peer;
    peer.loginFault = QStringLiteral("coe.alreadyAuthenticated: El CEE ya posee un TA valido");
    LoginResult r = LoginTicketClient::obtain(settings(peer));
    EXPECT_FALSE(r.ticket);
    // The service's fault text reaches the caller unchanged.
    EXPECT_EQ(r.error, peer.loginFault);

    // A key that is not the certificate's never reaches the service.
    LoginSettings s = settings(peer);
    s.keyPath = TaxRegistryFiles::get().serverKey;
    // Zeroed so that the count below covers just the attempt with the wrong key.
    peer.logins = 0;
    r = LoginTicketClient::obtain(s);
    EXPECT_FALSE(r.ticket);
    EXPECT_TRUE(r.error.contains(QStringLiteral("no corresponde"))) << r.error.toStdString();
    EXPECT_EQ(peer.logins, 0);
}

TEST_F(TaxRegistryClientTest, UntrustedServerCertificateIsRefused)
{
    // The peer's certificate does not come from the CA in the trust anchors, so the connection
    // fails before any login is counted.
    TaxRegistryStandIn peer(/*untrustedCertificate=*/true);
    const LoginResult r = LoginTicketClient::obtain(settings(peer));
    EXPECT_FALSE(r.ticket);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(peer.logins, 0);
}

TEST_F(TaxRegistryClientTest, PersonQueryFoundNotFoundFaultAndTimeOut)
{
    TaxRegistryStandIn peer;
    // Two kinds of record: a company with a single name, a full address and tax 30 under the
    // general regime, and a person with surname and first name, a province number without its
    // description, and the simplified regime.
    peer.people = {
        {QStringLiteral("30711111118"),
         QStringLiteral("<datosGenerales><razonSocial>Ferreteria &amp; Cia SA</razonSocial><domicilioFiscal>"
                        "<direccion>SAN MARTIN 100</direccion><localidad>ROSARIO</localidad><codPostal>2000"
                        "</codPostal><idProvincia>12</idProvincia><descripcionProvincia>SANTA FE"
                        "</descripcionProvincia></domicilioFiscal></datosGenerales><datosRegimenGeneral>"
                        "<impuesto><idImpuesto>30</idImpuesto></impuesto></datosRegimenGeneral>")},
        {QStringLiteral("20222222223"),
         QStringLiteral("<datosGenerales><apellido>PEREZ</apellido><nombre>JUAN</nombre><domicilioFiscal>"
                        "<idProvincia>3</idProvincia></domicilioFiscal></datosGenerales><datosMonotributo>"
                        "<categoriaMonotributo><idCategoria>1</idCategoria></categoriaMonotributo>"
                        "</datosMonotributo>")},
    };
    const LoginResult login = LoginTicketClient::obtain(settings(peer));
    ASSERT_TRUE(login.ticket);
    PersonRegistryClient client;
    client.setTicket(*login.ticket);
    client.setRepresentedCuit(QStringLiteral("20123456786"));
    client.setTrustAnchors(settings(peer).trustAnchors);
    client.setTimeoutMs(kGenerousWaitMs);
    // A plain http address is refused, and the same client can then connect to an https one.
    EXPECT_FALSE(client.connect(QStringLiteral("http://127.0.0.1/x")));
    ASSERT_TRUE(client.connect(peer.registryUrl()));

    ASSERT_TRUE(client.query(QStringLiteral("30711111118"))) << client.errorText().toStdString();
    EXPECT_EQ(peer.lastRepresented, QStringLiteral("20123456786"));
    // The XML entity is decoded: "&amp;" in the answer becomes "&" in the name.
    EXPECT_EQ(client.record().name, QStringLiteral("Ferreteria & Cia SA"));
    EXPECT_EQ(client.record().address, QStringLiteral("SAN MARTIN 100"));
    EXPECT_EQ(client.record().locality, QStringLiteral("ROSARIO"));
    EXPECT_EQ(client.record().postalCode, QStringLiteral("2000"));
    EXPECT_EQ(client.record().province, QStringLiteral("SANTA FE"));
    EXPECT_EQ(client.record().vat, QStringLiteral("AC"));
    EXPECT_EQ(client.record().simplified, QStringLiteral("N"));

    ASSERT_TRUE(client.query(QStringLiteral("20222222223")));
    // Surname and first name are joined by a blank, and the province falls back to its number, 3,
    // as the answer gives no description.
    EXPECT_EQ(client.record().name, QStringLiteral("PEREZ JUAN"));
    EXPECT_EQ(client.record().province, QStringLiteral("3"));
    EXPECT_EQ(client.record().vat, QStringLiteral("NI"));
    EXPECT_EQ(client.record().simplified, QStringLiteral("S"));

    EXPECT_FALSE(client.query(QStringLiteral("20999999995")));
    EXPECT_EQ(client.errorText(), QStringLiteral("No existe persona con ese Id"));
    // A failed query empties the record, so the person found just before does not show up as the
    // result of this one.
    EXPECT_TRUE(client.record().name.isEmpty());

    peer.registryFault = QStringLiteral("Error interno del servicio");
    EXPECT_FALSE(client.query(QStringLiteral("30711111118")));
    EXPECT_EQ(client.errorText(), peer.registryFault);

    // With the fault cleared, the silence alone makes the next query fail, after 400 ms.
    peer.registryFault.clear();
    peer.registrySilent = true;
    client.setTimeoutMs(400);
    EXPECT_FALSE(client.query(QStringLiteral("30711111118")));
    EXPECT_TRUE(client.errorText().contains(QStringLiteral("tiempo"))) << client.errorText().toStdString();
}

} // namespace

// The signed login request could be replayed for a ticket by whoever read it: it goes over https
// only, and the refusal names the setting to correct. Nothing reaches a plain-http peer.
TEST_F(TaxRegistryClientTest, PlainHttpAddressesAreRefusedNamingTheirSetting)
{
    QTcpServer plain;
    // Port 0 lets the system choose a free port, which the addresses below take from serverPort().
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = plain.nextPendingConnection()) {
            ++connections;
            socket->close();
        }
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/ws/services/LoginCms").arg(plain.serverPort());
    TaxRegistryStandIn peer;
    LoginSettings s = settings(peer);
    s.url = url;
    const LoginResult r = LoginTicketClient::obtain(s);
    EXPECT_FALSE(r.ticket);
    EXPECT_TRUE(r.error.contains(QStringLiteral("https://")) &&
                r.error.contains(QStringLiteral("UrlLoginRegistroFiscal")) && r.error.contains(url))
        << r.error.toStdString();

    PersonRegistryClient client;
    EXPECT_FALSE(client.connect(QStringLiteral("http://127.0.0.1:%1/sr-padron").arg(plain.serverPort())));
    EXPECT_TRUE(client.errorText().contains(QStringLiteral("UrlPadronRegistroFiscal")))
        << client.errorText().toStdString();
    // After a refused connect there is no address to ask, so the query fails as well.
    EXPECT_FALSE(client.query(QStringLiteral("30711111118")));
    // newConnection is delivered by the event loop; without this turn the count could be 0
    // although a connection was waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
}

// The registry's limit is for the whole answer, and its answers are capped.
TEST_F(TaxRegistryClientTest, TricklingOrOversizedAnswersAreRefused)
{
    TaxRegistryStandIn peer;
    LoginSettings s = settings(peer);
    // Bytes keep arriving while the peer trickles, so a limit that began anew with each one would
    // not run out; one second for the whole answer does.
    s.timeoutMs = 1000;
    peer.trickle = true; // a ticket answer of some hundred bytes: more than a minute
    LoginResult r = LoginTicketClient::obtain(s);
    EXPECT_FALSE(r.ticket);
    EXPECT_TRUE(r.error.contains(QStringLiteral("tiempo de espera"))) << r.error.toStdString();

    peer.trickle = false;
    peer.answerPadding = 1024 * 1024;
    // The long limit makes sure that the size, not the time, ends this attempt.
    s.timeoutMs = kGenerousWaitMs;
    r = LoginTicketClient::obtain(s);
    EXPECT_FALSE(r.ticket);
    EXPECT_TRUE(r.error.contains(QStringLiteral("tamaño máximo"))) << r.error.toStdString();

    // A cancel ends the wait for a silent registry.
    peer.answerPadding = 0;
    const LoginResult login = LoginTicketClient::obtain(s);
    ASSERT_TRUE(login.ticket) << login.error.toStdString();
    peer.registrySilent = true;
    PersonRegistryClient client;
    client.setTicket(*login.ticket);
    client.setTrustAnchors(s.trustAnchors);
    client.setTimeoutMs(test::kGenerousWaitMs);
    int asked = 0;
    // The hook says no twice and yes from the third call on, so the client has to keep asking
    // while it waits. With the long time limit, the error must be the cancel's.
    client.setCancelHook([&] { return ++asked >= 3; });
    ASSERT_TRUE(client.connect(peer.registryUrl()));
    EXPECT_FALSE(client.query(QStringLiteral("30711111118")));
    EXPECT_TRUE(client.errorText().contains(QStringLiteral("cancelada"))) << client.errorText().toStdString();
}
