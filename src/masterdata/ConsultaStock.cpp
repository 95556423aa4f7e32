/*
 * Turns a field list, a filter and a typed text into one T-SQL SELECT over the articles (alias A)
 * and their stock view (alias S), by string work alone. ArmarConsultaStock drives the rest and
 * reads the filter twice: once for the WHERE without the depot group, once for that group alone,
 * which goes into the join. It calls neither AplicaConsultaStock nor OpcionesVistaIndexada, so
 * choosing this statement and preparing the connection are up to the caller.
 */
#include "masterdata/ConsultaStock.h"

#include "platform/ado/Value.h"
#include "platform/koranet/SqlLiteral.h"

#include <QRegularExpression>
#include <QStringList>

namespace corvina {

QString ReemplazarSinCaso(QString texto, const QString& buscado, const QString& por)
{
    qsizetype p = 0;
    while ((p = texto.indexOf(buscado, p, Qt::CaseInsensitive)) >= 0) {
        texto.replace(p, buscado.size(), por);
        // Skipping the inserted text keeps the loop finite when it contains the searched word, as
        // with "Deposito" replaced by "S.IdDeposito".
        p += por.size();
    }
    return texto;
}

QString OpcionesVistaIndexada()
{
    // SQL Server uses the index of a view only on a connection with these settings. The join in
    // ArmarConsultaStock depends on that through NOEXPAND.
    return QStringLiteral(
        "SET QUOTED_IDENTIFIER ON; SET ANSI_NULLS ON; SET ANSI_PADDING ON; SET ANSI_WARNINGS ON; "
        "SET ARITHABORT ON; SET CONCAT_NULL_YIELDS_NULL ON; SET NUMERIC_ROUNDABORT OFF; ");
}

bool AplicaConsultaStock(const QString& tabla, const QString& campos)
{
    if (tabla.trimmed().compare(QStringLiteral("STK_MA_ARTICULOS"), Qt::CaseInsensitive) != 0)
        return false;
    for (const char* columna : {"DescFamilia", "DescRubro", "DescMarca", "DescProveedor"})
        if (campos.contains(QLatin1String(columna), Qt::CaseInsensitive))
            return false;
    return true;
}

QString AliasArticulo(const QString& texto)
{
    return ReemplazarSinCaso(
        ReemplazarSinCaso(texto, QStringLiteral("STK_MA_ARTICULOS."), QStringLiteral("A.")),
        QStringLiteral("V_MA_ARTICULOS."), QStringLiteral("A."));
}

// Example: "IdArticulo, Deposito" becomes "A.IdArticulo,S.IdDeposito AS Deposito". Empty items are
// dropped, so a doubled comma leaves no gap.
QString ArmarCamposStock(const QString& campos)
{
    QStringList items;
    for (const QString& crudo : campos.split(QLatin1Char(','))) {
        const QString item = AliasArticulo(crudo.trimmed());
        if (item.isEmpty())
            continue;
        const QString mayus = item.toUpper();
        if (mayus == QStringLiteral("DEPOSITO"))
            items << QStringLiteral("S.IdDeposito AS Deposito");
        else if (mayus == QStringLiteral("STOCK"))
            items << QStringLiteral("ISNULL(CAST(S.CantidadUD AS decimal(15,2)),0) AS Stock");
        else if (mayus == QStringLiteral("PUNTOPEDIDO"))
            items << QStringLiteral("A.PuntoPedido AS PuntoPedido");
        else if (!item.contains(QLatin1Char('(')) && !item.contains(QLatin1Char('.')))
            items << QStringLiteral("A.") + item;
        else
            items << item;
    }
    return items.join(QLatin1Char(','));
}

QString ArmarCondicionesStock(const QString& filtro)
{
    QString texto = filtro;
    const qsizetype inicio = texto.indexOf(QStringLiteral("(DEPOSITO"), 0, Qt::CaseInsensitive);
    if (inicio >= 0) {
        const qsizetype fin = texto.indexOf(QLatin1Char(')'), inicio);
        if (fin >= 0) {
            // A group between two conditions leaves their two ANDs side by side: one is enough.
            const QString antes = texto.left(inicio).trimmed();
            const QString despues = texto.mid(fin + 1).trimmed();
            static const QRegularExpression andFinal(QStringLiteral("\\s*\\bAND$"),
                                                     QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression andInicial(QStringLiteral("^AND\\b\\s*"),
                                                       QRegularExpression::CaseInsensitiveOption);
            if (andFinal.match(antes).hasMatch() && andInicial.match(despues).hasMatch())
                texto = antes + QLatin1Char(' ') + QString(despues).remove(andInicial);
            else
                texto = (antes + QLatin1Char(' ') + despues);
            texto = texto.trimmed();
        }
        // A group at either end leaves one loose AND: "(DEPOSITO=1) AND X=2" has become "AND X=2"
        // and ends as "X=2". ArmarConsultaStock adds its own AND, so one left here would break the
        // statement.
        if (texto.startsWith(QStringLiteral("AND "), Qt::CaseInsensitive))
            texto = texto.mid(4).trimmed();
        if (texto.endsWith(QStringLiteral(" AND"), Qt::CaseInsensitive))
            texto = texto.left(texto.size() - 4).trimmed();
    }
    return AliasArticulo(texto);
}

// The group belongs in the ON clause, not the WHERE: articles without stock in that depot then
// stay in the result instead of vanishing. "(DEPOSITO = 2)" gives " AND (S.IdDeposito = 2)". The
// group must be located exactly as in ArmarCondicionesStock, or the condition would be lost or
// applied twice.
QString ArmarCondicionDeposito(const QString& filtro)
{
    const qsizetype inicio = filtro.indexOf(QStringLiteral("(DEPOSITO"), 0, Qt::CaseInsensitive);
    if (inicio < 0)
        return QString();
    const qsizetype fin = filtro.indexOf(QLatin1Char(')'), inicio);
    if (fin < 0)
        return QString();
    return QStringLiteral(" AND ") + ReemplazarSinCaso(filtro.mid(inicio, fin - inicio + 1),
                                                       QStringLiteral("Deposito"),
                                                       QStringLiteral("S.IdDeposito"));
}

QString TextoLiteralLike(const QString& texto)
{
    QString r;
    for (QChar c : texto) {
        // In T-SQL a wildcard inside brackets stands for itself: "50%" becomes "50[%]". A lone "]"
        // is already literal.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            r += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            r += c;
    }
    return r;
}

QString PatronLike(const QString& patron)
{
    return SQLValue(ado::Value(patron), QStringLiteral("'"));
}

QString ArmarConsultaStock(long limite, const QString& campos, const QString& union_,
                           const QString& campoBusqueda, const QString& texto, const QString& filtro,
                           bool likeEnCualquierParte)
{
    const QString lista = ArmarCamposStock(campos);
    const QString condiciones = ArmarCondicionesStock(filtro);
    const QString deposito = ArmarCondicionDeposito(filtro);
    QString campo = AliasArticulo(campoBusqueda);
    if (!campo.contains(QLatin1Char('.')))
        campo = QStringLiteral("A.") + campo;
    // Escaping has to come before the wildcards are added, or those would be bracketed too. Typed
    // "tor 50%" gives '%tor%50[%]%' when likeEnCualquierParte is set and 'tor 50[%]%' otherwise.
    const QString buscado = TextoLiteralLike(texto.trimmed());
    const QString like =
        likeEnCualquierParte
            ? campo + QStringLiteral(" LIKE ") +
                  PatronLike(QLatin1Char('%') + QString(buscado).replace(QLatin1Char(' '), QLatin1Char('%')) +
                             QLatin1Char('%'))
            : campo + QStringLiteral(" LIKE ") + PatronLike(buscado + QLatin1Char('%'));
    QString sentencia =
        QStringLiteral("SELECT TOP ") + QString::number(limite) + QLatin1Char(' ') + lista +
        QStringLiteral(" FROM V_MA_ARTICULOS A WITH(NOLOCK) ") + AliasArticulo(union_) +
        QStringLiteral(" LEFT JOIN Stk_Stock_UDKG S WITH(NOEXPAND) ON A.IDARTICULO = S.IDArticulo") +
        deposito + QStringLiteral(" WHERE ") + like;
    // A filter holding just the depot group is empty by now, and an AND with nothing after it
    // would be a syntax error.
    if (!condiciones.trimmed().isEmpty())
        sentencia += QStringLiteral(" AND ") + condiciones;
    return sentencia;
}

} // namespace corvina
