/*
 * Exercises GenTmp, which writes a text file line by line over several calls, and the path and
 * file-time helpers beside it, using real files on disk. GenTmp remembers its open file between
 * calls, so the tests depend on the order create, write, close, and the fixture closes whatever a
 * test leaves open. The path argument travels by reference: creating or showing a file hands the
 * path back through it, and a failed or pointless call leaves it alone. Fakes stand in for the
 * desktop opener and scripted answers for the dialogs, so no program starts and nobody is asked.
 */
#include "common/Archivos.h"
#include "common/AvisoError.h"

#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Files.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina {
namespace {

// Returns a marker text when the file cannot be opened, so that a missing file is not mistaken for
// an empty one in the comparisons with QByteArray().
QByteArray Contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se pudo leer>");
}

// Reports success without starting a program and keeps each request, so a test can check both the
// number of calls and the exact path.
class AbridorDePrueba : public DesktopOpener {
public:
    bool open(const QString& fileOrUrl) override
    {
        abiertos << fileOrUrl;
        return true;
    }
    QStringList abiertos;
};

class GenTmpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Sends the error log into the temporary folder, which disappears with the fixture.
        FijarRutaLogAvisoErrorParaPruebas(m_dir.filePath(QStringLiteral("BXERR.LOG")));
    }
    void TearDown() override
    {
        // The path is a throwaway: the parameter is a reference and needs a variable. Closing
        // comes before the removal below, since the open file outlives the test body.
        QString ruta = QStringLiteral("x");
        GenTmp(AccionTmp::Cerrar, QString(), QString(), ruta);
        FijarRutaLogAvisoErrorParaPruebas(QString());
        // Files that GenTmp names itself land in the system's temporary folder, outside m_dir, so
        // they have to be removed one by one. Removing one that is already gone just returns
        // false.
        for (const QString& r : m_creados)
            QFile::remove(r);
    }
    // Creates a file and returns the path GenTmp leaves in r. With no ruta GenTmp chooses the
    // name; with one, that path is used. The file stays open, so a following Escribir adds to it.
    QString Crear(const QString& texto, const QString& extension, const QString& ruta = QString())
    {
        QString r = ruta;
        GenTmp(AccionTmp::Crear, texto, extension, r);
        m_creados << r;
        return r;
    }

    QTemporaryDir m_dir;
    QStringList m_creados;
};

TEST_F(GenTmpTest, CreationsInTheSameSecondGetTheirOwnFiles)
{
    const QString primera = Crear(QStringLiteral("primera"), QStringLiteral("txt"));
    // No Cerrar comes between the two creations, so GenTmp has to let go of the first file by
    // itself. An empty text writes no line at all, not a blank one.
    const QString segunda = Crear(QString(), QStringLiteral("txt"));
    ASSERT_FALSE(primera.isEmpty());
    EXPECT_NE(primera, segunda);
    for (const QString& r : {primera, segunda}) {
        const QFileInfo info(r);
        EXPECT_EQ(info.absolutePath(), QFileInfo(Files::tempFolder()).absoluteFilePath());
        // Six digits, at least one more character, then the extension: 123456a.txt matches and
        // 123456.txt does not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}.+\\.txt$")).match(info.fileName()).hasMatch())
            << info.fileName().toStdString();
        // Masks out everything but the read bits of group and others; both must be off.
        EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
    // Creating the second file did not touch the first.
    EXPECT_EQ(Contenido(primera), QByteArray("primera\r\r\n"));
    EXPECT_EQ(Contenido(segunda), QByteArray());
}

TEST_F(GenTmpTest, LinesEndAsTheFamilysReadersExpect)
{
    struct Caso {
        const char* nombre;
        QByteArray esperado;
    };
    // The line ending follows the extension of the path, in either case: .TXT gets two carriage
    // returns before the line feed, .xls gets one. The byte f1 is the ñ in Latin-1, so the text is
    // written with one byte per character and not as UTF-8.
    const Caso casos[] = {
        {"lista.TXT", QByteArray("Lista\r\r\nA\xf1o 2\r\r\n")},
        {"lista.xls", QByteArray("Lista\r\nA\xf1o 2\r\n")},
    };
    for (const Caso& c : casos) {
        const QString destino = m_dir.filePath(QString::fromLatin1(c.nombre));
        // The old content is 39 bytes and the new at most 16, so a file that was overwritten
        // without being truncated would still show the old tail.
        QFile previo(destino);
        ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
        previo.write("contenido anterior que debe desaparecer");
        previo.close();

        // The extension argument is txt in both cases, also for lista.xls: once a path is given,
        // the argument changes neither the name nor the line ending.
        QString ruta = Crear(QStringLiteral("Lista"), QStringLiteral("txt"), destino);
        EXPECT_EQ(ruta, destino);
        GenTmp(AccionTmp::Escribir, QStringLiteral("Año 2"), QString(), ruta);
        GenTmp(AccionTmp::Cerrar, QString(), QString(), ruta);
        EXPECT_EQ(Contenido(destino), c.esperado) << c.nombre;
    }
}

TEST_F(GenTmpTest, ExtensionGetsExactlyOneDot)
{
    for (const char* ext : {".csv", "csv"}) {
        const QString ruta = Crear(QString(), QString::fromLatin1(ext));
        EXPECT_TRUE(ruta.endsWith(QStringLiteral(".csv"))) << ext;
        EXPECT_FALSE(ruta.endsWith(QStringLiteral("..csv"))) << ext;
    }
}

TEST_F(GenTmpTest, CloseAndDeleteAndCloseAndShow)
{
    auto abridor = std::make_shared<AbridorDePrueba>();
    // The opener is shared beyond this test, so the previous one is kept and put back at the end.
    auto anterior = setDesktopOpener(abridor);

    QString ruta = Crear(QStringLiteral("para mostrar"), QStringLiteral("txt"));
    GenTmp(AccionTmp::CerrarYMostrar, QString(), QString(), ruta);
    ASSERT_EQ(abridor->abiertos.size(), 1);
    EXPECT_EQ(abridor->abiertos.first(), QFileInfo(ruta).absoluteFilePath());

    QString borrar = Crear(QStringLiteral("para borrar"), QStringLiteral("txt"));
    // GenTmp deletes the file itself here; the fixture's later removal finds nothing.
    GenTmp(AccionTmp::CerrarYBorrar, QString(), QString(), borrar);
    EXPECT_FALSE(QFileInfo::exists(borrar));

    setDesktopOpener(anterior);
}

// A desktop with no program for the file.
class AbridorQueFalla : public DesktopOpener {
public:
    bool open(const QString&) override
    {
        ++intentos;
        return false;
    }
    int intentos = 0;
};

TEST_F(GenTmpTest, AFileNothingCanOpenGoesToTheErrorDialog)
{
    auto abridor = std::make_shared<AbridorQueFalla>();
    auto anterior = setDesktopOpener(abridor);
    ScopedScriptedDialogs dialogos;

    // Retry tries again; Abort ends the call without handing back the path.
    dialogos->expectMessage(AnswerRetry).expectMessage(AnswerAbort);
    const QString creada = Crear(QStringLiteral("para mostrar"), QStringLiteral("txt"));
    // This is not the path of the file just created. GenTmp shows the file it remembers, and the
    // text would be replaced by that path only if the call went through.
    QString ruta = QStringLiteral("sin tocar");
    EXPECT_NO_THROW(GenTmp(AccionTmp::CerrarYMostrar, QString(), QString(), ruta));
    // One attempt from the call itself and one from Retry; Abort adds none.
    EXPECT_EQ(abridor->intentos, 2);
    EXPECT_EQ(ruta, QStringLiteral("sin tocar"));
    ASSERT_EQ(dialogos->prompts().size(), 2u);
    EXPECT_TRUE(dialogos->prompts()[0].title.contains(QStringLiteral(" - GenTmp Aviso al operador!!! - 2 ")));

    // Ignore goes on: the call ends normally with the file's path.
    dialogos->expectMessage(AnswerIgnore);
    // No new creation is needed: after the Abort, GenTmp still knows which file it was asked to
    // show.
    GenTmp(AccionTmp::CerrarYMostrar, QString(), QString(), ruta);
    EXPECT_EQ(ruta, creada);
    EXPECT_EQ(dialogos->pending(), 0u);

    setDesktopOpener(anterior);
}

TEST_F(GenTmpTest, WritingWithNoFileOpenChangesNothing)
{
    QString ruta = Crear(QString(), QStringLiteral("txt"));
    GenTmp(AccionTmp::Cerrar, QString(), QString(), ruta);
    QString despues = QStringLiteral("sin tocar");
    // The previous file is closed, so the line is dropped: GenTmp neither reopens that file nor
    // starts another one.
    GenTmp(AccionTmp::Escribir, QStringLiteral("perdida"), QString(), despues);
    EXPECT_EQ(despues, QStringLiteral("sin tocar"));
    EXPECT_EQ(Contenido(ruta), QByteArray());
}

TEST_F(GenTmpTest, AFileThatCannotBeCreatedGoesToTheErrorDialog)
{
    ScopedScriptedDialogs dialogos;
    dialogos->expectMessage(AnswerAbort, QStringLiteral("no-existe"));
    // The parent folder does not exist and GenTmp does not create it, so opening the file fails.
    QString ruta = m_dir.filePath(QStringLiteral("no-existe/lista.txt"));
    const QString pedida = ruta;
    GenTmp(AccionTmp::Crear, QStringLiteral("x"), QStringLiteral("txt"), ruta);
    EXPECT_EQ(dialogos->pending(), 0u);
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_TRUE(dialogos->prompts().front().title.contains(QStringLiteral("GenTmp")));
    EXPECT_EQ(ruta, pedida);
}

// A disk with no room left (the device that answers every write so): the failure is told once,
// the later lines are dropped without asking again, and the file is known to be incomplete until
// the next one is created.
TEST_F(GenTmpTest, AWriteToAFullDiskIsToldOnceAndTheFileIsKnownIncomplete)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    const QString lleno = m_dir.filePath(QStringLiteral("reporte.TXT"));
    // The symbolic link gives the device an ordinary path with a .TXT extension. It lives in m_dir
    // and goes away with it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), lleno));
    ScopedScriptedDialogs dialogos;
    dialogos->expectMessage(AnswerAbort, QStringLiteral("No se pudo escribir en"));
    QString ruta = lleno;
    // Creating with an empty text writes nothing, so the full device has not refused anything yet
    // and the file still counts as complete.
    GenTmp(AccionTmp::Crear, QString(), QStringLiteral(".TXT"), ruta);
    EXPECT_TRUE(GenTmpCompleto()) << "nothing was lost yet";
    for (const char* linea : {"fila 1", "fila 2", "fila 3"})
        GenTmp(AccionTmp::Escribir, QLatin1String(linea), QString(), ruta);
    GenTmp(AccionTmp::Cerrar, QString(), QString(), ruta);
    EXPECT_EQ(dialogos->pending(), 0u);
    EXPECT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_FALSE(GenTmpCompleto());

    // A new creation resets the incomplete mark left by the previous file.
    const QString sano = Crear(QStringLiteral("fila 1"), QStringLiteral("txt"));
    // The variable ruta still holds the path of the full device, yet the line goes to sano:
    // Escribir uses the open file and not the path it receives.
    GenTmp(AccionTmp::Escribir, QStringLiteral("fila 2"), QString(), ruta);
    GenTmp(AccionTmp::Cerrar, QString(), QString(), ruta);
    EXPECT_TRUE(GenTmpCompleto());
    EXPECT_EQ(Contenido(sano), QByteArray("fila 1\r\r\nfila 2\r\r\n"));
}

TEST(Archivos, ExisteArchivoOnlyForReadableFiles)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("con blanco.txt"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A path wrapped in double quotes is accepted, blanks included. A folder, a missing file and
    // an empty path all give false.
    const std::pair<QString, bool> casos[] = {
        {archivo, true},     {QLatin1Char('"') + archivo + QLatin1Char('"'), true},
        {dir.path(), false}, {dir.filePath(QStringLiteral("falta.txt")), false},
        {QString(), false},
    };
    for (const auto& [ruta, existe] : casos)
        EXPECT_EQ(ExisteArchivo(ruta), existe) << ruta.toStdString();
}

TEST(Archivos, FileTimesToTheSecondAndZeroWhenUnreadable)
{
    QTemporaryDir dir;
    const FechasDeArchivo falta = FechasArchivo(dir.filePath(QStringLiteral("falta.txt")));
    EXPECT_EQ(falta.Creacion, FechaCero());
    EXPECT_EQ(falta.Modificacion, FechaCero());
    EXPECT_EQ(falta.UltimoAcceso, FechaCero());
    // Day zero of OLE Automation dates, which stands for "no date" in all three fields.
    EXPECT_EQ(FechaCero(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    const QString ruta = dir.filePath(QStringLiteral("precios.txt"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The times are set in a second opening, after the content is written, because a later write
    // would move the modification time again.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The 750 milliseconds tell truncation from rounding: 14:05:09.750 must come back as 14:05:09,
    // not 14:05:10.
    const QDateTime escrito(QDate(2024, 3, 5), QTime(14, 5, 9, 750));
    const QDateTime leido(QDate(2024, 3, 6), QTime(8, 0, 1, 20));
    ASSERT_TRUE(f.setFileTime(escrito, QFileDevice::FileModificationTime));
    ASSERT_TRUE(f.setFileTime(leido, QFileDevice::FileAccessTime));
    f.close();
    // Being read-only does not hide a file's times.
    ASSERT_TRUE(QFile::setPermissions(ruta, QFile::ReadOwner));

    const FechasDeArchivo t = FechasArchivo(ruta);
    EXPECT_EQ(t.Modificacion, QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)));
    EXPECT_EQ(t.UltimoAcceso, QDateTime(QDate(2024, 3, 6), QTime(8, 0, 1)));
    // The creation time cannot be set from here, so the test only asks for a real date with no
    // milliseconds.
    EXPECT_TRUE(t.Creacion.isValid());
    EXPECT_NE(t.Creacion, FechaCero());
    EXPECT_EQ(t.Creacion.time().msec(), 0);
}

TEST(Archivos, CambiarExtensionReplacesTheLastExtension)
{
    // Only the last extension is replaced, so precios.v2.txt keeps its .v2. A dot in a folder name
    // does not count, and a name without an extension gains one. The dot is added without looking
    // at the argument, so ".xls" yields two dots.
    const std::tuple<const char*, const char*, const char*> casos[] = {
        {"C:\\listas\\precios.pdf", "xls", "C:\\listas\\precios.xls"},
        {"/datos/listas/precios.pdf", "xls", "/datos/listas/precios.xls"},
        {"/datos/precios.pdf", ".xls", "/datos/precios..xls"},
        {"precios.v2.txt", "csv", "precios.v2.csv"},
        {"/datos.v1/precios", "xls", "/datos.v1/precios.xls"},
        {"/precios.pdf", "xls", "/precios.xls"},
    };
    for (const auto& [ruta, ext, esperado] : casos)
        EXPECT_EQ(CambiarExtension(QString::fromLatin1(ruta), QString::fromLatin1(ext)),
                  QString::fromLatin1(esperado));
}

TEST(Archivos, RutaAplicacionEndsInExactlyOneSeparator)
{
    // The root folder is the edge case: it already ends in a separator and must not become a
    // double slash.
    const std::pair<const char*, const char*> casos[] = {
        {"/opt/corvina", "/opt/corvina/"}, {"/opt/corvina/", "/opt/corvina/"}, {"/", "/"}};
    for (const auto& [carpeta, esperado] : casos) {
        AppInfo::setProgramFolder(QString::fromLatin1(carpeta));
        EXPECT_EQ(RutaAplicacion(), QString::fromLatin1(esperado)) << carpeta;
    }
    // The program folder is global state, so it is cleared for the tests that follow.
    AppInfo::setProgramFolder(QString());
}

} // namespace
} // namespace corvina
