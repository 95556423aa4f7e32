/*
 * Builds the article query and the name list from the one array kNombresArticulo, and checks a
 * result's columns against that same order.
 */
#include "sync/run/ColumnasArticulo.h"

#include "platform/ado/Recordset.h"

namespace corvina::sync {

const QString& SentenciaColumnasArticulo()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QString sql = [] {
        QString r = QStringLiteral("SELECT ");
        for (const std::string_view nombre : kNombresArticulo)
            r += QLatin1String(nombre.data(), static_cast<qsizetype>(nombre.size())) + QLatin1Char(',');
        // The loop leaves a comma after the last name too, and "PRESENTACION, FROM" would not
        // parse.
        r.chop(1);
        return r + QStringLiteral(" FROM V_MA_ARTICULOS");
    }();
    return sql;
}

const QStringList& NombresColumnasArticulo()
{
    static const QStringList nombres = [] {
        QStringList r;
        for (const std::string_view nombre : kNombresArticulo)
            r << QString::fromLatin1(nombre.data(), static_cast<qsizetype>(nombre.size()));
        return r;
    }();
    return nombres;
}

bool ConColumnasArticulo(const std::vector<ado::ColumnInfo>& columnas)
{
    const QStringList& nombres = NombresColumnasArticulo();
    // With equal sizes the loop can index columnas by the positions of nombres, and a result with
    // extra columns fails too.
    if (columnas.size() != static_cast<std::size_t>(nombres.size()))
        return false;
    for (qsizetype i = 0; i < nombres.size(); ++i)
        if (columnas[static_cast<std::size_t>(i)].name.compare(nombres.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

bool ConColumnasArticulo(const ado::Recordset& rs)
{
    return ConColumnasArticulo(rs.columns());
}

} // namespace corvina::sync
