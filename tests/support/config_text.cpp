#include "tests/support/config_text.h"

std::string withLine(int n, const std::string& text) {
    std::string s = DEFAULT_FILE;
    size_t start = 0;
    for (int i = 1; i < n; ++i) start = s.find("\r\n", start) + 2;
    size_t end = s.find("\r\n", start);
    return s.substr(0, start) + text + s.substr(end);
}

std::string firstLines(int n) {
    std::string s = DEFAULT_FILE;
    size_t end = 0;
    for (int i = 0; i < n; ++i) end = s.find("\r\n", end) + 2;
    return s.substr(0, end);
}

std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            out += lineEnd;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> crLfLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
