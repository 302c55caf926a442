// A caller's name or number made safe to show: it is data from outside, in
// whatever encoding the exchange and the modem chose.
#pragma once

#include <cstddef>
#include <string>

// The text as character codes of the screen's code page: read as UTF-8
// when it is valid UTF-8, as Latin-1 otherwise; a character the code page
// lacks becomes '?', and no control code ever comes out. At most `cells`
// characters.
std::string callerTextForScreen(const std::string& bytes, size_t cells);
// The same characters as UTF-8, for a terminal's line of text.
std::string callerTextForTerminal(const std::string& bytes, size_t cells);
// The text as it came, as UTF-8 and uncut, for what the machine passes on
// (a command's environment, a message): valid UTF-8 as it is; otherwise
// each byte one character, read as Windows-1252 (Latin-1, with the
// printable characters it puts at 80h..9Fh), which is what a name that is
// not UTF-8 most likely is. A control character (C0, DEL, C1) or a byte
// that stands for none becomes '?', so no control byte ever comes out.
std::string callerTextAsUtf8(const std::string& bytes);
