#include "line/transcript.h"

#include <cstdio>

Transcript::Transcript(std::ostream& out, std::function<long long()> millisOfDay)
    : out_(out), millisOfDay_(std::move(millisOfDay)) {}

std::string Transcript::timeOfDay(long long ms) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

void Transcript::line(const std::string& kind, const std::string& details) {
    out_ << timeOfDay(millisOfDay_()) << ' ' << kind;
    if (!details.empty()) out_ << ' ' << details;
    out_ << '\n';
}

void Transcript::raw(const std::string& text) { out_ << text << '\n'; }

std::string Transcript::escape(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c == '\r')
            s += "<CR>";
        else if (c == '\n')
            s += "<LF>";
        else if (c < 32 || c >= 127 || c == '"' || c == '<') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02x>", c);
            s += buf;
        } else
            s += static_cast<char>(c);
    }
    return s;
}
