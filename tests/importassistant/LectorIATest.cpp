/*
 * Checks how the external document reader is started, limited in time and reported on. A fake
 * reader is copied into a temporary program folder, and an environment variable tells it how to
 * behave. The tests then call EjecutarLectorIA directly, or through the assistant to see what the
 * user reads. Files the fake leaves in the output folder show which arguments it got and whether
 * it ran at all.
 */
#include "common/ConfiguracionFixture.h"

#include "importassistant/AsistenteImportarPrecios.h"
#include "importassistant/LectorIA.h"

#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "support/ScriptedDialogs.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina::test {
namespace {

using namespace importassistant;

// Uses two temporary folders, one for the program and one for documents and output, so a reader
// can be placed inside or outside the program folder.
class LectorIATest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        ASSERT_TRUE(programa.isValid() && documentos.isValid());
        // Must come before any run, because the reader is looked for in the program folder.
        AppInfo::setProgramFolder(programa.path());
        lector = QDir(programa.path()).filePath(NombreLectorIA());
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_LECTOR_FALSO), lector));
        // Sets the execute permission explicitly, so starting the copy does not depend on the
        // permissions it was copied with.
        QFile::setPermissions(lector, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The blanks in the name are there to show that the path is passed as a single argument.
        documento = QDir(documentos.path()).filePath(QStringLiteral("factura de marzo.pdf"));
        QFile f(documento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The program folder and the environment variable belong to the whole process and would
    // otherwise carry over into later tests.
    void TearDown() override
    {
        AppInfo::setProgramFolder(QString());
        qunsetenv("LECTOR_FALSO_MODO");
        BaseFamiliaTest::TearDown();
    }
    // Turns the exception into a number that can be compared. Without an exception it returns 0
    // and leaves the description as it was, so check the number before the text.
    long error(const char* modo, int limiteMs, QString* descripcion)
    {
        qputenv("LECTOR_FALSO_MODO", modo);
        try {
            EjecutarLectorIA(documento, documentos.path(), limiteMs);
        } catch (const NumberedError& e) {
            *descripcion = e.description();
            return e.number();
        }
        return 0;
    }
    QTemporaryDir programa, documentos;
    QString lector, documento;
};

// The fake writes its arguments to a JSON file, which lets the list be compared item by item,
// order included.
TEST_F(LectorIATest, TheReaderGetsItsArgumentListAndItsFirstPrintedLineIsThePath)
{
    qputenv("LECTOR_FALSO_MODO", "ok");
    const QString ruta = EjecutarLectorIA(documento, documentos.path());
    EXPECT_EQ(ruta, QDir(documentos.path()).filePath(QStringLiteral("lectura.json")));
    QFile f(QDir(documentos.path()).filePath(QStringLiteral("argumentos.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList argumentos;
    for (const auto& v : QJsonDocument::fromJson(f.readAll()).array())
        argumentos << v.toString();
    // The empty client code stays one (empty) argument; the path with blanks one argument.
    EXPECT_EQ(argumentos, (QStringList{documento, "--idcliente", "", "--outdir", documentos.path(), "--gui",
                                       "--model", "gpt-4.1-mini", "--auto"}));
}

// The offsets tell the causes apart: 212 when the reader itself reports a failure, 213 when it
// prints no path, and 210 when there is no reader that may be run.
TEST_F(LectorIATest, FailuresOfTheReaderCarryTheirNumbers)
{
    QString descripcion;
    EXPECT_EQ(error("falla", kLimiteLectorMs, &descripcion), kBaseErroresPrograma + 212);
    EXPECT_EQ(descripcion, QStringLiteral("El documento esta protegido"));
    EXPECT_EQ(error("mudo", kLimiteLectorMs, &descripcion), kBaseErroresPrograma + 213);
    EXPECT_EQ(descripcion, QStringLiteral("El lector no devolvio la ruta del JSON."));
    // A configured reader outside the program folder is not run, even when it exists.
    const QString fuera = QDir(documentos.path()).filePath(QStringLiteral("otro_lector"));
    ASSERT_TRUE(QFile::copy(lector, fuera));
    // The copy can be executed, so only its location can be the reason for the refusal.
    QFile::setPermissions(fuera, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fila(QStringLiteral("RutaLectorFacturasIA"), fuera);
    // Removes what an earlier run may have left; if the file is absent afterwards, the reader was
    // not started.
    QFile::remove(QDir(documentos.path()).filePath(QStringLiteral("argumentos.json")));
    EXPECT_EQ(error("ok", kLimiteLectorMs, &descripcion), kBaseErroresPrograma + 210);
    EXPECT_TRUE(
        descripcion.startsWith(QStringLiteral("El lector configurado no esta en la carpeta del programa")));
    EXPECT_FALSE(QFile::exists(QDir(documentos.path()).filePath(QStringLiteral("argumentos.json"))));
    // Without the setting the default location applies again. Removing that reader too gives the
    // same number 210 but another text.
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    QFile::remove(lector);
    EXPECT_EQ(error("ok", kLimiteLectorMs, &descripcion), kBaseErroresPrograma + 210);
    EXPECT_EQ(descripcion, QStringLiteral("No se encontro ") + lector);
}

// Ending the reader alone is not enough, as a child it started could go on running.
TEST_F(LectorIATest, AReaderPastItsLimitIsKilledWithItsChildren)
{
    // The reader must have got going (forked its child and written its id) before its limit
    // strikes: on a loaded machine it is run again with more room.
    const QString pidHijo = QDir(documentos.path()).filePath(QStringLiteral("hijo.pid"));
    QString descripcion;
    long numero = 0;
    for (const int limite : kGrowingTimeLimitsMs) {
        // A leftover id from a shorter attempt would pass for progress in this one.
        QFile::remove(pidHijo);
        numero = error("colgado", limite, &descripcion);
        if (QFileInfo::exists(pidHijo))
            break;
    }
    ASSERT_TRUE(QFileInfo::exists(pidHijo)) << "the reader never got going";
    EXPECT_EQ(numero, kBaseErroresPrograma + 211);
    // The text speaks of 10 minutes whatever limit was passed in.
    EXPECT_EQ(descripcion, QStringLiteral("El procesamiento supero los 10 minutos."));
    QFile f(pidHijo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 hijo = f.readAll().trimmed().toLongLong();
    // A failed conversion yields 0, which is no usable process id.
    ASSERT_GT(hijo, 0);
    // Polls, because a killed process can take a moment to disappear.
    EXPECT_TRUE(waitUntil([hijo] { return processGone(hijo); }));
}

// The assistant catches the reader's error, shows its description under a general heading and
// returns an empty path instead of throwing.
TEST_F(LectorIATest, TheUserReadsWhyTheDocumentWasNotRead)
{
    qputenv("LECTOR_FALSO_MODO", "falla");
    AsistenteImportarPrecios a;
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("No se pudo procesar el documento con IA.\r\nEl documento esta "
                                           "protegido"));
    EXPECT_EQ(a.ProcesarDocumentoIA(documento), QString());
}

// Only the ending of the file name counts, in upper or lower case. The ".pdf" in
// "/datos.pdf/lista" belongs to a folder, so that path is refused.
TEST(DocumentoIA, OnlyDocumentExtensionsGoToTheReader)
{
    for (const char* si : {"a.PDF", "b.jpeg", "c.tif", "d.tiff", "/x/y.Png"})
        EXPECT_TRUE(AsistenteImportarPrecios::EsDocumentoIA(QLatin1String(si))) << si;
    for (const char* no : {"a.xlsx", "b.csv", "c.txt", "/datos.pdf/lista", "sin_punto"})
        EXPECT_FALSE(AsistenteImportarPrecios::EsDocumentoIA(QLatin1String(no))) << no;
}

} // namespace
} // namespace corvina::test
