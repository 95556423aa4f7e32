/*
 * Base for grid tests that need real rows behind gDB(). SetUp points the error log at a temporary
 * folder, fills articles and then their price history through the test database's own connection,
 * and only then opens gDB() on the same database. TearDown undoes that shared state, because gDB()
 * and the log path outlive a single test.
 */
#pragma once
// A family database with a price-change history of a few thousand rows (3000 changes of 40
// articles, three changes per minute stamp, spread over six weeks), opened as gDB().

#include "common/AvisoError.h"
#include "data/DB_Dll.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina::test {

inline constexpr int kFilasHistoria = 3000;
inline constexpr int kArticulos = 40;

class GrillaFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_log.isValid());
        FijarRutaLogAvisoErrorParaPruebas(m_log.filePath(QStringLiteral("BXERR.LOG")));
        auto& c = m_base.connection();
        // Plain SQLite text, run without translation. Article 2 gets supplier P2, code '0002' and
        // cost date 2026-02-03; i % 9 keeps the day at one digit, 1 to 9.
        const auto articulos = c.executeNative(
            QStringLiteral(
                "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
                "FHULTIMOCOSTO) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "SELECT 'ART' || i, 'Articulo ' || i, CASE WHEN i % 2 = 0 THEN 'P2' ELSE 'P1' END, "
                "printf('%04d', i), '2026-02-0' || (1 + i % 9) || ' 10:30:00' FROM n")
                .arg(kArticulos));
        ASSERT_EQ(articulos.failedStatements, 0) << c.errors().descriptions().toStdString();
        // Integer division shapes the data: rows 0 to 2 share 08:00, rows 3 to 5 fall 61 minutes
        // later, and 1 + i / 1000 gives Transmision 1, 2 and 3 with 1000 rows each.
        const auto historia = c.executeNative(
            QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                           "PrecioProvAnt, Transmision) "
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "SELECT 'A', strftime('%Y-%m-%d %H:%M:%S', '2026-03-01 08:00:00', '+' || ((i / 3) "
                           "* 61) || ' minutes'), "
                           "'ART' || (1 + i % %2), 100 + i, 90 + i, 1 + i / 1000 FROM n")
                .arg(kFilasHistoria - 1)
                .arg(kArticulos));
        ASSERT_EQ(historia.failedStatements, 0) << c.errors().descriptions().toStdString();
        gDB().gCnn.errors().clear();
        gDB().OpenServerADODB(false, 3, m_base.connectionString());
        ASSERT_TRUE(gDB().gOpenFlag) << gDB().gCnn.errors().descriptions().toStdString();
    }
    void TearDown() override
    {
        gDB().gCnn.close();
        gDB().gOpenFlag = false;
        gDB().gCnn.errors().clear();
        FijarRutaLogAvisoErrorParaPruebas(QString());
        // A scripted answer still pending means a dialog the test expected never appeared.
        EXPECT_EQ(dialogos->pending(), 0u);
    }

    TestDatabase m_base;
    // The first argument is the workbook and the rest are cell references. Formulas come back as
    // their text, since the book is loaded without data_only, and date-times are turned into
    // strings because JSON has no type for them.
    QTemporaryDir m_log;
    ScopedScriptedDialogs dialogos;
};

} // namespace corvina::test
