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
    case ColourMode::SIXTEEN: s.pair = swapZero(foreground * 8 + background); break;
    case ColourMode::EIGHT:
        s.pair = swapZero((foreground & 7) * 8 + background);
        s.bold = foreground > 7;
        break;
    case ColourMode::MONO: return monoStyle(attribute, 0x07, 'A');
    }
    return s;
}

CellStyle monoStyle(uint8_t attribute, uint8_t normal, uint8_t code) {
    int foreground = attribute & 15, background = (attribute >> 4) & 7;
    int normalForeground = normal & 15, normalBackground = (normal >> 4) & 7;
    CellStyle s;
    s.blink = (attribute & 0x80) != 0;
    char32_t glyph = cp437CodePoint(code);
    bool drawing = code >= 0xB0 && code <= 0xDF;
    bool blank = glyph == U' ' || glyph == U'\u00a0';
    if (background != normalBackground) {
        s.reverse = true;
    } else if (foreground != normalForeground && !drawing && !blank) {
        s.underline = true;
        s.bold = foreground > 7 && normalForeground <= 7;
    }
    return s;
}

uint8_t normalAttribute(const dos::VideoCell* cells) {
    int count[256] = {};
    for (int i = 0; i < dos::SCREEN_ROWS * dos::SCREEN_COLS; ++i) count[cells[i].attr]++;
    int best = 0;
    for (int a = 1; a < 256; ++a)
        if (count[a] > count[best]) best = a;
    return static_cast<uint8_t>(best);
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
        if (c == '\n' || c == '\r')
            out += static_cast<char>(c);
        else
            out += cp437Glyph(c);
    }
    return out;
}
