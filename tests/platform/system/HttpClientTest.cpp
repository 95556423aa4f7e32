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
#include <gtest/gtest.h>

using namespace corvina;

namespace {

// A stand-in peer on 127.0.0.1: "/ok" answers 200 echoing the request, "/falta" 404, "/lento"
// never answers.
class StandIn {
public:
    StandIn()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                test::onHttpRequest(socket, [this, socket](const QByteArray& requestLine,
                                                           const QByteArray& body, const QByteArray& whole) {
                    lastRequest = whole;
                    answer(socket, requestLine, body);
                });
        });
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    QByteArray lastRequest;

private:
    static void answer(QTcpSocket* socket, const QByteArray& requestLine, const QByteArray& body)
    {
        QByteArray status, content;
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
        request.receiveTimeoutMs = 300;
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
