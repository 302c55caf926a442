// What the checks of the NCID lines (the test client and the fuzz target)
// hold every line to: well-formed UTF-8 without a control character.
#pragma once

#include <string>

// The characters of well-formed UTF-8 text without control characters (C0,
// DEL, C1); -1 for any other text.
inline long cleanUtf8Characters(const std::string& s) {
    long count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        auto lead = static_cast<unsigned char>(s[i]);
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        if (length == 0 || i + length > s.size()) return -1;
        long point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return -1;
            point = (point << 6) | (b & 0x3F);
        }
        static const long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) return -1;
        i += length;
    }
    return count;
}
