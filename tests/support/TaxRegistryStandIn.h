/*
 * Answers login and person queries over local TLS with certificates generated on first use. Each
 * accepted socket goes through onHttpRequest(), and serve() picks login() or person() by the path
 * in the request line, then sends the answer whole, byte by byte or not at all. A successful login
 * stores the token that person() later demands, so a client has to log in before its queries are
 * accepted. Tests steer the answers through the public settings and read the counters and
 * last-seen values afterwards.
 */
#pragma once
// Stand-ins for the tax registry's login and person services on 127.0.0.1 over TLS, with a test
// CA, a server certificate for 127.0.0.1 and the installation's certificate and key, all made
// once per test process with the openssl tool. The login stand-in checks the CMS signature of
// the request against the test CA and the service named in it; the person stand-in answers from
// a table of its own. Header-only: only the tests that link the tax-registry layer include it.

#include "platform/system/Clock.h"
#include "support/HttpRequests.h"
#include "support/Waiting.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace corvina::test {

// The certificates and keys, made once per process in a folder kept until the process ends.
struct TaxRegistryFiles {
    QString caCertificate, serverCertificate, serverKey, clientCertificate, clientKey;
    QString otherCaCertificate, otherServerCertificate, otherServerKey; // a CA nobody trusts
    // True when all five generation steps succeeded. The paths are filled in even after a failed
    // step, so check this before using them.
    bool ok = false;
    QString error;

    static const TaxRegistryFiles& get()
    {
        // The result is kept whether or not it succeeded: after a failure, later calls return the
        // same `error` without running the tool again.
        static TaxRegistryFiles files = make();
        return files;
    }

private:
    // A tool that does not start, outlasts the wait or exits with a non-zero code counts as a
    // failure, and `error` receives what it wrote to its error output.
    static bool run(const QStringList& args, QString& error)
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        QProcess p;
        p.start(openssl, args);
        if (!p.waitForFinished(kGenerousWaitMs) || p.exitCode() != 0) {
            error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        return true;
    }
    // Makes a self-signed certificate and its key as <name>.crt and <name>.key, the names
    // makeSigned() builds from its `ca` argument. The -nodes option leaves the key unencrypted, so
    // the tool does not stop to ask for a passphrase.
    static bool makeCa(const QString& dir, const QString& name, QString& error)
    {
        return run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), dir + QLatin1Char('/') + name + ".key", QStringLiteral("-out"),
                    dir + QLatin1Char('/') + name + ".crt", QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + name},
                   error);
    }
    // Works in two steps: a new key with a signing request for `cn`, then a certificate issued
    // from that request by `ca`. The CA's .crt and .key must already be in `dir`, so makeCa() has
    // to run first.
    static bool makeSigned(const QString& dir, const QString& ca, const QString& name, const QString& cn,
                           const QString& extensions, QString& error)
    {
        const QString base = dir + QLatin1Char('/') + name;
        if (!run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), base + ".key", QStringLiteral("-out"),
                  base + ".csr", QStringLiteral("-subj"), QStringLiteral("/CN=") + cn},
                 error))
            return false;
        QStringList args{QStringLiteral("x509"),
                         QStringLiteral("-req"),
                         QStringLiteral("-in"),
                         base + ".csr",
                         QStringLiteral("-CA"),
                         dir + QLatin1Char('/') + ca + ".crt",
                         QStringLiteral("-CAkey"),
                         dir + QLatin1Char('/') + ca + ".key",
                         QStringLiteral("-CAcreateserial"),
                         QStringLiteral("-out"),
                         base + ".crt",
                         QStringLiteral("-days"),
                         QStringLiteral("2")};
        // The extensions are handed over in a file at the signing step, since they are not part of
        // the request made above.
        if (!extensions.isEmpty()) {
            QFile ext(base + ".ext");
            if (!ext.open(QIODevice::WriteOnly))
                return false;
            ext.write(extensions.toUtf8());
            // Closing flushes the text to disk before the separate openssl process reads it.
            ext.close();
            args << QStringLiteral("-extfile") << base + ".ext";
        }
        return run(args, error);
    }
    static TaxRegistryFiles make()
    {
        TaxRegistryFiles f;
        // Static because the returned paths point into this folder: as a plain local it would be
        // deleted, files included, when make() returns.
        static QTemporaryDir dir;
        const QString d = dir.path();
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            f.error = QStringLiteral("no openssl tool");
            return f;
        }
        const QString san = QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        // The chain stops at the first failing step, so f.error describes that step. The order
        // matters too: each CA is made before the certificates it signs.
        f.ok = makeCa(d, QStringLiteral("ca"), f.error) &&
               makeSigned(d, QStringLiteral("ca"), QStringLiteral("server"), QStringLiteral("127.0.0.1"), san,
                          f.error) &&
               makeSigned(d, QStringLiteral("ca"), QStringLiteral("client"),
                          QStringLiteral("Empresa de prueba"), QString(), f.error) &&
               makeCa(d, QStringLiteral("otra"), f.error) &&
               makeSigned(d, QStringLiteral("otra"), QStringLiteral("otroserver"),
                          QStringLiteral("127.0.0.1"), san, f.error);
        f.caCertificate = d + "/ca.crt";
        f.serverCertificate = d + "/server.crt";
        f.serverKey = d + "/server.key";
        f.clientCertificate = d + "/client.crt";
        f.clientKey = d + "/client.key";
        f.otherCaCertificate = d + "/otra.crt";
        f.otherServerCertificate = d + "/otroserver.crt";
        f.otherServerKey = d + "/otroserver.key";
        return f;
    }
};

// One row of the person table: `cuit` is compared as text with the idPersona of a query.
struct StandInPerson {
    QString cuit;
    QString answerXml; // the inside of personaReturn
};

// Both services on one TLS port: "/ws/services/LoginCms" and "/sr-padron/webservices/personaServiceA5".
class TaxRegistryStandIn {
public:
    // With `untrustedCertificate` the server presents the certificate issued by the second CA, so
    // a client that trusts just caCertificate refuses the connection during the handshake. The
    // names in both server certificates are the same, which leaves the issuer as the difference
    // under test.
    explicit TaxRegistryStandIn(bool untrustedCertificate = false)
    {
        const TaxRegistryFiles& f = TaxRegistryFiles::get();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        const QString certPath = untrustedCertificate ? f.otherServerCertificate : f.serverCertificate;
        const QString keyPath = untrustedCertificate ? f.otherServerKey : f.serverKey;
        const auto certs = QSslCertificate::fromPath(certPath);
        if (!certs.isEmpty())
            config.setLocalCertificate(certs.first());
        QFile keyFile(keyPath);
        if (keyFile.open(QIODevice::ReadOnly))
            config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        // The server does not ask the client for a TLS certificate; the client's identity is
        // checked through the signature in the login body instead.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(config);
        // Port 0 lets the system pick a free port, so test processes can run side by side.
        // baseUrl() reads the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            // Several connections may be waiting when the signal arrives, so the queue is drained.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString loginUrl() const { return baseUrl() + QStringLiteral("/ws/services/LoginCms"); }
    QString registryUrl() const
    {
        return baseUrl() + QStringLiteral("/sr-padron/webservices/personaServiceA5");
    }

    // What the stand-ins do.
    int ticketLifetimeSecs = 43200; // a negative lifetime issues tickets that expired already
    QString loginFault;             // when set, the login answers this fault
    bool loginSilent = false;       // the login never answers
    QString registryFault;          // when set, the person query answers this fault
    bool registrySilent = false;    // the person query never answers
    bool trickle = false;           // answers come one byte every 100 ms
    int answerPadding = 0;          // blanks put before each answer's envelope
    QList<StandInPerson> people;
    // Called as a login is answered with a ticket, before the answer leaves: a test that times
    // the next step from there sets its limit here.
    std::function<void()> onLoginAnswered;

    // What they saw.
    int logins = 0;
    // Like `logins`, counted on arrival, so silent and refused requests are included.
    int queries = 0;
    QString lastService; // the service named in the last verified request
    bool lastSignatureValid = false;
    QString lastRepresented, lastQueried;

private:
    // The handler keeps `this` and reads the settings when a request arrives, so a test may change
    // them between requests. The object has to outlive the exchanges it serves.
    void serve(QTcpSocket* socket)
    {
        onHttpRequest(
            socket, [this, socket](const QByteArray& requestLine, const QByteArray& body, const QByteArray&) {
                QByteArray answer;
                if (requestLine.contains(" /ws/services/LoginCms "))
                    answer = login(body);
                else if (requestLine.contains(" /sr-padron/webservices/personaServiceA5 "))
                    answer = person(body);
                // A null answer means silence: nothing is written and the connection stays open,
                // so the client runs into its own time limit. A path that matches neither service
                // ends here as well.
                if (answer.isNull())
                    return; // silent
                // Padding goes in before the length is taken, so Content-Length covers it: a
                // 500-byte answer with answerPadding 20 is announced as 520.
                answer.prepend(QByteArray(answerPadding, ' '));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                              QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n");
                if (!trickle) {
                    socket->write(answer);
                    // disconnectFromHost() waits for pending data to be written before it closes,
                    // so the answer is not cut short.
                    socket->disconnectFromHost();
                    return;
                }
                // The headers have already been sent in one piece; just the body drips. At 100 ms
                // a byte, a 300-byte answer takes about 30 seconds. The timer is a child of the
                // socket, so it goes away with it if the client hangs up early.
                auto* drip = new QTimer(socket);
                QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, rest = answer]() mutable {
                    socket->write(rest.left(1));
                    rest.remove(0, 1);
                    if (rest.isEmpty()) {
                        drip->stop();
                        socket->disconnectFromHost();
                    }
                });
                drip->start(100);
            });
    }

    // Returns the text of the first element with this local name, whatever its namespace prefix or
    // depth. Empty or malformed input ends the loop and gives a null string, so callers can pass
    // content that failed verification.
    static QString element(const QByteArray& xml, const QString& name)
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
                return r.readElementText();
        return QString();
    }

    // `inner` is inserted as it stands, so callers escape plain text themselves, as fault() does.
    static QByteArray envelope(const QByteArray& inner)
    {
        return "<?xml version=\"1.0\"?><soapenv:Envelope "
               "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<soapenv:Body>" +
               inner + "</soapenv:Body></soapenv:Envelope>";
    }
    static QByteArray fault(const QString& text)
    {
        return envelope("<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>" +
                        text.toHtmlEscaped().toUtf8() + "</faultstring></soapenv:Fault>");
    }

    // Verifies the CMS signature against the test CA and returns the signed content.
    static QByteArray verified(const QByteArray& der, bool& valid)
    {
        // Set first so that the early return below also reports an invalid signature.
        valid = false;
        const TaxRegistryFiles& f = TaxRegistryFiles::get();
        QFile caFile(f.caCertificate);
        if (!caFile.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray caPem = caFile.readAll();
        BIO* caBio = BIO_new_mem_buf(caPem.constData(), static_cast<int>(caPem.size()));
        X509* ca = PEM_read_bio_X509(caBio, nullptr, nullptr, nullptr);
        BIO_free(caBio);
        X509_STORE* store = X509_STORE_new();
        // The store takes its own reference to the certificate, which is why `ca` is still freed
        // separately at the end.
        X509_STORE_add_cert(store, ca);
        BIO* in = BIO_new_mem_buf(der.constData(), static_cast<int>(der.size()));
        CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
        BIO* out = BIO_new(BIO_s_mem());
        QByteArray content;
        // No signer certificates are passed in, so the signer's certificate has to come inside the
        // message, and its chain must lead to the test CA, the one certificate in the store. Bytes
        // that do not parse leave `cms` null and skip the check.
        if (cms && CMS_verify(cms, nullptr, store, nullptr, out, CMS_BINARY) == 1) {
            valid = true;
            char* data = nullptr;
            const long size = BIO_get_mem_data(out, &data);
            // This copies the content out of memory owned by `out`, which is freed just below.
            content = QByteArray(data, static_cast<qsizetype>(size));
        }
        BIO_free(out);
        CMS_ContentInfo_free(cms);
        BIO_free(in);
        X509_STORE_free(store);
        X509_free(ca);
        return content;
    }

    // Decodes the base64 text of in0 into the signed message, verifies it, then answers a fault or
    // a fresh ticket. An invalid signature takes precedence over loginFault.
    QByteArray login(const QByteArray& body)
    {
        ++logins;
        if (loginSilent)
            return QByteArray();
        const QByteArray tra = verified(
            QByteArray::fromBase64(element(body, QStringLiteral("in0")).toLatin1()), lastSignatureValid);
        // The name is recorded and does not affect the answer. A request that fails verification
        // has empty content, so this is cleared rather than left from an earlier login.
        lastService = element(tra, QStringLiteral("service"));
        if (!lastSignatureValid)
            return fault(QStringLiteral("cms.sign.invalid: Firma inválida o algoritmo no soportado"));
        if (!loginFault.isEmpty())
            return fault(loginFault);
        // The program's own clock (a test pins it): the ticket expires by the time the client reads.
        const QDateTime expiry = corvina::currentDateTime().toUTC().addSecs(ticketLifetimeSecs);
        // Each ticket replaces the previous token, so person() refuses older ones. The number
        // counts login requests, not tickets: one refused login followed by a good one gives
        // TOKEN-2.
        m_token = QStringLiteral("TOKEN-%1").arg(logins);
        const QString ticket =
            QStringLiteral("<?xml version=\"1.0\"?><loginTicketResponse version=\"1.0\"><header>"
                           "<expirationTime>%1</expirationTime></header><credentials>"
                           "<token>%2</token><sign>FIRMA-%3</sign></credentials>"
                           "</loginTicketResponse>")
                .arg(expiry.toString(Qt::ISODate), m_token)
                .arg(logins);
        if (onLoginAnswered)
            onLoginAnswered();
        // The ticket is a complete XML document carried as text inside loginCmsReturn, so it is
        // escaped here and the client parses it a second time after unescaping.
        return envelope("<loginCmsResponse><loginCmsReturn>" + ticket.toHtmlEscaped().toUtf8() +
                        "</loginCmsReturn></loginCmsResponse>");
    }

    // Checks run in a fixed order: silence, token, registryFault, then the table. A silent query
    // leaves lastRepresented and lastQueried as they were, while a refused one updates them.
    QByteArray person(const QByteArray& body)
    {
        ++queries;
        if (registrySilent)
            return QByteArray();
        lastRepresented = element(body, QStringLiteral("cuitRepresentada"));
        lastQueried = element(body, QStringLiteral("idPersona"));
        // The empty check matters before the first login, when a request without a token would
        // otherwise equal the empty m_token. The ticket's expiry is not looked at here.
        if (element(body, QStringLiteral("token")) != m_token || m_token.isEmpty())
            return fault(QStringLiteral("Ticket de acceso no válido"));
        if (!registryFault.isEmpty())
            return fault(registryFault);
        // The first row with the queried number wins. Its answerXml goes in unescaped, so it has
        // to be well-formed XML.
        for (const StandInPerson& p : people)
            if (p.cuit == lastQueried)
                return envelope("<getPersona_v2Response><personaReturn>" + p.answerXml.toUtf8() +
                                "</personaReturn></getPersona_v2Response>");
        return fault(QStringLiteral("No existe persona con ese Id"));
    }

    QSslServer m_server;
    QString m_token;
};

} // namespace corvina::test
