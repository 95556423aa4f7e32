/*
 * Writes values as the text of SQL literals and sorts ADO type codes into classes. ADOComilla
 * links the two halves: it turns a field's type code into the quote mark that SQLValue takes as
 * `tipo`. Date literals depend on the dialect of the main connection at the moment of the call.
 */
#include "platform/koranet/SqlLiteral.h"

#include "platform/koranet/KoraUtil.h"

namespace corvina {

namespace {

// O'Higgins becomes 'O''Higgins'; the doubling comes before the outer quotes are added, so those
// stay single.
QString quoted(const QString& text)
{
    QString body = text;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

// A date as an unambiguous literal body of the main connection's dialect; never regional text.
QString dateLiteralBody(const QDateTime& when)
{
    // SQL Server reads the form with "T" the same way whatever the session's language or date
    // order.
    if (DialectoPrincipal() == ado::Dialect::SqlServer)
        return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Money amountOf(const ado::Value& v)
{
    if (v.isNull())
        return Money();
    // Currency and integer values are converted directly, without passing through text.
    if (const auto* c = std::get_if<ado::CurrencyRaw>(&v.storage()))
        return Money::fromCurrencyRaw(*c);
    if (const auto* i = std::get_if<std::int64_t>(&v.storage()))
        return Money::fromInt(*i);
    // Doubles go through their text (15 significant digits), so a tie such as 2.00015 is
    // decided on the digits the user sees, not on the binary approximation.
    return TextoAMoneda(TextoCampo(v));
}

} // namespace

QString SQLValue(const ado::Value& valor, const QString& tipo)
{
    // Comes before the Null test because a Null amount is written as 0, not as NULL.
    if (tipo == QLatin1String("@"))
        return amountOf(valor).toString();
    if (valor.isNull())
        return QStringLiteral("NULL");
    if (tipo == QLatin1String("'")) {
        // An invalid date does not take this branch; its TextoCampo is quoted like any other text.
        if (const auto* when = std::get_if<QDateTime>(&valor.storage()); when && when->isValid())
            return QLatin1Char('\'') + dateLiteralBody(*when) + QLatin1Char('\'');
        return quoted(TextoCampo(valor));
    }
    return TextoCampo(valor);
}

QString SQLValue(const Money& valor, const QString& tipo)
{
    return SQLValue(ado::Value(valor.toCurrencyRaw()), tipo);
}

QString SQLValue2(const ado::Value& valor, const QString& tipo)
{
    return SQLValue(valor, tipo);
}

bool adodate(int qtype)
{
    switch (qtype) {
    case 7:
    case 64:
    case 133:
    case 134:
    case 135:
    case 137:
        return true;
    default:
        return false;
    }
}

bool ADOText(int qtype)
{
    switch (qtype) {
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return true;
    default:
        return false;
    }
}

bool ADONumeric(int qtype)
{
    switch (qtype) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131:
        return true;
    default:
        return false;
    }
}

bool ADOCurrency(int qtype)
{
    return qtype == 6;
}
bool ADOBoolean(int qtype)
{
    return qtype == 11;
}

// Code 200 gives "'" and code 3 gives "". A code that belongs to no class also gives "", so its
// value would be written unquoted.
QString ADOComilla(int qtype)
{
    return adodate(qtype) || ADOText(qtype) ? QStringLiteral("'") : QString();
}

QString pJETOLEDB40()
{
    return QStringLiteral("Microsoft.Jet.OLEDB.4.0");
}
QString pJETOLEDB35()
{
    return QStringLiteral("Microsoft.Jet.OLEDB.3.51");
}
QString pSQLOLEDB()
{
    return QStringLiteral("SQLOLEDB");
}

} // namespace corvina
