/*
 * Drives the assistant that writes a list's script with AI, from opening the window to saving the
 * script, with local TCP servers in the place of the AI service. The assistant is modal, so a test
 * queues its steps on a zero timer first and then opens the window; the steps run inside the
 * window's own event loop and must close it, or the opening call does not return. The first test
 * goes the whole way through generating, trying, accepting and reopening, and the second cancels
 * while a server stays silent. The rest cover an error on opening and the colouring of Python
 * text.
 */
#include "unattended/ui/FrmPromptIA.h"
#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "controls/ui/VozuDiv.h"
#include "support/Waiting.h"
#include "sync/window/BaseVentana.h"
#include "sync/window/ui/FrmSincronizar.h"
#include "unattended/CarpetasDatos.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace corvina::test {
namespace {

using sync::FrmSincronizar;
using sync::RegistroLista;

// A chat-completions stand-in on 127.0.0.1 that answers every request with one fixed body.
class ServidorIA {
public:
    // The lambda keeps a pointer to this object, so it must stay where it was built. The
    // connection ends with m_server, which is a member.
    explicit ServidorIA(QByteArray cuerpo) : m_cuerpo(std::move(cuerpo))
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // url() reads the port that was given.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // TCP may deliver a request in several pieces, so each connection gathers its own
                // bytes. The buffer lives as long as the lambda that holds it, which goes away
                // with the socket.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    // The headers end at the first blank line; until it has arrived there is no
                    // telling how long the body is.
                    const qsizetype fin = buffer->indexOf("\r\n\r\n");
                    if (fin < 0)
                        return;
                    qsizetype largo = 0;
                    // "content-length:" has 15 characters, so mid(15) starts at the number, and
                    // trimmed() removes the blank and the "\r" that splitting at "\n" leaves
                    // behind. Without the header the length stays 0.
                    for (const QByteArray& l : buffer->left(fin).split('\n'))
                        if (l.toLower().startsWith("content-length:"))
                            largo = l.mid(15).trimmed().toLongLong();
                    // The 4 is the blank line's "\r\n\r\n". With the headers ending at 120 and a
                    // body of 300 bytes, the answer waits until 424 bytes are in; replying earlier
                    // would count a half-sent request.
                    if (buffer->size() < fin + 4 + largo)
                        return;
                    ++pedidos;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(m_cuerpo.size()) + "\r\nConnection: close\r\n\r\n" +
                             m_cuerpo);
                    // Bytes still waiting are sent before the socket closes, so the body is not
                    // cut short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(m_server.serverPort());
    }
    int pedidos = 0;

private:
    QByteArray m_cuerpo;
    QTcpServer m_server;
};

// In a raw string each \n stays as two characters, which JSON then reads as a line break, so the
// message holds a fenced Python block after "Listo:". The script writes a file beside the path it
// receives, turning precios.xls into precios_procesado.xls, and prints "hecho".
const QByteArray kRespuesta =
    R"({"choices":[{"message":{"role":"assistant","content":"Listo:\n```python\nimport sys\nfrom pathlib import Path\n)"
    R"(o = Path(sys.argv[1]).resolve()\n(o.parent / (o.stem + '_procesado.xls')).write_text('ok')\nprint('hecho')\n```"}}]})";

class FrmPromptIATest : public BaseVentanaTest {};

} // namespace

TEST_F(FrmPromptIATest, OpenedFromTheMainWindowGeneratesTestsAndAcceptsANewScript)
{
    ServidorIA servidor(kRespuesta);
    // The assistant's server address comes from this file, so it is written before the window is
    // created.
    QFile ini(carpetaDatos.filePath(QStringLiteral("corvina.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[IA]\nDireccion=" + servidor.url().toUtf8() + "\nModelo=local\n");
    ini.close();
    const QString origen = carpetaDatos.filePath(QStringLiteral("precios.xls"));
    // Creates an empty source; the temporary QFile closes it at once. The script uses only the
    // path, never the contents.
    QFile(origen).open(QIODevice::WriteOnly);

    FrmSincronizar ventana;
    ventana.Form_Load();
    ventana.show();
    QApplication::processEvents();
    QTest::keyClick(&ventana, Qt::Key_F3);
    ventana.campo(RegistroLista::Proveedor)->setFocus();
    ventana.fijarCampo(RegistroLista::Proveedor, QStringLiteral("Lista IA"));
    QTest::keyClick(ventana.campo(RegistroLista::Proveedor), Qt::Key_Return);
    ventana.fijarCampo(RegistroLista::Tabla, origen);
    ventana.fijarCampo(RegistroLista::IndiceCampo(QStringLiteral("Notas")),
                       QStringLiteral("Agregar _procesado"));
    // A click on a disabled item would open nothing, and the test would then fail further on with
    // a less clear cause.
    ASSERT_TRUE(ventana.VozuDiv1->modelo().ItemEnabled(QStringLiteral("PROCESARIA")));
    // The assistant opens from the side bar's item, clicked with the mouse.
    const auto pulsarIA = [&] {
        QTest::mouseClick(ventana.VozuDiv1, Qt::LeftButton, Qt::NoModifier,
                          ventana.VozuDiv1->CentroItem(QStringLiteral("PROCESARIA")));
    };

    bool visto = false;
    // Queued before the click, because pulsarIA() does not return until the assistant is closed.
    // An ASSERT inside the lambda leaves only the lambda, so visto tells the test body whether the
    // window was found.
    QTimer::singleShot(0, [&] {
        auto* asistente = dynamic_cast<FrmPromptIA*>(QApplication::activeModalWidget());
        if (!asistente)
            asistente = ventana.findChild<FrmPromptIA*>();
        ASSERT_NE(asistente, nullptr);
        visto = true;
        EXPECT_EQ(asistente->windowTitle(), QStringLiteral("Asistente Kora IA"));
        // With no script yet, the request starts out as the list's notes.
        EXPECT_EQ(asistente->txtPrompt->toPlainText(), QStringLiteral("Agregar _procesado"));
        EXPECT_FALSE(asistente->cmdProbar->isEnabled());
        // The click returns once the answer has been handled, so the request count and the buttons
        // can be checked on the next line.
        asistente->cmdGenerar->click();
        EXPECT_EQ(servidor.pedidos, 1);
        ASSERT_TRUE(asistente->cmdProbar->isEnabled())
            << asistente->txtResultado->toPlainText().toStdString();
        // Trying the script first asks for consent and shows the change, with added lines marked
        // "+", and then reports the result. Both answers are queued because both boxes open inside
        // the one click.
        dialogos->expectMessage(AnswerYes, QStringLiteral("+ print('hecho')"))
            .expectMessage(AnswerOK, QStringLiteral("La prueba finalizó correctamente."));
        asistente->cmdProbar->click();
        // Accepting becomes possible after the trial; the generated text alone had only enabled
        // the trial button.
        EXPECT_TRUE(asistente->CmdAceptar->isEnabled())
            << asistente->txtResultado->toPlainText().toStdString();
        asistente->cmdVerScript->click();
        // Saves a picture of the window when the variable names a file; otherwise nothing is
        // written.
        if (!qEnvironmentVariableIsEmpty("CORVINA_CAPTURA"))
            asistente->grab().save(qEnvironmentVariable("CORVINA_CAPTURA"));
        dialogos->expectMessage(AnswerYes, QStringLiteral("¿Querés guardar esta versión como definitiva?"))
            .expectMessage(AnswerOK, QStringLiteral("La nueva automatizacion se creo correctamente"));
        asistente->CmdAceptar->click();
    });
    pulsarIA();
    ASSERT_TRUE(visto);
    const QString script = NombreScriptLista(QStringLiteral("Lista IA"));
    // Accepting has to do two things: store the script under the name derived from the list and
    // put that path in the list's PreProceso field.
    EXPECT_EQ(ventana.textoCampo(RegistroLista::IndiceCampo(QStringLiteral("PreProceso"))), script);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("print('hecho')"));
    EXPECT_TRUE(QFileInfo::exists(carpetaDatos.filePath(QStringLiteral("precios_procesado.xls"))));

    // Opening again on the same script resumes the conversation left, not the list's notes.
    QTimer::singleShot(0, [&] {
        auto* asistente = dynamic_cast<FrmPromptIA*>(QApplication::activeModalWidget());
        ASSERT_NE(asistente, nullptr);
        EXPECT_EQ(asistente->txtPrompt->toPlainText(), QStringLiteral("Agregar _procesado"));
        EXPECT_EQ(asistente->lblEstado->text(),
                  QStringLiteral("Script cargado. Puede continuar pidiendo cambios."));
        // Text typed but not sent must survive closing with Escape; the next opening expects to
        // find it.
        asistente->txtPrompt->setPlainText(QStringLiteral("otra cosa"));
        QTest::keyClick(asistente, Qt::Key_Escape);
    });
    pulsarIA();
    QTimer::singleShot(0, [&] {
        auto* asistente = dynamic_cast<FrmPromptIA*>(QApplication::activeModalWidget());
        ASSERT_NE(asistente, nullptr);
        EXPECT_EQ(asistente->txtPrompt->toPlainText(), QStringLiteral("otra cosa"));
        asistente->CmdCancelar->click();
    });
    pulsarIA();
}

// While the AI is awaited the window keeps painting and takes only a "Cancelar": the busy
// banner's or its own, clicked with the mouse under the modal window, ends the wait with no change
// and the window still open.
TEST_F(FrmPromptIATest, CancelWhileTheAiIsAwaitedEndsTheWaitAndKeepsTheWindow)
{
    instalarCartelQt();
    // The banner's view factory is shared by the whole process, so it is reset by a guard that
    // also runs when an ASSERT leaves the test early.
    const auto sinCartel = qScopeGuard([] { setFabricaVistaCartel({}); });
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    int pedidos = 0;
    // Connections are accepted and counted but never answered. The sockets belong to the server
    // and stay open, so the assistant keeps waiting until it is cancelled.
    QObject::connect(&mudo, &QTcpServer::newConnection, [&] {
        while (mudo.nextPendingConnection())
            ++pedidos;
    });
    const QString direccion =
        QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(mudo.serverPort());
    CamposListaEditor campos;
    campos.Proveedor = QStringLiteral("Lista mudo");
    campos.Notas = QStringLiteral("crear la lista");
    int vistos = 0;
    QTimer::singleShot(0, [&] {
        auto* asistente = dynamic_cast<FrmPromptIA*>(QApplication::activeModalWidget());
        ASSERT_NE(asistente, nullptr);
        // Two rounds in the same window, first with the banner's button and then with the window's
        // own. The second also shows that a cancelled wait leaves the window fit for another
        // request.
        for (const bool conCartel : {true, false}) {
            const int antes = pedidos;
            QTimer vigia;
            bool durante = false;
            // The click on cmdGenerar blocks, so this timer looks in from within the wait. It acts
            // once per round, and only after the server has seen that round's request; an earlier
            // cancel would not test the wait.
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (pedidos == antes || durante)
                    return;
                durante = true;
                EXPECT_FALSE(asistente->cmdGenerar->isEnabled());
                EXPECT_FALSE(asistente->cmdAdjuntar->isEnabled());
                EXPECT_TRUE(asistente->txtPrompt->isReadOnly());
                EXPECT_TRUE(asistente->CmdCancelar->isEnabled());
                auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
                ASSERT_NE(cartel, nullptr);
                EXPECT_TRUE(cartel->isVisible());
                EXPECT_TRUE(cartel->CmdDisplayCancelar->isVisible());
                // The banner's button through the window system, where the modal window drops
                // what it blocks.
                if (conCartel)
                    QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                                      cartel->CmdDisplayCancelar->geometry().center());
                else
                    QTest::mouseClick(asistente->CmdCancelar, Qt::LeftButton);
            });
            vigia.start(20);
            asistente->cmdGenerar->click();
            vigia.stop();
            // Shows that the cancel really happened during a wait; a generation that failed at
            // once would also return from the click, with the timer never having acted.
            EXPECT_TRUE(durante);
            EXPECT_TRUE(asistente->isVisible());
            EXPECT_EQ(gCartel().vista(), nullptr);
            EXPECT_EQ(asistente->lblEstado->text(),
                      QStringLiteral("Generación cancelada. El original permanece sin cambios."))
                << conCartel;
            EXPECT_TRUE(asistente->cmdGenerar->isEnabled());
            EXPECT_FALSE(asistente->cmdProbar->isEnabled());
            ++vistos;
        }
        // Closes the window, which lets AbrirAsistenteIA below return.
        QTest::keyClick(asistente, Qt::Key_Escape);
    });
    // The factory gives the assistant a client pointed at the silent server, so this test needs no
    // configuration file.
    AbrirAsistenteIA(nullptr, campos, [&]() -> std::unique_ptr<ComponenteIA> {
        return std::make_unique<ClienteIA>(ConfiguracionIA{direccion, QString(), QString(), kGenerousWaitMs});
    });
    // Both rounds ran to their end, with one connection each: a cancelled request is not sent
    // again.
    EXPECT_EQ(vistos, 2);
    EXPECT_EQ(pedidos, 2);
    EXPECT_TRUE(campos.PreProceso.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(NombreScriptLista(campos.Proveedor)));
}

// An error while the assistant opens is reported with its number, not let out of the handler.
TEST_F(FrmPromptIATest, AnErrorWhileOpeningIsReported)
{
    CamposListaEditor campos; // no list name: the opener's own message, refused here, raises
    // The number is not fixed by the test, so the expected text stops right before it.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Error al abrir el asistente Kora IA.\r\n\r\nNro: "));
    AbrirAsistenteIA(nullptr, campos);
    // Nothing pending means that the announced error message was really shown.
    EXPECT_EQ(dialogos->pending(), 0u);
    EXPECT_TRUE(dialogos->prompts().back().text.contains(QStringLiteral("Detalle: ")));
}

TEST(ResaltadorPython, ColoursKeywordsStringsAndComments)
{
    QTextEdit caja;
    // The highlighter belongs to the document it is given and is deleted with it.
    new ResaltadorPython(caja.document());
    // Positions count from 0 within a line. In the first one "def" is at 0 to 2, "f" at 4, the
    // string runs from its quote at 17 to the one at 21, and the comment starts at 23.
    caja.setPlainText(QStringLiteral("def f(x): return 'a#b' # fin\nañadir = \"abierto"));
    const QTextBlock linea = caja.document()->firstBlock();
    // A highlighter keeps its colours in the block's layout, not in the text's own formats, so
    // they are looked up there. A position in no range gives a default format, whose brush style
    // is NoBrush; that is how plain text is recognised.
    auto formato = [&](const QTextBlock& b, int pos) {
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (pos >= r.start && pos < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    EXPECT_EQ(formato(linea, 0).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formato(linea, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(formato(linea, 4).foreground().style(), Qt::NoBrush);        // "f"
    EXPECT_EQ(formato(linea, 17).foreground().color(), QColor(0, 128, 0)); // '#' inside the string
    EXPECT_EQ(formato(linea, 24).foreground().color(), QColor(128, 128, 128));
    EXPECT_TRUE(formato(linea, 24).fontItalic());
    // The quote that is never closed stands at 9, so 10 is the first letter of the open string;
    // "ñ" takes a single position.
    const QTextBlock segunda = linea.next();
    EXPECT_EQ(formato(segunda, 10).foreground().color(),
              QColor(0, 128, 0)); // an open string ends with its line
}

} // namespace corvina::test
