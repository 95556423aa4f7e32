#include "common/AvisoError.h"

#include "platform/koranet/KoraUtil.h"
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

class AvisoErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.isValid());
        ruta = carpeta.filePath(QStringLiteral("BXERR.LOG"));
        FijarRutaLogAvisoErrorParaPruebas(ruta);
    }
    void TearDown() override
    {
        FijarRutaLogAvisoErrorParaPruebas(QString());
        EXPECT_EQ(dialogos->pending(), 0u);
    }
    QByteArray contenido() const
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir carpeta;
    QString ruta;
    ScopedScriptedDialogs dialogos;
};

TEST(LineaLogErrores, HasTheFamilyFormatForEveryAnswer)
{
    const QDateTime momento(QDate(2025, 1, 31), QTime(14, 5, 9));
    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (3021) Sin registro actual");
    const struct {
        int respuesta;
        QString rutina;
        QString esperada;
    } casos[] = {
        {AnswerIgnore, QStringLiteral("Cfg"),
         QStringLiteral("01-31-2025 14:05:09 Rutina: - Cfg Mensaje ") + mensaje +
             QStringLiteral(" Respondio : Ignorar")},
        {AnswerRetry, QStringLiteral("Cfg"),
         QStringLiteral("01-31-2025 14:05:09 Rutina: - Cfg Mensaje ") + mensaje +
             QStringLiteral(" Respondio : Reintentar")},
        {AnswerAbort, QStringLiteral("Cfg"),
         QStringLiteral("01-31-2025 14:05:09 Rutina: - Cfg Mensaje ") + mensaje +
             QStringLiteral(" Respondio : Abortar")},
        {AnswerOK, QStringLiteral("Cfg"),
         QStringLiteral("01-31-2025 14:05:09 Rutina: - Cfg Mensaje ") + mensaje +
             QStringLiteral(" Respondio : ")},
        {AnswerNo, QString(),
         QStringLiteral("01-31-2025 14:05:09 Rutina:  Mensaje ") + mensaje +
             QStringLiteral(" Respondio : No")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(LineaLogErrores(momento, c.rutina, mensaje, c.respuesta), c.esperada) << c.respuesta;
}

TEST_F(AvisoErrorTest, ShowsTheErrorLogsTheAnswerAndReturnsIt)
{
    dialogos->expectMessage(AnswerIgnore);
    const ErrorInfo error{3021, QStringLiteral("  No hay registro actual.  "),
                          QStringLiteral("ADODB.Recordset")};
    EXPECT_EQ(AvisoError(error, 18, QStringLiteral("Cfg")), AnswerIgnore);

    ASSERT_EQ(dialogos->prompts().size(), 1u);
    const Prompt& p = dialogos->prompts()[0];
    EXPECT_EQ(p.text, QStringLiteral("Ha ocurrido el Siguiente Error (3021) No hay registro actual."));
    EXPECT_EQ(p.title, QStringLiteral("ADODB.Recordset - Cfg Aviso al operador!!! - 2 "));
    EXPECT_EQ(p.style, 18);

    static const QRegularExpression linea(QStringLiteral(
        R"(^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error \(3021\) No hay registro actual\. Respondio : Ignorar\r\n$)"));
    EXPECT_TRUE(linea.match(Files::fromWindows1252(contenido())).hasMatch()) << contenido().toStdString();
}

TEST_F(AvisoErrorTest, LogIsWrittenInTheWindowsCodePage)
{
    dialogos->expectMessage(AnswerAbort);
    AvisoError(ErrorInfo{5, QStringLiteral("Conexión perdida"), QStringLiteral("Corvina")}, 18,
               QStringLiteral("Cfg"));
    // "ó" is the single byte F3, as the family's other logs of the same name.
    EXPECT_TRUE(contenido().contains("Conexi\xF3n perdida")) << contenido().toHex().toStdString();
}

TEST_F(AvisoErrorTest, NegativeNumbersAndMissingRoutine)
{
    dialogos->expectMessage(AnswerOK);
    const ErrorInfo error{-2147467259, QStringLiteral("Error no especificado"), QStringLiteral("Proveedor")};
    EXPECT_EQ(AvisoError(error, 0), AnswerOK);
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral("Proveedor Aviso al operador!!! - 2 "));
    EXPECT_TRUE(contenido().contains(" Rutina:  Mensaje Ha ocurrido el Siguiente Error (-2147467259) "));
    EXPECT_TRUE(contenido().endsWith(" Respondio : \r\n"));
}

TEST_F(AvisoErrorTest, ErrorZeroShowsNothingButCreatesTheLog)
{
    EXPECT_EQ(AvisoError(ErrorInfo{0, QStringLiteral("nada"), QString()}), 0);
    EXPECT_TRUE(QFileInfo::exists(ruta));
    EXPECT_TRUE(contenido().isEmpty());
}

TEST_F(AvisoErrorTest, UnattendedRunAnswersAbortAndStillWritesTheLine)
{
    QStringList lineas;
    auto anterior = setDialogs(makeUnattendedDialogs([&lineas](const QString& l) { lineas << l; }));
    const int respuesta =
        AvisoError(ErrorInfo{5, QStringLiteral("Argumento no válido"), QStringLiteral("Corvina")}, 18,
                   QStringLiteral("GrabarLista"));
    setDialogs(anterior);

    EXPECT_EQ(respuesta, AnswerAbort);
    EXPECT_EQ(lineas.size(), 1);
    EXPECT_TRUE(contenido().contains("Rutina: - GrabarLista Mensaje Ha ocurrido el Siguiente Error (5) "
                                     "Argumento no v\xE1lido Respondio : Abortar\r\n"));
}

TEST_F(AvisoErrorTest, LogThatCannotBeOpenedDoesNotStopTheDialog)
{
    FijarRutaLogAvisoErrorParaPruebas(carpeta.filePath(QStringLiteral("no/existe/BXERR.LOG")));
    dialogos->expectMessage(AnswerRetry);
    EXPECT_EQ(AvisoError(ErrorInfo{7, QStringLiteral("Memoria"), QString()}), AnswerRetry);
}

TEST(ConfigurarLogErrores, UsesTheDataFolderElseTheTempFolder)
{
    QTemporaryDir datos;
    ASSERT_TRUE(datos.isValid());
    const QByteArray anterior = qgetenv("CORVINA_HOME");
    qputenv("CORVINA_HOME", QFile::encodeName(datos.path()));

    ConfigurarLogErrores();
    EXPECT_EQ(QDir::cleanPath(RutaLogErrores()),
              QDir::cleanPath(datos.filePath(QStringLiteral("BXERR.LOG"))));

    // A data folder we cannot write to: the library writes beside our temporary files.
    QFile::remove(datos.filePath(QStringLiteral("BXERR.LOG")));
    QFile::setPermissions(datos.path(), QFile::ReadOwner | QFile::ExeOwner);
    ConfigurarLogErrores();
    const bool soloLectura = !QFileInfo::exists(datos.filePath(QStringLiteral("BXERR.LOG")));
    QFile::setPermissions(datos.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (soloLectura) { // running as root, nothing is read-only
        EXPECT_EQ(QDir::cleanPath(RutaLogErrores()),
                  QDir::cleanPath(Files::tempFolder() + QStringLiteral("/BXERR.LOG")));
    }

    RutaLogErrores(QString());
    if (anterior.isNull())
        qunsetenv("CORVINA_HOME");
    else
        qputenv("CORVINA_HOME", anterior);
}

} // namespace
} // namespace corvina
