// Code page 437, the character set of the text screen, as Unicode.
#pragma once

// The UTF-8 text of the glyph for a character code. Never a control
// character: codes 1..31 and 127 are the PC's pictures (☺ ☻ ♥ ... ⌂).
const char* cp437Glyph(unsigned char code);
// The Unicode code point of that glyph.
char32_t cp437CodePoint(unsigned char code);
// The character code whose glyph a typed Unicode character is, or -1. The
// printable ASCII characters are themselves; the pictures of the control
// codes are never typed as those codes.
int cp437FromUnicode(char32_t codePoint);
