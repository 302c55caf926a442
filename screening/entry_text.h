// Text that comes from outside on its way into a list or onto a terminal:
// a reason or a name given on a command line, a list's line printed back.
#pragma once

#include <cstddef>
#include <string>

// The most bytes of a reason or a name written to a list.
constexpr size_t LONGEST_ENTRY_TEXT = 200;

// The text with every byte that is not UTF-8 and every control character
// (C0, DEL, C1) shown as "?": safe to print on a terminal, on one line.
std::string printableText(const std::string& text);

// A reason or a name made fit for a list's line: an escape sequence is left
// out whole, every other control character and every run of blanks becomes
// one blank, bytes that are not UTF-8 are left out, a double quote becomes a
// single one; blanks at either end go, and it is cut to LONGEST_ENTRY_TEXT
// bytes between two characters. Nothing of it can end the line, start a
// comment's quoting or reach a terminal as a command.
std::string cleanEntryText(const std::string& text);
