// Telephone numbers in the one form that the screening lists and the caller
// ID are compared in. Pure: strings in, strings out.
#pragma once

#include <cstddef>
#include <string>

// The most characters a number may have where one is given by hand (a
// list's entry, a command's argument), and the most digits a list's number
// may hold.
constexpr size_t LONGEST_NUMBER = 32;

// The characters a number is written with: only its digits and a leading
// "+" count; blanks, "-", ".", "(" and ")" only set it out.
bool isNumberCharacter(char c);

// A number's national form for the country calling code `country` ("1",
// "44"; "" for none). Without a country it is the number's digits alone.
// With one, a number written internationally ("+44 20 7555 0123",
// "0044 20 7555 0123", for country 1 also "011 ...") loses the international
// prefix and the country's own code, and then, like a number written
// nationally ("020 7555 0123"), its trunk prefix: "1" for country 1, "0" for
// every other. A number of another country keeps its code after a "+"
// ("+33142...") and so never equals a national one. "" when it holds no
// digit.
std::string nationalNumber(const std::string& written, const std::string& country);

// Whether a number given from outside (on a command line, in a message)
// could be one to list: at most LONGEST_NUMBER characters of digits, "+",
// "*", blanks and "-", with at least one digit, a "+" only in front and a
// "*" only at the end (a prefix).
bool plausibleNumber(const std::string& text);
