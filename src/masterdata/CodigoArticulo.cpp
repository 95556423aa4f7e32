#include "masterdata/CodigoArticulo.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"

#include <algorithm>

namespace corvina {

namespace {

QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

// The layout answered first when both are taken: a code given untrimmed is a stored one.
QString preferido(const QString& codigo)
{
    return codigo.startsWith(QLatin1Char(' ')) ? codigo : FmtCodigo(codigo.trimmed(), 25);
}

} // namespace

QString CodigoAlineado(const QString& codigo)
{
    // Built in one piece: asked for every row of a run.
    const QStringView t = QStringView(codigo).trimmed();
    if (t.isEmpty())
        return QString(codigo.isNull() ? QString() : QStringLiteral(""));
    if (t.size() >= 25)
        return t.size() == codigo.size() ? codigo : t.toString();
    QString r(25, QLatin1Char(' '));
    std::copy(t.begin(), t.end(), r.begin() + (25 - t.size()));
    return r;
}

QString CondicionCodigoArticulo()
{
    return QStringLiteral("IDARTICULO IN (?, ?) ORDER BY CASE WHEN IDARTICULO = ? THEN 0 ELSE 1 END");
}

std::vector<ado::Value> ValoresCodigoArticulo(const QString& codigo)
{
    const QString t = codigo.trimmed();
    return {ado::Value(FmtCodigo(t, 25)), ado::Value(CodigoAlineado(t)), ado::Value(preferido(codigo))};
}

QString EnAmbasDisposiciones(const QString& codigo)
{
    const QString t = codigo.trimmed();
    return QStringLiteral("IN (") + texto(FmtCodigo(t, 25)) + QLatin1Char(',') + texto(CodigoAlineado(t)) +
           QLatin1Char(')');
}

QString OrdenCodigoPreferido(const QString& columna, const QString& codigo)
{
    return QStringLiteral(" ORDER BY CASE WHEN ") + columna + QStringLiteral(" = ") +
           texto(preferido(codigo)) + QStringLiteral(" THEN 0 ELSE 1 END");
}

std::optional<QString> CodigoGuardado(const QString& codigo, QString* error)
{
    if (codigo.trimmed().isEmpty())
        return std::nullopt;
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                     CondicionCodigoArticulo(),
                 db.gCnn, ValoresCodigoArticulo(codigo))) {
        if (error && db.gCnn.errors().count() > 0)
            *error = db.gCnn.errors().first().description;
        db.gCnn.errors().clear();
        return std::nullopt;
    }
    if (rs.eof())
        return std::nullopt;
    return TextoCampo(rs.value(0));
}

QString CodigoParaGrabar(const QString& codigo)
{
    const std::optional<QString> guardado = CodigoGuardado(codigo);
    if (!guardado)
        return FmtCodigo(codigo.trimmed(), 25);
    // Leading blanks are the layout; trailing ones only a fixed-width column's padding, which
    // no comparison sees.
    qsizetype fin = guardado->size();
    while (fin > 0 && guardado->at(fin - 1) == QLatin1Char(' '))
        --fin;
    return guardado->left(fin);
}

QString ArticuloNoEncontrado(const QString& codigo)
{
    return QStringLiteral("No se encontro el articulo ") + codigo.trimmed() +
           QStringLiteral(" en la base de datos: no se grabo ningun cambio.");
}

} // namespace corvina
