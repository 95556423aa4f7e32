#include "platform/sources/reader_process/FormulaTokens.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace corvina::sources::xlsdecoder {

namespace {

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The format's built-in functions, which a formula names by their number (Excel 5/95 and 97-2003
// share them), in the order of their numbers: how many arguments a fixed one takes (its token does
// not say), and what it gives: only numbers, logical values or errors; only texts (which may be the
// empty text) or errors; or anything (a cell's value, an array's, a macro's). EXTERN.CALL (255)
// calls an add-in's or a macro's function, which may give anything. The functions of Excel 4 macro
// sheets are not here: a fixed token of one gives Unknown.
enum Gives : std::uint8_t { kNumbers, kTexts, kAny };
struct Function {
    std::uint16_t number;
    const char* name;
    int arguments; // -1: a variable number, said by its token
    Gives gives;
};
constexpr Function kFunctions[] = {
    {0, "COUNT", -1, kNumbers},
    {1, "IF", -1, kAny},
    {2, "ISNA", 1, kNumbers},
    {3, "ISERROR", 1, kNumbers},
    {4, "SUM", -1, kNumbers},
    {5, "AVERAGE", -1, kNumbers},
    {6, "MIN", -1, kNumbers},
    {7, "MAX", -1, kNumbers},
    {8, "ROW", -1, kNumbers},
    {9, "COLUMN", -1, kNumbers},
    {10, "NA", 0, kNumbers},
    {11, "NPV", -1, kNumbers},
    {12, "STDEV", -1, kNumbers},
    {13, "DOLLAR", -1, kTexts},
    {14, "FIXED", -1, kTexts},
    {15, "SIN", 1, kNumbers},
    {16, "COS", 1, kNumbers},
    {17, "TAN", 1, kNumbers},
    {18, "ATAN", 1, kNumbers},
    {19, "PI", 0, kNumbers},
    {20, "SQRT", 1, kNumbers},
    {21, "EXP", 1, kNumbers},
    {22, "LN", 1, kNumbers},
    {23, "LOG10", 1, kNumbers},
    {24, "ABS", 1, kNumbers},
    {25, "INT", 1, kNumbers},
    {26, "SIGN", 1, kNumbers},
    {27, "ROUND", 2, kNumbers},
    {28, "LOOKUP", -1, kAny},
    {29, "INDEX", -1, kAny},
    {30, "REPT", 2, kTexts},
    {31, "MID", 3, kTexts},
    {32, "LEN", 1, kNumbers},
    {33, "VALUE", 1, kNumbers},
    {34, "TRUE", 0, kNumbers},
    {35, "FALSE", 0, kNumbers},
    {36, "AND", -1, kNumbers},
    {37, "OR", -1, kNumbers},
    {38, "NOT", 1, kNumbers},
    {39, "MOD", 2, kNumbers},
    {40, "DCOUNT", 3, kNumbers},
    {41, "DSUM", 3, kNumbers},
    {42, "DAVERAGE", 3, kNumbers},
    {43, "DMIN", 3, kNumbers},
    {44, "DMAX", 3, kNumbers},
    {45, "DSTDEV", 3, kNumbers},
    {46, "VAR", -1, kNumbers},
    {47, "DVAR", 3, kNumbers},
    {48, "TEXT", 2, kTexts},
    {49, "LINEST", -1, kNumbers},
    {50, "TREND", -1, kNumbers},
    {51, "LOGEST", -1, kNumbers},
    {52, "GROWTH", -1, kNumbers},
    {56, "PV", -1, kNumbers},
    {57, "FV", -1, kNumbers},
    {58, "NPER", -1, kNumbers},
    {59, "PMT", -1, kNumbers},
    {60, "RATE", -1, kNumbers},
    {61, "MIRR", 3, kNumbers},
    {62, "IRR", -1, kNumbers},
    {63, "RAND", 0, kNumbers},
    {64, "MATCH", -1, kNumbers},
    {65, "DATE", 3, kNumbers},
    {66, "TIME", 3, kNumbers},
    {67, "DAY", 1, kNumbers},
    {68, "MONTH", 1, kNumbers},
    {69, "YEAR", 1, kNumbers},
    {70, "WEEKDAY", -1, kNumbers},
    {71, "HOUR", 1, kNumbers},
    {72, "MINUTE", 1, kNumbers},
    {73, "SECOND", 1, kNumbers},
    {74, "NOW", 0, kNumbers},
    {75, "AREAS", 1, kNumbers},
    {76, "ROWS", 1, kNumbers},
    {77, "COLUMNS", 1, kNumbers},
    {78, "OFFSET", -1, kAny},
    {82, "SEARCH", -1, kNumbers},
    {83, "TRANSPOSE", 1, kAny},
    {86, "TYPE", 1, kNumbers},
    {92, "SERIES", -1, kAny},
    {97, "ATAN2", 2, kNumbers},
    {98, "ASIN", 1, kNumbers},
    {99, "ACOS", 1, kNumbers},
    {100, "CHOOSE", -1, kAny},
    {101, "HLOOKUP", -1, kAny},
    {102, "VLOOKUP", -1, kAny},
    {105, "ISREF", 1, kNumbers},
    {109, "LOG", -1, kNumbers},
    {111, "CHAR", 1, kTexts},
    {112, "LOWER", 1, kTexts},
    {113, "UPPER", 1, kTexts},
    {114, "PROPER", 1, kTexts},
    {115, "LEFT", -1, kTexts},
    {116, "RIGHT", -1, kTexts},
    {117, "EXACT", 2, kNumbers},
    {118, "TRIM", 1, kTexts},
    {119, "REPLACE", 4, kTexts},
    {120, "SUBSTITUTE", -1, kTexts},
    {121, "CODE", 1, kNumbers},
    {124, "FIND", -1, kNumbers},
    {125, "CELL", -1, kAny},
    {126, "ISERR", 1, kNumbers},
    {127, "ISTEXT", 1, kNumbers},
    {128, "ISNUMBER", 1, kNumbers},
    {129, "ISBLANK", 1, kNumbers},
    {130, "T", 1, kTexts},
    {131, "N", 1, kNumbers},
    {140, "DATEVALUE", 1, kNumbers},
    {141, "TIMEVALUE", 1, kNumbers},
    {142, "SLN", 3, kNumbers},
    {143, "SYD", 4, kNumbers},
    {144, "DDB", -1, kNumbers},
    {148, "INDIRECT", -1, kAny},
    {162, "CLEAN", 1, kTexts},
    {163, "MDETERM", 1, kNumbers},
    {164, "MINVERSE", 1, kNumbers},
    {165, "MMULT", 2, kNumbers},
    {167, "IPMT", -1, kNumbers},
    {168, "PPMT", -1, kNumbers},
    {169, "COUNTA", -1, kNumbers},
    {183, "PRODUCT", -1, kNumbers},
    {184, "FACT", 1, kNumbers},
    {189, "DPRODUCT", 3, kNumbers},
    {190, "ISNONTEXT", 1, kNumbers},
    {193, "STDEVP", -1, kNumbers},
    {194, "VARP", -1, kNumbers},
    {195, "DSTDEVP", 3, kNumbers},
    {196, "DVARP", 3, kNumbers},
    {197, "TRUNC", -1, kNumbers},
    {198, "ISLOGICAL", 1, kNumbers},
    {199, "DCOUNTA", 3, kNumbers},
    {204, "USDOLLAR", -1, kTexts},
    {205, "FINDB", -1, kNumbers},
    {206, "SEARCHB", -1, kNumbers},
    {207, "REPLACEB", 4, kTexts},
    {208, "LEFTB", -1, kTexts},
    {209, "RIGHTB", -1, kTexts},
    {210, "MIDB", 3, kTexts},
    {211, "LENB", 1, kNumbers},
    {212, "ROUNDUP", 2, kNumbers},
    {213, "ROUNDDOWN", 2, kNumbers},
    {214, "ASC", 1, kTexts},
    {215, "DBCS", 1, kTexts},
    {216, "RANK", -1, kNumbers},
    {219, "ADDRESS", -1, kTexts},
    {220, "DAYS360", -1, kNumbers},
    {221, "TODAY", 0, kNumbers},
    {222, "VDB", -1, kNumbers},
    {227, "MEDIAN", -1, kNumbers},
    {228, "SUMPRODUCT", -1, kNumbers},
    {229, "SINH", 1, kNumbers},
    {230, "COSH", 1, kNumbers},
    {231, "TANH", 1, kNumbers},
    {232, "ASINH", 1, kNumbers},
    {233, "ACOSH", 1, kNumbers},
    {234, "ATANH", 1, kNumbers},
    {235, "DGET", 3, kAny},
    {244, "INFO", 1, kAny},
    {247, "DB", -1, kNumbers},
    {252, "FREQUENCY", 2, kNumbers},
    {255, "EXTERN.CALL", -1, kAny},
    {261, "ERROR.TYPE", 1, kNumbers},
    {269, "AVEDEV", -1, kNumbers},
    {270, "BETADIST", -1, kNumbers},
    {271, "GAMMALN", 1, kNumbers},
    {272, "BETAINV", -1, kNumbers},
    {273, "BINOMDIST", 4, kNumbers},
    {274, "CHIDIST", 2, kNumbers},
    {275, "CHIINV", 2, kNumbers},
    {276, "COMBIN", 2, kNumbers},
    {277, "CONFIDENCE", 3, kNumbers},
    {278, "CRITBINOM", 3, kNumbers},
    {279, "EVEN", 1, kNumbers},
    {280, "EXPONDIST", 3, kNumbers},
    {281, "FDIST", 3, kNumbers},
    {282, "FINV", 3, kNumbers},
    {283, "FISHER", 1, kNumbers},
    {284, "FISHERINV", 1, kNumbers},
    {285, "FLOOR", 2, kNumbers},
    {286, "GAMMADIST", 4, kNumbers},
    {287, "GAMMAINV", 3, kNumbers},
    {288, "CEILING", 2, kNumbers},
    {289, "HYPGEOMDIST", 4, kNumbers},
    {290, "LOGNORMDIST", 3, kNumbers},
    {291, "LOGINV", 3, kNumbers},
    {292, "NEGBINOMDIST", 3, kNumbers},
    {293, "NORMDIST", 4, kNumbers},
    {294, "NORMSDIST", 1, kNumbers},
    {295, "NORMINV", 3, kNumbers},
    {296, "NORMSINV", 1, kNumbers},
    {297, "STANDARDIZE", 3, kNumbers},
    {298, "ODD", 1, kNumbers},
    {299, "PERMUT", 2, kNumbers},
    {300, "POISSON", 3, kNumbers},
    {301, "TDIST", 3, kNumbers},
    {302, "WEIBULL", 4, kNumbers},
    {303, "SUMXMY2", 2, kNumbers},
    {304, "SUMX2MY2", 2, kNumbers},
    {305, "SUMX2PY2", 2, kNumbers},
    {306, "CHITEST", 2, kNumbers},
    {307, "CORREL", 2, kNumbers},
    {308, "COVAR", 2, kNumbers},
    {309, "FORECAST", 3, kNumbers},
    {310, "FTEST", 2, kNumbers},
    {311, "INTERCEPT", 2, kNumbers},
    {312, "PEARSON", 2, kNumbers},
    {313, "RSQ", 2, kNumbers},
    {314, "STEYX", 2, kNumbers},
    {315, "SLOPE", 2, kNumbers},
    {316, "TTEST", 4, kNumbers},
    {317, "PROB", -1, kNumbers},
    {318, "DEVSQ", -1, kNumbers},
    {319, "GEOMEAN", -1, kNumbers},
    {320, "HARMEAN", -1, kNumbers},
    {321, "SUMSQ", -1, kNumbers},
    {322, "KURT", -1, kNumbers},
    {323, "SKEW", -1, kNumbers},
    {324, "ZTEST", -1, kNumbers},
    {325, "LARGE", 2, kNumbers},
    {326, "SMALL", 2, kNumbers},
    {327, "QUARTILE", 2, kNumbers},
    {328, "PERCENTILE", 2, kNumbers},
    {329, "PERCENTRANK", -1, kNumbers},
    {330, "MODE", -1, kNumbers},
    {331, "TRIMMEAN", 2, kNumbers},
    {332, "TINV", 2, kNumbers},
    {336, "CONCATENATE", -1, kTexts},
    {337, "POWER", 2, kNumbers},
    {342, "RADIANS", 1, kNumbers},
    {343, "DEGREES", 1, kNumbers},
    {344, "SUBTOTAL", -1, kNumbers},
    {345, "SUMIF", -1, kNumbers},
    {346, "COUNTIF", 2, kNumbers},
    {347, "COUNTBLANK", 1, kNumbers},
    {350, "ISPMT", 4, kNumbers},
    {351, "DATEDIF", 3, kNumbers},
    {352, "DATESTRING", 1, kTexts},
    {353, "NUMBERSTRING", 2, kTexts},
    {354, "ROMAN", -1, kTexts},
    {358, "GETPIVOTDATA", -1, kAny},
    {359, "HYPERLINK", -1, kAny},
    {360, "PHONETIC", 1, kTexts},
    {361, "AVERAGEA", -1, kNumbers},
    {362, "MAXA", -1, kNumbers},
    {363, "MINA", -1, kNumbers},
    {364, "STDEVPA", -1, kNumbers},
    {365, "VARPA", -1, kNumbers},
    {366, "STDEVA", -1, kNumbers},
    {367, "VARA", -1, kNumbers},
    {368, "BAHTTEXT", 1, kTexts},
    {369, "THAIDAYOFWEEK", 1, kTexts},
    {370, "THAIDIGIT", 1, kTexts},
    {371, "THAIMONTHOFYEAR", 1, kTexts},
    {372, "THAINUMSOUND", 1, kTexts},
    {373, "THAINUMSTRING", 1, kTexts},
    {374, "THAISTRINGLENGTH", 1, kNumbers},
    {375, "ISTHAIDIGIT", 1, kNumbers},
    {376, "ROUNDBAHTDOWN", 1, kNumbers},
    {377, "ROUNDBAHTUP", 1, kNumbers},
    {378, "THAIYEAR", 1, kNumbers},
    {379, "RTD", -1, kAny},
};
constexpr std::uint16_t kIf = 1;
constexpr std::uint16_t kChoose = 100;
constexpr std::uint16_t kConcatenate = 336;

static_assert(std::is_sorted(std::begin(kFunctions), std::end(kFunctions),
                             [](const Function& a, const Function& b) { return a.number < b.number; }),
              "the functions in the order of their numbers");

const Function* function(std::uint16_t number)
{
    const Function* f = std::lower_bound(std::begin(kFunctions), std::end(kFunctions), number,
                                         [](const Function& g, std::uint16_t n) { return g.number < n; });
    return f != std::end(kFunctions) && f->number == number ? f : nullptr;
}

// The kinds a text joined to another gives ("&", CONCATENATE): the empty text only of two empty
// texts; a text of anything else (a number joined is its digits).
unsigned joined(unsigned a, unsigned b)
{
    return ((a & kGivesEmptyText) && (b & kGivesEmptyText) ? kGivesEmptyText : 0u) |
           ((a | b) & (kGivesNumber | kGivesText) ? kGivesText : 0u);
}

// The kinds a function (nullptr: one the table does not know) gives of arguments of the given kinds.
unsigned functionKinds(const Function* f, const std::vector<unsigned>& arguments)
{
    if (!f)
        return kGivesAnything;
    switch (f->number) {
    case kIf: // one of its branches (FALSE when it has no second)
        return arguments.size() >= 2 ? arguments[1] | (arguments.size() >= 3 ? arguments[2] : kGivesNumber)
                                     : kGivesNumber;
    case kChoose: { // one of its values
        unsigned kinds = 0;
        for (std::size_t a = 1; a < arguments.size(); ++a)
            kinds |= arguments[a];
        return kinds;
    }
    case kConcatenate: {
        unsigned kinds = kGivesEmptyText;
        for (const unsigned a : arguments)
            kinds = joined(kinds, a);
        return kinds;
    }
    default:
        return f->gives == kNumbers ? kGivesNumber
               : f->gives == kTexts ? kGivesText | kGivesEmptyText
                                    : kGivesAnything;
    }
}

FormulaGives givesOf(unsigned kinds)
{
    return kinds & kGivesEmptyText ? FormulaGives::MaybeEmptyText : FormulaGives::NoEmptyText;
}

// The bytes after a token's first that hold its operands, by the token's number (a classified
// token's base number, 0x20..0x3F), in BIFF8 and in BIFF5; -1 for a token read apart or unknown.
struct TokenSize {
    int biff8;
    int biff5;
};
TokenSize tokenSize(unsigned char base)
{
    switch (base) {
    case 0x1C: // error
    case 0x1D: // logical
        return {1, 1};
    case 0x1E: // integer
        return {2, 2};
    case 0x1F: // number
        return {8, 8};
    case 0x20: // array constant (its values follow the expression)
        return {7, 7};
    case 0x21: // function of fixed arguments
        return {2, 2};
    case 0x22: // function of a variable number of arguments
        return {3, 3};
    case 0x23: // name
        return {4, 14};
    case 0x24: // cell
    case 0x2A: // deleted cell
    case 0x2C: // cell relative to the shared formula
        return {4, 3};
    case 0x25: // range
    case 0x2B: // deleted range
    case 0x2D: // range relative to the shared formula
        return {8, 6};
    case 0x26: // a range's subexpression
    case 0x27:
    case 0x28:
        return {6, 6};
    case 0x29:
        return {2, 2};
    case 0x39: // name of another workbook or an add-in
        return {6, 24};
    case 0x3A: // cell of other sheets
    case 0x3C:
        return {6, 17};
    case 0x3B: // range of other sheets
    case 0x3D:
        return {10, 20};
    default:
        return {-1, -1};
    }
}

} // namespace

FormulaReading readFormula(const unsigned char* p, std::size_t size, bool biff8)
{
    constexpr FormulaReading kUnknown{FormulaGives::Unknown, kGivesAnything};
    // A formula of a shared or array group holds only where the group's expression is.
    if (size == 5 && p[0] == 0x01)
        return {FormulaGives::Shared, kGivesAnything};
    // The expression's values, as the formula would compute them: the kinds each may be.
    std::vector<unsigned> stack;
    const auto take = [&](std::size_t count, std::vector<unsigned>* taken) {
        if (stack.size() < count)
            return false;
        if (taken)
            taken->assign(stack.end() - static_cast<std::ptrdiff_t>(count), stack.end());
        stack.resize(stack.size() - count);
        return true;
    };
    std::vector<unsigned> arguments;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char token = p[i++];
        const unsigned char base = token < 0x20 ? token : static_cast<unsigned char>(0x20 | (token & 0x1F));
        const std::size_t left = size - i;
        switch (base) {
        case 0x03: // + - * / ^
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x09: // < <= = >= > <> (a logical value)
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x0E:
            if (!take(2, nullptr))
                return kUnknown;
            stack.push_back(kGivesNumber);
            continue;
        case 0x08: // &
            if (!take(2, &arguments))
                return kUnknown;
            stack.push_back(joined(arguments[0], arguments[1]));
            continue;
        case 0x0F: // intersection, union and range of references
        case 0x10:
        case 0x11:
            if (!take(2, nullptr))
                return kUnknown;
            stack.push_back(kGivesAnything);
            continue;
        case 0x12: // unary +: its operand, unchanged (=+E2 over a text gives the text)
            if (stack.empty())
                return kUnknown;
            continue;
        case 0x13: // unary -, %
        case 0x14:
            if (!take(1, nullptr))
                return kUnknown;
            stack.push_back(kGivesNumber);
            continue;
        case 0x15: // parentheses, as written
            continue;
        case 0x16: // a missing argument
            stack.push_back(kGivesNumber);
            continue;
        case 0x17: { // a text constant
            std::size_t bytes = 0;
            if (biff8) {
                if (left < 2)
                    return kUnknown;
                bytes = 2 + std::size_t(p[i]) * ((p[i + 1] & 1) ? 2 : 1);
            } else {
                if (left < 1)
                    return kUnknown;
                bytes = 1 + std::size_t(p[i]);
            }
            if (bytes > left)
                return kUnknown;
            const bool empty = p[i] == 0;
            i += bytes;
            stack.push_back(empty ? kGivesEmptyText : kGivesText);
            continue;
        }
        case 0x19: { // attributes: jumps of IF and CHOOSE, blanks, SUM of one argument
            if (left < 3)
                return kUnknown;
            const unsigned char flags = p[i];
            std::size_t bytes = 3;
            if (flags & 0x04)
                bytes += (std::size_t(u16(p + i + 1)) + 1) * 2;
            if (bytes > left)
                return kUnknown;
            i += bytes;
            if (flags & 0x10) {
                if (!take(1, nullptr))
                    return kUnknown;
                stack.push_back(kGivesNumber);
            }
            continue;
        }
        default:
            break;
        }
        const TokenSize sizes = tokenSize(base);
        const int operands = biff8 ? sizes.biff8 : sizes.biff5;
        if (operands < 0 || std::size_t(operands) > left)
            return kUnknown;
        const unsigned char* at = p + i;
        i += std::size_t(operands);
        switch (base) {
        case 0x1C: // an error: of no kind
            stack.push_back(0);
            break;
        case 0x1D:
        case 0x1E:
        case 0x1F:
            stack.push_back(kGivesNumber);
            break;
        case 0x21:
        case 0x22: {
            const bool variable = base == 0x22;
            const std::uint16_t number = u16(variable ? at + 1 : at);
            const Function* f = function(number & 0x7FFF);
            int count = variable ? at[0] & 0x7F : f ? f->arguments : -1;
            // (A macro command, or a fixed function the table does not know: its arguments cannot
            // be told.)
            if ((number & 0x8000) || count < 0)
                return kUnknown;
            if (!take(std::size_t(count), &arguments))
                return kUnknown;
            stack.push_back(functionKinds(f, arguments));
            break;
        }
        case 0x26: // a range's subexpression follows: it gives the value
        case 0x27:
        case 0x28:
        case 0x29:
            break;
        default: // cells, ranges, names, array constants
            stack.push_back(kGivesAnything);
            break;
        }
    }
    if (stack.size() != 1)
        return kUnknown;
    return {givesOf(stack.back()), stack.back()};
}

FormulaGives formulaGives(const unsigned char* tokens, std::size_t size, bool biff8)
{
    return readFormula(tokens, size, biff8).gives;
}

namespace {

// A formula's text read by precedence, each value only as the kinds it may be (as the tokens
// above). Excel's order, from the tightest: ":", " " (intersection), "," (union, inside
// parentheses), negation, "%", "^", "* /", "+ -", "&", comparisons.
class FormulaText {
public:
    FormulaText(const char* text, std::size_t size) : m_p(text), m_end(text + size) {}

    FormulaReading read()
    {
        // Parentheses nested deeper than any spreadsheet nests its functions (Excel: 64 levels) make
        // no formula a writer wrote: told at once, without reading them level by level.
        if (nesting() > kMaxNesting)
            return {FormulaGives::Unknown, kGivesAnything};
        const int kinds = expression(0);
        blanks();
        if (kinds < 0 || m_p != m_end)
            return {FormulaGives::Unknown, kGivesAnything};
        return {givesOf(unsigned(kinds)), unsigned(kinds)};
    }

private:
    static constexpr int kFault = -1;
    static constexpr int kDepth = 200;
    static constexpr int kMaxNesting = 64;

    // The deepest the text's parentheses nest, texts in quotes aside.
    int nesting() const
    {
        int depth = 0, deepest = 0;
        bool quoted = false;
        for (const char* p = m_p; p < m_end; ++p) {
            if (*p == '"')
                quoted = !quoted;
            else if (quoted)
                continue;
            else if (*p == '(')
                deepest = std::max(deepest, ++depth);
            else if (*p == ')')
                --depth;
        }
        return deepest;
    }

    static bool nameChar(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '$' || c == '\\' || c == '?' || static_cast<unsigned char>(c) >= 0x80;
    }
    bool at(char c) const { return m_p < m_end && *m_p == c; }
    void blanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // A group from its opening character to its closing one ("[...]", "{...}"), texts in it
    // included.
    bool group(char open, char close)
    {
        int depth = 0;
        for (; m_p < m_end; ++m_p) {
            if (*m_p == '"') {
                // (To the text's closing quote; the loop passes it.)
                for (++m_p; m_p < m_end; ++m_p) {
                    if (*m_p != '"')
                        continue;
                    if (m_p + 1 < m_end && m_p[1] == '"')
                        ++m_p;
                    else
                        break;
                }
                if (m_p == m_end)
                    return false;
            } else if (*m_p == open) {
                ++depth;
            } else if (*m_p == close && --depth == 0) {
                ++m_p;
                return true;
            }
        }
        return false;
    }

    // The binding of a binary operator at m_p (and its length), 0 for none.
    int binary(int* length) const
    {
        *length = 1;
        if (m_p >= m_end)
            return 0;
        switch (*m_p) {
        case '=':
            return 1;
        case '<':
            if (m_p + 1 < m_end && (m_p[1] == '=' || m_p[1] == '>'))
                *length = 2;
            return 1;
        case '>':
            if (m_p + 1 < m_end && m_p[1] == '=')
                *length = 2;
            return 1;
        case '&':
            return 2;
        case '+':
        case '-':
            return 3;
        case '*':
        case '/':
            return 4;
        case '^':
            return 5;
        case ':':
            return 9;
        default:
            return 0;
        }
    }

    int expression(int minimum)
    {
        if (++m_depth > kDepth)
            return kFault;
        int left = operand();
        for (;;) {
            if (left < 0)
                break;
            const char* before = m_p;
            blanks();
            if (at('%')) {
                ++m_p;
                left = kGivesNumber;
                continue;
            }
            int length = 0;
            const int bind = binary(&length);
            if (bind == 0) {
                // Two references with blanks between them: their intersection.
                if (m_p > before && m_p < m_end && minimum < 8 && startsOperand()) {
                    left = expression(8) < 0 ? kFault : int(kGivesAnything);
                    continue;
                }
                m_p = before;
                break;
            }
            if (bind <= minimum) {
                m_p = before;
                break;
            }
            const char op = *m_p;
            m_p += length;
            const int right = expression(bind);
            if (right < 0)
                left = kFault;
            else if (op == '&')
                left = int(joined(unsigned(left), unsigned(right)));
            else
                left = op == ':' ? int(kGivesAnything) : int(kGivesNumber);
        }
        --m_depth;
        return left;
    }

    bool startsOperand() const
    {
        const char c = *m_p;
        return nameChar(c) || c == '\'' || c == '(' || c == '[' || c == '#';
    }

    int operand()
    {
        blanks();
        if (m_p >= m_end)
            return kFault;
        const char c = *m_p;
        if (c == '+' || c == '-') {
            ++m_p;
            const int value = expression(6);
            // Unary + gives its operand unchanged; negation, a number.
            return value < 0 ? kFault : c == '+' ? value : int(kGivesNumber);
        }
        if (c == '"') {
            const char* start = ++m_p;
            for (; m_p < m_end; ++m_p) {
                if (*m_p == '"') {
                    if (m_p + 1 < m_end && m_p[1] == '"') {
                        ++m_p;
                        continue;
                    }
                    break;
                }
            }
            if (m_p == m_end)
                return kFault;
            const bool empty = m_p == start;
            ++m_p;
            return int(empty ? kGivesEmptyText : kGivesText);
        }
        if (c == '(') {
            ++m_p;
            int value = expression(0);
            blanks();
            // A union of references: a reference.
            while (value >= 0 && at(',')) {
                ++m_p;
                value = expression(0) < 0 ? kFault : int(kGivesAnything);
                blanks();
            }
            if (value < 0 || !at(')'))
                return kFault;
            ++m_p;
            return value;
        }
        if (c == '{') // an array constant: its values may be anything
            return group('{', '}') ? int(kGivesAnything) : kFault;
        if (c == '#') { // an error
            for (++m_p; m_p < m_end && (nameChar(*m_p) || *m_p == '/') && *m_p != '?'; ++m_p) {
            }
            if (m_p < m_end && (*m_p == '!' || *m_p == '?'))
                ++m_p;
            return 0; // of no kind
        }
        if (c == '\'') { // a sheet's quoted name, then its reference
            for (++m_p; m_p < m_end; ++m_p) {
                if (*m_p == '\'') {
                    if (m_p + 1 < m_end && m_p[1] == '\'') {
                        ++m_p;
                        continue;
                    }
                    break;
                }
            }
            if (m_p == m_end)
                return kFault;
            ++m_p;
            if (!at('!'))
                return kFault;
            ++m_p;
            return reference() ? int(kGivesAnything) : kFault;
        }
        if ((c >= '0' && c <= '9') || c == '.') {
            const char* start = m_p;
            while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '.'))
                ++m_p;
            if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
                const char* exponent = m_p + 1;
                if (exponent < m_end && (*exponent == '+' || *exponent == '-'))
                    ++exponent;
                if (exponent < m_end && *exponent >= '0' && *exponent <= '9') {
                    m_p = exponent;
                    while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                        ++m_p;
                }
            }
            // (A row's number of a range of rows, "1:3", or a name that starts with digits.)
            if (m_p < m_end && nameChar(*m_p)) {
                m_p = start;
                return reference() ? int(kGivesAnything) : kFault;
            }
            return kGivesNumber;
        }
        if (nameChar(c) || c == '[') {
            const char* start = m_p;
            while (m_p < m_end && (nameChar(*m_p) || *m_p == '[')) {
                if (*m_p == '[') {
                    if (!group('[', ']'))
                        return kFault;
                } else {
                    ++m_p;
                }
            }
            const std::string name(start, m_p);
            if (at('!')) { // a sheet's name, then its reference
                ++m_p;
                return reference() ? int(kGivesAnything) : kFault;
            }
            if (at('('))
                return call(name);
            if (equalsIgnoringCase(name, "TRUE") || equalsIgnoringCase(name, "FALSE"))
                return kGivesNumber;
            return kGivesAnything; // a cell, a range, a name
        }
        return kFault;
    }

    // A reference after a sheet's name: a cell, a range, a name, "#REF!".
    bool reference()
    {
        if (at('#')) {
            operand();
            return true;
        }
        const char* start = m_p;
        while (m_p < m_end && (nameChar(*m_p) || *m_p == '[')) {
            if (*m_p == '[') {
                if (!group('[', ']'))
                    return false;
            } else {
                ++m_p;
            }
        }
        return m_p > start;
    }

    static bool equalsIgnoringCase(const std::string& a, const char* b)
    {
        const std::size_t n = std::strlen(b);
        if (a.size() != n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            char x = a[i];
            if (x >= 'a' && x <= 'z')
                x = static_cast<char>(x - 'a' + 'A');
            if (x != b[i])
                return false;
        }
        return true;
    }

    int call(std::string name)
    {
        ++m_p; // (
        std::vector<unsigned> arguments;
        blanks();
        if (at(')')) {
            ++m_p;
        } else {
            for (;;) {
                blanks();
                if (at(',') || at(')')) {
                    arguments.push_back(kGivesNumber); // a missing argument
                } else {
                    const int value = expression(0);
                    if (value < 0)
                        return kFault;
                    arguments.push_back(unsigned(value));
                    blanks();
                }
                if (at(',')) {
                    ++m_p;
                    continue;
                }
                if (!at(')'))
                    return kFault;
                ++m_p;
                break;
            }
        }
        // The functions Excel 2010 and later added are written with a prefix.
        for (const char* prefix : {"_xlfn.", "_xlws.", "_xludf."}) {
            const std::size_t n = std::strlen(prefix);
            while (name.size() > n && equalsIgnoringCase(name.substr(0, n), upper(prefix).c_str()))
                name.erase(0, n);
        }
        for (const Function& f : kFunctions) {
            if (equalsIgnoringCase(name, f.name))
                return int(functionKinds(&f, arguments));
        }
        // Of the functions Excel 2007 and later added: IFERROR and IFNA give their value or the
        // other; those of numbers only; any other may give anything.
        if (equalsIgnoringCase(name, "IFERROR") || equalsIgnoringCase(name, "IFNA"))
            return int(arguments.size() == 2 ? arguments[0] | arguments[1] : kGivesNumber);
        for (const char* numbers : {"SUMIFS", "COUNTIFS", "AVERAGEIF", "AVERAGEIFS", "EDATE", "EOMONTH",
                                    "NETWORKDAYS", "WORKDAY", "AGGREGATE", "MAXIFS", "MINIFS"}) {
            if (equalsIgnoringCase(name, numbers))
                return kGivesNumber;
        }
        return kGivesAnything;
    }

    static std::string upper(const char* text)
    {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }

    const char* m_p;
    const char* m_end;
    int m_depth = 0;
};

} // namespace

FormulaReading readFormulaText(const char* text, std::size_t size)
{
    return FormulaText(text, size).read();
}

FormulaGives formulaTextGives(const char* text, std::size_t size)
{
    return readFormulaText(text, size).gives;
}

} // namespace corvina::sources::xlsdecoder
