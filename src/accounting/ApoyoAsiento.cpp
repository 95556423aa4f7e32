/*
 * Converts between texts, dates, numbers and field values for the accounting rules and opens the
 * recordsets they read. A conversion that must succeed throws a numbered error, while the optional
 * forms return std::nullopt and leave the decision to the caller. The date readers share
 * leerFecha, so a change to the accepted formats there reaches fechaDeTexto and fechaDeValor too.
 * Statements run on the shared gDB() connection.
 */
#include "accounting/ApoyoAsiento.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"

#include <QRegularExpression>
#include <cmath>

namespace corvina::asiento {

std::int64_t enteroSQL(const QString& texto, const QString& que)
{
    // Eighteen digits at most keep the value inside 64 bits, so toLongLong below cannot overflow.
    static const QRegularExpression entero(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString t = texto.trimmed();
    if (!entero.match(t).hasMatch())
        throw NumberedError(ErrorNumber::TypeMismatch,
                            QStringLiteral("%1 debe ser un número entero: \"%2\"").arg(que, texto));
    return t.toLongLong();
}

QString textoSQL(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

QString fechaSQL(const QDate& fecha)
{
    return QLatin1Char('\'') + fecha.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 00:00:00'");
}

std::optional<QDate> leerFecha(const QString& texto)
{
    QString t = texto.trimmed();
    const int corte = t.indexOf(QLatin1Char(' '));
    // A blank is the one separator recognised before a time: "2024-01-31T10:00" stays whole and
    // matches neither pattern.
    if (corte > 0)
        t = t.left(corte);
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression dma(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    int d = 0, m = 0, a = 0;
    if (const auto mi = iso.match(t); mi.hasMatch()) {
        a = mi.captured(1).toInt();
        m = mi.captured(2).toInt();
        d = mi.captured(3).toInt();
    } else if (const auto md = dma.match(t); md.hasMatch()) {
        d = md.captured(1).toInt();
        m = md.captured(2).toInt();
        a = md.captured(3).toInt();
        // The digit count decides, not the value: "29" becomes 2029 and "30" becomes 1930, but
        // "0029" stays year 29.
        if (md.captured(3).size() == 2)
            a += a < 30 ? 2000 : 1900;
    } else {
        return std::nullopt;
    }
    // The patterns check just the shape; QDate rejects impossible days such as 31/2/2024.
    const QDate f(a, m, d);
    if (!f.isValid())
        return std::nullopt;
    return f;
}

QDate fechaDeTexto(const QString& texto)
{
    const auto f = leerFecha(texto);
    if (!f)
        throw NumberedError(ErrorNumber::TypeMismatch, QStringLiteral("Fecha no válida: \"%1\"").arg(texto));
    return *f;
}

std::optional<QDate> fechaDeValor(const ado::Value& valor)
{
    // std::nullopt stands for Null alone: a text that forms no date throws through fechaDeTexto at
    // the end.
    if (valor.isNull())
        return std::nullopt;
    if (std::holds_alternative<QDateTime>(valor.storage()))
        return std::get<QDateTime>(valor.storage()).date();
    const QString t = valor.toString();
    // ISO date-times are tried first because leerFecha does not read their "T" form.
    if (const QDateTime iso = ado::parseIsoDateTime(t); iso.isValid())
        return iso.date();
    return fechaDeTexto(t);
}

double numeroInicial(const QString& texto)
{
    return Val(texto);
}

QString textoNumero(double numero)
{
    // Whole numbers go through an integer to avoid an exponent: 1e15 is written
    // "1000000000000000", where the 'g' format with 15 digits would give "1e+15".
    if (std::isfinite(numero) && numero == std::floor(numero) && std::fabs(numero) < 1e18)
        return QString::number(static_cast<std::int64_t>(numero));
    return QString::number(numero, 'g', 15);
}

QString conCeros(std::int64_t numero, int ancho)
{
    // The sign stays outside the padding: -5 with width 4 gives "-0005".
    const QString digitos =
        QString::number(numero < 0 ? -numero : numero).rightJustified(ancho, QLatin1Char('0'));
    return numero < 0 ? QLatin1Char('-') + digitos : digitos;
}

ado::Value campo(const ado::Recordset& rs, const QString& nombre)
{
    if (rs.fieldIndex(nombre) < 0)
        throw NumberedError(3265,
                            QStringLiteral("No se encontró el elemento en la colección: %1").arg(nombre));
    return rs.value(nombre);
}

void abrir(const QString& sql, ado::Recordset& rs)
{
    QString sentencia = sql;
    DB_Dll& db = gDB();
    db.AbrirRecordset(sentencia, rs, &db.gCnn, 2, 3, -1, true);
    if (!rs.isOpen())
        throw NumberedError(3704,
                            QStringLiteral("La operación no está permitida si el objeto está cerrado."));
}

bool verdadero(const ado::Value& valor)
{
    // Null is tested first, so toBool is not called on it.
    return !valor.isNull() && valor.toBool();
}

} // namespace corvina::asiento

namespace corvina::asiento {

std::int16_t entero16(const QString& texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    if (!ok)
        throw NumberedError(ErrorNumber::TypeMismatch, QStringLiteral("No es un número: \"%1\"").arg(texto));
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes
    // 32768 and raises overflow.
    const double r = std::nearbyint(v);
    if (r < -32768 || r > 32767)
        raiseError(ErrorNumber::Overflow);
    return static_cast<std::int16_t>(r);
}

} // namespace corvina::asiento
