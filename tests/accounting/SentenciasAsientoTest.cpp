// The SQL Server text of the journal-entry statements, and each one accepted by the SQLite
// family database.
#include "accounting/SentenciasAsiento.h"

#include "platform/ado/Recordset.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

namespace s = asiento::sentencias;

// Each row is checked twice: against a literal written out by hand, where even doubled blanks
// count, and by running it. The literal alone would also accept a misspelt column that was copied
// into it, and running alone would accept a condition that had quietly changed.
TEST(SentenciasAsiento, SqlServerTextIsPinnedAndRunsOnSqlite)
{
    // Dates reach the statements as quoted yyyymmdd text at midnight, so 2024-01-01 becomes
    // '20240101 00:00:00'.
    const QDate d1(2024, 1, 1), d2(2024, 12, 31);
    // The mark is the character U+00FF followed by RS, built from its code point so that it does
    // not depend on the encoding of this source. It is looked for, beside the empty string, when
    // ultimoNumeroAsiento gets an empty type.
    const QString yRS = QString(QChar(0xFF)) + QStringLiteral("RS");
    // Codes may be stored trimmed or right-aligned, so most code filters list both forms. The
    // padded width depends on the column: 3 for TIPO_REG (' VT'), 4 for TC and UNEGOCIO ('  FC'),
    // 15 for accounts (11 blanks before 1101). An argument that arrives padded is trimmed first,
    // so "   1" still gives '1','   1'.
    const struct {
        // The three rows of buscaComprobante show what its first argument selects: 1 filters by
        // type, date and account, 2 drops date and account, and 3 drops the type as well, although
        // "VT" is still passed. Its date arrives already quoted, while the number is plain text
        // whose quote gets doubled. Where an optional is nullopt the whole condition disappears;
        // it is not compared with NULL.
        QString actual, golden;
    } cases[] = {
        {s::ultimoAjuste(2024), "SELECT top 1  * FROM MV_ASIENTOS WHERE PERIODO = 2024 AND EsAjuste = 1"},
        {s::ejercicio(2024), "SELECT * FROM MV_EJERCICIOS WHERE PERIODO = 2024"},
        {s::ejercicios(), "SELECT * FROM MV_EJERCICIOS ORDER BY PERIODO"},
        {s::ejerciciosAnteriores(2024), "SELECT * FROM MV_EJERCICIOS WHERE PERIODO < 2024 ORDER BY PERIODO"},
        {s::movimientosFueraPeriodo(2024, d1, d2),
         "SELECT * FROM MV_ASIENTOS WHERE PERIODO = 2024 AND (FECHA <= '20240101 00:00:00' OR FECHA >= "
         "'20241231 00:00:00' )"},
        {s::ultimoNumeroAsiento(3, 2024, "VT"), "SELECT MAX([NUMERO ASIENTO]) AS [NRO_ASIENTO] FROM "
                                                "@ADMIN_MV_ASIENTOS WHERE MES_OPERATIVO = 3 AND PERIODO = "
                                                "'2024' AND TIPO_REG IN ('VT',' VT') "},
        {s::ultimoNumeroAsiento(3, 2024, ""), "SELECT MAX([NUMERO ASIENTO]) AS [NRO_ASIENTO] FROM "
                                              "@ADMIN_MV_ASIENTOS WHERE MES_OPERATIVO = 3 AND PERIODO = "
                                              "'2024' AND (TIPO_REG = '" +
                                                  yRS + "' OR TIPO_REG = '') "},
        {s::librosComprobante("FC", std::nullopt),
         "SELECT * FROM V_TA_CPTE WHERE CODIGO IN ('FC','  FC') ORDER BY TALONARIO ASC"},
        {s::librosComprobante("FC", QStringLiteral("   1")),
         "SELECT * FROM V_TA_CPTE WHERE CODIGO IN ('FC','  FC') AND UNEGOCIO IN ('1','   1') ORDER BY "
         "TALONARIO ASC"},
        {s::buscaComprobante(1, "VT", "FC", "0001", "O'Brien", "A", "'20240310 00:00:00'", "1101"),
         "SELECT TOP 1 *  FROM MV_ASIENTOS WHERE TIPO_REG IN ('VT',' VT') AND  TC IN ('FC','  FC') AND "
         "SUCURSAL = "
         "'0001' AND "
         "NUMERO = "
         "'O''Brien' AND LETRA = 'A' and Fecha = '20240310 00:00:00' AND CUENTA IN ('1101','           "
         "1101')"},
        {s::buscaComprobante(2, "VT", "FC", "0001", "100", "A", "''", " "),
         "SELECT TOP 1 *  FROM MV_ASIENTOS WHERE TIPO_REG IN ('VT',' VT') AND TC IN ('FC','  FC') AND "
         "SUCURSAL = "
         "'0001' AND "
         "NUMERO = '100' "
         "AND LETRA = 'A'"},
        {s::buscaComprobante(3, "VT", "FC", "0001", "100", "A", "''", ""),
         "SELECT TOP 1 *  FROM MV_ASIENTOS WHERE TC IN ('FC','  FC') AND SUCURSAL = '0001' AND NUMERO = "
         "'100' AND "
         "LETRA = 'A'"},
        {s::tipoComprobante("FC"), "SELECT * FROM TA_COMPROBANTES WHERE CODIGO IN ('FC','  FC')"},
        {s::lineasComprobante2("FC", "1", "100", "A", 57, 2024, 3, QStringLiteral("P01")),
         "SELECT * FROM MV_ASIENTOS WITH(NOLOCK) WHERE TC IN ('FC','  FC') AND SUCURSAL = '1' AND NUMERO = "
         "'100' AND "
         "LETRA = 'A' "
         "AND [NUMERO ASIENTO] = 57 AND Periodo = 2024 AND MES_OPERATIVO = 3  AND (ESRESUMEN = 0) AND "
         "CABCUENTA IN ('P01','            P01')"},
        {s::lineasComprobante2("FC", "1", "100", "A", 57, std::nullopt, 3, std::nullopt),
         "SELECT * FROM MV_ASIENTOS WITH(NOLOCK) WHERE TC IN ('FC','  FC') AND SUCURSAL = '1' AND NUMERO = "
         "'100' AND "
         "LETRA = 'A' "
         "AND [NUMERO ASIENTO] = 57  AND MES_OPERATIVO = 3 AND (ESRESUMEN = 0)"},
        {s::lineasComprobante("FC", "1", "100", "A", QStringLiteral("P01")),
         "SELECT * FROM MV_ASIENTOS WITH(NOLOCK) WHERE TC IN ('FC','  FC') AND SUCURSAL = '1' AND NUMERO = "
         "'100' AND "
         "LETRA = 'A' "
         "AND CABCUENTA IN ('P01','            P01')"},
        {s::lineasComprobante("FC", "1", "100", "A", std::nullopt),
         "SELECT * FROM MV_ASIENTOS  WITH(NOLOCK) WHERE TC IN ('FC','  FC') AND SUCURSAL = '1' AND NUMERO = "
         "'100' AND "
         "LETRA = "
         "'A'"},
        {s::controlesSubdiario("VT", 2024),
         "SELECT * FROM MV_CONTROL_AS_RES WHERE RTRIM(LTRIM(SUBDIARIO)) = 'VT' AND PERIODO = 2024"},
        {s::comprobantesSubdiario("VT"),
         "SELECT * FROM MA_SUBDIARIOSCOMPROBANTES WHERE RTRIM(LTRIM(SUBDIARIO)) = 'VT'"},
        {s::asientoResumen("VT", 125, 3, 2024),
         "SELECT * FROM MV_CONTROL_AS_RES WHERE SUBDIARIO IN ('VT',' VT') AND "
         "ID=125 AND MONTH(FECHA_DESDE) = 3 AND PERIODO = "
         "2024"},
        {s::subdiariosDeTipo("FC"), "SELECT TC FROM MA_SUBDIARIOSCOMPROBANTES WHERE TC IN ('FC','  FC')"},
        {s::cuentaImputable("1101"), "SELECT * FROM MA_CUENTAS WHERE CODIGO IN ('1101','           1101') "
                                     "AND DADA_DE_BAJA=0 AND BLOQUEO = 0"},
        {s::cuenta("1101"), "SELECT * FROM MA_CUENTAS WHERE Codigo IN ('1101','           1101')"},
        {s::datosAdicionales("1101"),
         "SELECT * FROM MA_CUENTASADIC WHERE Codigo IN ('1101','           1101')"},
        {s::ultimoBien(), "SELECT MAX(CODIGO) AS [ELCODIGO] FROM MA_BIENES"},
        {s::ultimaNovedadBien(41), "SELECT MAX(ID) AS [ELID] FROM MA_BIENES_novedades WHERE CODIGO = 41"},
        {s::asientosSubdiario("VT", d1, d2),
         "SELECT DISTINCT Periodo,[MES_OPERATIVO],[NUMERO ASIENTO] FROM MV_ASIENTOS WHERE "
         "RTRIM(LTRIM(TIPO_REG)) = 'VT' "
         "AND FECHA >= '20240101 00:00:00' AND FECHA <= '20241231 00:00:00' ORDER BY [MES_OPERATIVO],[NUMERO "
         "ASIENTO]"},
        {s::lineasAsiento("VT", 125, 3, 2024, QLatin1Char('D')),
         "SELECT * FROM MV_ASIENTOS WHERE RTRIM(LTRIM(TIPO_REG)) = 'VT' AND [NUMERO ASIENTO] = 125 AND "
         "MES_OPERATIVO = "
         "3 AND PERIODO = 2024 AND [DEBE-HABER] = 'D' ORDER BY CUENTA"},
    };
    // One database serves all the rows. They only read, so their order does not matter.
    TestDatabase base;
    for (const auto& c : cases) {
        // Names the failing statement in the test output, since all rows share the same two
        // checks.
        SCOPED_TRACE(c.golden.toStdString());
        EXPECT_EQ(c.actual, c.golden);
        QString sqlite = c.actual;
        // The golden text keeps the @ADMIN_ prefix, but the test table is plain MV_ASIENTOS, so
        // the prefix goes before the run. Nothing else is rewritten here: TOP, WITH(NOLOCK) and
        // MONTH are handed to the connection as they stand.
        sqlite.remove(QStringLiteral("@ADMIN_"));
        ado::Recordset rs;
        // A failed open does not end the loop, so one run reports every statement that SQLite
        // refuses.
        EXPECT_TRUE(rs.open(sqlite, base.connection()))
            << base.connection().errors().descriptions().toStdString();
        // Cleared after each row so that the errors of one statement cannot appear in the failure
        // message of the next.
        base.connection().errors().clear();
    }

    // The delete stays out of the table above because it returns no rows to open and changes data.
    EXPECT_EQ(s::borraAuxiliar("ana"),
              QStringLiteral("DELETE AUX_SUBDIARIOS WHERE RTRIM(LTRIM(USUARIO)) = 'ana'"));
    // Each quote in the user name is doubled, so the whole text remains one literal.
    EXPECT_EQ(s::borraAuxiliar("x' OR ''='"),
              QStringLiteral("DELETE AUX_SUBDIARIOS WHERE RTRIM(LTRIM(USUARIO)) = 'x'' OR ''''='''"));
    base.exec(QStringLiteral("INSERT INTO AUX_SUBDIARIOS (Usuario) VALUES ('otro')"));
    // With quotes left single the condition would end in OR ''='', true for every row, and the row
    // of otro would be gone. The count below covers this delete and the next one together.
    base.exec(s::borraAuxiliar("x' OR ''='"));
    // The statement trims the stored column but not the argument, so the stored otro does not
    // equal this name.
    base.exec(s::borraAuxiliar(" otro "));
    EXPECT_EQ(base.count(QStringLiteral("AUX_SUBDIARIOS")), 1); // a leading blank is part of a name
    // The exact name does delete the row, which shows that the count of 1 above did not come from
    // a statement that never matches.
    base.exec(s::borraAuxiliar("otro"));
    EXPECT_EQ(base.count(QStringLiteral("AUX_SUBDIARIOS")), 0);
}

} // namespace
} // namespace corvina::test
