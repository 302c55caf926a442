// Code page 437, the character set of the text screen, as Unicode.
#pragma once

// The UTF-8 text of the glyph for a character code. Never a control
// character: codes 1..31 and 127 are the PC's pictures (☺ ☻ ♥ ... ⌂).
const char* cp437Glyph(unsigned char code);
