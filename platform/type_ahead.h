// The BIOS keyboard buffer: the keys typed and not yet read, in order; and
// beside it the commands from outside that reach the program as keys do.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

#include "platform/dos.h"

class TypeAhead {
public:
    // Keys beyond this many are dropped, as a full keyboard buffer drops
    // them, so a key held down or a pasted text cannot grow it without end.
    static constexpr size_t LIMIT = 64;

    void push(int code) {
        if (keys_.size() < LIMIT) keys_.push_back(code);
    }
    bool empty() const { return keys_.empty(); }
    size_t size() const { return keys_.size(); }
    // The oldest key; the buffer must not be empty.
    int take() {
        int code = keys_.front();
        keys_.pop_front();
        return code;
    }
    void clear() { keys_.clear(); }

private:
    std::deque<int> keys_;
};

// The commands from outside, not yet read: in order, as the type-ahead.
class CommandQueue {
public:
    // More are dropped, as keys beyond the type-ahead's limit are.
    static constexpr size_t LIMIT = 16;

    // False when it was dropped.
    bool push(dos::Command command) {
        if (commands_.size() >= LIMIT) return false;
        commands_.push_back(std::move(command));
        return true;
    }
    bool empty() const { return commands_.empty(); }
    size_t size() const { return commands_.size(); }
    // The oldest command; the queue must not be empty.
    dos::Command take() {
        dos::Command command = std::move(commands_.front());
        commands_.pop_front();
        return command;
    }

private:
    std::deque<dos::Command> commands_;
};
