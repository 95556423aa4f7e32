#pragma once
// The temporary and data folders of one test process: a fresh folder under the system's temporary
// folder, with "tmp" made the process's temporary folder (TMPDIR, which the program's own temp
// folder and every test fixture honour) and "datos" its data folder (CORVINA_HOME). Two test
// processes run side by side (ctest -j) never share a file, and none writes into the user's own
// folders. The folder and all it holds are removed when the object goes (at the end of main).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace corvina::test {

class CarpetasDeProceso {
public:
    CarpetasDeProceso() : m_raiz(QDir::tempPath() + QStringLiteral("/corvina-prueba-XXXXXX"))
    {
        if (!m_raiz.isValid() || !QDir(m_raiz.path()).mkpath(QStringLiteral("tmp")) ||
            !QDir(m_raiz.path()).mkpath(QStringLiteral("datos"))) {
            std::fprintf(stderr, "no temporary folder for the test process under %s\n",
                         qPrintable(QDir::tempPath()));
            std::exit(1);
        }
        qputenv("TMPDIR", QFile::encodeName(m_raiz.filePath(QStringLiteral("tmp"))));
        qputenv("CORVINA_HOME", QFile::encodeName(m_raiz.filePath(QStringLiteral("datos"))));
        // No program the code under test starts (the desktop's opener of a report) reaches the
        // desktop of the person running the tests, unless screenshots are being taken there.
        if (qEnvironmentVariableIsEmpty("CORVINA_CAPTURA")) {
            qunsetenv("DISPLAY");
            qunsetenv("WAYLAND_DISPLAY");
        }
    }
    CarpetasDeProceso(const CarpetasDeProceso&) = delete;
    CarpetasDeProceso& operator=(const CarpetasDeProceso&) = delete;

private:
    QTemporaryDir m_raiz;
};

} // namespace corvina::test
