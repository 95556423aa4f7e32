#include "masterdata/Stock.h"

#include "masterdata/AccesoMaestros.h"
#include "masterdata/CodigoArticulo.h"

#include "common/CfgMasUsadas.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

#include <functional>
#include <optional>

namespace corvina {

using maestros::abrir;
using maestros::hayFila;

namespace {

// The condition on `columna` that takes the article's rows under its code in either layout (the
// family's other programs store letter codes right-aligned too); OrdenCodigoPreferido then puts
// the layout given first.
QString delArticulo(const QString& columna, const QString& codigo)
{
    return columna + QLatin1Char(' ') + EnAmbasDisposiciones(codigo);
}

// A unit code in either stored layout (four characters wide).
QString deUnidad(const QString& columna, const QString& unidad)
{
    return CondicionCodigoTexto(columna, unidad, 4);
}

// Two unit codes are the same unit whatever layout each was read in.
bool mismaUnidad(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A probe of the row (article, first unit, second unit): its coefficient, when there is one.
struct Sonda {
    bool hallada = false;
    double coeficiente = 0;
};

Sonda sondear(const QString& articulo, const QString& primera, const QString& segunda)
{
    ado::Recordset rs;
    abrir(QStringLiteral("SELECT * FROM  S_TA_EQUIV  with(nolock)  WHERE ") +
              delArticulo(QStringLiteral("IdArticulo"), articulo) + QStringLiteral(" AND ") +
              deUnidad(QStringLiteral("IDUNIDAD"), primera) + QStringLiteral(" AND ") +
              deUnidad(QStringLiteral("IDUNIDAD_EQUIV"), segunda) +
              OrdenCodigoPreferido(QStringLiteral("IdArticulo"), articulo),
          rs);
    if (!hayFila(rs))
        return {};
    return {true, rs.value(QStringLiteral("Coeficiente")).toDouble()};
}

// Errors of the equivalence search go to the data-access class's operator dialog.
bool pasoProtegido(const std::function<void()>& paso)
{
    return maestros::pasoProtegido(paso, [](const ErrorInfo& e) {
        return gDB().TratamientoErrores(e, std::nullopt, QStringLiteral("IdArticuloTieneEquivalencias"));
    });
}

} // namespace

QString UnidadBaseArticulo(const QString& IdArticulo)
{
    ado::Recordset rs;
    abrir(QStringLiteral("SELECT IDUNIDAD FROM V_MA_ARTICULOS WHERE ") +
              delArticulo(QStringLiteral("IDARTICULO"), IdArticulo) +
              OrdenCodigoPreferido(QStringLiteral("IDARTICULO"), IdArticulo),
          rs);
    return maestros::campo(rs, QStringLiteral("idUnidad")).trimmed();
}

bool IdArticuloTieneEquivalencias(const QString& IdArticulo, const QString& Unidad, QString& Operador,
                                  QString& UnidadEquiv, double& Coeficiente, bool& SinUnidad)
{
    Coeficiente = 0;
    SinUnidad = false;
    QString e = UnidadEquiv;
    if (e.isEmpty() && !pasoProtegido([&] { e = UnidadBaseArticulo(IdArticulo); }))
        return false;
    if (e.trimmed().isEmpty()) {
        SinUnidad = true;
        return false;
    }
    UnidadEquiv = e;
    const QString& u = Unidad;

    Sonda c;
    if (!pasoProtegido([&] { c = sondear(IdArticulo, e, u); }))
        return false;
    if (c.hallada) {
        Coeficiente = c.coeficiente;
        Operador = QStringLiteral("/");
        return true;
    }
    if (!pasoProtegido([&] { c = sondear(IdArticulo, u, e); }))
        return false;
    if (c.hallada) {
        Coeficiente = c.coeficiente;
        Operador = QStringLiteral("*");
        return true;
    }
    if (!mismaUnidad(u, gUnidadKG))
        return false;

    // Through the base unit B: one E holds c1 B and one KG holds c2 B, so one E holds c1 / c2
    // KG. (Multiplying here would price a box of 12 units at 4 units per kg 16 times too low.)
    std::optional<QString> base;
    if (!pasoProtegido([&] {
            ado::Recordset rs;
            abrir(QStringLiteral("SELECT IDUNIDAD FROM V_MA_ARTICULOS  with(nolock)  WHERE ") +
                      delArticulo(QStringLiteral("IdArticulo"), IdArticulo) +
                      OrdenCodigoPreferido(QStringLiteral("IdArticulo"), IdArticulo),
                  rs);
            if (hayFila(rs))
                base = maestros::campo(rs, QStringLiteral("idUnidad"));
        }))
        return false;
    if (!base || mismaUnidad(e, *base))
        return false;
    Sonda c1;
    Sonda c2;
    if (!pasoProtegido([&] { c1 = sondear(IdArticulo, e, *base); }) || !c1.hallada)
        return false;
    if (!pasoProtegido([&] { c2 = sondear(IdArticulo, u, *base); }) || !c2.hallada || c2.coeficiente == 0)
        return false;
    Coeficiente = c1.coeficiente / c2.coeficiente;
    Operador = QStringLiteral("/");
    return true;
}

double ConvertirCantidadUnidad(const QString& IdArticulo, QString& UnidadOrigen, double Cantidad,
                               const QString& UnidadDestino)
{
    if (Cantidad == 0)
        return 0;
    if (mismaUnidad(UnidadOrigen, UnidadDestino))
        return Cantidad;
    QString operador;
    double coeficiente = 0;
    bool sinUnidad = false;
    // No equivalence is 0, never the quantity itself: the run reports the article and leaves its
    // price alone instead of storing a bundle price as a unit price.
    if (!IdArticuloTieneEquivalencias(IdArticulo, UnidadDestino, operador, UnidadOrigen, coeficiente,
                                      sinUnidad))
        return 0;
    if (operador == QLatin1String("*"))
        return Cantidad * coeficiente;
    if (operador == QLatin1String("/"))
        return coeficiente == 0 ? 0 : Cantidad / coeficiente;
    return 0;
}

Money AplicarEquivalencia(const Money& Importe, const QString& Operador, double Coeficiente)
{
    if (Coeficiente == 0 || Importe.isZero())
        return Importe;
    if (Operador == QLatin1String("*"))
        return Cy(Importe.toDouble() * Coeficiente);
    if (Operador == QLatin1String("/"))
        return Cy(Importe.toDouble() / Coeficiente);
    return Money();
}

} // namespace corvina
