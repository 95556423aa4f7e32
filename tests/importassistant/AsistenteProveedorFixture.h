#pragma once

// The assistant over the family database with a supplier chosen (account 211001) and the bundle
// unit set: the ground the panel and the article-code tests share.

#include "common/ConfiguracionFixture.h"
#include "common/DisposicionCodigo.h"

#include "importassistant/AsistenteImportarPrecios.h"

#include "common/CfgMasUsadas.h"
#include "masterdata/CodigoArticulo.h"

namespace corvina::test {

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
