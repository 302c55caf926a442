// What waits to go to the broker. Calls are events: each waits, in order,
// at most CALL_LIMIT of them (a newer one pushes out the oldest, and the
// count dropped is kept). A retained message (the status, the ringing, the
// state) stands for what is so now: while the broker cannot be reached or
// cannot keep up, only the latest of each topic waits, in place of every
// earlier one, so that they never push a call out; while it keeps up, each
// waits, in order, for the moment until it is handed on. A new connection's
// greeting (the discovery, and the status, ringing and state as they stand)
// goes first, in place of every retained message waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/mqtt/mqtt_feed.h"

class MqttQueue {
public:
    static constexpr size_t CALL_LIMIT = 1000;

    enum class Retained {
        LATEST,  // the broker is away or cannot keep up: the latest of each topic
        EVERY,   // it keeps up: each in order
    };
    // In the order told.
    void push(const MqttMessage& message, Retained keep = Retained::LATEST);
    void push(const MqttMessages& messages, Retained keep = Retained::LATEST);
    // A connection to the broker: `greeting` goes first.
    void connected(const MqttMessages& greeting);

    bool empty() const { return first_.empty() && events_.empty() && standing_.empty(); }
    size_t size() const { return first_.size() + events_.size() + standing_.size(); }
    // The next message due, taken out of the queue. Precondition: not empty.
    MqttMessage take();
    // A message taken that could not be handed on: it goes first again.
    void putBack(const MqttMessage& message) { first_.push_front(message); }

    size_t callsWaiting() const { return events_.size(); }
    size_t callsDropped() const { return callsDropped_; }

private:
    struct Entry {
        uint64_t order;
        MqttMessage message;
    };
    std::deque<MqttMessage> first_;  // the greeting, and what was put back
    std::deque<Entry> events_;       // the calls, oldest first
    std::deque<Entry> standing_;     // the retained messages, oldest first
    uint64_t next_ = 0;
    size_t callsDropped_ = 0;
};
