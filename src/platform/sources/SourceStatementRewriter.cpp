#include "platform/sources/SourceStatementRewriter.h"

#include "platform/ado/DecimalText.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/sources/SourceText.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

namespace corvina::sources {

using namespace syntax;

namespace {

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

QString stringLiteral(const QString& value)
{
    return SQLValue(ado::Value(value), QStringLiteral("'"));
}

QString markLiteral(QChar mark)
{
    return mark.isNull() ? QStringLiteral("''") : QStringLiteral("'%1'").arg(mark);
}

// What a part of an expression is (see rewriteSourceStatement).
enum class Kind {
    Unknown, // a column no table has, Null, a value of no known kind
    Number,
    Cells, // a column's cells, or a text that keeps them
    Text,  // a text the statement wrote or rewrote
};

struct Info {
    Kind kind = Kind::Unknown;
    QChar mark;  // Cells: the mark they read with; Number: that of the cells it is computed from
    QChar usual; // Cells, Text: the usual mark of their source
    // Cells, Number: the one source column it is made of (several: none, and `several`)
    std::optional<SourceColumn> source;
    bool several = false;
    bool literal = false; // Text: a string the statement writes
    bool neutral = false; // Unknown: Null, which takes the kind of what it stands beside
    bool direct = false;  // a column itself, seen as its use needs
    // Cells of a UNION in FROM whose SELECTs read other marks: the column that gives each row's.
    QString markColumn;
    // A column of a SELECT in FROM: the hidden columns of its values there (its text in this one).
    QString noNumber;
    QString errors;
};

// How an expression's value is used where it stands.
enum class Use {
    Value,   // a result column: a column stays itself
    Number,  // computed with: the number it holds
    Compare, // compared as a number: the number it holds, its row not rejected for it
    Text,    // made a text of
    Other,   // anything else: a column the text driver typed is seen typed
};

// A part whose value reaches a result column through a number, for the hidden column of that result
// column: its text, how it reads (see corvina_number), whether it stands in an aggregate, and
// whether something between it and the condition it is compared in takes its Null for a value (Nz).
struct Operand {
    QString text;
    QString reading; // empty: a choice's (see addChosen), whose value is such a text or Null
    bool aggregated = false;
    bool masked = false;
    bool operator<(const Operand& o) const
    {
        return std::tie(aggregated, masked, text, reading) <
               std::tie(o.aggregated, o.masked, o.text, o.reading);
    }
};

// The result columns of a SELECT being written, with what reaches each of them.
struct CoreState {
    std::vector<std::vector<Operand>> numbers; // by result column
    std::vector<std::vector<QString>> errors;
    bool star = false;
};

// Where a value goes: the result column of a SELECT it reaches (none in a condition), and whether
// it stands in an aggregate. A condition gathers what it compares as numbers in a column of its own
// (see decide): there a part compared counts as one computed with.
struct Path {
    CoreState* core = nullptr;
    int column = -1;
    bool numbers = true;     // a number it is computed with reaches the result column
    bool errors = true;      // an error cell it shows reaches it
    bool aggregated = false; // (an aggregate of many rows shows no error of one)
    bool compared = false;   // a condition's: a part compared as a number reaches it too
    bool masked = false;     // (see Operand)

    Path condition() const
    {
        Path p = *this;
        p.numbers = compared;
        return p;
    }
    Path masking() const
    {
        Path p = *this;
        p.masked = true;
        return p;
    }
    Path aggregate() const
    {
        Path p = *this;
        p.aggregated = true;
        p.errors = false;
        return p;
    }
};

// A table or SELECT of a FROM, as its columns are found.
struct Source {
    QString table;    // a table of the source database
    QString alias;    // as the statement names it (empty: by the table's name)
    int derived = -1; // a SELECT in FROM: its place among the written SELECTs
};

// A SELECT written: its text, and what each result column is as the one around it sees it.
struct WrittenColumn {
    QString name; // its alias, or the column it is; empty when it has neither
    Info info;
    QString noNumber; // its hidden column's name, when it has one
    QString errors;
};

struct WrittenCore {
    qsizetype begin = 0, columnsEnd = 0, end = 0; // in the SELECT's text
    std::vector<Info> infos;
    bool star = false;
};

struct WrittenSelect {
    QString text;
    std::vector<WrittenColumn> columns;
    std::vector<WrittenCore> cores;
    // Hidden columns (a statement's or a FROM's SELECT): for each result column its place among
    // them, -1 for none.
    int hidden = 0;
    std::vector<int> noNumber, errorCells, rowMarks;
    // A scalar SELECT of one core: the SELECT that gives the no-number text of its value, when
    // anything reaches it (empty otherwise).
    QString noNumberSelect;
    // A SELECT that reads one table row for row (see numberRows): the hidden column of its rows'
    // numbers in that table, by its name and, in the statement's own, its place among the hidden.
    QString rowColumn;
    int rowNumber = -1;
    // A SELECT in FROM whose WHERE or HAVING (or a SELECT in its FROM) may not decide a row: the
    // hidden column of the text of the cell that leaves each row undecided (see Decision).
    QString undecided;
    // Its first core's sources (a SELECT in FROM that takes "*" finds its columns there).
    std::vector<Source> sources;
};

// The mark a part's cells read with, as an argument of the source's functions.
QString markText(const Info& info)
{
    return info.markColumn.isEmpty() ? markLiteral(info.mark) : info.markColumn;
}

// What a function does with its arguments, and what it gives.
enum class Role {
    KeepsText,    // the text of its argument, cased or trimmed: keeps its kind
    RewritesText, // a text made of its argument's: plain text
    Measures,     // a number about a text
    Converts,     // a number made of its argument
    Sums,         // SUM, AVG
    Counts,       // COUNT
    Extremes,     // MIN, MAX
    Chooses,      // IIF
    Coalesces,    // NZ, COALESCE, IFNULL: the first value that is not Null
    Tests,        // ISNULL
    Reads,        // ISNUMERIC: whether its argument holds a number where the statement computes with it
    Describes,    // TYPEOF
};

struct FunctionRule {
    const char* name;
    Role role;
    const char* sqlite; // its SQLite form: the name of a function, or a pattern of %1, %2, ...
};

const FunctionRule kFunctionRules[] = {
    {"TRIM", Role::KeepsText, "trim"},
    {"LTRIM", Role::KeepsText, "ltrim"},
    {"RTRIM", Role::KeepsText, "rtrim"},
    {"UCASE", Role::KeepsText, "upper"},
    {"LCASE", Role::KeepsText, "lower"},
    {"UPPER", Role::KeepsText, "upper"},
    {"LOWER", Role::KeepsText, "lower"},
    {"CSTR", Role::KeepsText, "CAST(%1 AS TEXT)"},
    {"REPLACE", Role::RewritesText, "replace"},
    {"MID", Role::RewritesText, "substr"},
    {"SUBSTR", Role::RewritesText, "substr"},
    {"LEFT", Role::RewritesText, "substr(%1,1,%2)"},
    // (A function of the source database: its text is written once, so that nesting stays linear.)
    {"RIGHT", Role::RewritesText, "jet_right"},
    {"LEN", Role::Measures, "length"},
    {"LENGTH", Role::Measures, "length"},
    {"INSTR", Role::Measures, "instr"},
    {"ABS", Role::Converts, "abs"},
    {"ROUND", Role::Converts, "jet_round"},
    {"VAL", Role::Converts, "%1"},
    {"CDBL", Role::Converts, "CAST(%1 AS REAL)"},
    {"CCUR", Role::Converts, "jet_ccur"},
    {"CSNG", Role::Converts, "jet_csng"},
    {"CLNG", Role::Converts, "jet_clng"},
    {"CINT", Role::Converts, "jet_cint"},
    {"CBYTE", Role::Converts, "jet_cbyte"},
    {"INT", Role::Converts, "jet_int"},
    {"FIX", Role::Converts, "jet_fix"},
    {"SGN", Role::Converts, "jet_sgn"},
    {"SUM", Role::Sums, "sum"},
    {"AVG", Role::Sums, "avg"},
    {"COUNT", Role::Counts, "count"},
    {"MIN", Role::Extremes, "min"},
    {"MAX", Role::Extremes, "max"},
    {"IIF", Role::Chooses, "iif"},
    {"NZ", Role::Coalesces, "ifnull"},
    {"COALESCE", Role::Coalesces, "coalesce"},
    {"IFNULL", Role::Coalesces, "ifnull"},
    {"ISNULL", Role::Tests, "((%1) IS NULL)"},
    {"ISNUMERIC", Role::Reads, "((%1) IS NOT NULL)"},
    {"TYPEOF", Role::Describes, "typeof"},
};

const FunctionRule& ruleOf(const QString& function)
{
    for (const FunctionRule& r : kFunctionRules) {
        if (function == QLatin1String(r.name))
            return r;
    }
    // (The parser lets through only the functions of its table, which are all here.)
    Q_ASSERT_X(false, "ruleOf", "a function with no rule");
    return kFunctionRules[0];
}

// The SQLite text of a call: its rule's function applied to the arguments, or its pattern filled.
QString callText(const FunctionRule& rule, const QStringList& arguments, bool distinct = false)
{
    const QString sqlite = QLatin1String(rule.sqlite);
    if (sqlite.contains(u'%')) {
        // (Filled in one pass: an argument's own text is never read as a place.)
        QString text;
        for (qsizetype k = 0; k < sqlite.size(); ++k) {
            if (sqlite[k] == u'%' && k + 1 < sqlite.size() && sqlite[k + 1].isDigit()) {
                text += arguments.value(sqlite[++k].digitValue() - 1);
                continue;
            }
            text += sqlite[k];
        }
        return text;
    }
    return QStringLiteral("%1(%2%3)")
        .arg(sqlite, distinct ? QStringLiteral("DISTINCT ") : QString(), arguments.join(u','));
}

bool isArithmetic(const QString& op)
{
    return op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*") ||
           op == QLatin1String("/") || op == QLatin1String("%");
}

// The precedence SQLite gives an arithmetic operator.
int precedence(const QString& op)
{
    return op == QLatin1String("+") || op == QLatin1String("-") ? 1 : 2;
}

// A chain of "+" that joins texts: one of its parts is a string, and it subtracts nothing.
bool joinsTexts(const Expr& chain)
{
    if (chain.ops.isEmpty() || chain.ops.front() == QLatin1String("&"))
        return !chain.ops.isEmpty();
    if (!chain.ops.contains(QStringLiteral("+")) || chain.ops.contains(QStringLiteral("-")))
        return false;
    for (const auto& a : chain.args) {
        if (a->type == ExprType::String)
            return true;
    }
    return false;
}

class Rewriter {
public:
    Rewriter(const ColumnResolver& columns, const NumberColumnQuery& holdsNumbers,
             const RowNumberQuery& rowNumbers)
        : m_resolveColumn(columns), m_holdsNumbers(holdsNumbers), m_rowNumbers(rowNumbers)
    {
    }

    RewrittenStatement run(Select& select)
    {
        RewrittenStatement result;
        if (m_rowNumbers)
            numberRows(select);
        const WrittenSelect written = writeSelect(select, Mode::Statement);
        result.ok = true;
        result.sql = written.text;
        if (select.top && select.topPercent)
            result.sql += QStringLiteral(" LIMIT (SELECT (count(*) * %1 + 99) / 100 FROM (%2))")
                              .arg(*select.top, written.text);
        else if (select.top)
            result.sql += QStringLiteral(" LIMIT ") + *select.top;
        for (const WrittenCore& core : written.cores) {
            StatementCore c{core.begin, core.columnsEnd, core.end, {}, {}};
            if (m_resolveColumn && !core.star) {
                for (const Info& info : core.infos) {
                    c.columnSources.push_back(readingOf(info));
                    c.plainTexts.push_back(info.kind == Kind::Text ? info.usual : QChar());
                }
            }
            result.cores.push_back(std::move(c));
        }
        result.hiddenColumns = written.hidden;
        result.noNumber = written.noNumber;
        result.errorCells = written.errorCells;
        result.rowMarks = written.rowMarks;
        result.rowNumber = written.rowNumber;
        if (written.rowNumber >= 0)
            result.rowTable = m_rowTable;
        return result;
    }

private:
    enum class Mode {
        Statement, // the statement's own SELECT: hidden columns after its result columns
        From,      // a SELECT in FROM: hidden columns of its own, named for the one around it
        Value,     // a SELECT of one value, or of values compared (IN, EXISTS): none
    };

    // What the run reads a result column's text cells with.
    static std::optional<SourceColumn> readingOf(const Info& info)
    {
        if (info.kind != Kind::Cells && info.kind != Kind::Number)
            return std::nullopt;
        if (info.source && !info.several)
            return info.source;
        if (info.mark.isNull())
            return std::nullopt;
        return SourceColumn{QString(), QString(), info.mark, QChar(), false, info.usual};
    }

    // --- row numbers ----------------------------------------------------------------------------

    // Whether an expression aggregates the rows of its SELECT (one in a subquery aggregates that
    // one's).
    static bool aggregates(const Expr& e)
    {
        if (e.type == ExprType::Call) {
            const Role role = ruleOf(e.text).role;
            if (role == Role::Sums || role == Role::Counts || role == Role::Extremes)
                return true;
        }
        return std::any_of(e.args.begin(), e.args.end(),
                           [](const ExprPtr& a) { return a && aggregates(*a); });
    }

    // The one table or SELECT of a FROM that joins nothing, through parentheses; null for a join.
    static const FromItem* onlySource(const Core& core)
    {
        if (core.from.size() != 1)
            return nullptr;
        const FromItem* item = &core.from.front();
        while (item->kind == FromItem::Kind::Nested) {
            if (item->nested.size() != 1)
                return nullptr;
            item = &item->nested.front();
        }
        return item;
    }

    // When the statement reads one table row for row, each of its rows is one row of that table:
    // the SELECTs from the statement's own down to that table each give its row's number in a
    // hidden column (m_numbered). A statement that groups, aggregates, joins, takes distinct rows
    // or unites SELECTs has rows that no one row stands behind; so has one whose SELECT in FROM
    // the one around it takes "*" of (its hidden column would be a result one), and one of a table
    // whose rows have no number in a file.
    void numberRows(Select& statement)
    {
        std::vector<const Select*> chain;
        for (Select* select = &statement;;) {
            if (select->cores.size() != 1)
                return;
            const Core& core = select->cores.front();
            const FromItem* item = onlySource(core);
            if (!item || core.distinct || !core.groupBy.empty() || core.having)
                return;
            for (const ResultColumn& r : core.results) {
                if (aggregates(*r.expr))
                    return;
            }
            for (const OrderItem& o : select->orderBy) {
                if (aggregates(*o.expr))
                    return;
            }
            chain.push_back(select);
            if (item->kind == FromItem::Kind::Table) {
                m_rowName = m_rowNumbers(item->table);
                if (m_rowName.isEmpty())
                    return;
                m_rowTable = item->table;
                m_numbered.insert(chain.begin(), chain.end());
                return;
            }
            for (const ResultColumn& r : core.results) {
                if (r.expr->type == ExprType::AllColumns)
                    return;
            }
            select = item->derived.get();
        }
    }

    // --- sources and columns --------------------------------------------------------------------

    struct Scope {
        std::vector<Source> sources;
    };

    void addSources(std::vector<FromItem>& items, Scope& scope)
    {
        for (FromItem& item : items) {
            switch (item.kind) {
            case FromItem::Kind::Table:
                scope.sources.push_back(Source{item.table, item.alias, -1});
                if (m_defaultUsual.isNull() && m_resolveColumn) {
                    // (With no column name the resolver tells the table's own usual mark.)
                    if (const auto table = m_resolveColumn(item.table, QString()))
                        m_defaultUsual = table->usualMark;
                }
                break;
            case FromItem::Kind::Derived:
                m_derived.push_back(writeSelect(*item.derived, Mode::From));
                m_derivedOf[&item] = int(m_derived.size()) - 1;
                scope.sources.push_back(Source{QString(), item.alias, int(m_derived.size()) - 1});
                break;
            case FromItem::Kind::Nested:
                addSources(item.nested, scope);
                break;
            }
        }
    }

    std::optional<Info> findIn(const Source& source, const QString& name) const
    {
        if (source.derived < 0) {
            if (!m_resolveColumn)
                return std::nullopt;
            const auto c = m_resolveColumn(source.table, name);
            if (!c)
                return std::nullopt;
            Info info;
            info.kind = Kind::Cells;
            info.mark = c->mark;
            info.usual = c->usualMark;
            info.source = c;
            info.direct = true;
            return info;
        }
        const WrittenSelect& derived = m_derived[size_t(source.derived)];
        for (const WrittenColumn& column : derived.columns) {
            if (!column.name.isEmpty() && column.name.compare(name, Qt::CaseInsensitive) == 0) {
                Info info = column.info;
                info.direct = true;
                info.noNumber = column.noNumber;
                info.errors = column.errors;
                const QString qualifier =
                    source.alias.isEmpty() ? QString() : quoteIdentifier(source.alias) + u'.';
                if (!info.noNumber.isEmpty())
                    info.noNumber = qualifier + quoteIdentifier(info.noNumber);
                if (!info.errors.isEmpty())
                    info.errors = qualifier + quoteIdentifier(info.errors);
                if (!info.markColumn.isEmpty())
                    info.markColumn = qualifier + quoteIdentifier(info.markColumn);
                return info;
            }
        }
        // A SELECT that takes "*" gives its tables' columns as they are.
        if (!derived.cores.empty() && derived.cores.front().star) {
            for (const Source& inner : derived.sources) {
                if (auto info = findIn(inner, name))
                    return info;
            }
        }
        return std::nullopt;
    }

    // A column the statement names, among the tables of its SELECT and then of those around it.
    Info resolve(const Expr& column) const
    {
        for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
            std::vector<Info> found;
            bool named = false;
            for (const Source& s : (*scope)->sources) {
                if (!column.qualifier.isEmpty() &&
                    column.qualifier.compare(s.alias, Qt::CaseInsensitive) != 0 &&
                    (s.derived >= 0 || column.qualifier.compare(s.table, Qt::CaseInsensitive) != 0))
                    continue;
                named = true;
                if (auto info = findIn(s, column.text))
                    found.push_back(*info);
            }
            if (found.size() == 1)
                return found.front();
            if (!found.empty() || (named && !column.qualifier.isEmpty()))
                return Info{}; // ambiguous, or no such column in the table it names
        }
        return Info{};
    }

    // What the one column cells are of holds (none for the cells of several).
    ColumnNumbers numbersOf(const Info& info)
    {
        if (info.kind != Kind::Cells || !info.source || info.several)
            return {};
        if (!info.source->typedMark.isNull())
            return {true, true};
        if (!m_holdsNumbers)
            return {};
        const QString key = info.source->table + QChar(0) + info.source->column.toLower();
        if (const auto it = m_numberColumns.find(key); it != m_numberColumns.end())
            return it->second;
        const ColumnNumbers numbers = m_holdsNumbers(*info.source);
        m_numberColumns.emplace(key, numbers);
        return numbers;
    }
    bool holdsNumbers(const Info& info) { return numbersOf(info).all; }

    // --- kinds ----------------------------------------------------------------------------------

    static void mergeSource(Info& into, const Info& from)
    {
        if (from.several || (into.source && from.source &&
                             (into.source->table != from.source->table ||
                              into.source->column.compare(from.source->column, Qt::CaseInsensitive) != 0)))
            into.several = true;
        if (!into.source)
            into.source = from.source;
        if (into.usual.isNull())
            into.usual = from.usual;
    }

    // The kind of values chosen among (IIf, Nz, CASE) or joined ("&"). Null, the statement's own
    // strings and numbers of no cells' mark take the others' kind.
    Info merge(const std::vector<Info>& parts, bool join)
    {
        Info out;
        bool texts = false, literalText = false, literalNumber = false, marked = false, oneMark = true;
        bool numbers = true;
        for (const Info& p : parts) {
            if (p.neutral)
                continue;
            switch (p.kind) {
            case Kind::Unknown:
                return Info{};
            case Kind::Text:
                if (p.literal) {
                    literalText = true;
                } else {
                    texts = true;
                    if (out.usual.isNull())
                        out.usual = p.usual;
                }
                continue;
            case Kind::Number:
                if (p.mark.isNull()) {
                    literalNumber = true;
                    continue;
                }
                break;
            case Kind::Cells:
                numbers = false;
                break;
            }
            oneMark = oneMark && (!marked || markText(p) == markText(out));
            out.mark = p.mark;
            out.markColumn = p.markColumn;
            marked = true;
            mergeSource(out, p);
        }
        if (texts || (join && !oneMark)) {
            out.kind = Kind::Text;
            out.source.reset();
            out.mark = QChar();
            out.markColumn.clear();
            if (out.usual.isNull())
                out.usual = m_defaultUsual;
            return out;
        }
        if (!marked) {
            if (literalText || (join && literalNumber)) {
                out.kind = Kind::Text;
                out.literal = !join;
                out.usual = m_defaultUsual;
            } else if (literalNumber) {
                out.kind = Kind::Number;
            }
            return out;
        }
        if (!oneMark) {
            out.kind = numbers ? Kind::Number : Kind::Unknown;
            out.source.reset();
            out.mark = QChar();
            out.markColumn.clear();
            return out;
        }
        out.kind = numbers && !join ? Kind::Number : Kind::Cells;
        return out;
    }

    Info number(const std::vector<Info>& parts) const
    {
        Info out;
        out.kind = Kind::Number;
        bool first = true;
        for (const Info& p : parts) {
            if ((p.kind != Kind::Cells && p.kind != Kind::Number) || p.mark.isNull())
                continue;
            if (first)
                out.mark = p.mark;
            else if (out.mark != p.mark)
                out.mark = QChar();
            first = false;
            mergeSource(out, p);
        }
        return out;
    }

    Info kindOf(const Expr& e)
    {
        if (const auto it = m_kinds.find(&e); it != m_kinds.end())
            return it->second;
        Info info = computeKind(e);
        m_kinds.emplace(&e, info);
        return info;
    }

    Info computeKind(const Expr& e)
    {
        Info info;
        switch (e.type) {
        case ExprType::Number:
            info.kind = Kind::Number;
            return info;
        case ExprType::String:
            info.kind = Kind::Text;
            info.literal = true;
            info.usual = m_defaultUsual;
            return info;
        case ExprType::Null:
            info.neutral = true;
            return info;
        case ExprType::Column:
            return resolve(e);
        case ExprType::AllColumns:
            return info;
        case ExprType::Paren:
            return kindOf(*e.args.front());
        case ExprType::Negate:
            return number({kindOf(*e.args.front())});
        case ExprType::Chain: {
            if (e.ops.front() == QLatin1String("AND") || e.ops.front() == QLatin1String("OR")) {
                info.kind = Kind::Number;
                return info;
            }
            std::vector<Info> parts;
            for (const auto& a : e.args)
                parts.push_back(kindOf(*a));
            return joinsTexts(e) ? merge(parts, true) : number(parts);
        }
        case ExprType::Not:
        case ExprType::Compare:
        case ExprType::Between:
        case ExprType::InList:
        case ExprType::InSelect:
        case ExprType::Like:
        case ExprType::IsNull:
        case ExprType::Exists:
            info.kind = Kind::Number;
            return info;
        case ExprType::Subquery: {
            const WrittenSelect& s = subquery(*e.select, Use::Value);
            if (s.columns.empty())
                return info;
            info = s.columns.front().info;
            info.direct = false;
            return info;
        }
        case ExprType::Case: {
            std::vector<Info> parts;
            const size_t end = e.args.size() - (e.caseElse ? 1 : 0);
            for (size_t k = e.caseOperand ? 2 : 1; k < end; k += 2)
                parts.push_back(kindOf(*e.args[k]));
            if (e.caseElse)
                parts.push_back(kindOf(*e.args.back()));
            return merge(parts, false);
        }
        case ExprType::Call:
            return callKind(e);
        }
        return info;
    }

    Info callKind(const Expr& e)
    {
        const FunctionRule& rule = ruleOf(e.text);
        Info info;
        switch (rule.role) {
        case Role::KeepsText: {
            const Info a = kindOf(*e.args.front());
            if (a.kind == Kind::Cells || (a.kind == Kind::Number && !a.mark.isNull())) {
                info = a;
                info.kind = Kind::Cells;
                info.direct = false;
                info.noNumber.clear();
                info.errors.clear();
                return info;
            }
            if (a.kind == Kind::Text)
                return a;
            info.kind = Kind::Text;
            info.usual = m_defaultUsual;
            return info;
        }
        case Role::RewritesText: {
            const Info a = kindOf(*e.args.front());
            info.kind = Kind::Text;
            info.usual = a.usual.isNull() ? m_defaultUsual : a.usual;
            return info;
        }
        case Role::Measures:
        case Role::Counts:
        case Role::Tests:
        case Role::Reads:
            info.kind = Kind::Number;
            return info;
        case Role::Converts:
        case Role::Sums:
            return number({kindOf(*e.args.front())});
        case Role::Extremes: {
            // (Of a column of amounts, a cell as it is written: see callWritten.)
            const Info a = kindOf(*e.args.front());
            if (a.kind == Kind::Number)
                return number({a});
            info = a;
            info.direct = false;
            info.noNumber.clear();
            info.errors.clear();
            return info;
        }
        case Role::Chooses:
            return merge({kindOf(*e.args[1]), kindOf(*e.args[2])}, false);
        case Role::Coalesces: {
            std::vector<Info> parts;
            for (const auto& a : e.args)
                parts.push_back(kindOf(*a));
            return merge(parts, false);
        }
        case Role::Describes:
            info.kind = Kind::Text;
            info.usual = m_defaultUsual;
            return info;
        }
        return info;
    }

    // A string of the statement read as a number where one is wanted: with "." (Val), or with the
    // mark it shows for sure, else its source's usual one; Null when it holds none.
    QString literalNumber(const QString& text, bool val) const
    {
        QChar mark = QLatin1Char('.');
        if (!val) {
            mark = ado::decimal::shownDecimalMark(text);
            if (mark.isNull())
                mark = m_defaultUsual.isNull() ? Regional::decimalSeparator() : m_defaultUsual;
        }
        const auto d = ado::decimal::parseAmount(text, mark);
        if (d)
            return ado::decimal::toInvariantText(*d);
        // Val reads the number the text begins with.
        if (const auto n = val && !text.trimmed().isEmpty() ? leadingNumber(text) : std::nullopt)
            return numberText(*n);
        return QStringLiteral("NULL");
    }

    // Whether values are compared as numbers: one is a number, or one holds numbers and no other
    // is a string that holds none.
    bool comparesNumbers(const std::vector<const Expr*>& sides)
    {
        bool numbers = false, text = false;
        for (const Expr* side : sides) {
            const Info i = kindOf(*side);
            if (i.kind == Kind::Number)
                return true;
            if (side->type == ExprType::String && literalNumber(side->text, false) == QLatin1String("NULL"))
                text = true;
        }
        for (const Expr* side : sides) {
            if (holdsNumbers(kindOf(*side)))
                numbers = true;
        }
        return numbers && !text;
    }

    // Whether a part is a column's cells (or a text that keeps them) that are mostly amounts.
    bool mostlyAmounts(const Expr& e)
    {
        const Info i = kindOf(e);
        return i.kind == Kind::Cells && numbersOf(i).most;
    }

    // Whether two columns of amounts, where neither holds a number in every cell, are ranked as
    // numbers (<, >, BETWEEN): cell by cell, a cell that holds none being Null there, never ranked
    // as text. (Two columns are told equal as they are written: codes such as "A-1" join so.)
    bool ranksAmounts(const std::vector<const Expr*>& sides)
    {
        return std::all_of(sides.begin(), sides.end(), [&](const Expr* s) { return mostlyAmounts(*s); });
    }
    bool comparesAmounts(const Expr& e, const std::vector<const Expr*>& sides)
    {
        if (e.type != ExprType::Compare || e.text == QLatin1String("=") || e.text == QLatin1String("<>"))
            return false;
        return ranksAmounts(sides);
    }

    // --- conditions -----------------------------------------------------------------------------

    // A condition as written, and the cells it compares as numbers: a condition that compares a
    // cell with no number as a number cannot be decided, and decides no value (the row, or the
    // group, is rejected with that cell's text). One that asks about the text itself (= 'consultar',
    // IsNull, Len) decides as it reads.
    struct Decision {
        QString text;
        // The text of the first such cell (Null for none), among those whose Null the condition's
        // own logic sees (comparisons, AND, OR, NOT: where it is decided all the same, as in
        // "[P] <> 'consultar' AND [P] > 100", it is decided), and among the others, whose Null
        // something between takes for a value (an aggregate, Nz, a choice): any of those leaves it
        // undecided.
        QString strict;
        QString masked;

        bool undecidable() const { return !strict.isEmpty() || !masked.isEmpty(); }
        // The WHEN clauses of a CASE that give that text where the condition is undecided: one to
        // stand before the condition's own WHEN, one after it (where the condition is Null; so that
        // a CASE in the branch it takes nests no deeper than it did).
        QString before() const
        {
            return masked.isEmpty() ? QString()
                                    : QStringLiteral(" WHEN (%1) IS NOT NULL THEN %1").arg(masked);
        }
        QString after() const
        {
            return strict.isEmpty()
                       ? QString()
                       : QStringLiteral(" WHEN (%1) IS NOT NULL AND (%2) IS NULL THEN %1").arg(strict, text);
        }
        // That text as one value, Null where the condition is decided.
        QString undecided() const
        {
            return undecidable() ? QStringLiteral("CASE") + before() + after() + " END" : QString();
        }
        // That text whatever the condition gives (of a CASE's operand, which every WHEN compares).
        QString always() const
        {
            if (strict.isEmpty() || masked.isEmpty())
                return strict + masked;
            return QStringLiteral("coalesce(%1,%2)").arg(strict, masked);
        }
        // The condition of a WHERE or HAVING that also keeps what it cannot decide, for each such
        // row or group to be rejected.
        QString keeping() const
        {
            QString t = strict.isEmpty() ? u'(' + text + u')'
                                         : QStringLiteral("coalesce(%1,(%2) IS NOT NULL)").arg(text, strict);
            if (!masked.isEmpty())
                t += QStringLiteral(" OR (%1) IS NOT NULL").arg(masked);
            return t;
        }
    };

    // What a condition compares as numbers, gathered as it is written in `path`: a column of its
    // own, where a part compared counts as one computed with.
    struct Comparing {
        CoreState cells;
        Path path;
        Comparing()
        {
            cells.numbers.resize(1);
            cells.errors.resize(1);
            path.core = &cells;
            path.column = 0;
            path.compared = true;
        }
        Comparing(const Comparing&) = delete;
        Comparing& operator=(const Comparing&) = delete;

        Decision decision(const QString& text) const
        {
            Decision d;
            d.text = text;
            std::vector<Operand> strict, masked;
            for (const Operand& o : cells.numbers.front())
                (o.reading.isEmpty() || o.aggregated || o.masked ? masked : strict).push_back(o);
            if (!strict.empty())
                d.strict = noNumberText(strict);
            if (!masked.empty())
                d.masked = noNumberText(masked);
            return d;
        }
    };

    // The error cells a condition shows reach the value it chooses, as they did before it was told
    // apart.
    void forwardErrors(const Comparing& c, const Path& path)
    {
        for (const QString& error : c.cells.errors.front())
            addError(path, error);
    }

    // A condition written where `path` is (the result column its choice reaches, if any).
    Decision decide(const Expr& e, const Path& path = Path{})
    {
        Comparing c;
        const QString text = write(e, Use::Other, c.path);
        forwardErrors(c, path);
        return c.decision(text);
    }

    // --- writing --------------------------------------------------------------------------------

    void addNumber(const Path& path, const QString& text, const QString& reading)
    {
        if (!path.core || !path.numbers || path.column < 0)
            return;
        path.core->numbers[size_t(path.column)].push_back(
            Operand{text, reading, path.aggregated, path.masked});
    }
    // A part compared as a number: it reaches a condition's column (see decide), never a result's.
    void addCompared(const Path& path, const QString& text, const QString& reading)
    {
        if (path.compared)
            addNumber(path, text, reading);
    }

    void addError(const Path& path, const QString& text)
    {
        if (!path.core || !path.errors || path.column < 0)
            return;
        path.core->errors[size_t(path.column)].push_back(text);
    }

    // A number where a text is wanted: written in its cells' mark, as the drivers wrote a number as
    // text in the regional form.
    static QString asText(const QString& text, const Info& info)
    {
        if (info.kind != Kind::Number || info.mark.isNull())
            return text;
        return QStringLiteral("corvina_text(%1,%2,'')").arg(text, markText(info));
    }

    // How a text of a kind reads as a number (see corvina_number): a column's cells with their
    // mark, a text the statement wrote with the mark it shows; empty for another kind.
    static QString numberReading(const Info& info)
    {
        if (info.kind == Kind::Cells)
            return markText(info);
        if (info.kind == Kind::Text)
            return QStringLiteral("'~%1'").arg(info.usual.isNull() ? QString() : QString(info.usual));
        return QString();
    }

    // A value of a kind, where it is used as `use` wants.
    QString adapt(const QString& text, const Info& info, Use use, const Path& path)
    {
        switch (use) {
        case Use::Number:
        case Use::Compare: {
            const QString reading = numberReading(info);
            if (reading.isEmpty())
                return text;
            if (use == Use::Number)
                addNumber(path, text, reading);
            else
                addCompared(path, text, reading);
            return QStringLiteral("corvina_number(%1,%2)").arg(text, reading);
        }
        case Use::Text:
            return asText(text, info);
        case Use::Value:
        case Use::Other:
            break;
        }
        return text;
    }

    // A column written by its name, as its use sees it.
    QString columnText(const Expr& e, const Info& info, Use use, const Path& path)
    {
        const QString text = e.qualifier.isEmpty()
                                 ? quoteIdentifier(e.text)
                                 : quoteIdentifier(e.qualifier) + u'.' + quoteIdentifier(e.text);
        if (!info.direct)
            return text;
        // What a SELECT in FROM computed for it reaches the one around it.
        if (!info.noNumber.isEmpty())
            addNumber(path, info.noNumber, QStringLiteral("'x'"));
        if (!info.errors.isEmpty())
            addError(path, info.errors);
        if (use == Use::Value)
            return text;
        QString cell = text;
        if (info.source && info.source->errors) {
            addError(path, text);
            cell = QStringLiteral("corvina_cell(%1)").arg(text);
        }
        // (A result column of a SELECT in FROM that is a text it rewrote, or a number, reads as the
        // expression would where it stood.)
        if (info.kind != Kind::Cells)
            return adapt(text, info, use, path);
        const QString mark = markText(info);
        // (Cells of SELECTs of other marks are typed by none.)
        const QChar typed = info.source && info.markColumn.isEmpty() ? info.source->typedMark : QChar();
        switch (use) {
        case Use::Number:
            addNumber(path, cell, mark);
            return QStringLiteral("corvina_number(%1,%2)").arg(cell, mark);
        case Use::Compare:
            addCompared(path, cell, mark);
            return QStringLiteral("corvina_number(%1,%2)").arg(cell, mark);
        case Use::Text:
            return QStringLiteral("corvina_text(%1,%2,%3)").arg(cell, mark, markLiteral(typed));
        case Use::Value:
        case Use::Other:
            break;
        }
        // (The loaded tables' columns compare as the family's database does: so does the cell typed.)
        if (!typed.isNull())
            return QStringLiteral("corvina_typed(%1,%2) COLLATE SQLSERVER_CI").arg(cell, markLiteral(typed));
        if (info.source && info.source->errors)
            return cell + QStringLiteral(" COLLATE SQLSERVER_CI");
        return text;
    }

    QString write(const Expr& e, Use use, const Path& path)
    {
        switch (e.type) {
        case ExprType::Number:
            return e.text;
        case ExprType::String:
            if (use == Use::Number || use == Use::Compare)
                return literalNumber(e.text, false);
            return stringLiteral(e.text);
        case ExprType::Null:
            return QStringLiteral("NULL");
        case ExprType::Column:
            return columnText(e, kindOf(e), use, path);
        case ExprType::AllColumns:
            return e.qualifier.isEmpty() ? QStringLiteral("*")
                                         : quoteIdentifier(e.qualifier) + QStringLiteral(".*");
        case ExprType::Paren:
            return u'(' + write(*e.args.front(), use, path) + u')';
        case ExprType::Negate:
            return adapt(QStringLiteral("- ") + write(*e.args.front(), Use::Number, path), kindOf(e), use,
                         path);
        case ExprType::Not:
            return QStringLiteral("NOT ") + write(*e.args.front(), Use::Other, path.condition());
        case ExprType::Chain:
            return chainText(e, use, path);
        case ExprType::Compare:
        case ExprType::Between:
        case ExprType::InList:
            return comparisonText(e, path);
        case ExprType::InSelect: {
            const bool numbers = comparesNumbers({e.args.front().get()}) || subqueryHoldsNumbers(*e.select);
            const Use side = numbers ? Use::Compare : Use::Other;
            return QStringLiteral("%1 %2IN (%3)")
                .arg(write(*e.args.front(), side, path.condition()),
                     e.negated ? QStringLiteral("NOT ") : QString(), subquery(*e.select, side).text);
        }
        case ExprType::Like: {
            const QString value = write(*e.args[0], Use::Other, path.condition());
            QString text = QStringLiteral("%1 %2LIKE %3")
                               .arg(value, e.negated ? QStringLiteral("NOT ") : QString(),
                                    write(*e.args[1], Use::Other, path.condition()));
            if (e.args.size() > 2)
                text += QStringLiteral(" ESCAPE ") + write(*e.args[2], Use::Other, path.condition());
            return text;
        }
        case ExprType::IsNull:
            return write(*e.args.front(), Use::Other, path.condition()) +
                   (e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        case ExprType::Exists:
            return QStringLiteral("EXISTS (%1)").arg(subquery(*e.select, Use::Other).text);
        case ExprType::Subquery:
            return subqueryValue(e, use, path);
        case ExprType::Case:
            return caseText(e, use, path);
        case ExprType::Call:
            return callWritten(e, use, path);
        }
        return QString();
    }

    bool subqueryHoldsNumbers(Select& select)
    {
        const WrittenSelect& s = subquery(select, Use::Value);
        if (s.columns.empty())
            return false;
        return s.columns.front().info.kind == Kind::Number || holdsNumbers(s.columns.front().info);
    }

    QString comparisonText(const Expr& e, const Path& path)
    {
        std::vector<const Expr*> sides;
        for (const auto& a : e.args)
            sides.push_back(a.get());
        // BETWEEN compares as ">= AND <=" does, each bound with the value as its comparison would.
        if (e.type == ExprType::Between) {
            const auto use = [&](const Expr* bound) {
                const std::vector<const Expr*> pair{sides[0], bound};
                return comparesNumbers(pair) || ranksAmounts(pair) ? Use::Compare : Use::Other;
            };
            const Use low = use(sides[1]), high = use(sides[2]);
            const Path condition = path.condition();
            const QString negated = e.negated ? QStringLiteral("NOT ") : QString();
            // (Written in order: the first cell that holds no number is the one named.)
            const QString value = write(*sides[0], low, condition);
            const QString least = write(*sides[1], low, condition);
            if (low == high)
                return QStringLiteral("%1 %2BETWEEN %3 AND %4")
                    .arg(value, negated, least, write(*sides[2], low, condition));
            const QString valueHigh = write(*sides[0], high, condition);
            return QStringLiteral("%1(%2 >= %3 AND %4 <= %5)")
                .arg(negated, value, least, valueHigh, write(*sides[2], high, condition));
        }
        const Use side = comparesNumbers(sides) || comparesAmounts(e, sides) ? Use::Compare : Use::Other;
        const Path condition = path.condition();
        QStringList parts;
        for (const Expr* s : sides)
            parts << write(*s, side, condition);
        const QString negated = e.negated ? QStringLiteral("NOT ") : QString();
        if (e.type == ExprType::Compare)
            return QStringLiteral("%1 %2 %3").arg(parts[0], e.text, parts[1]);
        const QString first = parts.takeFirst();
        return QStringLiteral("%1 %2IN (%3)").arg(first, negated, parts.join(QStringLiteral(", ")));
    }

    QString chainText(const Expr& e, Use use, const Path& path)
    {
        const QString& op = e.ops.front();
        if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
            QStringList parts;
            for (const auto& a : e.args)
                parts << write(*a, Use::Other, path.condition());
            return parts.join(u' ' + op + u' ');
        }
        const Info info = kindOf(e);
        if (joinsTexts(e)) {
            // Null joins as empty, as in the drivers' "&".
            QStringList parts;
            for (const auto& a : e.args)
                parts << QStringLiteral("COALESCE(%1,'')").arg(write(*a, Use::Text, path));
            return adapt(parts.join(QStringLiteral(" || ")), info, use, path);
        }
        // Arithmetic, with the drivers' order: a part of SQLite's precedence that the drivers
        // computed first is put in parentheses.
        QString text;
        const bool divides = e.ops.contains(QStringLiteral("/"));
        for (size_t k = 0; k < e.args.size(); ++k) {
            const Expr& a = *e.args[k];
            QString part = write(a, Use::Number, path);
            if (k > 0 && a.type == ExprType::Chain && isArithmetic(a.ops.front()) && !joinsTexts(a) &&
                precedence(a.ops.front()) <= precedence(e.ops[qsizetype(k) - 1]))
                part = u'(' + part + u')';
            // The drivers divide as reals: 5 / 2 is 2.5.
            if (k == 0 && divides && !part.startsWith(QLatin1String("corvina_number(")))
                part = QStringLiteral("CAST(%1 AS REAL)").arg(part);
            text += k == 0 ? part : u' ' + e.ops[qsizetype(k) - 1] + u' ' + part;
        }
        return adapt(text, info, use, path);
    }

    QString caseText(const Expr& e, Use use, const Path& path)
    {
        const Use branch = use == Use::Value ? Use::Other : use;
        QString text = QStringLiteral("CASE");
        size_t k = 0;
        const size_t end = e.args.size() - (e.caseElse ? 1 : 0);
        // CASE x WHEN v compares x with each v as "=" does: as numbers where either side is one. A
        // cell with no number among them leaves every comparison undecided.
        Use compared = Use::Other;
        std::optional<Comparing> values;
        if (e.caseOperand) {
            std::vector<const Expr*> sides{e.args[0].get()};
            for (size_t w = 1; w + 1 < end; w += 2)
                sides.push_back(e.args[w].get());
            compared = comparesNumbers(sides) ? Use::Compare : Use::Other;
            values.emplace();
            text += u' ' + write(*e.args[k++], compared, values->path);
        }
        // Only the branch the CASE takes reaches its result column; a condition it cannot decide
        // decides none.
        std::vector<Arm> arms;
        QString head = text;
        for (; k + 1 < end; k += 2) {
            Decision d;
            if (values)
                d.text = write(*e.args[k], compared, values->path);
            else
                d = decide(*e.args[k], path);
            const QString when = QStringLiteral(" WHEN ") + d.text + QStringLiteral(" THEN ");
            arms.push_back(Arm{head + d.before() + when, head + when, d.after(), {}, d.undecidable()});
            head.clear();
            text += when;
            const Reached before = reached(path);
            text += write(*e.args[k + 1], branch, path);
            arms.back().reached = takeReached(path, before);
        }
        if (e.caseElse) {
            text += QStringLiteral(" ELSE ");
            arms.push_back(Arm{QStringLiteral(" ELSE "), QStringLiteral(" ELSE "), {}, {}});
            const Reached before = reached(path);
            text += write(*e.args.back(), branch, path);
            arms.back().reached = takeReached(path, before);
        }
        QString undecided;
        if (values) {
            undecided = values->decision(QString()).always();
            forwardErrors(*values, path);
        }
        addChosen(path, arms, undecided);
        return text + QStringLiteral(" END");
    }

    // What has reached a result column so far: to tell the part of each branch of a choice.
    struct Reached {
        size_t numbers = 0, errors = 0;
        std::vector<Operand> numberOperands;
        std::vector<QString> errorCells;
    };
    static Reached reached(const Path& path)
    {
        Reached r;
        if (path.core && path.column >= 0) {
            r.numbers = path.core->numbers[size_t(path.column)].size();
            r.errors = path.core->errors[size_t(path.column)].size();
        }
        return r;
    }
    // What reached the result column since `since`, taken out of it.
    static Reached takeReached(const Path& path, const Reached& since)
    {
        Reached r;
        if (!path.core || path.column < 0)
            return r;
        auto& numbers = path.core->numbers[size_t(path.column)];
        r.numberOperands.assign(numbers.begin() + qsizetype(since.numbers), numbers.end());
        numbers.resize(since.numbers);
        auto& errors = path.core->errors[size_t(path.column)];
        r.errorCells.assign(errors.begin() + qsizetype(since.errors), errors.end());
        errors.resize(since.errors);
        return r;
    }

    // A branch of a choice: the text before it (the choice's words and the condition that takes
    // it, with the checks of that condition that stand before: see Decision; and without them),
    // those that stand after it, and what its value computed with.
    struct Arm {
        QString head;
        QString plainHead;
        QString after;
        Reached reached;
        bool decides = false; // its condition may not be decided
    };

    // What the branches of a choice (IIf, CASE) computed with reaches the result column only where
    // the choice takes that branch: one operand, the choice of the branches' own, so that a cell
    // with no number in a branch not taken never rejects the row. Where a condition cannot be
    // decided (a cell it compares as a number holds none) the operand is that cell's text, whatever
    // the branches hold; so where `undecided` (the text of such a cell that every branch depends
    // on) is not Null.
    void addChosen(const Path& path, const std::vector<Arm>& arms, const QString& undecided = QString())
    {
        if (!path.core || path.column < 0)
            return;
        bool numbers = !undecided.isEmpty(), errors = false;
        // (The branches after the last that computes with a cell or checks a condition give Null:
        // left out.)
        size_t used = 0;
        for (size_t k = 0; k < arms.size(); ++k) {
            const Arm& a = arms[k];
            if (!a.reached.numberOperands.empty() || a.decides) {
                numbers = true;
                used = k + 1;
            }
            errors = errors || !a.reached.errorCells.empty();
        }
        if (numbers) {
            QString text;
            for (size_t k = 0; k < used; ++k) {
                const Arm& a = arms[k];
                // (Within an aggregate the choice is made on each row, and the aggregate takes
                // what it gives.)
                std::vector<Operand> operands = a.reached.numberOperands;
                for (Operand& o : operands)
                    o.aggregated = o.aggregated && !path.aggregated;
                text += a.head + noNumberText(operands) + a.after;
            }
            text = used == 0 ? QStringLiteral("NULL") : text + QStringLiteral(" END");
            if (!undecided.isEmpty())
                text = used == 0 ? undecided : QStringLiteral("coalesce(%1,%2)").arg(undecided, text);
            path.core->numbers[size_t(path.column)].push_back(Operand{text, QString(), path.aggregated});
        }
        if (errors) {
            QString text;
            for (const Arm& a : arms)
                text += a.plainHead + errorsText(a.reached.errorCells);
            path.core->errors[size_t(path.column)].push_back(text + QStringLiteral(" END"));
        }
    }

    QString callWritten(const Expr& e, Use use, const Path& path)
    {
        const FunctionRule& rule = ruleOf(e.text);
        const Info info = kindOf(e);
        const Use passed = use == Use::Value ? Use::Other : use;
        QStringList args;
        switch (rule.role) {
        case Role::KeepsText:
        case Role::RewritesText:
        case Role::Measures:
            for (size_t k = 0; k < e.args.size(); ++k) {
                // (Where a text is cut its positions and lengths are as written.)
                const bool position =
                    rule.role == Role::RewritesText && e.text != QLatin1String("REPLACE") && k > 0;
                args << write(*e.args[k], position ? Use::Other : Use::Text, path);
            }
            return adapt(callText(rule, args), info, use, path);
        case Role::Converts: {
            const Expr& a = *e.args.front();
            const Info ai = kindOf(a);
            if (e.text == QLatin1String("VAL") && ai.kind == Kind::Text) {
                // Val reads "." as the decimal mark, whatever the regional settings say.
                if (a.type == ExprType::String) {
                    args << literalNumber(a.text, true);
                } else {
                    const QString text = write(a, Use::Text, path);
                    if (use != Use::Compare)
                        addNumber(path, text, QStringLiteral("'v'"));
                    else
                        addCompared(path, text, QStringLiteral("'v'"));
                    args << QStringLiteral("corvina_number(%1,'v')").arg(text);
                }
            } else if (e.text == QLatin1String("VAL") && ai.kind == Kind::Cells && ai.markColumn.isEmpty() &&
                       !ai.mark.isNull()) {
                // Of a column's cells, the amount each is in its column's mark, else the number it
                // begins with ("21%").
                const QString text = write(a, Use::Text, path);
                const QString reading = QStringLiteral("'v%1'").arg(ai.mark);
                if (use != Use::Compare)
                    addNumber(path, text, reading);
                else
                    addCompared(path, text, reading);
                args << QStringLiteral("corvina_number(%1,%2)").arg(text, reading);
            } else if (e.text == QLatin1String("VAL") && ai.kind == Kind::Unknown) {
                args << QStringLiteral("corvina_number(%1,'v')").arg(write(a, Use::Other, path));
            } else {
                args << write(a, use == Use::Compare ? Use::Compare : Use::Number, path);
            }
            for (size_t k = 1; k < e.args.size(); ++k)
                args << write(*e.args[k], Use::Other, path.condition());
            return adapt(callText(rule, args), info, use, path);
        }
        case Role::Sums:
            args << write(*e.args.front(), Use::Number, path.aggregate());
            return adapt(callText(rule, args, e.distinct), info, use, path);
        case Role::Counts:
            args << write(*e.args.front(), Use::Other, path.aggregate().condition());
            return adapt(callText(rule, args, e.distinct), info, use, path);
        case Role::Extremes: {
            const Info a = kindOf(*e.args.front());
            if (a.kind == Kind::Cells && numbersOf(a).most) {
                // Of a column of amounts (or of codes of digits), the cell whose number is the
                // least or the greatest, as it is written ("007", "1.234,50"); a group whose cells
                // hold no number gives the least or greatest as texts compare (codes "A-1"), and one
                // of both is rejected with the cell that holds none.
                const QString cell = write(*e.args.front(), Use::Value, path.aggregate());
                addNumber(path, QStringLiteral("corvina_mixed(%1,%2)").arg(cell, markText(a)), QString());
                return adapt(
                    QStringLiteral("corvina_%1(%2,%3)").arg(QLatin1String(rule.sqlite), cell, markText(a)),
                    info, use, path);
            }
            args << write(*e.args.front(), a.kind == Kind::Number ? Use::Number : Use::Other,
                          path.aggregate());
            return adapt(callText(rule, args, e.distinct), info, use, path);
        }
        case Role::Chooses: {
            const Decision condition = decide(*e.args[0], path);
            args << condition.text;
            const QString when = QStringLiteral(" WHEN %1 THEN ").arg(condition.text);
            std::vector<Arm> arms{Arm{QStringLiteral("CASE") + condition.before() + when,
                                      QStringLiteral("CASE") + when,
                                      condition.after(),
                                      {},
                                      condition.undecidable()},
                                  Arm{QStringLiteral(" ELSE "), QStringLiteral(" ELSE "), {}, {}}};
            for (size_t k = 1; k <= 2; ++k) {
                const Reached before = reached(path);
                args << write(*e.args[k], passed, path);
                arms[k - 1].reached = takeReached(path, before);
            }
            // (A condition that is Null takes the second branch, as iif does.)
            addChosen(path, arms);
            return callText(rule, args);
        }
        case Role::Coalesces:
            // (Its Null is no Null where it stands: a cell with no number within decides no
            // condition there.)
            for (const auto& a : e.args)
                args << write(*a, passed, path.masking());
            if (args.size() == 1)
                args << (passed == Use::Number || passed == Use::Compare ? QStringLiteral("0")
                                                                         : QStringLiteral("''"));
            return callText(rule, args);
        case Role::Reads: {
            // A question about the text, which a cell that holds no number in its column's mark
            // answers (False) as Null does; of a number, whether it came out as one.
            const Expr& a = *e.args.front();
            const Info ai = kindOf(a);
            if (ai.kind == Kind::Number) {
                args << write(a, Use::Number, path.condition());
            } else {
                const QString reading = numberReading(ai);
                args << QStringLiteral("corvina_number(%1,%2)")
                            .arg(write(a, Use::Text, path.condition()),
                                 reading.isEmpty() ? QStringLiteral("''") : reading);
            }
            return adapt(callText(rule, args), info, use, path);
        }
        case Role::Tests:
        case Role::Describes:
            args << write(*e.args.front(), Use::Other, path.condition());
            return adapt(callText(rule, args), info, use, path);
        }
        return QString();
    }

    // A SELECT of one value: its text, and where a number is wanted the number it holds; the row is
    // rejected with a cell it computes with that holds none (its own SELECT gives that cell's text).
    QString subqueryValue(const Expr& e, Use use, const Path& path)
    {
        const WrittenSelect& s = subquery(*e.select, Use::Value);
        const QString text = u'(' + s.text + u')';
        const Info info = kindOf(e);
        if (!s.noNumberSelect.isEmpty() && use != Use::Compare)
            addNumber(path, u'(' + s.noNumberSelect + u')', QStringLiteral("'x'"));
        else if (!s.noNumberSelect.isEmpty())
            addCompared(path, u'(' + s.noNumberSelect + u')', QStringLiteral("'x'"));
        return adapt(text, info, use == Use::Value ? Use::Other : use, path);
    }

    // A SELECT inside an expression, written once for each use of its values.
    const WrittenSelect& subquery(Select& select, Use use)
    {
        const auto key = std::make_pair(&select, use);
        if (const auto it = m_subqueries.find(key); it != m_subqueries.end())
            return it->second;
        WrittenSelect written = writeSelect(select, Mode::Value, use);
        return m_subqueries.emplace(key, std::move(written)).first->second;
    }

    QString fromText(std::vector<FromItem>& items, const Path& none)
    {
        QString text;
        for (FromItem& item : items) {
            if (!item.join.isEmpty())
                text += item.join == QLatin1String(",") ? QStringLiteral(", ") : u' ' + item.join + u' ';
            switch (item.kind) {
            case FromItem::Kind::Table:
                text += quoteIdentifier(item.table);
                break;
            case FromItem::Kind::Derived:
                text += u'(' + m_derived[size_t(m_derivedOf.at(&item))].text + u')';
                break;
            case FromItem::Kind::Nested:
                text += u'(' + fromText(item.nested, none) + u')';
                break;
            }
            if (!item.alias.isEmpty())
                text += QStringLiteral(" AS ") + quoteIdentifier(item.alias);
            if (item.on)
                text += QStringLiteral(" ON ") + write(*item.on, Use::Other, none);
        }
        return text;
    }

    // The hidden column of a result column: the text of the first cell it computes with that holds
    // no number (of an aggregate's, the least of its group's); its error cells.
    static QString noNumberText(const std::vector<Operand>& operands)
    {
        std::set<Operand> seen;
        QStringList rows, group, parts;
        for (const Operand& o : operands) {
            if (!seen.insert(o).second)
                continue;
            // (A choice's is such a text already: written as it is, its nesting stays the choice's.)
            if (o.reading.isEmpty())
                parts << (o.aggregated ? QStringLiteral("min(%1)").arg(o.text) : o.text);
            else
                (o.aggregated ? group : rows) << o.text << o.reading;
        }
        parts << calls(QStringLiteral("corvina_no_number(%1)"), rows, 2)
              << calls(QStringLiteral("min(corvina_no_number(%1))"), group, 2);
        return nested(QStringLiteral("coalesce(%1)"), parts, QStringLiteral("NULL"));
    }

    static QString errorsText(const std::vector<QString>& operands)
    {
        QStringList arguments;
        for (const QString& text : operands) {
            if (!arguments.contains(text))
                arguments << text;
        }
        // (A call's errors are one argument of the call around it: its lines stay lines.)
        return nested(QStringLiteral("corvina_error(%1)"), arguments, QStringLiteral("NULL"));
    }

    // A function takes a bounded number of arguments (SQLite's limit, 127): what would take more
    // is split over several calls, never left out.
    static constexpr qsizetype kArguments = 120;

    // `call` of the arguments, in as many calls as they need, taken `group` at a time (a text and
    // its reading).
    static QStringList calls(const QString& call, const QStringList& arguments, qsizetype group)
    {
        QStringList out;
        const qsizetype each = kArguments / group * group;
        for (qsizetype k = 0; k < arguments.size(); k += each)
            out << call.arg(arguments.mid(k, each).join(u','));
        return out;
    }

    // `call` of the values, one inside another where they need several calls; `none` for none.
    static QString nested(const QString& call, QStringList values, const QString& none)
    {
        if (values.isEmpty())
            return none;
        if (values.size() == 1 && call.startsWith(QLatin1String("coalesce")))
            return values.front();
        while (values.size() > kArguments)
            values = calls(call, values, 1);
        return call.arg(values.join(u','));
    }

    WrittenSelect writeSelect(Select& select, Mode mode, Use resultUse = Use::Value)
    {
        WrittenSelect out;
        const int id = m_nextSelect++;
        struct CoreText {
            QString head;                           // SELECT [DISTINCT] and the result columns
            QString rest;                           // FROM ... HAVING ...
            std::vector<QString> noNumbers, errors; // by result column
        };
        std::vector<CoreText> texts;
        std::vector<CoreState> states(select.cores.size());
        // What a SELECT cannot decide of a row (a WHERE in FROM) or group (a HAVING) reaches the
        // statement's result columns: its own SELECT's, and those of the SELECTs in FROM it reads
        // whose rows reach a SELECT that does (none that a SELECT around takes "*" of, none within
        // a SELECT of values). Elsewhere a condition filters as it reads.
        const bool takesAll = std::any_of(select.cores.begin(), select.cores.end(), [](const Core& core) {
            return std::any_of(core.results.begin(), core.results.end(),
                               [](const ResultColumn& r) { return r.expr->type == ExprType::AllColumns; });
        });
        const bool reaches = !takesAll && (mode == Mode::Statement || (mode == Mode::From && m_reach));
        std::vector<QString> undecided(select.cores.size()); // by core: the text of such a cell
        QString orderBy;
        for (size_t k = 0; k < select.cores.size(); ++k) {
            Core& core = select.cores[k];
            CoreState& state = states[k];
            state.numbers.resize(core.results.size());
            state.errors.resize(core.results.size());
            Scope scope;
            const bool outerReach = m_reach;
            m_reach = reaches;
            addSources(core.from, scope);
            m_reach = outerReach;
            m_scopes.push_back(&scope);
            CoreText t;
            t.head = core.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
            WrittenCore written;
            for (size_t c = 0; c < core.results.size(); ++c) {
                const ResultColumn& r = core.results[c];
                const bool star = r.expr->type == ExprType::AllColumns;
                state.star = state.star || star;
                const Path path{&state, int(c)};
                QString text = write(*r.expr, star ? Use::Value : resultUse, path);
                if (!r.alias.isEmpty())
                    text += QStringLiteral(" AS ") + quoteIdentifier(r.alias);
                t.head += (c > 0 ? QStringLiteral(", ") : QString()) + text;
                Info info = kindOf(*r.expr);
                if (resultUse == Use::Compare && (info.kind == Kind::Cells || info.kind == Kind::Text))
                    info = number({info});
                written.infos.push_back(info);
                WrittenColumn column;
                column.name = !r.alias.isEmpty()                 ? r.alias
                              : r.expr->type == ExprType::Column ? r.expr->text
                                                                 : QString();
                column.info = info;
                column.info.noNumber.clear();
                column.info.errors.clear();
                column.info.direct = false;
                if (k == 0)
                    out.columns.push_back(std::move(column));
                else if (c < out.columns.size())
                    out.columns[c].info = merge({out.columns[c].info, column.info}, false);
            }
            written.star = state.star;
            const Path none{};
            // The rows its SELECTs in FROM could not decide, and those its WHERE cannot, are its
            // own (of its groups, the least text of each group's); so are the groups its HAVING
            // cannot decide.
            const bool groups = !core.groupBy.empty() || core.having ||
                                std::any_of(core.results.begin(), core.results.end(),
                                            [](const ResultColumn& r) { return aggregates(*r.expr); });
            std::vector<Operand> undecidedRows;
            for (const Source& source : scope.sources) {
                if (reaches && source.derived >= 0 && !m_derived[size_t(source.derived)].undecided.isEmpty())
                    undecidedRows.push_back(
                        Operand{(source.alias.isEmpty() ? QString() : quoteIdentifier(source.alias) + u'.') +
                                    quoteIdentifier(m_derived[size_t(source.derived)].undecided),
                                QString(), groups});
            }
            if (!core.from.empty())
                t.rest += QStringLiteral(" FROM ") + fromText(core.from, none);
            if (core.where && reaches && mode == Mode::From) {
                const Decision d = decide(*core.where);
                t.rest += QStringLiteral(" WHERE ") + (d.undecidable() ? d.keeping() : d.text);
                if (d.undecidable())
                    undecidedRows.push_back(Operand{d.undecided(), QString(), groups});
            } else if (core.where) {
                t.rest += QStringLiteral(" WHERE ") + write(*core.where, Use::Other, none);
            }
            for (size_t g = 0; g < core.groupBy.size(); ++g)
                t.rest += (g == 0 ? QStringLiteral(" GROUP BY ") : QStringLiteral(", ")) +
                          write(*core.groupBy[g], Use::Other, none);
            if (core.having && reaches) {
                const Decision d = decide(*core.having);
                t.rest += QStringLiteral(" HAVING ") + (d.undecidable() ? d.keeping() : d.text);
                if (d.undecidable())
                    undecidedRows.push_back(Operand{d.undecided(), QString(), false});
            } else if (core.having) {
                t.rest += QStringLiteral(" HAVING ") + write(*core.having, Use::Other, none);
            }
            if (!undecidedRows.empty()) {
                undecided[k] = noNumberText(undecidedRows);
                // In the statement's own SELECT the row is rejected with it through the result
                // columns computed with numbers (a price "no numerico"), else through those of
                // amounts, else through every one.
                if (mode == Mode::Statement) {
                    std::vector<int> computed, amounts;
                    for (size_t c = 0; c < state.numbers.size(); ++c) {
                        const Info& i = written.infos[c];
                        if (!state.numbers[c].empty())
                            computed.push_back(int(c));
                        if (i.kind == Kind::Number || (i.kind == Kind::Cells && numbersOf(i).most))
                            amounts.push_back(int(c));
                    }
                    std::vector<int> all(state.numbers.size());
                    std::iota(all.begin(), all.end(), 0);
                    for (const int c : !computed.empty() ? computed : !amounts.empty() ? amounts : all)
                        state.numbers[size_t(c)].push_back(Operand{undecided[k], QString(), false});
                }
            }
            // (A single SELECT's ORDER BY names its tables' columns; a compound's, its result
            // columns as they are.)
            if (select.cores.size() == 1 && !select.orderBy.empty())
                orderBy = orderText(select, Use::Other, true, core.where.get());
            if (k == 0)
                out.sources = scope.sources;
            m_scopes.pop_back();
            texts.push_back(std::move(t));
            out.cores.push_back(std::move(written));
        }
        if (select.cores.size() > 1 && !select.orderBy.empty()) {
            const std::vector<const Scope*> scopes = std::move(m_scopes);
            m_scopes.clear();
            orderBy = orderText(select, Use::Value);
            m_scopes = scopes;
        }
        // The hidden columns: in every SELECT one for each result column whose value computes with
        // a source cell as a number in one SELECT or another, then one for each made of a column
        // that holds error cells.
        bool star = false;
        for (const CoreState& s : states)
            star = star || s.star;
        std::set<int> hiddenNumbers, hiddenErrors;
        for (const CoreState& s : states) {
            for (size_t c = 0; c < s.numbers.size(); ++c) {
                if (!s.numbers[c].empty())
                    hiddenNumbers.insert(int(c));
                if (!s.errors[c].empty())
                    hiddenErrors.insert(int(c));
            }
        }
        if (mode == Mode::Value && select.cores.size() == 1 && !star && hiddenNumbers.count(0) &&
            select.cores.front().results.size() == 1)
            out.noNumberSelect = QStringLiteral("SELECT ") + noNumberText(states.front().numbers[0]) +
                                 texts.front().rest + orderBy;
        const size_t width = select.cores.front().results.size();
        // The statement's own result columns made of a UNION in FROM of other marks: the mark of
        // each row, for the run to read them with.
        std::set<int> rowMarks;
        for (size_t c = 0; mode == Mode::Statement && !star && c < width; ++c) {
            for (const WrittenCore& core : out.cores) {
                if (c < core.infos.size() && !core.infos[c].markColumn.isEmpty())
                    rowMarks.insert(int(c));
            }
        }
        const bool hidden = mode != Mode::Value && !star &&
                            (!hiddenNumbers.empty() || !hiddenErrors.empty() || !rowMarks.empty());
        if (hidden) {
            out.hidden = int(hiddenNumbers.size() + hiddenErrors.size() + rowMarks.size());
            out.noNumber.assign(width, -1);
            out.errorCells.assign(width, -1);
            out.rowMarks.assign(width, -1);
            int place = 0;
            for (const int c : hiddenNumbers) {
                if (size_t(c) < width)
                    out.noNumber[size_t(c)] = place;
                ++place;
            }
            for (const int c : hiddenErrors) {
                if (size_t(c) < width)
                    out.errorCells[size_t(c)] = place;
                ++place;
            }
            for (const int c : rowMarks)
                out.rowMarks[size_t(c)] = place++;
        }
        // The row's number in the one table the SELECT reads row for row: that table's own, or the
        // hidden column of the SELECT in FROM that reads it.
        QString rowNumberText;
        if (m_numbered.count(&select)) {
            const FromItem* item = onlySource(select.cores.front());
            rowNumberText =
                item->kind == FromItem::Kind::Table
                    ? quoteIdentifier(item->alias.isEmpty() ? item->table : item->alias) + u'.' + m_rowName
                    : quoteIdentifier(m_derived[size_t(m_derivedOf.at(item))].rowColumn);
            out.rowColumn = mode == Mode::Statement ? QStringLiteral("corvina_fila")
                                                    : QStringLiteral("corvina_fila_%1").arg(id);
            if (mode == Mode::Statement)
                out.rowNumber = out.hidden++;
        }
        const auto hiddenName = [&](const char* what, int c) {
            return mode == Mode::Statement
                       ? QStringLiteral("corvina_%1_%2").arg(QLatin1String(what)).arg(c)
                       : QStringLiteral("corvina_%1_%2_%3").arg(QLatin1String(what)).arg(id).arg(c);
        };
        // A SELECT in FROM gives the rows it cannot decide beside them, for the one around it.
        if (mode == Mode::From &&
            std::any_of(undecided.begin(), undecided.end(), [](const QString& u) { return !u.isEmpty(); }))
            out.undecided = QStringLiteral("corvina_indeciso_%1").arg(id);
        // A UNION in FROM whose SELECTs read a column's cells with other marks gives each row's
        // mark beside it, for the SELECT around it to read them with.
        std::set<int> hiddenMarks;
        if (mode == Mode::From && !star && select.cores.size() > 1) {
            for (size_t c = 0; c < width; ++c) {
                std::set<QString> marks;
                bool cells = true;
                for (const WrittenCore& core : out.cores) {
                    const Info& i = c < core.infos.size() ? core.infos[c] : Info{};
                    cells = cells && i.kind == Kind::Cells;
                    marks.insert(markText(i));
                }
                if (cells && marks.size() > 1) {
                    hiddenMarks.insert(int(c));
                    Info& info = out.columns[c].info;
                    info = out.cores.front().infos[c];
                    info.direct = false;
                    info.several = true;
                    info.mark = QChar();
                    info.markColumn = hiddenName("marca", int(c));
                }
            }
        }
        for (size_t k = 0; k < texts.size(); ++k) {
            if (k > 0)
                out.text += u' ' + select.unions[qsizetype(k) - 1] + u' ';
            WrittenCore& core = out.cores[k];
            core.begin = out.text.size();
            out.text += texts[k].head;
            for (const int c : hiddenMarks)
                out.text += QStringLiteral(", %1 AS %2")
                                .arg(markText(out.cores[k].infos[size_t(c)]),
                                     quoteIdentifier(hiddenName("marca", c)));
            if (hidden) {
                for (const int c : hiddenNumbers) {
                    out.text += QStringLiteral(", %1 AS %2")
                                    .arg(size_t(c) < states[k].numbers.size()
                                             ? noNumberText(states[k].numbers[size_t(c)])
                                             : QStringLiteral("NULL"),
                                         quoteIdentifier(hiddenName("sin_numero", c)));
                }
                for (const int c : hiddenErrors) {
                    out.text +=
                        QStringLiteral(", %1 AS %2")
                            .arg(size_t(c) < states[k].errors.size() ? errorsText(states[k].errors[size_t(c)])
                                                                     : QStringLiteral("NULL"),
                                 quoteIdentifier(hiddenName("error", c)));
                }
                for (const int c : rowMarks)
                    out.text += QStringLiteral(", %1 AS %2")
                                    .arg(size_t(c) < out.cores[k].infos.size()
                                             ? markText(out.cores[k].infos[size_t(c)])
                                             : QStringLiteral("NULL"),
                                         quoteIdentifier(hiddenName("marca", c)));
            }
            if (!rowNumberText.isEmpty())
                out.text += QStringLiteral(", %1 AS %2").arg(rowNumberText, quoteIdentifier(out.rowColumn));
            if (!out.undecided.isEmpty())
                out.text += QStringLiteral(", %1 AS %2")
                                .arg(undecided[k].isEmpty() ? QStringLiteral("NULL") : undecided[k],
                                     quoteIdentifier(out.undecided));
            core.columnsEnd = out.text.size();
            out.text += texts[k].rest;
            core.end = out.text.size();
        }
        if (hidden && mode == Mode::From) {
            for (const int c : hiddenNumbers) {
                if (size_t(c) < out.columns.size())
                    out.columns[size_t(c)].noNumber = hiddenName("sin_numero", c);
            }
            for (const int c : hiddenErrors) {
                if (size_t(c) < out.columns.size())
                    out.columns[size_t(c)].errors = hiddenName("error", c);
            }
        }
        out.text += orderBy;
        return out;
    }

    // The source columns a WHERE keeps only the rows of that hold a number in: those one of its
    // conjuncts compares as numbers (a cell that holds none makes that conjunct Null, and the row
    // is left out).
    std::vector<SourceColumn> keptNumbers(const Expr* where)
    {
        std::vector<SourceColumn> kept;
        if (!where)
            return kept;
        std::vector<const Expr*> conjuncts{where};
        for (size_t k = 0; k < conjuncts.size(); ++k) {
            const Expr* c = conjuncts[k];
            if (c->type == ExprType::Paren) {
                conjuncts.push_back(c->args.front().get());
                continue;
            }
            if (c->type == ExprType::Chain && c->ops.front() == QLatin1String("AND")) {
                for (const auto& a : c->args)
                    conjuncts.push_back(a.get());
                continue;
            }
            if (c->type != ExprType::Compare && c->type != ExprType::Between)
                continue;
            std::vector<const Expr*> sides;
            for (const auto& a : c->args)
                sides.push_back(a.get());
            const bool numbers =
                c->type == ExprType::Between
                    ? comparesNumbers({sides[0], sides[1]}) || ranksAmounts({sides[0], sides[1]})
                    : comparesNumbers(sides) || comparesAmounts(*c, sides);
            for (size_t s = 0; numbers && s < sides.size(); ++s) {
                const Info i = kindOf(*sides[s]);
                if (i.kind == Kind::Cells && i.source && !i.several)
                    kept.push_back(*i.source);
            }
        }
        return kept;
    }

    // With `amounts`, a column every one of whose cells that is not empty is a number or an amount
    // in its mark (or an expression that keeps its text), or one the WHERE keeps only numbers of,
    // sorts by the numbers they mean, as the run reads them; any other sorts as text, as the drivers
    // sort it (codes 10, 100, 9, A-1: a number cell among them as its text in its column's mark).
    QString orderText(Select& select, Use use, bool amounts = false, const Expr* where = nullptr)
    {
        const std::vector<SourceColumn> kept = amounts ? keptNumbers(where) : std::vector<SourceColumn>{};
        QString text;
        for (size_t k = 0; k < select.orderBy.size(); ++k) {
            const OrderItem& item = select.orderBy[k];
            // (A column the driver typed as numbers sorts as it typed it.)
            const Info info = kindOf(*item.expr);
            const bool typed = info.source && !info.source->typedMark.isNull();
            Use sorted = use;
            QString collation;
            if (amounts && !typed && info.kind == Kind::Cells) {
                const ColumnNumbers numbers = numbersOf(info);
                const bool filtered =
                    info.source && !info.several &&
                    std::any_of(kept.begin(), kept.end(), [&](const SourceColumn& c) {
                        return c.table == info.source->table &&
                               c.column.compare(info.source->column, Qt::CaseInsensitive) == 0;
                    });
                if (numbers.all || filtered) {
                    sorted = Use::Compare;
                } else if (numbers.stored) {
                    sorted = Use::Text;
                    collation = QStringLiteral(" COLLATE SQLSERVER_CI");
                }
            }
            text += (k == 0 ? QStringLiteral(" ORDER BY ") : QStringLiteral(", ")) +
                    write(*item.expr, sorted, Path{}) + collation;
            if (!item.direction.isEmpty())
                text += u' ' + item.direction;
        }
        return text;
    }

    const ColumnResolver& m_resolveColumn;
    const NumberColumnQuery& m_holdsNumbers;
    const RowNumberQuery& m_rowNumbers;
    std::set<const Select*> m_numbered; // see numberRows
    QString m_rowTable;                 // the table they read, and its row numbers' name in SQLite
    QString m_rowName;
    QChar m_defaultUsual; // the usual mark of the first table the statement names
    std::vector<const Scope*> m_scopes;
    bool m_reach = false; // see writeSelect: what the SELECT being written cannot decide reaches
    std::vector<WrittenSelect> m_derived; // the SELECTs in FROM, in the order they are written
    std::unordered_map<const FromItem*, int> m_derivedOf;
    std::map<std::pair<const Select*, Use>, WrittenSelect> m_subqueries;
    std::unordered_map<const Expr*, Info> m_kinds;
    std::map<QString, ColumnNumbers> m_numberColumns;
    int m_nextSelect = 0;
};

} // namespace

QString sourceStatementError(const QString& statement, const QString& reason)
{
    // Reasons from the readers are whole sentences already.
    const QString why = reason.endsWith(u'.') ? reason : reason + u'.';
    return QStringLiteral("La sentencia de la lista no se puede ejecutar sobre el origen: %1\nSentencia: %2")
        .arg(why, statement.trimmed());
}

namespace {

// The most levels of parentheses a statement opens one inside another (those of its strings and
// bracketed names aside).
int nestingDepth(const QString& statement)
{
    int depth = 0, most = 0;
    QChar closing;
    for (const QChar c : statement) {
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            closing = c;
        else if (c == u'[')
            closing = u']';
        else if (c == u'(')
            most = std::max(most, ++depth);
        else if (c == u')')
            --depth;
    }
    return most;
}

} // namespace

QString preparedStatementError(const QString& statement, const QString& sqliteMessage)
{
    // A statement nested deeper than SQLite's parser takes once rewritten (its stack holds about a
    // hundred levels, and each function or comparison takes some): refused before it runs.
    if (sqliteMessage.contains(QLatin1String("parser stack overflow")) ||
        sqliteMessage.startsWith(QLatin1String("Expression tree is too large")))
        return sourceStatementError(
            statement, QStringLiteral("anida %1 niveles de funciones y parentesis, mas de los que el origen "
                                      "puede leer; reduzca el anidamiento (por ejemplo, menos IIf uno dentro "
                                      "de otro)")
                           .arg(nestingDepth(statement)));
    // Past another of SQLite's limits: what is too large, named.
    static const struct {
        const char* message;
        const char* reason;
    } kLimits[] = {
        {"too many columns",
         "da mas columnas de las que el origen admite (2000, contadas las que el programa "
         "agrega para revisar sus celdas); reduzca las columnas de la sentencia"},
        {"too many terms in compound SELECT",
         "une mas SELECT de los que el origen admite (500); reduzca las UNION"},
        {"too many arguments on function",
         "llama a una funcion con mas argumentos de los que el origen admite"},
        {"too many FROM clause terms", "lee mas tablas de las que el origen admite (200)"},
        {"at most 64 tables in a join", "junta mas tablas de las que el origen admite (64)"},
        {"too many terms in ORDER BY clause", "ordena por mas columnas de las que el origen admite"},
        {"too many terms in GROUP BY clause", "agrupa por mas columnas de las que el origen admite"},
        {"string or blob too big",
         "es demasiado larga una vez reescrita para el origen; reduzca la sentencia"},
        {"statement too long", "es demasiado larga una vez reescrita para el origen; reduzca la sentencia"},
        {"LIKE or GLOB pattern too complex", "usa un patron de LIKE demasiado complejo para el origen"},
    };
    for (const auto& limit : kLimits) {
        if (sqliteMessage.startsWith(QLatin1String(limit.message)))
            return sourceStatementError(statement, QString::fromUtf8(limit.reason));
    }
    static const QLatin1String noSuchColumn("no such column: ");
    if (sqliteMessage.startsWith(noSuchColumn))
        return QStringLiteral("El campo %1 no existe en el origen.\nSentencia: %2")
            .arg(sqliteMessage.mid(noSuchColumn.size()).trimmed(), statement.trimmed());
    return sourceStatementError(statement, sqliteMessage);
}

RewrittenStatement rewriteSourceStatement(const QString& statement, const TableResolver& resolveTable,
                                          const ColumnResolver& resolveColumn,
                                          const NumberColumnQuery& holdsNumbers,
                                          const RowNumberQuery& rowNumbers)
{
    syntax::Parsed parsed = syntax::parseStatement(statement, resolveTable);
    if (!parsed.ok) {
        RewrittenStatement failed;
        failed.error = sourceStatementError(statement, parsed.error);
        return failed;
    }
    return Rewriter(resolveColumn, holdsNumbers, rowNumbers).run(*parsed.select);
}

} // namespace corvina::sources
