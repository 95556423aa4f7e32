#pragma once
// The world of a start-up test: a data folder of its own (CORVINA_HOME), a key file of its own,
// the demo family database opened as gDB(), and the demo user SUPERVISOR with a known password.
// Everything program-wide that start-up sets is put back when the test ends.

#include "common/CfgMasUsadas.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/ProcessControl.h"
#include "startup/ClaveUsuario.h"
#include "startup/ControlAcceso.h"
#include "startup/UsuarioValido.h"
#include "startup/VerificaConexion.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace corvina::test {

inline const QString kClaveDemo = QStringLiteral("Clave-de-prueba 1");

class EntornoInicio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_homeAnterior = qgetenv("CORVINA_HOME");
        qputenv("CORVINA_HOME", m_home.path().toLocal8Bit());
        // A complete pre-process environment: the main window's start-up check has nothing to tell.
        QDir(m_home.path()).mkpath(QStringLiteral("scripts_preproceso"));
        FijarArchivoClaveParaPruebas(m_home.filePath(QStringLiteral("clave.key")));
        FijarIteracionesParaPruebas(1000);
        ProcessControl::setTerminateHandler([](int code) { throw TerminateRequested(code); });
        m_base = std::make_unique<TestDatabase>(true);
        abrirBase();
        ASSERT_EQ(AsignarClaveUsuario(QStringLiteral("SUPERVISOR"), kClaveDemo), 1);
    }

    void TearDown() override
    {
        DB_Dll& db = gDB();
        if (db.gCnn.isOpen())
            db.gCnn.close();
        db.gOpenFlag = false;
        db.gServidor.clear();
        db.gDBName.clear();
        db.gEsAdmin = false;
        db.gCnn.errors().clear();
        gUsuarioSistema.clear();
        gPasswordSistema.clear();
        gEsAdministrador = false;
        gParametroAdicional.clear();
        gCaja = QStringLiteral("1");
        gIdControlAcceso = 0;
        setLoginPrompt(nullptr);
        // Start-up bounds its waits for the test's thread; the next test starts without.
        ado::setLockWaitAllowance(std::nullopt);
        ProcessControl::setTerminateHandler(nullptr);
        FijarIteracionesParaPruebas(0);
        FijarArchivoClaveParaPruebas(QString());
        if (m_homeAnterior.isNull())
            qunsetenv("CORVINA_HOME");
        else
            qputenv("CORVINA_HOME", m_homeAnterior);
    }

    void abrirBase()
    {
        DB_Dll& db = gDB();
        db.SinMensajes = false;
        db.gServidor = servidor();
        db.gDBName = QStringLiteral("demo");
        db.OpenServerADODB(false, 3, QString(), false, false);
        ASSERT_TRUE(db.gOpenFlag);
    }

    void cerrarBase()
    {
        gDB().gCnn.close();
        gDB().gOpenFlag = false;
    }

    QString servidor() const { return QStringLiteral("sqlite:") + m_base->path(); }
    // The start-up string of an ordinary start against the test database.
    QString parametros(const QString& extra = QString()) const
    {
        return QStringLiteral("@Server=") + servidor() +
               QStringLiteral("; @DbName=demo; @Usuario=SUPERVISOR;") + extra;
    }

    QTemporaryDir m_home;
    QByteArray m_homeAnterior;
    std::unique_ptr<TestDatabase> m_base;
};

} // namespace corvina::test
