/*
 * Derives a code's two stored forms, trimmed and padded on the left, and builds the SQL fragments
 * that match them. A condition with question marks goes with a function that returns its values in
 * the same order, so the two must change together; the text variants write the values in as
 * literals. Where a table is named, a NOT EXISTS test lets the other form match only while that
 * table has no row holding it exactly. Column and table names enter the SQL as given.
 */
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
    // A null code stays null, while an empty or blank one becomes an empty string that is not
    // null.
    if (t.isEmpty())
        return QString(codigo.isNull() ? QString() : QStringLiteral(""));
    if (t.size() >= ancho)
        return t.size() == codigo.size() ? codigo : t.toString();
    // The buffer starts uninitialised, so the two steps below must fill all of it: "12A" in 6 gets
    // three blanks, then its three characters.
    QString r(ancho, Qt::Uninitialized);
    QChar* salida = r.data();
    std::fill(salida, salida + (ancho - t.size()), QLatin1Char(' '));
    std::copy(t.begin(), t.end(), salida + (ancho - t.size()));
    return r;
}

QString CondicionCodigo(const QString& columna)
{
    return columna + QStringLiteral(" IN (?, ?)");
}

std::vector<ado::Value> ValoresCodigo(const QString& codigo, int ancho)
{
    const QString t = codigo.trimmed();
    // For a code that fills the width both values are equal, which an IN list tolerates.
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
    // Only a leading blank marks the code as already laid out; trailing blanks alone do not.
    return codigo.startsWith(QLatin1Char(' ')) ? codigo : FmtCodigo(codigo.trimmed(), ancho);
}

QString OrdenCodigoPreferido(const QString& columna, const QString& codigo, int ancho)
{
    return QStringLiteral(" ORDER BY CASE WHEN ") + columna + QStringLiteral(" = ") +
           literal(CodigoPreferido(codigo, ancho)) + QStringLiteral(" THEN 0 ELSE 1 END");
}

QString OtraDisposicion(const QString& guardado, int ancho)
{
    const QString t = guardado.trimmed();
    // In width 6, "   12A" gives "12A" and the reverse. A code that fills the width gives itself,
    // and still matches through the first equality of the conditions.
    return guardado.startsWith(QLatin1Char(' ')) ? t : CodigoAlineadoEn(t, ancho);
}

QString CondicionCodigoDe(const QString& columna, const QString& tabla, const QString& columnaTabla)
{
    // AND binds tighter than OR, so NOT EXISTS restricts the second equality alone; the outer
    // parentheses let a caller add further AND terms.
    return QStringLiteral("(") + columna + QStringLiteral(" = ? OR ") + columna +
           QStringLiteral(" = ? AND NOT EXISTS (SELECT 1 FROM ") + tabla + QStringLiteral(" WHERE ") +
           columnaTabla + QStringLiteral(" = ?))");
}

std::vector<ado::Value> ValoresCodigoDe(const QString& guardado, int ancho)
{
    const QString otra = OtraDisposicion(guardado, ancho);
    // The other layout goes in twice: once for the second equality, once for the subquery.
    return {ado::Value(guardado), ado::Value(otra), ado::Value(otra)};
}

QString CondicionCodigoDe(const QString& columna, const QString& tabla, const QString& columnaTabla,
                          bool soloGuardado)
{
    // The flag must be the same here and in ValoresCodigoDe: one question mark with it, three
    // without.
    return soloGuardado ? columna + QStringLiteral(" = ?") : CondicionCodigoDe(columna, tabla, columnaTabla);
}

std::vector<ado::Value> ValoresCodigoDe(const QString& guardado, int ancho, bool soloGuardado)
{
    if (soloGuardado)
        return {ado::Value(guardado)};
    return ValoresCodigoDe(guardado, ancho);
}

QString CondicionCodigoDeTexto(const QString& columna, const QString& tabla, const QString& columnaTabla,
                               const QString& guardado, int ancho)
{
    const QString otra = literal(OtraDisposicion(guardado, ancho));
    return QStringLiteral("(") + columna + QStringLiteral(" = ") + literal(guardado) +
           QStringLiteral(" OR ") + columna + QStringLiteral(" = ") + otra +
           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + tabla + QStringLiteral(" WHERE ") +
           columnaTabla + QStringLiteral(" = ") + otra + QStringLiteral("))");
}

QString CondicionUnionCodigo(const QString& columna, const QString& tabla, const QString& otra, int ancho)
{
    // The subquery reads the table under its own alias, so a qualifier is dropped: "A.Codigo"
    // gives "Codigo". Without a dot, lastIndexOf's -1 plus 1 keeps the whole name.
    const QString nombre = columna.mid(columna.lastIndexOf(QLatin1Char('.')) + 1);
    const QString recortada = QStringLiteral("LTRIM(RTRIM(") + otra + QStringLiteral("))");
    const QString n = QString::number(ancho);
    // The server does the padding here, as the code comes from a column: in width 4, four blanks
    // plus "7" cut to the right 4 characters give "   7". The alias keeps the inner column apart
    // from the outer row's.
    return QStringLiteral("(") + columna + QStringLiteral(" = ") + otra + QStringLiteral(" OR ") + columna +
           QStringLiteral(" IN (") + recortada + QStringLiteral(", RIGHT('") +
           QString(ancho, QLatin1Char(' ')) + QStringLiteral("' + ") + recortada + QStringLiteral(", ") + n +
           QStringLiteral(")) AND NOT EXISTS (SELECT 1 FROM ") + tabla +
           QStringLiteral(" CodigoExacto WHERE CodigoExacto.") + nombre + QStringLiteral(" = ") + otra +
           QStringLiteral("))");
}

QString CodigoLeido(const QString& guardado)
{
    // Not trimmed(), which would take the leading blanks too: "  7  " becomes "  7", and a code of
    // blanks alone becomes empty.
    qsizetype fin = guardado.size();
    while (fin > 0 && guardado.at(fin - 1) == QLatin1Char(' '))
        --fin;
    return fin == guardado.size() ? guardado : guardado.left(fin);
}

} // namespace corvina
