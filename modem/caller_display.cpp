#include "modem/caller_display.h"

#include <vector>

#include "platform/cp437.h"

namespace {
constexpr char MISSING = '?';

// The code points of valid UTF-8, or false (and nothing) when it is not:
// overlong forms, surrogates and values past U+10FFFF are not valid.
bool decodeUtf8(const std::string& bytes, std::vector<char32_t>& out) {
    out.clear();
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || (more > 0 && i + static_cast<size_t>(more) >= bytes.size())) return false;
        char32_t cp = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= more; ++k) {
            auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
        if (cp < SMALLEST[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}
// Windows-1252 at 80h..9Fh; 0 where it has no character.
constexpr char32_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool controlCharacter(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string callerTextAsUtf8(const std::string& bytes) {
    std::vector<char32_t> points;
    if (!decodeUtf8(bytes, points)) {
        points.clear();
        for (char c : bytes) {
            auto b = static_cast<unsigned char>(c);
            points.push_back(b >= 0x80 && b < 0xA0 ? WINDOWS_1252_HIGH[b - 0x80] : b);
        }
    }
    std::string out;
    for (char32_t cp : points) {
        // A byte Windows-1252 has no character for was read as 0.
        if (controlCharacter(cp))
            out += MISSING;
        else
            appendUtf8(out, cp);
    }
    return out;
}

std::string callerTextForScreen(const std::string& bytes, size_t cells) {
    std::vector<char32_t> points;
    if (!decodeUtf8(bytes, points)) {
        points.clear();
        for (char c : bytes) points.push_back(static_cast<unsigned char>(c));  // Latin-1 is the first 256 code points
    }
    std::string out;
    for (char32_t cp : points) {
        if (out.size() >= cells) break;
        int code = cp437FromUnicode(cp);
        out += code > 0 ? static_cast<char>(code) : MISSING;
    }
    return out;
}

std::string callerTextForTerminal(const std::string& bytes, size_t cells) {
    std::string out;
    for (char c : callerTextForScreen(bytes, cells)) out += cp437Glyph(static_cast<unsigned char>(c));
    return out;
}
