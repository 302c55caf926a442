// The configuration file that the default settings give, and hand edits of
// it, for the tests of the reader, the writer and the save.
#pragma once

#include <string>

// The 66 lines of the defaults, each ended by CR LF.
extern const char* const DEFAULT_FILE;

// The defaults file with line n (1-based) replaced by text.
std::string withLine(int n, const std::string& text);
// The first n lines of the defaults file, line ends included.
std::string firstLines(int n);
// The text with every CR LF replaced by lineEnd.
std::string withLineEnds(const std::string& text, const std::string& lineEnd);
