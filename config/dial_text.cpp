#include "config/dial_text.h"

#include <cstdio>

#include "ui/field.h"

namespace {
bool printable(char c) { return c >= 32 && c <= 126; }

bool allTaken(const std::string& text, const char* allowed) {
    for (char c : text)
        if (!fieldTakes(allowed, c)) return false;
    return true;
}
}  // namespace

bool diallableNumber(const std::string& number) { return allTaken(number, NUMBER_CHARACTERS); }

bool diallableNotifyMessage(const std::string& message) { return allTaken(message, NOTIFY_MESSAGE_CHARACTERS); }

std::string refusedDialCharacter(const std::string& text, const char* allowed) {
    for (char c : text) {
        if (fieldTakes(allowed, c)) continue;
        if (printable(c)) return "\"" + std::string(1, c) + "\"";
        char byte[24];
        std::snprintf(byte, sizeof byte, "the byte 0x%02X", static_cast<unsigned char>(c));
        return byte;
    }
    return "";
}

std::string noteText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (printable(c)) {
            out += c;
            continue;
        }
        char byte[8];
        std::snprintf(byte, sizeof byte, "<%02X>", static_cast<unsigned char>(c));
        out += byte;
    }
    return out + "\"";
}
