// The feed's events: what the program tells the machine of its calls and of
// the line, each a value that carries the time it happened. Every outlet of
// a call (platform/feed/outlet.h) reads the same events, in the order they
// happened.
#pragma once

#include <cstdint>
#include <variant>

#include "platform/dos.h"

// When an event happened, on the machine's two clocks: the monotonic one,
// which never jumps when the wall clock is set (only differences of it
// count), and the wall clock.
struct FeedTime {
    int64_t monotonicMicros = 0;
    int64_t wallMicros = 0;        // since 1970-01-01 00:00 UTC
    int32_t utcOffsetSeconds = 0;  // the local time then is wallMicros plus this
    bool operator==(const FeedTime&) const = default;
};

// The line rings for a call: `ringing` at its first burst, not ringing once
// the call has ended.
struct RingingEvent {
    FeedTime at;
    bool ringing = false;
};

// A burst of the call now ringing has begun: its `ring`th, from 1.
struct RingEvent {
    FeedTime at;
    int ring = 0;
};

// The caller of the call now ringing, as soon as caller ID has told all of
// it (the call may still ring); or, with caller.withoutCall, caller ID that
// no call came with, once monitoring has stopped waiting for its call.
struct CallerEvent {
    FeedTime at;
    dos::CallerReport caller;
};

// What call screening decided for the call now ringing.
struct ScreeningEvent {
    FeedTime at;
    dos::ScreeningReport screening;
};

// A call, once it has ended and everything that acts on it has acted.
struct CallEvent {
    FeedTime at;
    dos::CallReport call;
};

// The line's state as monitoring sees it, whenever a part of it may have
// changed (the same state may come again).
struct LineStateEvent {
    FeedTime at;
    dos::LineState state;
};

using FeedEvent = std::variant<RingingEvent, CallerEvent, ScreeningEvent, CallEvent, LineStateEvent, RingEvent>;

inline const FeedTime& timeOf(const FeedEvent& event) {
    return std::visit([](const auto& e) -> const FeedTime& { return e.at; }, event);
}
