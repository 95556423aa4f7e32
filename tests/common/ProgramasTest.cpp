/*
 * Covers running programs and opening documents, web addresses and the online help. Programs are
 * real /bin/sh processes, so exit codes, time limits and argument splitting are tested against the
 * system itself. What would go to the desktop goes to an opener that only records it, and messages
 * are answered by scripted dialogs.
 */
#include "common/Programas.h"

#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/Waiting.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace corvina {
namespace {

// Notes each name it is asked to open and answers with a fixed result, so that a failure can be
// staged without a desktop.
class AbridorDePrueba : public DesktopOpener {
public:
    explicit AbridorDePrueba(bool resultado = true) : m_resultado(resultado) {}
    bool open(const QString& fileOrUrl) override
    {
        abiertos << fileOrUrl;
        return m_resultado;
    }
    QStringList abiertos;

private:
    bool m_resultado;
};

class AbridorInstalado {
public:
    // abridor is declared before m_anterior and so is built first; in the other order
    // setDesktopOpener would receive a pointer not yet made. The previous opener is kept for the
    // destructor to put back.
    explicit AbridorInstalado(bool resultado = true)
        : abridor(std::make_shared<AbridorDePrueba>(resultado)), m_anterior(setDesktopOpener(abridor))
    {
    }
    ~AbridorInstalado() { setDesktopOpener(m_anterior); }
    std::shared_ptr<AbridorDePrueba> abridor;

private:
    std::shared_ptr<DesktopOpener> m_anterior;
};

TEST(Programas, ExitCodeOfAProgramThatEndsInTime)
{
    // The quoted part must reach sh as one argument for the exit code to be 3. The limit of ten
    // minutes keeps a slow machine from ending the program early.
    EXPECT_EQ(EjecutarConTiempoLimite(QStringLiteral("/bin/sh -c \"sleep 0.2; exit 3\""), 600000), 3);
    EXPECT_EQ(EjecutarYEsperar(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}),
              7);
}

TEST(Programas, AtTheLimitTheProgramAndWhatItStartedAreGone)
{
    QTemporaryDir dir;
    const QString archivoPid = dir.filePath(QStringLiteral("nieto.pid"));
    // The pid file is renamed into place once written: that says the program is running.
    int resultado = 0;
    // A short limit may end the shell before it has written the file, so longer ones are tried
    // until the file appears. Only then does the result speak of a program that was really
    // running.
    for (const int limite : test::kGrowingTimeLimitsMs) {
        // The path after the script becomes its $0, and $! is the id of the background sleep: the
        // file names the grandchild, not the shell. The wait keeps the shell alive until the
        // limit.
        resultado = EjecutarConTiempoLimite(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("sleep 600 & echo $! > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"; wait"), archivoPid},
            limite);
        if (QFileInfo::exists(archivoPid))
            break;
    }
    EXPECT_EQ(resultado, kSalidaTiempoAgotado);

    QFile f(archivoPid);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Text that is no number converts to 0, which the next check stops before it is taken for a
    // process id.
    const qint64 nieto = f.readAll().trimmed().toLongLong();
    ASSERT_GT(nieto, 0);
    // The kill is sent before the call returns; the system delivers it when it gets to it.
    EXPECT_TRUE(test::waitUntil([nieto] { return test::processGone(nieto); }));
}

TEST(Programas, AProgramThatCannotStartIsAnError)
{
    try {
        EjecutarConTiempoLimite(QStringLiteral("/no/existe/programa --x"), 1000);
        ADD_FAILURE() << "no error raised";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 53);
    }
    // A command of blanks holds no program name and raises the same kind of error.
    EXPECT_THROW(EjecutarYEsperar(QStringLiteral("   ")), NumberedError);
}

TEST(Programas, CommandLineWordsReachTheProgramWithoutAShell)
{
    QTemporaryDir dir;
    const QString salida = dir.filePath(QStringLiteral("argumentos.txt"));
    const QString guion = dir.filePath(QStringLiteral("eco.sh"));
    QFile g(guion);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // Writes one argument per line, so the file shows where the words were split. arg() replaces
    // %1 and leaves printf's %s alone, as only a digit makes a place marker.
    g.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                .arg(salida)
                .toUtf8());
    // Closing writes out the buffered text, and Linux refuses to execute a file still open for
    // writing.
    g.close();
    ASSERT_TRUE(QFile::setPermissions(guion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Quotes group words and are dropped; $HOME, the semicolon and the backquotes arrive as plain
    // text, which a shell in between would have expanded or run.
    EXPECT_EQ(EjecutarYEsperar(guion + QStringLiteral(" \"uno dos\" $HOME ;ls `id`")), 0);
    QFile f(salida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("uno dos\n$HOME\n;ls\n`id`\n"));
}

TEST(Programas, BlankAddressShowsUrlVacia)
{
    AbridorInstalado instalado;
    ScopedScriptedDialogs dialogos;
    dialogos->expectMessage(AnswerOK, QStringLiteral("URL vacia"));
    AbrirURL(QStringLiteral("   "));
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts().front().text, QStringLiteral("URL vacia"));
    EXPECT_EQ(dialogos->prompts().front().style & MsgStyle::IconMask, MsgStyle::Exclamation);
    // The blank address ends at the message and never reaches the opener.
    EXPECT_TRUE(instalado.abridor->abiertos.isEmpty());
}

TEST(Programas, AddressesOpenTrimmedAndFailuresAreShown)
{
    {
        // The inner block restores the previous opener before the failing one is installed.
        AbridorInstalado instalado;
        AbrirURL(QStringLiteral("  https://example.com/lista  "));
        EXPECT_EQ(instalado.abridor->abiertos, QStringList{QStringLiteral("https://example.com/lista")});
    }
    AbridorInstalado fallido(false);
    ScopedScriptedDialogs dialogos;
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo abrir la URL: https://example.com/x"));
    AbrirURL(QStringLiteral("https://example.com/x"));
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts().front().style & MsgStyle::IconMask, MsgStyle::Critical);
    EXPECT_TRUE(dialogos->prompts().front().text.contains(QStringLiteral("\r\nCodigo: ")));
}

TEST(Programas, ADocumentPathWithBlanksOpensAsOneName)
{
    QTemporaryDir dir;
    const QString documento = dir.filePath(QStringLiteral("lista de precios.txt"));
    QFile f(documento);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    AbridorInstalado instalado;
    // The whole path is taken as one file name first, so its blanks do not split it into a program
    // and arguments.
    EjecutarPrograma(documento, true);
    EXPECT_EQ(instalado.abridor->abiertos, QStringList{documento});

    // A command with arguments names a file that does not exist.
    EXPECT_THROW(EjecutarPrograma(documento + QStringLiteral(" --imprimir"), true), NumberedError);
}

TEST(Programas, HelpAddressCarriesTheEncodedSearchText)
{
    qputenv("CORVINA_AYUDA_URL", "https://ayuda.invalid/buscar?q=");
    EXPECT_EQ(DireccionAyudaEnLinea(QStringLiteral("x")), QStringLiteral("https://ayuda.invalid/buscar?q=x"));
    // Outer blanks are trimmed before encoding. A raw & or # would end the q value early, hence
    // %26 and %23.
    EXPECT_TRUE(DireccionAyudaEnLinea(QStringLiteral("  lista de precios "))
                    .endsWith(QStringLiteral("lista%20de%20precios")));
    EXPECT_TRUE(DireccionAyudaEnLinea(QStringLiteral("a&b#c")).endsWith(QStringLiteral("a%26b%23c")));
    // With no search text the program's own name is searched for.
    EXPECT_TRUE(DireccionAyudaEnLinea(QString()).endsWith(
        QString::fromLatin1(QUrl::toPercentEncoding(AppInfo::exeName()))));
    AbridorInstalado instalado;
    AbrirAyudaEnLinea(QStringLiteral("ayuda"));
    EXPECT_EQ(instalado.abridor->abiertos, QStringList{DireccionAyudaEnLinea(QStringLiteral("ayuda"))});

    // Without a configured help site nothing is opened.
    qunsetenv("CORVINA_AYUDA_URL");
    AbrirAyudaEnLinea(QStringLiteral("ayuda"));
    // Still the one address opened before the variable was removed.
    EXPECT_EQ(instalado.abridor->abiertos.size(), 1);
}

TEST(Programas, EntreComillasWrapsTheText)
{
    EXPECT_EQ(EntreComillas(QStringLiteral("C:\\Program Files\\x.exe")),
              QStringLiteral("\"C:\\Program Files\\x.exe\""));
    EXPECT_EQ(EntreComillas(QString()), QStringLiteral("\"\""));
}

} // namespace
} // namespace corvina
