#pragma once
// A field or parameter value, as an ADO Variant held it: Null, a whole number, a double,
// a currency amount (64-bit, four implied decimals), text, a date-time, a Boolean or bytes.

#include "platform/ado/DateTimeText.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace ado {

struct Null {
    bool operator==(const Null&) const = default;
};

// Currency as raw ten-thousandths (12.3456 is 123456); the money type of the program converts.
struct CurrencyRaw {
    std::int64_t raw = 0;
    bool operator==(const CurrencyRaw&) const = default;
};

class Value {
public:
    using Storage =
        std::variant<Null, std::int64_t, double, CurrencyRaw, QString, QDateTime, bool, QByteArray>;

    Value() = default;
    Value(Null) {}
    Value(int v) : m_v(std::int64_t{v}) {}
    Value(std::int64_t v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(CurrencyRaw v) : m_v(v) {}
    Value(const QString& v) : m_v(v) {}
    Value(const char* v) : m_v(QString::fromUtf8(v)) {}
    Value(const QDateTime& v) : m_v(v) {}
    Value(bool v) : m_v(v) {}
    Value(const QByteArray& v) : m_v(v) {}

    bool isNull() const { return std::holds_alternative<Null>(m_v); }
    bool isText() const { return std::holds_alternative<QString>(m_v); }
    bool isNumber() const; // whole number, double or currency
    const Storage& storage() const { return m_v; }

    // Conversions as VB did them for the types the program reads; Null gives the empty
    // value of the target type. Numbers from text read "." as the decimal point.
    QString toString() const;     // numbers in invariant form ("12.5"), dates ISO "yyyy-MM-dd HH:mm:ss"
    std::int64_t toInt64() const; // rounds halves to even; text read as a number, else 0
    double toDouble() const;
    CurrencyRaw toCurrency() const; // rounds halves to even at four decimals
    bool toBool() const;            // non-zero numbers, "true"/"-1"/"1" texts
    QDateTime toDateTime() const;   // parses ISO text
    QByteArray toBytes() const;

    bool operator==(const Value& other) const = default;

private:
    Storage m_v;
};

// Date-time text as the databases hold it: "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]", with a blank or
// "T" between date and time. Invalid QDateTime when the text is not of that form (canonicalDateTimeText,
// in DateTimeText.h, writes them).
QDateTime parseIsoDateTime(const QString& text);

} // namespace ado
