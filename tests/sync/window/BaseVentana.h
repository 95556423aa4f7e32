#pragma once
// A fresh family database with the demo rows opened as the main connection (gDB), a data folder
// of the test's own, the lookups prepared as start-up prepares them, the scripted message
// service and the es-AR regional settings.

#include "common/AvisoError.h"
#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/koranet/Regional.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina::test {

class BaseVentanaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpetaDatos.isValid());
        homeAnterior = qgetenv("CORVINA_HOME");
        qputenv("CORVINA_HOME", carpetaDatos.path().toLocal8Bit());
        // A complete pre-process environment: the start-up check has nothing to tell.
        QDir(carpetaDatos.path()).mkpath(QStringLiteral("scripts_preproceso"));
        FijarRutaLogAvisoErrorParaPruebas(carpetaDatos.filePath(QStringLiteral("BXERR.LOG")));
        DB_Dll& principal = gDB();
        principal.SinMensajes = false;
        principal.gCnn.errors().clear();
        principal.OpenServerADODB(false, 3, base.connectionString());
        ASSERT_TRUE(principal.gOpenFlag) << principal.gCnn.errors().descriptions().toStdString();
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
        Lib_ClsCons3& c = gConsulta();
        c = Lib_ClsCons3();
        PrepararConsultas(base.connectionString());
    }

    void TearDown() override
    {
        DB_Dll& principal = gDB();
        principal.gCnn.close();
        principal.gOpenFlag = false;
        principal.gCnn.errors().clear();
        FijarRutaLogAvisoErrorParaPruebas(QString());
        // The process's own data folder again (the test main gives every process one).
        qputenv("CORVINA_HOME", homeAnterior);
        EXPECT_EQ(dialogos->pending(), 0u) << "answers queued and never asked for";
    }

    // A list row with a source file, last run and counters.
    void lista(const QString& nombre, const QString& tabla, const QString& fh = QString(),
               const QString& cuenta = QStringLiteral("211000001"))
    {
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, CuentaProveedor, Tabla, Hoja, "
                           "FHACTUALIZACION, Altas, Actualizados, SinCambios, Errores) VALUES ('%1', "
                           "'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%2', '%3', '%2', 'Hoja1$', %4, 2, "
                           "3, 4, 1)")
                .arg(nombre, tabla, cuenta, fh.isEmpty() ? QStringLiteral("NULL") : u'\'' + fh + u'\''));
    }

    TestDatabase base{true};
    QTemporaryDir carpetaDatos;
    QByteArray homeAnterior;
    ScopedScriptedDialogs dialogos;
    Regional::ScopedLocale regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
};

} // namespace corvina::test
