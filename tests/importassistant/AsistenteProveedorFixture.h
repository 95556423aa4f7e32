#pragma once

// The assistant over the family database with a supplier chosen (account 211001) and the bundle
// unit set: the ground the panel and the article-code tests share.

#include "common/ConfiguracionFixture.h"

#include "importassistant/AsistenteImportarPrecios.h"

#include "common/CfgMasUsadas.h"
#include "masterdata/CodigoArticulo.h"

#include <ostream>

namespace corvina::test {

// The layout a fixture stores its article codes in: right-aligned in 25 as the family's other
// programs store every code (this program's own layout for codes of digits), or trimmed as some
// tables hold them. Tests of the look-ups run in both.
enum class Disposicion { Alineada, Recortada };

inline QString CodigoEn(Disposicion d, const QString& codigo)
{
    return d == Disposicion::Alineada ? CodigoAlineado(codigo) : codigo.trimmed();
}

inline void PrintTo(Disposicion d, std::ostream* os)
{
    *os << (d == Disposicion::Alineada ? "Alineada" : "Recortada");
}

class AsistenteProveedorTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', "
                                 "'Distribuidora Sur', 'PR')"));
        a.mCuentaProveedor = QStringLiteral("211001");
        gUnidadBL = QStringLiteral("BL");
    }
    void TearDown() override
    {
        gUnidadBL.clear();
        BaseFamiliaTest::TearDown();
    }
    importassistant::AsistenteImportarPrecios a;
};

} // namespace corvina::test
