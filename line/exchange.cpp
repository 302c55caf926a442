#include "line/exchange.h"

namespace {
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number after a forwarding code: its digits, pauses left out.
std::string numberAfter(const std::string& dialled, size_t from) {
    std::string number;
    for (size_t i = from; i < dialled.size(); ++i)
        if (isDigit(dialled[i])) number += dialled[i];
    return number;
}
}  // namespace

ServiceCode readServiceCode(const std::string& dialled) {
    if (startsWith(dialled, "73#") || startsWith(dialled, "1173")) return {ServiceCode::FORWARD_OFF, ""};
    size_t numberFrom = 0;
    if (startsWith(dialled, "72#") || startsWith(dialled, "72,")) numberFrom = 3;
    else return {};
    std::string number = numberAfter(dialled, numberFrom);
    // A set code with no number is refused by the exchange: nothing changes.
    if (number.empty()) return {ServiceCode::FORWARD_REFUSED, ""};
    return {ServiceCode::FORWARD_ON, number};
}

CallReading readCall(const std::string& dialled) {
    size_t start = 0;
    while (start < dialled.size() && !isDigit(dialled[start])) ++start;
    size_t end = start;
    while (end < dialled.size() && isDigit(dialled[end])) ++end;
    return {dialled.substr(start, end - start), dialled.substr(end)};
}
