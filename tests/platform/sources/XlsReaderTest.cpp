// The .xls reader process: the whole read of a workbook runs there, under its memory and answer
// limits and one time limit; whatever goes wrong there is a refusal that says what happened.
#include "platform/sources/XlsReader.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceFixtures.h"
#include "platform/sources/XlsReplyFormat.h"
#include "support/XlsReaderStandIn.h"
#include "support/XlsWorkbook.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace corvina::sources;
using namespace corvina::sources::test;
namespace xls = corvina::test::xls;
using corvina::test::XlsReaderStandIn;

namespace {

QString workbook(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Opens the workbook and reads its first sheet; the error when it fails.
QString readError(const QString& path, const ReadLimits& limits = ReadLimits())
{
    XlsReader reader(path);
    reader.setLimits(limits);
    QString error;
    if (!reader.open(&error))
        return error;
    reader.readSheet(
        0, [](int, const std::vector<QVariant>&) { return true; }, &error);
    return error;
}

TEST(XlsReaderProcess, TheWholeReadHasOneTimeLimitAtWhichTheReaderIsStopped)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const XlsReaderStandIn slow("echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60");
    const QString path = workbook(dir, QStringLiteral("lenta.xls"),
                                  xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 3)}));
    ReadLimits limits;
    limits.workbookReadMs = 1500;
    const QString error = readError(path, limits);
    EXPECT_TRUE(
        error.contains(QStringLiteral("No se puede leer la planilla lenta.xls: el lector de planillas Excel "
                                      "97-2003 no termino de leerla en 2 segundos y se detuvo")))
        << error.toStdString();
    // Nothing of it is left running.
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t reader = pid.readAll().trimmed().toInt();
    ASSERT_GT(reader, 0);
    EXPECT_EQ(::kill(reader, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(XlsReaderProcess, AReaderThatCrashesRunsOutOfMemoryOrAnswersBadlyGivesARefusalThatSaysWhatHappened)
{
    QTemporaryDir dir;
    const QString path = workbook(dir, QStringLiteral("libro.xls"),
                                  xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 3)}));
    const struct {
        const char* name;
        QByteArray body;
        const char* message;
    } cases[] = {
        {"se rompe", "kill -SEGV $$",
         "el archivo esta danado: el lector de planillas Excel 97-2003 se detuvo al leerlo"},
        {"sin memoria", "exit 4",
         "es demasiado grande: el lector de planillas Excel 97-2003 necesita mas de los"},
        {"respuesta enorme", "exit 5", "es demasiado grande: sus celdas pasan de los"},
        {"respuesta rota", "printf 'CVXLS001Q' > \"$2\"",
         "dio una respuesta que no se puede usar (no dice si leyo el libro)"},
        {"rechazo", "printf 'CVXLS001F\\375\\377\\377\\377CVXLSFIN' > \"$2\"; exit 3",
         "el archivo esta danado o no es un libro de Excel 97-2003 que el lector pueda leer (codigo -3)"},
        {"registro ilegible", "printf 'CVXLS001F\\001\\000\\000\\000CVXLSFIN' > \"$2\"; exit 3",
         "tiene registros que el lector de planillas Excel 97-2003 no puede leer"},
        {"otro final", "exit 9", "el lector de planillas Excel 97-2003 termino sin leerla (codigo 9)"},
    };
    for (const auto& c : cases) {
        const XlsReaderStandIn reader(c.body);
        const QString error = readError(path);
        EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede leer la planilla libro.xls: "))) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("memoria")) && QByteArray(c.name) != "sin memoria")
            << c.name;
    }
    const QString before = xlsReaderProgram();
    setXlsReaderProgram(dir.filePath(QStringLiteral("no-esta")));
    EXPECT_TRUE(
        readError(path).contains(QStringLiteral("no se encuentra el lector de planillas Excel 97-2003")));
    setXlsReaderProgram(before);
}

TEST(XlsReaderProcess, AWorkbookIsReadOnceForAllItsSheetsAndARefusalIsKept)
{
    QTemporaryDir dir;
    const QString path = workbook(
        dir, QStringLiteral("dos.xls"),
        xls::workbookFile({xls::priceList(QStringLiteral("A"), 3), xls::priceList(QStringLiteral("B"), 4)}));
    {
        const XlsReaderStandIn counted(XlsReaderStandIn::real());
        SourceDatabase db;
        ASSERT_TRUE(db.openFile(path)) << db.lastError().toStdString();
        SourceResult r;
        ASSERT_TRUE(db.query(QStringLiteral("SELECT * FROM [A$]"), &r)) << db.lastError().toStdString();
        EXPECT_EQ(r.rows.size(), 3u);
        ASSERT_TRUE(db.query(QStringLiteral("SELECT CODIGO, PRECIO FROM [B$] WHERE PRECIO = 14"), &r));
        EXPECT_EQ(rowsOf(r), QStringList{QStringLiteral("P-4|14")});
        EXPECT_EQ(counted.readings(), 1);
    }
    const XlsReaderStandIn crashing("kill -SEGV $$");
    XlsReader reader(path);
    QString error;
    ASSERT_TRUE(reader.open(&error));
    for (int sheet : {0, 1, 0}) {
        error.clear();
        EXPECT_FALSE(reader.readSheet(
            sheet, [](int, const std::vector<QVariant>&) { return true; }, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("se detuvo al leerlo"))) << error.toStdString();
    }
    EXPECT_EQ(crashing.readings(), 1);
}

TEST(XlsReaderProcess, TheReaderProcessEndsAtItsMemoryAndAnswerLimitsWithTheirOwnStatus)
{
    QTemporaryDir dir;
    const QString path = workbook(dir, QStringLiteral("libro.xls"),
                                  xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 2000)}));
    const QString answer = dir.filePath(QStringLiteral("respuesta"));
    auto run = [&](const QString& book, qint64 memory, qint64 answerBytes) {
        QFile(answer).open(QIODevice::WriteOnly); // the program creates the answer file
        QProcess reader;
        reader.start(xlsReaderProgram(),
                     {book, answer, QString::number(memory), QString::number(answerBytes)});
        EXPECT_TRUE(reader.waitForFinished(60000));
        return reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    };
    EXPECT_EQ(run(path, 256 << 20, 64 << 20), xlsreply::kExitRead);
    EXPECT_EQ(run(path, 256 << 20, 4096), xlsreply::kExitAnswerTooLarge);
    // A sheet up to its farthest cell: the library's 256 MB of cells do not fit in 64 MB.
    const xls::Sheet far{
        QStringLiteral("Lejos"), {xls::number(0, 0, 1), xls::number(65535, 255, 2)}, xls::Sheet::None};
    EXPECT_EQ(run(workbook(dir, QStringLiteral("lejos.xls"), xls::workbookFile({far})), 64 << 20, 64 << 20),
              xlsreply::kExitOutOfMemory);
    // The answer of the whole read is one the program takes.
    run(path, 256 << 20, 64 << 20);
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    XlsReply reply;
    QString fault;
    ASSERT_TRUE(reply.parse(bytes, 1024, &fault)) << fault.toStdString();
    ASSERT_EQ(reply.sheets().size(), 1u);
    EXPECT_EQ(reply.sheets()[0].cells, 3u * 2001);
}

} // namespace
