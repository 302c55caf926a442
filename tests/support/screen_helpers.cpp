#include "tests/support/screen_helpers.h"

#include <sstream>

namespace {
long long millisOf(const std::string& stamp) {
    int h = 0, m = 0, s = 0, ms = 0;
    std::sscanf(stamp.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms);
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}
}  // namespace

std::vector<ToneRecord> tonesIn(const std::string& transcript) {
    std::vector<ToneRecord> tones;
    std::istringstream in(transcript);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string stamp, kind;
        words >> stamp >> kind;
        if (kind != "TONE") continue;
        ToneRecord t{millisOf(stamp), 0, 0};
        words >> t.frequency >> t.ticks;
        tones.push_back(t);
    }
    return tones;
}

int countLines(const std::string& transcript, const std::string& kind) {
    std::istringstream in(transcript);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string stamp, k;
        words >> stamp >> k;
        n += k == kind;
    }
    return n;
}
