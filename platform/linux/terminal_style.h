// How a video memory cell looks on a terminal: its glyph and its colour
// pair. Kept apart from ncurses so that it can be tested on its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"

// The terminal's colours: 16 (bright foregrounds), 8 (bold for bright) or none.
enum class ColourMode { MONO, EIGHT, SIXTEEN };

struct CellStyle {
    int pair = 0;  // the colour pair number
    bool bold = false, blink = false, reverse = false, underline = false;
};

// The look of an attribute in colour, or with no colours as the DOS
// screen's grey on black would look (monoStyle against 0x07).
CellStyle cellStyle(uint8_t attribute, ColourMode mode);

// With no colours, what counts is how a cell differs from the screen's
// normal text (normalAttribute), which is shown plain:
// - another background (a field being edited, a reversed item) is reverse
//   video;
// - the same background and another foreground (a hot-key letter, a dimmed
//   panel) underlines the glyph, and a foreground bright where the normal
//   one is not is bold too. Frame lines and blocks (codes B0-DF) and blanks
//   stay plain: their shades only give the frames depth, and a line under
//   them would cut through the picture;
// - the blink bit blinks.
CellStyle monoStyle(uint8_t attribute, uint8_t normal, uint8_t code);
// The attribute most cells of the screen have (the lowest one of a tie).
uint8_t normalAttribute(const dos::VideoCell* cells);

// The colours of a pair as the terminal numbers them (0 black, 1 red, 2
// green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, + 8 bright).
// Pair 0 is the terminal's own, which the backend sets to grey on black.
void pairColours(int pair, ColourMode mode, int& foreground, int& background);
int pairCount(ColourMode mode);

// The Unicode code point shown for a character code; never a control character.
char32_t cellGlyph(uint8_t code);

// Program text for the ordinary console (help screen, error report): every
// byte as its glyph in UTF-8, line ends kept, so that no byte of it reaches
// the terminal as a control character.
std::string consoleText(const std::string& text);
