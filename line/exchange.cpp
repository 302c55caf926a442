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
    if (startsWith(dialled, "72#") || startsWith(dialled, "72,"))
        numberFrom = 3;
    else
        return {};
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

namespace {
constexpr unsigned char MULTIPLE_DATA_MESSAGE = 0x80;
constexpr unsigned char PARAM_DATE_TIME = 0x01, PARAM_NUMBER = 0x02, PARAM_NUMBER_ABSENT = 0x04, PARAM_NAME = 0x07;

void parameter(std::string& body, unsigned char type, const std::string& value) {
    body += static_cast<char>(type);
    body += static_cast<char>(value.size());
    body += value;
}
}  // namespace

namespace {
struct WithheldForm {
    SimCaller::Withheld withheld;
    char letter;
    const char* word;
};
constexpr WithheldForm WITHHELD_FORMS[] = {
    {SimCaller::PRIVATE, 'P', "private"},
    {SimCaller::OUT_OF_AREA, 'O', "out-of-area"},
    {SimCaller::ANONYMOUS, 'A', "anonymous"},
};
}  // namespace

char withheldLetter(SimCaller::Withheld withheld) {
    for (const auto& form : WITHHELD_FORMS)
        if (form.withheld == withheld) return form.letter;
    return 0;
}

const char* withheldWord(SimCaller::Withheld withheld) {
    for (const auto& form : WITHHELD_FORMS)
        if (form.withheld == withheld) return form.word;
    return "";
}

bool withheldFromWord(const std::string& word, SimCaller::Withheld& withheld) {
    for (const auto& form : WITHHELD_FORMS) {
        if (word != form.word) continue;
        withheld = form.withheld;
        return true;
    }
    return false;
}

std::string callerIdMessage(const SimCaller& caller) {
    std::string body;
    parameter(body, PARAM_DATE_TIME, caller.date + caller.time);
    if (caller.withheld != SimCaller::SHOWN)
        parameter(body, PARAM_NUMBER_ABSENT, std::string(1, withheldLetter(caller.withheld)));
    else
        parameter(body, PARAM_NUMBER, caller.number);
    if (!caller.name.empty()) parameter(body, PARAM_NAME, caller.name);
    std::string message;
    message += static_cast<char>(MULTIPLE_DATA_MESSAGE);
    message += static_cast<char>(body.size());
    message += body;
    unsigned sum = 0;
    for (char c : message) sum += static_cast<unsigned char>(c);
    unsigned char checksum = static_cast<unsigned char>(256 - sum % 256);
    if (caller.garbled) ++checksum;
    message += static_cast<char>(checksum);
    return message;
}
