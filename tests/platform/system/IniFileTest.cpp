#include "platform/system/IniFile.h"
#include "platform/system/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina;

namespace {

QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

} // namespace

TEST(IniFile, ReadsValuesWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString ini = writeBytes(dir, QStringLiteral("prueba.ini"),
                                   "Huerfana=1\r\n"
                                   "[PC1|ANA]\r\n"
                                   "; FlatToolbars=9\r\n"
                                   "FlatToolbars=0\r\n"
                                   "  Key = \"x y\"  \r\n"
                                   "Vacio=\r\n"
                                   "SinIgual\r\n"
                                   "[PC1BaseDeDatos]\n"
                                   "Servidor = srv01\n"
                                   "[pc1|ana]\n"
                                   "FlatToolbars=1\n"
                                   "Otra=2\n");
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"PC1|ANA", "FlatToolbars", "0"},
        {"pc1|ana", "FLATTOOLBARS", "0"}, // the first section of a name is the one read
        {"PC1|ANA", "Key", "x y"},        // trimmed, one pair of quotes removed
        {"PC1|ANA", "Vacio", ""},         // present but empty is "", not the default
        {"PC1|ANA", "Otra", "def"},       // only in the repeated section
        {"PC1|ANA", "SinIgual", "def"},
        {"PC1|ANA", "Huerfana", "def"}, // before any section
        {"pc1basededatos", "servidor", "srv01"},
        {"Falta", "FlatToolbars", "def"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            IniFile::read(ini, QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("def")),
            QString::fromUtf8(c.expected))
            << c.section << " / " << c.key;

    EXPECT_EQ(IniFile::sections(ini),
              (QStringList{QStringLiteral("PC1|ANA"), QStringLiteral("PC1BaseDeDatos")}));
}

TEST(IniFile, MissingFileGivesTheDefault)
{
    QTemporaryDir dir;
    EXPECT_EQ(IniFile::read(dir.filePath(QStringLiteral("no.ini")), QStringLiteral("S"), QStringLiteral("K"),
                            QStringLiteral("1")),
              QStringLiteral("1"));
    EXPECT_TRUE(IniFile::sections(dir.filePath(QStringLiteral("no.ini"))).isEmpty());
}

TEST(IniFile, Windows1252FileAndFileNameInAnotherCase)
{
    QTemporaryDir dir;
    writeBytes(dir, QStringLiteral("HX417pl.INI"),
               Files::toWindows1252(QStringLiteral("[Año|PEÑA]\r\nNombre=Peña\r\n")));
    const QString asked = dir.filePath(QStringLiteral("hx417pl.ini"));
    EXPECT_EQ(IniFile::read(asked, QStringLiteral("AÑO|peña"), QStringLiteral("nombre")),
              QStringLiteral("Peña"));
    EXPECT_EQ(IniFile::sections(asked), QStringList{QStringLiteral("Año|PEÑA")});
}

TEST(IniFile, ManySectionsAreListedOnceEachWhateverTheirCase)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "[Seccion" + QByteArray::number(i) + "]\nClave=" + QByteArray::number(i) + "\n";
    text += "[SECCION7]\n[seccion99999]\n";
    const QString ini = writeBytes(dir, QStringLiteral("muchas.ini"), text);
    const QStringList names = IniFile::sections(ini);
    ASSERT_EQ(names.size(), 100000);
    EXPECT_EQ(names.at(7), QStringLiteral("Seccion7"));
    EXPECT_EQ(IniFile::read(ini, QStringLiteral("SECCION99998"), QStringLiteral("clave")),
              QStringLiteral("99998"));
}
