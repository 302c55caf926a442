// The banner of a COM port that is missing or has gone away.
#pragma once

#include <string>

// Row 24: "COMn not found - [KEY] (Hint:Run Configuration #1)" between runs
// of "*", in bright white on the given background colour, blinking for
// 1.5 s, then steady; then waits for a key and returns false. With watchPort it also looks for the port every two seconds of that
// wait, and returns true as soon as the port can be had again (the key, if
// one comes first, still wins). The channel must be closed beforehand.
bool PortNotFoundBanner(int port, int backgroundColour, bool watchPort = false);
std::string portNotFoundLine(int port);
