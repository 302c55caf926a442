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

// Who is calling, as the exchange knows it and sends it to the called line.
struct SimCaller {
    std::string number;  // "" when withheld
    std::string name;    // "" when none
    enum Withheld { SHOWN, PRIVATE, OUT_OF_AREA, ANONYMOUS } withheld = SHOWN;
    bool garbled = false;  // the message reaches the line with a wrong checksum
    std::string date;      // MMDD of the call
    std::string time;      // HHMM of the call
};

// The caller-ID message of a call as the exchange sends it: a multiple-data
// message (type 80h, its length, the parameters date and time, number or
// the reason it is absent, name; then the checksum that makes all its bytes
// add up to 0 modulo 256). A garbled caller's checksum is one off.
std::string callerIdMessage(const SimCaller& caller);
// The letter a withheld caller's number stands as: P private, O out of
// area, A anonymous; 0 for a number that is shown.
char withheldLetter(SimCaller::Withheld withheld);
// Its word in a scenario and a transcript: "private", "out-of-area",
// "anonymous"; "" for a number that is shown.
const char* withheldWord(SimCaller::Withheld withheld);
bool withheldFromWord(const std::string& word, SimCaller::Withheld& withheld);
