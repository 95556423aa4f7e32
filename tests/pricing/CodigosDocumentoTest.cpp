/*
 * Runs the look-ups that clsTotales makes by code while it totals a document. Each case runs once
 * per code layout: codigo() writes the row's key in the layout under test, the call passes the
 * code loosely written, and the resulting amount shows whether the row was found. The VAT rates
 * set up before each case feed the expected figures.
 */
#include "pricing/PreciosFixture.h"
#include "pricing/TablaLineas.h"
#include "pricing/clsTotales.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// The document totals' look-ups of a perception, a task and a purchase condition, with their
// codes stored trimmed and right-aligned.
class CodigosDocumentoTest : public EnDisposicion<PreciosFixture> {
protected:
    void SetUp() override
    {
        EnDisposicion<PreciosFixture>::SetUp();
        fila(QStringLiteral("PIVA"), QStringLiteral("21"));
        fila(QStringLiteral("PIVARec"), QStringLiteral("10.5"));
    }
    QString codigo(const char* c, int ancho) const
    {
        return guardado(QString::fromLatin1(c), ancho, disposicion);
    }
    static Money m(const char* t) { return *Money::parse(QString::fromLatin1(t)); }
};

INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, CodigosDocumentoTest, ambasDisposiciones(), nombreDisposicion);

TEST_P(CodigosDocumentoTest, VatPerceptionIsFoundAndAdded)
{
    fila(QStringLiteral("AGENTEDERETENCIONGAN"), QStringLiteral("SI"));
    base.exec(QStringLiteral("INSERT INTO V_Ta_Percepcion (IdPercepcion, Percepcion, CIVA_Excluir3, "
                             "MinimoNoImponible) VALUES (%1, 3, '0', 0)")
                  .arg(texto(codigo("1", 4))));
    clsTotales t;
    TablaLineas g;
    // One line of 1 unit at 1000 with 21 in column 36. The perception is asked for as " 1",
    // neither the trimmed "1" nor the four-wide "   1", so the look-up has to lay the code out
    // itself.
    g.agregar({{0, QStringLiteral("A1")},
               {8, QStringLiteral("1")},
               {20, QStringLiteral("1000")},
               {36, QStringLiteral("21")}});
    // 1000 net, 210 VAT and the 3 % perception.
    EXPECT_EQ(t.ObtieneImporte(nullptr, &g, nullptr, QString(), QStringLiteral("A"), QString(),
                               QStringLiteral(" 1")),
              m("1240"));
    // 3 % of the 1000 net; taken on the 1210 with VAT it would be 36.30.
    EXPECT_EQ(t.UltimosAcumulados().PercepcionIVA, m("30"));
}

TEST_P(CodigosDocumentoTest, TaskIsFoundWithItsExemption)
{
    base.exec(
        QStringLiteral("INSERT INTO V_TA_Tareas (IdTarea, Descripcion, Exento) VALUES (%1, 'Tarea', 0), "
                       "(%2, 'Exenta', 1)")
            .arg(texto(codigo("7", 4)), texto(codigo("EX", 4))));
    clsTotales t;
    // Both tasks start from 100 in column 6. Task 7 gets the 21 % VAT, 100 x 1.21 = 121,00, and
    // the exempt one stays at 100,00 and marks column 5 with 1.
    const struct {
        const char* tarea;
        const char* precio;
        const char* exento;
    } casos[] = {{"7", "121,00", "0"}, {"EX", "100,00", "1"}};
    for (const auto& c : casos) {
        TablaLineas g;
        const int l =
            g.agregar({{0, QStringLiteral("S")}, {2, QStringLiteral("1")}, {6, QStringLiteral("100")}});
        t.TotalizaLineaTareas(g, l, QStringLiteral("B"), QString::fromLatin1(c.tarea));
        EXPECT_EQ(g.TextMatrix(l, 3), QString::fromLatin1(c.precio)) << c.tarea;
        EXPECT_EQ(g.TextMatrix(l, 5), QString::fromLatin1(c.exento)) << c.tarea;
    }
}

TEST_P(CodigosDocumentoTest, PurchaseConditionDiscountsAreFound)
{
    fila(QStringLiteral("UsaMultiplesDescuentosCompras"), QStringLiteral("SI"));
    // The row is keyed by two codes of different widths, supplier 15 and condition 4, and both
    // must match for the discount to be read.
    base.exec(QStringLiteral("INSERT INTO C_PROVEEDORES_CCOMPRA (IDPROVEEDOR, IDCOND_CPRA_VTA, PorDto1) "
                             "VALUES (%1, %2, 10)")
                  .arg(texto(codigo("211000050", 15)), texto(codigo("3", 4))));
    clsTotales t;
    t.mEsProveedores = true;
    OpcionesTotalizar op;
    op.MuestraFormTotales = false;
    op.Proveedor = QStringLiteral("211000050");
    op.CondicionCpra = QStringLiteral("3");
    // No grid is given, so the 10 can come from the condition's row alone.
    t.Totalizar(nullptr, nullptr, nullptr, op);
    EXPECT_DOUBLE_EQ(t.MPorcMDescuento1, 10);
}

} // namespace
} // namespace corvina::test
