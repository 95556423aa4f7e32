/*
 * Builds the texts of the run's article, price-list and history statements, and the values for the
 * condition that finds an existing price-list row. Column names are spliced into the text while
 * amounts and codes go in as "?", so a caller must pass real column names and bind by position.
 * One question shapes most of the texts: whether the supplier price's column is the cost itself,
 * which decides if the cost needs a column and a "?" of its own. Texts that end in the price-row
 * condition must be built with the same `unaDisposicion` that is given to ValoresFilaPrecios, or
 * the number of values no longer matches.
 */
#include "sync/run/SentenciasSincronizacion.h"

#include "data/CodigoDisposiciones.h"

namespace corvina::sync {

namespace {

// When the supplier price goes to the cost column itself, adding Costo again would name one column
// twice in the statement, which SQL Server rejects. Case is ignored, so "Costo" and "COSTO" count
// as well.
bool esCosto(const QString& columna)
{
    return columna.compare(QLatin1String("costo"), Qt::CaseInsensitive) == 0;
}

// Each mark brings its own leading comma, so the result goes straight after an earlier value: 2
// gives ",?,?" and 0 gives nothing.
QString marcas(std::size_t n)
{
    return QStringLiteral(",?").repeated(static_cast<qsizetype>(n));
}

// An existing article's row of the list. Either layout of the list's code, and the article's rows
// under its code as stored or under its other layout while no article holds that one
// (ValoresFilaPrecios); the article's two codes are named once more as a plain list, which the
// database takes for the third column of the list's key (without it SQLite reads the list's rows
// whole for each row of the run). With `unaDisposicion` the run knows that no row of the list lies
// under the other layout of either code: the codes as they are stored, one seek of the key.
QString condicionFilaPrecios(bool compra, bool unaDisposicion)
{
    // Seven "?": two for the list's code, three inside CondicionCodigoDe and two in the plain
    // list. ValoresFilaPrecios fills them in this order.
    static const QString ambas =
        QStringLiteral(" AND IDLISTA IN (?, ?) AND ") +
        CondicionCodigoDe(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                          QStringLiteral("IDARTICULO")) +
        QStringLiteral(" AND IDARTICULO IN (?, ?)");
    static const QString guardadas = QStringLiteral(" AND IDLISTA = ? AND IDARTICULO = ?");
    // The list type is a literal, so purchase and sale conditions take the same values.
    return (compra ? QStringLiteral(" WHERE TIPOLISTA = 'C'") : QStringLiteral(" WHERE TIPOLISTA = 'V'")) +
           (unaDisposicion ? guardadas : ambas);
}

} // namespace

std::vector<ado::Value> ValoresFilaPrecios(const QString& idLista, const QString& idArticulo,
                                           bool unaDisposicion)
{
    if (unaDisposicion)
        return {ado::Value(idLista), ado::Value(idArticulo)};
    std::vector<ado::Value> r = ValoresCodigo(idLista, kAnchoLista);
    const QString otra = OtraDisposicion(idArticulo, kAnchoArticulo);
    // The first three values are for CondicionCodigoDe (the code as stored, then its other layout
    // twice), the last two for the plain list that closes the condition.
    for (const QString* v : {&idArticulo, &otra, &otra, &idArticulo, &otra})
        r.emplace_back(*v);
    return r;
}

std::vector<int> numerosOtrasColumnas(const QString& otrasColumnasPrecio)
{
    // The result is ascending whatever the order in the text: "PRECIO3,PRECIO1" gives 1, 3. Values
    // bound by these numbers therefore fit the INSERT only when the text names its columns in
    // ascending order. The search is case-sensitive.
    std::vector<int> r;
    for (int n = 1; n <= 8; ++n)
        if (otrasColumnasPrecio.contains(QStringLiteral("PRECIO%1").arg(n)))
            r.push_back(n);
    return r;
}

SentenciasAlta sentenciasAlta(const QString& columnaPrecioProv, const QString& otrasColumnasPrecio)
{
    // The initializers follow the order of the struct's fields. The joined text starts empty
    // because it is made from two of the others.
    SentenciasAlta r{columnaPrecioProv,
                     otrasColumnasPrecio,
                     numerosOtrasColumnas(otrasColumnasPrecio),
                     SentenciaAltaArticulo(columnaPrecioProv, otrasColumnasPrecio),
                     SentenciaFilaPreciosAlta(true, columnaPrecioProv, otrasColumnasPrecio),
                     SentenciaFilaPreciosAlta(false, columnaPrecioProv, otrasColumnasPrecio),
                     QString()};
    // As one batch it takes all the purchase row's values first, then all the sale row's.
    r.filasCompraYVenta = r.filaCompra + QStringLiteral("\r\n") + r.filaVenta;
    return r;
}

QString SentenciaAltaArticulo(const QString& columnaPrecioProv, const QString& otrasColumnasPrecio)
{
    // This choice must change the column list and the "?" together. With PRECIO1 as supplier
    // column and "PRECIO2,PRECIO3" as the others, there are 8 marks up to the cost, 15 for the
    // fixed columns and 2 for the others: 25 values. DESDETRIGGER is a literal 0 and takes none.
    // The fixed columns end in a comma, so the other columns must come as a non-empty list without
    // a leading comma.
    const bool costo = esCosto(columnaPrecioProv);
    return QStringLiteral(
               "INSERT INTO V_MA_ARTICULOS (IDARTICULO,DESCRIPCION,Impuestos,IdRUBRO,IDFAMILIA,IDTIPO,") +
           columnaPrecioProv +
           (costo
                ? QStringLiteral(",PRESENTACION,IDUNIDAD,CUENTAPROVEEDOR,CODIGOARTPROVEEDOR,POLITICAPRECIOS,"
                                 "DESCRIPABREV,DESDETRIGGER, Moneda, TasaIVA, CodigoBarra ,SexoDefault, "
                                 "TalleDefault, ColorDefault, CuentaContableC, CuentaContable, UD_CPRA,")
                : QStringLiteral(",Costo, PRESENTACION,IDUNIDAD,CUENTAPROVEEDOR,CODIGOARTPROVEEDOR,"
                                 "POLITICAPRECIOS,DESCRIPABREV,DESDETRIGGER, Moneda, TasaIVA, CodigoBarra , "
                                 "SexoDefault, TalleDefault, ColorDefault, CuentaContableC, CuentaContable, "
                                 "UD_CPRA, ")) +
           otrasColumnasPrecio + QStringLiteral(") VALUES (?,?,?,?,?,?,?") +
           (costo ? QString() : QStringLiteral(",?")) + QStringLiteral(",?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?") +
           marcas(numerosOtrasColumnas(otrasColumnasPrecio).size()) + QLatin1Char(')');
}

QString SentenciaFilaPreciosAlta(bool compra, const QString& columnaPrecioProv,
                                 const QString& otrasColumnasPrecio)
{
    const bool costo = esCosto(columnaPrecioProv);
    QString s = QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,") +
                columnaPrecioProv;
    // Only the purchase row gets a separate Costo, so it takes 13 values before the other prices
    // when the supplier column is not the cost, and 12 when it is. The sale row takes 12 either
    // way.
    if (compra)
        s += costo ? QStringLiteral(
                         ",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER,"
                         "ActualizaBase, IdMoneda, TipoLista, IDLISTA, nombre, ")
                   : QStringLiteral(",Costo, IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,"
                                    "DESDETRIGGER,ActualizaBase, IdMoneda, TipoLista, IDLISTA, nombre, ");
    else
        s += QStringLiteral(",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER, "
                            "IdMoneda, TipoLista, IDLISTA, nombre, ");
    s += otrasColumnasPrecio + QStringLiteral(") VALUES (?,?,?,?,?");
    if (compra && !costo)
        s += QStringLiteral(",?");
    s += compra ? QStringLiteral(",?,?,?,?,0,1,?,'C',?,?") : QStringLiteral(",?,?,?,?,0,?,'V',?,?");
    return s + marcas(numerosOtrasColumnas(otrasColumnasPrecio).size()) + QLatin1Char(')');
}

QString SentenciaHistorialPrecioProv()
{
    return QStringLiteral(
        "Insert Into V_AV_AzeciosProvHis (Tipo,FechaHora,IdArticulo,PrecioProv,PrecioProvAnt, "
        "Transmision) Values (?,?,?,?,?,?)");
}

// No list is named in the condition, so one execution reaches the article's sale rows in every
// price list.
QString SentenciaPrecioProvListasVenta(const QString& columnaPrecioProv, bool unaDisposicion)
{
    return QStringLiteral(" update v_ma_precios set ") + columnaPrecioProv +
           QStringLiteral(" = ?,desdetrigger = 0, usuario = ? where ") +
           CondicionCodigoDe(QStringLiteral("idarticulo"), QStringLiteral("V_MA_ARTICULOS"),
                             QStringLiteral("IDARTICULO"), unaDisposicion) +
           QStringLiteral(" and TipoLista = 'V'");
}

// The article is matched by one exact code, so IDARTICULO must be bound as stored. SexoDefault and
// Impuestos, which the INSERT fills, are not set here.
QString SentenciaActualizacionCompleta(const QString& columnaPrecioProv)
{
    return QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + columnaPrecioProv + QStringLiteral(" = ?") +
           (esCosto(columnaPrecioProv) ? QString() : QStringLiteral(", Costo = ?")) +
           QStringLiteral(
               ",FHULTIMOCOSTO = ?,DESCRIPCION=?, IdRUBRO = ?, IDTIPO = ?,PRESENTACION = ?,IDUNIDAD = ?,"
               "CUENTAPROVEEDOR = ?,CODIGOARTPROVEEDOR = ?,POLITICAPRECIOS = ?,DESCRIPABREV = ?,DESDETRIGGER "
               "= 0 "
               ", usuario = ?, CodigoBarra = ?,idfamilia = ?, Moneda = ? , tasaiva = ?, TalleDefault = ?, "
               "ColorDefault = ? , CuentaContableC = ? , CuentaContable = ? , UD_CPRA = ? , PUNTOPEDIDO = ? "
               ", "
               "PUNTOMAXIMO = ? WHERE IDARTICULO = ?");
}

QString SentenciaActualizarPrecio(const QString& columnaPrecioProv, bool cambioReal, bool conTasa)
{
    QString sql = QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + columnaPrecioProv + QStringLiteral(" = ?");
    // Without a real change the cost date is left alone and DESDETRIGGER is 1 instead of 0. A
    // change without a rate and a rate without a change both take four values, but the second is a
    // date in one and a rate in the other, so the values must be chosen by the same two flags.
    if (cambioReal)
        sql += QStringLiteral(", FHULTIMOCOSTO = ?") +
               (conTasa ? QStringLiteral(",TASAIVA = ?") : QString()) +
               QStringLiteral(",DESDETRIGGER = 0, usuario = ?");
    else if (conTasa)
        sql += QStringLiteral(" ,TASAIVA = ?,DESDETRIGGER = 1, usuario = ?");
    else
        sql += QStringLiteral(", DESDETRIGGER = 1, usuario = ?");
    return sql + QStringLiteral(" WHERE IDARTICULO = ?");
}

QString SentenciaPrecioArticulo(const QString& columna)
{
    return QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + columna +
           QStringLiteral(" = ?, DESDETRIGGER = 0, usuario = ? WHERE IDARTICULO = ?");
}

QString SentenciaLeerFilaPrecios(bool compra, bool unaDisposicion)
{
    // COSTO comes first, so PRECIOn is at column index n of the result.
    return QStringLiteral("SELECT COSTO,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8 FROM "
                          "V_MA_PRECIOS") +
           condicionFilaPrecios(compra, unaDisposicion);
}

QString SentenciaInsertarFilaPrecios(bool compra, const QString& columnaPrecioProv)
{
    QString s = QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,") +
                columnaPrecioProv;
    const bool costo = esCosto(columnaPrecioProv);
    // Unlike SentenciaFilaPreciosAlta, the sale row gets its own cost here too: both kinds take 13
    // values, or 12 when the supplier column is the cost.
    if (!costo)
        s += compra ? QStringLiteral(",costo") : QStringLiteral(",Costo");
    s += compra
             ? QStringLiteral(",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER,"
                              "ActualizaBase, IdMoneda, TipoLista, IDLISTA, nombre) VALUES (")
             : QStringLiteral(",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER, "
                              "IdMoneda, TipoLista, IDLISTA, nombre) VALUES (");
    s += costo ? QStringLiteral("?,?,?,?,?") : QStringLiteral("?,?,?,?,?,?");
    return s + (compra ? QStringLiteral(",?,?,?,?,0,1,?,'C',?,?)") : QStringLiteral(",?,?,?,?,0,?,'V',?,?)"));
}

QString SentenciaCostoFilaPrecios(bool compra, bool unaDisposicion)
{
    // ActualizaBase is set by a literal, so purchase and sale bind alike: the cost, usuario, then
    // the condition's two or seven values.
    return QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = ?,DESDETRIGGER = 0, usuario = ?") +
           (compra ? QStringLiteral(",ActualizaBase = 1") : QString()) +
           condicionFilaPrecios(compra, unaDisposicion);
}

QString SentenciaPrecioFilaPrecios(bool compra, const QString& columna, bool unaDisposicion)
{
    return QStringLiteral("UPDATE V_MA_PRECIOS SET ") + columna +
           QStringLiteral(" = ?,DESDETRIGGER = 0, usuario = ?") +
           (compra ? QStringLiteral(",ActualizaBase = 1") : QString()) +
           condicionFilaPrecios(compra, unaDisposicion);
}

QString SentenciaUtilidad(const QString& clasePrecioVenta)
{
    // The class is joined to "precio" to form the column name, so it must be the bare number: "3"
    // writes precio3. DESDETRIGGER is not touched, unlike in the other article updates.
    return QStringLiteral("UPDATE V_MA_ARTICULOS SET utilidad = ?, precio") + clasePrecioVenta +
           QStringLiteral(" = ?, usuario = ? WHERE IDARTICULO = ?");
}

} // namespace corvina::sync
