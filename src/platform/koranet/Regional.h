#pragma once
// The regional settings of the program: one settable locale (es-AR by default), used for
// display and wherever a text is said to be "regional". Inside the program numbers are written
// with "."; only what the user sees goes through these.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

namespace corvina {
namespace Regional {

QLocale locale();
// Installs the locale (tests pin es-AR and en-US). Does not touch QLocale::setDefault.
void setLocale(const QLocale& locale);

QChar decimalSeparator(); // "," for es-AR, "." for en-US
QChar groupSeparator();   // "." for es-AR, "," for en-US
QChar dateSeparator();    // "/"
QChar timeSeparator();    // ":"
// The regional count of fractional digits (the Windows "IDIGITS"); 2 unless set.
int fractionalDigits();
void setFractionalDigits(int digits);

// Short date pattern in Qt form, four-digit year: "dd/MM/yyyy" (es-AR), "MM/dd/yyyy" (en-US).
QString shortDatePattern();
// True when the short date reads month first (en-US).
bool monthFirst();

QString formatDate(const QDate& date); // "31/01/2025"
QString formatTime(const QTime& time); // "14:05:09"
// Short date, plus " hh:mm:ss" when the time is not midnight.
QString formatDateTime(const QDateTime& dateTime);
// A number with the regional separators: `decimals` fixed places, group separators on request.
QString formatNumber(double value, int decimals, bool groups);

// A number written the regional way, as invariant text with "." as the decimal point:
// "1.234,5" -> "1234.5" in es-AR, "1,234.5" -> "1234.5" in en-US. Optional sign, ASCII digits,
// group separators between groups of three digits only, at most one decimal separator. No
// exponent, no currency sign. std::nullopt when the text is not such a number ("12.5" in es-AR).
std::optional<QString> parseNumber(const QString& text);

// Reads a date and/or time written the regional way ("31/01/2025", "31/1/25 10:30",
// "10:30", "10:30:15"), also ISO "2025-01-31[ 10:30[:15]]". Years 00-29 are 20xx, 30-99 19xx.
// A time alone gives that time on 30/12/1899. std::nullopt when it is no valid date or time.
std::optional<QDateTime> parseDateTime(const QString& text);

// Sets the locale for the lifetime of the object (tests).
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_previous;
    int m_previousDigits;
};

} // namespace Regional
} // namespace corvina
