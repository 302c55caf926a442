#include "platform/mqtt/mqtt_queue.h"

#include <algorithm>

void MqttQueue::push(const MqttMessage& message) {
    Entry entry{next_++, message};
    if (message.retain) {
        std::erase_if(standing_, [&](const Entry& e) { return e.message.topic == message.topic; });
        standing_.push_back(std::move(entry));
        return;
    }
    if (events_.size() >= CALL_LIMIT) {
        events_.pop_front();
        ++callsDropped_;
    }
    events_.push_back(std::move(entry));
}

void MqttQueue::push(const MqttMessages& messages) {
    for (const MqttMessage& m : messages) push(m);
}

void MqttQueue::connected(const MqttMessages& greeting) {
    // A call put back still goes before the calls after it; what was
    // retained is told again by the greeting.
    std::deque<MqttMessage> first(greeting.begin(), greeting.end());
    for (MqttMessage& m : first_)
        if (!m.retain) first.push_back(std::move(m));
    first_ = std::move(first);
    standing_.clear();
}

MqttMessage MqttQueue::take() {
    if (!first_.empty()) {
        MqttMessage first = std::move(first_.front());
        first_.pop_front();
        return first;
    }
    // The standing messages are few: the oldest of them against the oldest call.
    auto oldest = std::min_element(standing_.begin(), standing_.end(),
                                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
    if (oldest != standing_.end() && (events_.empty() || oldest->order < events_.front().order)) {
        MqttMessage next = std::move(oldest->message);
        standing_.erase(oldest);
        return next;
    }
    MqttMessage next = std::move(events_.front().message);
    events_.pop_front();
    return next;
}
