/*
 * Matches an incoming price row to an article and keeps the row's figures in the review grid
 * consistent. CompararArticulo adds the row; BuscarCandidato tries a looser match on an existing
 * row and hands what it finds to AsignarArticuloFila, which rewrites the article cells. Both
 * writers finish in CalcularPreciosFila, so the price cells come from one formula. The grid
 * carries the state between these steps: RecalcularFila reads prices and units back from the
 * cells, so they must be written before it runs. The colour and filter functions only read the
 * outcome.
 */
#include "importassistant/ComparadorArticulos.h"

#include "importassistant/ContextoProveedor.h"
#include "importassistant/UnidadesBulto.h"
#include "importassistant/ValorPrecio.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "masterdata/CodigoArticulo.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ValueFormats.h"

#include <QStringList>
#include <cmath>

namespace corvina::importassistant {

namespace {

// Result of one probe. An empty id means that no article was found, and cuenta is filled only when
// the probe asks for it.
struct Articulo {
    QString id, descripcion, cuenta;
    QString guardado; // the id as the row holds it, blanks included
    Money actual;
};

// The first row of a probe; false when it found nothing or failed.
bool probar(const QString& sql, const std::vector<ado::Value>& parametros, Articulo& a,
            bool conCuenta = false)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    if (!rs.open(sql, db.gCnn, parametros)) {
        db.gCnn.errors().clear();
        return false;
    }
    if (rs.eof())
        return false;
    // Columns are read by position: seleccion supplies the first three, and a fourth, when asked
    // for, is the supplier account. Nothing is written to `a` before a row is known to exist, so a
    // probe without result leaves it as it was.
    a.guardado = TextoCampo(rs.value(0));
    a.id = a.guardado.trimmed();
    a.descripcion = TextoCampo(rs.value(1)).trimmed();
    a.actual = TextoAMoneda(TextoCampo(rs.value(2)));
    if (conCuenta)
        a.cuenta = TextoCampo(rs.value(3)).trimmed();
    return true;
}

// A percentage with two decimals. A received price far above the current one (a bar code read in
// the price column) gives a percentage beyond any amount: it is written from the number itself.
QString textoPorcentaje(double pct)
{
    if (std::abs(pct) < 1e14)
        return FmtMoneda(Cy(pct), 2);
    return QString::number(pct, 'f', 2).replace(QLatin1Char('.'), SeparadorDecimal());
}

QString seleccion(const ContextoComparacion& ctx)
{
    // A column name cannot be bound as a parameter, so columnaPrecio becomes part of the statement
    // and must name a price column. FROM is left to the caller, which lets CompararArticulo add
    // its fourth column.
    return QStringLiteral("SELECT TOP 1 IDARTICULO,DESCRIPCION,") + ctx.columnaPrecio +
           QStringLiteral(" AS PRECIOACTUAL");
}

} // namespace

QString FmtUnidades(double unidades)
{
    return FmtNumero(unidades);
}

Money AplicarDescuentoLista(Money precio, double descuentoLista)
{
    // 200 with a discount of 15 becomes 170; with a discount of 0 or 100 it stays 200.
    if (descuentoLista > 0 && descuentoLista < 100)
        return Cy(precio.toDouble() - precio.toDouble() * descuentoLista / 100);
    return precio;
}

double CalcularPreciosFila(GrillaPrecios& g, int fila, Money actual, Money recibido, double udsXBl,
                           double descuentoLista)
{
    // Zero or negative units count as 1, which also keeps the division below from failing.
    const double uds = udsXBl > 0 ? udsXBl : 1;
    // Example: 1200 received, a 10 percent discount and 12 units give 1080 / 12 = 90. Against a
    // current price of 80 the difference is 10 and the percentage 12.5.
    const Money nuevo = Cy(AplicarDescuentoLista(recibido, descuentoLista).toDouble() / uds);
    const Money diferencia = nuevo - actual;
    // Without a current price there is nothing to divide by: the percentage is 0 although the
    // difference cell shows the whole new price.
    const double pct = actual.isZero() ? 0 : diferencia.toDouble() / actual.toDouble() * 100;
    g.setTextMatrix(fila, GrillaPrecios::PrecioNuevo, FmtMoneda(nuevo, -1));
    g.setTextMatrix(fila, GrillaPrecios::Diferencia, FmtMoneda(diferencia, -1));
    g.setTextMatrix(fila, GrillaPrecios::DiferenciaPct, textoPorcentaje(pct) + QLatin1Char('%'));
    return pct;
}

double RecalcularFila(GrillaPrecios& g, int fila, double descuentoLista)
{
    // The received price cell keeps the price before discount and units, so repeated
    // recalculations start from the same figure and do not apply the discount twice.
    return CalcularPreciosFila(g, fila, ValorPrecio(g.TextMatrix(fila, GrillaPrecios::PrecioActual)),
                               ValorPrecio(g.TextMatrix(fila, GrillaPrecios::PrecioRecibido)),
                               LeerNumero(g.TextMatrix(fila, GrillaPrecios::UdsXBl)), descuentoLista);
}

void ComparadorMaestro::CompararArticulo(GrillaPrecios& g, const ContextoComparacion& ctx,
                                         const QString& codigo, const QString& barra,
                                         const QString& descripcion, Money precio, double udsXBl)
{
    Articulo a;
    QString motivo;
    int score = 0;
    const QString cuentas = ListaCuentasProveedor(ctx.cuenta, ctx.asociados);
    const QString normal = NormalizarCodigoProv(codigo);
    // The order of the tests decides, not the score: a code found under an associated supplier
    // (97) wins before the barcode (98) is tried. A query that fails counts as no match and the
    // next test runs. The account list is part of the text because its length varies; the code
    // itself is bound.
    if (!cuentas.isEmpty() && !normal.isEmpty() &&
        probar(seleccion(ctx) +
                   QStringLiteral(",LTRIM(RTRIM(CUENTAPROVEEDOR)) AS CUENTAMATCH FROM V_MA_ARTICULOS "
                                  "WITH(NOLOCK) WHERE LTRIM(RTRIM(CUENTAPROVEEDOR)) IN (") +
                   cuentas + QStringLiteral(") AND ") + ExprCodigoProvSQL() +
                   QStringLiteral("=? ORDER BY CASE WHEN LTRIM(RTRIM(CUENTAPROVEEDOR))=? THEN 0 ELSE 1 END"),
               {ado::Value(normal), ado::Value(ctx.cuenta)}, a, true)) {
        // The statement sorts the main account's article first, so another account here means that
        // the main supplier has no article with this code.
        if (a.cuenta.compare(ctx.cuenta, Qt::CaseInsensitive) == 0) {
            score = 100;
            motivo = QStringLiteral("Codigo proveedor");
        } else {
            score = 97;
            motivo = QStringLiteral("Proveedor asociado ") + a.cuenta;
        }
    } else if (!barra.trimmed().isEmpty() &&
               probar(
                   seleccion(ctx) +
                       QStringLiteral(" FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE LTRIM(RTRIM(CODIGOBARRA))=?"),
                   {ado::Value(barra.trimmed())}, a)) {
        score = 98;
        motivo = QStringLiteral("Codigo de barra");
    } else if (!descripcion.trimmed().isEmpty() &&
               probar(seleccion(ctx) +
                          QStringLiteral(" FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE DESCRIPCION=?"),
                      {ado::Value(descripcion.trimmed())}, a)) {
        score = 85;
        motivo = QStringLiteral("Descripcion exacta");
    } else {
        a = Articulo{};
        // FilaVisible looks for words in these texts: "Alta a revisar" appears in views 2 and 3,
        // "Sin coincidencia" only in view 3. Rewording them changes what the views show.
        motivo = ctx.bloquearAltas ? QStringLiteral("Sin coincidencia") : QStringLiteral("Alta a revisar");
    }

    EntradaUds e;
    e.descripcion = descripcion;
    e.idArticulo = a.id;
    e.recibido = precio;
    e.actual = a.actual;
    e.udsDocumento = udsXBl;
    e.documentoIA = ctx.documentoIA;
    // Units above 1 in the document make both look-ups unnecessary. Otherwise the remembered units
    // are read for this supplier and article, and the inverse factor is fetched only when those
    // are 1 or less too.
    if (!a.id.isEmpty() && udsXBl <= 1) {
        e.recordadas = LeerUdsXBlRecordada(ctx.cuenta, a.id);
        if (e.recordadas <= 1)
            e.factorInverso = FactorUnidadInverso(CodigoLeido(a.guardado));
    }
    bool sugerida = false;
    double uds = CalcularUdsXBl(e, sugerida);
    if (uds <= 0)
        uds = 1;

    const int fila = g.NuevaFila();
    g.setTextMatrix(fila, GrillaPrecios::Aplicar,
                    a.id.isEmpty() ? QStringLiteral("NO") : QStringLiteral("SI"));
    g.setTextMatrix(fila, GrillaPrecios::Estado, motivo);
    g.setTextMatrix(fila, GrillaPrecios::CodigoProveedor, codigo);
    g.setTextMatrix(fila, GrillaPrecios::CodigoBarra, barra);
    g.setTextMatrix(fila, GrillaPrecios::DescripcionRecibida, descripcion);
    // The row is carried by the article's code as its row holds it: another article may hold the
    // same code in the other layout.
    g.setArticulo(fila, a.guardado);
    g.setTextMatrix(fila, GrillaPrecios::DescripcionKora, a.descripcion);
    g.setTextMatrix(fila, GrillaPrecios::Clase, ctx.columnaPrecio);
    g.setTextMatrix(fila, GrillaPrecios::PrecioActual, FmtMoneda(a.actual, -1));
    g.setTextMatrix(fila, GrillaPrecios::PrecioRecibido, FmtMoneda(precio, -1));
    g.setTextMatrix(fila, GrillaPrecios::UdsXBl, FmtNumero(uds));
    // The row data holds 1 when CalcularUdsXBl reported its units as suggested, else 0. It sits
    // beside the cells, so code that replaces the units has to update it as well.
    g.setRowData(fila, sugerida ? 1 : 0);
    if (!a.id.isEmpty())
        g.setTextMatrix(fila, GrillaPrecios::Score, QString::number(score) + QLatin1Char('%'));
    CalcularPreciosFila(g, fila, a.actual, precio, uds, ctx.descuentoLista);
}

bool AsignarArticuloFila(GrillaPrecios& g, int fila, const QString& idArticulo, const QString& motivo,
                         int score, bool aplicar, const ContextoComparacion& ctx)
{
    Articulo a;
    // The look-up comes before the first write to the grid; moving a write above it would leave a
    // half-changed row when the article is not found.
    if (!probar(seleccion(ctx) + QStringLiteral(" FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                    CondicionCodigoArticulo(),
                ValoresClaveArticulo(idArticulo), a))
        return false;
    g.setTextMatrix(fila, GrillaPrecios::Aplicar, aplicar ? QStringLiteral("SI") : QStringLiteral("NO"));
    g.setTextMatrix(fila, GrillaPrecios::Estado, motivo);
    g.setArticulo(fila, a.guardado);
    g.setTextMatrix(fila, GrillaPrecios::DescripcionKora, a.descripcion);
    g.setTextMatrix(fila, GrillaPrecios::PrecioActual, FmtMoneda(a.actual, -1));
    g.setTextMatrix(fila, GrillaPrecios::Score, QString::number(score) + QLatin1Char('%'));
    // Units above 1 survive a change of article: a row with 12 keeps 12, while a row with 1 has
    // its units worked out again from the new article's price and description.
    if (LeerNumero(g.TextMatrix(fila, GrillaPrecios::UdsXBl)) <= 1) {
        EntradaUds e;
        e.descripcion = g.TextMatrix(fila, GrillaPrecios::DescripcionRecibida);
        e.idArticulo = a.id;
        e.recibido = ValorPrecio(g.TextMatrix(fila, GrillaPrecios::PrecioRecibido));
        e.actual = a.actual;
        e.documentoIA = ctx.documentoIA;
        e.recordadas = LeerUdsXBlRecordada(ctx.cuenta, a.id);
        if (e.recordadas <= 1)
            e.factorInverso = FactorUnidadInverso(CodigoLeido(a.guardado));
        bool sugerida = false;
        const double uds = CalcularUdsXBl(e, sugerida);
        g.setTextMatrix(fila, GrillaPrecios::UdsXBl, FmtNumero(uds));
        g.setRowData(fila, sugerida ? 1 : 0);
    }
    // Has to come last, since it reads the current price and units just written above.
    RecalcularFila(g, fila, ctx.descuentoLista);
    return true;
}

bool BuscarCandidato(GrillaPrecios& g, int fila, const ContextoComparacion& ctx)
{
    const QString normal = NormalizarCodigoProv(g.TextMatrix(fila, GrillaPrecios::CodigoProveedor));
    const QString descripcion = g.TextMatrix(fila, GrillaPrecios::DescripcionRecibida).trimmed();
    Articulo a;
    if (!normal.isEmpty()) {
        // No supplier condition here, so several suppliers may share the code; ordering by
        // IDARTICULO makes the pick repeatable. The candidate enters with Aplicar "NO", so it is
        // not selected merely by being found. The result is returned directly: the description is
        // not tried once a code has matched.
        if (probar(seleccion(ctx) + QStringLiteral(" FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                       ExprCodigoProvSQL() + QStringLiteral("=? ORDER BY IDARTICULO"),
                   {ado::Value(normal)}, a))
            return AsignarArticuloFila(g, fila, a.guardado,
                                       QStringLiteral("Codigo en otro proveedor - Revisar"), 92, false, ctx);
    }
    if (descripcion.isEmpty())
        return false;
    QStringList condiciones;
    std::vector<ado::Value> parametros;
    // "Aceite de oliva 500 ml extra virgen" gives ACEITE, OLIVA and EXTRA: "DE", "500" and "ML"
    // are too short, and the loop stops at three. Each condition is added together with its value,
    // which keeps the question marks and the parameters equal in number.
    for (const QString& parte : descripcion.toUpper().split(QLatin1Char(' '))) {
        const QString p = parte.trimmed();
        if (p.size() < 4)
            continue;
        condiciones << QStringLiteral("UPPER(DESCRIPCION) LIKE ?");
        parametros.emplace_back(QLatin1Char('%') + p + QLatin1Char('%'));
        if (condiciones.size() == 3)
            break;
    }
    if (condiciones.isEmpty())
        return false;
    // Every chosen word must occur in the article's description, in whatever order. Among several
    // matches the first by description is taken.
    if (probar(seleccion(ctx) + QStringLiteral(" FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                   condiciones.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY DESCRIPCION"),
               parametros, a))
        return AsignarArticuloFila(g, fila, a.guardado, QStringLiteral("Descripcion probable - Revisar"), 70,
                                   false, ctx);
    return false;
}

bool PrecioNuevoEsCosto(const QString& columnaPrecio, bool esFactura)
{
    const QString c = columnaPrecio.trimmed();
    // An empty column name counts as cost, and an invoice makes the price a cost even when the
    // column is PRECIO3.
    return c.isEmpty() || c.compare(QLatin1String("COSTO"), Qt::CaseInsensitive) == 0 || esFactura;
}

ColorRGB ColorFila(bool tieneArticulo, double porcentaje)
{
    // Tested first because a row without article has no meaningful percentage. After that the
    // bands run upwards: -0.5 takes the second colour, 10 the third, 10.5 the fourth and 25.5 the
    // last.
    if (!tieneArticulo)
        return {218, 235, 250};
    if (porcentaje < 0)
        return {220, 235, 250};
    if (porcentaje <= 10)
        return {220, 242, 224};
    if (porcentaje <= 25)
        return {255, 242, 204};
    return {250, 218, 218};
}

ColorRGB ColorUdsSugeridas()
{
    return {255, 230, 150};
}

bool FilaVisible(const GrillaPrecios& g, int fila, const QString& filtro, int vista, bool soloSeleccionados)
{
    const QString texto = filtro.trimmed().toUpper();
    const QString estado = g.TextMatrix(fila, GrillaPrecios::Estado).toUpper();
    const bool conArticulo = !g.TextMatrix(fila, GrillaPrecios::IdArticulo).trimmed().isEmpty();
    QStringList partes;
    // Relies on the order of the grid's columns: a column moved into or out of this range enters
    // or leaves the free-text search. The cells are joined with a blank, so a search text may also
    // span two neighbouring cells.
    for (int c = GrillaPrecios::CodigoProveedor; c <= GrillaPrecios::DescripcionKora; ++c)
        partes << g.TextMatrix(fila, c);
    bool visible = texto.isEmpty() || partes.join(QLatin1Char(' ')).toUpper().contains(texto);
    // The views narrow the text filter's result and never widen it. A value other than 1, 2 or 3
    // adds no condition. The state was put in upper case above because the words compared here
    // are.
    if (vista == 1)
        visible = visible && conArticulo;
    else if (vista == 2)
        visible = visible && !conArticulo && estado.contains(QLatin1String("ALTA"));
    else if (vista == 3)
        visible = visible && (estado.contains(QLatin1String("REVIS")) ||
                              estado.contains(QLatin1String("SIN COINCIDENCIA")));
    if (soloSeleccionados)
        visible = visible && g.TextMatrix(fila, GrillaPrecios::Aplicar) == QLatin1String("SI");
    return visible;
}

} // namespace corvina::importassistant
