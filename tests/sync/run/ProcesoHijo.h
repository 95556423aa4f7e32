#pragma once
// A program of the run tests' own in a process of its own (a run, an undo: tests/sync/run/child) on
// the test's database file, beside what the test does on its own connection. With a pause it stops
// at a point of its own (holding nothing) until the test lets it go on: the two files that its
// last two arguments name then say that it stopped and that it may go on (child/Hija.h).

#include "support/Waiting.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace corvina::test {

class ProcesoHijo {
public:
    ProcesoHijo(const QString& programa, QStringList args, const QString& carpeta, bool pausa)
        : m_listo(carpeta + QStringLiteral("/hija-lista-%1").arg(++s_hijas)),
          m_sigue(carpeta + QStringLiteral("/hija-sigue-%1").arg(s_hijas))
    {
        if (pausa)
            args << m_listo << m_sigue;
        m_proceso.setProcessChannelMode(QProcess::MergedChannels);
        m_proceso.start(programa, args);
    }
    ~ProcesoHijo()
    {
        seguir();
        if (!m_proceso.waitForFinished(kGenerousWaitMs))
            m_proceso.kill();
    }
    ProcesoHijo(const ProcesoHijo&) = delete;
    ProcesoHijo& operator=(const ProcesoHijo&) = delete;
    // The child stopped at its pause.
    bool enPausa() const
    {
        return waitUntil(
                   [this] { return QFile::exists(m_listo) || m_proceso.state() == QProcess::NotRunning; }) &&
               QFile::exists(m_listo);
    }
    // The child said `texto` (a line of its output), before it ended.
    bool dice(const QString& texto)
    {
        return waitUntil([&] {
                   m_proceso.waitForReadyRead(50);
                   m_salida += QString::fromUtf8(m_proceso.readAll());
                   return m_salida.contains(texto) || m_proceso.state() == QProcess::NotRunning;
               }) &&
               m_salida.contains(texto);
    }
    void seguir()
    {
        QFile sigue(m_sigue);
        if (!QFile::exists(m_sigue))
            sigue.open(QIODevice::WriteOnly);
    }
    // Its output once it ended (with its exit code 0).
    QString terminar()
    {
        seguir();
        EXPECT_TRUE(m_proceso.waitForFinished(kGenerousWaitMs));
        m_salida += QString::fromUtf8(m_proceso.readAll());
        EXPECT_EQ(m_proceso.exitCode(), 0) << m_salida.toStdString();
        return m_salida;
    }

private:
    static inline int s_hijas = 0;
    QString m_salida;
    QString m_listo;
    QString m_sigue;
    QProcess m_proceso;
};

} // namespace corvina::test
