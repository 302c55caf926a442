/*
 * Hands commands from posting threads to the program's thread through a mutex-guarded deque, with
 * an atomic flag that lets a poll of an empty inbox skip the lock.
 */
#include "platform/feed/command_inbox.h"

#include <utility>

bool CommandInbox::post(dos::Command command) {
    {
        std::lock_guard lock(m_);
        if (commands_.size() >= LIMIT) {
            ++dropped_;
            return false;
        }
        commands_.push_back(std::move(command));
        waiting_.store(true, std::memory_order_release);
    }
    // Called after the lock is released, so a callback that itself uses the inbox cannot deadlock.
    if (wake_) wake_();
    return true;
}

std::vector<dos::Command> CommandInbox::take() {
    if (!waiting()) return {};
    std::lock_guard lock(m_);
    std::vector<dos::Command> taken(std::make_move_iterator(commands_.begin()),
                                    std::make_move_iterator(commands_.end()));
    commands_.clear();
    waiting_.store(false, std::memory_order_release);
    return taken;
}

size_t CommandInbox::dropped() const {
    std::lock_guard lock(m_);
    return dropped_;
}
