#pragma once
// The common services' fixture: the shared fresh family database (support/TestDatabase.h)
// opened as the program's main connection (gDB) the way the program opens it, a scripted
// message service (an unexpected prompt fails the test), the es-AR regional settings and an
// error log of the test's own.

#include "common/AvisoError.h"
#include "common/Configuracion.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "support/ProgramDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina::test {

class BaseFamiliaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpetaLog.isValid());
        FijarRutaLogAvisoErrorParaPruebas(carpetaLog.filePath(QStringLiteral("BXERR.LOG")));
        openAsProgram(gDB(), base);
        ASSERT_TRUE(gDB().gOpenFlag);
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
    }

    void TearDown() override
    {
        DB_Dll& principal = gDB();
        principal.gCnn.close();
        principal.gOpenFlag = false;
        principal.gCnn.errors().clear();
        FijarRutaLogAvisoErrorParaPruebas(QString());
        EXPECT_EQ(dialogos->pending(), 0u) << "answers queued and never asked for";
    }

    // The first column of the first row of a query on the test's own connection ("" when none).
    QString leer(const QString& sql)
    {
        ado::Recordset rs;
        if (!rs.open(sql, base.connection())) {
            ADD_FAILURE() << "query failed: " << sql.toStdString() << ": "
                          << base.connection().errors().descriptions().toStdString();
            base.connection().errors().clear();
            return QString();
        }
        return rs.eof() ? QString() : TextoCampo(rs.value(0));
    }

    void fila(const QString& clave, const QString& valor, const QString& grupo = QStringLiteral("DATOS"),
              const QString& valorAux = QString())
    {
        base.exec(QStringLiteral(
                      "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, VALORAUX) VALUES (%1, %2, %3, %4)")
                      .arg(texto(grupo), texto(clave), texto(valor),
                           valorAux.isNull() ? QStringLiteral("NULL") : texto(valorAux)));
    }

    static QString texto(const QString& t) { return SQLValue(ado::Value(t), QStringLiteral("'")); }

    TestDatabase base;
    ScopedScriptedDialogs dialogos;
    Regional::ScopedLocale regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
    QTemporaryDir carpetaLog;
};

} // namespace corvina::test
