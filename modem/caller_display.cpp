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
}  // namespace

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
