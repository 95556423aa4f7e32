/*
 * Finds an article whichever way its code is padded, and hands back the code as its row holds it.
 * CondicionCodigoArticulo and ValoresCodigoArticulo belong together: the three question marks take
 * the three values in order, so a change to one needs the matching change in the other.
 * CodigoGuardado joins them into a single look-up.
 */
#include "importassistant/CodigoArticulo.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina::importassistant {

QString CodigoAlineado(const QString& codigo)
{
    const QString t = codigo.trimmed();
    return t.isEmpty() ? t : t.rightJustified(25, QLatin1Char(' '));
}

QString CondicionCodigoArticulo()
{
    return QStringLiteral("IDARTICULO IN (?, ?) ORDER BY CASE WHEN IDARTICULO = ? THEN 0 ELSE 1 END");
}

std::vector<ado::Value> ValoresCodigoArticulo(const QString& codigo)
{
    const QString t = codigo.trimmed();
    // A code given untrimmed is a stored one: its own layout answers first.
    const QString preferido = codigo.startsWith(QLatin1Char(' ')) ? codigo : FmtCodigo(t, 25);
    // Given "ABC", the values are "ABC", 22 blanks plus "ABC", and "ABC" again, so the row with
    // the trimmed code sorts first.
    return {ado::Value(FmtCodigo(t, 25)), ado::Value(CodigoAlineado(t)), ado::Value(preferido)};
}

std::optional<QString> CodigoGuardado(const QString& codigo, QString* error)
{
    if (codigo.trimmed().isEmpty())
        return std::nullopt;
    DB_Dll& db = gDB();
    // Emptied first, so that an error read below belongs to this statement.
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

QString ArticuloNoEncontrado(const QString& codigo)
{
    return QStringLiteral("No se encontro el articulo ") + codigo.trimmed() +
           QStringLiteral(" en la base de datos: no se grabo ningun cambio.");
}

} // namespace corvina::importassistant
