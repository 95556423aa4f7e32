#include "platform/ado/SqliteFunctions.h"

#include "platform/ado/DateTimeText.h"
#include "platform/ado/SqlTranslator.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
// Built into the program's data layer, and into the loadable extension, where every library
// call goes through the routines the loading SQLite hands over.
#ifdef CORVINA_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif
// After the library header: in the extension its calls go through the routines handed over.
#include "platform/ado/SqliteHandle.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace ado {

namespace {

// Per UTF-16 unit: the case-folded character, and its "primary" form (folded, accents removed)
// that orders "á" beside "a" and lets the accent-insensitive collation treat them as equal.
struct FoldTables {
    std::array<char16_t, 0x10000> folded{};
    std::array<char16_t, 0x10000> primary{};
    FoldTables()
    {
        for (int c = 0; c < 0x10000; ++c) {
            const QChar ch(static_cast<char16_t>(c));
            if (ch.isSurrogate()) {
                folded[c] = primary[c] = static_cast<char16_t>(c);
                continue;
            }
            const char16_t f = ch.toCaseFolded().unicode();
            folded[c] = f;
            QChar base(f);
            // Follow canonical decompositions down to the base letter (ǻ -> å -> a); a folded
            // character with none folds to itself.
            bool descompuesto = false;
            for (int guard = 0; guard < 4 && base.decompositionTag() == QChar::Canonical; ++guard) {
                const QString d = base.decomposition();
                if (d.isEmpty())
                    break;
                base = d.at(0);
                descompuesto = true;
            }
            primary[c] = descompuesto ? base.toCaseFolded().unicode() : f;
        }
    }
};

const FoldTables& foldTables()
{
    static const FoldTables tables;
    return tables;
}

inline char16_t folded(QChar c)
{
    return foldTables().folded[c.unicode()];
}
inline char16_t primary(QChar c)
{
    return foldTables().primary[c.unicode()];
}

// Eight bytes of UTF-8 as one word: plain ASCII is passed, and padding blanks cut, a word at a time.
std::uint64_t eightBytes(const char* p)
{
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
constexpr std::uint64_t kEightHighBits = 0x8080808080808080ull;

QStringView withoutTrailingBlanks(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.first(n);
}

QLatin1StringView withoutTrailingBlanks(QLatin1StringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.first(n);
}

// ---- LIKE ----------------------------------------------------------------------------------

struct LikeElement {
    enum Kind { AnyRun, AnyOne, Literal, Set, Never } kind = Literal;
    char16_t ch = 0; // Literal: folded character
    bool negate = false;
    std::vector<std::pair<char16_t, char16_t>> ranges; // Set: primary-key ranges
    std::vector<char16_t> members;                     // Set: folded single characters
};

std::vector<LikeElement> parseLikePattern(QStringView pattern, QChar escape)
{
    std::vector<LikeElement> out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        LikeElement e;
        if (!escape.isNull() && c == escape && i + 1 < n) {
            e.kind = LikeElement::Literal;
            e.ch = folded(pattern.at(++i));
        } else if (c == u'%') {
            if (!out.empty() && out.back().kind == LikeElement::AnyRun)
                continue;
            e.kind = LikeElement::AnyRun;
        } else if (c == u'_') {
            e.kind = LikeElement::AnyOne;
        } else if (c == u'[') {
            qsizetype j = i + 1;
            if (j < n && pattern.at(j) == u'^') {
                e.negate = true;
                ++j;
            }
            // A "]" right after the opening is taken as a member, so "[]]" matches "]".
            qsizetype close = -1;
            for (qsizetype k = j; k < n; ++k) {
                if (pattern.at(k) == u']' && k > j) {
                    close = k;
                    break;
                }
            }
            if (close < 0) {
                // An unclosed class matches nothing, as on the server.
                e.kind = LikeElement::Never;
                out.push_back(std::move(e));
                break;
            }
            e.kind = LikeElement::Set;
            for (qsizetype k = j; k < close; ++k) {
                if (k + 2 < close && pattern.at(k + 1) == u'-') {
                    char16_t lo = primary(pattern.at(k));
                    char16_t hi = primary(pattern.at(k + 2));
                    e.ranges.emplace_back(lo, hi);
                    k += 2;
                } else {
                    e.members.push_back(folded(pattern.at(k)));
                }
            }
            // "[|]", "[_]": one character, matched as a plain one is.
            if (!e.negate && e.ranges.empty() && e.members.size() == 1) {
                e.kind = LikeElement::Literal;
                e.ch = e.members.front();
                e.members.clear();
            }
            i = close;
        } else {
            e.kind = LikeElement::Literal;
            e.ch = folded(c);
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool elementMatches(const LikeElement& e, QChar c)
{
    switch (e.kind) {
    case LikeElement::AnyOne:
        return true;
    case LikeElement::Literal:
        return e.ch == folded(c);
    case LikeElement::Set: {
        bool in = false;
        const char16_t f = folded(c);
        for (char16_t m : e.members)
            if (m == f)
                in = true;
        const char16_t p = primary(c);
        for (const auto& [lo, hi] : e.ranges)
            if (p >= lo && p <= hi)
                in = true;
        return in != e.negate;
    }
    case LikeElement::AnyRun:
    case LikeElement::Never:
        return false;
    }
    return false;
}

// Every element but "%" matches exactly one character, so the classic single-backtrack
// wildcard walk is exact. `text` is UTF-16, or plain ASCII as it is stored.
template <typename TextView> bool matchElements(const std::vector<LikeElement>& elements, TextView text)
{
    const std::size_t pe = elements.size();
    const qsizetype nt = text.size();
    std::size_t p = 0;
    qsizetype t = 0;
    std::optional<std::size_t> starP;
    qsizetype starT = 0;
    // After "%", a try can start only where the plain character that follows it is: the places
    // before are passed at once ("%|%" over a code looks for the "|" and nothing else).
    auto toNextTry = [&] {
        if (p < pe && elements[p].kind == LikeElement::Literal) {
            const char16_t ch = elements[p].ch;
            while (t < nt && folded(text.at(t)) != ch)
                ++t;
        }
        starT = t;
    };
    while (t < nt) {
        if (p < pe && elements[p].kind == LikeElement::AnyRun) {
            starP = p++;
            toNextTry();
        } else if (p < pe && elementMatches(elements[p], text.at(t))) {
            ++p;
            ++t;
        } else if (starP) {
            p = *starP + 1;
            t = starT + 1;
            toNextTry();
        } else {
            return false;
        }
    }
    while (p < pe && elements[p].kind == LikeElement::AnyRun)
        ++p;
    return p == pe;
}

// The text matches, or does without its trailing blanks (they are ignored, the pattern's are
// not). A pattern that ends in "%" matches the whole text whenever it matches the text without
// them: that second try could only repeat the first answer.
template <typename TextView> bool likeMatches(const std::vector<LikeElement>& elements, TextView text)
{
    if (matchElements(elements, text))
        return true;
    if (!elements.empty() && elements.back().kind == LikeElement::AnyRun)
        return false;
    const TextView trimmed = withoutTrailingBlanks(text);
    return trimmed.size() != text.size() && matchElements(elements, trimmed);
}

// ---- SQLite glue ---------------------------------------------------------------------------

QString valueText(sqlite3_value* v)
{
    const void* p = sqlite3_value_text16(v);
    if (!p)
        return QString();
    const int bytes = sqlite3_value_bytes16(v);
    return QString(reinterpret_cast<const QChar*>(p), bytes / 2);
}

// The value as UTF-16 in SQLite's own buffer, valid until the value changes.
QStringView valueView(sqlite3_value* v)
{
    const void* p = sqlite3_value_text16(v);
    if (!p)
        return QStringView();
    return QStringView(static_cast<const char16_t*>(p), sqlite3_value_bytes16(v) / 2);
}

struct LikeCache {
    QString pattern;
    QChar escape;
    std::vector<LikeElement> elements;
};

void resultText(sqlite3_context* ctx, const QString& s)
{
    sqlite3_result_text16(ctx, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), static_cast<int>(utf8.size()));
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

bool isPlainAscii(const char* text, int bytes)
{
    int i = 0;
    for (; i + 8 <= bytes; i += 8) {
        if (eightBytes(text + i) & kEightHighBits)
            return false;
    }
    for (; i < bytes; ++i) {
        if (static_cast<unsigned char>(text[i]) & 0x80)
            return false;
    }
    return true;
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar escape;
    if (argc == 3) {
        const QString e = valueText(argv[2]);
        if (e.size() != 1) {
            resultError(ctx, QStringLiteral("El carácter de escape de LIKE debe ser uno solo."));
            return;
        }
        escape = e.at(0);
    }
    // A statement's pattern is the same for every row it tests: parsed once and kept with the
    // statement, and the row's text is read in place.
    const QStringView pattern = valueView(argv[0]);
    auto* cache = static_cast<LikeCache*>(sqlite3_get_auxdata(ctx, 0));
    if (!cache || cache->escape != escape || QStringView(cache->pattern) != pattern) {
        sqlite3_set_auxdata(ctx, 0,
                            new LikeCache{pattern.toString(), escape, parseLikePattern(pattern, escape)},
                            [](void* p) { delete static_cast<LikeCache*>(p); });
        cache = static_cast<LikeCache*>(sqlite3_get_auxdata(ctx, 0));
    }
    if (!cache) {
        sqlite3_result_int(ctx, sqlServerLike(pattern, valueView(argv[1]), escape) ? 1 : 0);
        return;
    }
    // A plain ASCII text (most are) is matched as stored, without its UTF-16 copy.
    const auto* stored = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int storedBytes = sqlite3_value_bytes(argv[1]);
    if (stored && isPlainAscii(stored, storedBytes)) {
        sqlite3_result_int(ctx, likeMatches(cache->elements, QLatin1StringView(stored, storedBytes)) ? 1 : 0);
        return;
    }
    sqlite3_result_int(ctx, likeMatches(cache->elements, valueView(argv[1])) ? 1 : 0);
}

void upperFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0]).toUpper());
}

void lowerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0]).toLower());
}

// LEN: characters without the trailing blanks.
void lenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0]);
    sqlite3_result_int64(ctx, withoutTrailingBlanks(s).size());
}

// The number a code stands for: corvina_code_number(code, skip, noLeadingZero) (kCodeNumberFunction).
// Works on the UTF-8 bytes without building any text: this runs once per row of a whole table.
void codeNumberFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const auto* p = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    std::string_view t(reinterpret_cast<const char*>(p), static_cast<std::size_t>(bytes));
    // Codes come padded with blanks on either side: eight at a time, then one by one.
    while (t.size() >= 8 && eightBytes(t.data()) == kEightBlanks)
        t.remove_prefix(8);
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (t.size() >= 8 && eightBytes(t.data() + t.size() - 8) == kEightBlanks)
        t.remove_suffix(8);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (sqlite3_value_int(argv[2]) != 0 && !t.empty() && t.front() == '0')
        return sqlite3_result_null(ctx);
    // The characters skipped are counted as SUBSTRING counts them: one per UTF-8 sequence.
    for (sqlite3_int64 skip = sqlite3_value_int64(argv[1]); skip > 0 && !t.empty(); --skip) {
        t.remove_prefix(1);
        while (!t.empty() && (static_cast<unsigned char>(t.front()) & 0xC0) == 0x80)
            t.remove_prefix(1);
    }
    if (t.empty() || t.size() > kCodeNumberDigits)
        return sqlite3_result_null(ctx);
    sqlite3_int64 n = 0;
    for (const char c : t) {
        if (c < '0' || c > '9')
            return sqlite3_result_null(ctx);
        n = n * 10 + (c - '0');
    }
    sqlite3_result_int64(ctx, n);
}

// CHARINDEX(needle, text[, start]): 1-based, 0 when absent; compares as the collation does.
void charindexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString needle = valueText(argv[0]);
    const QString text = valueText(argv[1]);
    qsizetype start = 0;
    if (argc == 3) {
        // A start below 1 searches from the beginning, as on the server.
        const sqlite3_int64 from = sqlite3_value_int64(argv[2]);
        if (from > text.size())
            return sqlite3_result_int(ctx, 0);
        start = from < 1 ? 0 : static_cast<qsizetype>(from - 1);
    }
    if (needle.isEmpty()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    for (qsizetype i = start; i + needle.size() <= text.size(); ++i) {
        bool same = true;
        for (qsizetype k = 0; k < needle.size() && same; ++k)
            same = folded(text.at(i + k)) == folded(needle.at(k));
        if (same) {
            sqlite3_result_int64(ctx, i + 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// RIGHT(text, n): the last n characters, trailing blanks included.
void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        resultError(ctx, QStringLiteral("Longitud no válida en la función RIGHT."));
        return;
    }
    // A text of ASCII characters (one UTF-16 unit each, as RIGHT counts them): its last bytes as
    // they are, with no conversion.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const unsigned char* p = sqlite3_value_text(argv[0]);
        const int bytes = sqlite3_value_bytes(argv[0]);
        if (p && std::all_of(p, p + bytes, [](unsigned char c) { return c < 0x80; })) {
            const int desde = n >= bytes ? 0 : bytes - static_cast<int>(n);
            sqlite3_result_text(ctx, reinterpret_cast<const char*>(p) + desde, bytes - desde,
                                SQLITE_TRANSIENT);
            return;
        }
    }
    const QString s = valueText(argv[0]);
    resultText(ctx, n >= s.size() ? s : s.right(static_cast<qsizetype>(n)));
}

// DATALENGTH: bytes of the stored value (text counted one byte a character, as varchar).
void datalengthFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        sqlite3_result_int(ctx, (v >= INT32_MIN && v <= INT32_MAX) ? 4 : 8);
        return;
    }
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, 8);
        return;
    case SQLITE_BLOB:
        sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
        return;
    default:
        sqlite3_result_int64(ctx, valueText(argv[0]).size());
    }
}

// Dates are kept as "yyyy-mm-dd hh:mm:ss[.fff]" text; "yyyy-mm-ddThh:mm:ss" and "yyyymmdd" are
// read too, and "dd/mm/yyyy [hh:mm[:ss[.fff]]]" day first, as the family's servers read the
// regional texts the program writes.
std::optional<QDateTime> parseStoredDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-?(\d{2})-?(\d{2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?\s*$)"));
    static const QRegularExpression dayFirst(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?: +(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?\s*$)"));
    auto m = re.match(text);
    int yearAt = 1, monthAt = 2, dayAt = 3;
    if (!m.hasMatch()) {
        m = dayFirst.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        yearAt = 3;
        dayAt = 1;
    }
    const QDate date(m.captured(yearAt).toInt(), m.captured(monthAt).toInt(), m.captured(dayAt).toInt());
    QString ms = m.captured(7);
    while (!ms.isEmpty() && ms.size() < 3)
        ms += u'0';
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QDateTime> dateArgument(sqlite3_context* ctx, sqlite3_value* v)
{
    const auto dt = parseStoredDate(valueText(v));
    if (!dt)
        resultError(ctx, QStringLiteral("No se pudo convertir \"%1\" en fecha.").arg(valueText(v)));
    return dt;
}

template <int Part> void datePartFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const auto dt = dateArgument(ctx, argv[0]);
    if (!dt)
        return;
    const QDate d = dt->date();
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

// The range of the server's datetime type.
bool inDateTimeRange(const QDateTime& dt)
{
    return dt.isValid() && dt.date() >= QDate(1753, 1, 1) && dt.date() <= QDate(9999, 12, 31);
}

// DATEADD(part, n, date); the translator writes the part as 'year', 'quarter', 'month', 'week',
// 'day', 'hour', 'minute' or 'second'. The count is an int on the server: beyond it, error 8115;
// a result outside the datetime range, error 517.
void dateaddFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString part = valueText(argv[0]);
    const double asDouble = sqlite3_value_double(argv[1]);
    if (!(asDouble >= INT32_MIN && asDouble < 2147483648.0))
        return resultError(ctx, QString::fromLatin1(kArithmeticOverflowInt));
    const qint64 n = static_cast<qint64>(asDouble);
    const auto dt = dateArgument(ctx, argv[2]);
    if (!dt)
        return;
    // Months and days stay far inside their types' ranges for any int count.
    QDateTime r;
    if (part == u"year")
        r = std::abs(n) > 10000 ? QDateTime() : dt->addYears(static_cast<int>(n));
    else if (part == u"quarter")
        r = std::abs(n) > 40000 ? QDateTime() : dt->addMonths(static_cast<int>(n * 3));
    else if (part == u"month")
        r = std::abs(n) > 120000 ? QDateTime() : dt->addMonths(static_cast<int>(n));
    else if (part == u"week")
        r = dt->addDays(n * 7);
    else if (part == u"day")
        r = dt->addDays(n);
    else if (part == u"hour")
        r = dt->addSecs(n * 3600);
    else if (part == u"minute")
        r = dt->addSecs(n * 60);
    else if (part == u"second")
        r = dt->addSecs(n);
    else
        return resultError(ctx, QStringLiteral("Parte de fecha no admitida en DATEADD: %1").arg(part));
    if (!inDateTimeRange(r))
        return resultError(ctx, QString::fromLatin1(kDateTimeOverflow));
    resultText(ctx, canonicalDateTimeText(r));
}

// Weeks start on Sunday for DATEDIFF whatever the first day setting: the number of Sundays from
// a fixed Sunday up to the date.
qint64 sundaysUpTo(const QDate& d)
{
    const qint64 fromSunday = QDate(1899, 12, 31).daysTo(d); // 1899-12-31 was a Sunday
    return fromSunday >= 0 ? fromSunday / 7 : -((-fromSunday + 6) / 7);
}

// DATEDIFF(part, start, end): boundaries crossed, as SQL Server counts them.
void datediffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString part = valueText(argv[0]);
    const auto a = dateArgument(ctx, argv[1]);
    if (!a)
        return;
    const auto b = dateArgument(ctx, argv[2]);
    if (!b)
        return;
    const qint64 years = b->date().year() - a->date().year();
    const qint64 months = years * 12 + b->date().month() - a->date().month();
    const qint64 days = a->date().daysTo(b->date());
    const qint64 hours = days * 24 + b->time().hour() - a->time().hour();
    const qint64 minutes = hours * 60 + b->time().minute() - a->time().minute();
    const qint64 seconds = minutes * 60 + b->time().second() - a->time().second();
    qint64 r = 0;
    if (part == u"year")
        r = years;
    else if (part == u"quarter")
        r = years * 4 + (b->date().month() - 1) / 3 - (a->date().month() - 1) / 3;
    else if (part == u"month")
        r = months;
    else if (part == u"week")
        r = sundaysUpTo(b->date()) - sundaysUpTo(a->date());
    else if (part == u"day")
        r = days;
    else if (part == u"hour")
        r = hours;
    else if (part == u"minute")
        r = minutes;
    else if (part == u"second")
        r = seconds;
    else
        return resultError(ctx, QStringLiteral("Parte de fecha no admitida en DATEDIFF: %1").arg(part));
    sqlite3_result_int64(ctx, r);
}

// ---- conversions the translator writes -----------------------------------------------------

// A value to the stored datetime form, as the server converts it: a text in a form read without
// regard to language, a blank text (1900-01-01) or a number of days since 1900-01-01. nullopt
// with `error` set when the server would refuse it.
std::optional<QString> toStoredDateTime(sqlite3_value* v, QString* error)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER) {
        // A 'yyyymmdd' text becomes an integer on its way into a datetime column: read it back as
        // the date it wrote (as a number of days it would be past the server's range anyway).
        const sqlite3_int64 n = sqlite3_value_int64(v);
        const QDate asDate(static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100),
                           static_cast<int>(n % 100));
        if (n >= 17530101 && n <= 99991231 && asDate.isValid())
            return canonicalDateTimeText(QDateTime(asDate, QTime(0, 0), Qt::UTC));
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double days = sqlite3_value_double(v);
        if (!(days > -53691.0 && days < 2958464.0)) {
            *error = QString::fromLatin1(kDateTimeNumberOverflow);
            return std::nullopt;
        }
        const QDateTime base(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        return canonicalDateTimeText(base.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0))));
    }
    const QString text = valueText(v);
    if (text.trimmed().isEmpty())
        return QStringLiteral("1900-01-01 00:00:00");
    const auto dt = parseStoredDate(text);
    if (!dt) {
        *error = QString::fromLatin1(kDateConversionFailed);
        return std::nullopt;
    }
    if (!inDateTimeRange(*dt)) {
        *error = QString::fromLatin1(kDateOutOfRange);
        return std::nullopt;
    }
    return canonicalDateTimeText(*dt);
}

// sqlserver_datetime(x): the stored form of x, or the server's conversion error.
// True when `text` is already in the stored form and the datetime range: "yyyy-mm-dd hh:mm:ss",
// or with ".fff" when fff is not 000, of a date and time that exist. Such a text converts to
// itself.

void datetimeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // The fix-up triggers ask this of every datetime written, nearly always of one already stored.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT &&
        isStoredDateTimeText(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0])))
        return sqlite3_result_value(ctx, argv[0]);
    QString error;
    if (const auto stored = toStoredDateTime(argv[0], &error))
        return resultText(ctx, *stored);
    resultError(ctx, error);
}

// ISDATE(x): 1 when x converts to a datetime, else 0 (numbers are not dates here).
void isdateFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv) || sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_int(ctx, 0);
    const auto dt = parseStoredDate(valueText(argv[0]));
    sqlite3_result_int(ctx, dt && inDateTimeRange(*dt) ? 1 : 0);
}

// sqlserver_char(x, n): x as char(n) holds it, padded with blanks to n characters.
void charFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_value(ctx, argv[0]);
    const QString s = valueText(argv[0]);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n <= s.size() || n > 8000)
        return resultText(ctx, s);
    resultText(ctx, s + QString(static_cast<qsizetype>(n - s.size()), u' '));
}

// sqlserver_number(x): a text operand of arithmetic read as a number, as the server converts it
// (blanks around it allowed); anything else is the server's conversion error 245.
// sqlserver_number(x, type): a text that meets a number of that type (a comparison, IN, BETWEEN)
// read as that type, with the server's rules: blank text is 0 for integers, bit, money and float,
// but no numeric; an integer type takes only whole numbers in its range; each type fails with the
// server's own error.
void numberFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_value(ctx, argv[0]);
    const QString text = valueText(argv[0]);
    const QString t = text.trimmed();
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.\d*|\.\d+)$)"));
    static const QRegularExpression exponent(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)[eE][+-]?\d+$)"));
    const QString type = argc > 1 ? valueText(argv[1]) : QString();
    const QString failed =
        QStringLiteral("%1 '%2' to data type %3.")
            .arg(QString::fromLatin1(kNumberConversionFailedPrefix), text, type.isEmpty() ? u"int"_qs : type);
    bool ok = false;
    if (type.isEmpty()) {
        if (integer.match(t).hasMatch()) {
            const qlonglong v = t.toLongLong(&ok);
            if (ok && v >= INT32_MIN && v <= INT32_MAX)
                return sqlite3_result_int64(ctx, v);
        } else if (decimal.match(t).hasMatch()) {
            const double v = t.toDouble(&ok);
            if (ok)
                return sqlite3_result_double(ctx, v);
        }
        return resultError(ctx, failed);
    }
    if (type == u"bit") {
        if (t.isEmpty() || t.compare(u"false", Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 0);
        if (t.compare(u"true", Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 1);
        if (integer.match(t).hasMatch())
            return sqlite3_result_int(ctx, t.toDouble() != 0 ? 1 : 0);
        return resultError(ctx, failed);
    }
    struct Range {
        const char16_t* type;
        qlonglong lo, hi;
    };
    static const Range ranges[] = {{u"tinyint", 0, 255},
                                   {u"smallint", -32768, 32767},
                                   {u"int", INT32_MIN, INT32_MAX},
                                   {u"bigint", INT64_MIN, INT64_MAX}};
    for (const Range& r : ranges) {
        if (type != r.type)
            continue;
        if (t.isEmpty())
            return sqlite3_result_int(ctx, 0);
        if (!integer.match(t).hasMatch())
            return resultError(ctx, failed);
        const qlonglong v = t.toLongLong(&ok);
        if (!ok || v < r.lo || v > r.hi)
            return resultError(ctx, QStringLiteral("%1 '%2' overflowed an %3 column.")
                                        .arg(QString::fromLatin1(kNumberOverflowPrefix), text, type));
        return sqlite3_result_int64(ctx, v);
    }
    const bool money = type == u"money" || type == u"smallmoney";
    const bool floating = type == u"float" || type == u"real";
    if (t.isEmpty() && (money || floating))
        return sqlite3_result_int(ctx, 0);
    if (integer.match(t).hasMatch() || decimal.match(t).hasMatch() ||
        (floating && exponent.match(t).hasMatch())) {
        const double v = t.toDouble(&ok);
        if (ok)
            return sqlite3_result_double(ctx, v);
    }
    if (money)
        return resultError(ctx, QString::fromLatin1(kMoneyConversionFailed));
    resultError(ctx, QStringLiteral("%1 %2.").arg(QString::fromLatin1(kNumericConversionFailedPrefix),
                                                  floating ? u"float"_qs : u"numeric"_qs));
}

// REPLICATE(text, n): NULL for a negative count; the result stops at 8000 characters, the
// longest text the server returns from a text that is not (max).
void replicateFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0]);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    QString out;
    const qsizetype limit = 8000;
    for (sqlite3_int64 i = 0; i < n && out.size() < limit && !s.isEmpty(); ++i)
        out += s;
    resultText(ctx, out.left(limit));
}

// The server's default text of a datetime (styles 0 and 100): "Mar 15 2024 12:00AM",
// "Mar  5 2024  1:05PM".
void datetimeTextFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const auto dt = dateArgument(ctx, argv[0]);
    if (!dt)
        return;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int hour = dt->time().hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    resultText(ctx, QStringLiteral("%1 %2 %3 %4:%5%6")
                        .arg(QString::fromLatin1(months[dt->date().month() - 1]))
                        .arg(dt->date().day(), 2)
                        .arg(dt->date().year())
                        .arg(hour12, 2)
                        .arg(dt->time().minute(), 2, 10, QLatin1Char('0'))
                        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM")));
}

// OBJECT_ID(name[, type]): the catalog row of a table or view, NULL when there is none.
// "dbo." and "[..]" are ignored; "tempdb..#x" and "#x" look among this connection's temp tables.
void objectIdFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    QString name = valueText(argv[0]).trimmed();
    name.remove(u'[');
    name.remove(u']');
    bool temp = false;
    if (name.startsWith(u"tempdb..", Qt::CaseInsensitive)) {
        name = name.mid(8);
        temp = true;
    } else if (name.startsWith(u"tempdb.dbo.", Qt::CaseInsensitive)) {
        name = name.mid(11);
        temp = true;
    }
    if (name.startsWith(u"dbo.", Qt::CaseInsensitive))
        name = name.mid(4);
    if (name.startsWith(u'#'))
        temp = true;
    QString types = QStringLiteral("'table','view'");
    if (argc == 2) {
        const QString t = valueText(argv[1]).trimmed().toUpper();
        if (t == u"U")
            types = QStringLiteral("'table'");
        else if (t == u"V")
            types = QStringLiteral("'view'");
        else
            return sqlite3_result_null(ctx);
    }
    const QString sql =
        QStringLiteral("SELECT rowid FROM %1 WHERE type IN (%2) AND name = ?1 COLLATE NOCASE")
            .arg(temp ? QStringLiteral("sqlite_temp_master") : QStringLiteral("sqlite_master"), types);
    const SqliteStatement stmt = prepareSqlite(sqlite3_context_db_handle(ctx), sql.toUtf8());
    if (!stmt)
        return resultError(ctx, QString::fromUtf8(sqlite3_errmsg(sqlite3_context_db_handle(ctx))));
    const QByteArray nameUtf8 = name.toUtf8();
    sqlite3_bind_text(stmt.get(), 1, nameUtf8.constData(), static_cast<int>(nameUtf8.size()),
                      SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(stmt.get(), 0);
        sqlite3_result_int64(ctx, temp ? -id : id);
    } else {
        sqlite3_result_null(ctx);
    }
}

void addFunction(sqlite3* db, const char* name, int args, bool deterministic,
                 void (*fn)(sqlite3_context*, int, sqlite3_value**))
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, name, args, flags, nullptr, fn, nullptr, nullptr, nullptr);
}

} // namespace

int compareSqlServerText(QStringView a, QStringView b, bool accentSensitive)
{
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    const qsizetype n = std::min(a.size(), b.size());
    // Base letters first, so that accented words sort beside their plain forms.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t pa = primary(a.at(i));
        const char16_t pb = primary(b.at(i));
        if (pa != pb)
            return pa < pb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    if (!accentSensitive)
        return 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t fa = folded(a.at(i));
        const char16_t fb = folded(b.at(i));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    return 0;
}

QString sqlServerTextKey(QStringView text, bool accentSensitive)
{
    // Equal keys: equal lengths once the trailing blanks go, and equal primary forms; with accents,
    // equal folded forms too, of which the primary form is a function.
    const QStringView t = withoutTrailingBlanks(text);
    QString key(t.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    const std::array<char16_t, 0x10000>& table = accentSensitive ? foldTables().folded : foldTables().primary;
    for (qsizetype i = 0; i < t.size(); ++i)
        out[i] = table[t.at(i).unicode()];
    return key;
}

namespace {

[[gnu::always_inline]] inline std::string_view withoutTrailingBlanks(std::string_view s)
{
    // char(n) keys come padded with blanks: eight at a time, then the blanks that end the last
    // eight bytes counted at once (the last byte is the word's highest on a little-endian machine).
    while (s.size() >= 8) {
        const std::uint64_t notBlank = eightBytes(s.data() + s.size() - 8) ^ kEightBlanks;
        if (notBlank != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return s.substr(0, s.size() - static_cast<std::size_t>(std::countl_zero(notBlank) / 8));
            break;
        }
        s.remove_suffix(8);
    }
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Texts with any byte beyond ASCII, compared as the UTF-16 texts they are.
[[gnu::noinline]] int compareOtherUtf8(std::string_view a, std::string_view b, bool accentSensitive)
{
    return compareSqlServerText(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                                accentSensitive);
}

bool allBlanks(std::string_view s)
{
    return withoutTrailingBlanks(s).empty();
}

// Out of the hot function, so that it keeps few registers to save.
[[gnu::noinline]] int compareOtherUntrimmed(std::string_view a, std::string_view b, bool accentSensitive)
{
    return compareOtherUtf8(withoutTrailingBlanks(a), withoutTrailingBlanks(b), accentSensitive);
}

} // namespace

namespace {

// The comparison from byte `i` on, every byte before it equal in both: a byte at a time. Plain
// ASCII is one UTF-16 unit per byte, whose primary and folded forms are both its lower case: the
// first difference decides, then the length. Any other byte takes the full road. Trailing blanks
// do not count, yet they are not cut first: the keys are char(n), padded, and the first difference
// nearly always comes before either one's padding. Bytes equal in both are passed whatever they
// are; a blank against another byte decides only past the blank side's last other byte.
[[gnu::noinline]] int compareUtf8From(std::string_view a, std::string_view b, std::size_t i,
                                      bool accentSensitive)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) & 0x80)
            return compareOtherUntrimmed(a, b, accentSensitive);
        if (ca == cb)
            continue;
        // The side whose text ends in blanks here is the shorter one once they are cut (the
        // other holds a byte that is not a blank here); otherwise the blank is a character as
        // any other.
        if (ca == ' ' && allBlanks(a.substr(i)))
            return -1;
        if (cb == ' ' && allBlanks(b.substr(i)))
            return 1;
        const unsigned char la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const unsigned char lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    // Equal as far as the shorter goes: the longer one's rest counts unless it is only blanks
    // (it may hold several bytes per character, never none).
    if (a.size() == b.size())
        return 0;
    if (a.size() < b.size())
        return allBlanks(b.substr(n)) ? 0 : -1;
    return allBlanks(a.substr(n)) ? 0 : 1;
}

std::uint32_t fourBytes(const char* p)
{
    std::uint32_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The byte where two plain ASCII texts first differ, both equal before it: the order when
// neither byte is a blank and they differ past their case; otherwise the byte-wise road from it.
[[gnu::always_inline]] inline int decideAt(std::string_view a, std::string_view b, std::size_t k,
                                           bool accentSensitive)
{
    const auto ca = static_cast<unsigned char>(a[k]);
    const auto cb = static_cast<unsigned char>(b[k]);
    if (ca != ' ' && cb != ' ') {
        const unsigned char la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const unsigned char lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return compareUtf8From(a, b, k, accentSensitive);
}

// The keys of an index look-up, compared as stored: equal plain ASCII is passed a word at a time
// (eight bytes, or the four at each end of a shorter key, or its first, middle and last byte),
// and the first difference decides when it is plain ASCII past case and blanks. Everything else
// goes byte by byte from where the texts may first differ (compareUtf8From).
[[gnu::always_inline]] inline int compareUtf8(std::string_view a, std::string_view b, bool accentSensitive)
{
    const std::size_t n = std::min(a.size(), b.size());
    const char* pa = a.data();
    const char* pb = b.data();
    std::size_t i = 0;
    if (n >= 8) {
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t wa = eightBytes(pa + i);
            const std::uint64_t wb = eightBytes(pb + i);
            if ((wa | wb) & kEightHighBits)
                return compareUtf8From(a, b, i, accentSensitive);
            if (wa != wb)
                return decideAt(a, b, i + static_cast<std::size_t>(std::countr_zero(wa ^ wb) / 8),
                                accentSensitive);
        }
        if (i < n) {
            // The bytes short of a whole word: the last eight, over bytes already passed (equal).
            const std::uint64_t wa = eightBytes(pa + n - 8);
            const std::uint64_t wb = eightBytes(pb + n - 8);
            if ((wa | wb) & kEightHighBits)
                return compareUtf8From(a, b, i, accentSensitive);
            if (wa != wb)
                return decideAt(a, b, n - 8 + static_cast<std::size_t>(std::countr_zero(wa ^ wb) / 8),
                                accentSensitive);
        }
    } else if (n >= 4) {
        // The first four bytes and the last four, which overlap for fewer than eight.
        const std::uint32_t la = fourBytes(pa);
        const std::uint32_t lb = fourBytes(pb);
        const std::uint32_t ha = fourBytes(pa + n - 4);
        const std::uint32_t hb = fourBytes(pb + n - 4);
        if ((la | lb | ha | hb) & 0x80808080u)
            return compareUtf8From(a, b, 0, accentSensitive);
        if (la != lb)
            return decideAt(a, b, static_cast<std::size_t>(std::countr_zero(la ^ lb) / 8), accentSensitive);
        if (ha != hb)
            return decideAt(a, b, n - 4 + static_cast<std::size_t>(std::countr_zero(ha ^ hb) / 8),
                            accentSensitive);
    } else if (n > 0) {
        const auto bytes = [n](const char* p) {
            return static_cast<unsigned char>(p[0]) |
                   static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8 |
                   static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
        };
        const unsigned wa = bytes(pa);
        const unsigned wb = bytes(pb);
        if (wa != wb || ((wa | wb) & 0x808080u))
            return compareUtf8From(a, b, 0, accentSensitive);
    }
    // Equal as far as the shorter goes.
    if (a.size() == b.size())
        return 0;
    return compareUtf8From(a, b, n, accentSensitive);
}

// The collations take the text as stored (UTF-8): key comparisons in index look-ups are the
// hottest code of a run, and converting every key to UTF-16 cost as much as comparing it.
int collateAccentSensitive(void*, int n1, const void* p1, int n2, const void* p2)
{
    return compareUtf8(std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
                       std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)), true);
}

int collateAccentInsensitive(void*, int n1, const void* p1, int n2, const void* p2)
{
    return compareUtf8(std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
                       std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)), false);
}

} // namespace

int compareSqlServerUtf8(std::string_view a, std::string_view b, bool accentSensitive)
{
    return compareUtf8(a, b, accentSensitive);
}

bool sqlServerLike(QStringView pattern, QStringView text, QChar escape)
{
    return likeMatches(parseLikePattern(pattern, escape), text);
}

void registerSqlServerFunctions(sqlite3* db)
{
    foldTables();
    sqlite3_create_collation_v2(db, kSqlServerCollation, SQLITE_UTF8, nullptr, collateAccentSensitive,
                                nullptr);
    sqlite3_create_collation_v2(db, "Latin1_General_CI_AI", SQLITE_UTF8, nullptr, collateAccentInsensitive,
                                nullptr);
    addFunction(db, "like", 2, true, likeFunction);
    addFunction(db, "like", 3, true, likeFunction);
    addFunction(db, "upper", 1, true, upperFunction);
    addFunction(db, "lower", 1, true, lowerFunction);
    addFunction(db, "sqlserver_len", 1, true, lenFunction);
    addFunction(db, "sqlserver_right", 2, true, rightFunction);
    addFunction(db, "charindex", 2, true, charindexFunction);
    addFunction(db, "charindex", 3, true, charindexFunction);
    addFunction(db, "datalength", 1, true, datalengthFunction);
    addFunction(db, "year", 1, true, datePartFunction<0>);
    addFunction(db, "month", 1, true, datePartFunction<1>);
    addFunction(db, "day", 1, true, datePartFunction<2>);
    addFunction(db, "dateadd", 3, true, dateaddFunction);
    addFunction(db, "datediff", 3, true, datediffFunction);
    addFunction(db, "sqlserver_datetime", 1, true, datetimeFunction);
    addFunction(db, "sqlserver_datetime_text", 1, true, datetimeTextFunction);
    addFunction(db, "sqlserver_char", 2, true, charFunction);
    addFunction(db, "sqlserver_number", 1, true, numberFunction);
    addFunction(db, "sqlserver_number", 2, true, numberFunction);
    addFunction(db, "isdate", 1, true, isdateFunction);
    addFunction(db, "replicate", 2, true, replicateFunction);
    addFunction(db, "object_id", 1, false, objectIdFunction);
    addFunction(db, "object_id", 2, false, objectIdFunction);
    addFunction(db, kCodeNumberFunction, 3, true, codeNumberFunction);
}

bool isStoredDateTimeText(const unsigned char* text, int bytes)
{
    if (!text || (bytes != 19 && bytes != 23))
        return false;
    auto digits = [text](int at, int count, int* number) {
        int n = 0;
        for (int i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            n = n * 10 + (text[i] - '0');
        }
        *number = n;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        !digits(0, 4, &year) || !digits(5, 2, &month) || !digits(8, 2, &day) || !digits(11, 2, &hour) ||
        !digits(14, 2, &minute) || !digits(17, 2, &second))
        return false;
    if (bytes == 23) {
        int msec = 0;
        if (text[19] != '.' || !digits(20, 3, &msec) || msec == 0)
            return false;
    }
    return year >= 1753 && hour <= 23 && minute <= 59 && second <= 59 && QDate::isValid(year, month, day);
}

} // namespace ado
