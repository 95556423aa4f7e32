#include "platform/system/Environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

// What LectorEntorno printed when started with exactly `entorno` as its environment block.
QString correrConEntorno(const std::vector<std::string>& entorno)
{
    QTemporaryDir carpeta;
    const QByteArray salida = QFile::encodeName(carpeta.filePath(QStringLiteral("salida.txt")));
    std::vector<char*> envp;
    for (const std::string& v : entorno)
        envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    char programa[] = CORVINA_LECTOR_ENTORNO;
    char* argv[] = {programa, nullptr};
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, salida.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, programa, &acciones, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    EXPECT_EQ(rc, 0);
    int estado = 0;
    EXPECT_EQ(::waitpid(pid, &estado, 0), pid);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    QFile f(QFile::decodeName(salida));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// A launcher that writes the variable twice: the program takes the first value, and neither copy
// stays where another process of the same user can read it; other variables stay as they were.
TEST(Environment, EveryCopyOfASecretGivenTwiceIsWipedFromTheBlockProcShows)
{
    const QString visto = correrConEntorno({"ANTES=1", "CORVINA_CLAVE_SISTEMA=primera-clave", "MEDIO=2",
                                            "CORVINA_CLAVE_SISTEMA=segunda-clave",
                                            "CORVINA_CLAVE_SISTEMA_OTRA=no es la clave", "DESPUES=3"});
    const QStringList lineas = visto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lineas.isEmpty());
    EXPECT_EQ(lineas.first(), QStringLiteral("tomada=primera-clave"));
    EXPECT_FALSE(visto.contains(QStringLiteral("CORVINA_CLAVE_SISTEMA="))) << visto.toStdString();
    EXPECT_FALSE(visto.contains(QStringLiteral("segunda-clave"))) << visto.toStdString();
    for (const char* queda : {"ANTES=1", "MEDIO=2", "DESPUES=3", "CORVINA_CLAVE_SISTEMA_OTRA=no es la clave"})
        EXPECT_TRUE(lineas.contains(QLatin1String(queda))) << queda;
}
