#include "platform/system/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvina;

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(Files, TempFilesAreNewPrivateAndUnique)
{
    const QString folder = Files::tempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
    EXPECT_EQ(modeOf(folder), 0700);

    QString error;
    const QString a = Files::createTempFile(QStringLiteral("hash_"), QStringLiteral(".txt"), &error);
    const QString b = Files::createTempFile(QStringLiteral("hash_"), QStringLiteral("txt"), &error);
    ASSERT_FALSE(a.isEmpty()) << error.toStdString();
    ASSERT_FALSE(b.isEmpty()) << error.toStdString();
    EXPECT_NE(a, b);
    for (const QString& path : {a, b}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("hash_")));
        EXPECT_TRUE(path.endsWith(QStringLiteral(".txt")));
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(QFileInfo(path).size(), 0);
        QFile::remove(path);
    }

    EXPECT_TRUE(Files::createTempFile(QStringLiteral("../fuera"), QStringLiteral(".txt"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Files, Windows1252Conversions)
{
    const QString text = QStringLiteral("€ñÑáü‘’—ÿ");
    const QByteArray bytes("\x80\xF1\xD1\xE1\xFC\x91\x92\x97\xFF");
    EXPECT_EQ(Files::toWindows1252(text), bytes);
    EXPECT_EQ(Files::fromWindows1252(bytes), text);
    // Characters the code page cannot hold become "?", one per character.
    EXPECT_EQ(Files::toWindows1252(QStringLiteral("a\u4E2Db\U0001F600c")), QByteArray("a?b?c"));
}

TEST(Files, ReadTextTakesUtf8ElseWindows1252)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf8.txt", QByteArray("Peña")},
        {"bom.txt", QByteArray("\xEF\xBB\xBFPeña")},
        {"1252.txt", QByteArray("Pe\xF1"
                                "a")},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(c.bytes);
        f.close();
        bool ok = false;
        EXPECT_EQ(Files::readText(path, &ok), QStringLiteral("Peña")) << c.name;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_TRUE(Files::readText(dir.filePath(QStringLiteral("falta.txt")), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(Files, WriteAndAppendInEitherEncoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BASES.TXT"));
    ASSERT_TRUE(Files::writeText(path, QStringLiteral("año\n"), Files::Encoding::Windows1252));
    ASSERT_TRUE(Files::appendLine(path, QStringLiteral("ñu"), Files::Encoding::Windows1252));
    EXPECT_EQ(bytesOf(path), QByteArray("a\xF1o\n\xF1u\n"));

    ASSERT_TRUE(Files::writeText(path, QStringLiteral("año")));
    EXPECT_EQ(bytesOf(path), QByteArray("año"));
    const QString log = dir.filePath(QStringLiteral("nuevo.log"));
    ASSERT_TRUE(Files::appendLine(log, QStringLiteral("uno")));
    ASSERT_TRUE(Files::appendLine(log, QStringLiteral("dos")));
    EXPECT_EQ(bytesOf(log), QByteArray("uno\ndos\n"));

    EXPECT_FALSE(Files::writeText(dir.filePath(QStringLiteral("no/existe.txt")), QStringLiteral("x")));
}

TEST(Files, FindsNamesWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Scripts_Preproceso"));
    for (const char* name : {"bases.txt", "Scripts_Preproceso/lista.PY", "Dos.txt", "DOS.TXT"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        f.open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(Files::findCaseInsensitive(dir.path(), QStringLiteral("BASES.TXT")),
              dir.filePath(QStringLiteral("bases.txt")));
    EXPECT_EQ(Files::findCaseInsensitive(dir.path(), QStringLiteral("scripts_preproceso/LISTA.py")),
              dir.filePath(QStringLiteral("Scripts_Preproceso/lista.PY")));
    EXPECT_EQ(Files::findCaseInsensitive(dir.path(), QStringLiteral("DOS.TXT")),
              dir.filePath(QStringLiteral("DOS.TXT")));
    EXPECT_TRUE(Files::findCaseInsensitive(dir.path(), QStringLiteral("falta.txt")).isEmpty());
}

TEST(Files, TimesOfAFileAndOfAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(Files::writeText(path, QStringLiteral("x")));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const Files::FileTimes t = Files::times(path);
    EXPECT_EQ(t.modified, when);
    EXPECT_TRUE(t.accessed.isValid());

    const Files::FileTimes missing = Files::times(dir.filePath(QStringLiteral("falta.txt")));
    EXPECT_FALSE(missing.created.isValid());
    EXPECT_FALSE(missing.modified.isValid());
    EXPECT_FALSE(missing.accessed.isValid());
    EXPECT_FALSE(Files::exists(dir.filePath(QStringLiteral("falta.txt"))));
    EXPECT_TRUE(Files::exists(path));
}
