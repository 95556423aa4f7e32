#include "data/Sinonimos.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

using corvina::AplicarSinonimos;

namespace {

struct Caso {
    const char* entrada;
    const char* esperado;
};

// Where a protected table name stands decides whether a non-administrator reads its synonym.
TEST(Sinonimos, RewritesOnlyTheRecognisedContexts)
{
    const Caso casos[] = {
        {"SELECT * FROM V_TA_CAJAS WHERE x = 1", "SELECT * FROM SS_V_TA_CAJAS WHERE x = 1"},
        {"SELECT V_TA_CAJAS.Id FROM V_TA_CAJAS ", "SELECT SS_V_TA_CAJAS.Id FROM SS_V_TA_CAJAS "},
        {"SELECT * FROM (V_TA_DEPOSITO d)", "SELECT * FROM (SS_V_TA_DEPOSITO d)"},
        {"SELECT * FROM (V_TA_DEPOSITO)", "SELECT * FROM (V_TA_DEPOSITO)"},
        {"SELECT (V_TA_FAMILIAS.x) FROM t", "SELECT (SS_V_TA_FAMILIAS.x) FROM t"},
        {"SELECT a.x,V_TA_FAMILIAS.y FROM t", "SELECT a.x,SS_V_TA_FAMILIAS.y FROM t"},
        // Not rewritten: at the start or end, after "=", before "," or ")".
        {"V_TA_CAJAS WHERE", "V_TA_CAJAS WHERE"},
        {"SELECT * FROM V_TA_CAJAS", "SELECT * FROM V_TA_CAJAS"},
        {"SELECT * FROM a,V_TA_CAJAS ", "SELECT * FROM a,V_TA_CAJAS "},
        {"SELECT * FROM V_TA_CAJAS, a", "SELECT * FROM V_TA_CAJAS, a"},
        {"x =V_TA_CAJAS ", "x =V_TA_CAJAS "},
        // Lower case is matched; the synonym is written in upper case, the rest keeps its case.
        {"select * from ma_cuentas where codigo = 1", "select * from SS_MA_CUENTAS where codigo = 1"},
        // Only MA_CUENTAS has the "{" context.
        {"{MA_CUENTAS.x} {V_TA_CAJAS.x}", "{SS_MA_CUENTAS.x} {V_TA_CAJAS.x}"},
        // The last table has a synonym spelled differently; AC_CUENTASDIARIO does not eat it.
        {"FROM AC_CUENTASDIARIO_CCOSTO WHERE", "FROM SS_AC_CUENTAS_DIARIO_CCOSTO WHERE"},
        {"FROM AC_CUENTASDIARIO WHERE", "FROM SS_AC_CUENTASDIARIO WHERE"},
        // The marker names the real table for everybody: after it the name stands in no context.
        {"SELECT * FROM @Admin_V_TA_CAJAS WHERE x = 1", "SELECT * FROM V_TA_CAJAS WHERE x = 1"},
        // A marked MA_CUENTAS cancels its synonym everywhere in the statement.
        {"SELECT * FROM MA_CUENTAS a JOIN @admin_MA_CUENTAS b ON 1=1",
         "SELECT * FROM MA_CUENTAS a JOIN MA_CUENTAS b ON 1=1"},
        // Statements on MV_ASIENTOS get no synonym at all without the confidentiality switch.
        {"SELECT * FROM MV_ASIENTOS m JOIN V_TA_CAJAS c ON 1=1",
         "SELECT * FROM MV_ASIENTOS m JOIN V_TA_CAJAS c ON 1=1"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(AplicarSinonimos(QString::fromLatin1(c.entrada), false, false),
                  QString::fromLatin1(c.esperado))
            << c.entrada;
}

TEST(Sinonimos, AdministratorsAndTheConfidentialitySwitch)
{
    const QString sql = QStringLiteral("SELECT * FROM MV_ASIENTOS m JOIN @Admin_X x ON 1=1 ");
    EXPECT_EQ(AplicarSinonimos(sql, true, true),
              QStringLiteral("SELECT * FROM MV_ASIENTOS m JOIN X x ON 1=1 "));
    EXPECT_EQ(AplicarSinonimos(sql, false, true),
              QStringLiteral("SELECT * FROM SS_MV_ASIENTOS m JOIN X x ON 1=1 "));
    EXPECT_EQ(AplicarSinonimos(QStringLiteral("SELECT * FROM V_TA_CAJAS WHERE 1=1"), true, false),
              QStringLiteral("SELECT * FROM V_TA_CAJAS WHERE 1=1"));
}

} // namespace
