// Commands from outside on their way in: an outlet's thread (a broker's
// link) posts each command it takes, and the program's thread takes them in
// between its polls into the machine's queue, where the program reads them
// as it reads keys (dos::readCommand). The program's thread is never called
// from the outlet's; the inbox only holds, and wakes the program's waits
// (also for what an outlet has to say of a command it refused).
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dos.h"

class CommandInbox {
public:
    // At most this many wait; a newer one is dropped, and counted.
    static constexpr size_t LIMIT = 16;

    // Any thread: the command waits for the program's thread, whose waits
    // `wake` (when set) ends. False when it was dropped.
    bool post(dos::Command command);
    // The program's thread: what has come, oldest first (a poll).
    std::vector<dos::Command> take();
    bool waiting() const { return waiting_.load(std::memory_order_acquire); }
    // Any thread: the program's waits end with no command, for an outlet
    // that has something else to say at the program's next tend.
    void wake() const {
        if (wake_) wake_();
    }
    size_t dropped() const;
    // Set once, before any outlet posts.
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

private:
    mutable std::mutex m_;
    std::deque<dos::Command> commands_;
    size_t dropped_ = 0;
    std::atomic<bool> waiting_{false};
    std::function<void()> wake_;
};
