#include "platform/sources/SourceFunctions.h"

#include "platform/ado/DecimalText.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/koranet/Regional.h"
#include "platform/sources/SourceText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace corvina::sources {

namespace {

// The text of a value of a source cell, as UTF-8; null for a cell that is no text.
QByteArrayView textOf(sqlite3_value* value)
{
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return {};
    return QByteArrayView(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                          sqlite3_value_bytes(value));
}

QChar markOf(sqlite3_value* value)
{
    const QByteArrayView mark = textOf(value);
    return mark.size() == 1 ? QChar(QLatin1Char(mark.front())) : QChar();
}

void resultNumber(sqlite3_context* ctx, double n)
{
    if (const std::optional<qint64> whole = wholeNumber(n))
        sqlite3_result_int64(ctx, *whole);
    else
        sqlite3_result_double(ctx, n);
}

// The common cell, digits with at most one decimal mark between them and nothing else, read
// without building the amount: the same double, correctly rounded from the same decimal.
std::optional<double> plainAmount(QByteArrayView text, QChar mark)
{
    // (At most 16 characters: within what any amount is, and a double holds.)
    char buffer[16];
    if (text.isEmpty() || text.size() > qsizetype(sizeof buffer) || (mark != u'.' && mark != u','))
        return std::nullopt;
    const char decimal = char(mark.unicode());
    qsizetype point = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            buffer[i] = c;
        } else if (c == decimal && point < 0 && i > 0 && i + 1 < text.size()) {
            buffer[i] = '.';
            point = i;
        } else {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
    if (error != std::errc() || end != buffer + text.size())
        return std::nullopt;
    return value;
}

// A source cell's text as the amount it is in its column's mark, as the run reads an amount.
std::optional<double> amountOf(QByteArrayView text, QChar mark)
{
    if (const auto plain = plainAmount(text, mark))
        return plain;
    if (QByteArrayView(text).trimmed().isEmpty())
        return std::nullopt;
    const auto d = ado::decimal::parseAmount(QString::fromUtf8(text), mark);
    if (!d)
        return std::nullopt;
    return ado::decimal::toDouble(*d);
}

// A text as the amount it is by a reading of corvina_number (see SourceFunctions.h).
std::optional<double> amountBy(QByteArrayView text, QByteArrayView reading)
{
    // Val: the amount the text is with "." (or with the mark of the column whose cells it is),
    // else the number it begins with.
    if (reading.startsWith('v')) {
        if (QByteArrayView(text).trimmed().isEmpty())
            return std::nullopt;
        const QChar mark = reading.size() == 2 ? QChar(QLatin1Char(reading[1])) : QChar(QLatin1Char('.'));
        if (const auto n = amountOf(text, mark))
            return n;
        return leadingNumber(QString::fromUtf8(text));
    }
    if (reading.startsWith('~')) {
        // A text the statement rewrote: the mark it shows for sure, else its source's usual one.
        QChar mark = ado::decimal::shownDecimalMark(text);
        if (mark.isNull())
            mark = reading.size() == 2 ? QChar(QLatin1Char(reading[1])) : Regional::decimalSeparator();
        return amountOf(text, mark);
    }
    return amountOf(text, reading.size() == 1 ? QChar(QLatin1Char(reading.front())) : QChar());
}

// corvina_number(value, reading)
void cellNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    if (type != SQLITE_TEXT)
        return sqlite3_result_null(ctx);
    if (const auto n = amountBy(textOf(argv[0]), textOf(argv[1])))
        return sqlite3_result_double(ctx, *n);
    sqlite3_result_null(ctx);
}

// corvina_typed(cell, mark): a cell of a column the text driver typed as numbers, as it typed it:
// a text that is a number in the file's form becomes that number.
void cellTyped(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        if (const auto n = typedTextNumber(textOf(argv[0]), markOf(argv[1]) == QLatin1Char(',')))
            return resultNumber(ctx, *n);
    }
    sqlite3_result_value(ctx, argv[0]);
}

// corvina_text(cell, mark, typed mark): the cell where a text is made of it: a number (or a text
// the column's typing makes one) written in its column's mark, as the drivers wrote numbers in
// the regional form; a text as it is.
void cellText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::optional<double> n;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: {
        const QByteArray whole = QByteArray::number(sqlite3_value_int64(argv[0]));
        return sqlite3_result_text(ctx, whole.constData(), int(whole.size()), SQLITE_TRANSIENT);
    }
    case SQLITE_FLOAT:
        n = sqlite3_value_double(argv[0]);
        break;
    case SQLITE_TEXT:
        if (const QChar typed = markOf(argv[2]); !typed.isNull())
            n = typedTextNumber(textOf(argv[0]), typed == QLatin1Char(','));
        break;
    default:
        break;
    }
    if (!n)
        return sqlite3_result_value(ctx, argv[0]);
    const QChar mark = markOf(argv[1]);
    const QByteArray text = numberAsText(*n, mark.isNull() ? QLatin1Char('.') : mark).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// corvina_no_number(value, reading, ...)
void cellsWithoutNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int k = 0; k + 1 < argc; k += 2) {
        const QByteArrayView text = textOf(argv[k]);
        if (!text.data())
            continue;
        const QByteArrayView reading = textOf(argv[k + 1]);
        if (reading == "x" || (!QByteArrayView(text).trimmed().isEmpty() && !amountBy(text, reading)))
            return sqlite3_result_value(ctx, argv[k]);
    }
    sqlite3_result_null(ctx);
}

// An error cell of a loaded source (a blob of the error's text; see TableLoader::stageCell).
bool isErrorValue(sqlite3_value* value)
{
    return sqlite3_value_type(value) == SQLITE_BLOB && sqlite3_value_bytes(value) > 0;
}

// corvina_min(cell, mark), corvina_max(cell, mark): the aggregate's cell whose number (read as
// corvina_number reads it) is the least or the greatest, as it stands (the text a file wrote,
// "007"); the first of equal ones. Of a group whose cells hold no number (codes "A-1"), the least
// or greatest as texts compare, as the drivers compare a text column; where both stand in a group,
// corvina_mixed(cell, mark) gives the least of those that hold none, for the group to be rejected.
// Empty texts are passed over; Null for a group with nothing else.
struct Extreme {
    sqlite3_value* cell; // holds a number
    double number;
    sqlite3_value* text; // holds none
};

// A cell's number, if it holds one; whether it is a cell at all (not Null, nor an empty text).
std::optional<double> cellAmount(sqlite3_value* cell, sqlite3_value* mark, bool* given)
{
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *given = true;
        return sqlite3_value_double(cell);
    case SQLITE_TEXT:
        *given = !QByteArrayView(textOf(cell)).trimmed().isEmpty();
        return *given ? amountBy(textOf(cell), textOf(mark)) : std::nullopt;
    case SQLITE_BLOB:
        *given = isErrorValue(cell);
        return std::nullopt;
    default:
        *given = false;
        return std::nullopt;
    }
}

// Whether a cell that holds no number comes before another as texts compare (an error by its text).
bool textBefore(sqlite3_value* a, sqlite3_value* b)
{
    const auto bytes = [](sqlite3_value* v) {
        return std::string_view(static_cast<const char*>(sqlite3_value_blob(v)),
                                size_t(sqlite3_value_bytes(v)));
    };
    return ado::compareSqlServerUtf8(bytes(a), bytes(b)) < 0;
}

// Keeps `cell` in `*slot` (a copy), in place of what it held.
bool keep(sqlite3_context* ctx, sqlite3_value** slot, sqlite3_value* cell)
{
    sqlite3_value* copy = sqlite3_value_dup(cell);
    if (!copy) {
        sqlite3_result_error_nomem(ctx);
        return false;
    }
    sqlite3_value_free(*slot);
    *slot = copy;
    return true;
}

template <bool Greatest> void extremeStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool given = false;
    const std::optional<double> n = cellAmount(argv[0], argv[1], &given);
    if (!given)
        return;
    auto* e = static_cast<Extreme*>(sqlite3_aggregate_context(ctx, sizeof(Extreme)));
    if (!e)
        return sqlite3_result_error_nomem(ctx);
    if (n) {
        if (!e->cell || (Greatest ? *n > e->number : *n < e->number)) {
            if (keep(ctx, &e->cell, argv[0]))
                e->number = *n;
        }
    } else if (!e->text || (Greatest ? textBefore(e->text, argv[0]) : textBefore(argv[0], e->text))) {
        keep(ctx, &e->text, argv[0]);
    }
}

void extremeFinal(sqlite3_context* ctx)
{
    auto* e = static_cast<Extreme*>(sqlite3_aggregate_context(ctx, 0));
    if (!e)
        return sqlite3_result_null(ctx);
    if (e->cell || e->text)
        sqlite3_result_value(ctx, e->cell ? e->cell : e->text);
    else
        sqlite3_result_null(ctx);
    sqlite3_value_free(e->cell);
    sqlite3_value_free(e->text);
    e->cell = e->text = nullptr;
}

// corvina_mixed(cell, mark): the least of the group's cells that hold no number, where another
// holds one; else Null.
void mixedStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool given = false;
    const std::optional<double> n = cellAmount(argv[0], argv[1], &given);
    if (!given)
        return;
    auto* e = static_cast<Extreme*>(sqlite3_aggregate_context(ctx, sizeof(Extreme)));
    if (!e)
        return sqlite3_result_error_nomem(ctx);
    if (n) {
        e->number = 1;
    } else if (!e->text || textBefore(argv[0], e->text)) {
        keep(ctx, &e->text, argv[0]);
    }
}

void mixedFinal(sqlite3_context* ctx)
{
    auto* e = static_cast<Extreme*>(sqlite3_aggregate_context(ctx, 0));
    if (!e)
        return sqlite3_result_null(ctx);
    if (e->text && e->number != 0)
        sqlite3_result_text(ctx, static_cast<const char*>(sqlite3_value_blob(e->text)),
                            sqlite3_value_bytes(e->text), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
    sqlite3_value_free(e->text);
    e->text = nullptr;
}

// corvina_cell(cell): a cell of a column that holds error cells, where the statement does more
// than give it as a result column (compares it, computes with it, makes a text of it): an error
// is its text there, as the statement saw it before the kind was told; the hidden column of the
// result column says the error (corvina_error).
void cellSeen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (!isErrorValue(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    sqlite3_result_text(ctx, static_cast<const char*>(sqlite3_value_blob(argv[0])),
                        sqlite3_value_bytes(argv[0]), SQLITE_TRANSIENT);
}

// corvina_error(cell, ...): the errors among the cells a result column is made of, one a line
// (an error's text holds no line break); Null when there is none.
void cellsError(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::string errors;
    for (int k = 0; k < argc; ++k) {
        if (!isErrorValue(argv[k]))
            continue;
        const std::string error(static_cast<const char*>(sqlite3_value_blob(argv[k])),
                                size_t(sqlite3_value_bytes(argv[k])));
        if (("\n" + errors + "\n").find("\n" + error + "\n") == std::string::npos)
            errors += (errors.empty() ? "" : "\n") + error;
    }
    if (errors.empty())
        return sqlite3_result_null(ctx);
    sqlite3_result_blob(ctx, errors.data(), static_cast<int>(errors.size()), SQLITE_TRANSIENT);
}

// Right(text, n) of the file drivers: the last n characters; Null when either is Null, empty for
// n of 0 or less, the whole text past its length. The rewriter calls it so that the text is
// written once in the statement.
void jetRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto* text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (!text)
        return sqlite3_result_null(ctx);
    const double n = sqlite3_value_double(argv[1]);
    // Characters are counted as substr counts them: UTF-8 lead bytes.
    qint64 characters = 0;
    for (int i = 0; i < bytes; ++i)
        characters += (text[i] & 0xC0) != 0x80;
    const double start = std::max(double(characters) - n + 1.0, 1.0);
    if (!(start <= double(characters)))
        return sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    auto skip = static_cast<qint64>(start) - 1;
    int from = 0;
    while (from < bytes && skip > 0) {
        ++from;
        while (from < bytes && (text[from] & 0xC0) == 0x80)
            ++from;
        --skip;
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(text) + from, bytes - from, SQLITE_TRANSIENT);
}

// --- the drivers' numeric functions ---------------------------------------------------------------

// The number a numeric function's argument holds: a number as it is; a text (where the statement
// did not know its kind) by the program's own reading; none for Null or a text that holds none.
std::optional<double> argumentNumber(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return amountOf(textOf(value), QChar());
    default:
        return std::nullopt;
    }
}

// Rounded to a whole number, halves to the even one, as the drivers convert.
double roundHalfEven(double x)
{
    const double down = std::floor(x);
    const double rest = x - down;
    if (rest > 0.5)
        return down + 1;
    if (rest < 0.5)
        return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

// The text of a number for a message, as the program writes numbers.
QByteArray numberForMessage(double x)
{
    return numberAsText(x).toUtf8();
}

// An overflow of a conversion, as the drivers report it: the statement stops with the value named.
void overflow(sqlite3_context* ctx, const char* function, double x, const char* type)
{
    const QByteArray message =
        QByteArray(function) + ": el valor " + numberForMessage(x) + " no cabe en " + type + " (desborde)";
    sqlite3_result_error(ctx, message.constData(), int(message.size()));
}

// jet_round(x[, decimals]): Round of the drivers, halves to even ("Round(2.5)" is 2, and
// "Round(1493.745, 2)" 1493.74 as the double it is).
void jetRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto x = argumentNumber(argv[0]);
    if (!x)
        return sqlite3_result_null(ctx);
    int decimals = 0;
    if (argc > 1) {
        const auto d = argumentNumber(argv[1]);
        if (!d)
            return sqlite3_result_null(ctx);
        if (*d < 0) {
            static const char message[] = "ROUND: la cantidad de decimales no puede ser negativa";
            return sqlite3_result_error(ctx, message, int(sizeof message - 1));
        }
        decimals = static_cast<int>(std::min(*d, 22.0));
    }
    const double scale = std::pow(10.0, decimals);
    const double scaled = *x * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15)
        return resultNumber(ctx, *x); // (no fraction left to round at that size)
    resultNumber(ctx, roundHalfEven(scaled) / scale);
}

struct Conversion {
    const char* name;
    double least, most;
    const char* type;
};

// A conversion to a whole type: rounded halves to even, within the type's range.
template <const Conversion& C> void jetWhole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto x = argumentNumber(argv[0]);
    if (!x)
        return sqlite3_result_null(ctx);
    const double whole = roundHalfEven(*x);
    if (!(whole >= C.least && whole <= C.most))
        return overflow(ctx, C.name, *x, C.type);
    sqlite3_result_int64(ctx, static_cast<qint64>(whole));
}

constexpr Conversion kLong{"CLNG", -2147483648.0, 2147483647.0, "un entero largo"};
constexpr Conversion kInteger{"CINT", -32768.0, 32767.0, "un entero"};
constexpr Conversion kByte{"CBYTE", 0.0, 255.0, "un byte"};

// jet_ccur(x): the currency of the drivers, four decimals, halves to even.
void jetCurrency(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto x = argumentNumber(argv[0]);
    if (!x)
        return sqlite3_result_null(ctx);
    const double scaled = roundHalfEven(*x * 10000.0);
    if (!(std::fabs(scaled) < 9.2233720368547758e18))
        return overflow(ctx, "CCUR", *x, "una moneda");
    resultNumber(ctx, scaled / 10000.0);
}

// jet_csng(x): a single-precision number, as the drivers give it (1234.567 is 1234.5670166015625).
void jetSingle(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto x = argumentNumber(argv[0]);
    if (!x)
        return sqlite3_result_null(ctx);
    if (std::fabs(*x) > double(std::numeric_limits<float>::max()))
        return overflow(ctx, "CSNG", *x, "un numero de precision simple");
    resultNumber(ctx, double(static_cast<float>(*x)));
}

template <double (*F)(double)> void jetApply(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto x = argumentNumber(argv[0]);
    if (!x)
        return sqlite3_result_null(ctx);
    resultNumber(ctx, F(*x));
}

double floorOf(double x)
{
    return std::floor(x);
}
double truncOf(double x)
{
    return std::trunc(x);
}
double signOf(double x)
{
    return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}

} // namespace

void registerSourceFunctions(sqlite3* db)
{
    const struct {
        const char* name;
        int arguments;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {
        {"jet_right", 2, jetRight},
        {"corvina_number", 2, cellNumber},
        {"corvina_typed", 2, cellTyped},
        {"corvina_text", 3, cellText},
        {"corvina_no_number", -1, cellsWithoutNumber},
        {"corvina_cell", 1, cellSeen},
        {"corvina_error", -1, cellsError},
        {"jet_round", -1, jetRound},
        {"jet_ccur", 1, jetCurrency},
        {"jet_csng", 1, jetSingle},
        {"jet_clng", 1, jetWhole<kLong>},
        {"jet_cint", 1, jetWhole<kInteger>},
        {"jet_cbyte", 1, jetWhole<kByte>},
        {"jet_int", 1, jetApply<floorOf>},
        {"jet_fix", 1, jetApply<truncOf>},
        {"jet_sgn", 1, jetApply<signOf>},
    };
    for (const auto& f : functions)
        sqlite3_create_function(db, f.name, f.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                f.function, nullptr, nullptr);
    sqlite3_create_function(db, "corvina_min", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                            extremeStep<false>, extremeFinal);
    sqlite3_create_function(db, "corvina_max", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                            extremeStep<true>, extremeFinal);
    sqlite3_create_function(db, "corvina_mixed", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                            mixedStep, mixedFinal);
}

} // namespace corvina::sources
