/*
 * Converts a stored value to the type the caller asks for. Each conversion visits the variant with
 * one lambda per stored type, and a value with no meaning in the target type gives zero, false,
 * empty or an invalid date-time instead of an error. Text that should be a number goes through the
 * exact decimal parser, so digits are not lost in a double on the way to an integer or currency.
 * The helpers at the top hold the shared rounding, text and day-count rules.
 */
#include "platform/ado/Value.h"

#include "platform/ado/DecimalText.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace ado {

namespace {

// Joins several lambdas into one callable for std::visit. Overload resolution prefers the exact
// parameter type, so bool, std::int64_t and double each reach their own lambda in spite of the
// implicit conversions between them.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Rounds to the nearest whole number, halves to the even neighbour (as VB's CLng/CCur).
std::int64_t roundHalfEven(double v)
{
    // Must come first: NaN fails both range tests below, and casting it to an integer is
    // undefined.
    if (std::isnan(v))
        return 0;
    // The constant is 2^63, one more than the largest std::int64_t, which a double cannot hold
    // exactly. Values from there up are clamped, because the cast at the end would be undefined
    // for them.
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    // std::round takes halves away from zero, so exact halves are redone through v / 2: 2.5 gives
    // 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
    double r = std::round(v);
    if (std::fabs(v - std::trunc(v)) == 0.5)
        r = 2.0 * std::round(v / 2.0);
    return static_cast<std::int64_t>(r);
}

QString shortestText(double v)
{
    // The fewest digits that read back as the same double: 0.1 gives "0.1", not its long binary
    // expansion.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Exact decimal text ("-12.34567", "1e3") to ten-thousandths, halves to even. False when the
// text is not a number or does not fit.
bool decimalTextToRaw(const QString& text, std::int64_t& raw)
{
    const std::optional<decimal::Decimal> d = decimal::parseInvariant(text.trimmed());
    if (!d)
        return false;
    const std::optional<std::int64_t> scaled = decimal::toScaled(*d, 4);
    if (!scaled)
        return false;
    // Written only on success, so after a false return the caller's own starting value is still
    // there.
    raw = *scaled;
    return true;
}

QString currencyText(std::int64_t raw)
{
    const bool negative = raw < 0;
    // Negated as unsigned, because the lowest std::int64_t has no positive counterpart and
    // negating it as signed would overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    QString text = QString::number(magnitude / 10000);
    const std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        // The padding keeps the zeros after the point: raw 10050 leaves fraction 50, which becomes
        // "0050", then "005", and the result is "1.005".
        QString f = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        text += QLatin1Char('.') + f;
    }
    // The sign comes from raw and not from the whole part, which is 0 for raw -5000 ("-0.5").
    return negative ? QLatin1Char('-') + text : text;
}

// OLE automation date: days since 1899-12-30, the fraction is the time of day.
QDateTime fromOleDate(double days)
{
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // The time of day counts forward even before the base date, hence the absolute value: -1.25 is
    // one day back, 1899-12-29, plus a quarter of a day, 06:00.
    const double fraction = std::fabs(days - std::trunc(days));
    const QDateTime d = base.addDays(static_cast<qint64>(std::trunc(days)));
    return d.addMSecs(static_cast<qint64>(std::llround(fraction * 86400000.0)));
}

// Unreadable text gives 0.0; ok tells that apart from a text that really says zero, which toBool
// depends on.
double textToDouble(const QString& text, bool* ok = nullptr)
{
    const std::optional<decimal::Decimal> d = decimal::parseInvariant(text.trimmed());
    if (ok)
        *ok = d.has_value();
    return d ? decimal::toDouble(*d) : 0.0;
}

} // namespace

bool Value::isNumber() const
{
    return std::holds_alternative<std::int64_t>(m_v) || std::holds_alternative<double>(m_v) ||
           std::holds_alternative<CurrencyRaw>(m_v);
}

QString Value::toString() const
{
    return std::visit(Overloaded{
                          [](Null) { return QString(); },
                          [](std::int64_t v) { return QString::number(v); },
                          [](double v) { return shortestText(v); },
                          [](CurrencyRaw v) { return currencyText(v.raw); },
                          [](const QString& v) { return v; },
                          [](const QDateTime& v) {
                              // Milliseconds are dropped here, so a date-time that goes through
                              // text and back keeps whole seconds only.
                              return v.isValid() ? v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                 : QString();
                          },
                          [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); },
                          [](const QByteArray& v) { return QString::fromUtf8(v); },
                      },
                      m_v);
}

std::int64_t Value::toInt64() const
{
    return std::visit(Overloaded{
                          [](Null) -> std::int64_t { return 0; },
                          [](std::int64_t v) { return v; },
                          [](double v) { return roundHalfEven(v); },
                          [](CurrencyRaw v) {
                              // Division truncates toward zero and the remainder keeps the sign,
                              // so each direction has its own test. Raw 25000 is 2 rest 5000 and
                              // stays 2; 35000 is 3 rest 5000 and goes to 4; -35000 goes to -4.
                              const std::int64_t whole = v.raw / 10000;
                              const std::int64_t rest = v.raw % 10000;
                              if (rest > 5000 || (rest == 5000 && (whole % 2) != 0))
                                  return whole + 1;
                              if (rest < -5000 || (rest == -5000 && (whole % 2) != 0))
                                  return whole - 1;
                              return whole;
                          },
                          [](const QString& v) -> std::int64_t {
                              const std::optional<decimal::Decimal> d = decimal::parseInvariant(v.trimmed());
                              if (!d)
                                  return 0;
                              // Tried before any double, which would lose digits of whole numbers
                              // above 2^53. What does not fit goes on to roundHalfEven, which
                              // clamps it.
                              if (const std::optional<std::int64_t> exact = decimal::toScaled(*d, 0))
                                  return *exact;
                              return roundHalfEven(decimal::toDouble(*d));
                          },
                          [](const QDateTime&) -> std::int64_t { return 0; },
                          [](bool v) -> std::int64_t { return v ? -1 : 0; },
                          [](const QByteArray&) -> std::int64_t { return 0; },
                      },
                      m_v);
}

double Value::toDouble() const
{
    return std::visit(Overloaded{
                          [](Null) { return 0.0; },
                          [](std::int64_t v) { return static_cast<double>(v); },
                          [](double v) { return v; },
                          [](CurrencyRaw v) { return static_cast<double>(v.raw) / 10000.0; },
                          [](const QString& v) { return textToDouble(v); },
                          [](const QDateTime&) { return 0.0; },
                          [](bool v) { return v ? -1.0 : 0.0; },
                          [](const QByteArray&) { return 0.0; },
                      },
                      m_v);
}

CurrencyRaw Value::toCurrency() const
{
    return std::visit(Overloaded{
                          [](Null) { return CurrencyRaw{}; },
                          [](std::int64_t v) { return CurrencyRaw{v * 10000}; },
                          [](double v) {
                              // Through the shortest text, so 2.00005 rounds as the decimal it shows.
                              std::int64_t raw = 0;
                              // The fallback is for doubles whose text cannot be scaled, such as
                              // 1e300; roundHalfEven then clamps the product to the range of raw.
                              if (!decimalTextToRaw(shortestText(v), raw))
                                  raw = roundHalfEven(v * 10000.0);
                              return CurrencyRaw{raw};
                          },
                          [](CurrencyRaw v) { return v; },
                          [](const QString& v) {
                              std::int64_t raw = 0;
                              return decimalTextToRaw(v, raw) ? CurrencyRaw{raw} : CurrencyRaw{};
                          },
                          [](const QDateTime&) { return CurrencyRaw{}; },
                          [](bool v) { return CurrencyRaw{v ? -10000 : 0}; },
                          [](const QByteArray&) { return CurrencyRaw{}; },
                      },
                      m_v);
}

bool Value::toBool() const
{
    return std::visit(Overloaded{
                          [](Null) { return false; },
                          [](std::int64_t v) { return v != 0; },
                          [](double v) { return v != 0.0; },
                          [](CurrencyRaw v) { return v.raw != 0; },
                          [](const QString& v) {
                              const QString t = v.trimmed();
                              bool ok = false;
                              const double number = textToDouble(t, &ok);
                              // A readable number decides by itself, so "0.00" is false and "-1"
                              // is true. The words are compared only for other text, and whatever
                              // matches neither is false.
                              if (ok)
                                  return number != 0.0;
                              return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                                     t.compare(QLatin1String("verdadero"), Qt::CaseInsensitive) == 0;
                          },
                          [](const QDateTime&) { return false; },
                          [](bool v) { return v; },
                          [](const QByteArray&) { return false; },
                      },
                      m_v);
}

// Numbers are taken as OLE day counts: 2 is 1900-01-01, and currency raw 15000 is 1.5 days,
// 1899-12-31 12:00. Booleans and bytes give an invalid date-time.
QDateTime Value::toDateTime() const
{
    return std::visit(Overloaded{
                          [](Null) { return QDateTime(); },
                          [](std::int64_t v) { return fromOleDate(static_cast<double>(v)); },
                          [](double v) { return fromOleDate(v); },
                          [](CurrencyRaw v) { return fromOleDate(static_cast<double>(v.raw) / 10000.0); },
                          [](const QString& v) { return parseIsoDateTime(v); },
                          [](const QDateTime& v) { return v; },
                          [](bool) { return QDateTime(); },
                          [](const QByteArray&) { return QDateTime(); },
                      },
                      m_v);
}

QByteArray Value::toBytes() const
{
    if (const auto* bytes = std::get_if<QByteArray>(&m_v))
        return *bytes;
    if (isNull())
        return {};
    // Other types give the UTF-8 bytes of their text form, so 12.5 becomes the four bytes of
    // "12.5".
    return toString().toUtf8();
}

QDateTime parseIsoDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 10)
        return {};
    // The date must fill exactly the first ten characters; month and day need their leading zeros.
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    if (t.size() == 10)
        return QDateTime(date, QTime(0, 0));
    if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
        return {};
    QString timeText = t.mid(11);
    QTime time = QTime::fromString(timeText, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime::fromString(timeText, QStringLiteral("HH:mm"));
    // A bad time rejects the whole text; it does not fall back to midnight of a valid date.
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace ado
