#include "platform/linux/terminal_style.h"

#include "platform/cp437.h"

namespace {
// The PC's colour order (blue first) to the terminal's (red first).
constexpr int TERMINAL_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int GREY_ON_BLACK = 7 * 8 + 0;

// Pair 0 cannot be redefined portably, so it is grey on black, the most
// common cell, and black on black takes the number grey on black would have.
int swapZero(int pair) { return pair == 0 ? GREY_ON_BLACK : pair == GREY_ON_BLACK ? 0 : pair; }
}  // namespace

CellStyle cellStyle(uint8_t attribute, ColourMode mode) {
    int foreground = attribute & 15, background = (attribute >> 4) & 7;
    CellStyle s;
    s.blink = (attribute & 0x80) != 0;
    switch (mode) {
    case ColourMode::SIXTEEN:
        s.pair = swapZero(foreground * 8 + background);
        break;
    case ColourMode::EIGHT:
        s.pair = swapZero((foreground & 7) * 8 + background);
        s.bold = foreground > 7;
        break;
    case ColourMode::MONO:
        s.reverse = background != 0;
        s.bold = foreground > 7;
        break;
    }
    return s;
}

void pairColours(int pair, ColourMode mode, int& foreground, int& background) {
    int p = swapZero(pair);
    int pcForeground = p / 8, pcBackground = p % 8;
    foreground = TERMINAL_COLOUR[pcForeground & 7] + (mode == ColourMode::SIXTEEN && pcForeground > 7 ? 8 : 0);
    background = TERMINAL_COLOUR[pcBackground];
}

int pairCount(ColourMode mode) { return mode == ColourMode::SIXTEEN ? 128 : mode == ColourMode::EIGHT ? 64 : 0; }

char32_t cellGlyph(uint8_t code) { return cp437CodePoint(code); }

std::string consoleText(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n' || c == '\r') out += static_cast<char>(c);
        else out += cp437Glyph(c);
    }
    return out;
}
