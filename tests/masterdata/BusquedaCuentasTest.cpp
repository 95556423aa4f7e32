/*
 * Checks the account lookups ExisteCliPro and ExisteCuenta against three accounts, once for each
 * layout in which codes can be stored. Both take the code by reference and may replace it with the
 * form held in the row, so the tests compare the code after the call as well as the answer. SetUp
 * fills the tables through the connection opened by the base fixture and sets the global
 * customers' title, which TearDown clears again.
 */
#include "masterdata/BaseMaestros.h"

#include "common/DisposicionCodigo.h"

#include "masterdata/BusquedaCuentas.h"

#include "common/CfgMasUsadas.h"

namespace corvina::test {
namespace {

// The accounts, their optional codes and branches stored in one of the family's layouts.
class BusquedaCuentasTest : public BaseMaestros, public ::testing::WithParamInterface<Disposicion> {
protected:
    // An account's code as its row holds it.
    static QString g(const QString& codigo) { return guardado(codigo, 15, GetParam()); }

    // The base fixture must be set up first, because the inserts use its database. Only 1101001
    // has a view type and a branch row; 1103005 is the one account whose code begins with the
    // customers' title 1103.
    void SetUp() override
    {
        BaseMaestros::SetUp();
        gTituloClientes = QStringLiteral("1103");
        cuenta(QStringLiteral("1101001"), QStringLiteral("PROV1"), QStringLiteral("'PR'"));
        cuenta(QStringLiteral("1103005"), QStringLiteral("CLI5"), QStringLiteral("NULL"));
        cuenta(QStringLiteral("2201001"), QStringLiteral("OTRA"), QStringLiteral("NULL"));
        base.exec(QStringLiteral("INSERT INTO MA_CUENTASSUC (CODIGO, SUCURSAL) VALUES (%1, 2)")
                      .arg(texto(g(QStringLiteral("1101001")))));
    }
    void TearDown() override
    {
        // The title is a global, so it would otherwise carry over into later tests.
        gTituloClientes.clear();
        BaseMaestros::TearDown();
    }
    // The view type goes into the SQL as it stands, so the caller passes a finished literal: 'PR'
    // with its quotes, or NULL. Both codes are first brought into the current layout, 15 wide for
    // the code and 20 for the optional one.
    void cuenta(const QString& codigo, const QString& opcional, const QString& vista)
    {
        base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, CodigoOpcional, TIPOVISTA, DESCRIPCION) "
                                 "VALUES (%1, %2, %3, 'C')")
                      .arg(texto(g(codigo)), texto(guardado(opcional, 20, GetParam())), vista));
    }
};

TEST_P(BusquedaCuentasTest, CustomersAndSuppliersByCodeOptionalCodeOrBranch)
{
    // The last field is the code after the call: unchanged when it was found by code or not at
    // all, and the stored code when it was found by its optional one.
    struct Caso {
        const char* nombre;
        QString tabla;
        QString codigo;
        int sucursal;
        bool encontrado;
        QString codigoFinal;
    };
    // " 1101001 " is found and keeps its blanks, while "PROV1" turns into the stored 1101001. With
    // branch 3 the same "PROV1" is not found and stays as typed, since the only branch row is for
    // 2. The code with quotes must be compared as plain text; as part of the SQL, its OR would
    // match any row.
    const std::vector<Caso> casos{
        {"by code, trimmed", QStringLiteral("VT_PROVEEDORES"), QStringLiteral(" 1101001 "), 0, true,
         QStringLiteral(" 1101001 ")},
        {"by optional code", QStringLiteral("VT_PROVEEDORES"), QStringLiteral("PROV1"), 0, true,
         g(QStringLiteral("1101001"))},
        {"branch table instead of the chart", QStringLiteral("ma_cuentassuc"), QStringLiteral("2201001"), 0,
         true, QStringLiteral("2201001")},
        {"code and branch", QStringLiteral("VT_CLIENTES"), QStringLiteral("1101001"), 2, true,
         QStringLiteral("1101001")},
        {"other branch", QStringLiteral("VT_PROVEEDORES"), QStringLiteral("PROV1"), 3, false,
         QStringLiteral("PROV1")},
        {"a customer code in the supplier view is not repaired", QStringLiteral("VT_PROVEEDORES"),
         QStringLiteral("1103005"), 0, false, QStringLiteral("1103005")},
        {"unknown", QStringLiteral("VT_PROVEEDORES"), QStringLiteral("x' OR '1'='1"), 0, false,
         QStringLiteral("x' OR '1'='1")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString codigo = c.codigo;
        std::shared_ptr<ado::Recordset> rs;
        EXPECT_EQ(ExisteCliPro(c.tabla, codigo, rs, true, c.sucursal), c.encontrado);
        EXPECT_EQ(codigo, c.codigoFinal);
        // The recordset must be open even when nothing was found; the ASSERT protects the next
        // line, where an empty result shows as bof.
        ASSERT_TRUE(rs && rs->isOpen());
        EXPECT_EQ(rs->bof(), !c.encontrado);
    }
    // 1103005 was searched only as a supplier, so it must not have been marked as a customer.
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS"), QStringLiteral("TIPOVISTA = 'CL'")), 0);
}

TEST_P(BusquedaCuentasTest, CustomerUnderTheCustomersTitleIsMarkedAsCustomer)
{
    QString codigo = QStringLiteral("1103005");
    std::shared_ptr<ado::Recordset> rs;
    // The row starts with no view type. The lookup among customers marks it 'CL', because its code
    // lies under 1103, and then finds it.
    EXPECT_TRUE(ExisteCliPro(QStringLiteral("vt_clientes"), codigo, rs, false, 0));
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS"), QStringLiteral("TIPOVISTA = 'CL'")), 1);
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS"), QStringLiteral("TIPOVISTA = 'CL' AND CODIGO = %1")
                                                           .arg(texto(g(QStringLiteral("1103005"))))),
              1)
        << "the row is marked under the code it is stored with";
    // Still three rows, so the mark changes the existing row and adds none.
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS")), 3);
}

TEST_P(BusquedaCuentasTest, ChartAccountByCodeOrOptionalCode)
{
    // The flag is passed by reference too. It comes back true when the optional code led to the
    // account, and a true passed in stays true.
    struct Caso {
        QString codigo;
        bool porOpcional;
        bool encontrado;
        QString codigoFinal;
        bool porOpcionalFinal;
    };
    // With the flag already true, 1101001 is found by its code and stays as typed; with false it
    // takes the stored form. The unknown 9999 leaves both arguments as they were.
    const std::vector<Caso> casos{
        {QStringLiteral("1101001"), false, true, g(QStringLiteral("1101001")), false},
        {QStringLiteral("PROV1"), false, true, g(QStringLiteral("1101001")), true},
        {QStringLiteral("1101001"), true, true, QStringLiteral("1101001"), true},
        // A code typed with blanks is the same account, whichever layout its row holds.
        {QStringLiteral(" 1101001"), false, true, g(QStringLiteral("1101001")), false},
        {QStringLiteral("1101001").rightJustified(15), false, true, g(QStringLiteral("1101001")), false},
        {QStringLiteral("9999"), true, false, QStringLiteral("9999"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        // Copies, because the call may write to both and the row is constant.
        QString codigo = c.codigo;
        bool porOpcional = c.porOpcional;
        std::shared_ptr<ado::Recordset> rs;
        EXPECT_EQ(ExisteCuenta(codigo, rs, true, porOpcional), c.encontrado);
        EXPECT_EQ(codigo, c.codigoFinal);
        EXPECT_EQ(porOpcional, c.porOpcionalFinal);
    }
}

// Runs each test above once per layout, with the layout in the test's name.
INSTANTIATE_TEST_SUITE_P(Layouts, BusquedaCuentasTest, todasLasDisposiciones(), nombreDisposicion);

} // namespace
} // namespace corvina::test
