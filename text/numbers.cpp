#include "text/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

std::string numberText(double value) {
    // No real of the program is infinite or not a number; should one be, it
    // is written as the nearest number a file can hold.
    if (std::isnan(value)) value = 0;
    if (std::isinf(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
    std::string sign = value < 0 ? "-" : " ";
    double m = std::fabs(value);
    if (m == 0) return sign + "0 ";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", m);  // d.dddddde±xx: 7 significant digits
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 6);
    int exponent = std::atoi(buf + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int k = static_cast<int>(digits.size());
    int before = exponent + 1;  // digits before the point
    int after = k - before;     // digits after the point
    std::string body;
    if (before <= 7 && after <= 7) {
        if (before <= 0) {
            body = "." + std::string(static_cast<size_t>(-before), '0') + digits;
        } else if (after <= 0) {
            body = digits + std::string(static_cast<size_t>(-after), '0');
        } else {
            body = digits.substr(0, static_cast<size_t>(before)) + "." + digits.substr(static_cast<size_t>(before));
        }
    } else {
        body = digits.substr(0, 1);
        if (k > 1) body += "." + digits.substr(1);
        std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        body += buf;
    }
    return sign + body + " ";
}

std::string integerText(long long value) {
    return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

double numericValue(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    std::string s;
    if (i < n && (text[i] == '+' || text[i] == '-')) s += text[i++];
    bool anyDigit = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) s += text[i++], anyDigit = true;
    if (i < n && text[i] == '.') {
        s += text[i++];
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) s += text[i++], anyDigit = true;
    }
    if (!anyDigit) return 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string e = "e";
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) e += text[j++];
        bool expDigit = false;
        while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) e += text[j++], expDigit = true;
        if (expDigit) s += e;
    }
    double v = std::strtod(s.c_str(), nullptr);
    return std::isfinite(v) ? v : (v < 0 ? -HUGE_VAL : HUGE_VAL);
}

int roundToInt16(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -32768.0) return -32768;
    if (value >= 32767.0) return 32767;
    return static_cast<int>(std::nearbyint(value));  // default rounding mode: halves to even
}
