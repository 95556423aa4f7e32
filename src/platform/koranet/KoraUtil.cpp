/*
 * Reads typed or stored text as numbers, amounts and dates, writes values back as text, and cleans
 * codes, statements and paths. The number readers take a decimal from ado::decimal and convert it:
 * Val keeps what it can read and falls back to 0, while the TextoA... readers take the whole text
 * and raise an overflow error when the value does not fit. Two settings are shared by the whole
 * process, the main dialect and the wait-cursor handler. The dialect must be set before FechaSQL
 * is called without one, or the literal follows the default.
 */
#include "platform/koranet/KoraUtil.h"

#include "platform/ado/DecimalText.h"
#include "platform/koranet/Regional.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace corvina {

// ---- Reading numbers ---------------------------------------------------------------------

double Val(const QString& text)
{
    // Blanks are skipped anywhere, as the family's programs always read settings.
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            s.append(c);
    }
    int i = 0;
    const int n = s.size();
    QString number;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        number.append(s[i++]);
    bool anyDigit = false;
    // isDigit also accepts digits of other scripts, so the limit of 128 keeps the reading to
    // ASCII.
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        number.append(s[i++]);
        anyDigit = true;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        number.append(s[i++]);
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            number.append(s[i++]);
            anyDigit = true;
        }
    }
    // A lone sign or point has consumed characters without giving a number: "-" and "." both read
    // as 0.
    if (!anyDigit)
        return 0.0;
    // An exponent counts only when digits follow it ("12e" reads as 12).
    if (i + 1 < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') ||
                      s[i] == QLatin1Char('D'))) {
        // The exponent is collected apart and joined only once a digit is found, so "12e+" still
        // reads as 12. The letter d is rewritten as e for the parser: "1d3" becomes "1e3", which
        // is 1000.
        int j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            exponent.append(s[j++]);
        const int digitsStart = j;
        while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9')
            exponent.append(s[j++]);
        if (j > digitsStart)
            number += exponent;
    }
    const auto d = ado::decimal::parseInvariant(number);
    if (!d)
        return 0.0;
    const double value = ado::decimal::toDouble(*d);
    // An exponent too large for a double gives 0 here, where TextoADouble raises an error.
    return std::isfinite(value) ? value : 0.0;
}

namespace {

// Blank or plain ASCII digits between blanks (most amounts a run reads): the value the general
// reader gives, without it. Anything else, or more than 14 digits, is left to the reader.
std::optional<Money> montoSimple(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype inicio = 0;
    while (inicio < n && text.at(inicio) == QLatin1Char(' '))
        ++inicio;
    qsizetype fin = n;
    while (fin > inicio && text.at(fin - 1) == QLatin1Char(' '))
        --fin;
    // Fourteen digits are the limit that keeps the scaling below in range: 99999999999999 times
    // 10000 is just under 10^18, and 64 bits hold about 9.2 times 10^18.
    if (fin - inicio > 14)
        return std::nullopt;
    std::int64_t valor = 0;
    for (qsizetype i = inicio; i < fin; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        valor = valor * 10 + (c - u'0');
    }
    // Money counts ten-thousandths, so " 12 " gives 12 and then raw 120000. Blank text skips the
    // loop and gives zero, the same answer TextoAMoneda has for text that is no number.
    return Money::fromRaw(valor * 10000);
}

} // namespace

Money TextoAMoneda(const QString& text)
{
    if (const std::optional<Money> simple = montoSimple(text))
        return *simple;
    const auto d = ado::decimal::parseFlexible(text);
    if (!d)
        return Money();
    // Scaling goes straight from the decimal to ten-thousandths, without a double in between that
    // could shift a tie. An empty result means the amount does not fit, which raises an error
    // instead of passing for zero.
    const auto raw = ado::decimal::toScaled(*d, 4);
    if (!raw)
        raiseError(ErrorNumber::Overflow, text.trimmed());
    return Money::fromRaw(*raw);
}

double TextoADouble(const QString& text)
{
    const auto d = ado::decimal::parseFlexible(text);
    if (!d)
        return 0.0;
    const double value = ado::decimal::toDouble(*d);
    if (!std::isfinite(value))
        raiseError(ErrorNumber::Overflow, text.trimmed());
    return value;
}

std::int32_t TextoALong(const QString& text)
{
    const auto d = ado::decimal::parseFlexible(text);
    if (!d)
        return 0;
    const auto value = ado::decimal::toScaled(*d, 0);
    // The range is tested after rounding and before narrowing: 2147483647.4 rounds down and fits,
    // while 2147483647.5 rounds to 2147483648 and raises the error. Without the test the cast
    // would silently change the number.
    if (!value || *value > std::numeric_limits<std::int32_t>::max() ||
        *value < std::numeric_limits<std::int32_t>::min())
        raiseError(ErrorNumber::Overflow, text.trimmed());
    return static_cast<std::int32_t>(*value);
}

// ---- Values as text ----------------------------------------------------------------------

namespace {

QString doubleText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // The g format switches to an exponent for very large or very small values; only those need
    // the second conversion below.
    QString text = QString::number(v, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        // Written out in full: at most 15 significant digits, no exponent.
        const int magnitude = v == 0.0 ? 0 : int(std::floor(std::log10(std::fabs(v))));
        // Keeps 15 significant digits whatever the size: 0.00001234 has magnitude -5 and so gets
        // 19 decimals, trimmed afterwards to "0.00001234". For 1e20 the count would be negative
        // and is held at 0.
        const int decimals = std::max(0, 14 - magnitude);
        text = QString::number(v, 'f', decimals);
        // Zeros are dropped only after a point; without this test 100000000000000000000 would
        // shrink to 1.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // Negative zero keeps its sign when formatted, so it is turned into a plain "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString dateText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    // 30/12/1899 is day zero, the date part of a value that holds only a time, so just the time is
    // written.
    if (value.date() == QDate(1899, 12, 30))
        return Regional::formatTime(value.time());
    return Regional::formatDateTime(value);
}

} // namespace

QString TextoCampo(const ado::Value& value)
{
    // The branch is chosen at compile time for the type held. A type added to ado::Value without
    // its own branch lands in the last one, which decodes UTF-8, or fails to compile there.
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ado::Null>)
                return QString();
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return doubleText(v);
            else if constexpr (std::is_same_v<T, ado::CurrencyRaw>)
                return Money::fromCurrencyRaw(v).toString();
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, QDateTime>)
                return dateText(v);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else
                return QString::fromUtf8(v);
        },
        value.storage());
}

QString TextoCampo(const ado::Field& field)
{
    return TextoCampo(field.value);
}
QString TextoCampo(const Money& amount)
{
    return amount.toString();
}

QString TextoCampo(const ado::Recordset& recordset, const QString& fieldName)
{
    // The position is tested before the field is read, as there is no current row to read from at
    // either end.
    if (!recordset.isOpen() || recordset.eof() || recordset.bof())
        return QString();
    const int index = recordset.fieldIndex(fieldName);
    if (index < 0)
        return QString();
    return TextoCampo(recordset.field(index).value);
}

// ---- Codes and texts ---------------------------------------------------------------------

namespace {

// Brackets, points and blanks are left out on purpose: they end an identifier, which is what lets
// ReemplazarTabla find a name inside [T] or dbo.T.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

} // namespace

// Trims by moving two indexes, without copying, then decides whether to pad. With width 3, "7"
// becomes two blanks and "7", while "A7" stays "A7". With width 0 the length passed in counts, so
// " 7 " also becomes two blanks and "7".
QString FmtCodigo(const QString& code, int width)
{
    // Asked for every code of every row: the text is built once, or not at all when the code
    // already stands as it is returned.
    const qsizetype w = width > 0 ? width : code.size();
    qsizetype start = 0, end = code.size();
    while (start < end && code[start] == QLatin1Char(' '))
        ++start;
    while (end > start && code[end - 1] == QLatin1Char(' '))
        --end;
    // A blank code gives "" and not a run of blanks, whatever the width.
    if (start == end)
        return QString();
    const QStringView t = QStringView(code).sliced(start, end - start);
    bool digits = true;
    for (const QChar c : t)
        digits = digits && c.unicode() >= '0' && c.unicode() <= '9';
    if (!digits || t.size() >= w) {
        if (start == 0 && end == code.size())
            return code;
        return t.toString();
    }
    if (end == code.size() && code.size() == w)
        return code; // digits already right-aligned in the width
    // The trimmed digits are shorter than w at this point, so the copy starts inside the buffer
    // and ends exactly at its end.
    QString r(w, QLatin1Char(' '));
    std::copy(t.begin(), t.end(), r.begin() + (w - t.size()));
    return r;
}

QString CortarTexto(const QString& text, int n)
{
    // QString::left returns the whole text for a negative length, so without this test a bad
    // length would pass unnoticed.
    if (n < 0)
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("longitud negativa"));
    return text.left(n);
}

QString AjustarAncho(const QString& text, int width)
{
    if (width <= 0 || text.size() >= width)
        return text;
    return text.rightJustified(width, QLatin1Char(' '));
}

QString QuitarCaracteres(const QString& text, const QString& c1, const QString& c2, const QString& c3)
{
    QString result = text;
    // Each argument is removed as a whole text, in order, from what the previous one left: taking
    // "b" and then "ac" out of "abc" leaves nothing.
    for (const QString* c : {&c1, &c2, &c3}) {
        if (!c->isEmpty())
            result.remove(*c, Qt::CaseSensitive);
    }
    return result;
}

QString Reemplazar(const QString& text, const QString& find, const QString& replacement)
{
    // An empty search text would match between the characters and insert the replacement there.
    if (find.isEmpty())
        return text;
    QString result = text;
    return result.replace(find, replacement, Qt::CaseSensitive);
}

// Copies the statement character by character, swapping the name only outside single quotes and
// between non-identifier characters. Replacing ART by X turns SELECT 'ART' FROM [Art], ART2 into
// SELECT 'ART' FROM [X], ART2.
QString ReemplazarTabla(const QString& statement, const QString& table, const QString& other)
{
    if (table.isEmpty())
        return statement;
    QString result;
    result.reserve(statement.size());
    const int n = statement.size();
    bool inLiteral = false;
    int i = 0;
    while (i < n) {
        const QChar c = statement[i];
        if (c == QLatin1Char('\'')) {
            // A doubled quote inside a literal flips the flag twice, so the scan is still inside
            // the literal after it.
            inLiteral = !inLiteral;
            result.append(c);
            ++i;
            continue;
        }
        if (!inLiteral && (i == 0 || !isIdentifierChar(statement[i - 1])) &&
            QStringView(statement).mid(i, table.size()).compare(table, Qt::CaseInsensitive) == 0) {
            const int after = i + int(table.size());
            if (after >= n || !isIdentifierChar(statement[after])) {
                result.append(other);
                // Scanning resumes after the match in the source statement, so the inserted name
                // is not searched again in this pass.
                i = after;
                continue;
            }
        }
        result.append(c);
        ++i;
    }
    return result;
}

QString NormalizarLista(const QString& list)
{
    return list.trimmed();
}

std::int32_t ContarPalabras(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Skipping empty parts keeps blanks at either end from counting as words; blank text gives 0.
    return static_cast<std::int32_t>(text.split(blanks, Qt::SkipEmptyParts).size());
}

bool EnLista(const QString& value, const QStringList& texts)
{
    return texts.contains(value, Qt::CaseInsensitive);
}

bool EnLista(const QString& value, std::initializer_list<QString> texts)
{
    for (const QString& t : texts)
        if (value.compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString LimpiarCodigo(const QString& text)
{
    const auto quitar = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 32 || u == 127 || u == u'"' || (u >= 0xA0 && u <= 0xA2);
    };
    // Nearly every code has nothing to drop: it is returned as it is.
    if (!text.isEmpty() && std::none_of(text.begin(), text.end(), quitar))
        return text;
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!quitar(c))
            result.append(c);
    }
    return result;
}

// ---- Paths -------------------------------------------------------------------------------

QString RutaConBarra(const QString& folder)
{
    // An empty folder must stay empty: adding the separator would turn it into the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// Both separators count, and the last one of either kind splits the path: "C:\datos\art.txt" gives
// folder "C:\datos", name "art.txt", extension "txt" and other "C:". The outputs are written while
// `path` is still being read, so none of them may be the same variable as `path`.
void SepararRuta(const QString& path, QString& folder, QString& name, QString& extension, QString& other)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0) {
        folder.clear();
        name = path;
    } else {
        folder = path.left(cut);
        if (folder.isEmpty())
            folder = path.left(1); // the root keeps its separator
        name = path.mid(cut + 1);
    }
    // Searched in the name alone, so a point in a folder name is not taken for an extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    extension = dot >= 0 ? name.mid(dot + 1) : QString();
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const auto m = drive.match(path);
    other = m.hasMatch() ? m.captured(0) : QString();
}

// ---- Regional and SQL --------------------------------------------------------------------

QString SeparadorDecimal()
{
    return QString(Regional::decimalSeparator());
}

namespace {
ado::Dialect& mainDialect()
{
    // A local static is initialised on first use, so the default is in place even for a call made
    // during program start-up.
    static ado::Dialect dialect = ado::Dialect::SqlServerOnSqlite;
    return dialect;
}
} // namespace

ado::Dialect DialectoPrincipal()
{
    return mainDialect();
}
void FijarDialectoPrincipal(ado::Dialect dialect)
{
    mainDialect() = dialect;
}

QString FechaSQL(const QString& dateText)
{
    return FechaSQL(dateText, DialectoPrincipal());
}

QString FechaSQL(const QString& dateText, ado::Dialect dialect)
{
    QString t = dateText.trimmed();
    // The time part, if any, is dropped: the literal is a whole day.
    const int cut = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    // The text is already trimmed, so a cut at 0 can only be a leading T; it is left for the
    // parser to judge.
    if (cut > 0)
        t = t.left(cut);
    // A time alone is no date.
    const auto parsed = t.contains(QLatin1Char(':')) ? std::nullopt : Regional::parseDateTime(t);
    if (!parsed)
        raiseError(ErrorNumber::TypeMismatch, QStringLiteral("fecha no válida: \"%1\"").arg(dateText));
    const QDate d = parsed->date();
    // SQL Server reads yyyyMMdd the same way under any date-order setting. The other dialects get
    // the hyphenated form, which sorts by date when compared as text.
    if (dialect == ado::Dialect::SqlServer)
        return QLatin1Char('\'') + d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

namespace {

std::function<void(bool)>& cursorEsperaHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}

} // namespace

void CursorEspera(bool on)
{
    // Calling an empty std::function throws, so the test is what makes this do nothing before a
    // handler is installed.
    if (cursorEsperaHandler())
        cursorEsperaHandler()(on);
}

void setCursorEsperaHandler(std::function<void(bool on)> handler)
{
    // Replaces the previous handler; passing an empty function switches the cursor calls off
    // again.
    cursorEsperaHandler() = std::move(handler);
}

} // namespace corvina
