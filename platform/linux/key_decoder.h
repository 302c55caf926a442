// Terminal input bytes to DOS key codes and mouse events. A pure state
// machine over bytes and their arrival times, so that it is tested without
// a clock: the caller says when each byte came and when it looked again.
#pragma once

#include <string>
#include <vector>

struct InputEvent {
    enum Kind { KEY, MOUSE_PRESS, MOUSE_RELEASE, MOUSE_MOVE };
    Kind kind = KEY;
    int code = 0;          // KEY: the character code, or 256 + the scan code
    int button = 0;        // mouse: the driver's numbering, 0 left, 1 right, 2 middle; -1 all (a release
                           // that does not say which)
    int row = 0, col = 0;  // mouse: the text cell, 1-based
    bool operator==(const InputEvent&) const = default;
};

// One entry of the declarative key table: a byte sequence and its code.
struct KeySequence {
    std::string bytes;
    int code;
};

// The whole table: control bytes, xterm, VT220, rxvt and Linux console
// sequences with their modifier forms, and Alt as an Esc prefix.
const std::vector<KeySequence>& keySequenceTable();

// How long a lone Esc (or a part of a sequence) waits for the rest, in
// seconds, from ESCDELAY in milliseconds: over a remote link the Esc of an
// Alt key and its letter may come 50 ms apart. Unset or not a whole number
// gives the default; values are kept to 1 ms..10 s.
constexpr double DEFAULT_ESC_DELAY = 0.100;
double escDelayFromEnvironment(const char* escDelayMilliseconds);

class KeyDecoder {
public:
    explicit KeyDecoder(double escDelay = DEFAULT_ESC_DELAY) : escDelay_(escDelay) {}

    // A byte that arrived at `now` (seconds). Completed events are appended.
    void feed(unsigned char byte, double now, std::vector<InputEvent>& out);
    // Looks again at `now` without a new byte: a pending Esc or partial
    // sequence older than the Esc delay is resolved.
    void expire(double now, std::vector<InputEvent>& out);
    bool pending() const { return !pending_.empty(); }
    double deadline() const { return lastByte_ + escDelay_; }
    double escDelay() const { return escDelay_; }
    void reset() { pending_.clear(); }

private:
    void drain(bool force, std::vector<InputEvent>& out);
    // How many bytes at the front of pending_ make one event (appended to
    // out, or dropped); 0 when more bytes are needed.
    size_t decodeFront(bool force, std::vector<InputEvent>& out);

    double escDelay_;
    std::string pending_;
    double lastByte_ = 0;
};
