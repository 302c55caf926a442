// The telephone exchange's reading of the service codes dialled on the line.
#pragma once

#include <string>

struct ServiceCode {
    enum Kind { NONE, FORWARD_ON, FORWARD_OFF } kind = NONE;
    std::string number;  // FORWARD_ON: where calls go
};

// What the exchange makes of the symbols dialled between going off hook (or
// a hook flash) and going on hook (or the next flash): digits, '*', '#',
// and ',' for each pause. "72#" + number (tone) and "72" + a pause + number
// (pulse, which has no '#') switch call forwarding on; "73#" and "1173"
// switch it off. Anything else is an ordinary call.
ServiceCode readServiceCode(const std::string& dialled);
