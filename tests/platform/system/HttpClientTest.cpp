#include "platform/system/HttpClient.h"

#include "support/HttpRequests.h"
#include "support/Waiting.h"

#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvina;

namespace {

// A stand-in peer on 127.0.0.1 (or another loopback address): "/ok" answers 200 echoing the
// request, "/falta" 404, "/redirige" a 307 to `redirectTo`, "/goteo" a 200 whose body comes one
// byte every 100 ms (20 s in all), "/grande" and "/grande-sin-largo" a 256 KiB body with and
// without its length declared; anything else is never answered.
class StandIn {
public:
    explicit StandIn(const QHostAddress& address = QHostAddress::LocalHost)
    {
        server.listen(address, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                test::onHttpRequest(socket, [this, socket](const QByteArray& requestLine,
                                                           const QByteArray& body, const QByteArray& whole) {
                    lastRequest = whole;
                    ++requests;
                    answer(socket, requestLine, body);
                });
        });
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3")
                        .arg(server.serverAddress().toString())
                        .arg(server.serverPort())
                        .arg(path));
    }
    bool listening() const { return server.isListening(); }

    QByteArray lastRequest;
    int requests = 0;
    QUrl redirectTo;

private:
    void answer(QTcpSocket* socket, const QByteArray& requestLine, const QByteArray& body)
    {
        QByteArray status, content;
        if (requestLine.contains(" /redirige ")) {
            socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + redirectTo.toEncoded() +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (requestLine.contains(" /goteo ")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 200\r\nConnection: close\r\n\r\n");
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, left = 200]() mutable {
                socket->write(" ");
                if (--left == 0) {
                    drip->stop();
                    socket->disconnectFromHost();
                }
            });
            drip->start(100);
            return;
        }
        if (requestLine.contains(" /grande")) {
            const QByteArray big(256 * 1024, 'x');
            socket->write(requestLine.contains(" /grande ")
                              ? "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) +
                                    "\r\nConnection: close\r\n\r\n"
                              : QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"));
            socket->write(big);
            socket->disconnectFromHost();
            return;
        }
        if (requestLine.contains(" /ok ")) {
            status = "200 OK";
            content = requestLine.left(requestLine.indexOf(' ')) + " " + body;
        } else if (requestLine.contains(" /falta ")) {
            status = "404 Not Found";
            content = "no existe";
        } else {
            return; // a slow peer: never answers
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(content.size()) +
                      "\r\nConnection: close\r\n\r\n" + content);
        socket->disconnectFromHost();
    }

    QTcpServer server;
};

} // namespace

TEST(HttpClient, PostReachesThePeerAndTheAnswerComesBack)
{
    StandIn peer;
    HttpRequest request;
    request.method = "POST";
    request.url = peer.url(QStringLiteral("/ok"));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = "servidor=srv&modulo=precios";
    const HttpResponse r = httpSend(request);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, QByteArray("POST servidor=srv&modulo=precios"));
    EXPECT_TRUE(peer.lastRequest.contains("Content-Type: application/x-www-form-urlencoded"));
}

TEST(HttpClient, ErrorStatusIsStillAResponse)
{
    StandIn peer;
    HttpRequest request;
    request.url = peer.url(QStringLiteral("/falta"));
    const HttpResponse r = httpSend(request);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, QByteArray("no existe"));
}

TEST(HttpClient, SlowPeerTimesOut)
{
    StandIn peer;
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST")}) {
        HttpRequest request;
        request.method = method;
        request.url = peer.url(QStringLiteral("/lento"));
        if (method == "POST")
            request.body = "a=1";
        request.connectTimeoutMs = 300;
        request.totalTimeoutMs = 600;
        const HttpResponse r = httpSend(request);
        EXPECT_FALSE(r.ok) << method.constData();
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.error.contains(QStringLiteral("tiempo"))) << r.error.toStdString();
    }
}

TEST(HttpClient, NoPeerIsAnError)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/ok").arg(port));
    const HttpResponse r = httpSend(request);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

// A TLS peer whose certificate nobody vouches for is refused, even though the handshake
// itself works.
TEST(HttpClient, UntrustedCertificateIsRefused)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "no openssl to make a certificate";
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("clave.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess gen;
    gen.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                        QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    ASSERT_TRUE(gen.waitForFinished(test::kGenerousWaitMs));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().constData();

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert);
    ASSERT_EQ(certs.size(), 1);
    config.setLocalCertificate(certs.first());
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(config);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    bool handshakeStarted = false;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&] { handshakeStarted = true; });
    // Were the certificate accepted, the peer would answer 200.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nsi");
                socket->disconnectFromHost();
            });
    });

    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/ok").arg(server.serverPort()));
    request.connectTimeoutMs = test::kGenerousWaitMs;
    request.receiveTimeoutMs = test::kGenerousWaitMs;
    const HttpResponse r = httpSend(request);
    EXPECT_TRUE(handshakeStarted);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.isEmpty());
}

// A redirect is reported, never followed: the hop to another host would have carried the key,
// and the rule for the configured address would not have been applied to it.
TEST(HttpClient, RedirectIsReportedAndItsTargetNeverReached)
{
    StandIn first;
    StandIn second(QHostAddress(QStringLiteral("127.0.0.2")));
    if (!second.listening())
        GTEST_SKIP() << "127.0.0.2 cannot be listened on here";
    const QUrl targets[] = {second.url(QStringLiteral("/ok")), first.url(QStringLiteral("/ok"))};
    for (const QUrl& target : targets) {
        first.redirectTo = target;
        HttpRequest request;
        request.method = "POST";
        request.url = first.url(QStringLiteral("/redirige"));
        request.headers = {{"Authorization", "Bearer sk-secreta"}};
        request.body = "{}";
        const int before = first.requests;
        const HttpResponse r = httpSend(request);
        EXPECT_FALSE(r.ok) << target.toString().toStdString();
        EXPECT_EQ(r.status, 307);
        EXPECT_TRUE(r.error.contains(QStringLiteral("redirección a %1").arg(target.toString())))
            << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(QStringLiteral("sk-secreta")));
        EXPECT_EQ(first.requests, before + 1) << "the same host is not asked again either";
    }
    EXPECT_EQ(second.requests, 0);
}

// The limit is for the whole exchange: a peer sending a byte every 100 ms (for 20 s) does not
// keep a one-second request waiting. A machine too busy to connect within the second is given
// a few seconds: the reply's limit, not its last byte, must still be what ends it.
TEST(HttpClient, TricklingPeerEndsAtTheWholeExchangeLimit)
{
    StandIn peer;
    HttpRequest request;
    request.url = peer.url(QStringLiteral("/goteo"));
    HttpResponse r;
    for (const int limite : {1000, 5000}) {
        request.totalTimeoutMs = limite;
        r = httpSend(request);
        if (!r.error.contains(QStringLiteral("de la conexión")))
            break;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("tiempo de espera de la respuesta")))
        << r.error.toStdString();
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(HttpClient, ReplyOverItsCapIsRefused)
{
    StandIn peer;
    for (const QString& path : {QStringLiteral("/grande"), QStringLiteral("/grande-sin-largo")}) {
        HttpRequest request;
        request.url = peer.url(path);
        request.maxReplyBytes = 64 * 1024;
        const HttpResponse r = httpSend(request);
        EXPECT_FALSE(r.ok) << path.toStdString();
        EXPECT_TRUE(r.body.isEmpty());
        EXPECT_TRUE(r.error.contains(QStringLiteral("supera el tamaño máximo admitido (0.1 MB)")))
            << r.error.toStdString();
        // Under its cap the same reply is read whole.
        request.maxReplyBytes = 256 * 1024;
        const HttpResponse whole = httpSend(request);
        EXPECT_TRUE(whole.ok) << whole.error.toStdString();
        EXPECT_EQ(whole.body.size(), 256 * 1024);
    }
}

TEST(HttpClient, CancelEndsTheWaitAtOnce)
{
    StandIn peer;
    HttpRequest request;
    request.url = peer.url(QStringLiteral("/lento"));
    request.totalTimeoutMs = test::kGenerousWaitMs;
    int asked = 0;
    request.cancelled = [&] { return ++asked >= 3; };
    const HttpResponse r = httpSend(request);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(r.error.contains(QStringLiteral("cancelada"))) << r.error.toStdString();
}

TEST(HttpClient, AddressRuleAndDisplay)
{
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://ia.example/v1", true}, {"http://127.0.0.1:8080/v1", true},
        {"http://localhost/v1", true},   {"http://[::1]:80/v1", true},
        {"http://ia.example/v1", false}, {"http://127.0.0.1.ia.example/v1", false},
        {"ftp://127.0.0.1/x", false},    {"https:///sinhost", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedServiceAddress(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    EXPECT_EQ(displayAddress(QUrl(QStringLiteral("https://yo:clave@ia.example:8443/v1?key=sk-1#x"))),
              QStringLiteral("https://ia.example:8443/v1"));
}
