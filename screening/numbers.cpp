/*
 * Brings differently written telephone numbers to one string, so that equal numbers compare equal,
 * and checks numbers given by hand. The national form is made in steps whose order matters: digits
 * are gathered, an international prefix is taken off, then the country's code, then one trunk
 * digit.
 */
#include "screening/numbers.h"

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
}  // namespace

bool isNumberCharacter(char c) {
    return isDigit(c) || c == '+' || c == ' ' || c == '\t' || c == '-' || c == '.' || c == '(' || c == ')';
}

// For country 44, "+44 (0)20 7555 0123" gives the digits 4402075550123, then 02075550123 without
// the code, then 2075550123 without the trunk digit, the same as "020 7555 0123" gives.
std::string nationalNumber(const std::string& written, const std::string& country) {
    std::string digits;
    bool plus = false;
    for (char c : written) {
        if (isDigit(c))
            digits += c;
        else if (c == '+' && digits.empty())
            plus = true;
    }
    if (country.empty() || digits.empty()) return digits;
    bool international = plus;
    if (!international && startsWith(digits, "00")) {
        international = true;
        digits.erase(0, 2);
    } else if (!international && country == "1" && startsWith(digits, "011")) {
        international = true;
        digits.erase(0, 3);
    }
    if (international) {
        if (!startsWith(digits, country)) return "+" + digits;
        digits.erase(0, country.size());
    }
    // Dialled within the country, a number begins with the trunk prefix;
    // written internationally, some keep it after the country's code
    // ("+44 (0)20 ..."). Either way it is not a part of the number.
    char trunk = country == "1" ? '1' : '0';
    if (!digits.empty() && digits[0] == trunk) digits.erase(0, 1);
    return digits;
}

bool plausibleNumber(const std::string& text) {
    if (text.empty() || text.size() > LONGEST_NUMBER) return false;
    bool digit = false, other = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (isDigit(c)) {
            digit = true;
        } else if (c == '+') {
            // A blank may stand before the "+", but a digit, a "-" or another "+" may not.
            if (digit || other) return false;
            other = true;
        } else if (c == '*') {
            if (i + 1 != text.size()) return false;
        } else if (c == ' ' || c == '-') {
            other = other || c == '-';
        } else {
            return false;
        }
    }
    return digit;
}
