/*
 * Checks the conversions from text to truth values and numbers, the way back from a float to text,
 * and the reading of a number behind a prefix. The conversions return an empty optional for text
 * they refuse, so refusal and a result of zero stay apart. Their cases are tables run through one
 * shared helper, while the last two tests have loops of their own.
 */
#include "platform/runtime/Convert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <optional>

using namespace platform;

namespace {

// An `expected` of std::nullopt means that the text must be refused, not that the result is left
// open.
template <typename T> struct Case {
    const char* text;
    std::optional<T> expected;
};

// T is named at each call because it cannot be deduced from a braced list; F follows from the
// function passed.
template <typename T, typename F> void check(const std::vector<Case<T>>& cases, F convert) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<T> got = convert(QString::fromUtf8(c.text));
        // A mismatch here returns from check(), so the remaining cases of that table are not run.
        // The values are compared only when both sides hold one.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
}

} // namespace

// Any number other than zero is true, and it is not rounded first: 0.4 gives true. Blanks around
// the text are ignored and the words match in any case, but a full-width digit is refused.
TEST(Convert, CBool) {
    check<bool>({{"0", false},          {"1", true},           {"2", true},
                 {"-1", true},          {"0.0", false},        {"0.4", true},
                 {" 1 ", true},         {"\t0", false},        {"True", true},
                 {"true", true},        {"TRUE", true},        {"tRuE", true},
                 {"False", false},      {"false", false},      {" FALSE ", false},
                 {"", std::nullopt},    {" ", std::nullopt},   {"yes", std::nullopt},
                 {"T", std::nullopt},   {"1x", std::nullopt},  {"Truex", std::nullopt},
                 {"inf", std::nullopt}, {"nan", std::nullopt}, {"１", std::nullopt}},
                CBool);
}

// The range applies to the rounded value. 32767.4 rounds to 32767 and fits; 32767.5 lies halfway,
// goes to the even 32768 and is refused; -32768.5 goes to the even -32768 and fits.
TEST(Convert, CIntRoundsHalvesToEvenWithinRange) {
    check<qint16>({{"0", 0},
                   {"12", 12},
                   {" 12 ", 12},
                   {"+7", 7},
                   {"-7", -7},
                   {"0.5", 0},
                   {"1.5", 2},
                   {"2.5", 2},
                   {"3.5", 4},
                   {"-2.5", -2},
                   {"1.4999", 1},
                   {".5", 0},
                   {"5.", 5},
                   {"1e3", 1000},
                   {"2.5E1", 25},
                   {"32767", 32767},
                   {"32767.4", 32767},
                   {"32767.5", std::nullopt},
                   {"32768", std::nullopt},
                   {"-32768", -32768},
                   {"-32768.5", -32768},
                   {"-32769", std::nullopt},
                   {"1e10", std::nullopt},
                   {"", std::nullopt},
                   {"abc", std::nullopt},
                   {"1,000", std::nullopt},
                   {"0x10", std::nullopt},
                   {"-", std::nullopt},
                   {".", std::nullopt},
                   {"1e", std::nullopt},
                   {"1 2", std::nullopt},
                   {"True", std::nullopt},
                   {"1e99999", std::nullopt}},
                  CInt);
}

// The lowest value is written as -2147483647 - 1 because 2147483648 alone does not fit a 32-bit
// int, and its negation would have a wider type.
TEST(Convert, CLngRange) {
    check<qint32>({{"70000", 70000},
                   {"2147483647", 2147483647},
                   {"2147483648", std::nullopt},
                   {"-2147483648", -2147483647 - 1},
                   {"-2147483649", std::nullopt},
                   {"4.5", 4},
                   {"5.5", 6},
                   {"x", std::nullopt}},
                  CLng);
}

// The two ends differ: 1e39 is too large for a float and is refused, while 1e-60 is too small and
// becomes 0.
TEST(Convert, CSng) {
    check<float>({{"1725", 1725.0f},
                  {" 3.25 ", 3.25f},
                  {"-0.5", -0.5f},
                  {"1e20", 1e20f},
                  {"3.4028234e38", FLT_MAX},
                  {"1e39", std::nullopt},
                  {"-1e39", std::nullopt},
                  {"1e-60", 0.0f},
                  {"", std::nullopt},
                  {"x", std::nullopt},
                  {"inf", std::nullopt},
                  {"1.2.3", std::nullopt}},
                 CSng);
}

// Negative zero loses its sign, and 16777216 is written out in full without an exponent.
TEST(Convert, StrSngIsShortestAndReadsBack) {
    const std::vector<std::pair<float, const char*>> texts{
        {1725.0f, "1725"}, {0.0f, "0"},   {-0.0f, "0"},      {-15.0f, "-15"},
        {1.5f, "1.5"},     {0.1f, "0.1"}, {-2.25f, "-2.25"}, {16777216.0f, "16777216"}};
    for (const auto& [value, text] : texts)
        EXPECT_EQ(StrSng(value), QLatin1String(text)) << text;

    // These values include fractions without an exact decimal form and the extremes of the type,
    // down to a subnormal. The text must bring back the identical float, so they are compared
    // without a tolerance.
    for (float v : {1.0f / 3.0f, 1e-10f, 123456.7f, FLT_MAX, -FLT_MIN, 1e20f, 7.0e-45f}) {
        const QString s = StrSng(v);
        ASSERT_TRUE(CSng(s).has_value()) << s.toStdString();
        EXPECT_EQ(*CSng(s), v) << s.toStdString();
    }
}

// NumberAfter returns 0 for each text it refuses. As KEY@0 is refused too, 0 never stands for a
// number that was read.
TEST(Convert, NumberAfterAPrefix) {
    struct Case {
        const char16_t* text;
        // The limit itself is allowed: with 1 as the most, KEY@1 gives 1 and KEY@2 gives 0.
        qint64 most;
        qint64 number;
    } cases[] = {
        {u"KEY@12", 100, 12},
        {u"KEY@1", 1, 1},
        {u"KEY@2", 1, 0},     // beyond the most
        {u"KEY@012", 100, 0}, // a leading zero: another key
        {u"KEY@0", 100, 0},
        {u"KEY@", 100, 0},   // no number
        {u"KEY@1a", 100, 0}, // not only digits
        {u"KEY@-1", 100, 0},
        {u"KEX@1", 100, 0},                              // another prefix
        {u"key@1", 100, 0},                              // the prefix's case counts
        {u"KEY@١", 100, 0},                              // digits of another script
        {u"KEY@99999999999999999999999", 2147483647, 0}, // too long for any number
        {u"KEY@2147483647", 2147483647, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberAfter(QStringView(c.text), u"KEY@", c.most), c.number)
            << QString::fromUtf16(c.text).toStdString();
}
