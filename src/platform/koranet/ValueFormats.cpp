/*
 * Turns loosely typed texts into values and values into display texts: yes/no words, dates by
 * mask, amounts and times as minutes. For amounts, the text overload parses and hands over to the
 * Money overload, which resolves the mode to a count of decimals and rounds. layOut then only pads
 * and punctuates. The configured count is a single process-wide text that is read again on each
 * call that asks for it, so a new setting affects the next amount formatted.
 */
#include "platform/koranet/ValueFormats.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"

#include <utility>

namespace corvina {

bool TextoABooleano(const QString& texto, bool porDefectoVerdadero)
{
    const QString t = texto.isEmpty() ? QStringLiteral("0") : texto;
    if (porDefectoVerdadero)
        return !EnLista(t, {QStringLiteral("FALSE"), QStringLiteral("FALSO"), QStringLiteral("0"),
                            QStringLiteral("NO"), QStringLiteral("N")});
    return EnLista(t, {QStringLiteral("TRUE"), QStringLiteral("VERDADERO"), QStringLiteral("-1"),
                       QStringLiteral("1"), QStringLiteral("SI"), QStringLiteral("S")});
}

bool TextoABooleano(QString& texto, bool porDefectoVerdadero)
{
    if (texto.isEmpty())
        texto = QStringLiteral("0");
    // std::as_const selects the const overload; with a plain `texto` this function would call
    // itself without end.
    return TextoABooleano(std::as_const(texto), porDefectoVerdadero);
}

QString FormatoFechaHora()
{
    return QStringLiteral("dd/mm/yy hh:mm");
}
QString FormatoFecha()
{
    return QStringLiteral("dd/mm/yy");
}
QString FormatoHora()
{
    return QStringLiteral("hh:mm");
}

QString FormatearFecha(const QDateTime& fecha, const QString& mascara)
{
    QString out;
    // Tells the two meanings of "m" apart. An hour sets it and minutes clear it, while separators
    // leave it alone: in "dd/mm/yy hh:mm" the first "mm" is the month and the second the minutes.
    bool afterHour = false;
    int i = 0;
    const int n = mascara.size();
    while (i < n) {
        const QChar c = mascara[i];
        const QChar lower = c.toLower();
        int run = 1;
        // A run ignores case, so "Dd" counts as two letters and gives a padded day.
        while (i + run < n && mascara[i + run].toLower() == lower)
            ++run;
        auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
        const QDate d = fecha.date();
        const QTime t = fecha.time();
        if (lower == QLatin1Char('d')) {
            out += run >= 2 ? two(d.day()) : QString::number(d.day());
        } else if (lower == QLatin1Char('m') && afterHour) {
            out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
            afterHour = false;
        } else if (lower == QLatin1Char('m')) {
            out += run >= 2 ? two(d.month()) : QString::number(d.month());
        } else if (lower == QLatin1Char('n')) {
            out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
            afterHour = false;
        } else if (lower == QLatin1Char('y')) {
            // Three or more letters give the four-digit year; one or two give its last two digits,
            // so 2025 becomes "25".
            out += run >= 3 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0'))
                            : two(d.year() % 100);
        } else if (lower == QLatin1Char('h')) {
            out += run >= 2 ? two(t.hour()) : QString::number(t.hour());
            afterHour = true;
        } else if (lower == QLatin1Char('s')) {
            out += run >= 2 ? two(t.second()) : QString::number(t.second());
        } else if (c == QLatin1Char('/')) {
            out += QString(run, Regional::dateSeparator());
        } else if (c == QLatin1Char(':')) {
            out += QString(run, Regional::timeSeparator());
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

namespace {

QString& configuredDecimals()
{
    // Initialised on the first call and returned by reference, so the setter replaces the text in
    // place.
    static QString value = QStringLiteral("2");
    return value;
}

// An amount with the regional separators, n decimals (already rounded) and optional groups.
QString layOut(const Money& amount, int decimals, bool groups)
{
    const QString plain = amount.toString(); // "-1234.5"
    // The sign is set aside so that the grouping below counts digits only.
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString body = negative ? plain.mid(1) : plain;
    const int dot = body.indexOf(QLatin1Char('.'));
    QString integer = dot >= 0 ? body.left(dot) : body;
    QString fraction = dot >= 0 ? body.mid(dot + 1) : QString();
    if (groups) {
        const QChar sep = Regional::groupSeparator();
        // Working from the right keeps the positions still to come valid: "1234567" becomes
        // "1234.567" at 4 and "1.234.567" at 1. Stopping above 0 avoids a leading separator.
        for (int pos = int(integer.size()) - 3; pos > 0; pos -= 3)
            integer.insert(pos, sep);
    }
    QString text = negative ? QLatin1Char('-') + integer : integer;
    // leftJustified pads but does not cut: "5" becomes "50" for two decimals, while a longer
    // fraction would stay whole. That is why the amount must arrive rounded.
    if (decimals > 0)
        text += Regional::decimalSeparator() + fraction.leftJustified(decimals, QLatin1Char('0'));
    return text;
}

} // namespace

void FijarCantidadDecimales(const QString& valor)
{
    configuredDecimals() = valor;
}
QString CantidadDecimales()
{
    return configuredDecimals();
}

QString FmtMoneda(const QString& importe, int modoDecimales, bool miles, int ancho, int* anchoUsado)
{
    // Set before the early return, so the caller gets a width even when the text comes back
    // unformatted.
    if (anchoUsado)
        *anchoUsado = ancho;
    if (modoDecimales == ModoDecimales::SinFormato)
        return importe;
    return FmtMoneda(TextoAMoneda(importe), modoDecimales, miles, ancho, anchoUsado);
}

QString FmtMoneda(const Money& importe, int modoDecimales, bool miles, int ancho, int* anchoUsado)
{
    if (anchoUsado)
        *anchoUsado = ancho;
    if (modoDecimales == ModoDecimales::SinFormato)
        return importe.toString();
    if (modoDecimales < ModoDecimales::SinFormato)
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("modo de decimales %1").arg(modoDecimales));
    int n = modoDecimales;
    if (modoDecimales == ModoDecimales::Configurado) {
        // The setting is text: anything past the range of decimals is refused before it becomes an int.
        const double configured = Val(CantidadDecimales());
        // Written as a negated range so that a NaN, which fails both comparisons, is refused as
        // well. The range is wider than the valid counts because -2 is still a meaningful setting
        // here.
        if (!(configured >= -1000.0 && configured <= 1000.0))
            raiseError(ErrorNumber::InvalidArgument,
                       QStringLiteral("cantidad de decimales %1").arg(configured));
        n = static_cast<int>(configured);
    }
    // Zero must be resolved before SinDecimales becomes 0, or "no decimals" would turn into the
    // regional count. A setting that reads as 0 therefore also means the regional count.
    if (n == 0)
        n = Regional::fractionalDigits();
    if (n == ModoDecimales::SinDecimales)
        n = 0;
    // A setting of -1 or -3 ends here, since those modes are not interpreted a second time.
    if (n < 0 || n > 28)
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("cantidad de decimales %1").arg(n));
    QString text = layOut(importe.rounded(n), n, miles);
    if (ancho > 0) {
        if (ancho > 25)
            ancho = 25;
        if (anchoUsado)
            *anchoUsado = ancho;
        text = AjustarAncho(text, ancho);
    }
    return text;
}

bool MismoTextoMoneda(const Money& a, const Money& b, int decimales)
{
    if (decimales < 1 || decimales > 28)
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("cantidad de decimales %1").arg(decimales));
    // Evaluated in the order a comparison of the two texts would be.
    const Money ra = a.rounded(decimales);
    return ra == b.rounded(decimales);
}

double HoraAMinutos(const QString& hora, const QString& horas, const QString& minutos, bool separar)
{
    auto split = [](const QString& text) {
        const int colon = text.indexOf(QLatin1Char(':'));
        // Without a colon the number is in hours: 1.5 gives 90. With one, "1:30" gives 1 * 60 + 30
        // = 90.
        if (colon < 0)
            return Val(text) * 60.0;
        return Val(text.left(colon)) * 60.0 + Val(text.mid(colon + 1));
    };
    if (separar)
        return split(hora);
    if (const auto when = Regional::parseDateTime(hora))
        return when->time().hour() * 60.0 + when->time().minute();
    if (hora.trimmed().isEmpty()) {
        const double h = Val(horas);
        const double m = Val(minutos);
        // Both have to be zero or less to give 0; 2 hours and -15 minutes still give 105.
        if (h <= 0 && m <= 0)
            return 0.0;
        return h * 60.0 + m;
    }
    return split(hora);
}

} // namespace corvina
