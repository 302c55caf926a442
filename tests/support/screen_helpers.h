// Reading the simulated screen and transcript in UI tests.
#pragma once

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"

// The glyphs of n cells from (row, col), as UTF-8.
inline std::string screenCells(int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += cp437Glyph(dos::cell(row, c).ch);
    return s;
}

inline int attrAt(int row, int col) { return dos::cell(row, col).attr; }

// Fills the whole screen with one character, so that untouched cells show.
inline void fillScreen(unsigned char ch, int attribute) {
    for (int r = 1; r <= dos::SCREEN_ROWS; ++r)
        for (int c = 1; c <= dos::SCREEN_COLS; ++c) dos::cell(r, c) = {ch, static_cast<uint8_t>(attribute)};
}

struct ToneRecord {
    long long millis;  // time of day the tone began
    int frequency;
    double ticks;
};

// The TONE lines of a transcript.
std::vector<ToneRecord> tonesIn(const std::string& transcript);
int countLines(const std::string& transcript, const std::string& kind);
