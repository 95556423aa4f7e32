/*
 * Prepares supplier accounts and article codes for comparison, as lists and as SQL text.
 * NormalizarCodigoProv treats the incoming code and ExprCodigoProvSQL the stored one, and a match
 * needs both to drop the same characters.
 */
#include "importassistant/ContextoProveedor.h"

#include "platform/ado/Value.h"
#include "platform/koranet/SqlLiteral.h"

#include <QStringList>

namespace corvina::importassistant {

QString NormalizarAsociados(const QString& lista, const QString& cuentaPrincipal)
{
    if (lista.trimmed().isEmpty())
        return QString();
    const QString principal = cuentaPrincipal.trimmed();
    QStringList resultado;
    for (const QString& parte : lista.split(QLatin1Char(','))) {
        const QString p = parte.trimmed();
        if (p.isEmpty() || p.compare(principal, Qt::CaseInsensitive) == 0)
            continue;
        // "A1, b2 ,a1,P" with main account "P" becomes "A1,b2".
        if (resultado.contains(p, Qt::CaseInsensitive))
            continue;
        resultado << p;
    }
    return resultado.join(QLatin1Char(','));
}

QString TextoProveedoresAsociados(const QString& asociados)
{
    return asociados.isEmpty() ? QString() : QStringLiteral(" - Comparte codigos con: ") + asociados;
}

QString ListaCuentasProveedor(const QString& cuenta, const QString& asociados)
{
    // With account "P" and associates "A1,b2" the result is 'P','A1','b2'. The main account is not
    // removed from the associates here; NormalizarAsociados does that.
    QStringList items;
    if (!cuenta.trimmed().isEmpty())
        items << SQLValue(ado::Value(cuenta.trimmed()), QStringLiteral("'"));
    for (const QString& parte : asociados.split(QLatin1Char(','))) {
        if (!parte.trimmed().isEmpty())
            items << SQLValue(ado::Value(parte.trimmed()), QStringLiteral("'"));
    }
    return items.join(QLatin1Char(','));
}

QString NormalizarCodigoProv(const QString& codigo)
{
    QString c = codigo.trimmed().toUpper();
    for (const QChar quitar :
         {QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('.'), QLatin1Char('/'), QLatin1Char('\\')})
        c.remove(quitar);
    return c;
}

QString ExprCodigoProvSQL()
{
    // One REPLACE for each character removed in NormalizarCodigoProv, so a character added there
    // needs another here. ISNULL turns a missing code into an empty text.
    return QStringLiteral(
        "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(UPPER(LTRIM(RTRIM(ISNULL(CODIGOARTPROVEEDOR,''"
        ")))),'-',''),' ',''),'.',''),'/',''),'\\','')");
}

} // namespace corvina::importassistant
