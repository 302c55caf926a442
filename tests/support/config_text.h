// The configuration file that the default settings give, and hand edits of
// it, for the tests of the reader, the writer and the save.
#pragma once

#include <string>
#include <vector>

#include "scenario/default_config.h"

// The 66 lines of the defaults, each ended by CR LF.
inline constexpr const char* DEFAULT_FILE = DEFAULT_CONFIGURATION;

// The defaults file with line n (1-based) replaced by text.
std::string withLine(int n, const std::string& text);
// The first n lines of the defaults file, line ends included.
std::string firstLines(int n);
// The text with every CR LF replaced by lineEnd.
std::string withLineEnds(const std::string& text, const std::string& lineEnd);
// The lines of a text whose every line ends in CR LF, without the ends.
std::vector<std::string> crLfLines(const std::string& text);
