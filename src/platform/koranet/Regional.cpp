/*
 * Converts numbers, dates and times between their regional text and program values, following one
 * process-wide locale. The formatting and parsing functions read that shared state at each call,
 * so a setLocale takes effect at once everywhere. The order of day and month comes from
 * monthFirst, which both the date parser and the date pattern use, so what formatDate writes
 * parseDateTime can read back under the same locale. The parsers report bad text with std::nullopt
 * and raise no error of their own.
 */
#include "platform/koranet/Regional.h"

#include <QRegularExpression>

namespace corvina::Regional {

namespace {

struct State {
    QLocale locale{QLocale::Spanish, QLocale::Argentina};
    int fractionalDigits = 2;
};

// Created on the first call, so code that runs during static initialisation in another source file
// already finds the defaults.
State& state()
{
    static State s;
    return s;
}

QChar firstChar(const QString& s, QChar fallback)
{
    return s.isEmpty() ? fallback : s.at(0);
}

// Goes by the digits typed, not by the value: "29" becomes 2029 and "30" becomes 1930, but "0029"
// has four digits and stays the year 29.
int expandYear(int year, int digits)
{
    if (digits <= 2)
        return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

std::optional<QTime> parseTime(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int n = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The pattern only limits the digit count; QTime does the range check, so "24:00" and "10:60"
    // are refused here.
    QTime t(h, n, s);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDate> parseDate(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    // The \2 asks for the same separator twice: "31/01-2025" does not match. The ISO pattern has
    // no such condition.
    static const QRegularExpression regional(
        QStringLiteral("^(\\d{1,2})([-/.])(\\d{1,2})\\2(\\d{2}|\\d{4})$"));
    if (const auto m = iso.match(text); m.hasMatch()) {
        QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    if (const auto m = regional.match(text); m.hasMatch()) {
        int first = m.captured(1).toInt();
        int second = m.captured(3).toInt();
        const int year = expandYear(m.captured(4).toInt(), int(m.captured(4).size()));
        // Day and month are not swapped to rescue a date: under es-AR "01/31/2025" means month 31
        // and gives std::nullopt, and "1/2/2025" is 1 February there but 2 January under en-US.
        const int day = monthFirst() ? second : first;
        const int month = monthFirst() ? first : second;
        QDate d(year, month, day);
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QLocale locale()
{
    return state().locale;
}
void setLocale(const QLocale& locale)
{
    state().locale = locale;
}

// Copies sign and digits to `out` while checking the grouping. `run` counts the digits since the
// last group separator. In es-AR "1.234,5" has a run of 1 at the dot and 3 at the comma, so it
// gives "1234.5"; "12.5" ends with a run of 1 after a separator and is refused.
std::optional<QString> parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    const QChar decimal = decimalSeparator();
    const QChar group = groupSeparator();
    qsizetype i = 0;
    QString out;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        if (t.at(i) == QLatin1Char('-'))
            out += QLatin1Char('-');
        ++i;
    }
    const auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    // Whole part: groups of three after the first group when separators are used.
    int run = 0;
    bool grouped = false;
    int whole = 0;
    for (; i < t.size() && t.at(i) != decimal; ++i) {
        const QChar c = t.at(i);
        if (digit(c)) {
            out += c;
            ++run;
            ++whole;
        } else if (c == group && group != decimal) {
            // The first group may have one to three digits, every later one exactly three, so
            // "1234.567" fails in es-AR at its dot.
            if (run == 0 || (grouped ? run != 3 : run > 3))
                return std::nullopt;
            grouped = true;
            run = 0;
        } else {
            return std::nullopt;
        }
    }
    // The last group has no separator after it, so its length is checked once the whole part ends.
    if (grouped && run != 3)
        return std::nullopt;
    int fraction = 0;
    if (i < t.size()) {
        out += QLatin1Char('.');
        for (++i; i < t.size(); ++i) {
            if (!digit(t.at(i)))
                return std::nullopt;
            out += t.at(i);
            ++fraction;
        }
    }
    // Either side of the decimal separator may be empty, but not both: ",5" gives ".5" in es-AR,
    // while "-" or "," alone is no number.
    if (whole + fraction == 0)
        return std::nullopt;
    return out;
}

QChar decimalSeparator()
{
    return firstChar(state().locale.decimalPoint(), QLatin1Char('.'));
}
QChar groupSeparator()
{
    return firstChar(state().locale.groupSeparator(), QLatin1Char(','));
}
QChar dateSeparator()
{
    return QLatin1Char('/');
}
QChar timeSeparator()
{
    return QLatin1Char(':');
}

// formatNumber does not consult this count; a caller that wants it passes it as `decimals`.
int fractionalDigits()
{
    return state().fractionalDigits;
}
void setFractionalDigits(int digits)
{
    state().fractionalDigits = digits;
}

bool monthFirst()
{
    // Compares where the first "d" and the first "M" stand in the locale's format. A year-first
    // format such as "yyyy-MM-dd" therefore also counts as month first.
    const QString f = state().locale.dateFormat(QLocale::ShortFormat);
    const int d = f.indexOf(QLatin1Char('d'));
    const int m = f.indexOf(QLatin1Char('M'));
    return m >= 0 && d >= 0 && m < d;
}

QString shortDatePattern()
{
    const QString f = state().locale.dateFormat(QLocale::ShortFormat);
    const int y = f.indexOf(QLatin1Char('y'));
    const int d = f.indexOf(QLatin1Char('d'));
    // Year-first locales are caught before monthFirst is asked, since it would answer true for
    // them; the ISO pattern of parseDate reads this form back.
    if (y >= 0 && d >= 0 && y < d)
        return QStringLiteral("yyyy/MM/dd");
    return monthFirst() ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy");
}

QString formatDate(const QDate& date)
{
    return date.toString(shortDatePattern());
}
QString formatTime(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString formatDateTime(const QDateTime& dateTime)
{
    QString text = formatDate(dateTime.date());
    // Midnight is left out, and parseDateTime reads a date alone as midnight, so the pair agrees.
    if (dateTime.time() != QTime(0, 0))
        text += QLatin1Char(' ') + formatTime(dateTime.time());
    return text;
}

QString formatNumber(double value, int decimals, bool groups)
{
    // The option is set on a copy, so leaving out the groups for one number does not alter the
    // shared locale.
    QLocale l = state().locale;
    l.setNumberOptions(groups ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    return l.toString(value, 'f', decimals);
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    // simplified() also reduces inner runs of blanks to one, so the split yields no empty parts.
    const QString t = text.simplified();
    if (t.isEmpty())
        return std::nullopt;
    const QStringList parts = t.split(QLatin1Char(' '));
    if (parts.size() > 2)
        return std::nullopt;
    if (parts.size() == 1) {
        if (const auto time = parseTime(parts[0]))
            return QDateTime(QDate(1899, 12, 30), *time);
        if (const auto date = parseDate(parts[0]))
            return QDateTime(*date, QTime(0, 0));
        return std::nullopt;
    }
    const auto date = parseDate(parts[0]);
    const auto time = parseTime(parts[1]);
    if (!date || !time)
        return std::nullopt;
    return QDateTime(*date, *time);
}

// Saves the digit count too, although only the locale is replaced, so a setFractionalDigits made
// during the object's lifetime is undone as well. Nested objects must end in reverse order, or an
// older locale is left installed.
ScopedLocale::ScopedLocale(const QLocale& locale)
    : m_previous(Regional::locale()), m_previousDigits(fractionalDigits())
{
    setLocale(locale);
}

ScopedLocale::~ScopedLocale()
{
    setLocale(m_previous);
    setFractionalDigits(m_previousDigits);
}

} // namespace corvina::Regional
