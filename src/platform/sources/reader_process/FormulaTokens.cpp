#include "platform/sources/reader_process/FormulaTokens.h"

#include <cstdint>
#include <vector>

namespace corvina::sources::xlsdecoder {

namespace {

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The built-in functions a formula names by their number: how many arguments the fixed ones take
// (a fixed function's token does not say), and whether any gives a text. A function not here gives
// Unknown when its token is a fixed one (its arguments cannot be counted) and MaybeText when it
// says how many it takes.
struct Function {
    std::uint16_t number;
    const char* name;
    int arguments;  // -1: a variable number, said by its token
    bool givesText; // false: only a number, a logical value or an error
};
constexpr Function kFunctions[] = {
    {0, "COUNT", -1, false},        {1, "IF", -1, true},          {2, "ISNA", 1, false},
    {3, "ISERROR", 1, false},       {4, "SUM", -1, false},        {5, "AVERAGE", -1, false},
    {6, "MIN", -1, false},          {7, "MAX", -1, false},        {8, "ROW", -1, false},
    {9, "COLUMN", -1, false},       {10, "NA", 0, false},         {11, "NPV", -1, false},
    {12, "STDEV", -1, false},       {13, "DOLLAR", -1, true},     {14, "FIXED", -1, true},
    {15, "SIN", 1, false},          {16, "COS", 1, false},        {17, "TAN", 1, false},
    {18, "ATAN", 1, false},         {19, "PI", 0, false},         {20, "SQRT", 1, false},
    {21, "EXP", 1, false},          {22, "LN", 1, false},         {23, "LOG10", 1, false},
    {24, "ABS", 1, false},          {25, "INT", 1, false},        {26, "SIGN", 1, false},
    {27, "ROUND", 2, false},        {28, "LOOKUP", -1, true},     {29, "INDEX", -1, true},
    {30, "REPT", 2, true},          {31, "MID", 3, true},         {32, "LEN", 1, false},
    {33, "VALUE", 1, false},        {34, "TRUE", 0, false},       {35, "FALSE", 0, false},
    {36, "AND", -1, false},         {37, "OR", -1, false},        {38, "NOT", 1, false},
    {39, "MOD", 2, false},          {48, "TEXT", 2, true},        {63, "RAND", 0, false},
    {65, "DATE", 3, false},         {66, "TIME", 3, false},       {67, "DAY", 1, false},
    {68, "MONTH", 1, false},        {69, "YEAR", 1, false},       {74, "NOW", 0, false},
    {100, "CHOOSE", -1, true},      {101, "HLOOKUP", -1, true},   {102, "VLOOKUP", -1, true},
    {111, "CHAR", 1, true},         {112, "LOWER", 1, true},      {113, "UPPER", 1, true},
    {114, "PROPER", 1, true},       {115, "LEFT", -1, true},      {116, "RIGHT", -1, true},
    {117, "EXACT", 2, false},       {118, "TRIM", 1, true},       {119, "REPLACE", 4, true},
    {120, "SUBSTITUTE", -1, true},  {121, "CODE", 1, false},      {124, "FIND", -1, false},
    {126, "ISERR", 1, false},       {127, "ISTEXT", 1, false},    {128, "ISNUMBER", 1, false},
    {129, "ISBLANK", 1, false},     {130, "T", 1, true},          {131, "N", 1, false},
    {169, "COUNTA", -1, false},     {183, "PRODUCT", -1, false},  {184, "FACT", 1, false},
    {190, "ISNONTEXT", 1, false},   {197, "TRUNC", -1, false},    {198, "ISLOGICAL", 1, false},
    {212, "ROUNDUP", 2, false},     {213, "ROUNDDOWN", 2, false}, {221, "TODAY", 0, false},
    {228, "SUMPRODUCT", -1, false}, {285, "FLOOR", 2, false},     {288, "CEILING", 2, false},
    {336, "CONCATENATE", -1, true}, {337, "POWER", 2, false},     {344, "SUBTOTAL", -1, false},
    {345, "SUMIF", -1, false},      {346, "COUNTIF", 2, false},   {347, "COUNTBLANK", 1, false},
};
constexpr std::uint16_t kIf = 1;
constexpr std::uint16_t kChoose = 100;

const Function* function(std::uint16_t number)
{
    for (const Function& f : kFunctions) {
        if (f.number == number)
            return &f;
    }
    return nullptr;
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
    // The expression's values, as the formula would compute them: whether each may be a text.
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
        case 0x08: // &
        case 0x0F: // intersection, union and range of references
        case 0x10:
        case 0x11:
            if (!take(2, nullptr))
                return FormulaGives::Unknown;
            stack.push_back(true);
            continue;
        case 0x12: // unary + and -, %
        case 0x13:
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
            i += bytes;
            stack.push_back(true);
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
            bool text = !f || f->givesText;
            // IF gives one of its branches (FALSE when it has no second), CHOOSE one of its values.
            if (f && f->number == kIf)
                text = arguments.size() >= 2 && (arguments[1] || (arguments.size() >= 3 && arguments[2]));
            else if (f && f->number == kChoose) {
                text = false;
                for (std::size_t a = 1; a < arguments.size(); ++a)
                    text = text || arguments[a];
            }
            stack.push_back(text);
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
    return stack.back() ? FormulaGives::MaybeText : FormulaGives::Number;
}

} // namespace corvina::sources::xlsdecoder
