// Dialling: the tone/pulse letter and the dial-tone check.
#pragma once

#include <string>

#include "modem/channel.h"

std::string DialPrefix(int dialType);  // "P" for DIAL_PULSE, "T" for any other
// 1 when dialling by pulse, 0 for tone: the factor of every wait that
// pulse dialling makes longer.
int pulseFactor(int dialType);
// True when the modem, taken off hook, reports a free line. The channel is
// open; what it reads goes to `heard` too.
bool DialToneCheck(const ModemBytesHeard& heard = {});
