#include "ui/screen.h"

#include "platform/dos.h"

namespace {
int currentAttribute = 0x07;
}

int colourAttr(int foreground, int background) {
    int attribute = foreground + 16 * background;
    if (foreground > 15) attribute += 112;
    return attribute & 0xff;
}

void setTextColours(int foreground, int background, int border) {
    setTextColours(foreground, background);
    dos::setBorder(border);
}

void setTextColours(int foreground, int background) { currentAttribute = colourAttr(foreground, background & 7); }

int textAttribute() { return currentAttribute; }

void clearScreen() {
    for (int r = 1; r <= dos::SCREEN_ROWS; ++r)
        for (int c = 1; c <= dos::SCREEN_COLS; ++c) dos::cell(r, c) = {' ', static_cast<uint8_t>(currentAttribute)};
    dos::setCursor(1, 1);
}
