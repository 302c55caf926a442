// The text screen as an SVG picture: the cells on a grid of fixed-size
// boxes, their code-page glyphs in a monospace font and the sixteen colours
// of the colour adapter. Pure, so that it is tested on small screens.
#pragma once

#include <string>

#include "platform/dos.h"

// Pixels of one cell in the picture.
constexpr int SVG_CELL_WIDTH = 10;
constexpr int SVG_CELL_HEIGHT = 20;

// The picture of rows x cols cells, row-major. The background is three bits
// and bit 7 blinks, as the terminal shows it: blinking text is drawn with an
// animation that hides it half of each second.
std::string screenSvg(const dos::VideoCell* cells, int rows, int cols);
