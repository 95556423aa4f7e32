/*
 * Checks the small system services: reading INI values, the names of computer and user, the
 * temporary folder, and starting documents, addresses and programs. The tests work on real files
 * in temporary folders, but a recording opener takes the place of the desktop, so nothing is
 * opened on screen. The program folder and the desktop opener are shared settings, so a test that
 * replaces one puts it back at its end.
 */
#include "platform/koranet/KoraIni.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina;

namespace {

// The file is closed when f goes out of scope, so the bytes are on disk for the reader once this
// returns. A failed ASSERT leaves only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps the targets in the order received and reports success, so the tests can compare exactly
// what would have reached the desktop.
class RecordingOpener : public DesktopOpener {
public:
    bool open(const QString& target) override
    {
        opened << target;
        return true;
    }
    QStringList opened;
};

} // namespace

TEST(LeerIni, FindsTheFileInTheProgramFolderIgnoringCase)
{
    QTemporaryDir dir;
    // The file name differs from the requested one in case, and two sections differ from each
    // other only in case.
    writeFile(dir.filePath(QStringLiteral("HX417pl.INI")),
              "; comentario\r\n[PC1|ANA]\r\nFlatToolbars=0\r\n Key = \"x y\" "
              "\r\nVacia=\r\n[pc1|ana]\r\nOtra=1\r\n");
    AppInfo::setProgramFolder(dir.path());
    EXPECT_EQ(LeerIni(QStringLiteral("hx417pl.ini"), QStringLiteral("PC1|ANA"),
                      QStringLiteral("FlatToolbars"), QStringLiteral("1")),
              QStringLiteral("0"));
    // Section and key match in any case, and both the blanks around the key and the quotes around
    // the value are dropped.
    EXPECT_EQ(
        LeerIni(QStringLiteral("hx417pl.ini"), QStringLiteral("pc1|Ana"), QStringLiteral("KEY"), QString()),
        QStringLiteral("x y"));
    // A key that is present but empty gives an empty text, not the default "d"; the default is for
    // keys that are absent, as with Styles below.
    EXPECT_EQ(LeerIni(QStringLiteral("hx417pl.ini"), QStringLiteral("PC1|ANA"), QStringLiteral("Vacia"),
                      QStringLiteral("d")),
              QString());
    EXPECT_EQ(LeerIni(QStringLiteral("hx417pl.ini"), QStringLiteral("PC1|ANA"), QStringLiteral("Styles"),
                      QStringLiteral("0")),
              QStringLiteral("0"));
    // The first section of a name wins.
    EXPECT_EQ(LeerIni(QStringLiteral("hx417pl.ini"), QStringLiteral("PC1|ANA"), QStringLiteral("Otra"),
                      QStringLiteral("-")),
              QStringLiteral("-"));
    QString out;
    // This form returns through its last argument. A missing file is no error and gives the
    // default.
    LeerIni(QStringLiteral("falta.ini"), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1"), out);
    EXPECT_EQ(out, QStringLiteral("1"));
    AppInfo::setProgramFolder(QString());
}

TEST(KoraSistema, NamesAndTempFolder)
{
    EXPECT_FALSE(NombrePC().isEmpty());
    EXPECT_FALSE(NombrePC().contains(QLatin1Char('.')));
    EXPECT_FALSE(UsuarioWindows().isEmpty());
    const QString temp = CarpetaTemporal();
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_FALSE(temp.endsWith(QLatin1Char('/')));
    // Starts non-empty so that the clearing of the output can be seen.
    QString value = QStringLiteral("x");
    EXPECT_EQ(ValorRegistro(RaizRegistro(), QStringLiteral("k"), QStringLiteral("n"), value), 0);
    EXPECT_EQ(value, QString());
}

TEST(EjecutarShell, DocumentsAndAddressesOpenOnTheDesktopProgramsStartWithArguments)
{
    auto opener = std::make_shared<RecordingOpener>();
    auto previous = setDesktopOpener(opener);
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("informe con blanco.xls"));
    writeFile(document, "x");
    // Results above 32 mean success, as with the Windows ShellExecute function. The quotes protect
    // the blanks in the path and must be gone when the opener gets it.
    EXPECT_GT(
        EjecutarShell(0, QString(), QLatin1Char('"') + document + QLatin1Char('"'), QString(), QString(), 6),
        32);
    EXPECT_GT(EjecutarShell(0, QString(), QStringLiteral("www.ejemplo.com.ar"), QString(), QString(), 1), 32);
    ASSERT_EQ(opener->opened.size(), 2);
    EXPECT_EQ(opener->opened[0], document);
    EXPECT_EQ(opener->opened[1], QStringLiteral("https://www.ejemplo.com.ar"));

    // A program gets its parameters as separate arguments, never through a shell.
    const QString script = dir.filePath(QStringLiteral("prog.sh"));
    const QString out = dir.filePath(QStringLiteral("salida.txt"));
    // The script prints each argument followed by "|" into a temporary file and then renames it.
    // The output file therefore appears complete, and waiting for its existence is enough.
    writeFile(script,
              "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" + out.toUtf8() + "\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Quotes group "a b" into one argument, and ";rm" arrives as plain text. A shell would have
    // ended the command at the semicolon.
    EXPECT_GT(EjecutarShell(0, QString(), script, QStringLiteral("\"a b\" ;rm"), QString(), 1), 32);
    // The program runs on its own: its output is waited for, not its end.
    test::waitUntil([&] { return QFile::exists(out); });
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("a b|;rm|"));

    // A document that does not exist raises an error instead of returning a low result.
    EXPECT_THROW(
        EjecutarShell(0, QString(), dir.filePath(QStringLiteral("no-existe.pdf")), QString(), QString(), 1),
        NumberedError);
    setDesktopOpener(previous);
}
