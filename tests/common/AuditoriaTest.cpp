/*
 * Checks the two writers of the audit trail by reading back the rows they insert:
 * RegistrarAccionComprobante fills V_MV_CPTEACCIONES and RegistrarErrorAux fills AUX_ERR. Both
 * take the user from the global gUsuarioSistema, and the first also adds gParametroAdicional to
 * the process name and empties gCamposSQL. Neither may disturb its caller: a row that cannot be
 * written is lost without an exception or a dialog.
 */
#include "common/ConfiguracionFixture.h"

#include "common/ArmadoSQL.h"
#include "common/Auditoria.h"
#include "common/CfgMasUsadas.h"

#include "data/Sesion.h"
#include "platform/system/AppInfo.h"

#include <QRegularExpression>
#include <cstdlib>

namespace corvina::test {
namespace {

// Sets the globals the writers read to known values before each test and clears them afterwards,
// so no user or parameter leaks into other tests.
class AuditoriaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        gUsuarioSistema = QStringLiteral("ANA");
        gParametroAdicional.clear();
    }
    void TearDown() override
    {
        gUsuarioSistema.clear();
        gParametroAdicional.clear();
        BaseFamiliaTest::TearDown();
    }
    // Reads one column of the audit table. The default condition accepts any row, which suits
    // tests that write just one.
    QString campo(const QString& columna, const QString& donde = QStringLiteral("1 = 1"))
    {
        return leer(QStringLiteral("SELECT %1 FROM V_MV_CPTEACCIONES WHERE %2").arg(columna, donde));
    }
};

TEST_F(AuditoriaTest, EventRowCarriesEveryColumn)
{
    gParametroAdicional = QStringLiteral("Lista D'Angelo");
    // A leftover pair from some other statement. X is not among the columns checked, and the list
    // must be empty once the row has been written.
    gCamposSQL = ListaCamposSQL{{QStringLiteral("X"), QStringLiteral("1")}};
    QString complemento;
    // 26 characters plus 300 make 326, so the text has to be cut to 255. The apostrophe must
    // survive, unlike in values that go through AgregarCampoSQL.
    const QString evento = QStringLiteral("Inicio de l'actualizacion ") + QString(300, QLatin1Char('x'));
    RegistrarAccionComprobante(QStringLiteral("PSYN"), QStringLiteral("Lista D'Angelo"), complemento, false,
                               false, false, evento, QStringLiteral("  1234567890123456789 "), false);

    // An empty complement becomes "0" in the row and in the caller's variable.
    EXPECT_EQ(complemento, QStringLiteral("0"));
    EXPECT_TRUE(gCamposSQL.empty());
    ASSERT_EQ(base.count(QStringLiteral("V_MV_CPTEACCIONES")), 1);
    EXPECT_EQ(campo(QStringLiteral("TC")), QStringLiteral("PSYN"));
    EXPECT_EQ(campo(QStringLiteral("IdComprobante")), QStringLiteral("Lista D'Angelo"));
    EXPECT_EQ(campo(QStringLiteral("IdComplemento")), QStringLiteral("0"));
    EXPECT_EQ(campo(QStringLiteral("Tipo_accion")), QStringLiteral("B"));
    EXPECT_EQ(campo(QStringLiteral("Usuario")), QStringLiteral("ANA"));
    EXPECT_EQ(campo(QStringLiteral("SYSTEMUSER")), evento.left(255));
    EXPECT_EQ(campo(QStringLiteral("Proceso")),
              AppInfo::exeName().trimmed() + QStringLiteral(" Lista D'Angelo"));
    EXPECT_EQ(campo(QStringLiteral("ProcesoLote")), QString());
    // The account is trimmed first and then cut to 15 characters: the 19 digits lose their last
    // four.
    EXPECT_EQ(campo(QStringLiteral("Cuenta")), QStringLiteral("123456789012345"));
    // Stamped by the server as a date, whatever the regional settings.
    ado::Recordset rs;
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT FECHAHORA FROM V_MV_CPTEACCIONES"), base.connection()));
    const QDateTime stamp = rs.value(0).toDateTime();
    // Allows two minutes of difference, since the row is stamped before the clock is read here.
    EXPECT_LT(std::abs(stamp.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_F(AuditoriaTest, KindFollowsTheFlags)
{
    const struct {
        bool nuevo, modificado, error;
        const char* tipo;
    } casos[] = {
        {true, false, true, "ER"},
        {true, true, false, "A"},
        {false, true, false, "M"},
        {false, false, false, "B"},
    };
    int n = 0;
    for (const auto& c : casos) {
        // The complement doubles as a row number, so each case can find its own row afterwards.
        QString complemento = QString::number(++n);
        RegistrarAccionComprobante(QString(), QString(), complemento, c.nuevo, c.modificado, true,
                                   QStringLiteral("Intento de inicio de sesion fallido"), QString(), c.error);
        EXPECT_EQ(campo(QStringLiteral("Tipo_accion"), QStringLiteral("IdComplemento = %1").arg(n)),
                  QString::fromLatin1(c.tipo));
    }
    // With no additional parameter the separating blank is still written after the program name.
    EXPECT_EQ(campo(QStringLiteral("Proceso"), QStringLiteral("IdComplemento = 1")),
              AppInfo::exeName().trimmed() + QLatin1Char(' '));
}

TEST_F(AuditoriaTest, FailedStatementRowIsCutAndNamesTheProcess)
{
    // An empty process name is replaced by the program's own, in the row and in the caller's
    // variable.
    QString proceso;
    const QString sql = QStringLiteral("BEGIN TRANSACTION \r\rINSERT INTO X VALUES ('a''b')\r");
    RegistrarErrorAux(sql, proceso, 2627, QString(300, QLatin1Char('d')));

    EXPECT_EQ(proceso, AppInfo::exeName());
    ASSERT_EQ(base.count(QStringLiteral("AUX_ERR")), 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT Proceso FROM AUX_ERR")), AppInfo::exeName());
    EXPECT_EQ(leer(QStringLiteral("SELECT Error FROM AUX_ERR")), QStringLiteral("2627"));
    // The description is cut to 250 characters, while the statement is stored whole with its
    // doubled apostrophes intact.
    EXPECT_EQ(leer(QStringLiteral("SELECT Descripcion FROM AUX_ERR")), QString(250, QLatin1Char('d')));
    EXPECT_EQ(leer(QStringLiteral("SELECT sql FROM AUX_ERR")), sql);
    EXPECT_EQ(leer(QStringLiteral("SELECT Usuario FROM AUX_ERR")), QStringLiteral("ANA"));
    // "dd/mm/yy hh:mm" with the regional separators.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d/\d\d/\d\d \d\d:\d\d$)"))
                    .match(leer(QStringLiteral("SELECT Fecha FROM AUX_ERR")))
                    .hasMatch());
}

TEST_F(AuditoriaTest, WritersFailSilentlyAndLeaveNoErrorsBehind)
{
    // Without the tables both inserts are bound to fail, which is the situation under test.
    base.exec(QStringLiteral("DROP TABLE AUX_ERR"));
    base.exec(QStringLiteral("DROP TABLE V_MV_CPTEACCIONES"));
    QString proceso = QStringLiteral("PRUEBA");
    QString complemento = QStringLiteral("1");
    RegistrarErrorAux(QStringLiteral("x"), proceso, 1, QStringLiteral("d"));
    RegistrarAccionComprobante(QStringLiteral("PSYN"), QString(), complemento, true, false, false, QString(),
                               QString(), false);
    // A process name supplied by the caller is kept, even when the row is lost.
    EXPECT_EQ(proceso, QStringLiteral("PRUEBA"));
    EXPECT_TRUE(gDB().gCnn.errors().empty());
    EXPECT_TRUE(dialogos->prompts().empty());
}

TEST_F(AuditoriaTest, AComplementThatCannotBeWrittenCostsTheRowNotTheCaller)
{
    gCamposSQL = ListaCamposSQL{{QStringLiteral("X"), QStringLiteral("1")}};
    // Has more digits than a 64-bit integer can hold, so the complement cannot be written as a
    // number.
    QString complemento = QStringLiteral("99999999999999999999999");
    EXPECT_NO_THROW(RegistrarAccionComprobante(QStringLiteral("PSYN"), QStringLiteral("L"), complemento, true,
                                               false, false, QStringLiteral("evento"), QString(), false));
    EXPECT_EQ(base.count(QStringLiteral("V_MV_CPTEACCIONES")), 0);
    // The pair list is emptied on the failure path too, so the stale pair cannot slip into the
    // next statement.
    EXPECT_TRUE(gCamposSQL.empty());
    EXPECT_TRUE(dialogos->prompts().empty());
}

} // namespace
} // namespace corvina::test
