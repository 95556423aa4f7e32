#pragma once
// A database the undo's model kept just before the undo a test tries on it (a folder of
// tests/pricing/fixtures, whose README says what each holds), copied for the test and opened as the
// program opens it.

#include "platform/ado/Recordset.h"
#include "pricing/AnulacionRecepcion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"

#include <QFile>
#include <QTemporaryDir>

namespace corvina::test {

template <typename Base = ::testing::Test> class BaseGuardadaTest : public Base {
protected:
    explicit BaseGuardadaTest(const char* carpeta) : carpeta_(QLatin1String(carpeta)) {}

    void SetUp() override
    {
        ASSERT_TRUE(carpetaLog.isValid());
        FijarRutaLogAvisoErrorParaPruebas(carpetaLog.filePath(QStringLiteral("BXERR.LOG")));
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
    }
    void TearDown() override
    {
        DB_Dll& db = gDB();
        db.gCnn.close();
        db.gOpenFlag = false;
        db.gCnn.errors().clear();
        gUsuarioSistema = usuarioAnterior;
        FijarRutaLogAvisoErrorParaPruebas(QString());
    }
    // The stored database `nombre` of the folder, as the test's own.
    void abrir(const char* nombre)
    {
        for (const char* sufijo : {"", "-wal", "-shm"})
            QFile::remove(base.path() + QLatin1String(sufijo));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_FIXTURES_PRECIOS "/") + carpeta_ + QLatin1Char('/') +
                                    QLatin1String(nombre),
                                base.path()));
        QFile(base.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // The undo of reception n, as the window runs it.
    pricing::ResultadoAnulacion anular(int n)
    {
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
        return pricing::AnularRecepcion(n, QStringLiteral("COSTO"));
    }
    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    // The first column of each row the statement reads.
    QStringList leer(const QString& sql)
    {
        QStringList r;
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, base.connection()))
            << base.connection().errors().descriptions().toStdString();
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            r << TextoCampo(rs.value(0));
        base.connection().errors().clear();
        return r;
    }

    TestDatabase base;
    QString usuarioAnterior;
    QTemporaryDir carpetaLog;
    ScopedScriptedDialogs dialogos;

private:
    QString carpeta_;
};

} // namespace corvina::test
