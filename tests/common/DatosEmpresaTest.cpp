#include "common/ConfiguracionFixture.h"

#include "common/CfgMasUsadas.h"
#include "common/DatosEmpresa.h"
#include "common/DisposicionCodigo.h"

namespace corvina::test {
namespace {

class DatosEmpresaTest : public BaseFamiliaTest {
protected:
    void TearDown() override
    {
        gUNegocio.clear();
        gCondicionIvaEmpresa.clear();
        gCondIvaEmpresa = 0;
        BaseFamiliaTest::TearDown();
    }
    void empresa()
    {
        fila(QStringLiteral("NOMBRE"), QStringLiteral("Empresa SA"));
        fila(QStringLiteral("cuit"), QStringLiteral("30-1"));
        fila(QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("1"));
        fila(QStringLiteral("INICIOACTIVIDADES"), QStringLiteral(" 01/01/2000 "));
        fila(QStringLiteral("NROINGRESOSBRUTOS"), QStringLiteral("IIBB-E"));
        fila(QStringLiteral("CALLE"), QStringLiteral("Mitre"));
        fila(QStringLiteral("NUMERO"), QStringLiteral("100"));
    }
    void unidadNegocio(const QString& codigo, const QString& razon, const QString& cuit)
    {
        base.exec(
            QStringLiteral(
                "INSERT INTO v_ta_unidadNegocio (codigo, razon_social, Cuit, PDV) VALUES (%1, %2, %3, ' 7 ')")
                .arg(texto(codigo), texto(razon), texto(cuit)));
    }
    struct Datos {
        QString razon, cuit, inicio, iibb, condIva, pdv, domicilio;
    };
    Datos datos(const QString& unidad, const QString& pdvInicial = QString())
    {
        Datos d;
        d.pdv = pdvInicial;
        DatosEmpresaUnidad(unidad, d.razon, d.cuit, d.inicio, d.iibb, d.condIva, d.pdv, d.domicilio);
        return d;
    }
};

TEST_F(DatosEmpresaTest, WithoutUnitEverythingComesFromCompanySettings)
{
    empresa();
    const Datos d = datos(QString(), QStringLiteral("sin tocar"));
    EXPECT_EQ(d.razon, QStringLiteral("Empresa SA"));
    EXPECT_EQ(d.cuit, QStringLiteral("30-1"));
    EXPECT_EQ(d.inicio, QStringLiteral("01/01/2000"));
    EXPECT_EQ(d.iibb, QStringLiteral("IIBB-E"));
    EXPECT_EQ(d.domicilio, QStringLiteral("Mitre 100     ")); // missing floor and flat read as one blank each
    EXPECT_EQ(d.pdv, QStringLiteral("sin tocar"));
    EXPECT_EQ(gCondicionIvaEmpresa, QStringLiteral("1"));
    EXPECT_EQ(gCondIvaEmpresa, 1);
}

// The unit's code stored in each layout, and given as typed or as stored.
class DatosEmpresaDisposiciones : public DatosEmpresaTest,
                                  public ::testing::WithParamInterface<Disposicion> {};

TEST_P(DatosEmpresaDisposiciones, UnitWithCuitUsesItsOwnDataAndSettings)
{
    empresa();
    unidadNegocio(guardado(QStringLiteral("2A"), 4, GetParam()), QStringLiteral("Otra"),
                  QStringLiteral("30-9"));
    unidadNegocio(guardado(QStringLiteral("2"), 4, GetParam()), QStringLiteral("Sucursal Norte"),
                  QStringLiteral("30-2"));
    fila(QStringLiteral("CONDICIONIVA_UN_2"), QStringLiteral(" 4 "));
    fila(QStringLiteral("DOMICILIO_UN_2"), QStringLiteral("Belgrano 5"));

    EXPECT_EQ(datos(QStringLiteral("   2")).razon, QStringLiteral("Sucursal Norte"));
    EXPECT_EQ(datos(QStringLiteral("2A")).razon, QStringLiteral("Otra"));
    const Datos d = datos(QStringLiteral("2"));
    EXPECT_EQ(d.razon, QStringLiteral("Sucursal Norte"));
    EXPECT_EQ(d.cuit, QStringLiteral("30-2"));
    EXPECT_EQ(d.condIva, QStringLiteral("4"));
    EXPECT_EQ(d.domicilio, QStringLiteral("Belgrano 5"));
    EXPECT_EQ(d.inicio, QStringLiteral("01/01/2000")) << "missing per-unit settings fall back";
    EXPECT_EQ(d.pdv, QStringLiteral("7"));
    EXPECT_EQ(gCondIvaEmpresa, 4);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DatosEmpresaDisposiciones, todasLasDisposiciones(), nombreDisposicion);

TEST_F(DatosEmpresaTest, UnitWithoutCuitPresentsTheCompany)
{
    empresa();
    unidadNegocio(QStringLiteral("   3"), QStringLiteral("Deposito"), QString());
    fila(QStringLiteral("CONDICIONIVA_UN_3"), QStringLiteral("6"));
    const Datos d = datos(QStringLiteral("   3"));
    EXPECT_EQ(d.razon, QStringLiteral("Empresa SA"));
    EXPECT_EQ(d.cuit, QStringLiteral("30-1"));
    EXPECT_EQ(d.condIva, QStringLiteral("1"));
    EXPECT_EQ(d.pdv, QStringLiteral("7"));
}

TEST_F(DatosEmpresaTest, NoAddressAndNoVatConditionSettings)
{
    QString razon, cuit, inicio, iibb, condIva, pdv, domicilio;
    try {
        DatosEmpresaUnidad(QString(), razon, cuit, inicio, iibb, condIva, pdv, domicilio);
        ADD_FAILURE() << "a blank VAT condition is no number";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::TypeMismatch);
    }
    EXPECT_EQ(domicilio, QString(8, QLatin1Char(' ')));
    EXPECT_EQ(gCondicionIvaEmpresa, QStringLiteral(" ")) << "set before the conversion fails";
}

TEST_F(DatosEmpresaTest, WithholdingSwitchesPerUnit)
{
    fila(QStringLiteral("AGENTEDERETENCION"), QStringLiteral("si"));
    gUNegocio = QStringLiteral("   5");
    EXPECT_TRUE(EsAgenteRetPerc()) << "no unit has its own switch";

    fila(QStringLiteral("AGENTE_RETPERC_UN_1"), QStringLiteral("SI"));
    fila(QStringLiteral("AGENTE_RETPERC_UN_2"), QStringLiteral("SI"));
    fila(QStringLiteral("AGENTEDERETENCIONGAN"), QStringLiteral("NO"));
    fila(QStringLiteral("AGENTE_RETGAN_UN_1"), QStringLiteral("SI"));
    const struct {
        const char* unidad;
        bool retPerc, retGan;
    } casos[] = {{"   1", true, true}, {"   2", true, false}, {"   3", false, false}};
    for (const auto& c : casos) {
        gUNegocio = QString::fromLatin1(c.unidad);
        EXPECT_EQ(EsAgenteRetPerc(), c.retPerc) << c.unidad;
        EXPECT_EQ(EsAgenteRetGan(), c.retGan) << c.unidad;
    }

    base.exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'AGENTEDERETENCION'"));
    gUNegocio = QStringLiteral("   1");
    EXPECT_FALSE(EsAgenteRetPerc());
}

} // namespace
} // namespace corvina::test
