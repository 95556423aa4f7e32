#include "data/CodigoDisposiciones.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"

#include <algorithm>

namespace corvina {

namespace {

QString literal(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

} // namespace

QString CodigoAlineadoEn(const QString& codigo, int ancho)
{
    // Built in one piece: asked for every row of a run.
    const QStringView t = QStringView(codigo).trimmed();
    if (t.isEmpty())
        return QString(codigo.isNull() ? QString() : QStringLiteral(""));
    if (t.size() >= ancho)
        return t.size() == codigo.size() ? codigo : t.toString();
    QString r(ancho, QLatin1Char(' '));
    std::copy(t.begin(), t.end(), r.begin() + (ancho - t.size()));
    return r;
}

QString CondicionCodigo(const QString& columna)
{
    return columna + QStringLiteral(" IN (?, ?)");
}

std::vector<ado::Value> ValoresCodigo(const QString& codigo, int ancho)
{
    const QString t = codigo.trimmed();
    return {ado::Value(t), ado::Value(CodigoAlineadoEn(t, ancho))};
}

QString CondicionCodigoTexto(const QString& columna, const QString& codigo, int ancho)
{
    const QString t = codigo.trimmed();
    return columna + QStringLiteral(" IN (") + literal(t) + QLatin1Char(',') +
           literal(CodigoAlineadoEn(t, ancho)) + QLatin1Char(')');
}

QString OrdenCodigoPreferidoLigado(const QString& columna)
{
    return QStringLiteral(" ORDER BY CASE WHEN ") + columna + QStringLiteral(" = ? THEN 0 ELSE 1 END");
}

QString CodigoPreferido(const QString& codigo, int ancho)
{
    return codigo.startsWith(QLatin1Char(' ')) ? codigo : FmtCodigo(codigo.trimmed(), ancho);
}

QString OrdenCodigoPreferido(const QString& columna, const QString& codigo, int ancho)
{
    return QStringLiteral(" ORDER BY CASE WHEN ") + columna + QStringLiteral(" = ") +
           literal(CodigoPreferido(codigo, ancho)) + QStringLiteral(" THEN 0 ELSE 1 END");
}

QString CodigoLeido(const QString& guardado)
{
    qsizetype fin = guardado.size();
    while (fin > 0 && guardado.at(fin - 1) == QLatin1Char(' '))
        --fin;
    return fin == guardado.size() ? guardado : guardado.left(fin);
}

} // namespace corvina
