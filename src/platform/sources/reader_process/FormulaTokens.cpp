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
// not say), and whether it can give a text (a text, or a cell or an array that may hold one), which
// may be the empty text.
// EXTERN.CALL (255) calls an add-in's or a macro's function, which may give anything. The functions
// of Excel 4 macro sheets are not here: a fixed token of one gives Unknown.
struct Function {
    std::uint16_t number;
    const char* name;
    int arguments;  // -1: a variable number, said by its token
    bool givesText; // false: only a number, a logical value or an error
};
constexpr Function kFunctions[] = {
    {0, "COUNT", -1, false},
    {1, "IF", -1, true},
    {2, "ISNA", 1, false},
    {3, "ISERROR", 1, false},
    {4, "SUM", -1, false},
    {5, "AVERAGE", -1, false},
    {6, "MIN", -1, false},
    {7, "MAX", -1, false},
    {8, "ROW", -1, false},
    {9, "COLUMN", -1, false},
    {10, "NA", 0, false},
    {11, "NPV", -1, false},
    {12, "STDEV", -1, false},
    {13, "DOLLAR", -1, true},
    {14, "FIXED", -1, true},
    {15, "SIN", 1, false},
    {16, "COS", 1, false},
    {17, "TAN", 1, false},
    {18, "ATAN", 1, false},
    {19, "PI", 0, false},
    {20, "SQRT", 1, false},
    {21, "EXP", 1, false},
    {22, "LN", 1, false},
    {23, "LOG10", 1, false},
    {24, "ABS", 1, false},
    {25, "INT", 1, false},
    {26, "SIGN", 1, false},
    {27, "ROUND", 2, false},
    {28, "LOOKUP", -1, true},
    {29, "INDEX", -1, true},
    {30, "REPT", 2, true},
    {31, "MID", 3, true},
    {32, "LEN", 1, false},
    {33, "VALUE", 1, false},
    {34, "TRUE", 0, false},
    {35, "FALSE", 0, false},
    {36, "AND", -1, false},
    {37, "OR", -1, false},
    {38, "NOT", 1, false},
    {39, "MOD", 2, false},
    {40, "DCOUNT", 3, false},
    {41, "DSUM", 3, false},
    {42, "DAVERAGE", 3, false},
    {43, "DMIN", 3, false},
    {44, "DMAX", 3, false},
    {45, "DSTDEV", 3, false},
    {46, "VAR", -1, false},
    {47, "DVAR", 3, false},
    {48, "TEXT", 2, true},
    {49, "LINEST", -1, false},
    {50, "TREND", -1, false},
    {51, "LOGEST", -1, false},
    {52, "GROWTH", -1, false},
    {56, "PV", -1, false},
    {57, "FV", -1, false},
    {58, "NPER", -1, false},
    {59, "PMT", -1, false},
    {60, "RATE", -1, false},
    {61, "MIRR", 3, false},
    {62, "IRR", -1, false},
    {63, "RAND", 0, false},
    {64, "MATCH", -1, false},
    {65, "DATE", 3, false},
    {66, "TIME", 3, false},
    {67, "DAY", 1, false},
    {68, "MONTH", 1, false},
    {69, "YEAR", 1, false},
    {70, "WEEKDAY", -1, false},
    {71, "HOUR", 1, false},
    {72, "MINUTE", 1, false},
    {73, "SECOND", 1, false},
    {74, "NOW", 0, false},
    {75, "AREAS", 1, false},
    {76, "ROWS", 1, false},
    {77, "COLUMNS", 1, false},
    {78, "OFFSET", -1, true},
    {82, "SEARCH", -1, false},
    {83, "TRANSPOSE", 1, true},
    {86, "TYPE", 1, false},
    {92, "SERIES", -1, true},
    {97, "ATAN2", 2, false},
    {98, "ASIN", 1, false},
    {99, "ACOS", 1, false},
    {100, "CHOOSE", -1, true},
    {101, "HLOOKUP", -1, true},
    {102, "VLOOKUP", -1, true},
    {105, "ISREF", 1, false},
    {109, "LOG", -1, false},
    {111, "CHAR", 1, true},
    {112, "LOWER", 1, true},
    {113, "UPPER", 1, true},
    {114, "PROPER", 1, true},
    {115, "LEFT", -1, true},
    {116, "RIGHT", -1, true},
    {117, "EXACT", 2, false},
    {118, "TRIM", 1, true},
    {119, "REPLACE", 4, true},
    {120, "SUBSTITUTE", -1, true},
    {121, "CODE", 1, false},
    {124, "FIND", -1, false},
    {125, "CELL", -1, true},
    {126, "ISERR", 1, false},
    {127, "ISTEXT", 1, false},
    {128, "ISNUMBER", 1, false},
    {129, "ISBLANK", 1, false},
    {130, "T", 1, true},
    {131, "N", 1, false},
    {140, "DATEVALUE", 1, false},
    {141, "TIMEVALUE", 1, false},
    {142, "SLN", 3, false},
    {143, "SYD", 4, false},
    {144, "DDB", -1, false},
    {148, "INDIRECT", -1, true},
    {162, "CLEAN", 1, true},
    {163, "MDETERM", 1, false},
    {164, "MINVERSE", 1, false},
    {165, "MMULT", 2, false},
    {167, "IPMT", -1, false},
    {168, "PPMT", -1, false},
    {169, "COUNTA", -1, false},
    {183, "PRODUCT", -1, false},
    {184, "FACT", 1, false},
    {189, "DPRODUCT", 3, false},
    {190, "ISNONTEXT", 1, false},
    {193, "STDEVP", -1, false},
    {194, "VARP", -1, false},
    {195, "DSTDEVP", 3, false},
    {196, "DVARP", 3, false},
    {197, "TRUNC", -1, false},
    {198, "ISLOGICAL", 1, false},
    {199, "DCOUNTA", 3, false},
    {204, "USDOLLAR", -1, true},
    {205, "FINDB", -1, false},
    {206, "SEARCHB", -1, false},
    {207, "REPLACEB", 4, true},
    {208, "LEFTB", -1, true},
    {209, "RIGHTB", -1, true},
    {210, "MIDB", 3, true},
    {211, "LENB", 1, false},
    {212, "ROUNDUP", 2, false},
    {213, "ROUNDDOWN", 2, false},
    {214, "ASC", 1, true},
    {215, "DBCS", 1, true},
    {216, "RANK", -1, false},
    {219, "ADDRESS", -1, true},
    {220, "DAYS360", -1, false},
    {221, "TODAY", 0, false},
    {222, "VDB", -1, false},
    {227, "MEDIAN", -1, false},
    {228, "SUMPRODUCT", -1, false},
    {229, "SINH", 1, false},
    {230, "COSH", 1, false},
    {231, "TANH", 1, false},
    {232, "ASINH", 1, false},
    {233, "ACOSH", 1, false},
    {234, "ATANH", 1, false},
    {235, "DGET", 3, true},
    {244, "INFO", 1, true},
    {247, "DB", -1, false},
    {252, "FREQUENCY", 2, false},
    {255, "EXTERN.CALL", -1, true},
    {261, "ERROR.TYPE", 1, false},
    {269, "AVEDEV", -1, false},
    {270, "BETADIST", -1, false},
    {271, "GAMMALN", 1, false},
    {272, "BETAINV", -1, false},
    {273, "BINOMDIST", 4, false},
    {274, "CHIDIST", 2, false},
    {275, "CHIINV", 2, false},
    {276, "COMBIN", 2, false},
    {277, "CONFIDENCE", 3, false},
    {278, "CRITBINOM", 3, false},
    {279, "EVEN", 1, false},
    {280, "EXPONDIST", 3, false},
    {281, "FDIST", 3, false},
    {282, "FINV", 3, false},
    {283, "FISHER", 1, false},
    {284, "FISHERINV", 1, false},
    {285, "FLOOR", 2, false},
    {286, "GAMMADIST", 4, false},
    {287, "GAMMAINV", 3, false},
    {288, "CEILING", 2, false},
    {289, "HYPGEOMDIST", 4, false},
    {290, "LOGNORMDIST", 3, false},
    {291, "LOGINV", 3, false},
    {292, "NEGBINOMDIST", 3, false},
    {293, "NORMDIST", 4, false},
    {294, "NORMSDIST", 1, false},
    {295, "NORMINV", 3, false},
    {296, "NORMSINV", 1, false},
    {297, "STANDARDIZE", 3, false},
    {298, "ODD", 1, false},
    {299, "PERMUT", 2, false},
    {300, "POISSON", 3, false},
    {301, "TDIST", 3, false},
    {302, "WEIBULL", 4, false},
    {303, "SUMXMY2", 2, false},
    {304, "SUMX2MY2", 2, false},
    {305, "SUMX2PY2", 2, false},
    {306, "CHITEST", 2, false},
    {307, "CORREL", 2, false},
    {308, "COVAR", 2, false},
    {309, "FORECAST", 3, false},
    {310, "FTEST", 2, false},
    {311, "INTERCEPT", 2, false},
    {312, "PEARSON", 2, false},
    {313, "RSQ", 2, false},
    {314, "STEYX", 2, false},
    {315, "SLOPE", 2, false},
    {316, "TTEST", 4, false},
    {317, "PROB", -1, false},
    {318, "DEVSQ", -1, false},
    {319, "GEOMEAN", -1, false},
    {320, "HARMEAN", -1, false},
    {321, "SUMSQ", -1, false},
    {322, "KURT", -1, false},
    {323, "SKEW", -1, false},
    {324, "ZTEST", -1, false},
    {325, "LARGE", 2, false},
    {326, "SMALL", 2, false},
    {327, "QUARTILE", 2, false},
    {328, "PERCENTILE", 2, false},
    {329, "PERCENTRANK", -1, false},
    {330, "MODE", -1, false},
    {331, "TRIMMEAN", 2, false},
    {332, "TINV", 2, false},
    {336, "CONCATENATE", -1, true},
    {337, "POWER", 2, false},
    {342, "RADIANS", 1, false},
    {343, "DEGREES", 1, false},
    {344, "SUBTOTAL", -1, false},
    {345, "SUMIF", -1, false},
    {346, "COUNTIF", 2, false},
    {347, "COUNTBLANK", 1, false},
    {350, "ISPMT", 4, false},
    {351, "DATEDIF", 3, false},
    {352, "DATESTRING", 1, true},
    {353, "NUMBERSTRING", 2, true},
    {354, "ROMAN", -1, true},
    {358, "GETPIVOTDATA", -1, true},
    {359, "HYPERLINK", -1, true},
    {360, "PHONETIC", 1, true},
    {361, "AVERAGEA", -1, false},
    {362, "MAXA", -1, false},
    {363, "MINA", -1, false},
    {364, "STDEVPA", -1, false},
    {365, "VARPA", -1, false},
    {366, "STDEVA", -1, false},
    {367, "VARA", -1, false},
    {368, "BAHTTEXT", 1, true},
    {369, "THAIDAYOFWEEK", 1, true},
    {370, "THAIDIGIT", 1, true},
    {371, "THAIMONTHOFYEAR", 1, true},
    {372, "THAINUMSOUND", 1, true},
    {373, "THAINUMSTRING", 1, true},
    {374, "THAISTRINGLENGTH", 1, false},
    {375, "ISTHAIDIGIT", 1, false},
    {376, "ROUNDBAHTDOWN", 1, false},
    {377, "ROUNDBAHTUP", 1, false},
    {378, "THAIYEAR", 1, false},
    {379, "RTD", -1, true},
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

// Whether a function (nullptr: one the table does not know) given arguments that may or may not
// be the empty text may give the empty text.
bool functionMayGiveEmpty(const Function* f, const std::vector<bool>& arguments)
{
    if (!f)
        return true;
    switch (f->number) {
    case kIf: // one of its branches (FALSE when it has no second)
        return arguments.size() >= 2 && (arguments[1] || (arguments.size() >= 3 && arguments[2]));
    case kChoose: // one of its values
        for (std::size_t a = 1; a < arguments.size(); ++a) {
            if (arguments[a])
                return true;
        }
        return false;
    case kConcatenate: // the empty text only of empty texts
        return std::find(arguments.begin(), arguments.end(), false) == arguments.end();
    default:
        return f->givesText;
    }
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

FormulaGives formulaGives(const unsigned char* p, std::size_t size, bool biff8)
{
    // A formula of a shared or array group holds only where the group's expression is.
    if (size == 5 && p[0] == 0x01)
        return FormulaGives::Shared;
    // The expression's values, as the formula would compute them: whether each may be the empty
    // text.
    std::vector<bool> stack;
    const auto take = [&](std::size_t count, std::vector<bool>* taken) {
        if (stack.size() < count)
            return false;
        if (taken)
            taken->assign(stack.end() - static_cast<std::ptrdiff_t>(count), stack.end());
        stack.resize(stack.size() - count);
        return true;
    };
    std::vector<bool> arguments;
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
        case 0x09: // < <= = >= > <>
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x0E:
            if (!take(2, nullptr))
                return FormulaGives::Unknown;
            stack.push_back(false);
            continue;
        case 0x08: // &: the empty text only of two empty texts
            if (!take(2, &arguments))
                return FormulaGives::Unknown;
            stack.push_back(arguments[0] && arguments[1]);
            continue;
        case 0x0F: // intersection, union and range of references
        case 0x10:
        case 0x11:
            if (!take(2, nullptr))
                return FormulaGives::Unknown;
            stack.push_back(true);
            continue;
        case 0x12: // unary +: its operand, unchanged (=+E2 over a text gives the text)
            if (stack.empty())
                return FormulaGives::Unknown;
            continue;
        case 0x13: // unary -, %
        case 0x14:
            if (!take(1, nullptr))
                return FormulaGives::Unknown;
            stack.push_back(false);
            continue;
        case 0x15: // parentheses, as written
            continue;
        case 0x16: // a missing argument
            stack.push_back(false);
            continue;
        case 0x17: { // a text constant
            std::size_t bytes = 0;
            if (biff8) {
                if (left < 2)
                    return FormulaGives::Unknown;
                bytes = 2 + std::size_t(p[i]) * ((p[i + 1] & 1) ? 2 : 1);
            } else {
                if (left < 1)
                    return FormulaGives::Unknown;
                bytes = 1 + std::size_t(p[i]);
            }
            if (bytes > left)
                return FormulaGives::Unknown;
            const bool empty = p[i] == 0;
            i += bytes;
            stack.push_back(empty);
            continue;
        }
        case 0x19: { // attributes: jumps of IF and CHOOSE, blanks, SUM of one argument
            if (left < 3)
                return FormulaGives::Unknown;
            const unsigned char flags = p[i];
            std::size_t bytes = 3;
            if (flags & 0x04)
                bytes += (std::size_t(u16(p + i + 1)) + 1) * 2;
            if (bytes > left)
                return FormulaGives::Unknown;
            i += bytes;
            if (flags & 0x10) {
                if (!take(1, nullptr))
                    return FormulaGives::Unknown;
                stack.push_back(false);
            }
            continue;
        }
        default:
            break;
        }
        const TokenSize sizes = tokenSize(base);
        const int operands = biff8 ? sizes.biff8 : sizes.biff5;
        if (operands < 0 || std::size_t(operands) > left)
            return FormulaGives::Unknown;
        const unsigned char* at = p + i;
        i += std::size_t(operands);
        switch (base) {
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
            stack.push_back(false);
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
                return FormulaGives::Unknown;
            if (!take(std::size_t(count), &arguments))
                return FormulaGives::Unknown;
            stack.push_back(functionMayGiveEmpty(f, arguments));
            break;
        }
        case 0x26: // a range's subexpression follows: it gives the value
        case 0x27:
        case 0x28:
        case 0x29:
            break;
        default: // cells, ranges, names, array constants
            stack.push_back(true);
            break;
        }
    }
    if (stack.size() != 1)
        return FormulaGives::Unknown;
    return stack.back() ? FormulaGives::MaybeEmptyText : FormulaGives::NoEmptyText;
}

namespace {

// A formula's text read by precedence, each value only as whether it may be the empty text (as the
// tokens above). Excel's order, from the tightest: ":", " " (intersection), "," (union, inside
// parentheses), negation, "%", "^", "* /", "+ -", "&", comparisons.
class FormulaText {
public:
    FormulaText(const char* text, std::size_t size) : m_p(text), m_end(text + size) {}

    FormulaGives gives()
    {
        const int empty = expression(0);
        blanks();
        if (empty < 0 || m_p != m_end)
            return FormulaGives::Unknown;
        return empty ? FormulaGives::MaybeEmptyText : FormulaGives::NoEmptyText;
    }

private:
    static constexpr int kFault = -1;
    static constexpr int kDepth = 200;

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
                left = 0;
                continue;
            }
            int length = 0;
            const int bind = binary(&length);
            if (bind == 0) {
                // Two references with blanks between them: their intersection.
                if (m_p > before && m_p < m_end && minimum < 8 && startsOperand()) {
                    if (expression(8) < 0)
                        left = kFault;
                    else
                        left = 1;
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
                left = left && right;
            else
                left = op == ':' ? 1 : 0;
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
            return value < 0 ? kFault : c == '+' ? value : 0;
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
            return empty ? 1 : 0;
        }
        if (c == '(') {
            ++m_p;
            int value = expression(0);
            blanks();
            // A union of references: a reference.
            while (value >= 0 && at(',')) {
                ++m_p;
                value = expression(0) < 0 ? kFault : 1;
                blanks();
            }
            if (value < 0 || !at(')'))
                return kFault;
            ++m_p;
            return value;
        }
        if (c == '{') // an array constant: its values may be texts
            return group('{', '}') ? 1 : kFault;
        if (c == '#') { // an error
            for (++m_p; m_p < m_end && (nameChar(*m_p) || *m_p == '/') && *m_p != '?'; ++m_p) {
            }
            if (m_p < m_end && (*m_p == '!' || *m_p == '?'))
                ++m_p;
            return 0;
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
            return reference() ? 1 : kFault;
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
                return reference() ? 1 : kFault;
            }
            return 0;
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
                return reference() ? 1 : kFault;
            }
            if (at('('))
                return call(name);
            if (equalsIgnoringCase(name, "TRUE") || equalsIgnoringCase(name, "FALSE"))
                return 0;
            return 1; // a cell, a range, a name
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
        std::vector<bool> arguments;
        blanks();
        if (at(')')) {
            ++m_p;
        } else {
            for (;;) {
                blanks();
                if (at(',') || at(')')) {
                    arguments.push_back(false); // a missing argument
                } else {
                    const int value = expression(0);
                    if (value < 0)
                        return kFault;
                    arguments.push_back(value != 0);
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
                return functionMayGiveEmpty(&f, arguments) ? 1 : 0;
        }
        // Of the functions Excel 2007 and later added: IFERROR and IFNA give their value or the
        // other; those of numbers only; any other may give anything.
        if (equalsIgnoringCase(name, "IFERROR") || equalsIgnoringCase(name, "IFNA"))
            return arguments.size() == 2 && (arguments[0] || arguments[1]) ? 1 : 0;
        for (const char* numbers : {"SUMIFS", "COUNTIFS", "AVERAGEIF", "AVERAGEIFS", "EDATE", "EOMONTH",
                                    "NETWORKDAYS", "WORKDAY", "AGGREGATE", "MAXIFS", "MINIFS"}) {
            if (equalsIgnoringCase(name, numbers))
                return 0;
        }
        return 1;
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

FormulaGives formulaTextGives(const char* text, std::size_t size)
{
    return FormulaText(text, size).gives();
}

} // namespace corvina::sources::xlsdecoder
