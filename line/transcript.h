// The transcript of a simulated run: one event a line, stamped with the
// virtual time of day.
#pragma once

#include <functional>
#include <ostream>
#include <string>

class Transcript {
public:
    // clock gives the virtual time of day in milliseconds (0 .. 86399999).
    Transcript(std::ostream& out, std::function<long long()> millisOfDay);
    void line(const std::string& kind, const std::string& details = "");
    // A raw line without time stamp (the rows that follow SCREEN and ATTRS).
    void raw(const std::string& text);
    // Bytes as text, with <CR>, <LF> and <xx> for the rest.
    static std::string escape(const std::string& bytes);
    static std::string timeOfDay(long long millis);

private:
    std::ostream& out_;
    std::function<long long()> millisOfDay_;
};
