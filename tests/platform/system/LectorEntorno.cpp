// A program started by EnvironmentTest with the environment block the test wrote (a variable given
// twice included): it takes the secret as the program does at start, then writes what it took and
// what /proc shows of its environment, one variable a line.
#include "platform/system/Environment.h"

#include <QFile>
#include <cstdio>

int main()
{
    const std::optional<QString> tomada = corvina::Environment::takeSecret("CORVINA_CLAVE_SISTEMA");
    QFile entorno(QStringLiteral("/proc/self/environ"));
    if (!entorno.open(QIODevice::ReadOnly))
        return 2;
    QByteArray visto = entorno.readAll();
    visto.replace('\0', '\n');
    std::printf("tomada=%s\n%s", tomada ? tomada->toUtf8().constData() : "(ninguna)", visto.constData());
    return 0;
}
