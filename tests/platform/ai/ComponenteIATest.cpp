/*
 * Runs ClienteIA against a small HTTP server on the loopback and checks the answers, script files
 * and error texts it produces. A test sets the server's reply, makes one blocking call on the
 * client, then reads the client's last error and last file and the request the server recorded.
 * Server and client share a thread, so the server can reply only because the client runs the event
 * loop while it waits. Failures come back as an empty result plus an error text, never as a file.
 * The last tests cover the limits on time and size, cancellation, and keeping the key out of
 * redirects, errors and logs.
 */
#include "platform/ai/ComponenteIA.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace corvina;

namespace {

// A chat-completions stand-in on 127.0.0.1 (or another loopback address): each request gets the
// status and body set before the call; with `callar` it never answers, with `gotear` it sends the
// body one byte every 100 ms, with `redirigirA` it answers a 307 to that address.
class ServidorIA {
public:
    // Port 0 lets the system pick a free port, which url() then reports, so servers can coexist
    // and tests need no fixed port. If the address cannot be listened on, the object still exists
    // and escuchando() is false.
    explicit ServidorIA(const QHostAddress& direccion = QHostAddress::LocalHost)
    {
        server.listen(direccion, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // A request may arrive in several pieces, so each connection gathers its own bytes
                // here across readyRead signals. The shared pointer is held by the lambda and goes
                // when the socket's connection does.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    qsizetype length = 0;
                    // Header names are case-insensitive, hence toLower(). 15 is the length of
                    // "content-length:", and trimmed() also drops the carriage return that
                    // splitting on the newline leaves. Without the header the length stays 0 and
                    // the request ends with its headers.
                    for (const QByteArray& line : buffer->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    // The 4 is the blank line's "\r\n\r\n". With headers ending at 200 and a body
                    // of 50, nothing is answered before 254 bytes are in; answering sooner would
                    // record a request without its full body.
                    if (buffer->size() < end + 4 + length)
                        return;
                    // Recorded before a reply mode is chosen, so even an unanswered or redirected
                    // request can be inspected. Only the latest request is kept, headers and body
                    // together; pedidos counts them all.
                    pedido = *buffer;
                    ++pedidos;
                    // The socket stays open, so the client sees neither data nor a disconnection
                    // and must end the wait by itself. This mode wins over the redirect, which
                    // wins over the trickle.
                    if (callar)
                        return;
                    // A 307 asks for the same method and body to be sent again, so a client that
                    // followed it would repeat the whole request at the new address.
                    if (!redirigirA.isEmpty()) {
                        socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + redirigirA.toUtf8() +
                                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                        return;
                    }
                    if (gotear) {
                        // The full length is announced at once, so the client knows the reply is
                        // incomplete until the last byte. This mode sends 200 whatever estado
                        // says.
                        socket->write("HTTP/1.1 200 X\r\nContent-Type: application/json\r\nContent-Length: " +
                                      QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n");
                        auto* goteo = new QTimer(socket);
                        // The lambda takes its own copy of the body and shortens it at each tick,
                        // so changing cuerpo later does not alter a reply under way. The timer is
                        // a child of the socket and cannot outlive it.
                        QObject::connect(goteo, &QTimer::timeout, socket,
                                         [socket, goteo, resto = cuerpo]() mutable {
                                             socket->write(resto.left(1));
                                             resto.remove(0, 1);
                                             if (resto.isEmpty()) {
                                                 goteo->stop();
                                                 socket->disconnectFromHost();
                                             }
                                         });
                        goteo->start(100);
                        return;
                    }
                    socket->write("HTTP/1.1 " + QByteArray::number(estado) +
                                  " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" +
                                  cuerpo);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://%1:%2/v1/chat/completions")
            .arg(server.serverAddress().toString())
            .arg(server.serverPort());
    }
    bool escuchando() const { return server.isListening(); }
    // Sets the status and body only; callar, gotear and redirigirA keep what the test gave them.
    void responder(const QString& contenido)
    {
        estado = 200;
        cuerpo = QJsonDocumentText(contenido);
    }
    static QByteArray QJsonDocumentText(const QString& contenido)
    {
        QByteArray c = contenido.toUtf8();
        // The backslash goes first: done later, it would double the backslashes just added before
        // quotes and newlines. Other control characters are not escaped, so contenido must not
        // hold any.
        c.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
        return R"({"choices":[{"message":{"role":"assistant","content":")" + c + R"("}}]})";
    }
    int estado = 200;
    QByteArray cuerpo;
    bool callar = false;
    bool gotear = false;
    QString redirigirA;
    // The last complete request as received, so tests can search headers and JSON body alike.
    QByteArray pedido;
    int pedidos = 0;

private:
    QTcpServer server;
};

struct ClienteIATest : ::testing::Test {
    // Must stay declared before cliente, whose initializer calls servidor.url(): members are built
    // in this order, and the port is known only once the server listens.
    ServidorIA servidor;
    QTemporaryDir dir;
    ClienteIA cliente{
        ConfiguracionIA{servidor.url(), QStringLiteral("modelo-x"), QStringLiteral("sk-secreta"), 3000}};
    QString ruta(const QString& nombre) const { return dir.filePath(nombre); }
    // A file that cannot be opened reads as an empty text, so comparing with a non-empty text also
    // proves that the file exists.
    static QString leer(const QString& ruta)
    {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // Replaces what the file held. The QFile closes as the function returns, so the bytes are on
    // disk before the client reads them.
    static void escribir(const QString& ruta, const QByteArray& texto)
    {
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(texto);
    }
};

} // namespace

TEST_F(ClienteIATest, FencedScriptIsWrittenToANewFileAndTheRequestCarriesModelAndKey)
{
    servidor.responder(QStringLiteral("Aqui va:\n```python\nprint('hola')\n```\nSuerte."));
    cliente.CrearPythonDesdeTexto(QStringLiteral("REGLAS"), QStringLiteral("PEDIDO"),
                                  ruta("lista_temporal.py"));
    EXPECT_EQ(cliente.ObtenerUltimoError(), QString());
    EXPECT_EQ(cliente.ObtenerUltimoArchivo(), ruta("lista_temporal.py"));
    // Only the inside of the fence is written: the greeting, the closing words and the fence lines
    // are gone, and the script keeps its final newline.
    EXPECT_EQ(leer(ruta("lista_temporal.py")), QStringLiteral("print('hola')\n"));
    EXPECT_TRUE(servidor.pedido.contains("Authorization: Bearer sk-secreta"));
    // Matches compact JSON, with no space after the colon.
    EXPECT_TRUE(servidor.pedido.contains("\"model\":\"modelo-x\""));
    EXPECT_TRUE(servidor.pedido.contains("REGLAS") && servidor.pedido.contains("PEDIDO"));
}

TEST_F(ClienteIATest, ImprovedScriptNeverOverwritesTheGivenOneNorAnExistingOutput)
{
    escribir(ruta("lista.py"), "print('original')\n");
    servidor.responder(QStringLiteral("```python\nprint('mejor')\n```"));
    cliente.CrearPythonMejorado(ruta("lista.py"), QStringLiteral("mejoralo"));
    EXPECT_EQ(cliente.ObtenerUltimoError(), QString());
    // The client picks the output name here, so a caller learns it only from
    // ObtenerUltimoArchivo().
    const QString producido = cliente.ObtenerUltimoArchivo();
    EXPECT_NE(producido, ruta("lista.py"));
    EXPECT_EQ(leer(producido), QStringLiteral("print('mejor')\n"));
    EXPECT_EQ(leer(ruta("lista.py")), QStringLiteral("print('original')\n"));
    // The existing script's text has to travel in the request, or the model would have nothing to
    // improve.
    EXPECT_TRUE(servidor.pedido.contains("print('original')"));

    // An output path that exists already is left alone too.
    escribir(ruta("salida.py"), "viejo");
    cliente.CrearPythonDesdeTexto(QString(), QStringLiteral("x"), ruta("salida.py"));
    // The path asked for is a wish, not a promise: when it is taken the script goes to another
    // name, so callers must use the reported one.
    EXPECT_NE(cliente.ObtenerUltimoArchivo(), ruta("salida.py"));
    EXPECT_EQ(leer(ruta("salida.py")), QStringLiteral("viejo"));
}

TEST_F(ClienteIATest, EachFailureGivesItsSpanishErrorAndNoFile)
{
    // The error is a fragment the message must contain. 401 has its own wording, other failing
    // statuses show their number, and a 200 can still fail: by not being JSON, by an empty choices
    // list, by a refusal in place of content, or by content that is only spaces.
    struct Caso {
        int estado;
        QByteArray cuerpo;
        const char* error;
    } casos[] = {
        {401, "{}", "rechazó la clave"},
        {429, "{}", "HTTP 429"},
        {500, "oops", "HTTP 500"},
        {200, "no es json", "formato esperado"},
        {200, R"({"choices":[]})", "formato esperado"},
        {200, R"({"choices":[{"message":{"content":null,"refusal":"No puedo ayudar con eso."}}]})",
         "se negó a responder: No puedo ayudar con eso."},
        {200, ServidorIA::QJsonDocumentText(QStringLiteral("   ")), "no devolvió ningún script"},
    };
    for (const Caso& c : casos) {
        servidor.estado = c.estado;
        servidor.cuerpo = c.cuerpo;
        cliente.CrearPythonDesdeTexto(QString(), QStringLiteral("x"), ruta("t.py"));
        EXPECT_TRUE(cliente.ObtenerUltimoError().contains(QString::fromUtf8(c.error)))
            << c.estado << " " << cliente.ObtenerUltimoError().toStdString();
        // The same client serves all the cases, so a failed call must leave no file name behind
        // for the caller to pick up.
        EXPECT_EQ(cliente.ObtenerUltimoArchivo(), QString());
        EXPECT_FALSE(QFile::exists(ruta("t.py")));
        // The plain question path meets the same reply and must give an empty answer too.
        EXPECT_EQ(cliente.ResponderPrompt(QStringLiteral("?")), QString()) << c.estado;
    }
    // The secret never appears in an error text.
    EXPECT_FALSE(cliente.ObtenerUltimoError().contains(QStringLiteral("sk-secreta")));
}

TEST_F(ClienteIATest, AReplyThatNeverComesEndsAtTheTimeLimit)
{
    servidor.callar = true;
    // A separate client with a 300 ms limit keeps the test short; the fixture's own would wait 3
    // seconds.
    ClienteIA lento{ConfiguracionIA{servidor.url(), QString(), QString(), 300}};
    EXPECT_EQ(lento.ResponderPrompt(QStringLiteral("hola")), QString());
    EXPECT_TRUE(lento.TextoUltimoError().contains(QStringLiteral("tiempo de espera")))
        << lento.TextoUltimoError().toStdString();
}

TEST(ComponenteIA, AddressRulesAndRefusedConnection)
{
    struct Caso {
        QString direccion;
        const char* error;
    } casos[] = {
        {QString(), "No hay una dirección configurada"},
        {QStringLiteral("http://ejemplo.com/v1/chat/completions"), "debe ser https://"},
        {QStringLiteral("ftp://127.0.0.1/x"), "debe ser https://"},
        // Nothing listens on port 1 of the loopback: refused.
        {QStringLiteral("http://127.0.0.1:1/v1/chat/completions"), "No se pudo obtener respuesta"},
    };
    for (const Caso& c : casos) {
        ClienteIA cliente{ConfiguracionIA{c.direccion, QString(), QString(), 2000}};
        EXPECT_EQ(cliente.ResponderPrompt(QStringLiteral("hola")), QString());
        EXPECT_TRUE(cliente.TextoUltimoError().contains(QString::fromUtf8(c.error)))
            << c.direccion.toStdString() << ": " << cliente.TextoUltimoError().toStdString();
    }
}

TEST_F(ClienteIATest, AnswersAndAttachments)
{
    servidor.responder(QStringLiteral("DIAGNOSTICO: todo bien"));
    EXPECT_EQ(cliente.ResponderPrompt(QStringLiteral("hola")), QStringLiteral("DIAGNOSTICO: todo bien"));
    EXPECT_EQ(cliente.TextoUltimoError(), QString());

    escribir(ruta("ref.csv"), "codigo;precio\nA1;10\n");
    cliente.ResponderPromptConAdjunto(QStringLiteral("mira"), ruta("ref.csv"));
    // A text attachment goes into the request as readable text.
    EXPECT_TRUE(servidor.pedido.contains("A1;10"));

    // An image cannot travel as text in JSON, so its bytes go as a base64 data URI that carries
    // the image type.
    escribir(ruta("foto.png"), QByteArray::fromHex("89504E470D0A1A0A"));
    cliente.ResponderPromptConAdjunto(QStringLiteral("mira"), ruta("foto.png"));
    EXPECT_TRUE(servidor.pedido.contains("data:image/png;base64,iVBORw0KGgo="));

    // A missing attachment makes the call fail with its own error, rather than asking the question
    // without it.
    EXPECT_EQ(cliente.ResponderPromptConAdjunto(QStringLiteral("mira"), ruta("no_existe.csv")), QString());
    EXPECT_TRUE(cliente.TextoUltimoError().contains(QStringLiteral("No se pudo leer el archivo adjunto")));
}

TEST(ComponenteIA, ExtraerScript)
{
    // The first fence wins whatever its language tag, so the untagged b=2 is taken ahead of the
    // later python block. With no fence the whole text is the script, trimmed and ended with a
    // newline. A fence never closed runs to the end of the text, as in a reply cut short.
    EXPECT_EQ(ExtraerScript(QStringLiteral("```python\na=1\n```")), QStringLiteral("a=1\n"));
    EXPECT_EQ(ExtraerScript(QStringLiteral("texto\n```\nb=2\n```\n```python\nc=3\n```")),
              QStringLiteral("b=2\n"));
    EXPECT_EQ(ExtraerScript(QStringLiteral("  d=4  ")), QStringLiteral("d=4\n"));
    EXPECT_EQ(ExtraerScript(QStringLiteral("```python\ne=5")), QStringLiteral("e=5\n"));
}

TEST(ComponenteIA, SettingsComeFromCorvinaIniWithTheKeyEncrypted)
{
    QTemporaryDir datos;
    // The environment belongs to the whole process, so the earlier value is kept and put back at
    // the end; otherwise later tests would read this temporary directory.
    const QByteArray anterior = qgetenv("CORVINA_HOME");
    qputenv("CORVINA_HOME", datos.path().toLocal8Bit());
    // Set before EncriptarClave() runs, so that writing the setting and reading it back use the
    // same key file.
    FijarArchivoClaveParaPruebas(datos.filePath(QStringLiteral("clave.key")));
    QFile ini(datos.filePath(QStringLiteral("corvina.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[IA]\nDireccion=https://ia.example/v1/chat/completions\nModelo=m1\nTiempoLimite=30\nClave=" +
              EncriptarClave(QStringLiteral("sk-1")).toUtf8() + "\n");
    // Closing flushes the buffered text; LeerConfiguracionIA() opens the file by itself and could
    // otherwise find it empty.
    ini.close();
    const ConfiguracionIA c = LeerConfiguracionIA();
    EXPECT_EQ(c.direccion, QStringLiteral("https://ia.example/v1/chat/completions"));
    EXPECT_EQ(c.modelo, QStringLiteral("m1"));
    EXPECT_EQ(c.clave, QStringLiteral("sk-1"));
    // The ini gives seconds and the configuration holds milliseconds: 30 becomes 30000.
    EXPECT_EQ(c.limiteMs, 30000);
    FijarArchivoClaveParaPruebas(QString());
    if (anterior.isEmpty())
        qunsetenv("CORVINA_HOME");
    else
        qputenv("CORVINA_HOME", anterior);
}

// The key goes to the configured address only: a redirect elsewhere is reported, not followed.
TEST_F(ClienteIATest, ARedirectToAnotherHostNeverGetsTheKey)
{
    ServidorIA otro(QHostAddress(QStringLiteral("127.0.0.2")));
    if (!otro.escuchando())
        GTEST_SKIP() << "127.0.0.2 cannot be listened on here";
    // If the redirect were followed, this text would come back as the answer and the empty result
    // below would fail.
    otro.responder(QStringLiteral("robado"));
    servidor.redirigirA = otro.url();
    EXPECT_EQ(cliente.ResponderPrompt(QStringLiteral("hola")), QString());
    // Stricter than looking for the key: the other host must get no request at all, since the
    // prompt would travel with it.
    EXPECT_EQ(otro.pedidos, 0);
    EXPECT_FALSE(otro.pedido.contains("sk-secreta"));
    // The message names the target, so the user can see where the configured address leads.
    EXPECT_TRUE(cliente.TextoUltimoError().contains(QStringLiteral("redirección a %1").arg(otro.url())))
        << cliente.TextoUltimoError().toStdString();
}

// TiempoLimite bounds the whole reply: a service trickling a byte every 100 ms (for some 10 s)
// does not hold a one-second limit.
TEST_F(ClienteIATest, ATricklingReplyEndsAtTheTimeLimit)
{
    servidor.responder(QString(80, u' ') + QStringLiteral("hola"));
    // Spaces before a JSON value are legal, so this only lengthens a reply that would be valid if
    // waited for. Bytes keep arriving well within each second, so a limit restarted by every byte
    // would never expire.
    servidor.cuerpo.prepend(QByteArray(40, ' '));
    servidor.gotear = true;
    ClienteIA lento{ConfiguracionIA{servidor.url(), QString(), QStringLiteral("sk-secreta"), 1000}};
    EXPECT_EQ(lento.ResponderPrompt(QStringLiteral("hola")), QString());
    EXPECT_TRUE(lento.TextoUltimoError().contains(QStringLiteral("tiempo de espera")))
        << lento.TextoUltimoError().toStdString();
}

TEST_F(ClienteIATest, AnOversizedReplyIsRefusedAndNoFileWritten)
{
    // The content alone is one past the limit and the JSON around it adds more, so the body is
    // over it however it is measured.
    servidor.responder(QString(kMaxReplyAi + 1, u'x'));
    cliente.CrearPythonDesdeTexto(QString(), QStringLiteral("x"), ruta("t.py"));
    EXPECT_TRUE(
        cliente.ObtenerUltimoError().contains(QStringLiteral("supera el tamaño máximo admitido (4 MB)")))
        << cliente.ObtenerUltimoError().toStdString();
    EXPECT_FALSE(QFile::exists(ruta("t.py")));
}

TEST_F(ClienteIATest, CancellingEndsTheWaitWithNoResult)
{
    servidor.callar = true;
    // The two-minute limit is far away, so a prompt return can only come from the cancellation.
    ClienteIA paciente{ConfiguracionIA{servidor.url(), QString(), QString(), 120000}};
    int preguntas = 0;
    // False the first time and true from the second on: the client has to keep asking during the
    // wait, not just once before sending.
    paciente.FijarCancelacion([&] { return ++preguntas >= 2; });
    paciente.CrearPythonDesdeTexto(QString(), QStringLiteral("x"), ruta("t.py"));
    EXPECT_TRUE(paciente.ObtenerUltimoError().contains(QStringLiteral("cancelada")))
        << paciente.ObtenerUltimoError().toStdString();
    EXPECT_EQ(paciente.ObtenerUltimoArchivo(), QString());
    EXPECT_FALSE(QFile::exists(ruta("t.py")));
}

namespace {
// A Qt message handler is a plain function and cannot capture, so the list it fills is reached
// through this pointer. Null means the message is dropped.
QStringList* gRegistro = nullptr;
void registrar(QtMsgType, const QMessageLogContext&, const QString& texto)
{
    if (gRegistro)
        gRegistro->append(texto);
}
} // namespace

// Whatever goes wrong, the key is in no error text and no log line: not the one given as Clave,
// nor one written into the address itself.
TEST_F(ClienteIATest, TheKeyAppearsInNoMessageNorLog)
{
    QStringList registro;
    gRegistro = &registro;
    // Replaces the handler for the whole process: until it is put back, messages go to the list
    // and not to the usual output.
    const QtMessageHandler anterior = qInstallMessageHandler(registrar);
    QStringList errores;
    const auto probar = [&](ClienteIA& c) {
        c.ResponderPrompt(QStringLiteral("hola"));
        errores << c.TextoUltimoError();
    };
    servidor.estado = 401;
    servidor.cuerpo = "{\"error\":\"bad key\"}";
    probar(cliente);
    // The redirect takes precedence over the 401 still set in estado, so this call exercises a
    // different failure from the one before.
    servidor.redirigirA = QStringLiteral("http://127.0.0.2:1/x");
    probar(cliente);
    servidor.redirigirA.clear();
    servidor.callar = true;
    ClienteIA lento{ConfiguracionIA{servidor.url(), QString(), QStringLiteral("sk-secreta"), 300}};
    probar(lento);
    // Here Clave is empty and the secret sits in the address, both as a password and as a query
    // value, so a message that quotes the address would show it.
    QUrl conClave(servidor.url());
    conClave.setUserInfo(QStringLiteral("yo:sk-secreta"));
    conClave.setQuery(QStringLiteral("key=sk-secreta"));
    ClienteIA enLaDireccion{ConfiguracionIA{conClave.toString(), QString(), QString(), 300}};
    probar(enLaDireccion);
    // The scheme is refused by the address rules, whose error is about the address itself and so
    // is the likeliest to repeat it.
    conClave.setScheme(QStringLiteral("ftp"));
    ClienteIA refusada{ConfiguracionIA{conClave.toString(), QString(), QString(), 300}};
    probar(refusada);
    // The old handler returns before the pointer is cleared and before registro goes out of scope,
    // so no later message can reach a dead list.
    qInstallMessageHandler(anterior);
    gRegistro = nullptr;
    // One text for each of the five calls to probar. Together with the check that none is empty,
    // this stops a call that reported nothing from passing as one that kept the secret.
    EXPECT_EQ(errores.size(), 5);
    for (const QString& texto : errores + registro) {
        EXPECT_FALSE(texto.isEmpty());
        EXPECT_FALSE(texto.contains(QStringLiteral("sk-secreta"))) << texto.toStdString();
    }
}
