/*
 * Runs the web-module sign-in against a local HTTPS server and checks what is posted, which
 * address the browser is told to open and which message each failure gives. The fixture makes a
 * certificate, adds it to the default SSL configuration and swaps the desktop opener for a
 * recording one, so requests use real TLS but no browser starts. A test queues replies in the
 * service, writes its address to corvina.ini, calls the launcher, then reads the recorded requests
 * and addresses. Both the SSL default and the opener are process-wide, so TearDown puts the saved
 * ones back.
 */
#include "startup/EntornoInicio.h"

#include "platform/koranet/Regional.h"
#include "platform/system/DesktopOpener.h"
#include "startup/KoraCore.h"
#include "support/ScriptedDialogs.h"
#include "support/Waiting.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <deque>

using namespace corvina;
using namespace corvina::test;

namespace {

// Keeps the address instead of handing it to the desktop, and returns true so that the caller goes
// on as if a browser had opened.
class OpenerGuardado : public DesktopOpener {
public:
    QStringList abiertos;
    bool open(const QString& fileOrUrl) override
    {
        abiertos << fileOrUrl;
        return true;
    }
};

// The key must be the one the certificate was made with: the server presents the first and proves
// it with the second.
struct Certificado {
    QSslCertificate certificado;
    QSslKey clave;
};

// A certificate for 127.0.0.1 made now with the openssl tool.
std::optional<Certificado> crearCertificado(const QString& carpeta, const QString& nombre)
{
    // Without the tool or SSL support the result is empty, and SetUp then skips the test instead
    // of failing it.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        return std::nullopt;
    const QString clave = carpeta + QLatin1Char('/') + nombre + QStringLiteral(".key");
    const QString cert = carpeta + QLatin1Char('/') + nombre + QStringLiteral(".pem");
    QProcess gen;
    gen.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                        clave, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished also returns false when the tool could not start or ran out of time.
    if (!gen.waitForFinished(kGenerousWaitMs) || gen.exitCode() != 0)
        return std::nullopt;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert);
    QFile f(clave);
    // An unreadable certificate file gives an empty list rather than an error, hence the count.
    if (certs.size() != 1 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Certificado{certs.first(), QSslKey(f.readAll(), QSsl::Rsa)};
}

// The web module's ticket service on 127.0.0.1: answers the queued (status, body) in order and
// keeps the requests.
class ServicioTickets {
public:
    explicit ServicioTickets(const Certificado& c)
    {
        // The certificate and key are set before listening, so the first connection already finds
        // them. Port 0 lets the system pick a free port, which base() reads back; several services
        // can thus run in one test.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(c.certificado);
        config.setPrivateKey(c.clave);
        m_servidor.setSslConfiguration(config);
        m_servidor.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_servidor, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = m_servidor.nextPendingConnection()) {
                // One buffer for each connection, kept alive by the lambda, since a request can
                // arrive in several pieces and readyRead then fires more than once.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // Until the blank line that ends the headers has arrived, wait for the next
                    // readyRead.
                    const qsizetype fin = buffer->indexOf("\r\n\r\n");
                    if (fin < 0)
                        return;
                    // Stays 0 when no length is sent, so the request then ends with its headers.
                    // The name with its colon is 15 characters; trimming removes the space before
                    // the number and the \r that the split on \n leaves.
                    qsizetype largo = 0;
                    for (const QByteArray& linea : buffer->left(fin).split('\n'))
                        if (linea.toLower().startsWith("content-length:"))
                            largo = linea.mid(15).trimmed().toLongLong();
                    // The 4 is the blank-line separator: with headers ending at 200 and a length
                    // of 42, the request is whole at 246 bytes.
                    if (buffer->size() < fin + 4 + largo)
                        return;
                    pedidos.push_back(*buffer);
                    // A request nobody planned for gets a 500, so the client fails at once instead
                    // of waiting for a reply. The front reply is copied here, which is why it can
                    // be popped before it is written.
                    const auto [estado, cuerpo] = respuestas.empty()
                                                      ? std::pair<int, QByteArray>{500, "sin guion"}
                                                      : respuestas.front();
                    if (!respuestas.empty())
                        respuestas.pop_front();
                    socket->write("HTTP/1.1 " + QByteArray::number(estado) +
                                  " X\r\nContent-Length: " + QByteArray::number(cuerpo.size()) +
                                  "\r\nConnection: close\r\n\r\n" + cuerpo);
                    // Qt closes the socket only after the pending reply has been written.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_servidor.serverPort()); }

    // Filled by the test before the launch; the front one answers the next complete request.
    std::deque<std::pair<int, QByteArray>> respuestas;
    // Whole requests, headers and body together, in order of arrival.
    std::vector<QByteArray> pedidos;

private:
    // Declared last so that it is destroyed first: its handlers use the two containers above
    // through this.
    QSslServer m_servidor;
};

class KoraCore : public EntornoInicio {
protected:
    void SetUp() override
    {
        EntornoInicio::SetUp();
        const auto propio = crearCertificado(m_home.path(), QStringLiteral("propio"));
        // Skipping leaves SetUp here with m_opener still null, which is how TearDown knows there
        // is nothing to put back.
        if (!propio)
            GTEST_SKIP() << "no openssl to make a certificate";
        m_certificado = *propio;
        m_configAnterior = QSslConfiguration::defaultConfiguration();
        // A changed copy, so m_configAnterior stays as it was for TearDown.
        QSslConfiguration confianza = m_configAnterior;
        confianza.addCaCertificate(m_certificado.certificado);
        QSslConfiguration::setDefaultConfiguration(confianza);
        m_opener = std::make_shared<OpenerGuardado>();
        m_openerAnterior = setDesktopOpener(m_opener);
        DB_Dll& db = gDB();
        db.gServidor = QStringLiteral("srv1");
        db.gDBName = QStringLiteral("EMPRESA");
        db.gUsuario = QStringLiteral("ventas");
        // The & here and the space and ñ in the system password would break or alter a form body
        // if sent raw; the ticket test expects them as %26, %20 and %C3%B1.
        db.gUserPassWord = QStringLiteral("p&ss");
        gUsuarioSistema = QStringLiteral("ANA");
        gPasswordSistema = QStringLiteral("clave ñ");
    }
    void TearDown() override
    {
        if (m_opener) {
            setDesktopOpener(m_openerAnterior);
            QSslConfiguration::setDefaultConfiguration(m_configAnterior);
        }
        EntornoInicio::TearDown();
    }
    // Writes the address with a final slash, while the links have none, so the launcher has to
    // match the two and still build addresses with a single slash. The text reaches the disk when
    // ini is destroyed on return.
    void configurar(const QString& base)
    {
        QFile ini(m_home.filePath(QStringLiteral("corvina.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[KoraCore]\nDireccionBase=" + base.toUtf8() + "/\n");
    }
    QString comando(const QString& base) const
    {
        return QStringLiteral("msedge --app=\"") + base + QStringLiteral("/ventas?directo=1\"");
    }

    Certificado m_certificado;
    QSslConfiguration m_configAnterior;
    std::shared_ptr<OpenerGuardado> m_opener;
    std::shared_ptr<DesktopOpener> m_openerAnterior;
};

} // namespace

TEST(KoraCoreUrl, LinksModulesAndEncoding)
{
    struct Caso {
        QString comando, url, base, modulo;
    };
    // The switch is found in either case, and quotes let the address hold a space. Query and
    // fragment are left out of the module. With no slash after the host, the whole address comes
    // back as the base and the module is empty.
    const Caso casos[] = {
        {QStringLiteral("msedge --app=http://host:8080/ventas?directo=1"),
         QStringLiteral("http://host:8080/ventas?directo=1"), QStringLiteral("http://host:8080"),
         QStringLiteral("ventas")},
        {QStringLiteral("msedge --APP='https://h/a b/?directo=1' --otro"),
         QStringLiteral("https://h/a b/?directo=1"), QStringLiteral("https://h"), QStringLiteral("a b/")},
        {QStringLiteral("msedge --app=https://h:1?directo=1 x"), QStringLiteral("https://h:1?directo=1"),
         QStringLiteral("https://h:1?directo=1"), QString()},
        {QStringLiteral("msedge --app=\"https://h/m#frag\""), QStringLiteral("https://h/m#frag"),
         QStringLiteral("https://h"), QStringLiteral("m")},
        {QStringLiteral("msedge"), QString(), QString(), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando.toStdString());
        EXPECT_EQ(UrlDeComando(c.comando), c.url);
        EXPECT_EQ(BaseDeUrl(c.url), c.base);
        EXPECT_EQ(ModuloDeUrl(c.url), c.modulo);
    }
    // Not links: no "directo=1", or no module.
    EXPECT_FALSE(AbrirKoraCore(QStringLiteral("msedge --app=https://h/ventas"), false));
    // directo=1 is present here, but the module is empty, as in the third case above.
    EXPECT_FALSE(AbrirKoraCore(QStringLiteral("msedge --app=https://h:1?directo=1"), false));

    EXPECT_EQ(CodificarUrl(QStringLiteral("aZ09-._~")), QStringLiteral("aZ09-._~"));
    EXPECT_EQ(CodificarUrl(QStringLiteral("a b+/=&")), QStringLiteral("a%20b%2B%2F%3D%26"));
    // Each UTF-8 byte is encoded by itself: ñ gives two groups, € three and the emoji four.
    EXPECT_EQ(CodificarUrl(QStringLiteral("ñ€😀")), QStringLiteral("%C3%B1%E2%82%AC%F0%9F%98%80"));
}

TEST_F(KoraCore, TicketOpensTheBrowserAtTheConsumeAddressWithTheTicketEncoded)
{
    ServicioTickets servicio(m_certificado);
    configurar(servicio.base());
    // The outer blanks are trimmed from the ticket and the inner one is kept: the address must end
    // in t%2Bk%2F1%20%C3%B1.
    servicio.respuestas.push_back({200, "  t+k/1 ñ  "});
    EXPECT_TRUE(AbrirKoraCore(comando(servicio.base()), true));
    EXPECT_EQ(m_opener->abiertos,
              QStringList{servicio.base() + QStringLiteral("/vb6/consume?t=t%2Bk%2F1%20%C3%B1")});
    ASSERT_EQ(servicio.pedidos.size(), 1u);
    const QByteArray pedido = servicio.pedidos.front();
    EXPECT_TRUE(pedido.startsWith("POST /api/vb6/auth-ticket "));
    EXPECT_TRUE(pedido.contains("application/x-www-form-urlencoded; charset=utf-8"));
    const QByteArray cuerpo = pedido.mid(pedido.indexOf("\r\n\r\n") + 4);
    // Fixes the order of the fields as well as their encoding. The comparison stops at
    // nombreSesion= because this test sets no value for it.
    EXPECT_TRUE(
        cuerpo.startsWith("servidor=srv1&baseDatos=EMPRESA&usuarioSql=ventas&passwordSql=p%26ss"
                          "&usuarioSistema=ANA&passwordSistema=clave%20%C3%B1&modulo=ventas&nombreSesion="))
        << cuerpo.constData();
    EXPECT_FALSE(cuerpo.contains("idBaseCentral")) << "no id stored, none sent";
}

TEST_F(KoraCore, EachErrorStatusGivesItsHint)
{
    ServicioTickets servicio(m_certificado);
    configurar(servicio.base());
    // 401 and 403 share a hint, and 418 stands for a status without one of its own, which gets the
    // general advice.
    const std::pair<int, const char*> casos[] = {
        {400, "algun dato enviado no es valido"},
        {401, "rechazo las credenciales"},
        {403, "rechazo las credenciales"},
        {404, "No existe el endpoint"},
        {405, "no acepta POST"},
        {428, "Falta configurar Cfg(\"KORACORE_IDBASE\")"},
        {503, "fallo del lado servidor"},
        {418, "Revisar respuesta HTTP y logs de KoraCore."},
    };
    for (const auto& [estado, pista] : casos) {
        SCOPED_TRACE(estado);
        // Longer than the message may quote: of the 600 characters only the first 500 are expected
        // at its end.
        servicio.respuestas.push_back({estado, QByteArray(600, 'x')});
        bool faltaId = false;
        QString mensaje;
        // Called directly, not through AbrirKoraCore, so that the message and the flag can be read
        // without a dialog. The base has a final slash here and none in the call below.
        EXPECT_FALSE(LanzarKoraCore(servicio.base() + QStringLiteral("/"), QStringLiteral("ventas"),
                                    QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("u"),
                                    QStringLiteral("p"), QStringLiteral("ANA"), QStringLiteral("c"),
                                    QString(), QString(), faltaId, mensaje));
        EXPECT_TRUE(mensaje.contains(QStringLiteral("HTTP: ") + QString::number(estado)));
        EXPECT_TRUE(mensaje.contains(QString::fromUtf8(pista))) << mensaje.toStdString();
        EXPECT_TRUE(
            mensaje.endsWith(QStringLiteral("Respuesta KoraCore:\r\n") + QString(500, QLatin1Char('x'))));
        // Only 428 raises the flag; it is also the status after which the next test expects the id
        // to be asked for.
        EXPECT_EQ(faltaId, estado == 428);
    }
    // A success whose body is only blanks counts as no ticket, so no browser is opened.
    servicio.respuestas.push_back({200, "   "});
    bool faltaId = false;
    QString mensaje;
    EXPECT_FALSE(LanzarKoraCore(servicio.base(), QStringLiteral("ventas"), QStringLiteral("s"),
                                QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("p"),
                                QStringLiteral("ANA"), QStringLiteral("c"), QString(), QString(), faltaId,
                                mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("KoraCore no devolvio ticket."));
    EXPECT_TRUE(m_opener->abiertos.isEmpty());
}

TEST_F(KoraCore, MissingCentralIdIsAskedOnceStoredAndSent)
{
    ServicioTickets servicio(m_certificado);
    configurar(servicio.base());
    // The first request goes without an id and is turned down; the second, sent after the answer,
    // gets the ticket.
    servicio.respuestas = {{428, ""}, {200, "ticket"}};
    ScopedScriptedDialogs mensajes;
    mensajes->expectInput(QStringLiteral("77"), QStringLiteral("Id de base de KoraCore"));
    EXPECT_TRUE(AbrirKoraCore(comando(servicio.base()), true));
    ASSERT_EQ(servicio.pedidos.size(), 2u);
    EXPECT_TRUE(servicio.pedidos[1].endsWith("&idBaseCentral=77"));
    // The answer must be in the settings table as well as in the request, so that a later launch
    // can find it.
    EXPECT_EQ(m_base->count(QStringLiteral("TA_CONFIGURACION"),
                            QStringLiteral("CLAVE = 'KORACORE_IDBASE' AND VALOR = '77' AND GRUPO = 'DATOS'")),
              1);
    EXPECT_EQ(m_opener->abiertos.size(), 1);
    EXPECT_EQ(mensajes->pending(), 0u);
}

// The id is read the regional way, groups of three only; what is no number is refused, and a
// decimal answer is rounded halves to even.
TEST_F(KoraCore, TheCentralIdIsANumberReadTheRegionalWay)
{
    Regional::ScopedLocale regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
    // Here the dot groups and the comma is decimal. "1.234" is a full group, so 1234; "7.5" is
    // not, so it is read as 7.5 and goes to the even 8, while "12,5" goes to 12.
    const std::pair<const char*, const char*> casos[] = {{"1.234", "1234"},  {"12,5", "12"},
                                                         {"7.5", "8"},       {"1.2.3", nullptr},
                                                         {"1,5,5", nullptr}, {"abc", nullptr}};
    for (const auto& [respuesta, id] : casos) {
        SCOPED_TRACE(respuesta);
        ScopedScriptedDialogs mensajes;
        mensajes->expectInput(QLatin1String(respuesta), QStringLiteral("Id de base de KoraCore"));
        // A refused answer costs one message and returns false; no second question is scripted.
        if (!id)
            mensajes->expectMessage(AnswerOK, QStringLiteral("El Id de base tiene que ser un numero."));
        QString leido;
        EXPECT_EQ(PedirIdBaseCentral(leido), id != nullptr);
        if (id) {
            EXPECT_EQ(leido, QLatin1String(id));
        }
        EXPECT_EQ(mensajes->pending(), 0u);
    }
}

TEST_F(KoraCore, WrongCertificateAndUnconfiguredAddressesGetNoCredentials)
{
    // Made for the same address as the fixture's own, so only the missing trust can cause the
    // refusal, not a host mismatch.
    const auto ajeno = crearCertificado(m_home.path(), QStringLiteral("ajeno"));
    ASSERT_TRUE(ajeno);
    ServicioTickets impostor(*ajeno);
    // A good reply is waiting, so the failure has to come from the connection and not from the
    // answer.
    impostor.respuestas.push_back({200, "ticket-robado"});
    configurar(impostor.base());
    bool faltaId = false;
    QString mensaje;
    EXPECT_FALSE(LanzarKoraCore(impostor.base(), QStringLiteral("ventas"), QStringLiteral("s"),
                                QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("p"),
                                QStringLiteral("ANA"), QStringLiteral("c"), QString(), QString(), faltaId,
                                mensaje));
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("No se pudo solicitar el ticket a KoraCore.")))
        << mensaje.toStdString();
    EXPECT_TRUE(impostor.pedidos.empty()) << "nothing was sent over the refused connection";

    // A link to a host other than the configured one, or plain http, is refused before sending.
    ServicioTickets servicio(m_certificado);
    configurar(servicio.base());
    ScopedScriptedDialogs mensajes;
    mensajes->expectMessage(AnswerOK, QStringLiteral("no se envian credenciales"));
    mensajes->expectMessage(AnswerOK, QStringLiteral("no se envian credenciales"));
    // True although nothing is opened: the command was recognised as a web-module link and dealt
    // with by showing the message.
    EXPECT_TRUE(AbrirKoraCore(comando(QStringLiteral("https://localhost:1")), true));
    // Same host and port as configured, so only the scheme differs. The replacement works on a
    // copy because replace changes the string in place.
    EXPECT_TRUE(AbrirKoraCore(
        comando(QString(servicio.base()).replace(QStringLiteral("https"), QStringLiteral("http"))), true));
    EXPECT_TRUE(servicio.pedidos.empty());
    EXPECT_TRUE(m_opener->abiertos.isEmpty());
    EXPECT_EQ(mensajes->pending(), 0u);
}
