#include "importassistant/ComparadorArticulos.h"

#include "importassistant/ContextoProveedor.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ValueFormats.h"

#include <cmath>

namespace corvina::importassistant {

QString FmtUnidades(double unidades)
{
    QString t = QString::number(std::round(unidades * 10000) / 10000, 'f', 4);
    while (t.contains(QLatin1Char('.')) && t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

void CalcularPreciosFila(GrillaPrecios& g, int fila, Money actual, Money recibido, double udsXBl,
                         double descuentoLista)
{
    double nuevo = recibido.toDouble();
    if (descuentoLista > 0 && descuentoLista < 100)
        nuevo = nuevo - nuevo * descuentoLista / 100;
    if (udsXBl > 0)
        nuevo = nuevo / udsXBl;
    const Money precioNuevo = Cy(nuevo);
    const Money diferencia = precioNuevo - actual;
    g.setTextMatrix(fila, GrillaPrecios::PrecioNuevo, FmtMoneda(precioNuevo, -1));
    g.setTextMatrix(fila, GrillaPrecios::Diferencia, FmtMoneda(diferencia, -1));
    const double pct = actual.isZero() ? 0 : diferencia.toDouble() / actual.toDouble() * 100;
    g.setTextMatrix(fila, GrillaPrecios::DiferenciaPct, FmtMoneda(Cy(pct), 2) + QLatin1Char('%'));
}

void ComparadorBasico::CompararArticulo(GrillaPrecios& g, const ContextoComparacion& ctx,
                                        const QString& codigo, const QString& barra,
                                        const QString& descripcion, Money precio, double udsXBl)
{
    DB_Dll& db = gDB();
    const QString campos = QStringLiteral("SELECT TOP 1 IDARTICULO, DESCRIPCION, ") + ctx.columnaPrecio +
                           QStringLiteral(" FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ");
    QString id, desc, estado;
    Money actual;
    const auto probar = [&](const QString& condicion, const std::vector<ado::Value>& parametros,
                            const QString& motivo) {
        if (!id.isEmpty())
            return;
        ado::Recordset rs;
        if (!rs.open(campos + condicion, db.gCnn, parametros)) {
            db.gCnn.errors().clear();
            return;
        }
        if (rs.eof())
            return;
        id = TextoCampo(rs.value(0)).trimmed();
        desc = TextoCampo(rs.value(1)).trimmed();
        actual = TextoAMoneda(TextoCampo(rs.value(2)));
        estado = motivo;
    };
    const QString cuentas = ListaCuentasProveedor(ctx.cuenta, ctx.asociados);
    const QString normal = NormalizarCodigoProv(codigo);
    if (!cuentas.isEmpty() && !normal.isEmpty())
        probar(QStringLiteral("LTRIM(RTRIM(CUENTAPROVEEDOR)) IN (") + cuentas + QStringLiteral(") AND ") +
                   ExprCodigoProvSQL() + QStringLiteral("=?"),
               {ado::Value(normal)}, QStringLiteral("Codigo proveedor"));
    if (!barra.trimmed().isEmpty())
        probar(QStringLiteral("LTRIM(RTRIM(CODIGOBARRA))=?"), {ado::Value(barra.trimmed())},
               QStringLiteral("Codigo de barra"));
    if (!descripcion.trimmed().isEmpty())
        probar(QStringLiteral("UPPER(LTRIM(RTRIM(DESCRIPCION)))=?"),
               {ado::Value(descripcion.trimmed().toUpper())}, QStringLiteral("Descripcion exacta"));

    const int fila = g.NuevaFila();
    const double uds = udsXBl > 1 ? udsXBl : 1;
    g.setTextMatrix(fila, GrillaPrecios::Aplicar, id.isEmpty() ? QStringLiteral("NO") : QStringLiteral("SI"));
    g.setTextMatrix(fila, GrillaPrecios::Estado, id.isEmpty() ? QStringLiteral("Sin coincidencia") : estado);
    g.setTextMatrix(fila, GrillaPrecios::CodigoProveedor, codigo);
    g.setTextMatrix(fila, GrillaPrecios::CodigoBarra, barra);
    g.setTextMatrix(fila, GrillaPrecios::DescripcionRecibida, descripcion);
    g.setTextMatrix(fila, GrillaPrecios::IdArticulo, id);
    g.setTextMatrix(fila, GrillaPrecios::DescripcionKora, desc);
    g.setTextMatrix(fila, GrillaPrecios::Clase, ctx.columnaPrecio);
    g.setTextMatrix(fila, GrillaPrecios::PrecioActual, FmtMoneda(actual, -1));
    g.setTextMatrix(fila, GrillaPrecios::PrecioRecibido, FmtMoneda(precio, -1));
    g.setTextMatrix(fila, GrillaPrecios::UdsXBl, FmtUnidades(uds));
    g.setTextMatrix(fila, GrillaPrecios::Score, id.isEmpty() ? QString() : QStringLiteral("100%"));
    g.setRowData(fila, 0);
    CalcularPreciosFila(g, fila, actual, precio, uds, ctx.descuentoLista);
}

} // namespace corvina::importassistant
