// What the terminfo database says of a terminal type, asked before the
// screen is set up, so that a refused terminal is left exactly as it was.
#pragma once

enum class TerminalType { UNKNOWN, NO_CURSOR_ADDRESSING, USABLE };

// `fd` is the terminal's output; the lookup sends nothing to it.
TerminalType lookUpTerminalType(const char* name, int fd);
