#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace ado {

// The one text form dates are written in: "yyyy-MM-dd HH:mm:ss" (".zzz" only when there are
// milliseconds), for the data layer and the functions registered on SQLite connections alike
// (here, not in a source file, as the loadable extension builds those functions on their own).
inline QString canonicalDateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    const QDate date = value.date();
    const QTime time = value.time();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999) {
        // Not four digits: as Qt writes it. Every date the databases hold comes the other way,
        // written by hand (every value bound and every datetime the fix-up triggers store).
        return time.msec() != 0 ? value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                : value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    char16_t text[23];
    auto put = [&text](int at, int number, int digits) {
        for (int i = at + digits - 1; i >= at; --i, number /= 10)
            text[i] = static_cast<char16_t>(u'0' + number % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, month, 2);
    text[7] = u'-';
    put(8, day, 2);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    const int msec = time.msec();
    if (msec == 0)
        return QString(reinterpret_cast<const QChar*>(text), 19);
    text[19] = u'.';
    put(20, msec, 3);
    return QString(reinterpret_cast<const QChar*>(text), 23);
}

} // namespace ado
