#include "screening/entry_text.h"

namespace {
// The code point at `at` and its length in bytes; the length is 0 for a
// byte that begins no well-formed UTF-8 character (an overlong form, a
// surrogate, a stray continuation byte, a cut sequence).
size_t decodeUtf8(const std::string& s, size_t at, char32_t& point) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char first = byte(at);
    if (first < 0x80) {
        point = first;
        return 1;
    }
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || first > 0xF4 || at + length > s.size()) return 0;
    char32_t value = first & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    point = value;
    return length;
}

bool isControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

// The length of the escape sequence that begins at `at` (an ESC or a CSI):
// a control sequence up to its final byte, a string sequence (OSC, DCS, APC,
// PM, SOS) up to BEL or ST, otherwise the ESC and the one byte after it.
size_t escapeLength(const std::string& s, size_t at, size_t introducer) {
    size_t i = at + introducer;
    unsigned char kind = introducer == 1 ? (i < s.size() ? static_cast<unsigned char>(s[i]) : 0) : '[';
    if (introducer == 1 && i < s.size()) ++i;
    if (kind == '[') {
        while (i < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[i++]);
            if (c >= 0x40 && c <= 0x7E) break;
        }
        return i - at;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
        while (i < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[i++]);
            if (c == 0x07) break;
            if (c == 0x1B && i < s.size() && s[i] == '\\') {
                ++i;
                break;
            }
        }
        return i - at;
    }
    return i - at;
}
}  // namespace

std::string printableText(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        char32_t point = 0;
        size_t length = decodeUtf8(text, at, point);
        if (length == 0 || isControl(point)) {
            out += '?';
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

std::string cleanEntryText(const std::string& text) {
    std::string out;
    bool blank = false;
    for (size_t at = 0; at < text.size();) {
        char32_t point = 0;
        size_t length = decodeUtf8(text, at, point);
        if (length == 0) {
            ++at;
            continue;
        }
        if (point == 0x1B || point == 0x9B) {
            at += escapeLength(text, at, length);
            continue;
        }
        if (isControl(point) || point == ' ') {
            blank = !out.empty();
            at += length;
            continue;
        }
        std::string piece = point == '"' ? std::string("'") : text.substr(at, length);
        if (out.size() + (blank ? 1 : 0) + piece.size() > LONGEST_ENTRY_TEXT) break;
        if (blank) out += ' ';
        blank = false;
        out += piece;
        at += length;
    }
    return out;
}
