// Numbers as the program's text files and screens write them, and as it
// reads them back.
#pragma once

#include <string>

// A number as the text files hold it: a sign position (blank or "-"), the
// value to 7 significant digits (exponent form only when needed), a blank.
std::string numberText(double value);
// The same form for a whole number of any size, all digits kept.
std::string integerText(long long value);
// The numeric value of a text: leading blanks, sign, digits, point,
// exponent ("E" or "D"); the first other character ends it; no digits give 0.
double numericValue(const std::string& text);
// Rounds to the nearest integer, halves to the even neighbour, and clamps to
// the 16-bit range the settings hold.
int roundToInt16(double value);
