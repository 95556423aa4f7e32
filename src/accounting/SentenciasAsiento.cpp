/*
 * Builds the text of the SQL statements on journal entries, fiscal years, vouchers, subdiaries,
 * accounts and fixed assets. Nothing here touches the database: a function returns a QString and
 * its caller runs it. Apart from agregaAuxiliar, which leaves placeholders to bind, the values are
 * written into the text, so integers pass through n, texts through textoSQL, dates through
 * fechaSQL, and fixed-width codes through deTipo, deCuenta or deSubdiario. Two arguments go in
 * exactly as received, `fecha` of buscaComprobante and `lado` of lineasAsiento, so the caller must
 * supply them ready for SQL.
 */
#include "accounting/SentenciasAsiento.h"

#include "accounting/ApoyoAsiento.h"
#include "data/CodigoDisposiciones.h"

namespace corvina::asiento::sentencias {

namespace {
// QString::number ignores the locale, so 202401 gives 202401 with no thousands separator and can
// stand unquoted in a statement.
QString n(std::int64_t v)
{
    return QString::number(v);
}

// Voucher types and business units are four characters wide, accounts fifteen; the family
// stores either right-aligned or trimmed, so a statement takes both.
constexpr int kAnchoTipo = 4;
// Width of the codes compared with TIPO_REG and SUBDIARIO. It differs from the four characters of
// a voucher type, so deSubdiario and deTipo are not interchangeable.
constexpr int kAnchoSubdiario = 3;

// The column goes into the condition as a name. Callers of this helper and the next two pass
// literals written in this file, never a value from outside.
QString deTipo(const QString& columna, const QString& codigo)
{
    return CondicionCodigoTexto(columna, codigo, kAnchoTipo);
}

QString deCuenta(const QString& columna, const QString& codigo)
{
    return CondicionCodigoTexto(columna, codigo, kAnchoCuenta);
}

QString deSubdiario(const QString& columna, const QString& codigo)
{
    return CondicionCodigoTexto(columna, codigo, kAnchoSubdiario);
}
} // namespace

QString ultimoAjuste(std::int64_t periodo)
{
    return QStringLiteral("SELECT top 1  * FROM MV_ASIENTOS WHERE PERIODO = ") + n(periodo) +
           QStringLiteral(" AND EsAjuste = 1");
}

QString ejercicio(std::int64_t periodo)
{
    return QStringLiteral("SELECT * FROM MV_EJERCICIOS WHERE PERIODO = ") + n(periodo);
}

QString ejercicios()
{
    return QStringLiteral("SELECT * FROM MV_EJERCICIOS ORDER BY PERIODO");
}

QString ejerciciosAnteriores(std::int64_t periodo)
{
    // Strictly less than, so the period itself is left out; the oldest year comes first.
    return QStringLiteral("SELECT * FROM MV_EJERCICIOS WHERE PERIODO < ") + n(periodo) +
           QStringLiteral(" ORDER BY PERIODO");
}

// Both bounds count as outside: with desde 31/12/2023 and hasta 01/01/2025, an entry of 31/12/2023
// is returned and one of 01/01/2024 is not. The parentheses keep the OR inside the period, since
// AND binds tighter.
QString movimientosFueraPeriodo(std::int64_t periodo, const QDate& desde, const QDate& hasta)
{
    // The period is compared as the number it is: both databases accept this form.
    return QStringLiteral("SELECT * FROM MV_ASIENTOS WHERE PERIODO = ") + n(periodo) +
           QStringLiteral(" AND (FECHA <= ") + fechaSQL(desde) + QStringLiteral(" OR FECHA >= ") +
           fechaSQL(hasta) + QStringLiteral(" )");
}

QString ultimoNumeroAsiento(std::int64_t mes, std::int64_t periodo, const QString& tipoReg)
{
    // MAX without GROUP BY gives one row even when nothing matches, with NRO_ASIENTO null, so the
    // caller must test for null and not for an empty result.
    QString s = QStringLiteral("SELECT MAX([NUMERO ASIENTO]) AS [NRO_ASIENTO] FROM @ADMIN_MV_ASIENTOS WHERE "
                               "MES_OPERATIVO = ") +
                n(mes) + QStringLiteral(" AND PERIODO = ") + textoSQL(n(periodo));
    if (!tipoReg.isEmpty())
        return s + QStringLiteral(" AND ") + deSubdiario(QStringLiteral("TIPO_REG"), tipoReg) +
               QLatin1Char(' ');
    // With no register type, blank entries and those of type ÿRS share one numbering. QChar(0xFF)
    // yields ÿ whatever the encoding of the source file.
    return s + QStringLiteral(" AND (TIPO_REG = ") + textoSQL(QString(QChar(0xFF)) + QStringLiteral("RS")) +
           QStringLiteral(" OR TIPO_REG = '') ");
}

QString librosComprobante(const QString& codigo, const std::optional<QString>& unidad)
{
    QString s = QStringLiteral("SELECT * FROM V_TA_CPTE WHERE ") + deTipo(QStringLiteral("CODIGO"), codigo);
    // No unit means no filter, while a unit that is present but empty still adds its condition.
    if (unidad)
        s += QStringLiteral(" AND ") + deTipo(QStringLiteral("UNEGOCIO"), *unidad);
    return s + QStringLiteral(" ORDER BY TALONARIO ASC");
}

QString buscaComprobante(int busqueda, const QString& subdiario, const QString& codigo,
                         const QString& sucursal, const QString& numero, const QString& letra,
                         const QString& fecha, const QString& cuenta)
{
    QString s = QStringLiteral("SELECT TOP 1 *  FROM MV_ASIENTOS WHERE ");
    // The subdiary condition comes first and ends in AND because the voucher type always follows;
    // another search number starts directly at the voucher type.
    if (busqueda == 1)
        s += deSubdiario(QStringLiteral("TIPO_REG"), subdiario) + QStringLiteral(" AND  ");
    else if (busqueda == 2)
        s += deSubdiario(QStringLiteral("TIPO_REG"), subdiario) + QStringLiteral(" AND ");
    s += deTipo(QStringLiteral("TC"), codigo) + QStringLiteral(" AND SUCURSAL = ") + textoSQL(sucursal) +
         QStringLiteral(" AND NUMERO = ") + textoSQL(numero) + QStringLiteral(" AND LETRA = ") +
         textoSQL(letra);
    // Only search 1 uses `fecha`, appended unchanged, so it must already carry its quotes.
    if (busqueda == 1)
        s += QStringLiteral(" and Fecha = ") + fecha;
    // A blank account searches across all accounts of the voucher.
    if (!cuenta.trimmed().isEmpty())
        s += QStringLiteral(" AND ") + deCuenta(QStringLiteral("CUENTA"), cuenta);
    return s;
}

QString tipoComprobante(const QString& codigo)
{
    return QStringLiteral("SELECT * FROM TA_COMPROBANTES WHERE ") + deTipo(QStringLiteral("CODIGO"), codigo);
}

namespace {
QString comienzoLineas(const QString& tc, const QString& suc, const QString& nro, const QString& letra,
                       const QString& desde)
{
    // `desde` is the text between the table name and WITH(NOLOCK); without at least one blank the
    // two would run together. NOLOCK also lets the statement read rows not yet committed.
    return QStringLiteral("SELECT * FROM MV_ASIENTOS") + desde + QStringLiteral("WITH(NOLOCK) WHERE ") +
           deTipo(QStringLiteral("TC"), tc) + QStringLiteral(" AND SUCURSAL = ") + textoSQL(suc) +
           QStringLiteral(" AND NUMERO = ") + textoSQL(nro) + QStringLiteral(" AND LETRA = ") +
           textoSQL(letra);
}
} // namespace

QString lineasComprobante2(const QString& tc, const QString& suc, const QString& nro, const QString& letra,
                           std::int64_t nroAsiento, std::optional<std::int64_t> periodo, std::int64_t mes,
                           const std::optional<QString>& proveedor)
{
    QString s = comienzoLineas(tc, suc, nro, letra, QStringLiteral(" ")) +
                QStringLiteral(" AND [NUMERO ASIENTO] = ") + n(nroAsiento);
    // With a supplier the period is compared too, an absent one as 0; without a supplier `periodo`
    // is ignored. Both forms leave out the lines marked ESRESUMEN.
    if (proveedor)
        return s + QStringLiteral(" AND Periodo = ") + n(periodo.value_or(0)) +
               QStringLiteral(" AND MES_OPERATIVO = ") + n(mes) +
               QStringLiteral("  AND (ESRESUMEN = 0) AND ") +
               deCuenta(QStringLiteral("CABCUENTA"), *proveedor);
    return s + QStringLiteral("  AND MES_OPERATIVO = ") + n(mes) + QStringLiteral(" AND (ESRESUMEN = 0)");
}

QString lineasComprobante(const QString& tc, const QString& suc, const QString& nro, const QString& letra,
                          const std::optional<QString>& proveedor)
{
    // Unlike lineasComprobante2, there is no filter by entry number, month or ESRESUMEN, so the
    // result can mix lines of several entries.
    if (proveedor)
        return comienzoLineas(tc, suc, nro, letra, QStringLiteral(" ")) + QStringLiteral(" AND ") +
               deCuenta(QStringLiteral("CABCUENTA"), *proveedor);
    return comienzoLineas(tc, suc, nro, letra, QStringLiteral("  "));
}

QString controlesSubdiario(const QString& subdiario, std::int64_t periodo)
{
    return QStringLiteral("SELECT * FROM MV_CONTROL_AS_RES WHERE RTRIM(LTRIM(SUBDIARIO)) = ") +
           textoSQL(subdiario) + QStringLiteral(" AND PERIODO = ") + n(periodo);
}

QString comprobantesSubdiario(const QString& subdiario)
{
    return QStringLiteral("SELECT * FROM MA_SUBDIARIOSCOMPROBANTES WHERE RTRIM(LTRIM(SUBDIARIO)) = ") +
           textoSQL(subdiario);
}

QString asientoResumen(const QString& subdiario, std::int64_t id, std::int64_t mes, std::int64_t periodo)
{
    // MONTH drops the year of FECHA_DESDE; the PERIODO condition is what separates the same month
    // of two fiscal years.
    return QStringLiteral("SELECT * FROM MV_CONTROL_AS_RES WHERE ") +
           deSubdiario(QStringLiteral("SUBDIARIO"), subdiario) + QStringLiteral(" AND ID=") + n(id) +
           QStringLiteral(" AND MONTH(FECHA_DESDE) = ") + n(mes) + QStringLiteral(" AND PERIODO = ") +
           n(periodo);
}

QString subdiariosDeTipo(const QString& tipo)
{
    // Returns the voucher type itself, one row per assignment, so the result tells whether the
    // type belongs to a subdiary but not to which.
    return QStringLiteral("SELECT TC FROM MA_SUBDIARIOSCOMPROBANTES WHERE ") +
           CondicionCodigoTexto(QStringLiteral("TC"), tipo, kAnchoTipo);
}

QString cuentaImputable(const QString& codigo)
{
    // A closed or blocked account gives no row, just like an unknown code; `cuenta` tells the two
    // cases apart. A null in either flag also fails the comparison with 0.
    return QStringLiteral("SELECT * FROM MA_CUENTAS WHERE ") + deCuenta(QStringLiteral("CODIGO"), codigo) +
           QStringLiteral(" AND DADA_DE_BAJA=0 AND BLOQUEO = 0");
}

QString cuenta(const QString& codigo)
{
    return QStringLiteral("SELECT * FROM MA_CUENTAS WHERE ") + deCuenta(QStringLiteral("Codigo"), codigo);
}

QString datosAdicionales(const QString& codigo)
{
    return QStringLiteral("SELECT * FROM MA_CUENTASADIC WHERE ") + deCuenta(QStringLiteral("Codigo"), codigo);
}

QString ultimoBien()
{
    // An empty table still gives one row, with a null ELCODIGO.
    return QStringLiteral("SELECT MAX(CODIGO) AS [ELCODIGO] FROM MA_BIENES");
}

QString ultimaNovedadBien(std::int64_t codigoBien)
{
    return QStringLiteral("SELECT MAX(ID) AS [ELID] FROM MA_BIENES_novedades WHERE CODIGO = ") +
           n(codigoBien);
}

QString borraAuxiliar(const QString& usuario)
{
    // The work table is shared and split by USUARIO, so only this user's rows go.
    return QStringLiteral("DELETE AUX_SUBDIARIOS WHERE RTRIM(LTRIM(USUARIO)) = ") + textoSQL(usuario);
}

QString asientosSubdiario(const QString& tipoSub, const QDate& desde, const QDate& hasta)
{
    // DISTINCT folds the lines of an entry into one row: an entry of four lines with the same
    // period and month appears once. Both dates are inclusive here. The three columns, with
    // tipoSub, are what lineasAsiento needs to fetch the lines.
    return QStringLiteral("SELECT DISTINCT Periodo,[MES_OPERATIVO],[NUMERO ASIENTO] FROM MV_ASIENTOS WHERE "
                          "RTRIM(LTRIM(TIPO_REG)) = ") +
           textoSQL(tipoSub) + QStringLiteral(" AND FECHA >= ") + fechaSQL(desde) +
           QStringLiteral(" AND FECHA <= ") + fechaSQL(hasta) +
           QStringLiteral(" ORDER BY [MES_OPERATIVO],[NUMERO ASIENTO]");
}

// Gives one side of an entry, so a full entry takes two calls. The brackets around DEBE-HABER stop
// the hyphen from reading as a subtraction. `lado` lands between quotes unescaped and must not be
// a quote itself.
QString lineasAsiento(const QString& tipoSub, std::int64_t numero, std::int64_t mes, std::int64_t periodo,
                      QChar lado)
{
    // The period column is an integer: it is compared with the number, not with a trimmed text.
    return QStringLiteral("SELECT * FROM MV_ASIENTOS WHERE RTRIM(LTRIM(TIPO_REG)) = ") + textoSQL(tipoSub) +
           QStringLiteral(" AND [NUMERO ASIENTO] = ") + n(numero) + QStringLiteral(" AND MES_OPERATIVO = ") +
           n(mes) + QStringLiteral(" AND PERIODO = ") + n(periodo) + QStringLiteral(" AND [DEBE-HABER] = '") +
           lado + QStringLiteral("' ORDER BY CUENTA");
}

QString agregaAuxiliar()
{
    // Seventeen columns and seventeen placeholders: bind them in this order. One row holds a debit
    // and a credit side by side.
    return QStringLiteral(
        "INSERT INTO AUX_SUBDIARIOS (Usuario, Periodo, Mes_Operativo, [numero asiento], Fecha, TC, "
        "Sucursal, Numero, Letra, CabImporte, cuenta_D, descripcion_D, importe_D, cuenta_H, "
        "descripcion_H, importe_H, Concepto) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)");
}

} // namespace corvina::asiento::sentencias
