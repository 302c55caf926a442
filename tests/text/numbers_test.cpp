#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NumberText, SignSevenDigitsAndTrailingBlank) {
    const std::pair<double, const char*> cases[] = {
        {1, " 1 "},
        {-1, "-1 "},
        {0, " 0 "},
        {86399, " 86399 "},
        {0.5, " .5 "},
        {1.0 / 3.0, " .3333333 "},
        {1.0 / 30.0, " 3.333333E-02 "},
        {1.977539f, " 1.977539 "},
        {-32768, "-32768 "},
        {1234567, " 1234567 "},
        {12345678, " 1.234568E+07 "},
        {10000000, " 1E+07 "},
        {0.1f, " .1 "},
        {2.25, " 2.25 "},
        {0.0000001, " .0000001 "},
        {0.00000001, " 1E-08 "},
        {1e20, " 1E+20 "},
        {HUGE_VAL, " 3.402823E+38 "},
        {-HUGE_VAL, "-3.402823E+38 "},
        {NAN, " 0 "},
    };
    for (auto [value, text] : cases) EXPECT_EQ(numberText(value), text) << value;
}

TEST(NumericValue, LeadingNumberOnly) {
    const std::pair<const char*, double> cases[] = {
        {" 1 ", 1}, {"-1 ", -1},   {"", 0},   {"COMPORT 1", 0}, {"2.5E1", 25}, {"1D2", 100},   {"  .5x", 0.5},
        {"+7", 7},  {"12abc", 12}, {"3E", 3}, {"1e+02 ", 100},  {"- 1", 0},    {"0.75", 0.75},
    };
    for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(numericValue(text), value) << text;
}

TEST(RoundToInt16, HalvesToEvenAndClamped) {
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2},       {2.5, 2},         {-1.5, -2},
                                            {1.4, 1}, {40000, 32767}, {-40000, -32768}, {32767.4, 32767}};
    for (auto [value, want] : cases) EXPECT_EQ(roundToInt16(value), want) << value;
}

}  // namespace
