#include "common/ConfiguracionFixture.h"

#include "common/CfgMasUsadas.h"
#include "common/DatosEmpresa.h"

#include "data/Sesion.h"

namespace corvina::test {
namespace {

// Every start-up value back to what start-up gives it before the load.
void valoresDeArranque()
{
    gUNegocio.clear();
    gClasePUsa.clear();
    gUsaFacturaProforma = gMaderera = gVModificaCPrecio = gModuloOrdenDeTrabajo = gUtilizarFechaDia = false;
    gSSConfidencialidad = false;
    gCantidadDecimales.clear();
    gTopDefault.clear();
    gPeriodo = 0;
    gColorFondo = 16777215;
    gColorLetra = 0;
    gMaxDto = Money();
    gCondicionIvaEmpresa.clear();
    gCondIvaEmpresa = 0;
}

class CfgMasUsadasTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        valoresDeArranque();
        gUsuarioSistema = QStringLiteral("ANA");
    }
    void TearDown() override
    {
        valoresDeArranque();
        gUsuarioSistema.clear();
        gTablaConfiguracion.clear();
        BaseFamiliaTest::TearDown();
    }
    QString valor(const QString& clave)
    {
        return leer(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = %1").arg(texto(clave)));
    }
};

TEST_F(CfgMasUsadasTest, DatabaseWithoutKeysGivesTheDefaultsAndWritesTheColours)
{
    CfgMasUsadas(QStringLiteral("/opt/corvina/"));

    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("ta_configuracion"));
    EXPECT_FALSE(gUsaFacturaProforma);
    EXPECT_FALSE(gMaderera);
    EXPECT_FALSE(gUtilizarFechaDia);
    EXPECT_TRUE(gModuloOrdenDeTrabajo);
    EXPECT_EQ(gCantidadDecimales, QStringLiteral(" "));
    EXPECT_EQ(gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(gUNegocio, QStringLiteral("   1"));
    EXPECT_EQ(gCondIvaEmpresa, 1);
    EXPECT_EQ(gRutaMascaraTareas, QStringLiteral("/opt/corvina/BXDOCTareas.brx"));
    EXPECT_EQ(gColorFondo, kColorFondoPredeterminado);
    EXPECT_EQ(gColorLetra, 0);
    EXPECT_EQ(valor(QStringLiteral("CFONDO")), QStringLiteral("16774118"));
    EXPECT_EQ(valor(QStringLiteral("CLETRA")), QStringLiteral("0"));
}

TEST_F(CfgMasUsadasTest, LoadsSeededKeysAndTheUserRow)
{
    const struct {
        const char* clave;
        const char* valor;
    } filas[] = {
        {"UsaFacturaProforma", "si"},
        {"V_ModificaCPrecio", "no"},
        {"MADERERA", "x"},
        {"ModuloOrdenDeTrabajo", " No "},
        {"CantidadDecimales", "3"},
        {"SS_CONFIDENCIALIDAD", "SI"},
        {"UTILIZARFECHADIA", "Si"},
        {"TituloClientes", "  Clientes  "},
        {"PERIODO", "2025.5abc"},
        {"MaxDto", "12,5"},
        {"CONDIVAEMPRESA", "4"},
        {"Top_Default", "   "},
        {"CFondo", "16776960"},
        {"CLetra", "0"},
    };
    for (const auto& f : filas)
        fila(QString::fromLatin1(f.clave), QString::fromLatin1(f.valor));
    base.exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma, CLASEPUSA) "
                             "VALUES ('ANA', '   2', 0, ' 1,2, 3 ')"));

    CfgMasUsadas(QStringLiteral("/opt/corvina/"));

    EXPECT_FALSE(gUsaFacturaProforma) << "the user's own option wins";
    EXPECT_FALSE(gVModificaCPrecio);
    EXPECT_TRUE(gMaderera);
    EXPECT_FALSE(gModuloOrdenDeTrabajo);
    EXPECT_EQ(gCantidadDecimales, QStringLiteral("3"));
    EXPECT_TRUE(gSSConfidencialidad);
    EXPECT_TRUE(gUtilizarFechaDia);
    EXPECT_EQ(gTituloClientes, QStringLiteral("Clientes"));
    EXPECT_EQ(gPeriodo, 2026) << "leading number, halves to even";
    EXPECT_EQ(gMaxDto, Money::fromRaw(125000));
    EXPECT_EQ(gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(gUNegocio, QStringLiteral("   2"));
    EXPECT_EQ(gClasePUsa, QStringLiteral("12 3"));
    EXPECT_EQ(gCondIvaEmpresa, 4);
    EXPECT_EQ(gColorFondo, kColorFondoPredeterminado) << "cyan is replaced in memory";
    EXPECT_EQ(valor(QStringLiteral("CFondo")), QStringLiteral("16776960")) << "and not rewritten";
}

TEST_F(CfgMasUsadasTest, ColourRules)
{
    const struct {
        const char* fondo;
        const char* letra;
        std::int32_t fondoEsperado, letraEsperada;
        const char* filaFondo;
    } casos[] = {
        {"0", "255", kColorFondoCrema, 255, "0"},
        {"255", "255", kColorFondoPredeterminado, 0, "16774118"},
        {"123", "456", 123, 456, "123"},
    };
    for (const auto& c : casos) {
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        fila(QStringLiteral("CFondo"), QString::fromLatin1(c.fondo));
        fila(QStringLiteral("CLetra"), QString::fromLatin1(c.letra));
        CfgMasUsadas(QStringLiteral("/"));
        EXPECT_EQ(gColorFondo, c.fondoEsperado) << c.fondo << "/" << c.letra;
        EXPECT_EQ(gColorLetra, c.letraEsperada) << c.fondo << "/" << c.letra;
        EXPECT_EQ(valor(QStringLiteral("CFondo")), QString::fromLatin1(c.filaFondo));
        EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'CFondo'")), 1);
    }
}

} // namespace
} // namespace corvina::test
