#pragma once
// A family database as the main connection plus a data folder of the test's own (logs, scripts,
// downloaded lists), with the day's log chosen afresh.

#include "common/ConfiguracionFixture.h"

#include "unattended/LogSincronizacion.h"

#include "data/DB_Dll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace corvina::test {

class EntornoDesatendido : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        ASSERT_TRUE(datos.isValid());
        m_homeAnterior = qgetenv("CORVINA_HOME");
        qputenv("CORVINA_HOME", datos.path().toLocal8Bit());
        ReiniciarLogSyncParaPruebas();
    }
    void TearDown() override
    {
        if (m_homeAnterior.isEmpty())
            qunsetenv("CORVINA_HOME");
        else
            qputenv("CORVINA_HOME", m_homeAnterior);
        ReiniciarLogSyncParaPruebas();
        BaseFamiliaTest::TearDown();
    }

    QString enDatos(const QString& relativo) const { return datos.path() + QLatin1Char('/') + relativo; }

    // A purchase list '  10' of a source file through the connection string `odbc`, its statement
    // mapping the columns CODIGO, DESCRIPCION and PRECIO of `tabla`.
    void listaDeArchivo(const QString& nombre, const QString& odbc, const QString& tabla, const QString& ruta)
    {
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, Lista, Tabla, Hoja, SoloAlta, "
                "SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '  10', %4, 'Hoja1$', 0, 0, 1, 0, 0, '', 0)")
                .arg(texto(nombre), texto(odbc),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [%1]")
                               .arg(tabla)),
                     texto(ruta)));
    }

    // Writes a file (folders made), returns its path.
    QString escribir(const QString& ruta, const QByteArray& contenido)
    {
        QDir().mkpath(QFileInfo(ruta).absolutePath());
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << ruta.toStdString();
        f.write(contenido);
        return ruta;
    }

    // The lines of this process's log, without their time stamps.
    QStringList lineasLog() const
    {
        QStringList lineas;
        QFile f(RutaLogSync());
        if (RutaLogSync().isEmpty() || !f.open(QIODevice::ReadOnly))
            return lineas;
        static const QRegularExpression sello(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - "));
        // A text with line breaks spans several lines; only the first carries the time stamp.
        for (QString l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lineas << l.remove(sello);
        return lineas;
    }

    QTemporaryDir datos;

private:
    QByteArray m_homeAnterior;
};

} // namespace corvina::test
