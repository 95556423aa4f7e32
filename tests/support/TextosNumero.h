#pragma once
// Texts typed or read as numbers, and what the program's one reading of them gives: a value, or
// none. A group separator stands only between groups of three digits after a first group of one
// to three, and only before the decimal point. Every reader of numbers from text runs through
// this table, so that none of them takes a text the others refuse.

namespace corvina::test {

struct TextoNumero {
    const char* texto;
    const char* valor; // the value as invariant text; nullptr when the text holds no number
};

inline constexpr TextoNumero kTextosNumero[] = {
    {"1.234,50", "1234.5"},
    {"1,234.50", "1234.5"},
    {"1.234.567,8", "1234567.8"},
    {"1,234,567", "1234567"},
    {"1234,5", "1234.5"},
    {"12.5", "12.5"},
    {"0,25", "0.25"},
    {"-3,5", "-3.5"},
    {"1.234", "1.234"}, // one separator once is the decimal point; the regional readings say 1234
    {"150", "150"},
    {"99,99", "99.99"},
    {"1.5.2024", nullptr}, // a date typed in a price column
    {"1,5,5", nullptr},
    {"1.2.3,4", nullptr},
    {"12,34.5", nullptr},
    {"1234.567,8", nullptr}, // a first group of four
    {"1.234.56", nullptr},
    {",234.5", nullptr},
    {"1.234,5.6", nullptr}, // two decimal points
    {"abc", nullptr},
};

} // namespace corvina::test
