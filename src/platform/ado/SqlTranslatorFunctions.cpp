// Function calls and conversions: CONVERT/CAST, dates in styles, and the table of SQL Server
// functions and what each becomes.

#include "platform/ado/SqlTranslatorInternal.h"
#include "platform/ado/SqlTranslatorRules.h"

namespace ado::translation {

// CONVERT(type, x[, style]) and CAST(x AS type).
struct TypeSpec {
    QString name;   // upper case
    QString length; // "" when none; "MAX"
    // Text of the second parenthesised argument, "" when none. It keeps whatever spacing
    // renderRange gives it, so convert trims it before use.
    QString scale;
};

// Reads a type from the half-open range [b, e): one name, optional parenthesised arguments, then
// nothing more. "decimal(10, 2)" gives name DECIMAL, length "10", scale "2"; "int" gives INT with
// both others empty.
TypeSpec parseType(const Tokens& in, std::size_t b, std::size_t e)
{
    // The range is empty for "CAST(x AS )", so the bounds test must come before in[b] is read.
    if (b >= e || !in[b].isName())
        refuse(QStringLiteral("tipo de dato esperado en CONVERT/CAST"));
    TypeSpec s;
    s.name = unquotedName(in[b]).toUpper();
    std::size_t i = b + 1;
    if (i < e && in[i].isPunct('(')) {
        const std::size_t close = matching(in, i);
        const auto args = argumentRanges(in, i + 1, close);
        if (!args.empty())
            s.length = renderRange(in, args[0].b, args[0].e).toUpper();
        if (args.size() > 1)
            s.scale = renderRange(in, args[1].b, args[1].e);
        i = close + 1;
    }
    // Leftover tokens mean the type was only partly understood. "dbo.x" stops after "dbo" and is
    // refused here instead of being taken for a type called DBO.
    if (i != e)
        refuse(QStringLiteral("tipo de dato no admitido en CONVERT/CAST: %1").arg(renderRange(in, b, e)));
    return s;
}

// The comparison is case-sensitive, so u must already be upper case, as parseType leaves it, and
// must come without its length.
bool isTextType(const QString& u)
{
    return u == u"CHAR" || u == u"VARCHAR" || u == u"NCHAR" || u == u"NVARCHAR" || u == u"TEXT" ||
           u == u"NTEXT";
}

// Gives the strftime format for a numbered style. An unlisted style gives an empty string, which
// convert takes as its signal to refuse. Styles 0 and 100 have no entry because convert deals with
// them beforehand, and only for values it knows to be dates.
QString dateStyleFormat(int style)
{
    switch (style) {
    case 1:
        return QStringLiteral("%m/%d/%y");
    case 3:
        return QStringLiteral("%d/%m/%y");
    case 8:
    case 108:
        return QStringLiteral("%H:%M:%S");
    case 11:
        return QStringLiteral("%y/%m/%d");
    case 12:
        return QStringLiteral("%y%m%d");
    case 20:
    case 120:
        return QStringLiteral("%Y-%m-%d %H:%M:%S");
    case 21:
    case 121:
        // SQLite's %f is seconds together with their fraction (SS.SSS), so it takes the place of
        // %S and does not follow it.
        return QStringLiteral("%Y-%m-%d %H:%M:%f");
    case 23:
        return QStringLiteral("%Y-%m-%d");
    case 101:
        return QStringLiteral("%m/%d/%Y");
    case 102:
        return QStringLiteral("%Y.%m.%d");
    case 103:
        return QStringLiteral("%d/%m/%Y");
    case 104:
        return QStringLiteral("%d.%m.%Y");
    case 105:
        return QStringLiteral("%d-%m-%Y");
    case 110:
        return QStringLiteral("%m-%d-%Y");
    case 111:
        return QStringLiteral("%Y/%m/%d");
    case 112:
        return QStringLiteral("%Y%m%d");
    case 126:
        return QStringLiteral("%Y-%m-%dT%H:%M:%S");
    default:
        return QString();
    }
}

// A date literal read with a style into the stored form; nullopt when it does not parse.
std::optional<QString> dateLiteralWithStyle(const QString& text, int style, bool dateOnly)
{
    // Matches both slash orders; the code below decides which group is the day. The year needs
    // four digits, and a time may follow after one space, with seconds optional and no fraction.
    static const QRegularExpression dmy(
        QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?: (\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    // Each hyphen is optional, so "20240131" and "2024-01-31" both match. A fraction of one to
    // three digits is accepted only after seconds, and its group includes the dot.
    static const QRegularExpression ymd(
        QStringLiteral(R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(\.\d{1,3})?)?)?$)"));
    // A time alone, as the server reads it without a style: that time of 1900-01-01.
    static const QRegularExpression timeAlone(
        QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2})(\.\d{1,3})?)?$)"));
    // Parts missing from the text stay zero: an optional group that did not take part captures an
    // empty string, whose toInt() is 0. A date without a time therefore means midnight.
    int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
    QString frac;
    const QString s = text.trimmed();
    // Tried for style 0 only, which is also what convert passes when no style was written. "8:30"
    // becomes 1900-01-01 08:30:00.
    if (const auto t = timeAlone.match(s); style == 0 && t.hasMatch()) {
        y = 1900;
        m = d = 1;
        hh = t.captured(1).toInt();
        mi = t.captured(2).toInt();
        ss = t.captured(3).toInt();
        frac = t.captured(4);
    } else if ((style == 103 || style == 101 || style == 0) && dmy.match(s).hasMatch()) {
        // Without a style the family's servers read "dd/mm/yyyy" day first.
        const auto r = dmy.match(s);
        // Style 101 is month first, the others that reach this branch day first. "03/04/2024" is 4
        // March with 101, and 3 April with 103 or no style.
        d = r.captured(style == 101 ? 2 : 1).toInt();
        m = r.captured(style == 101 ? 1 : 2).toInt();
        y = r.captured(3).toInt();
        hh = r.captured(4).toInt();
        mi = r.captured(5).toInt();
        ss = r.captured(6).toInt();
    } else if ((style == 0 || style == 120 || style == 121 || style == 126 || style == 23 || style == 112 ||
                style == 20 || style == 21) &&
               ymd.match(s).hasMatch()) {
        const auto r = ymd.match(s);
        y = r.captured(1).toInt();
        m = r.captured(2).toInt();
        d = r.captured(3).toInt();
        hh = r.captured(4).toInt();
        mi = r.captured(5).toInt();
        ss = r.captured(6).toInt();
        frac = r.captured(7);
    } else {
        // The text must fit its style: "2024-01-31" with style 103 matches no branch and ends
        // here, and the caller refuses the statement.
        return std::nullopt;
    }
    // The patterns limit only the number of digits, so "13/13/2024" or an hour of 25 gets this far
    // and is turned away here.
    if (m < 1 || m > 12 || d < 1 || d > 31 || hh > 23 || mi > 59 || ss > 59)
        return std::nullopt;
    // A fraction made only of zeros is dropped so that ".000" and no fraction give the same text;
    // ".500" is kept as written. The test works on a copy because remove() changes the string it
    // is called on.
    if (QString(frac).remove(u'.').remove(u'0').isEmpty())
        frac.clear();
    // Zero padding gives every part a fixed width, so 5 March 2024 is "2024-03-05" and comparing
    // the texts orders them as dates.
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(y, 4, 10, QLatin1Char('0'))
                             .arg(m, 2, 10, QLatin1Char('0'))
                             .arg(d, 2, 10, QLatin1Char('0'));
    if (dateOnly)
        return date;
    return date +
           QStringLiteral(" %1:%2:%3")
               .arg(hh, 2, 10, QLatin1Char('0'))
               .arg(mi, 2, 10, QLatin1Char('0'))
               .arg(ss, 2, 10, QLatin1Char('0')) +
           frac;
}

// Translates one CONVERT or CAST whose name is at nameIndex and whose parentheses are at open and
// close, appending the result to out. Returns true when the target is a text type. Date targets
// return false, even though a date literal is written out as a string.
bool Walker::convert(const Tokens& in, std::size_t nameIndex, std::size_t open, std::size_t close,
                     bool isCast, Tokens& out)
{
    Range value{0, 0};
    TypeSpec type;
    std::optional<int> style;
    const QString fname = upper(in[nameIndex]);
    if (isCast) {
        // The last top-level AS separates the value from the type.
        std::optional<std::size_t> as;
        for (std::size_t k = open + 1; k < close; ++k) {
            // Jumping to the matching parenthesis hides any AS nested inside. In CAST(CAST(x AS
            // int) AS varchar(5)) only the outer AS is seen, and the inner CAST stays whole within
            // the value.
            if (in[k].isPunct('('))
                k = matching(in, k);
            else if (in[k].isWord("AS"))
                as = k;
        }
        if (!as)
            refuse(QStringLiteral("CAST sin AS"));
        value = {open + 1, *as};
        type = parseType(in, *as + 1, close);
    } else {
        const auto args = argumentRanges(in, open + 1, close, &m_parens);
        if (args.size() < 2 || args.size() > 3)
            refuse(QStringLiteral("CONVERT con %1 argumentos").arg(args.size()));
        type = parseType(in, args[0].b, args[0].e);
        value = args[1];
        if (args.size() == 3) {
            // The style picks the format while translating, so it must be a single number token. A
            // variable or an expression is refused, and so is anything else that takes more than
            // one token.
            if (args[2].e - args[2].b != 1 || in[args[2].b].kind != TokenKind::Number)
                refuse(QStringLiteral("estilo de CONVERT no numérico"));
            style = in[args[2].b].text.toInt();
        }
    }
    // The spacing in front of the original name passes to whichever generated token comes first,
    // so the new call does not run into the word before it.
    const bool space = in[nameIndex].spaceBefore;
    // Translates the value through range, then corrects the spacing of the first token it
    // produced. The size check covers a value that produced no tokens, where out[at] would be out
    // of bounds.
    auto emitValue = [&](bool leadingSpace) {
        const std::size_t at = out.size();
        range(in, value.b, value.e, out);
        if (at < out.size())
            out[at].spaceBefore = leadingSpace;
    };
    auto word = [&](const QString& w, bool sp) { out.push_back(genWord(w, sp)); };
    auto punct = [&](char c) { out.push_back(genPunct(c)); };
    auto number = [&](const QString& n) { out.push_back(gen(TokenKind::Number, n, true)); };
    auto castAs = [&](const QString& sqliteType, bool sp) {
        word(QStringLiteral("CAST"), sp);
        punct('(');
        emitValue(false);
        word(QStringLiteral("AS"), true);
        word(sqliteType, true);
        punct(')');
    };
    const QString& t = type.name;
    if (isTextType(t)) {
        // Without a length the server converts to 30 characters.
        QString length = type.length.isEmpty() ? QStringLiteral("30") : type.length;
        // These two types are never cut, so any length is replaced by MAX and the substr wrapper
        // is left out.
        if (t == u"TEXT" || t == u"NTEXT")
            length = QStringLiteral("MAX");
        const bool cut = length != u"MAX";
        // Opens a wrapper that is closed after the inner expression has been chosen below.
        // CONVERT(varchar(10), d, 103) becomes substr(strftime('%d/%m/%Y', d), 1, 10), and CAST(x
        // AS varchar) on a value of unknown type becomes substr(CAST(x AS TEXT), 1, 30).
        if (cut) {
            word(QStringLiteral("substr"), space);
            punct('(');
        }
        const bool innerSpace = cut ? false : space;
        // The value's own type decides its text when no style is given: money with two decimals,
        // decimal(p, s) with s, a datetime in the server's default form.
        const bool singleColumn =
            value.e - value.b == 1 || (value.e - value.b == 3 && in[value.b + 1].isPunct('.'));
        // Only a value shaped like "col" or "t.col" is looked up. Anything longer has no facts,
        // and so takes the style branch or the plain CAST.
        const auto facts = singleColumn ? factsOf(in, value.b, value.e) : std::nullopt;
        // Three tokens beginning with GETDATE are the call with empty parentheses, a date although
        // it is no column.
        const bool isNow = value.e - value.b == 3 && in[value.b].isWord("GETDATE");
        const bool dateValue = isNow || (facts && isDateType(facts->declaredType));
        // This test has to precede the general style branch: styles 0 and 100 ask for the default
        // form, which dateStyleFormat does not list. With a value not known to be a date, those
        // two styles end in a refusal there.
        if ((!style || *style == 0 || *style == 100) && dateValue) {
            word(QStringLiteral("sqlserver_datetime_text"), innerSpace);
            punct('(');
            emitValue(false);
            punct(')');
        } else if (!style && facts &&
                   (isMoneyType(facts->declaredType) || isDecimalType(facts->declaredType))) {
            // A decimal(10, 3) column gives printf('%.3f', x), so 2.5 is written as 2.500. In the
            // format string only "%1" is replaced by arg(); the leading "%." is kept for printf.
            const int scale = isMoneyType(facts->declaredType) ? 2 : decimalScale(facts->declaredType);
            word(QStringLiteral("printf"), innerSpace);
            punct('(');
            out.push_back(gen(TokenKind::String, quoteLiteral(QStringLiteral("%.%1f").arg(scale))));
            punct(',');
            emitValue(true);
            punct(')');
        } else if (style) {
            const QString format = dateStyleFormat(*style);
            if (format.isEmpty())
                refuse(QStringLiteral("el estilo %1 de %2").arg(*style).arg(fname));
            word(QStringLiteral("strftime"), innerSpace);
            punct('(');
            out.push_back(gen(TokenKind::String, quoteLiteral(format)));
            punct(',');
            emitValue(true);
            punct(')');
        } else {
            castAs(QStringLiteral("TEXT"), innerSpace);
        }
        // Closes the substr opened above, so this condition must stay the same as the one that
        // opened it.
        if (cut) {
            punct(',');
            number(QStringLiteral("1"));
            punct(',');
            number(length);
            punct(')');
        }
        return true;
    }
    // Text targets have already returned. For the remaining types a style has meaning here only
    // with dates, and it is refused elsewhere because dropping it silently could change the
    // result.
    if (style && !(t == u"DATETIME" || t == u"SMALLDATETIME" || t == u"DATETIME2" || t == u"DATE"))
        refuse(QStringLiteral("el estilo %1 de %2 a %3").arg(*style).arg(fname, t));
    if (t == u"INT" || t == u"BIGINT" || t == u"SMALLINT" || t == u"TINYINT" || t == u"INTEGER") {
        castAs(QStringLiteral("INTEGER"), space);
    } else if (t == u"FLOAT" || t == u"REAL") {
        castAs(QStringLiteral("REAL"), space);
    } else if (t == u"DECIMAL" || t == u"NUMERIC" || t == u"MONEY" || t == u"SMALLMONEY") {
        // SQLite's CAST does not round: round to the type's scale as the server does.
        const QString scale = (t == u"MONEY" || t == u"SMALLMONEY") ? QStringLiteral("4")
                              : type.scale.isEmpty()                ? QStringLiteral("0")
                                                                    : type.scale.trimmed();
        // SQLite's round() returns a floating-point value even for zero decimals, hence the outer
        // CAST: 2.7 becomes 3.0 and then 3. With scale 2 the round() alone is enough, and 2.346
        // becomes 2.35. Money keeps four decimals here, though its text form above shows two.
        if (scale == u"0") {
            word(QStringLiteral("CAST"), space);
            punct('(');
            word(QStringLiteral("round"), false);
            punct('(');
            castAs(QStringLiteral("REAL"), false);
            punct(')');
            word(QStringLiteral("AS"), true);
            word(QStringLiteral("INTEGER"), true);
            punct(')');
        } else {
            word(QStringLiteral("round"), space);
            punct('(');
            castAs(QStringLiteral("REAL"), false);
            punct(',');
            number(scale);
            punct(')');
        }
    } else if (t == u"DATETIME" || t == u"SMALLDATETIME" || t == u"DATETIME2" || t == u"DATE") {
        const bool dateOnly = t == u"DATE";
        // A lone string literal is resolved during translation, with no function call left in the
        // SQL. '31/01/2024' with style 103 becomes '2024-01-31 00:00:00', or '2024-01-31' when the
        // target is DATE.
        if (value.e - value.b == 1 && in[value.b].kind == TokenKind::String) {
            // A literal is written in the stored form, so that it equals stored dates as text.
            const auto literal = dateLiteralWithStyle(literalInner(in[value.b]), style.value_or(0), dateOnly);
            if (!literal)
                refuse(QStringLiteral("la fecha %1 con el estilo %2")
                           .arg(in[value.b].text)
                           .arg(style.value_or(0)));
            out.push_back(gen(TokenKind::String, quoteLiteral(*literal), space));
            return false;
        }
        // The style is not handed on to sqlserver_datetime, so a value that is not a literal may
        // carry only these year-first styles. A column converted with 103 is refused, since its
        // day-first request would otherwise be lost.
        if (style && *style != 120 && *style != 121 && *style != 126 && *style != 23 && *style != 20 &&
            *style != 21)
            refuse(QStringLiteral("el estilo %1 de %2 a %3").arg(*style).arg(fname, t));
        // Text is read in every form the server reads (the literals' rules); numbers are days.
        if (dateOnly) {
            // For DATE the outer date() removes the time part, giving date(sqlserver_datetime(x)).
            word(QStringLiteral("date"), space);
            punct('(');
        }
        // Plain SQLite has no function of this name, nor sqlserver_datetime_text used above; the
        // connection that runs the SQL must provide both.
        word(QStringLiteral("sqlserver_datetime"), dateOnly ? false : space);
        punct('(');
        emitValue(false);
        punct(')');
        if (dateOnly)
            punct(')');
    } else {
        refuse(QStringLiteral("%1 a %2").arg(fname, t));
    }
    return false;
}

// An expression of integer columns and whole-number literals joined by arithmetic: its value
// is an integer on the server, and so is its average.
bool Walker::integerExpression(const Tokens& in, std::size_t b, std::size_t e) const
{
    bool anyColumn = false;
    std::size_t k = b;
    while (k < e) {
        const Token& t = in[k];
        // Parentheses and operators are skipped without checking their arrangement; only the
        // operands decide the answer.
        if (t.isPunct('(') || t.isPunct(')') ||
            (t.kind == TokenKind::Operator &&
             (t.text == u"+" || t.text == u"-" || t.text == u"*" || t.text == u"/" || t.text == u"%"))) {
            ++k;
            continue;
        }
        if (t.kind == TokenKind::Number) {
            // A decimal point or an exponent makes the literal non-integer on the server, so "qty
            // * 1.0" is not an integer expression.
            if (t.text.contains(u'.') || t.text.contains(u'e') || t.text.contains(u'E'))
                return false;
            ++k;
            continue;
        }
        if (!t.isName())
            return false;
        // Gathers a dotted name such as t.qty or dbo.t.qty, two tokens at a time, so that the
        // whole name is looked up as one column.
        std::size_t end = k + 1;
        while (end + 1 < e && in[end].isPunct('.') && in[end + 1].isName())
            end += 2;
        if (end < e && in[end].isPunct('('))
            return false; // a function call
        // One column that is not known to be an integer is enough to answer false, which leaves
        // the average uncut.
        if (!isColumnOfType(in, k, end, isIntegerType))
            return false;
        anyColumn = true;
        k = end;
    }
    // Literals alone do not count: at least one integer column must have been seen.
    return anyColumn;
}

// Translates the call whose name is at in[i], with its opening parenthesis right after it. On
// return i is just past the closing parenthesis, and anything following, such as an OVER clause,
// is left to the caller. Returns true when the result is known to be text. The order of the tests
// matters: AVG and COUNT have special cases first and fall through to the native list when these
// do not apply.
bool Walker::function(const Tokens& in, std::size_t& i, Tokens& out)
{
    const Token& name = in[i];
    const QString u = upper(name);
    const std::size_t open = i + 1;
    const std::size_t close = matching(in, open);
    const auto args = argumentRanges(in, open + 1, close, &m_parens);
    const std::size_t argc = args.size();
    // i moves on before any branch returns, so the code below must use name, open and close and no
    // longer i.
    i = close + 1;

    auto needArgs = [&](std::size_t lo, std::size_t hi) {
        if (argc < lo || argc > hi)
            refuse(QStringLiteral("la función %1 con %2 argumentos").arg(u).arg(argc));
    };
    // Emits name(args...) translating each argument; returns whether any argument is text.
    auto emitCall = [&](const QString& newName, std::size_t firstArg = 0) {
        // Copying the original token keeps its spacing. It is marked as generated only when the
        // name really changes.
        Token n = name;
        n.text = newName;
        n.generated = newName != name.text;
        out.push_back(n);
        out.push_back(in[open]);
        bool text = false;
        for (std::size_t k = firstArg; k < argc; ++k) {
            if (k > firstArg)
                out.push_back(in[args[k].b - 1]); // the comma
            // range must stand on the left of ||. The other way round, once one argument was text
            // the remaining ones would be skipped and never written to out.
            text = range(in, args[k].b, args[k].e, out, false, true) || text;
        }
        out.push_back(in[close]);
        return text;
    };

    // These give text whatever their arguments are. They all appear in the native list too, where
    // the call itself is written.
    static const QSet<QString> textFunctions = {u"LTRIM"_qs, u"RTRIM"_qs, u"REPLACE"_qs, u"SUBSTRING"_qs,
                                                u"UPPER"_qs, u"LOWER"_qs, u"CHAR"_qs,    u"NCHAR"_qs};
    // Functions that keep their own name in SQLite; only their arguments are translated.
    static const QSet<QString> nativeFunctions = {
        u"LTRIM"_qs,   u"RTRIM"_qs, u"REPLACE"_qs,     u"NULLIF"_qs,     u"COALESCE"_qs,   u"ABS"_qs,
        u"MAX"_qs,     u"MIN"_qs,   u"COUNT"_qs,       u"SUM"_qs,        u"AVG"_qs,        u"SUBSTRING"_qs,
        u"UPPER"_qs,   u"LOWER"_qs, u"ROW_NUMBER"_qs,  u"RANK"_qs,       u"DENSE_RANK"_qs, u"NTILE"_qs,
        u"LAG"_qs,     u"LEAD"_qs,  u"FIRST_VALUE"_qs, u"LAST_VALUE"_qs, u"IIF"_qs,        u"FLOOR"_qs,
        u"CEILING"_qs, u"SQRT"_qs,  u"SIGN"_qs,        u"POWER"_qs,      u"CHAR"_qs,       u"EXP"_qs,
        u"LOG10"_qs,   u"PI"_qs,
    };

    if (u == u"CONVERT" || u == u"CAST")
        return convert(in, open - 1, open, close, u == u"CAST", out);
    if (u == u"AVG" && argc == 1) {
        // The average of an integer column is an integer, cut toward zero as on the server.
        std::size_t vb = args[0].b;
        // DISTINCT or ALL is stepped over only for the type check. The emission below starts from
        // args[0].b, so the word stays in the output.
        if (vb < args[0].e && (in[vb].isWord("DISTINCT") || in[vb].isWord("ALL")))
            ++vb;
        if (integerExpression(in, vb, args[0].e)) {
            out.push_back(genWord(QStringLiteral("CAST"), name.spaceBefore));
            out.push_back(genPunct('('));
            Token n = name;
            // The CAST in front has taken over the original spacing. AVG(qty) over 1 and 2 is 1.5
            // in SQLite, and CAST(AVG(qty) AS INTEGER) brings it to 1.
            n.spaceBefore = false;
            out.push_back(n);
            out.push_back(in[open]);
            range(in, args[0].b, args[0].e, out, false, true);
            out.push_back(in[close]);
            out.push_back(genWord(QStringLiteral("AS"), true));
            out.push_back(genWord(QStringLiteral("INTEGER"), true));
            out.push_back(genPunct(')'));
            return false;
        }
    }
    if (u == u"COUNT" && argc == 1 && in[args[0].b].isWord("DISTINCT")) {
        // COUNT(DISTINCT expression) tells values apart as the collation does.
        emitCall(name.text);
        const std::size_t vb = args[0].b + 1;
        const std::size_t ve = args[0].e;
        // A plain "col" or "t.col" is left as it is; only a longer expression, as in
        // COUNT(DISTINCT a + b), gets the collation, and not while m_ddl is set.
        const bool bareColumn = ve - vb == 1 || (ve - vb == 3 && in[vb].isName() && in[vb + 1].isPunct('.') &&
                                                 in[vb + 2].isName());
        // The position given is that of the closing parenthesis, the last token emitCall wrote, so
        // the call must already be complete in out.
        if (!bareColumn && !m_ddl)
            pushCollation(out, out.size() - 1);
        return false;
    }
    if (u == u"SCHEMA_ID") {
        // One schema, dbo, number 1.
        needArgs(0, 1);
        if (argc == 1 && !(args[0].e - args[0].b == 1 && in[args[0].b].kind == TokenKind::String &&
                           literalInner(in[args[0].b]).compare(u"dbo", Qt::CaseInsensitive) == 0))
            refuse(QStringLiteral("SCHEMA_ID de un esquema distinto de dbo"));
        out.push_back(gen(TokenKind::Number, QStringLiteral("1"), name.spaceBefore));
        return false;
    }
    if (u == u"ROUND") {
        // The server's optional third argument asks for truncation, which SQLite's round() cannot
        // do, so that form is refused.
        needArgs(2, 2);
        emitCall(name.text);
        return false;
    }
    if (nativeFunctions.contains(u)) {
        // SQLite would also accept two arguments, but the server requires three.
        if (u == u"SUBSTRING")
            needArgs(3, 3);
        if (u == u"NULLIF")
            needArgs(2, 2);
        const bool argText = emitCall(name.text);
        if (textFunctions.contains(u))
            return true;
        // These pass one of their arguments through, so they count as text when an argument does:
        // COALESCE(name, 'x') does. The others, such as COUNT or ABS, report false even over text.
        return (u == u"COALESCE" || u == u"NULLIF" || u == u"IIF" || u == u"MAX" || u == u"MIN") && argText;
    }
    for (const RenamedFunction& f : kRenamedFunctions) {
        // u is upper case, so the names in the table must be too or they will never match. The
        // first match decides.
        if (u != QLatin1String(f.sqlServer))
            continue;
        needArgs(static_cast<std::size_t>(f.minArgs), static_cast<std::size_t>(f.maxArgs));
        const bool argText = emitCall(QString::fromLatin1(f.sqlite));
        // An entry is either always text, or text when an argument is, or never text.
        return f.result == RenamedFunction::Text || (f.result == RenamedFunction::AsArguments && argText);
    }
    if (u == u"GETDATE" || u == u"GETUTCDATE" || u == u"SYSDATETIME") {
        needArgs(0, 0);
        out.push_back(genWord(QStringLiteral("datetime"), name.spaceBefore));
        out.push_back(genPunct('('));
        out.push_back(gen(TokenKind::String, QStringLiteral("'now'")));
        // SQLite's 'now' is UTC, so the local-time functions need the extra modifier and
        // GETUTCDATE must go without it.
        if (u != u"GETUTCDATE") {
            out.push_back(genPunct(','));
            out.push_back(gen(TokenKind::String, QStringLiteral("'localtime'")));
        }
        out.push_back(genPunct(')'));
        return false;
    }
    if (u == u"LEFT") {
        // "left(" cannot be called in SQLite (LEFT is a join keyword): substr(x, 1, n).
        needArgs(2, 2);
        out.push_back(genWord(QStringLiteral("substr"), name.spaceBefore));
        out.push_back(in[open]);
        range(in, args[0].b, args[0].e, out, false, true);
        out.push_back(genPunct(','));
        out.push_back(gen(TokenKind::Number, QStringLiteral("1"), true));
        out.push_back(genPunct(','));
        // Remembers where the length begins so that a space can be put after the generated comma.
        // LEFT(name, 3) becomes substr(name, 1, 3).
        const std::size_t at = out.size();
        range(in, args[1].b, args[1].e, out, false, true);
        if (at < out.size())
            out[at].spaceBefore = true;
        out.push_back(in[close]);
        return true;
    }
    if (u == u"DATEADD" || u == u"DATEDIFF") {
        needArgs(3, 3);
        // The date part is a bare keyword on the server, so a string, a variable or an expression
        // is refused.
        if (args[0].e - args[0].b != 1 || in[args[0].b].kind != TokenKind::Word)
            refuse(QStringLiteral("parte de fecha no válida en %1").arg(u));
        // Brings the server's abbreviations down to eight names, so the functions called at run
        // time need to know only those. M is the month, while MI and N are the minute.
        static const QHash<QString, QString> parts = {
            {u"YEAR"_qs, u"year"_qs},       {u"YY"_qs, u"year"_qs},    {u"YYYY"_qs, u"year"_qs},
            {u"QUARTER"_qs, u"quarter"_qs}, {u"QQ"_qs, u"quarter"_qs}, {u"Q"_qs, u"quarter"_qs},
            {u"MONTH"_qs, u"month"_qs},     {u"MM"_qs, u"month"_qs},   {u"M"_qs, u"month"_qs},
            {u"DAY"_qs, u"day"_qs},         {u"DD"_qs, u"day"_qs},     {u"D"_qs, u"day"_qs},
            {u"HOUR"_qs, u"hour"_qs},       {u"HH"_qs, u"hour"_qs},    {u"MINUTE"_qs, u"minute"_qs},
            {u"MI"_qs, u"minute"_qs},       {u"N"_qs, u"minute"_qs},   {u"SECOND"_qs, u"second"_qs},
            {u"SS"_qs, u"second"_qs},       {u"S"_qs, u"second"_qs},   {u"WEEK"_qs, u"week"_qs},
            {u"WK"_qs, u"week"_qs},         {u"WW"_qs, u"week"_qs},
        };
        const QString part = parts.value(upper(in[args[0].b]));
        // value() gives an empty string for a missing key, so parts outside the table, such as
        // MILLISECOND, are refused.
        if (part.isEmpty())
            refuse(QStringLiteral("la parte de fecha %1 en %2").arg(in[args[0].b].text, u));
        out.push_back(genWord(u.toLower(), name.spaceBefore));
        out.push_back(in[open]);
        // The part is written as a string because SQLite would read a bare word as a column name:
        // DATEADD(dd, 1, d) becomes dateadd('day', 1, d). SQLite has neither function built in, so
        // the connection must supply them.
        out.push_back(gen(TokenKind::String, quoteLiteral(part)));
        for (std::size_t k = 1; k < 3; ++k) {
            // The token just before each argument is its original comma, copied along with its
            // spacing.
            out.push_back(in[args[k].b - 1]);
            range(in, args[k].b, args[k].e, out, false, true);
        }
        out.push_back(in[close]);
        return false;
    }
    // No return follows, so this relies on refuse never coming back. A function unknown to every
    // branch stops the translation here and is not passed through to SQLite.
    refuse(QStringLiteral("la función %1 no está admitida").arg(name.text));
}

} // namespace ado::translation
