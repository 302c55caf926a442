// Expected transcripts written indented in a test: a raw string whose first
// line break and each line's leading blanks are not part of the text.
#pragma once

#include <sstream>
#include <string>

inline std::string transcriptLines(const char* text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        out += line.substr(start) + "\n";
    }
    return out;
}
