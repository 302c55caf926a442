// The telephone exchange's reading of the symbols dialled on the line.
#pragma once

#include <string>

struct ServiceCode {
    enum Kind { NONE, FORWARD_ON, FORWARD_OFF, FORWARD_REFUSED } kind = NONE;
    std::string number;  // FORWARD_ON: where calls go
};

// What the exchange makes of the symbols dialled between going off hook (or
// a hook flash) and going on hook (or the next flash): digits, '*', '#',
// and ',' for each pause. "72#" + number (tone) and "72" + a pause + number
// (pulse, which has no '#') switch call forwarding on; a set code with no
// number is refused; "73#" and "1173" switch it off. Anything else is an
// ordinary call.
ServiceCode readServiceCode(const std::string& dialled);

// An ordinary call as the exchange reads it: the number is the first run of
// digits (pauses before it are dial tone), the tail whatever was dialled
// after it (a message, tones sent into the call). No number: no call.
struct CallReading {
    std::string number;
    std::string tail;
};
CallReading readCall(const std::string& dialled);
