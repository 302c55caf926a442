// Dialling: the tone/pulse letter and the dial-tone check.
#pragma once

#include <string>

std::string DialPrefix(int dialType);  // "T" for 1, "P" for 2
// True when the modem, taken off hook, reports a free line. The channel is open.
bool DialToneCheck();
