// The BIOS keyboard buffer: the keys typed and not yet read, in order.
#pragma once

#include <cstddef>
#include <deque>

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
