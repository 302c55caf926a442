// The banner of a COM port that is missing or has gone away.
#pragma once

#include <functional>
#include <string>

// Row 24: "COMn not found - [KEY] (Hint:Run Configuration #1)" between runs
// of "*", in bright white on the given background colour, blinking for
// 1.5 s, then steady; then waits for a key and returns false. A port that
// is there but cannot be had has the reason on row 25. With watchPort it
// also looks for the port every two seconds of that wait (`portBack` says
// whether it is back; without one, whether it can be had), and returns true
// as soon as it is (the key, if one comes first, still wins); meanwhile the
// service manager hears that the program is up and waiting. Where no
// screen shows, the error output hears of the port (its device and why)
// and, once it is back, that it is. The channel must be closed beforehand.
bool PortNotFoundBanner(int port, int backgroundColour, bool watchPort = false,
                        const std::function<bool(int)>& portBack = nullptr);
std::string portNotFoundLine(int port);
